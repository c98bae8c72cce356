// The Preferences dialog's Input page over a temporary settings store: what its controls show for
// stored values, what each change stores and which change signals follow, the pressure curve's
// presets, box and plot, the system pen option with its restart note, the in-use label, and
// Restore All's part of the page.
#include "settings/app_settings.h"
#include "settings/startup_facts.h"
#include "platform/pen_interface_status.h"
#include "support/test_settings.h"
#include "ui/mainwindow/shortcut_registry.h"
#include "ui/settings/settings_dialog.h"
#include "ui/widgets/pressure_curve_preview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QMetaMethod>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

using namespace vesk;

namespace {

// Every change signal of the settings object, to tell exactly which ones a control fires.
class SettingsSignals {
public:
    // Starting at methodOffset() leaves out the signals inherited from the base class, such as
    // QObject's destroyed. Each spy counts from its own construction, so an object made after the
    // dialog ignores whatever opening the dialog emitted.
    SettingsSignals() {
        const QMetaObject& mo = AppSettings::staticMetaObject;
        for (int i = mo.methodOffset(); i < mo.methodCount(); ++i)
            if (mo.method(i).methodType() == QMetaMethod::Signal)
                spies_.push_back(std::make_unique<QSignalSpy>(&AppSettings::instance(), mo.method(i)));
    }
    // Gives one entry per emission, so a signal fired twice appears twice and an exact comparison
    // catches the repeat. The signature is cut at its bracket: "penInputModeChanged(int)" becomes
    // "penInputModeChanged".
    QStringList fired() const {
        QStringList names;
        for (const auto& spy : spies_)
            for (qsizetype n = 0; n < spy->size(); ++n)
                names << QString::fromLatin1(spy->signal()).section(QLatin1Char('('), 0, 0);
        // Sorting makes the result independent of the order in which the signals are declared.
        names.sort();
        return names;
    }

private:
    // QSignalSpy is a QObject and cannot be copied or moved, so the vector holds pointers.
    std::vector<std::unique_ptr<QSignalSpy>> spies_;
};

// Reads the store itself instead of going through a getter, so a test sees exactly what was
// written. A key that is absent gives an invalid QVariant, which equals none of the expected
// values.
QVariant rawValue(const char* key) {
    return AppSettings::instance().settings.value(AppSettings::storeKey(key));
}

// Goes around the setters: no AppSettings signal fires, and values that no control offers, such as
// 7 for input/penApi, can be planted.
void storeRaw(const char* key, const QVariant& v) {
    AppSettings::instance().settings.setValue(AppSettings::storeKey(key), v);
}

// A full snapshot by key. Comparing two of them shows an added, removed or altered entry, not just
// a change to the key under test.
std::map<QString, QVariant> storeContents() {
    std::map<QString, QVariant> all;
    QSettings& s = AppSettings::instance().settings;
    for (const QString& k : s.allKeys())
        all[k] = s.value(k);
    return all;
}

// Compared with the check box's tooltip character by character, line breaks included, so rewording
// the tooltip means changing this copy too.
const QString kLongInkTip = QStringLiteral(
    "Turn this to CHECKED if the system's own pen handling interferes - the\npress-and-hold ring thing, "
    "feedback animation delays, pen acting up\nafter a panel loses focus maybe.\n\nI'd maybe recommend this "
    "for tablets with a driver of their own, or else you can turn off system pen input\nin tablet settings "
    "for same effect.  If it's already off this toggle does nothing.\n\nLeave it UNCHECKED if your tablet "
    "has no driver of its own (a pen laptop or\nsimilar), because system pen input is then your only pen "
    "input (unless you've ever plugged in a tablet with a driver of its own, I think).\n\nApplies at "
    "startup, so it needs a restart.");
const QString kUnavailableTip = QStringLiteral(
    "Unavailable while Pen Input is set to System pen input only - together they would leave no pen input "
    "at all!");

} // namespace

