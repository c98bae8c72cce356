// The Appearance page of the Preferences dialog over a temporary settings store: what its
// controls store and show, the cursor-mode grids' clicks, the eyedropper row's enabling, and
// the interface-scale hint on offscreen screens of known sizes.
#include "settings/app_settings.h"
#include "settings/startup_facts.h"
#include "support/test_settings.h"
#include "ui/mainwindow/shortcut_registry.h"
#include "ui/settings/cursor_mode_grid.h"
#include "ui/settings/settings_dialog.h"
#include "ui/widgets/colour_swatch_button.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <map>
#include <memory>

using namespace vesk;

namespace {

// The sorted map lets two snapshots be compared with ==, which catches added and removed keys as
// well as changed values.
std::map<QString, QVariant> storeContents() {
    std::map<QString, QVariant> all;
    QSettings& s = AppSettings::instance().settings;
    for (const QString& k : s.allKeys())
        all[k] = s.value(k);
    return all;
}

// The names are those that main() writes into the screen configuration. An unknown name gives
// null, which the caller has to check.
QScreen* screenNamed(const QString& name) {
    for (QScreen* s : QGuiApplication::screens())
        if (s->name() == name)
            return s;
    return nullptr;
}

// QDesktopServices invokes the handler's slot by name, so this has to be a QObject with a slot.
// While it is registered, file URLs are collected here and not passed to the desktop.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

} // namespace

// The settings store lives for the whole run and is emptied by init(), while the shortcut registry
// is rebuilt. QtTest runs init() and cleanup() around every data row, so no row sees what an
// earlier one stored.
class TestSettingsAppearancePage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void secondTabAndBuildingWritesNothing();
    void pageActions_data();
    void pageActions();
    void colourSwatches_data();
    void colourSwatches();
    void tilingImageFolder();
    void scaleHint_data();
    void scaleHint();

private:
    // Builds the dialog with a scripted colour prompt, so a click on a swatch does not block on a
    // modal dialog. The dialog gets a plain pointer to the registry, so it must be gone before
    // cleanup() resets it; the tests keep it in a local variable for that.
    std::unique_ptr<SettingsDialog> makeDialog(QWidget* parent = nullptr) {
        auto d = std::make_unique<SettingsDialog>(parent, registry_.get());
        d->setColourPrompt([this](const QColor& initial, const QString& title) {
            askedColours_ << qMakePair(initial, title);
            return colourAnswer_;
        });
        return d;
    }

    std::unique_ptr<test::ScopedSettingsStore> store_;
    QTemporaryDir keysDir_;
    std::unique_ptr<ShortcutRegistry> registry_;
    // The starting colour and title of each prompt, in call order.
    QList<QPair<QColor, QString>> askedColours_;
    // What the scripted prompt returns; an invalid colour stands for a cancelled prompt.
    QColor colourAnswer_;
    StartupFacts facts_;
};

void TestSettingsAppearancePage::initTestCase() {
    store_ = std::make_unique<test::ScopedSettingsStore>();
    // Copied once, before a test changes the process-wide facts, so that cleanup() can put them
    // back after every row.
    facts_ = startupFacts();
}

void TestSettingsAppearancePage::init() {
    AppSettings::instance().settings.clear();
    // The old registry is already gone at this point, reset by cleanup(). That order matters
    // because a QSettings writes pending changes when it is destroyed and could bring the file
    // back.
    QFile::remove(keysDir_.filePath(QStringLiteral("keys.ini")));
    registry_ = std::make_unique<ShortcutRegistry>(
        std::make_unique<QSettings>(keysDir_.filePath(QStringLiteral("keys.ini")), QSettings::IniFormat),
        nullptr);
    askedColours_.clear();
    // A test that sets no answer thus gets a cancelled prompt, not the colour of an earlier row.
    colourAnswer_ = QColor();
}

