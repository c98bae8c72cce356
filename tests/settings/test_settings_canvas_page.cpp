// The Preferences dialog's Canvas page over a temporary settings store: what its controls show
// for stored values, what each change stores and which change signals follow, the two colour
// buttons, Restore All's part of the page, the last tab, and the wheel over its combo boxes.
#include "settings/app_settings.h"
#include "support/test_settings.h"
#include "ui/commands/new_canvas_form.h"
#include "ui/mainwindow/shortcut_registry.h"
#include "ui/settings/settings_dialog.h"
#include "ui/widgets/colour_swatch_button.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QMetaMethod>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

using namespace vesk;

namespace {

// Every change signal of the settings object, to tell exactly which ones a control fires.
class SettingsSignals {
public:
    // Starting at methodOffset() skips what QObject declares, so destroyed() and
    // objectNameChanged() get no spy. Spies count from construction on: make the object after the
    // opening values are stored and the dialog is built, just before the change under test, or the
    // set-up's own signals are counted too.
    SettingsSignals() {
        const QMetaObject& mo = AppSettings::staticMetaObject;
        for (int i = mo.methodOffset(); i < mo.methodCount(); ++i)
            if (mo.method(i).methodType() == QMetaMethod::Signal)
                spies_.push_back(std::make_unique<QSignalSpy>(&AppSettings::instance(), mo.method(i)));
    }
    // The signals that fired, once per emission, in no particular order.
    QStringList fired() const {
        QStringList names;
        // A spy holds one entry per emission, so a signal sent twice appears twice and a test that
        // expects it once fails. signal() gives the full signature; cutting at the parenthesis
        // turns "name(int)" into "name".
        for (const auto& spy : spies_)
            for (qsizetype n = 0; n < spy->size(); ++n)
                names << QString::fromLatin1(spy->signal()).section(QLatin1Char('('), 0, 0);
        // Sorted, so the result compares equal to a fixed list whatever order the spies were made
        // in.
        names.sort();
        return names;
    }

private:
    // Held by pointer because a QSignalSpy is a QObject and can be neither copied nor moved when
    // the vector grows.
    std::vector<std::unique_ptr<QSignalSpy>> spies_;
};

// Reads the store itself instead of a getter, so a test sees the value as it lies there. An absent
// key gives an invalid QVariant.
QVariant rawValue(const char* key) {
    return AppSettings::instance().settings.value(AppSettings::storeKey(key));
}

// Goes round the setters, so a row can store a value such as 7 or -2 exactly as given, and no
// change signal is sent.
void storeRaw(const char* key, const QVariant& v) {
    AppSettings::instance().settings.setValue(AppSettings::storeKey(key), v);
}

// Two of these maps are equal only if the same keys hold the same values, so comparing one from
// before and one from after also finds a key that was added or removed.
std::map<QString, QVariant> storeContents() {
    std::map<QString, QVariant> all;
    QSettings& s = AppSettings::instance().settings;
    for (const QString& k : s.allKeys())
        all[k] = s.value(k);
    return all;
}

// Gives -1 when no tab has the title, so a caller that needs the tab has to check the result.
int tabTitled(const SettingsDialog& d, const QString& title) {
    for (int i = 0; i < d.tabWidget()->count(); ++i)
        if (d.tabWidget()->tabText(i) == title)
            return i;
    return -1;
}

// The colour a swatch's style sheet paints.
bool styledAs(const QPushButton* button, const QColor& colour) {
    // name() gives lower-case #rrggbb, so for (0x40, 0x80, 0xc0) the text looked for is
    // "background-color: #4080c0;". The spacing and the semicolon are part of the match.
    return button->styleSheet().contains(QStringLiteral("background-color: %1;").arg(colour.name()));
}

// What one call of the colour prompt was given, kept so a test can check the question as well as
// its effect.
struct ColourAsk {
    QColor initial;
    QString title;
};

} // namespace