// QtTest runs initTestCase() once, and init() and cleanup() around each test function and each of
// its data rows. The tests act on process-wide state: the AppSettings instance, startupFacts() and
// tabletApiInUse(). Every row therefore has to start from the values init() sets, and the ones
// found at the beginning are put back after it.
class TestSettingsInputPage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void thirdPageTitledInput();
    void showsStoredValuesAndStoresNothing_data();
    void showsStoredValuesAndStoresNothing();
    void controlStores_data();
    void controlStores();
    void pressureCurve_data();
    void pressureCurve();
    void systemPenOnlyTakesTheOptionAway();
    void restartNoteFollowsTheOption_data();
    void restartNoteFollowsTheOption();
    void inUseLabelNamesTheInterfaceAfterASwitch();
    void restartNowKeepsTheChange();
    void restoreAllShowsTheDefaults();

private:
    // The page takes its values from the store and the startup facts as it opens, so a test
    // prepares those before calling this. The dialog gets a bare pointer to the registry, so it
    // must be gone before cleanup() resets registry_; the tests ensure that by keeping it in a
    // local variable.
    std::unique_ptr<SettingsDialog> makeDialog() {
        auto d = std::make_unique<SettingsDialog>(nullptr, registry_.get());
        // Answers Yes to every question put through this prompt, so no message box waits for a
        // click during an unattended run.
        d->setMessagePrompt([](QMessageBox::Icon, const QString&, const QString&,
                               QMessageBox::StandardButtons,
                               QMessageBox::StandardButton) { return QMessageBox::Yes; });
        return d;
    }

    // Members are destroyed in reverse order, so the temporary store goes last and the registry
    // goes before the directory that holds its ini file.
    std::unique_ptr<test::ScopedSettingsStore> store_;
    QTemporaryDir keysDir_;
    std::unique_ptr<ShortcutRegistry> registry_;
    // Copies of the process-wide values as they were before the first test; cleanup() writes them
    // back.
    StartupFacts facts_;
    QString apiInUse_;
};

// startupFacts() and tabletApiInUse() give access to shared objects that the tests overwrite, so
// their contents are copied here before any init() changes them.
void TestSettingsInputPage::initTestCase() {
    store_ = std::make_unique<test::ScopedSettingsStore>();
    facts_ = startupFacts();
    apiInUse_ = tabletApiInUse();
}

void TestSettingsInputPage::init() {
    // With an empty store every setting reads as its default, so a row sees nothing that an
    // earlier row stored.
    AppSettings::instance().settings.clear();
    startupFacts().blockWindowsInkAtStart = false;
    // An empty name is what the page shows as "In use: unknown".
    tabletApiInUse().clear();
    // The old registry was already released in cleanup(), so its QSettings can no longer write to
    // this ini when it is removed. The new registry then starts without saved keys. On the first
    // run there is nothing to remove, and the false result is ignored.
    QFile::remove(keysDir_.filePath(QStringLiteral("keys.ini")));
    registry_ = std::make_unique<ShortcutRegistry>(
        std::make_unique<QSettings>(keysDir_.filePath(QStringLiteral("keys.ini")), QSettings::IniFormat),
        nullptr);
}

// Runs after a failed row as well, since a failing check only returns from the test function, so
// altered facts do not leak into the next one.
void TestSettingsInputPage::cleanup() {
    registry_.reset();
    startupFacts() = facts_;
    tabletApiInUse() = apiInUse_;
}

