// The Preferences dialog over a temporary settings store, on offscreen screens of three sizes:
// what Cancel gives back, what "Restore All Preferences..."
// stores, the restart request, the last tab, the size on small screens, and the General page.
#include "settings/app_settings.h"
#include "settings/startup_facts.h"
#include "platform/local_data_paths.h"
#include "support/test_settings.h"
#include "ui/mainwindow/shortcut_registry.h"
#include "ui/settings/cursor_mode_grid.h"
#include "ui/settings/preference_keys.h"
#include "ui/settings/settings_dialog.h"
#include "ui/widgets/colour_swatch_button.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMetaMethod>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <set>

using namespace vesk;

namespace {

// The pages whose controls exist, so that Restore All stores their *control* rows too.
const std::set<PreferencePage> kBuiltPages = {
    PreferencePage::General, PreferencePage::Appearance,  PreferencePage::Input,
    PreferencePage::Canvas,  PreferencePage::Performance, PreferencePage::Timelapse,
};

// Tells whether a key must hold its restore value straight after Restore All. Setter and Direct
// rows count on every page; Control rows count only if their page is listed above, since they are
// stored by way of the page's control.
bool restoredNow(const PreferenceKey& p) {
    return p.restoreBy == RestoreBy::Setter || p.restoreBy == RestoreBy::Direct ||
           (p.restoreBy == RestoreBy::Control && kBuiltPages.count(p.page));
}

// The key must have a row in the accessor table. The assertion names the key, which a bare null
// dereference would not.
const SettingsKeyInfo& keyInfo(const char* key) {
    const SettingsKeyInfo* row = findSettingsKey(key);
    Q_ASSERT_X(row, key, "a key of the preference table without accessors");
    return *row;
}

// Goes through the setting's getter, so the result is what the program would see rather than the
// raw stored value.
QVariant read(const char* key) {
    return keyInfo(key).get(AppSettings::instance());
}

// Goes through the setter, so its limits apply and its change signal, if it has one, is sent.
void write(const char* key, const QVariant& v) {
    keyInfo(key).set(AppSettings::instance(), v);
}

// A value the key accepts that differs from `avoid`: the candidates go through the setter and
// the first one that reads back as something else is kept.
QVariant storeValueOtherThan(const char* key, const QVariant& avoid) {
    // The restore value is the usual thing to avoid. Example: to avoid 120 where the setter clamps
    // at 120, 121 is tried first and reads back as 120, so it is passed over; 119 comes next and
    // is returned.
    const SettingsKeyInfo& row = keyInfo(key);
    const QString type = QString::fromLatin1(row.typeName);
    QList<QVariant> candidates;
    if (type == QLatin1String("Bool"))
        candidates = {!avoid.toBool()};
    else if (type == QLatin1String("Float"))
        candidates = {avoid.toFloat() * 2.0f, avoid.toFloat() / 2.0f};
    else if (type == QLatin1String("String"))
        candidates = {avoid.toString() + QStringLiteral("x")};
    else if (type == QLatin1String("Colour"))
        candidates = {QColor(1, 2, 3), QColor(4, 5, 6)};
    else {
        // Neighbours come first; the doubled, halved and fixed numbers are there for a setter that
        // refuses or adjusts the neighbours.
        const int v = avoid.toInt();
        candidates = {v + 1, v - 1, v * 2, v / 2, 1, 2, 3, 128, 256};
    }
    for (const QVariant& c : candidates) {
        // A side effect callers rely on: the value that is returned also stays stored.
        row.set(AppSettings::instance(), c);
        const QVariant back = row.get(AppSettings::instance());
        if (back != avoid)
            return back;
    }
    // Invalid when every candidate read back as the value to avoid, for instance a float of 0,
    // which stays 0 doubled or halved.
    return QVariant();
}

// Every key of the table set away from its restore value (or from its default when Restore All
// leaves it); returns what each now reads.
std::map<QString, QVariant> storeOpeningValues() {
    std::map<QString, QVariant> opening;
    for (const PreferenceKey& p : preferenceKeyTable()) {
        // restoreValue is empty for a key that Restore All leaves alone; its default is avoided
        // instead, so that an unwanted reset of such a key can be seen.
        const QVariant avoid = p.restoreValue ? p.restoreValue() : keyInfo(p.key).defaultValue();
        const QVariant v = storeValueOtherThan(p.key, avoid);
        // qFail() records the failure without returning, so the loop goes on and the remaining
        // keys are still set and reported. QFAIL could not be used here, as it returns nothing
        // from a function that has a result.
        if (!v.isValid())
            QTest::qFail(
                qPrintable(QStringLiteral("no value other than the restore value for %1").arg(p.key)),
                __FILE__, __LINE__);
        // Keeps the value as it read back, which may differ from the candidate that was written.
        opening[QString::fromLatin1(p.key)] = v;
    }
    return opening;
}

// Reads the raw store, so a comparison also notices a key that was written with its default value,
// which the getters could not tell from an absent one.
std::map<QString, QVariant> storeContents() {
    std::map<QString, QVariant> all;
    QSettings& s = AppSettings::instance().settings;
    for (const QString& k : s.allKeys())
        all[k] = s.value(k);
    return all;
}

// The control of a key on the built pages (the scale slider, in steps of 5, is left out).
QWidget* controlFor(const SettingsDialog& d, const QString& key) {
    const SettingsDialog::GeneralPage& g = d.generalPage();
    const SettingsDialog::AppearancePage& a = d.appearancePage();
    const SettingsDialog::CanvasPage& canvas = d.canvasPage();
    const SettingsDialog::InputPage& in = d.inputPage();
    // Built anew on each call because the pointers belong to the dialog passed in. The keys are
    // those of the preference table; a new control has to be added here, or restoreAllThenOk()
    // passes over it without a word.
    const std::map<QString, QWidget*> controls = {
        {"general/autoBackupEnabled", g.autoBackupCheck},
        {"general/backupIntervalMinutes", g.backupIntervalSpin},
        {"general/maxBackupCopies", g.maxBackupCopiesSpin},
        {"general/backupDirectoryOverride", g.backupDirectoryEdit},
        {"general/autoSaveEnabled", g.autoSaveCheck},
        {"general/unsavedRecoveryEnabled", g.unsavedRecoveryCheck},
        {"general/saveReminderEnabled", g.saveReminderCheck},
        {"general/recentFilesCount", g.recentFilesSpin},
        {"general/defaultExportQuality", g.exportQualitySpin},
        {"general/defaultDocumentDirectory", g.newPaintingsFolderEdit},
        {"gallery/exclusivePages", g.exclusivePagesCheck},

        {"input/penApi", in.penApiCombo},
        {"input/blockWindowsInk", in.blockWindowsInkCheck},
        {"input/pressureCurveGamma", in.pressureGammaSpin},
        {"input/penSideButton", in.penSideButtonCombo},
        {"input/lineSnapDirections", in.lineSnapCombo},
        {"input/altDragSizeSpeedPct", in.altDragSizeSlider},
        {"input/altDragRateSpeedPct", in.altDragRateSlider},
        {"input/brushAngleStepDegrees", in.angleStepSlider},
        {"input/zoomWheelSpeedPct", in.zoomSpeedSlider},
        {"input/scrollWheelSpeedPct", in.scrollSpeedSlider},

        {"canvas/defaultBackgroundColour", canvas.defaultBackgroundButton},
        {"canvas/defaultCanvasShape", canvas.defaultShapeCombo},
        {"canvas/newLayersHueBlending", canvas.newLayersHueBlendingCheck},
        {"roundCanvas/fillMode", canvas.roundFillCombo},
        {"roundCanvas/customColour", canvas.roundFillColourButton},
        {"interface/paintTimerVisible", a.paintTimerCheck},
        {"interface/paintTimerFormat", a.paintTimerFormatCombo},
        {"interface/osFullscreen", a.osFullscreenCheck},
        {"interface/uiTheme", a.themeCombo},
        {"interface/iconStyle", a.iconStyleCombo},
        {"interface/overlayCornerRadius", a.cornerRadiusSlider},
        {"canvas/workspaceBackground", a.workspaceStyleCombo},
        {"canvas/workspaceBackgroundColour", a.workspaceColourButton},
        {"canvas/canvasShadowEnabled", a.canvasShadowCheck},
        {"canvas/canvasBorderEnabled", a.canvasBorderCheck},
        {"canvas/canvasBorderColour", a.canvasBorderColourButton},
        {"canvas/crosshairColour", a.crosshairColourButton},
        {"canvas/crosshairOpacity", a.crosshairOpacitySlider},
        {"canvas/crosshairScope", a.crosshairScopeCombo},
        {"canvas/greyscaleProofMode", a.greyscaleProofCombo},
    };
    // Null for a key without a listed control. restoreAllThenOk() skips such keys, whereas
    // setControl() fails on a null widget.
    const auto it = controls.find(key);
    return it == controls.end() ? nullptr : it->second;
}

// Handles check boxes, integer spin boxes, line edits and combo boxes; sliders and colour buttons
// can be read by controlValue() but not set here. A spin box clamps what it is given, so 121 in a
// box that ends at 120 becomes 120. QFAIL leaves only this helper, and the calling test runs on.
void setControl(QWidget* w, const QVariant& v) {
    if (auto* c = qobject_cast<QCheckBox*>(w))
        c->setChecked(v.toBool());
    else if (auto* s = qobject_cast<QSpinBox*>(w))
        s->setValue(v.toInt());
    else if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(v.toString());
    else if (auto* combo = qobject_cast<QComboBox*>(w))
        combo->setCurrentIndex(v.toInt());
    else
        QFAIL("no control of a known kind");
}

// Gives the control's value in the form its setting has, so the two can be compared directly. An
// unknown kind of widget gives an invalid QVariant.
QVariant controlValue(QWidget* w) {
    if (auto* c = qobject_cast<QCheckBox*>(w))
        return c->isChecked();
    if (auto* s = qobject_cast<QSpinBox*>(w))
        return s->value();
    // QSpinBox and QDoubleSpinBox are siblings, not parent and child, so each needs its own cast.
    if (auto* d = qobject_cast<QDoubleSpinBox*>(w))
        return d->value();
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text();
    // Items that carry data are read by that data, since their position in the list need not be
    // the stored value; a list without data is read by index.
    if (auto* c = qobject_cast<QComboBox*>(w))
        return c->currentData().isValid() ? c->currentData() : QVariant(c->currentIndex());
    if (auto* sl = qobject_cast<QSlider*>(w))
        return sl->value();
    if (auto* b = qobject_cast<ColourSwatchButton*>(w))
        return b->colour;
    return QVariant();
}

// Looks up the signal named in the key's accessor row. A key without one has a null name, the loop
// then never starts, and the invalid QMetaMethod tells the caller that there is nothing to watch.
QMetaMethod changeSignal(const char* key) {
    const char* name = keyInfo(key).signalName;
    const QMetaObject& mo = AppSettings::staticMetaObject;
    for (int i = mo.methodOffset(); name && i < mo.methodCount(); ++i)
        if (mo.method(i).methodType() == QMetaMethod::Signal && mo.method(i).name() == name)
            return mo.method(i);
    return QMetaMethod();
}

// Searches by group title first because the text alone is not enough: the Backup and the Files
// group each have a "Browse..." button. Null when either the group or the button is absent.
QPushButton* buttonIn(const SettingsDialog& d, const QString& group, const QString& text) {
    for (auto* box : d.findChildren<QGroupBox*>())
        if (box->title() == group)
            for (auto* b : box->findChildren<QPushButton*>())
                if (b->text() == text)
                    return b;
    return nullptr;
}

// One call of the message prompt with everything it was given, so a test can check wording, icon
// and buttons without a box on the screen.
struct AskedMessage {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title, text;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

// Receives the addresses that QDesktopServices would open. It is a QObject with a slot because
// setUrlHandler() calls its receiver by method name.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

} // namespace

// Tests share three things that outlive a single dialog: the settings store, the shortcut registry
// and the startup facts. init() and cleanup() put them back around every data row, so a test may
// change them freely and may return early on a failed check.
class TestSettingsDialog : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void frame();
    void sizeFitsTheScreen_data();
    void sizeFitsTheScreen();
    void opensOnStoredTabAndWritesNothing_data();
    void opensOnStoredTabAndWritesNothing();
    void cancelReturnsOpeningValue_data();
    void cancelReturnsOpeningValue();
    void cancelReturnsBindings();
    void bindingMissingFromSnapshotGoesToDefault();
    void restoreAllThenCancel();
    void restoreAllThenOk();
    void restoreAllAnsweredCancelChangesNothing();
    void restoreAllTurnsExclusivePagesOn();
    void restoreAllMemoryBudgets_data();
    void restoreAllMemoryBudgets();
    void restoredScale_data();
    void restoredScale();
    void restoreAllDirectWritesUseTheStoreKey();
    void restartNowKeepsEdits();
    void wheelLeavesSpinBoxes();