void TestSettingsAppearancePage::cleanup() {
    // startupFacts() yields a reference to the shared object. scaleHint() changes the running
    // scale through it, which would otherwise leak into the next row.
    startupFacts() = facts_;
    registry_.reset();
}

void TestSettingsAppearancePage::secondTabAndBuildingWritesNothing() {
    // Values that a control would rewrite if it stored while being built: a retired theme, a
    // scale off the slider's steps, out-of-range eyedropper keys, a mask without the mode.
    QSettings& store = AppSettings::instance().settings;
    // The values go in by key, past the setters of AppSettings, so the store holds exactly these
    // numbers.
    store.setValue(QStringLiteral("interface/uiTheme"), 6);
    store.setValue(QStringLiteral("interface/scalePercent"), 103);
    store.setValue(QStringLiteral("canvas/eyedropperSwatchSide"), 7);
    store.setValue(QStringLiteral("canvas/eyedropperSwatchSize"), 500);
    store.setValue(QStringLiteral("canvas/cursorModeMask"), 3);
    store.setValue(QStringLiteral("canvas/cursorMode"), 5);
    store.setValue(QStringLiteral("canvas/workspaceBackground"), 0);
    // Taken after the seeding and compared right after the dialog is built, so a difference can
    // only come from the building itself.
    const auto before = storeContents();
    auto d = makeDialog();
    QCOMPARE(storeContents(), before);
    QCOMPARE(d->tabWidget()->tabText(1), QStringLiteral("Appearance"));
    const SettingsDialog::AppearancePage& a = d->appearancePage();
    QCOMPARE(a.themeCombo->currentText(), QStringLiteral("Default"));
    // The slider counts in steps of 5 %: 103 / 5 = 20, which shows as 100%. The stored 103 stays
    // until the user moves the slider.
    QCOMPARE(a.scaleSlider->value(), 20);
    QCOMPARE(a.scaleValueLabel->text(), QStringLiteral("100%"));
    // Out-of-range values are limited for display: side 7 shows the last entry, 2, and size 500
    // shows 160.
    QCOMPARE(a.eyedropperSideCombo->currentIndex(), 2);
    QCOMPARE(a.eyedropperSizeSpin->value(), 160);
    QCOMPARE(a.workspaceStyleCombo->currentText(), QStringLiteral("Leather"));
    QCOMPARE(a.brushCursorGrid->currentIndex(), 5);
    // Mask 3 ticks tiles 0 and 1, while the current mode is 5. The grid shows that combination as
    // stored and does not tick the current tile by itself.
    QVERIFY(a.brushCursorGrid->tiles()[0].ticked && !a.brushCursorGrid->tiles()[5].ticked);
    // The two grids, their tiles in the page's order.
    QStringList brush, lasso;
    for (const auto& t : a.brushCursorGrid->tiles())
        brush << QStringLiteral("%1 %2").arg(t.kind).arg(t.caption);
    for (const auto& t : a.lassoCursorGrid->tiles())
        lasso << QStringLiteral("%1 %2").arg(t.kind).arg(t.caption);
    QCOMPARE(brush, (QStringList{"0 Outline + stamp", "1 Outline", "2 Size ring", "3 Ring + cross", "4 Stamp",
                                 "5 Reticule", "6 Point"}));
    // The lasso kinds start at 7, but their tile indices start at 0. Masks, stored modes and
    // callbacks use the index, so lasso mode 2 is kind 9.
    QCOMPARE(lasso, (QStringList{"7 Reticule", "8 Small cross", "9 Point"}));
    QCOMPARE(d->brushCursorGrid(), a.brushCursorGrid);
    QCOMPARE(d->lassoCursorGrid(), a.lassoCursorGrid);
}