// The tab positions are checked along with the page's look in the state init() leaves: empty
// store, no interface name, and an option that agrees with its value at startup.
void TestSettingsInputPage::thirdPageTitledInput() {
    auto d = makeDialog();
    QCOMPARE(d->tabWidget()->tabText(0), QStringLiteral("General"));
    QCOMPARE(d->tabWidget()->tabText(1), QStringLiteral("Appearance"));
    QCOMPARE(d->tabWidget()->tabText(2), QStringLiteral("Input"));
    QCOMPARE(d->tabWidget()->tabText(3), QStringLiteral("Canvas"));
    const SettingsDialog::InputPage& in = d->inputPage();
    QCOMPARE(in.pressurePreview->size(), QSize(120, 120));
    QCOMPARE(in.angleStepLabel->text(), QStringLiteral("15") + QChar(0x00B0));
    QCOMPARE(in.tabletApiLabel->text(), QStringLiteral("In use: unknown"));
    QVERIFY(!in.tabletApiLabel->isEnabled());
    QVERIFY(in.penRestartLabel->text().isEmpty());
    // isHidden() is used because the dialog is never shown here: isVisible() would be false for
    // every child, while isHidden() is true only for a widget that is itself hidden.
    QVERIFY(in.penRestartButton->isHidden());
}

// Values as they may lie in the store; what the controls show, with nothing written back.
void TestSettingsInputPage::showsStoredValuesAndStoresNothing_data() {
    // The "control" column is a key into the table of readers in the test function, and "shown" is
    // the text that reader must return.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("shown");
    // A preset is recognised with a little slack: 1.005 counts as 1.0 and 0.495, further down, as
    // 0.5, whereas 1.5 matches no preset and shows as custom.
    QTest::newRow("gamma 1.005") << "input/pressureCurveGamma" << QVariant(1.005) << "preset"
                                 << "Linear";
    QTest::newRow("gamma 1.5 preset") << "input/pressureCurveGamma" << QVariant(1.5) << "preset"
                                      << "Custom gamma...";
    QTest::newRow("gamma 1.5 box") << "input/pressureCurveGamma" << QVariant(1.5) << "gamma"
                                   << "1.50";
    QTest::newRow("gamma 0.495") << "input/pressureCurveGamma" << QVariant(0.495) << "preset"
                                 << "Soft (more output at low pressure)";
    // The box shows its upper limit, 4.00, but the 9 must stay in the store, because opening the
    // page may not correct it.
    QTest::newRow("gamma 9 clamped") << "input/pressureCurveGamma" << QVariant(9.0) << "gamma"
                                     << "4.00";
    QTest::newRow("pen api 1") << "input/penApi" << QVariant(1) << "api"
                               << "Tablet driver only (Wintab)";
    // 7 matches no entry, so the combo shows "Automatic", the same entry Restore All selects.
    QTest::newRow("pen api 7") << "input/penApi" << QVariant(7) << "api"
                               << "Automatic";
    QTest::newRow("side button 0") << "input/penSideButton" << QVariant(0) << "side"
                                   << "Off (leave both to the driver)";
    QTest::newRow("side button 5") << "input/penSideButton" << QVariant(5) << "side"
                                   << "Lower button";
    QTest::newRow("snap 24") << "input/lineSnapDirections" << QVariant(24) << "snap"
                             << "24";
    // An unsupported count is not rounded to a neighbour: 12 lies halfway between 8 and 16 and
    // shows the default, 8.
    QTest::newRow("snap 12") << "input/lineSnapDirections" << QVariant(12) << "snap"
                             << "8";
    QTest::newRow("drag axis 9") << "input/defaultDragAxisAttribute" << QVariant(9) << "axis"
                                 << "Hardness";
    // Below the range, the value is raised to the lower limit: 10 shows as 25%. The test function
    // also checks the slider for this row, so label and handle cannot disagree.
    QTest::newRow("size speed 10") << "input/altDragSizeSpeedPct" << QVariant(10) << "size speed"
                                   << "25%";
    QTest::newRow("zoom speed 250") << "input/zoomWheelSpeedPct" << QVariant(250) << "zoom speed"
                                    << "250%";
    // A stored 0 shows as the smallest step, 1 degree.
    QTest::newRow("angle 0") << "input/brushAngleStepDegrees" << QVariant(0) << "angle"
                             << QStringLiteral("1") + QChar(0x00B0);
}