    void generalControlStores_data();
    void generalControlStores();
    void folderFieldStoresEachKeystroke();
    void emptiedBackupFolderShowsPlaceholder();
    void folderChoosers_data();
    void folderChoosers();
    void openLogFolder();

private:
    // Message boxes are recorded in asked_ and answered with answer_, read at the time of the
    // call. A dialog made with a parent has to be destroyed before it, or the parent deletes it a
    // second time; declare the parent first.
    std::unique_ptr<SettingsDialog> makeDialog(QWidget* parent = nullptr) {
        auto d = std::make_unique<SettingsDialog>(parent, registry_.get());
        d->setMessagePrompt([this](QMessageBox::Icon icon, const QString& title, const QString& text,
                                   QMessageBox::StandardButtons buttons, QMessageBox::StandardButton def) {
            asked_ << AskedMessage{icon, title, text, buttons, def};
            return answer_;
        });
        // A folder chooser nobody expected fails the test. The empty string then counts as a
        // cancelled choice, so the dialog carries on. folderChoosers() puts its own prompt in
        // place of this one.
        d->setFolderPrompt([](const QString& caption) {
            QTest::qFail(qPrintable(QStringLiteral("unexpected folder chooser \"%1\"").arg(caption)),
                         __FILE__, __LINE__);
            return QString();
        });
        return d;
    }
    // Sets the answer before the click, because the question is asked inside it. The answer stays
    // in answer_ afterwards, so a later question in the same test gets it too.
    void clickRestoreAll(SettingsDialog& d, QMessageBox::StandardButton answer) {
        answer_ = answer;
        auto* box = d.findChild<QDialogButtonBox*>();
        QVERIFY(box);
        box->button(QDialogButtonBox::RestoreDefaults)->click();
    }