void TestSettingsAppearancePage::pageActions_data() {
    // Selects the branch in pageActions(). A new row needs a branch with the same text, or it ends
    // in the "unknown action" failure.
    QTest::addColumn<QString>("action");
    QTest::newRow("tick of the only ticked brush mode") << "brush tick only";
    QTest::newRow("tick of one brush mode among several") << "brush tick";
    QTest::newRow("body of an unticked brush mode") << "brush body";
    QTest::newRow("tick of the only ticked lasso mode") << "lasso tick only";
    QTest::newRow("body of an unticked lasso mode") << "lasso body";
    QTest::newRow("eyedropper Reset") << "reset";
    QTest::newRow("colour boxes off") << "boxes off";
    QTest::newRow("side On the cursor") << "on the cursor";
    QTest::newRow("stored theme 7") << "theme 7";
    QTest::newRow("theme chosen") << "theme chosen";
    QTest::newRow("style Leather") << "leather";
    QTest::newRow("style Dark leather") << "dark leather";
    QTest::newRow("style Plain colour") << "plain";
    QTest::newRow("timer off") << "timer off";
    QTest::newRow("border on") << "border on";
}

void TestSettingsAppearancePage::pageActions() {
    QFETCH(QString, action);
    AppSettings& s = AppSettings::instance();
    // One ticked mode per grid, which is also the current one: brush tile 2 and lasso tile 1. The
    // "tick only" rows rely on that.
    s.setCursorModeMask(0b0000100);
    s.setCursorMode(2);
    s.setLassoCursorModeMask(0b010);
    s.setLassoCursorMode(1);
    // Distance and size differ from the 60 and 20 that Reset stores, so a Reset that did nothing
    // would be noticed.
    s.setEyedropperSwatchDistance(100);
    s.setEyedropperSwatchSize(50);
    s.setPaintTimerFormat(1);
    s.setWorkspaceBackground(2);
    // All of this is stored before the dialog is built, because the page reads its opening values
    // then. 7 has no entry in the theme list, and 11 is Royal Blue.
    s.settings.setValue(QStringLiteral("interface/uiTheme"), action == QLatin1String("theme 7") ? 7 : 11);
    auto d = makeDialog();
    const SettingsDialog::AppearancePage& a = d->appearancePage();
    CursorModeGrid* brush = a.brushCursorGrid;
    CursorModeGrid* lasso = a.lassoCursorGrid;

    if (action == QLatin1String("brush tick only")) {
        // The callbacks are called directly, without mouse events, as hit testing has its own
        // test. Clearing bit 2 would leave an empty mask, so the click is refused and the tile
        // stays ticked.
        brush->onTickClicked(2);
        QCOMPARE(s.cursorModeMask(), 0b0000100);
        QCOMPARE(s.cursorMode(), 2);
        QVERIFY(brush->tiles()[2].ticked);
    } else if (action == QLatin1String("brush tick")) {
        // The mask changes behind the open dialog, so the handler has to start from the stored
        // value. Bits 0, 2 and 5 are set; the click on 5 leaves 0b0000101, and the one on 6 then
        // gives 0b1000101.
        s.setCursorModeMask(0b0100101);
        brush->onTickClicked(5);
        QCOMPARE(s.cursorModeMask(), 0b0000101);
        QVERIFY(!brush->tiles()[5].ticked);
        brush->onTickClicked(6);
        QCOMPARE(s.cursorModeMask(), 0b1000101);
        QVERIFY(brush->tiles()[6].ticked);
        // Ticking changes which modes are in the set, not which one is current.
        QCOMPARE(brush->currentIndex(), 2);
    } else if (action == QLatin1String("brush body")) {
        // A click on the body both ticks the mode and makes it current: 0b0000100 with bit 4 added
        // is 0b0010100.
        brush->onActivated(4);
        QCOMPARE(s.cursorModeMask(), 0b0010100);
        QCOMPARE(s.cursorMode(), 4);
        QVERIFY(brush->tiles()[4].ticked);
        QCOMPARE(brush->currentIndex(), 4);
    } else if (action == QLatin1String("lasso tick only")) {
        lasso->onTickClicked(1);
        QCOMPARE(s.lassoCursorModeMask(), 0b010);
        QVERIFY(lasso->tiles()[1].ticked);
    } else if (action == QLatin1String("lasso body")) {
        lasso->onActivated(2);
        // 0b010 with bit 2 added. The earlier tick stays, as activating a mode adds to the set and
        // does not replace it.
        QCOMPARE(s.lassoCursorModeMask(), 0b110);
        QCOMPARE(s.lassoCursorMode(), 2);
        QCOMPARE(lasso->currentIndex(), 2);
        QVERIFY(lasso->tiles()[2].ticked);
        // The brush grid is left alone.
        QCOMPARE(s.cursorMode(), 2);
    } else if (action == QLatin1String("reset")) {
        a.eyedropperResetButton->click();
        QCOMPARE(s.eyedropperSwatchDistance(), 60);
        QCOMPARE(s.eyedropperSwatchSize(), 20);
    } else if (action == QLatin1String("boxes off")) {
        a.eyedropperSwatchesCheck->setChecked(false);
        QCOMPARE(s.settings.value(QStringLiteral("canvas/eyedropperShowSwatches")).toBool(), false);
        for (QWidget* w : std::initializer_list<QWidget*>{a.eyedropperSideCombo, a.eyedropperDistanceSpin,
                                                          a.eyedropperSizeSpin, a.eyedropperResetButton})
            QVERIFY(!w->isEnabled());
        // Hiding the cursor does not depend on the colour boxes, so this control stays usable
        // while the four above are disabled.
        QVERIFY(a.eyedropperHideCursorCheck->isEnabled());
        a.eyedropperSwatchesCheck->setChecked(true);
        QVERIFY(a.eyedropperDistanceSpin->isEnabled() && a.eyedropperResetButton->isEnabled());
    } else if (action == QLatin1String("on the cursor")) {
        // Entry 2 puts the boxes on the cursor itself, where a distance has no meaning, so the
        // distance field alone is disabled; entry 1 brings it back.
        a.eyedropperSideCombo->setCurrentIndex(2);
        QCOMPARE(s.settings.value(QStringLiteral("canvas/eyedropperSwatchSide")).toInt(), 2);
        QVERIFY(!a.eyedropperDistanceSpin->isEnabled());
        for (QWidget* w :
             std::initializer_list<QWidget*>{a.eyedropperSideCombo, a.eyedropperSizeSpin,
                                             a.eyedropperResetButton, a.eyedropperHideCursorCheck})
            QVERIFY(w->isEnabled());
        a.eyedropperSideCombo->setCurrentIndex(1);
        QVERIFY(a.eyedropperDistanceSpin->isEnabled());
    } else if (action == QLatin1String("theme 7")) {
        // A stored theme without an entry is shown as Default. Neither 6 nor 7 may be offered in
        // the list.
        QCOMPARE(a.themeCombo->currentText(), QStringLiteral("Default"));
        QCOMPARE(a.themeCombo->count(), 13);
        QCOMPARE(a.themeCombo->findData(6), -1);
        QCOMPARE(a.themeCombo->findData(7), -1);
    } else if (action == QLatin1String("theme chosen")) {
        QCOMPARE(a.themeCombo->currentText(), QStringLiteral("Royal Blue"));
        // The spy is attached after the dialog is built and before the choice, so it counts the
        // signals of this one change. A second signal would mean the theme is applied twice.
        QSignalSpy spy(&s, &AppSettings::uiThemeChanged);
        a.themeCombo->setCurrentIndex(a.themeCombo->findText(QStringLiteral("Umber")));
        QCOMPARE(s.uiTheme(), 8);
        QCOMPARE(spy.size(), 1);
    } else if (action == QLatin1String("leather") || action == QLatin1String("dark leather") ||
               action == QLatin1String("plain")) {
        // The tiling image is the stored style: only its folder button shows.
        QVERIFY(a.workspaceColourButton->isHidden() && !a.tilingFolderButton->isHidden());
        // The numbers are the stored values, kept as item data: 0, 1 and 3 here, and 2 for the
        // tiling image seeded above. Looking the row up with findData() keeps the test independent
        // of the list's order.
        const int style = action == QLatin1String("leather") ? 0 : action == QLatin1String("plain") ? 1 : 3;
        a.workspaceStyleCombo->setCurrentIndex(a.workspaceStyleCombo->findData(style));
        QCOMPARE(s.workspaceBackground(), style);
        // isHidden() and not isVisible(): the dialog is never shown, so isVisible() would be false
        // for every control.
        QCOMPARE(a.workspaceColourButton->isHidden(), style != 1);
        QCOMPARE(a.workspaceColourLabel->isHidden(), style != 1);
        QVERIFY(a.tilingFolderButton->isHidden());
    } else if (action == QLatin1String("timer off")) {
        QVERIFY(a.paintTimerFormatCombo->isEnabled());
        a.paintTimerCheck->setChecked(false);
        QVERIFY(!s.paintTimerVisible());
        QVERIFY(!a.paintTimerFormatCombo->isEnabled());
        // Switching the timer off disables the format choice but keeps the stored format for when
        // it is switched on again.
        QCOMPARE(s.paintTimerFormat(), 1);
    } else if (action == QLatin1String("border on")) {
        // The store was emptied in init() and this test sets no border key, so the border starts
        // switched off and its colour button disabled.
        QVERIFY(!a.canvasBorderColourButton->isEnabled());
        a.canvasBorderCheck->setChecked(true);
        QVERIFY(s.canvasBorderEnabled());
        QVERIFY(a.canvasBorderColourButton->isEnabled());
    } else {
        QFAIL("unknown action");
    }
}