void TestSettingsInputPage::showsStoredValuesAndStoresNothing() {
    QFETCH(QString, key);
    QFETCH(QVariant, stored);
    QFETCH(QString, control);
    QFETCH(QString, shown);
    storeRaw(key.toLatin1(), stored);
    // Taken after the value is planted but before the dialog exists, so a write made while the
    // controls are being filled shows up in the last comparison.
    const auto before = storeContents();
    auto d = makeDialog();
    const SettingsDialog::InputPage& in = d->inputPage();
    // The readers run only when called, after the page is filled. An unknown control name makes
    // at() throw, so a misspelled row cannot pass unnoticed.
    const std::map<QString, std::function<QString()>> text = {
        {"preset", [&] { return in.pressurePresetCombo->currentText(); }},
        {"gamma", [&] { return in.pressureGammaSpin->text(); }},
        {"api", [&] { return in.penApiCombo->currentText(); }},
        {"side", [&] { return in.penSideButtonCombo->currentText(); }},
        {"snap", [&] { return in.lineSnapCombo->currentText(); }},
        {"axis", [&] { return in.dragAxisCombo->currentText(); }},
        {"size speed", [&] { return in.altDragSizeLabel->text(); }},
        {"zoom speed", [&] { return in.zoomSpeedLabel->text(); }},
        {"angle", [&] { return in.angleStepLabel->text(); }},
    };
    QCOMPARE(text.at(control)(), shown);
    if (control == QLatin1String("size speed"))
        QCOMPARE(in.altDragSizeSlider->value(), 25);
    // Filling a control can fire its change signal. If that reached a setter, an odd value such as
    // 12 directions would be replaced in the store just by opening the dialog, and this comparison
    // would fail.
    QCOMPARE(storeContents(), before);
}

// Each control as a painter changes it: what it stores and which change signals follow.
void TestSettingsInputPage::controlStores_data() {
    // "set" is a combo index, a check state or a slider value, depending on the control. "label"
    // is compared only for sliders, so the other rows leave it empty.
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("set");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QStringList>("emitted");
    const QStringList none;
    // The combo's order differs from the stored numbers: index 1 stores 2, and index 2 stores 0
    // for off. A test or a change to the page must not treat one as the other.
    QTest::newRow("side button upper") << "side" << 1 << "input/penSideButton" << QVariant(2) << QString()
                                       << QStringList{"penSideButtonChanged"};
    QTest::newRow("side button off") << "side" << 2 << "input/penSideButton" << QVariant(0) << QString()
                                     << QStringList{"penSideButtonChanged"};
    // The stored value is the number of directions, not the index: entry 2 stores 16.
    QTest::newRow("snap 16") << "snap" << 2 << "input/lineSnapDirections" << QVariant(16) << QString()
                             << none;
    QTest::newRow("axis flow") << "axis" << 2 << "input/defaultDragAxisAttribute" << QVariant(2) << QString()
                               << QStringList{"defaultDragAxisAttributeChanged"};
    // Slider rows use values away from the defaults (90 against 15, 50 against 100), because
    // setValue() with the current value emits nothing and nothing would be stored.
    QTest::newRow("angle 90") << "angle" << 90 << "input/brushAngleStepDegrees" << QVariant(90)
                              << QStringLiteral("90") + QChar(0x00B0) << none;
    QTest::newRow("size speed 50") << "size speed" << 50 << "input/altDragSizeSpeedPct" << QVariant(50)
                                   << "50%" << none;
    QTest::newRow("rate speed 400") << "rate speed" << 400 << "input/altDragRateSpeedPct" << QVariant(400)
                                    << "400%" << none;
    QTest::newRow("zoom speed 30") << "zoom speed" << 30 << "input/zoomWheelSpeedPct" << QVariant(30) << "30%"
                                   << none;
    QTest::newRow("scroll speed 200")
        << "scroll speed" << 200 << "input/scrollWheelSpeedPct" << QVariant(200) << "200%" << none;
    // setChecked(true) has an effect only if the box was clear, so this row relies on the option
    // being off in an empty store.
    QTest::newRow("blend samples on") << "blend" << 1 << "input/blendSamplesBackground" << QVariant(true)
                                      << QString() << QStringList{"blendSamplesBackgroundChanged"};
    QTest::newRow("pen api driver") << "api" << 1 << "input/penApi" << QVariant(1) << QString()
                                    << QStringList{"penInputModeChanged"};
}