    std::unique_ptr<test::ScopedSettingsStore> store_;
    QTemporaryDir keysDir_;
    std::unique_ptr<ShortcutRegistry> registry_;
    QList<AskedMessage> asked_;
    QMessageBox::StandardButton answer_ = QMessageBox::Cancel;
    // The facts as they were at the start of the run, put back after each test.
    StartupFacts facts_;
};

void TestSettingsDialog::initTestCase() {
    // One store for the whole run: the process-wide settings object keeps the file it opened.
    store_ = std::make_unique<test::ScopedSettingsStore>();
    // Copied before any test runs, since several overwrite single fields of the shared object.
    facts_ = startupFacts();
}

void TestSettingsDialog::init() {
    // With an empty store, a key the test does not write reads as its default.
    // wheelLeavesSpinBoxes() depends on this for its interval of 10.
    AppSettings::instance().settings.clear();
    // The file goes before the registry that opens it is made, so each test starts with default
    // shortcuts.
    QFile::remove(keysDir_.filePath(QStringLiteral("keys.ini")));
    registry_ = std::make_unique<ShortcutRegistry>(
        std::make_unique<QSettings>(keysDir_.filePath(QStringLiteral("keys.ini")), QSettings::IniFormat),
        nullptr);
    asked_.clear();
    answer_ = QMessageBox::Cancel;
}

void TestSettingsDialog::cleanup() {
    // Done here and not at the end of the tests that change the facts, because a failed check
    // returns from the test at once while cleanup() still runs.
    startupFacts() = facts_;
    registry_.reset();
}

// --- The frame