// Each test stores the values it needs, builds a dialog with makeDialog(), works a control and
// then looks at the control, the settings and the signals. Values have to be stored before the
// dialog is built where the page is expected to show them.
class TestSettingsCanvasPage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void showsStoredValues_data();
    void showsStoredValues();
    void controlStores_data();
    void controlStores();
    void colourButtons_data();
    void colourButtons();
    void pickedBackgroundReachesTheNewCanvasForm();
    void restoreAll();
    void lastTabIsCanvas();
    void wheelOverShapeComboScrollsThePage();

private:
    // The prompts read answer_ and colourAnswer_ when they are called, so a test may set them
    // after the dialog exists, and no modal box waits for a user. The dialog gets a plain pointer
    // to the registry: keep it local to the test, so it is gone before cleanup() destroys the
    // registry.
    std::unique_ptr<SettingsDialog> makeDialog() {
        auto d = std::make_unique<SettingsDialog>(nullptr, registry_.get());
        d->setMessagePrompt([this](QMessageBox::Icon, const QString&, const QString&,
                                   QMessageBox::StandardButtons,
                                   QMessageBox::StandardButton) { return answer_; });
        d->setColourPrompt([this](const QColor& initial, const QString& title) {
            asked_ << ColourAsk{initial, title};
            return colourAnswer_;
        });
        return d;
    }

    std::unique_ptr<test::ScopedSettingsStore> store_;
    // Declared before registry_ and so destroyed after it: the settings file in this directory is
    // let go before the directory is removed.
    QTemporaryDir keysDir_;
    std::unique_ptr<ShortcutRegistry> registry_;
    // Cancel is the resting answer, so a test that wants Restore All to go through has to ask for
    // Yes.
    QMessageBox::StandardButton answer_ = QMessageBox::Cancel;
    QList<ColourAsk> asked_;
    // An invalid colour stands for a cancelled query.
    QColor colourAnswer_;
};

void TestSettingsCanvasPage::initTestCase() {
    // One store for the whole run: the process-wide settings object keeps the file it opened.
    store_ = std::make_unique<test::ScopedSettingsStore>();
}

void TestSettingsCanvasPage::init() {
    // Runs before every test function and every data row, so a row starts without anything the one
    // before it stored.
    AppSettings::instance().settings.clear();
    // Removed before the new registry opens the same path, so bindings saved by an earlier test
    // are not loaded again. The old registry was already destroyed in cleanup(), so its QSettings
    // cannot write the file back later.
    QFile::remove(keysDir_.filePath(QStringLiteral("keys.ini")));
    registry_ = std::make_unique<ShortcutRegistry>(
        std::make_unique<QSettings>(keysDir_.filePath(QStringLiteral("keys.ini")), QSettings::IniFormat),
        nullptr);
    answer_ = QMessageBox::Cancel;
    asked_.clear();
    colourAnswer_ = QColor();
}

void TestSettingsCanvasPage::cleanup() {
    // By now the test function has returned and its dialog, a local there, no longer points to the
    // registry.
    registry_.reset();
}

// Values as they may lie in the store; out-of-range ones are shown clamped and left stored.
void TestSettingsCanvasPage::showsStoredValues_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("swatchEnabled");
    QTest::newRow("shape 1") << "canvas/defaultCanvasShape" << QVariant(1) << "Round" << false;
    // An unknown shape falls back to the first entry, while an unknown fill mode goes to the
    // nearer end of its range: below, 9 shows Custom... like 3, and -2 shows Black like 0.
    QTest::newRow("shape 7") << "canvas/defaultCanvasShape" << QVariant(7) << "Rectangle" << false;
    // An invalid QVariant means that nothing is stored, so the row shows the default.
    QTest::newRow("fill unset") << "roundCanvas/fillMode" << QVariant() << "Black" << false;
    QTest::newRow("fill 1") << "roundCanvas/fillMode" << QVariant(1) << "White" << false;
    QTest::newRow("fill 2") << "roundCanvas/fillMode" << QVariant(2) << "Document bg Colour" << false;
    QTest::newRow("fill 3") << "roundCanvas/fillMode" << QVariant(3) << "Custom..." << true;
    QTest::newRow("fill 9") << "roundCanvas/fillMode" << QVariant(9) << "Custom..." << true;
    QTest::newRow("fill -2") << "roundCanvas/fillMode" << QVariant(-2) << "Black" << false;
    // The default filter is Bilinear, stored as 1. Restore All does not end there: see
    // restoreAll(), which expects Nearest.
    QTest::newRow("filter unset") << "canvas/filterMode" << QVariant() << "Bilinear (smoother)" << false;
    QTest::newRow("filter 0") << "canvas/filterMode" << QVariant(0) << "Nearest (for pixel art)" << false;
    QTest::newRow("filter 1") << "canvas/filterMode" << QVariant(1) << "Bilinear (smoother)" << false;
    QTest::newRow("filter 5") << "canvas/filterMode" << QVariant(5) << "Bilinear (smoother)" << false;
}