void TestSettingsInputPage::controlStores() {
    QFETCH(QString, control);
    QFETCH(int, set);
    QFETCH(QString, key);
    QFETCH(QVariant, stored);
    QFETCH(QString, label);
    QFETCH(QStringList, emitted);
    auto d = makeDialog();
    const SettingsDialog::InputPage& in = d->inputPage();
    // Created after the dialog and before the change, so only signals caused by the control are
    // counted.
    const SettingsSignals spies;
    // Stays null for combos and the check box, which have no value label to compare.
    QLabel* valueLabel = nullptr;
    if (control == QLatin1String("side"))
        in.penSideButtonCombo->setCurrentIndex(set);
    else if (control == QLatin1String("snap"))
        in.lineSnapCombo->setCurrentIndex(set);
    else if (control == QLatin1String("axis"))
        in.dragAxisCombo->setCurrentIndex(set);
    else if (control == QLatin1String("api"))
        in.penApiCombo->setCurrentIndex(set);
    else if (control == QLatin1String("blend"))
        in.blendSamplesCheck->setChecked(set != 0);
    else {
        const std::map<QString, std::pair<QSlider*, QLabel*>> sliders = {
            {"angle", {in.angleStepSlider, in.angleStepLabel}},
            {"size speed", {in.altDragSizeSlider, in.altDragSizeLabel}},
            {"rate speed", {in.altDragRateSlider, in.altDragRateLabel}},
            {"zoom speed", {in.zoomSpeedSlider, in.zoomSpeedLabel}},
            {"scroll speed", {in.scrollSpeedSlider, in.scrollSpeedLabel}},
        };
        sliders.at(control).first->setValue(set);
        valueLabel = sliders.at(control).second;
    }
    // Looks the value up under its literal key, so a control wired to the wrong setting fails here
    // even if its own display looks right.
    QCOMPARE(rawValue(key.toLatin1()), stored);
    if (valueLabel)
        QCOMPARE(valueLabel->text(), label);
    // The whole list must match: a row with an empty list demands that no AppSettings signal
    // fires, and a signal sent twice fails a row that names it once.
    QCOMPARE(spies.fired(), emitted);
}

// The preset combo, the gamma box and the plot: a preset stores its gamma, the box stores what is
// typed and moves the combo to the matching preset without a second store, "Custom gamma..."
// stores nothing.
void TestSettingsInputPage::pressureCurve_data() {
    // "opening" is the gamma stored before the dialog is built. "typed" counts only when "preset"
    // is -1; the preset rows fill it with 0.0. Index 0 is soft, 2 is hard and 3 is custom.
    QTest::addColumn<double>("opening");
    QTest::addColumn<int>("preset"); // -1: type into the box instead
    QTest::addColumn<double>("typed");
    QTest::addColumn<float>("stored");
    QTest::addColumn<QString>("combo");
    // The number of pressureCurveChanged emissions expected after the dialog is open.
    QTest::addColumn<int>("stores");
    // The opening value differs from the typed one in each of the box rows, since the spin box
    // reports nothing when set to the value it already has.
    QTest::newRow("typed 0.5") << 1.0 << -1 << 0.5 << 0.5f << "Soft (more output at low pressure)" << 1;
    QTest::newRow("typed 2") << 1.0 << -1 << 2.0 << 2.0f << "Hard (less output at low pressure)" << 1;
    QTest::newRow("typed 1.7") << 1.0 << -1 << 1.7 << 1.7f << "Custom gamma..." << 1;
    QTest::newRow("preset hard") << 1.0 << 2 << 0.0 << 2.0f << "Hard (less output at low pressure)" << 1;
    QTest::newRow("preset soft") << 1.5 << 0 << 0.0 << 0.5f << "Soft (more output at low pressure)" << 1;
    // Choosing "Custom gamma..." has no gamma of its own to store, so 1.5 stays in place and no
    // signal follows.
    QTest::newRow("custom keeps 1.5") << 1.5 << 3 << 0.0 << 1.5f << "Custom gamma..." << 0;
}