void TestSettingsAppearancePage::colourSwatches_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("cancelled");
    QTest::newRow("workspace") << "canvas/workspaceBackgroundColour"
                               << "Workspace Background Colour" << false;
    QTest::newRow("border") << "canvas/canvasBorderColour"
                            << "Canvas Border Colour" << false;
    QTest::newRow("crosshair") << "canvas/crosshairColour"
                               << "Crosshair Colour" << false;
    QTest::newRow("crosshair, cancelled") << "canvas/crosshairColour"
                                          << "Crosshair Colour" << true;
}

void TestSettingsAppearancePage::colourSwatches() {
    QFETCH(QString, key);
    QFETCH(QString, title);
    QFETCH(bool, cancelled);
    AppSettings& s = AppSettings::instance();
    // click() does nothing on a disabled button, and the border colour button is enabled only with
    // the border on. It is set before the dialog is built so that the page opens with it.
    s.setCanvasBorderEnabled(true);
    auto d = makeDialog();
    const SettingsDialog::AppearancePage& a = d->appearancePage();
    const std::map<QString, ColourSwatchButton*> buttons = {
        {"canvas/workspaceBackgroundColour", a.workspaceColourButton},
        {"canvas/canvasBorderColour", a.canvasBorderColourButton},
        {"canvas/crosshairColour", a.crosshairColourButton}};
    ColourSwatchButton* button = buttons.at(key);
    // The emptied store may have no entry for the key, which reads as an invalid colour. The
    // button's own colour is then what the prompt has to start from.
    const QColor opening = s.settings.value(key).value<QColor>().isValid()
                               ? s.settings.value(key).value<QColor>()
                               : button->colour;
    // Kept from before the click: the swatch shows its colour through the style sheet, so a
    // changed sheet means a repainted swatch.
    const QString sheet = button->styleSheet();
    colourAnswer_ = cancelled ? QColor() : QColor(12, 34, 56);
    button->click();
    QCOMPARE(askedColours_.size(), 1);
    QCOMPARE(askedColours_.front().first, opening);
    QCOMPARE(askedColours_.front().second, title);
    const QColor want = cancelled ? opening : colourAnswer_;
    QCOMPARE(button->colour, want);
    // Read through the settings key's getter, not the raw store, so that the cancelled row also
    // gets a colour when nothing has been stored.
    QCOMPARE(findSettingsKey(key.toLatin1())->get(s).value<QColor>(), want);
    // Works both ways: the sheet must stay the same after a cancel and must change after a choice.
    QCOMPARE(button->styleSheet() == sheet, cancelled);
}