void TestSettingsCanvasPage::showsStoredValues() {
    QFETCH(QString, key);
    QFETCH(QVariant, stored);
    QFETCH(QString, shown);
    QFETCH(bool, swatchEnabled);
    const QByteArray k = key.toLatin1();
    if (stored.isValid())
        storeRaw(k, stored);
    // Taken after the row's value is stored and before the dialog is built. A page that wrote its
    // clamped value back, say 3 over a stored 9, would fail the last comparison.
    const auto before = storeContents();
    auto d = makeDialog();
    const SettingsDialog::CanvasPage& c = d->canvasPage();
    const std::map<QString, QComboBox*> combos = {{"canvas/defaultCanvasShape", c.defaultShapeCombo},
                                                  {"roundCanvas/fillMode", c.roundFillCombo},
                                                  {"canvas/filterMode", c.canvasFilterCombo}};
    // Compared by text, not by index, because the filter list stands in the reverse order of its
    // stored numbers.
    QCOMPARE(combos.at(key)->currentText(), shown);
    // Checked on every row: shape and filter rows leave the fill mode unset, which is Black, so
    // the swatch must be disabled there.
    QCOMPARE(c.roundFillColourButton->isEnabled(), swatchEnabled);
    QCOMPARE(storeContents(), before);
}

// Each control as a painter changes it: what it stores and which change signals follow. The
// custom round-canvas colour is set beforehand and must survive every row.
void TestSettingsCanvasPage::controlStores_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("key");
    // "opening" is in the settings before the dialog is built, "set" is the list index or check
    // state given to the control, and "stored" is what the setting must read afterwards. Opening
    // and set have to select different entries, because a control given the value it already has
    // sends nothing.
    QTest::addColumn<QVariant>("opening");
    QTest::addColumn<QVariant>("set");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QStringList>("emitted");
    QTest::addColumn<bool>("swatchEnabled");
    const QStringList none;
    const QStringList fill{"roundCanvasFillChanged"};
    QTest::newRow("Custom... enables the swatch")
        << "fill"
        << "roundCanvas/fillMode" << QVariant(1) << QVariant(3) << QVariant(3) << fill << true;
    QTest::newRow("White disables it")
        << "fill"
        << "roundCanvas/fillMode" << QVariant(3) << QVariant(1) << QVariant(1) << fill << false;
    QTest::newRow("Document bg Colour")
        << "fill"
        << "roundCanvas/fillMode" << QVariant(3) << QVariant(2) << QVariant(2) << fill << false;
    // The list has Bilinear at index 0 and Nearest at index 1, the reverse of the stored values:
    // choosing index 1 stores 0, and in the next row index 0 stores 1.
    QTest::newRow("Nearest stores 0") << "filter"
                                      << "canvas/filterMode" << QVariant(1) << QVariant(1) << QVariant(0)
                                      << QStringList{"canvasFilterModeChanged"} << false;
    QTest::newRow("Bilinear stores 1") << "filter"
                                       << "canvas/filterMode" << QVariant(0) << QVariant(0) << QVariant(1)
                                       << QStringList{"canvasFilterModeChanged"} << false;
    // Changing the default shape is stored but sends no change signal, hence the empty list.
    QTest::newRow("Round") << "shape"
                           << "canvas/defaultCanvasShape" << QVariant(0) << QVariant(1) << QVariant(1) << none
                           << false;
    QTest::newRow("Rectangle") << "shape"
                               << "canvas/defaultCanvasShape" << QVariant(1) << QVariant(0) << QVariant(0)
                               << none << false;
    QTest::newRow("hue blending on") << "hue"
                                     << "canvas/newLayersHueBlending" << QVariant(false) << QVariant(true)
                                     << QVariant(true) << QStringList{"newLayersHueBlendingChanged"} << false;
    QTest::newRow("pixel mode on") << "pixel"
                                   << "canvas/brushPixelMode" << QVariant(false) << QVariant(true)
                                   << QVariant(true) << QStringList{"brushPixelModeChanged"} << false;
}