void TestSettingsInputPage::pressureCurve() {
    QFETCH(double, opening);
    QFETCH(int, preset);
    QFETCH(double, typed);
    QFETCH(float, stored);
    QFETCH(QString, combo);
    QFETCH(int, stores);
    AppSettings& s = AppSettings::instance();
    // Set before the dialog is built and before the spy exists, so the page opens on this gamma
    // and the call is not counted.
    s.setPressureCurveGamma(float(opening));
    auto d = makeDialog();
    const SettingsDialog::InputPage& in = d->inputPage();
    QCOMPARE(in.pressurePreview->exponent, float(opening));
    QSignalSpy changes(&s, &AppSettings::pressureCurveChanged);
    if (preset < 0) {
        in.pressureGammaSpin->setValue(typed);
    } else {
        // From another entry, so choosing it is a change even where it already shows.
        const bool wasBlocked = in.pressurePresetCombo->blockSignals(true);
        // Any other entry will do as a stepping stone: 1, or 0 when the target is 1 itself. In the
        // "custom keeps 1.5" row the combo already shows entry 3, so selecting 3 directly would
        // emit nothing. Going 3, 1, 3 makes the last step a real change.
        in.pressurePresetCombo->setCurrentIndex(preset == 1 ? 0 : 1);
        // Signals must be back on before the final selection, or the page would not hear it. The
        // detour itself stayed silent and so stored nothing.
        in.pressurePresetCombo->blockSignals(wasBlocked);
        in.pressurePresetCombo->setCurrentIndex(preset);
    }
    QCOMPARE(s.pressureCurveGamma(), stored);
    // Typing 0.5 also moves the combo to the soft preset; a count of 1 shows that this move does
    // not lead to a second change signal.
    QCOMPARE(changes.size(), stores);
    QCOMPARE(in.pressurePresetCombo->currentText(), combo);
    // The box works in double and the setting in float, so the value is narrowed before comparing;
    // 1.7 as a double is not the same number as 1.7f.
    QCOMPARE(float(in.pressureGammaSpin->value()), stored);
    QCOMPARE(in.pressurePreview->exponent, stored);
}

// "System pen input only" leaves no other pen road, so the option that turns it off is taken away
// (its tick kept); switching the interface never asks for a restart.
void TestSettingsInputPage::systemPenOnlyTakesTheOptionAway() {
    AppSettings::instance().setBlockWindowsInk(true);
    // Matches the setting on the line before. The restart note depends on the two differing, so
    // any note seen later in this test would have come from the interface switch.
    startupFacts().blockWindowsInkAtStart = true;
    auto d = makeDialog();
    const SettingsDialog::InputPage& in = d->inputPage();
    QVERIFY(in.blockWindowsInkCheck->isEnabled());
    QCOMPARE(in.blockWindowsInkCheck->toolTip(), kLongInkTip);
    in.penApiCombo->setCurrentIndex(2);
    QCOMPARE(AppSettings::instance().penApi(), 2);
    QVERIFY(!in.blockWindowsInkCheck->isEnabled());
    // Only the enabled state may change. Clearing the tick would lose the painter's choice, which
    // has to be there again on switching back to entry 0.
    QVERIFY(in.blockWindowsInkCheck->isChecked());
    QCOMPARE(in.blockWindowsInkCheck->toolTip(), kUnavailableTip);
    QVERIFY(in.penRestartLabel->text().isEmpty());
    QVERIFY(in.penRestartButton->isHidden());
    in.penApiCombo->setCurrentIndex(0);
    QVERIFY(in.blockWindowsInkCheck->isEnabled());
    QVERIFY(in.blockWindowsInkCheck->isChecked());
    QCOMPARE(in.blockWindowsInkCheck->toolTip(), kLongInkTip);
}