void TestSettingsDialog::frame() {
    auto d = makeDialog();
    QCOMPARE(d->windowTitle(), QStringLiteral("Preferences"));
    QCOMPARE(d->tabWidget()->tabText(0), QStringLiteral("General"));
    QVERIFY(!d->restartRequested());
    QCOMPARE(d->tabWidget()->tabText(d->timelapseTabIndex()), QStringLiteral("Timelapse"));
    auto* box = d->findChild<QDialogButtonBox*>();
    QVERIFY(box);
    // Compared as a whole set, so an additional button, such as Apply, would fail as well as a
    // missing one.
    QCOMPARE(box->standardButtons(),
             QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::RestoreDefaults);
    // Looked up by its standard role, as clickRestoreAll() does, because its text is not the
    // standard one.
    QPushButton* restore = box->button(QDialogButtonBox::RestoreDefaults);
    QCOMPARE(restore->text(), QStringLiteral("Restore All Preferences..."));
    QCOMPARE(restore->toolTip(), QStringLiteral("Resets every preference on every tab, not just this one."));
    // The page sits in a scroll area that never scrolls sideways.
    auto* scroll = qobject_cast<QScrollArea*>(d->tabWidget()->widget(0));
    QVERIFY(scroll && scroll->widgetResizable());
    QCOMPARE(scroll->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(scroll->frameShape(), QFrame::NoFrame);
    QCOMPARE(scroll->widget()->layout()->sizeConstraint(), QLayout::SetMinAndMaxSize);
}

void TestSettingsDialog::sizeFitsTheScreen_data() {
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<QSize>("size");
    // On the large screen the dialog gets its full 700 x 780 and a minimum of 620 x 570. At 800 x
    // 600 only the height is cut, from 780 to 600, and the minimum still fits.
    QTest::newRow("800 x 600") << "small" << QSize(620, 570) << QSize(700, 600);
    QTest::newRow("1920 x 1200") << "large" << QSize(620, 570) << QSize(700, 780);
    // Here the minimum has to shrink as well, from 620 x 570 to 600 x 500; otherwise it would
    // force the dialog past the edges of the screen.
    QTest::newRow("600 x 500") << "tiny" << QSize(600, 500) << QSize(600, 500);
}

void TestSettingsDialog::sizeFitsTheScreen() {
    QFETCH(QString, screen);
    QFETCH(QSize, minimum);
    QFETCH(QSize, size);
    // Found by the names that main() gives the screens, and null if the platform was started
    // without that configuration.
    QScreen* on = nullptr;
    for (QScreen* s : QGuiApplication::screens())
        if (s->name() == screen)
            on = s;
    QVERIFY(on);
    // The dialog opens on its parent window's screen.
    QWidget owner;
    owner.setScreen(on);
    // Ten pixels inside the screen's own corner, because the screens lie side by side in one
    // coordinate space and (10, 10) alone would be on the first of them.
    owner.setGeometry(QRect(on->geometry().topLeft() + QPoint(10, 10), QSize(100, 100)));
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    auto d = makeDialog(&owner);
    // The dialog is never shown in this test, so its screen and both sizes have to be settled by
    // its construction alone.
    QCOMPARE(d->screen(), on);
    QCOMPARE(d->minimumSize(), minimum);
    QCOMPARE(d->size(), size);
}

void TestSettingsDialog::opensOnStoredTabAndWritesNothing_data() {
    QTest::addColumn<int>("stored");
    // Neither 42 nor -1 names a tab, and both must lead to the first one, just as a stored 0 does.
    QTest::newRow("no tab 42") << 42;
    QTest::newRow("no tab -1") << -1;
    QTest::newRow("General") << 0;
}

void TestSettingsDialog::opensOnStoredTabAndWritesNothing() {
    QFETCH(int, stored);
    AppSettings::instance().setLastSettingsTab(stored);
    // A few keys away from their defaults, so a control that stored while it was built shows.
    write("general/backupIntervalMinutes", 33);
    write("general/autoSaveEnabled", false);
    write("general/backupDirectoryOverride", QStringLiteral("/backups"));
    // Taken after the writes above and before the dialog is built. It holds the stored tab number
    // too, so a dialog that corrected 42 to 0 on opening would fail the comparison.
    const auto before = storeContents();
    auto d = makeDialog();
    QCOMPARE(d->tabWidget()->currentIndex(), 0);
    QCOMPARE(storeContents(), before);
    // Shows that the controls really were filled from the store; an unchanged store alone would
    // also fit a page that had loaded nothing.
    QCOMPARE(d->generalPage().backupIntervalSpin->value(), 33);
    QVERIFY(!d->generalPage().autoSaveCheck->isChecked());
    QCOMPARE(d->generalPage().backupDirectoryEdit->text(), QStringLiteral("/backups"));
}

void TestSettingsDialog::cancelReturnsOpeningValue_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("opening");
    QTest::addColumn<QVariant>("changed");
    // In every row the changed value has to differ from the opening one, or the control would send
    // nothing and there would be nothing to give back.
    QTest::newRow("interval spin") << "general/backupIntervalMinutes" << QVariant(10) << QVariant(11);
    QTest::newRow("max copies spin") << "general/maxBackupCopies" << QVariant(7) << QVariant(9);
    QTest::newRow("auto-save check") << "general/autoSaveEnabled" << QVariant(false) << QVariant(true);
    QTest::newRow("exclusive pages check") << "gallery/exclusivePages" << QVariant(false) << QVariant(true);
    QTest::newRow("backup folder field")
        << "general/backupDirectoryOverride" << QVariant("/backups") << QVariant("/elsewhere");
    // Emptying a field is a change like any other: Cancel has to bring "/art" back and not take
    // the empty text for an unset value.
    QTest::newRow("new paintings field")
        << "general/defaultDocumentDirectory" << QVariant("/art") << QVariant("");
    QTest::newRow("default shape combo") << "canvas/defaultCanvasShape" << QVariant(1) << QVariant(0);
}