void TestSettingsAppearancePage::tilingImageFolder() {
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/assets");
    // Removed first so that the click has to create the folder. This is a real directory beside
    // the test binary, and it is deleted again at the end, so nothing worth keeping may be put
    // there.
    QDir(folder).removeRecursively();
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    auto d = makeDialog();
    d->appearancePage().tilingFolderButton->click();
    // Unregistered before the checks, because a failing QVERIFY or QCOMPARE returns at once and
    // would leave the handler pointing at the destroyed catcher.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QVERIFY(QFileInfo(folder).isDir());
    QCOMPARE(catcher.urls, QList<QUrl>{QUrl::fromLocalFile(folder)});
    QDir(folder).removeRecursively();
}

void TestSettingsAppearancePage::scaleHint_data() {
    QTest::addColumn<QString>("screen");
    QTest::addColumn<int>("running");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("moveTo"); // slider position after opening, -1 for none
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("warningColour");
    QTest::addColumn<bool>("restartShown");
    // Starts with a space because it is appended to another sentence. Only "%1" is replaced, so
    // above.arg(50) reads "Above 50% the window".
    const QString above = QStringLiteral(
        " Above %1% the window is likely larger than this screen, so some panels may need hiding to display "
        "properly");
    QTest::newRow("1920 x 1080 at 100")
        << "hd" << 100 << 100 << -1 << "Fits this screen: 100%." << false << false;
    QTest::newRow("2400 x 1350 at 100")
        << "big" << 100 << 100 << -1 << "Fits this screen: 130%." << false << false;
    // A running scale of 0 is treated as 100, so neither the restart text nor the button appears.
    QTest::newRow("running 0 counts as 100")
        << "hd" << 0 << 100 << -1 << "Fits this screen: 100%." << false << false;
    QTest::newRow("stored 103 shows 100")
        << "hd" << 100 << 103 << -1 << "Fits this screen: 100%." << false << false;
    // The stored and the running scale differ, so the restart text takes the place of the "Fits
    // this screen" sentence.
    QTest::newRow("running 125, stored 100")
        << "hd" << 125 << 100 << -1 << "Restart to apply - still running at 125%." << true << true;
    // Position 25 is 125 %, equal to the running scale, so no restart is needed. The screen's size
    // is scaled back up by the running 125 %: 1920 x 1080 becomes 2400 x 1350, hence the same 130%
    // as for the "big" screen.
    QTest::newRow("running 125, moved back to 125")
        << "hd" << 125 << 100 << 25 << "Fits this screen: 130%." << false << false;
    // Position 30 is 150 %, which is both different from the running 100 % and above the fitting
    // 100 %, so the two texts are joined.
    QTest::newRow("moved above the fitting scale")
        << "hd" << 100 << 100 << 30 << "Restart to apply - still running at 100%." + above.arg(100) << true
        << true;
    // Below 100 % the fonts carry the scale: the screen's size is not shrunk by it once more.
    QTest::newRow("1600 x 1000 at 85, in the fonts")
        << "laptop" << 85 << 85 << -1 << "Fits this screen: 85%." << false << false;
    // The scale is above the fitting 50 % but already running: the warning shows without a restart
    // button.
    QTest::newRow("running scale above the fitting one")
        << "small" << 100 << 100 << -1 << "Fits this screen: 50%." + above.arg(50) << true << false;
}