void TestSettingsCanvasPage::controlStores() {
    QFETCH(QString, control);
    QFETCH(QString, key);
    QFETCH(QVariant, opening);
    QFETCH(QVariant, set);
    QFETCH(QVariant, stored);
    QFETCH(QStringList, emitted);
    QFETCH(bool, swatchEnabled);
    const QByteArray k = key.toLatin1();
    // The row holds the getter and setter of the key and is null for an unknown key, so it is
    // checked before use.
    const SettingsKeyInfo* row = findSettingsKey(k);
    QVERIFY(row);
    AppSettings& s = AppSettings::instance();
    row->set(s, opening);
    const QColor custom(0x12, 0x34, 0x56);
    s.setRoundCanvasCustomColour(custom);
    auto d = makeDialog();
    const SettingsDialog::CanvasPage& c = d->canvasPage();
    // Created only now, so the two setters above and the building of the page are not counted.
    SettingsSignals fired;
    if (control == QLatin1String("hue"))
        c.newLayersHueBlendingCheck->setChecked(set.toBool());
    else if (control == QLatin1String("pixel"))
        c.pixelModeCheck->setChecked(set.toBool());
    else {
        const std::map<QString, QComboBox*> combos = {
            {"shape", c.defaultShapeCombo}, {"fill", c.roundFillCombo}, {"filter", c.canvasFilterCombo}};
        // setCurrentIndex() sends currentIndexChanged but not activated, and setChecked() sends
        // toggled but not clicked, so the page has to listen to the former of each pair for these
        // rows to pass.
        combos.at(control)->setCurrentIndex(set.toInt());
    }
    QCOMPARE(row->get(s), stored);
    QCOMPARE(fired.fired(), emitted);
    QCOMPARE(c.roundFillColourButton->isEnabled(), swatchEnabled);
    // Leaving Custom... must not drop the colour: in the White row the mode goes from 3 to 1 while
    // #123456 stays in the settings and on the disabled button.
    QCOMPARE(s.roundCanvasCustomColour(), custom);
    QCOMPARE(c.roundFillColourButton->colour, custom);
}

// The two colour buttons: a picked colour goes to the button, its swatch and the store; a
// cancelled query changes nothing at all.
void TestSettingsCanvasPage::colourButtons_data() {
    QTest::addColumn<bool>("background");
    QTest::addColumn<QColor>("answer");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("emitted");
    const QColor picked(0x40, 0x80, 0xc0);
    QTest::newRow("default background picked")
        << true << picked << "Default Background Colour" << QStringList();
    QTest::newRow("default background cancelled")
        << true << QColor() << "Default Background Colour" << QStringList();
    QTest::newRow("round fill picked")
        << false << picked << "Round Canvas Fill Colour" << QStringList{"roundCanvasFillChanged"};
    QTest::newRow("round fill cancelled") << false << QColor() << "Round Canvas Fill Colour" << QStringList();
}