void TestSettingsInputPage::restartNoteFollowsTheOption_data() {
    QTest::addColumn<bool>("atStart");
    QTest::addColumn<QString>("note");
    // The option blocks system pen input, so the sense is reversed: false at startup means that
    // input is on in this session, and true means it is off.
    QTest::newRow("started on") << false
                                << "Restart to apply - system pen input is still on in this session.";
    QTest::newRow("started off") << true
                                 << "Restart to apply - system pen input is still off in this session.";
}

void TestSettingsInputPage::restartNoteFollowsTheOption() {
    QFETCH(bool, atStart);
    QFETCH(QString, note);
    startupFacts().blockWindowsInkAtStart = atStart;
    // Setting and startup fact begin equal, so the page must open without a note; the test then
    // moves the option away and back.
    AppSettings::instance().setBlockWindowsInk(atStart);
    auto d = makeDialog();
    d->show();
    const SettingsDialog::InputPage& in = d->inputPage();
    QVERIFY(in.penRestartLabel->text().isEmpty());
    QVERIFY(in.penRestartButton->isHidden());
    in.blockWindowsInkCheck->setChecked(!atStart);
    QCOMPARE(AppSettings::instance().blockWindowsInk(), !atStart);
    QCOMPARE(in.penRestartLabel->text(), note);
    QCOMPARE(in.penRestartLabel->styleSheet(), QStringLiteral("color: #ffe4b9; font-size: 10px;"));
    QVERIFY(!in.penRestartButton->isHidden());
    // The note compares the option with its value at startup, not with its last value. Returning
    // to the starting state needs no restart, so note and button disappear again.
    in.blockWindowsInkCheck->setChecked(atStart);
    QVERIFY(in.penRestartLabel->text().isEmpty());
    QVERIFY(in.penRestartButton->isHidden());
}

// The main window answers the change signal by reopening the pen road and naming it; the label
// reads the name only after that answer.
void TestSettingsInputPage::inUseLabelNamesTheInterfaceAfterASwitch() {
    auto d = makeDialog();
    const SettingsDialog::InputPage& in = d->inputPage();
    QCOMPARE(in.tabletApiLabel->text(), QStringLiteral("In use: unknown"));
    // Stands in for the main window's answer. It is connected after the dialog exists, and direct
    // slots run in connection order, so a page that read the name in its own earlier slot would
    // still show the old one.
    QMetaObject::Connection reaction =
        connect(&AppSettings::instance(), &AppSettings::penInputModeChanged, [](int mode) {
            tabletApiInUse() =
                mode == 1 ? QStringLiteral("Wintab (direct)") : QStringLiteral("System pen input");
        });
    in.penApiCombo->setCurrentIndex(1);
    QCOMPARE(in.tabletApiLabel->text(), QStringLiteral("In use: Wintab (direct)"));
    // A second switch shows that the label is read anew each time, not only on the first change.
    in.penApiCombo->setCurrentIndex(2);
    QCOMPARE(in.tabletApiLabel->text(), QStringLiteral("In use: System pen input"));
    // The lambda has no context object to end the connection, and the settings object outlives
    // this test, so it would otherwise go on overwriting the interface name in later tests.
    disconnect(reaction);
    // Later reports are not followed while the page is open.
    tabletApiInUse() = QStringLiteral("Wintab (direct)");
    QCOMPARE(in.tabletApiLabel->text(), QStringLiteral("In use: System pen input"));
}