void TestSettingsAppearancePage::scaleHint() {
    QFETCH(QString, screen);
    QFETCH(int, running);
    QFETCH(int, stored);
    QFETCH(int, moveTo);
    QFETCH(QString, text);
    QFETCH(bool, warningColour);
    QFETCH(bool, restartShown);
    // Set before the dialog is built, since the hint compares the running scale with the stored
    // one as soon as the page opens.
    startupFacts().runningScalePercent = running;
    AppSettings::instance().settings.setValue(QStringLiteral("interface/scalePercent"), stored);
    QScreen* on = screenNamed(screen);
    QVERIFY(on);
    // The dialog takes its screen from its parent, so the owner is placed and shown on the wanted
    // screen first. It is declared before the dialog so that it is destroyed after it; the other
    // way round, the parent would delete a child that the unique_ptr still owns.
    QWidget owner;
    owner.setScreen(on);
    owner.setGeometry(QRect(on->geometry().topLeft() + QPoint(10, 10), QSize(100, 100)));
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    auto d = makeDialog(&owner);
    // Checked before the hint, so that a dialog on the wrong screen is reported as such and not as
    // a wrong percentage.
    QCOMPARE(d->screen(), on);
    const SettingsDialog::AppearancePage& a = d->appearancePage();
    // Integer division, as in the row with 103: position 20.
    QCOMPARE(a.scaleSlider->value(), stored / 5);
    if (moveTo >= 0) {
        a.scaleSlider->setValue(moveTo);
        // Moving the slider stores the new scale at once; the restart only makes it take effect.
        QCOMPARE(AppSettings::instance().interfaceScalePercent(), moveTo * 5);
    }
    QCOMPARE(a.scaleValueLabel->text(), QStringLiteral("%1%").arg(a.scaleSlider->value() * 5));
    QCOMPARE(a.scaleHintLabel->text(), text);
    QCOMPARE(a.scaleHintLabel->styleSheet(), warningColour
                                                 ? QStringLiteral("color: #ffe4b9; font-size: 10px;")
                                                 : QStringLiteral("color: #888; font-size: 10px;"));
    QCOMPARE(a.scaleRestartButton->isHidden(), !restartShown);
    if (restartShown) {
        // The button only records the request and accepts the dialog. Nothing restarts here, so
        // the test can read both results afterwards.
        a.scaleRestartButton->click();
        QVERIFY(d->restartRequested());
        QCOMPARE(d->result(), int(QDialog::Accepted));
    }
}