void TestSettingsCanvasPage::colourButtons() {
    QFETCH(bool, background);
    QFETCH(QColor, answer);
    QFETCH(QString, title);
    QFETCH(QStringList, emitted);
    AppSettings& s = AppSettings::instance();
    // Both buttons start from the same colour, so the last check can tell whether a pick for one
    // also reached the other.
    const QColor opening(0x10, 0x20, 0x30);
    s.setDefaultBackgroundColour(opening);
    s.setRoundCanvasCustomColour(opening);
    s.setRoundCanvasFillMode(3); // the custom colour's button answers only while it is chosen
    const char* key = background ? "canvas/defaultBackgroundColour" : "roundCanvas/customColour";
    auto d = makeDialog();
    const SettingsDialog::CanvasPage& c = d->canvasPage();
    ColourSwatchButton* button = background ? c.defaultBackgroundButton : c.roundFillColourButton;
    QVERIFY(styledAs(button, opening));
    // Taken between building the dialog and the click, so a difference afterwards comes from the
    // click alone.
    const auto before = storeContents();
    colourAnswer_ = answer;
    SettingsSignals fired;
    button->click();

    QCOMPARE(asked_.size(), 1);
    QCOMPARE(asked_.front().title, title);
    QCOMPARE(asked_.front().initial, opening);
    QCOMPARE(fired.fired(), emitted);
    // A pick gives #4080c0; a cancelled query leaves the opening #102030.
    const QColor expected = answer.isValid() ? answer : opening;
    QCOMPARE(button->colour, expected);
    QVERIFY(styledAs(button, expected));
    // The dialog is still open and OK was not pressed, so this shows that a pick is stored at
    // once.
    QCOMPARE(rawValue(key).value<QColor>(), expected);
    if (!answer.isValid())
        QCOMPARE(storeContents(), before);
    // The other button is untouched.
    ColourSwatchButton* other = background ? c.roundFillColourButton : c.defaultBackgroundButton;
    QCOMPARE(other->colour, opening);
}

// Nothing is told of the new default: the New Canvas form reads it each time it opens.
void TestSettingsCanvasPage::pickedBackgroundReachesTheNewCanvasForm() {
    auto d = makeDialog();
    colourAnswer_ = QColor(0x22, 0x66, 0x44);
    d->canvasPage().defaultBackgroundButton->click();
    d->accept();
    // Made after the dialog was accepted and given nothing from it, so the colour can reach the
    // form only by way of the settings.
    NewCanvasForm form(false);
    QCOMPARE(form.backgroundColour(), colourAnswer_);
}

void TestSettingsCanvasPage::restoreAll() {
    AppSettings& s = AppSettings::instance();
    s.setDefaultBackgroundColour(QColor(200, 10, 10));
    s.setDefaultCanvasShape(CanvasShape::Round);
    s.setNewLayersHueBlending(true);
    s.setRoundCanvasFillMode(3);
    s.setRoundCanvasCustomColour(QColor(0x12, 0x34, 0x56));
    // These two already hold what Restore All must leave, 0 and on. A reset of the filter to its
    // default, Bilinear, would show as a failure below.
    s.setCanvasFilterMode(0);
    s.setBrushPixelMode(true);
    auto d = makeDialog();
    const SettingsDialog::CanvasPage& c = d->canvasPage();
    // Makes sure the swatch starts enabled; otherwise finding it disabled later would prove
    // nothing.
    QVERIFY(c.roundFillColourButton->isEnabled());
    // Has to be set before the click, since the question is asked and answered inside it.
    answer_ = QMessageBox::Yes;
    d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::RestoreDefaults)->click();

    // The dialog is still open: its controls are checked first, to show that they were refreshed,
    // and then the settings themselves.
    QCOMPARE(c.defaultBackgroundButton->colour, QColor(Qt::white));
    QVERIFY(styledAs(c.defaultBackgroundButton, Qt::white));
    QCOMPARE(c.defaultShapeCombo->currentText(), QStringLiteral("Rectangle"));
    QVERIFY(!c.newLayersHueBlendingCheck->isChecked());
    QCOMPARE(c.roundFillCombo->currentText(), QStringLiteral("Black"));
    // Follows from the fill mode going back to Black, as in controlStores().
    QVERIFY(!c.roundFillColourButton->isEnabled());
    QCOMPARE(c.roundFillColourButton->colour, QColor(Qt::black));
    QVERIFY(styledAs(c.roundFillColourButton, Qt::black));
    QCOMPARE(c.canvasFilterCombo->currentText(), QStringLiteral("Nearest (for pixel art)"));
    QVERIFY(c.pixelModeCheck->isChecked());

    QCOMPARE(s.defaultBackgroundColour(), QColor(Qt::white));
    QCOMPARE(s.defaultCanvasShape(), CanvasShape::Rectangle);
    QVERIFY(!s.newLayersHueBlending());
    QCOMPARE(s.roundCanvasFillMode(), 0);
    QCOMPARE(s.roundCanvasCustomColour(), QColor(Qt::black));
    QCOMPARE(s.canvasFilterMode(), 0);
    QVERIFY(s.brushPixelMode());
}