void TestSettingsDialog::cancelReturnsOpeningValue() {
    QFETCH(QString, key);
    QFETCH(QVariant, opening);
    QFETCH(QVariant, changed);
    const QByteArray k = key.toLatin1();
    write(k, opening);
    auto d = makeDialog();
    // Some keys have no change signal; for those the spy stays null and only the stored value is
    // checked.
    const QMetaMethod signal = changeSignal(k);
    std::unique_ptr<QSignalSpy> spy;
    if (signal.isValid())
        spy = std::make_unique<QSignalSpy>(&AppSettings::instance(), signal);

    setControl(controlFor(*d, key), changed);
    // The edit is in the settings before the dialog is closed, so Cancel has to undo it actively;
    // merely not saving would not be enough.
    QCOMPARE(read(k), changed);
    d->reject();
    QCOMPARE(d->result(), int(QDialog::Rejected));
    QCOMPARE(read(k), opening);
    // The program follows the way back through the change signal.
    if (spy) {
        // One signal for the edit and one for the return, no more. For a row that goes from 10 to
        // 11 and back, the first carries 11 and the second 10.
        QCOMPARE(spy->size(), 2);
        QCOMPARE(spy->at(0).value(0), changed);
        QCOMPARE(spy->at(1).value(0), opening);
    }
}

void TestSettingsDialog::cancelReturnsBindings() {
    // Rebound before the dialog opens, so the state to return to is not simply the set of
    // defaults.
    registry_->setBinding(QStringLiteral("file.open"), QKeySequence(QStringLiteral("Ctrl+Alt+O")));
    const QHash<QString, QKeySequence> opening = registry_->bindings();
    auto d = makeDialog();
    // Ctrl+O is "file.open"'s own default: moving it clears the rebinding above too.
    registry_->setBinding(QStringLiteral("file.save"), QKeySequence(QStringLiteral("Ctrl+Alt+O")));
    // An empty sequence leaves the action without a shortcut, and Cancel has to undo that as well.
    registry_->setBinding(QStringLiteral("edit.undo"), QKeySequence());
    // Without a real difference at this point, the comparison after reject() would pass even if
    // nothing were given back.
    QVERIFY(registry_->bindings() != opening);
    d->reject();
    QCOMPARE(registry_->bindings(), opening);
}

void TestSettingsDialog::bindingMissingFromSnapshotGoesToDefault() {
    registry_->setBinding(QStringLiteral("file.open"), QKeySequence(QStringLiteral("Ctrl+Alt+O")));
    registry_->setBinding(QStringLiteral("file.save"), QKeySequence(QStringLiteral("Ctrl+Alt+S")));
    QHash<QString, QKeySequence> snapshot = registry_->bindings();
    // The snapshot now lacks an action that has a binding of its own. Reverting must put file.open
    // back to its default and not leave it at Ctrl+Alt+O, while file.save, still in the snapshot,
    // keeps Ctrl+Alt+S.
    snapshot.remove(QStringLiteral("file.open"));
    revertShortcutBindings(*registry_, snapshot);
    QCOMPARE(registry_->binding(QStringLiteral("file.open")),
             registry_->findAction(QStringLiteral("file.open"))->defaultKey);
    QCOMPARE(registry_->binding(QStringLiteral("file.save")), QKeySequence(QStringLiteral("Ctrl+Alt+S")));
    // A snapshot taken before any action was registered changes nothing.
    revertShortcutBindings(*registry_, {});
    // The exception to the rule above: an empty snapshot lacks every action, and taken literally
    // it would send file.save to its default too.
    QCOMPARE(registry_->binding(QStringLiteral("file.save")), QKeySequence(QStringLiteral("Ctrl+Alt+S")));
}

void TestSettingsDialog::restoreAllThenCancel() {
    const auto opening = storeOpeningValues();
    // Set after storeOpeningValues() so nothing there overrides it. It starts at 0, away from the
    // 2 that Restore All gives, and is checked on its own below.
    AppSettings::instance().setNumberKeyScope(0);
    // Built only now, because the values in the settings when the dialog opens are the ones Cancel
    // gives back.
    auto d = makeDialog();
    clickRestoreAll(*d, QMessageBox::Yes);
    for (const PreferenceKey& p : preferenceKeyTable())
        if (restoredNow(p))
            QVERIFY2(read(p.key) == p.restoreValue(), p.key);
    QCOMPARE(AppSettings::instance().numberKeyScope(), 2);
    d->reject();
    // Cancel treats the keys differently. Those marked as part of the snapshot return to their
    // opening values; the others that Restore All has stored keep the restored value even though
    // the dialog was cancelled.
    for (const PreferenceKey& p : preferenceKeyTable()) {
        if (p.snapshot)
            QVERIFY2(read(p.key) == opening.at(QString::fromLatin1(p.key)), p.key);
        else if (restoredNow(p))
            QVERIFY2(read(p.key) == p.restoreValue(), p.key);
    }
    QCOMPARE(AppSettings::instance().numberKeyScope(), 0);
}

void TestSettingsDialog::restoreAllThenOk() {
    // The returned map is not needed here. What counts is that each key now stands away from its
    // restore value, so that a key Restore All misses is noticed.
    storeOpeningValues();
    AppSettings::instance().setNumberKeyScope(0);
    registry_->setBinding(QStringLiteral("file.save"), QKeySequence(QStringLiteral("Ctrl+Alt+S")));
    // file.save has a binding of its own here, so a Restore All that also reset the shortcuts
    // would be caught by the comparison below.
    const QHash<QString, QKeySequence> bindings = registry_->bindings();
    auto d = makeDialog();
    clickRestoreAll(*d, QMessageBox::Yes);
    d->accept();
    for (const PreferenceKey& p : preferenceKeyTable())
        if (restoredNow(p))
            QVERIFY2(read(p.key) == p.restoreValue(), p.key);
    QCOMPARE(AppSettings::instance().numberKeyScope(), 2);
    // The message promises that shortcuts are left alone, and this holds it to that.
    QCOMPARE(registry_->bindings(), bindings);
    // The controls show what was stored.
    for (const PreferenceKey& p : preferenceKeyTable())
        if (QWidget* w = controlFor(*d, QString::fromLatin1(p.key)))
            QVERIFY2(controlValue(w) == p.restoreValue(), p.key);
    // The loop above covers only plain values. The rest checks what the page derives from them:
    // the scale in slider steps, which controls are enabled, the text beside the sliders and the
    // cursor tiles.
    const SettingsDialog::AppearancePage& a = d->appearancePage();
    // The slider counts in steps of 5 percent, so a scale of 100 stands at position 20.
    QCOMPARE(a.scaleSlider->value() * 5, preferenceRestoreValue("interface/scalePercent").toInt());
    QVERIFY(a.paintTimerFormatCombo->isEnabled());
    QVERIFY(!a.canvasBorderColourButton->isEnabled());
    QCOMPARE(a.cornerRadiusLabel->text(), QStringLiteral("11 px"));
    QCOMPARE(a.crosshairOpacityLabel->text(), QStringLiteral("50%"));
    // Both grids must come back with their first tile selected and every tile ticked.
    for (CursorModeGrid* grid : {a.brushCursorGrid, a.lassoCursorGrid}) {
        QCOMPARE(grid->currentIndex(), 0);
        for (const CursorModeGrid::Tile& t : grid->tiles())
            QVERIFY(t.ticked);
    }
}