// Offscreen screens of known sizes for the scale hint.
int main(int argc, char** argv) {
    // Declared first, so the directory with the screen file outlives the application that reads
    // it.
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screens.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    // The screens stand side by side without overlap, each x being the sum of the widths before
    // it: 1920, 1920 + 2400 = 4320, 4320 + 800 = 5120. A window's position therefore belongs to
    // one screen only.
    file.write(R"({"screens": [
        {"name": "hd", "x": 0, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96, "dpr": 1},
        {"name": "big", "x": 1920, "y": 0, "width": 2400, "height": 1350, "logicalDpi": 96, "dpr": 1},
        {"name": "small", "x": 4320, "y": 0, "width": 800, "height": 600, "logicalDpi": 96, "dpr": 1},
        {"name": "laptop", "x": 5120, "y": 0, "width": 1600, "height": 1000, "logicalDpi": 96, "dpr": 1}]})");
    // Closed before the application starts, so the buffered text is in the file when the platform
    // plugin reads it.
    file.close();
    // The platform plugin is chosen while QApplication is constructed, so the variable has to be
    // set before that. This is why the test has its own main() and does not use QTEST_MAIN.
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toLocal8Bit());
    QApplication app(argc, argv);
    TestSettingsAppearancePage test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_settings_appearance_page.moc"