void TestSettingsCanvasPage::lastTabIsCanvas() {
    AppSettings& s = AppSettings::instance();
    // No tab has this index. The dialog must open on the first tab and leave the 42 stored until a
    // tab is really chosen.
    s.setLastSettingsTab(42);
    int canvasTab = -1;
    {
        auto d = makeDialog();
        canvasTab = tabTitled(*d, QStringLiteral("Canvas"));
        // Greater than 0 rules out both -1, not found, and the first tab, where choosing Canvas
        // would be no change and nothing would be stored.
        QVERIFY(canvasTab > 0);
        QCOMPARE(d->tabWidget()->currentIndex(), 0);
        QCOMPARE(rawValue("interface/lastSettingsTab"), QVariant(42));
        d->tabWidget()->setCurrentIndex(canvasTab);
        // Stored as soon as the tab changes, before the dialog is closed.
        QCOMPARE(s.lastSettingsTab(), canvasTab);
        d->reject();
    }
    // Cancel gives back preferences, not the page the painter was on.
    QCOMPARE(s.lastSettingsTab(), canvasTab);
    auto again = makeDialog();
    QCOMPARE(again->tabWidget()->currentIndex(), canvasTab);
}

// Over a page taller than its scroll area, the wheel scrolls the page and leaves the combo box.
void TestSettingsCanvasPage::wheelOverShapeComboScrollsThePage() {
    auto d = makeDialog();
    d->tabWidget()->setCurrentIndex(tabTitled(*d, QStringLiteral("Canvas")));
    // The dialog's own minimum height would otherwise override the 220 asked for next, and the
    // page might fit without scrolling.
    d->setMinimumSize(0, 0);
    d->resize(620, 220);
    d->show();
    QVERIFY(QTest::qWaitForWindowExposed(d.get()));
    // currentWidget() is the Canvas page's scroll area only because that tab was made current
    // above.
    auto* scroll = qobject_cast<QScrollArea*>(d->tabWidget()->currentWidget());
    QVERIFY(scroll);
    QScrollBar* bar = scroll->verticalScrollBar();
    // With no range to scroll, the bar could not move and the later check would fail for the wrong
    // reason.
    QVERIFY2(bar->maximum() > 0, "the page fits its scroll area");
    QCOMPARE(bar->value(), 0);
    QComboBox* combo = d->canvasPage().defaultShapeCombo;
    const QPointF at = QRectF(combo->rect()).center();
    // One notch down. The direction matters: bar and combo box both stand at 0, so only a downward
    // turn could move either of them. A combo box that took the wheel would go to index 1, Round.
    QWheelEvent wheel(at, combo->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(combo, &wheel);
    QVERIFY(bar->value() > 0);
    QCOMPARE(combo->currentIndex(), 0);
    QCOMPARE(AppSettings::instance().defaultCanvasShape(), CanvasShape::Rectangle);
}

// The class is declared in this source file, so its moc output has to be included here as well.
QTEST_MAIN(TestSettingsCanvasPage)
#include "test_settings_canvas_page.moc"