void TestSettingsDialog::restoreAllAnsweredCancelChangesNothing() {
    // Puts every key away from its restore value, so that a single reset would change the store
    // and be noticed.
    storeOpeningValues();
    const auto before = storeContents();
    auto d = makeDialog();
    clickRestoreAll(*d, QMessageBox::Cancel);
    QCOMPARE(storeContents(), before);
    // Exactly one question for one click.
    QCOMPARE(asked_.size(), 1);
    const AskedMessage& m = asked_.front();
    QCOMPARE(m.icon, QMessageBox::Warning);
    QCOMPARE(m.title, QStringLiteral("Restore all preferences?"));
    QCOMPARE(m.text,
             QStringLiteral("This resets every preference on EVERY tab to defaults - general, appearance, "
                            "input, canvas, performance and timelapse - not just the ones you're seeing "
                            "on this tab.\n\nYour brushes, shortcuts and documents are untouched by this"));
    QCOMPARE(m.buttons, QMessageBox::Yes | QMessageBox::Cancel);
    // With Cancel as the default button, pressing Return in the box leaves the preferences as they
    // are.
    QCOMPARE(m.defaultButton, QMessageBox::Cancel);
    // Closing the box (its escape button) is no Yes either.
    clickRestoreAll(*d, QMessageBox::NoButton);
    // Only a clear Yes may start the reset; NoButton stands for a box closed without a choice.
    QCOMPARE(storeContents(), before);
}

void TestSettingsDialog::restoreAllTurnsExclusivePagesOn() {
    // Turned off first; if it were on already, Restore All would have no change to announce and
    // the spy would stay empty.
    AppSettings::instance().setSketchbookExclusivePages(false);
    auto d = makeDialog();
    // Created after the setter and the dialog, so it counts only what the click causes.
    QSignalSpy spy(&AppSettings::instance(), &AppSettings::sketchbookExclusivePagesChanged);
    clickRestoreAll(*d, QMessageBox::Yes);
    QVERIFY(AppSettings::instance().sketchbookExclusivePages());
    QVERIFY(d->generalPage().exclusivePagesCheck->isChecked());
    // The setting and its check box both change, yet listeners must hear of it once.
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).value(0), QVariant(true));
}

void TestSettingsDialog::restoreAllMemoryBudgets_data() {
    QTest::addColumn<qint64>("ramMB");
    QTest::addColumn<qint64>("vramMB");
    QTest::addColumn<int>("tiles");
    QTest::addColumn<int>("undo");
    QTest::addColumn<int>("preload");
    QTest::addColumn<int>("gpuCache");
    // With no memory reported, the expected values are fixed fallbacks: 512 for undo and 1024 for
    // preloading, where the rows with 16384 MB expect 2048 for both.
    QTest::newRow("memory not reported") << qint64(0) << qint64(0) << 4096 << 512 << 1024 << 2048;
    QTest::newRow("16 GiB") << qint64(16384) << qint64(0) << 4096 << 2048 << 2048 << 2048;
    // 2048 even where the card's own default is larger; clamped where the card is smaller.
    QTest::newRow("8 GiB card") << qint64(16384) << qint64(8192) << 4096 << 2048 << 2048 << 2048;
    // The usual 2048 would be more than this card has, so 921 is expected, which stays below its
    // 1024.
    QTest::newRow("1 GiB card") << qint64(16384) << qint64(1024) << 4096 << 2048 << 2048 << 921;
}

void TestSettingsDialog::restoreAllMemoryBudgets() {
    QFETCH(qint64, ramMB);
    QFETCH(qint64, vramMB);
    QFETCH(int, tiles);
    QFETCH(int, undo);
    QFETCH(int, preload);
    QFETCH(int, gpuCache);
    // Set before the dialog is built and before Restore All, whose restore values depend on these
    // facts.
    startupFacts().ramMB = ramMB;
    startupFacts().vramMB = vramMB;
    AppSettings& s = AppSettings::instance();
    // None of these four numbers is an expected result in any row, so a budget that Restore All
    // left alone cannot pass by chance.
    s.setTileRamBudgetMB(3000);
    s.setUndoMemoryBudgetMB(1000);
    s.setPagePreloadBudgetMB(700);
    s.setGpuTileCacheMB(300);
    auto d = makeDialog();
    clickRestoreAll(*d, QMessageBox::Yes);
    QCOMPARE(s.tileRamBudgetMB(), tiles);
    QCOMPARE(s.undoMemoryBudgetMB(), undo);
    QCOMPARE(s.pagePreloadBudgetMB(), preload);
    QCOMPARE(s.gpuTileCacheMB(), gpuCache);
}