// init() sets the startup fact to false, so ticking the option is enough to bring up the restart
// button.
void TestSettingsInputPage::restartNowKeepsTheChange() {
    auto d = makeDialog();
    const SettingsDialog::InputPage& in = d->inputPage();
    in.blockWindowsInkCheck->setChecked(true);
    QVERIFY(!in.penRestartButton->isHidden());
    in.penRestartButton->click();
    // The click leaves a flag for whoever opened the dialog and closes it as accepted. A rejected
    // result could be taken as a cancel, while the option has to remain stored for the next start.
    QVERIFY(d->restartRequested());
    QCOMPARE(d->result(), int(QDialog::Accepted));
    QVERIFY(AppSettings::instance().blockWindowsInk());
}

void TestSettingsInputPage::restoreAllShowsTheDefaults() {
    AppSettings& s = AppSettings::instance();
    // The settings start away from their defaults, so a control that Restore All misses keeps a
    // visibly wrong value. Interface 2 also takes the system pen option away, so restoring must
    // enable it again as well as clear it.
    s.setPenApi(2);
    s.setBlockWindowsInk(true);
    s.setPressureCurveGamma(2.0f);
    s.setPenSideButton(0);
    s.setLineSnapDirections(24);
    s.setAltDragSizeSpeedPct(50);
    s.setAltDragRateSpeedPct(60);
    s.setZoomWheelSpeedPct(70);
    s.setScrollWheelSpeedPct(80);
    s.setBrushAngleStepDegrees(45);
    auto d = makeDialog();
    d->show();
    const SettingsDialog::InputPage& in = d->inputPage();
    // The option is on while the startup fact is false, so the note is already showing and its
    // later disappearance means something.
    QVERIFY(!in.penRestartButton->isHidden());
    // Uses the dialog's own button; a confirmation put through the message prompt gets the Yes
    // from makeDialog().
    d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::RestoreDefaults)->click();
    QCOMPARE(in.penApiCombo->currentText(), QStringLiteral("Automatic"));
    QVERIFY(in.blockWindowsInkCheck->isEnabled());
    QVERIFY(!in.blockWindowsInkCheck->isChecked());
    QCOMPARE(in.pressureGammaSpin->value(), 1.0);
    QCOMPARE(in.pressurePresetCombo->currentText(), QStringLiteral("Linear"));
    QCOMPARE(in.pressurePreview->exponent, 1.0f);
    QCOMPARE(in.penSideButtonCombo->currentText(), QStringLiteral("Lower button"));
    // The default must really be written under its key: if Restore All merely removed the entry,
    // the raw read would give an invalid value, although the getter and the combo could still show
    // the default.
    QCOMPARE(rawValue("input/penSideButton"), QVariant(1));
    QCOMPARE(in.lineSnapCombo->currentText(), QStringLiteral("8"));
    QCOMPARE(rawValue("input/lineSnapDirections"), QVariant(8));
    // The four speeds were stored as 50, 60, 70 and 80, so each slider has to move to reach 100,
    // and each label has to follow it.
    for (QSlider* slider :
         {in.altDragSizeSlider, in.altDragRateSlider, in.zoomSpeedSlider, in.scrollSpeedSlider})
        QCOMPARE(slider->value(), 100);
    for (QLabel* label : {in.altDragSizeLabel, in.altDragRateLabel, in.zoomSpeedLabel, in.scrollSpeedLabel})
        QCOMPARE(label->text(), QStringLiteral("100%"));
    QCOMPARE(in.angleStepSlider->value(), 15);
    QCOMPARE(in.angleStepLabel->text(), QStringLiteral("15") + QChar(0x00B0));
    // Clearing the option brings it back in line with the startup fact, so the restart is no
    // longer asked for.
    QVERIFY(in.penRestartLabel->text().isEmpty());
    QVERIFY(in.penRestartButton->isHidden());
}

// Supplies a main() with a QApplication, which the widgets need. The class with Q_OBJECT is
// defined in a source file, not a header, so the generated moc code has to be included after it.
QTEST_MAIN(TestSettingsInputPage)
#include "test_settings_input_page.moc"