void TestSettingsDialog::restoredScale_data() {
    QTest::addColumn<int>("suggested");
    QTest::addColumn<int>("restored");
    // The scale slider moves in steps of 5, so a suggestion of 87 cannot be shown as it is and
    // becomes 85, position 17.
    QTest::newRow("87") << 87 << 85;
    QTest::newRow("100") << 100 << 100;
    // Zero and negative numbers count as no suggestion and give 100.
    QTest::newRow("none") << 0 << 100;
    QTest::newRow("negative") << -5 << 100;
}

// The Appearance page's scale slider stores this value; the table gives it.
void TestSettingsDialog::restoredScale() {
    QFETCH(int, suggested);
    QFETCH(int, restored);
    // Changed before the call, because the restore value is worked out from the current facts. No
    // dialog is needed for that.
    startupFacts().suggestedScalePercent = suggested;
    QCOMPARE(preferenceRestoreValue("interface/scalePercent"), QVariant(restored));
}

void TestSettingsDialog::restoreAllDirectWritesUseTheStoreKey() {
    auto d = makeDialog();
    // Stored behind the open dialog: its field is empty already, so only the direct write
    // can clear the folder.
    AppSettings& s = AppSettings::instance();
    s.setBackupDirectoryOverride(QStringLiteral("/backups"));
    s.setDefaultBackgroundColour(QColor(200, 10, 10));
    // The folder field was empty when the dialog opened and stays empty, so clearing it again
    // sends no change. The setting is cleared only if Restore All writes it itself.
    clickRestoreAll(*d, QMessageBox::Yes);
    s.settings.sync();
    // A second settings object has nothing in memory from the first, so it shows what really lies
    // in the store. Had Restore All written under any key other than the one the getters use, the
    // old "/backups" would still be read here.
    AppSettings fresh;
    QCOMPARE(fresh.backupDirectoryOverride(), QString());
    QCOMPARE(fresh.defaultBackgroundColour(), QColor(Qt::white));
}

void TestSettingsDialog::restartNowKeepsEdits() {
    auto d = makeDialog();
    d->generalPage().backupIntervalSpin->setValue(11);
    d->generalPage().autoSaveCheck->setChecked(false);
    // Restarting closes the dialog like OK. If it went the way of Cancel, the interval would go
    // back from 11 to the 10 it had on opening.
    d->restartNow();
    QVERIFY(d->restartRequested());
    QCOMPARE(d->result(), int(QDialog::Accepted));
    QCOMPARE(AppSettings::instance().backupIntervalMinutes(), 11);
    QVERIFY(!AppSettings::instance().autoSaveEnabled());
}

// The wheel over a spin box of a page scrolls the page, never the value.
void TestSettingsDialog::wheelLeavesSpinBoxes() {
    auto d = makeDialog();
    d->show();
    QVERIFY(QTest::qWaitForWindowExposed(d.get()));
    QSpinBox* spin = d->generalPage().backupIntervalSpin;
    const QPointF at = QRectF(spin->rect()).center();
    // One notch up, which would turn an interval of 10 into 11 if the spin box took the wheel.
    QWheelEvent wheel(at, spin->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(spin, &wheel);
    // Nothing was stored, so 10 is the default. Both the box and the setting are checked, since a
    // change of one alone would be wrong too.
    QCOMPARE(spin->value(), 10);
    QCOMPARE(AppSettings::instance().backupIntervalMinutes(), 10);
}

// --- The General page

void TestSettingsDialog::generalControlStores_data() {
    QTest::addColumn<QString>("key");
    // "typed" is what the control is given and "stored" what control and setting must both hold
    // afterwards. They differ where the input lies outside the control's range: an interval of 0
    // becomes 1, and 121 becomes 120.
    QTest::addColumn<QVariant>("typed");
    QTest::addColumn<QVariant>("stored");
    QTest::newRow("interval 0 refused") << "general/backupIntervalMinutes" << QVariant(0) << QVariant(1);
    QTest::newRow("interval 120") << "general/backupIntervalMinutes" << QVariant(120) << QVariant(120);
    QTest::newRow("interval 121 refused")
        << "general/backupIntervalMinutes" << QVariant(121) << QVariant(120);
    QTest::newRow("max copies 50") << "general/maxBackupCopies" << QVariant(50) << QVariant(50);
    QTest::newRow("max copies 51 refused") << "general/maxBackupCopies" << QVariant(51) << QVariant(50);
    QTest::newRow("quality 0 refused") << "general/defaultExportQuality" << QVariant(0) << QVariant(1);
    // Here 0 is a proper value, unlike for the interval and the export quality, whose ranges start
    // at 1.
    QTest::newRow("recent files 0") << "general/recentFilesCount" << QVariant(0) << QVariant(0);
    QTest::newRow("recent files 31 refused") << "general/recentFilesCount" << QVariant(31) << QVariant(30);
    QTest::newRow("auto-backup off") << "general/autoBackupEnabled" << QVariant(false) << QVariant(false);
    QTest::newRow("recovery copies off")
        << "general/unsavedRecoveryEnabled" << QVariant(false) << QVariant(false);
    QTest::newRow("save reminder off") << "general/saveReminderEnabled" << QVariant(false) << QVariant(false);
    QTest::newRow("exclusive pages off") << "gallery/exclusivePages" << QVariant(false) << QVariant(false);
    QTest::newRow("new paintings folder")
        << "general/defaultDocumentDirectory" << QVariant("/art") << QVariant("/art");
}

void TestSettingsDialog::generalControlStores() {
    QFETCH(QString, key);
    QFETCH(QVariant, typed);
    QFETCH(QVariant, stored);
    auto d = makeDialog();
    QWidget* control = controlFor(*d, key);
    setControl(control, typed);
    // Checked on the control first, then on the setting: a value the control had clamped but the
    // setting had taken as typed would pass only one of the two.
    QCOMPARE(controlValue(control), stored);
    QCOMPARE(read(key.toLatin1()), stored);
}

void TestSettingsDialog::folderFieldStoresEachKeystroke() {
    auto d = makeDialog();
    d->show();
    QLineEdit* field = d->generalPage().backupDirectoryEdit;
    QStringList stored;
    // Real key presses instead of setText(), which would put in the whole path at once. Each
    // unfinished path is stored as it stands, without waiting for Return or for the field to lose
    // focus.
    for (QChar c : QStringLiteral("bk/x")) {
        QTest::keyClick(field, c.toLatin1());
        stored << AppSettings::instance().backupDirectoryOverride();
    }
    QCOMPARE(stored, (QStringList{"b", "bk", "bk/", "bk/x"}));
}

void TestSettingsDialog::emptiedBackupFolderShowsPlaceholder() {
    AppSettings::instance().setBackupDirectoryOverride(QStringLiteral("ab"));
    auto d = makeDialog();
    d->show();
    QLineEdit* field = d->generalPage().backupDirectoryEdit;
    // Backspace deletes to the left of the cursor, so it has to stand behind the "b".
    field->setCursorPosition(2);
    QTest::keyClick(field, Qt::Key_Backspace);
    QCOMPARE(AppSettings::instance().backupDirectoryOverride(), QStringLiteral("a"));
    QTest::keyClick(field, Qt::Key_Backspace);
    QCOMPARE(AppSettings::instance().backupDirectoryOverride(), QString());
    // A null and an empty string compare equal, so the check above cannot tell an emptied folder
    // from a key that was removed. This one can: the key must still be there, holding the empty
    // text.
    QVERIFY(
        AppSettings::instance().settings.contains(AppSettings::storeKey("general/backupDirectoryOverride")));
    QCOMPARE(field->placeholderText(), QStringLiteral("(alongside document)"));
}

void TestSettingsDialog::folderChoosers_data() {
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("stored");
    // An empty answer stands for a cancelled choice and must leave "/before" in place. A chosen
    // folder is stored exactly as the prompt returns it.
    QTest::newRow("backup, chosen") << "Backup"
                                    << "Choose Backup Directory"
                                    << "general/backupDirectoryOverride"
                                    << "x"
                                    << "x";
    QTest::newRow("backup, cancelled") << "Backup"
                                       << "Choose Backup Directory"
                                       << "general/backupDirectoryOverride"
                                       << ""
                                       << "/before";
    QTest::newRow("new paintings, chosen") << "Files"
                                           << "Choose Folder For New Paintings"
                                           << "general/defaultDocumentDirectory"
                                           << "x"
                                           << "x";
    QTest::newRow("new paintings, cancelled") << "Files"
                                              << "Choose Folder For New Paintings"
                                              << "general/defaultDocumentDirectory"
                                              << ""
                                              << "/before";
}

void TestSettingsDialog::folderChoosers() {
    QFETCH(QString, group);
    QFETCH(QString, caption);
    QFETCH(QString, key);
    QFETCH(QString, answer);
    QFETCH(QString, stored);
    const QByteArray k = key.toLatin1();
    // Not empty, so a cancelled choice that wrongly stored its empty answer would show.
    write(k, QStringLiteral("/before"));
    auto d = makeDialog();
    QStringList captions;
    // Takes the place of the prompt from makeDialog(), which fails the test whenever it is called.
    d->setFolderPrompt([&](const QString& c) {
        captions << c;
        return answer;
    });
    QPushButton* browse = buttonIn(*d, group, QStringLiteral("Browse..."));
    QVERIFY(browse);
    browse->click();
    // Comparing the whole list checks the caption and also that the button asked only once.
    QCOMPARE(captions, QStringList{caption});
    QCOMPARE(read(k).toString(), stored);
    // The field has to follow the choice, not just the setting.
    QCOMPARE(controlValue(controlFor(*d, key)).toString(), stored);
}

void TestSettingsDialog::openLogFolder() {
    UrlCatcher catcher;
    // From here on file addresses go to the catcher's slot, so no file manager opens during the
    // test.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    auto d = makeDialog();
    QPushButton* open = buttonIn(*d, QStringLiteral("Diagnostics"), QStringLiteral("Open log folder"));
    QVERIFY(open);
    open->click();
    // Taken back before the comparisons, because a failed one returns at once and the catcher, a
    // local, would be gone while still registered.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QCOMPARE(catcher.urls, QList<QUrl>{QUrl::fromLocalFile(logDirectory())});
    QVERIFY(catcher.urls.front().isLocalFile());
}

// Three offscreen screens side by side: 800 x 600, a large one, and one smaller than the
// dialog's minimum size.
int main(int argc, char** argv) {
    // Lives until main() returns, so the configuration file is there for as long as the
    // application runs.
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screens.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    // Each x is the sum of the widths to its left, 800 and then 800 + 1920 = 2720, so the screens
    // touch without overlapping. The names are the ones sizeFitsTheScreen() looks for.
    file.write(R"({"screens": [
        {"name": "small", "x": 0, "y": 0, "width": 800, "height": 600, "logicalDpi": 96, "dpr": 1},
        {"name": "large", "x": 800, "y": 0, "width": 1920, "height": 1200, "logicalDpi": 96, "dpr": 1},
        {"name": "tiny", "x": 2720, "y": 0, "width": 600, "height": 500, "logicalDpi": 96, "dpr": 1}]})");
    // Closing writes the buffered text out before the platform plugin reads the file.
    file.close();
    // The platform plugin is chosen while QApplication is constructed, so this has to come first.
    // That is also why the program has its own main() in place of QTEST_MAIN, which would create
    // the application straight away.
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toLocal8Bit());
    QApplication app(argc, argv);
    TestSettingsDialog test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_settings_dialog.moc"
