// The brush panel's controls against the two brush records, on the offscreen platform over a
// library folder and a settings store of the test's own: a preset written into the controls
// and read back out, the limits, the restrictions, and the reactions of the Colour, Dynamics,
// Blend and Session pages.
#include "settings/app_settings.h"
#include "brush/round_brush_tip.h"
#include "brush/square_brush_tip.h"
#include "brush/texture_asset.h"
#include "core/blend_mode.h"
#include "panels/library_panels_fixture.h"
#include "support/test_settings.h"
#include "ui/brushes/brush_panel.h"
#include "ui/library/library_picker_button.h"
#include "ui/mainwindow/shortcut_registry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>

using namespace vesk;

namespace {

// Spin boxes carry pointers to their companion widgets (slider, reset button, label) as dynamic
// properties, and this reads one back by name. A missing property or a widget of another type
// gives null, and the callers dereference the result at once, so a renamed property shows up as a
// crash and not as a failed comparison.
template <typename T> T* buddyOf(const QObject* spin, const char* name) {
    return qobject_cast<T*>(spin->property(name).value<QObject*>());
}

// One preset field, the control that shows it and the field read back from both records.
struct FieldCase {
    // Takes a double for whatever type the field has, so that one data column can feed them all.
    // It writes straight into the record, past the limits of the controls, which is how the
    // out-of-range rows get their values in.
    std::function<void(BrushPreset&, double)> write;
    std::function<QVariant(const BrushPanel&)> shown; // a spin box's value or a combo's text
    std::function<double(const BrushPreset&)> fromPreset;
    // Left null where no settings value is compared, as for falloff and tip kind; the test asks
    // before calling it.
    std::function<double(const BrushSettings&)> fromSettings;
};

// Wraps the value as a QVariant holding a double, so number and text controls can share the return
// type of FieldCase::shown.
QVariant spinOf(const QDoubleSpinBox* spin) {
    return spin->value();
}

// The keys are the strings in the "field" column of presetFieldsShowAndReadBack_data. The test
// looks them up with at(), which throws on an unknown key, so a new data row needs its entry here
// first.
const std::map<QString, FieldCase>& fieldCases() {
    static const std::map<QString, FieldCase> cases{
        {"roundness",
         {[](BrushPreset& p, double v) { p.roundness = float(v); },
          [](const BrushPanel& b) { return spinOf(b.tipControls().roundness); },
          [](const BrushPreset& p) { return double(p.roundness); },
          [](const BrushSettings& s) { return double(s.roundness); }}},
        {"falloff",
         {[](BrushPreset& p, double v) { p.falloff = float(v); },
          [](const BrushPanel& b) { return spinOf(b.tipControls().falloff); },
          [](const BrushPreset& p) { return double(p.falloff); }, nullptr}},
        {"tip kind",
         {[](BrushPreset& p, double v) { p.tipKind = int32_t(v); },
          [](const BrushPanel& b) { return QVariant(b.tipControls().tip->currentText()); },
          [](const BrushPreset& p) { return double(p.tipKind); }, nullptr}},
        {"method",
         {[](BrushPreset& p, double v) { p.blendMethod = BlendMethod(int32_t(v)); },
          [](const BrushPanel& b) { return QVariant(b.blendControls().method->currentText()); },
          [](const BrushPreset& p) { return double(p.blendMethod); },
          [](const BrushSettings& s) { return double(s.blendMethod); }}},
        {"alt-drag",
         {[](BrushPreset& p, double v) { p.altDragAttribute = uint8_t(v); },
          [](const BrushPanel& b) { return QVariant(b.altDragCombo()->currentText()); },
          [](const BrushPreset& p) { return double(p.altDragAttribute); },
          [](const BrushSettings& s) { return double(s.altDragAttribute); }}},
        {"mix space",
         {[](BrushPreset& p, double v) { p.mixSpace = MixSpace(int32_t(v)); },
          [](const BrushPanel& b) { return QVariant(b.blendControls().mixSpace->currentText()); },
          [](const BrushPreset& p) { return double(p.mixSpace); },
          [](const BrushSettings& s) { return double(s.mixSpace); }}},
        {"count",
         {[](BrushPreset& p, double v) { p.count = uint32_t(v); },
          [](const BrushPanel& b) { return QVariant(double(b.dynamicsControls().count->value())); },
          [](const BrushPreset& p) { return double(p.count); },
          [](const BrushSettings& s) { return double(s.count); }}},
        {"rotation mode",
         {[](BrushPreset& p, double v) { p.rotationMode = RotationMode(int32_t(v)); },
          [](const BrushPanel& b) { return QVariant(b.dynamicsControls().rotationMode->currentText()); },
          [](const BrushPreset& p) { return double(p.rotationMode); },
          [](const BrushSettings& s) { return double(s.rotationMode); }}},
        {"round min",
         {[](BrushPreset& p, double v) { p.roundnessMin = float(v); },
          [](const BrushPanel& b) { return spinOf(b.colourControls().roundnessMin); },
          [](const BrushPreset& p) { return double(p.roundnessMin); },
          [](const BrushSettings& s) { return double(s.roundnessMin); }}},
        {"hue jitter",
         {[](BrushPreset& p, double v) { p.hueJitter = float(v); },
          [](const BrushPanel& b) { return spinOf(b.colourControls().hue.spin); },
          [](const BrushPreset& p) { return double(p.hueJitter); },
          [](const BrushSettings& s) { return double(s.hueJitter); }}},
        {"angle jitter",
         {[](BrushPreset& p, double v) { p.angleJitter = float(v); },
          [](const BrushPanel& b) { return spinOf(b.colourControls().angle.spin); },
          [](const BrushPreset& p) { return double(p.angleJitter); },
          [](const BrushSettings& s) { return double(s.angleJitter); }}},
        {"purity",
         {[](BrushPreset& p, double v) { p.purity = float(v); },
          [](const BrushPanel& b) { return spinOf(b.colourControls().purity); },
          [](const BrushPreset& p) { return double(p.purity); },
          [](const BrushSettings& s) { return double(s.purity); }}},
        {"scatter",
         {[](BrushPreset& p, double v) { p.scatter = float(v); },
          [](const BrushPanel& b) { return spinOf(b.dynamicsControls().scatter); },
          [](const BrushPreset& p) { return double(p.scatter); },
          [](const BrushSettings& s) { return double(s.scatter); }}},
        {"lead",
         {[](BrushPreset& p, double v) { p.lead = float(v); },
          [](const BrushPanel& b) { return spinOf(b.blendControls().lead); },
          [](const BrushPreset& p) { return double(p.lead); },
          [](const BrushSettings& s) { return double(s.lead); }}},
        {"wet edge size",
         {[](BrushPreset& p, double v) { p.wetEdgeSize = float(v); },
          [](const BrushPanel& b) { return spinOf(b.tipControls().wetEdgeSize); },
          [](const BrushPreset& p) { return double(p.wetEdgeSize); },
          [](const BrushSettings& s) { return double(s.wetEdgeSize); }}},
        {"size min",
         {[](BrushPreset& p, double v) { p.minSizePercent = float(v); },
          [](const BrushPanel& b) { return spinOf(b.tipControls().sizeMin); },
          [](const BrushPreset& p) { return double(p.minSizePercent); },
          // 30 % of the 250 px the panel starts with.
          [](const BrushSettings& s) { return double(s.minSizePx); }}},
    };
    return cases;
}

} // namespace

// Qt Test runs init() and cleanup() around each data row as well as each plain test, so a row
// starts with cleared settings, a fresh home folder and no panel. Only the settings store lives
// for the whole run.
class TestBrushControls : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void controlsStartAtTheBuiltInBrush();
    void presetFieldsShowAndReadBack_data();
    void presetFieldsShowAndReadBack();
    void limitRowsShowAndReadBack_data();
    void limitRowsShowAndReadBack();
    void applyingEmitsOnceAndKeepsTheBrushInHand();
    void importedBrushesAndSectionsSurviveARoundTrip();
    void restrictionsShapeTheRecordsNotThePreset();
    void quickControlsFollowTheLiveBrushSilently();

    void methodEnablesItsRows_data();
    void methodEnablesItsRows();
    void offsetStepsWrapAtAHalfTurn_data();
    void offsetStepsWrapAtAHalfTurn();
    void countSliderMirrorsItsSpinBox();
    void scatterSliderBendsTheLowEnd_data();
    void scatterSliderBendsTheLowEnd();
    void eachPerStrokeBoxSetsOnlyItsField_data();
    void eachPerStrokeBoxSetsOnlyItsField();
    void cloneStampNamesItsKeyOnce();
    void sizeDragIsASessionSetting();

private:
    // Members are destroyed in reverse order, so the panel goes first, then the home folder and
    // last the store. Keep this order: the panel must not outlive what it was built on.
    std::unique_ptr<test::ScopedSettingsStore> store_;
    std::unique_ptr<test::ScopedHome> home_;
    // Empty until a test first calls panel().
    std::unique_ptr<BrushPanel> panel_;
    BrushPanel& panel();
};

void TestBrushControls::initTestCase() {
    store_ = std::make_unique<test::ScopedSettingsStore>();
}

void TestBrushControls::init() {
    // The store is shared by the whole run, so a value saved by one test would otherwise be there
    // when the next panel is built.
    AppSettings::instance().settings.clear();
    home_ = std::make_unique<test::ScopedHome>();
}

void TestBrushControls::cleanup() {
    // The panel has to go before the home folder it was built over, hence the explicit order here.
    panel_.reset();
    home_.reset();
}

// Builds the panel on first use and not in init(), so a test can prepare global state beforehand;
// cloneStampNamesItsKeyOnce stores a key binding before its first call. Later calls in the same
// test or row return the same panel.
BrushPanel& TestBrushControls::panel() {
    if (!panel_)
        panel_ = std::make_unique<BrushPanel>();
    return *panel_;
}

// Nothing is applied or typed first, so these are the values the controls themselves start with.
// Other tests lean on them, above all on the size of 250 px.
void TestBrushControls::controlsStartAtTheBuiltInBrush() {
    const BrushSettings s = panel().settingsFromControls();
    QCOMPARE(s.size, 250.0f);
    QCOMPARE(s.minSizePx, 100.0f); // 40 %
    QCOMPARE(s.opacity, 1.0f);
    QCOMPARE(s.flow, 1.0f);
    QCOMPARE(s.tipHardness(), 0.8f);
    QCOMPARE(s.spacing, 0.02f);
    // The tip is held through its base type, so its shape is told by a dynamic_cast that gives
    // null for any other kind.
    QVERIFY(dynamic_cast<const RoundBrushTip*>(s.tip.get()));
    QCOMPARE(s.blendMethod, BlendMethod::Reservoir);
    QCOMPARE(s.persistence, 0.95f);
    QCOMPARE(s.count, 1u);
    QVERIFY(s.pressureSize && !s.pressureOpacity && s.pressureFlow);
    // A limit that is switched off is written as -1 at both ends.
    QCOMPARE(s.sizeLimitMin, -1.0f);
    QCOMPARE(s.hardnessLimitMax, -1.0f);
}

// Each row follows one field through the panel: "stored" goes raw into the preset, "shown" is what
// the control displays in its own unit, and "readBack" and "settingsValue" are what the two
// records give afterwards. Where a stored value is out of range, the last two hold the corrected
// one: roundness 2 shows 100 and comes back as 1.
void TestBrushControls::presetFieldsShowAndReadBack_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<double>("stored");
    QTest::addColumn<QVariant>("shown");
    QTest::addColumn<double>("readBack");
    QTest::addColumn<double>("settingsValue");

    // "shown" is a QVariant so that a row can expect a number or a combo's text; its type decides
    // how the test compares it.
    const auto row = [](const char* name, const char* field, double stored, const QVariant& shown,
                        double back, double settings) {
        QTest::newRow(name) << QString::fromLatin1(field) << stored << shown << back << settings;
    };
    row("roundness 0 shows 1 %", "roundness", 0.0, 1.0, 0.01, 0.01);
    row("roundness 2 shows 100 %", "roundness", 2.0, 100.0, 1.0, 1.0);
    // The last value is only a filler here and in the tip kind rows, since those fields have no
    // fromSettings.
    row("falloff in percent", "falloff", 0.35, 35.0, 0.35, 0.0);
    row("tip kind by row", "tip kind", 3, QStringLiteral("Textured"), 3, 0);
    row("an unknown tip kind is round", "tip kind", 9, QStringLiteral("Round"), 0, 0);
    // A stored 1 does not come back as 1: it selects Mixer, and Mixer is written out as 2.
    // Applying and saving such a preset therefore changes the stored number but not the method.
    row("method 1 is the mixer", "method", 1, QStringLiteral("Mixer"), 2, 2);
    // Unlike the clamped fields below, an unknown method or tip kind falls back to the first
    // choice and not to the nearest one.
    row("an unknown method is the reservoir", "method", 7, QStringLiteral("Reservoir"), 0, 0);
    row("method average by data", "method", 3, QStringLiteral("Average"), 3, 3);
    row("alt-drag clamps high", "alt-drag", 200, QStringLiteral("Hardness"), 3, 3);
    row("mix space clamps high", "mix space", 5, QStringLiteral("Subtractive"), 2, 2);
    row("count 0 shows 1", "count", 0, 1.0, 1, 1);
    row("count 40 shows 16", "count", 40, 16.0, 16, 16);
    // 4294967295 is the largest 32-bit unsigned value and would turn into -1 as a signed int. It
    // would then clamp to 1 and not to 16, so the limit has to be applied before the number is
    // narrowed for the spin box.
    row("count past int shows 16", "count", 4294967295.0, 16.0, 16, 16);
    row("rotation mode clamps high", "rotation mode", 7, QStringLiteral("Pen Rotation"), 4, 4);
    // The lower end needs its own row because the mode is cast from a signed number, so a negative
    // one can reach the combo.
    row("rotation mode clamps low", "rotation mode", -1, QStringLiteral("Off"), 0, 0);
    row("round min never below 1 %", "round min", 0.0, 1.0, 0.01, 0.01);
    row("hue jitter in degrees", "hue jitter", 180, 180.0, 180, 180);
    row("angle jitter in percent", "angle jitter", 1.0, 100.0, 1.0, 1.0);
    row("purity -1", "purity", -1.0, -100.0, -1.0, -1.0);
    row("purity +1", "purity", 1.0, 100.0, 1.0, 1.0);
    row("scatter in percent", "scatter", 1.5, 150.0, 1.5, 1.5);
    row("lead in percent", "lead", -0.25, -25.0, -0.25, -0.25);
    row("wet edge size in percent", "wet edge size", 0.5, 50.0, 0.5, 0.5);
    // The preset keeps the minimum size as a percentage, while the settings hold pixels: 30 % of
    // 250 px is 75.
    row("size min as shown, settings in pixels", "size min", 30, 30.0, 30, 75);
}

void TestBrushControls::presetFieldsShowAndReadBack() {
    QFETCH(QString, field);
    QFETCH(double, stored);
    QFETCH(QVariant, shown);
    QFETCH(double, readBack);
    QFETCH(double, settingsValue);
    // The map is static, so the reference stays good for the whole test.
    const FieldCase& c = fieldCases().at(field);
    BrushPanel& p = panel();
    BrushPreset preset;
    c.write(preset, stored);
    // The rest of the preset keeps its defaults, so a wrong result points at the one field that
    // was written.
    p.applyPresetToControls(preset);

    const QVariant actual = c.shown(p);
    if (shown.typeId() == QMetaType::QString)
        QCOMPARE(actual.toString(), shown.toString());
    else
        QCOMPARE(actual.toDouble(), shown.toDouble());
    // Both sides are narrowed to float because the records hold floats. 0.35f widened to double is
    // about 0.349999994, which is too far from the double 0.35 for QCOMPARE's tolerance.
    QCOMPARE(float(c.fromPreset(p.presetFromControls())), float(readBack));
    // An empty std::function tests as false; calling it would throw.
    if (c.fromSettings)
        QCOMPARE(float(c.fromSettings(p.settingsFromControls())), float(settingsValue));
}

// A limit counts as on only when both stored ends are real values. The columns keep apart what the
// row displays and what the records get, because an unchecked row still shows numbers but writes
// -1 twice.
void TestBrushControls::limitRowsShowAndReadBack_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<float>("min");
    QTest::addColumn<float>("max");
    QTest::addColumn<bool>("on");
    QTest::addColumn<double>("shownMin");
    QTest::addColumn<double>("shownMax");
    QTest::addColumn<float>("backMin");
    QTest::addColumn<float>("backMax");
    // With the upper end at -1 the whole limit is off. The stored 14 is dropped: the row shows 12
    // and 18, and both ends read back as -1.
    QTest::newRow("size with one end off")
        << int(BrushPanel::SizeLimit) << 14.0f << -1.0f << false << 12.0 << 18.0 << -1.0f << -1.0f;
    QTest::newRow("size on") << int(BrushPanel::SizeLimit) << 20.0f << 60.0f << true << 20.0 << 60.0 << 20.0f
                             << 60.0f;
    // Ends typed the wrong way round stay as typed in the row, 0.8 and 0.3, and are put in order
    // only on the way out, as 0.3 and 0.8.
    QTest::newRow("opacity crossed") << int(BrushPanel::OpacityLimit) << 0.8f << 0.3f << true << 0.8 << 0.3
                                     << 0.3f << 0.8f;
    QTest::newRow("flow off") << int(BrushPanel::FlowLimit) << -1.0f << -1.0f << false << 0.1 << 1.0 << -1.0f
                              << -1.0f;
    QTest::newRow("hardness on") << int(BrushPanel::HardnessLimit) << 0.2f << 0.9f << true << 0.2 << 0.9
                                 << 0.2f << 0.9f;
}

void TestBrushControls::limitRowsShowAndReadBack() {
    QFETCH(int, kind);
    QFETCH(float, min);
    QFETCH(float, max);
    QFETCH(bool, on);
    QFETCH(double, shownMin);
    QFETCH(double, shownMax);
    QFETCH(float, backMin);
    QFETCH(float, backMax);
    BrushPreset preset;
    // Indexed by LimitKind, so the pairs must stand in the order of the enum's values: size,
    // opacity, flow, hardness. The two read-back tables below depend on the same order.
    float* ends[][2] = {{&preset.sizeLimitMin, &preset.sizeLimitMax},
                        {&preset.opacityLimitMin, &preset.opacityLimitMax},
                        {&preset.flowLimitMin, &preset.flowLimitMax},
                        {&preset.hardnessLimitMin, &preset.hardnessLimitMax}};
    *ends[kind][0] = min;
    *ends[kind][1] = max;
    BrushPanel& p = panel();
    p.applyPresetToControls(preset);
    const BrushPanel::LimitRow& row = p.limitRow(BrushPanel::LimitKind(kind));
    QCOMPARE(row.check->isChecked(), on);
    // The end boxes can be edited only while the limit is checked.
    QCOMPARE(row.min->isEnabled(), on);
    QCOMPARE(row.max->isEnabled(), on);
    QCOMPARE(row.min->value(), shownMin);
    QCOMPARE(row.max->value(), shownMax);

    const BrushPreset back = p.presetFromControls();
    const BrushSettings live = p.settingsFromControls();
    // Both records are compared with the same expected pair, so preset and live brush have to
    // agree on when a limit is off and on the order of its ends.
    const float backEnds[][2] = {{back.sizeLimitMin, back.sizeLimitMax},
                                 {back.opacityLimitMin, back.opacityLimitMax},
                                 {back.flowLimitMin, back.flowLimitMax},
                                 {back.hardnessLimitMin, back.hardnessLimitMax}};
    const float liveEnds[][2] = {{live.sizeLimitMin, live.sizeLimitMax},
                                 {live.opacityLimitMin, live.opacityLimitMax},
                                 {live.flowLimitMin, live.flowLimitMax},
                                 {live.hardnessLimitMin, live.hardnessLimitMax}};
    QCOMPARE(backEnds[kind][0], backMin);
    QCOMPARE(backEnds[kind][1], backMax);
    QCOMPARE(liveEnds[kind][0], backMin);
    QCOMPARE(liveEnds[kind][1], backMax);
    // A checked limit narrows its row, ends in order.
    if (kind == BrushPanel::HardnessLimit) {
        // The range of the Hardness box itself shrinks to the limit, so a value outside 0.2 to 0.9
        // can no longer be typed there.
        QCOMPARE(p.tipControls().hardness->minimum(), 0.2);
        QCOMPARE(p.tipControls().hardness->maximum(), 0.9);
    }
}

// Size, smoothing and the size-drag switch belong to the brush in hand, so a preset must leave
// them alone while it replaces the rest. The test sets all three to unusual values, applies a
// preset and looks at the signals, the edit state and the dependent rows.
void TestBrushControls::applyingEmitsOnceAndKeepsTheBrushInHand() {
    BrushPanel& p = panel();
    const BrushPanel::TipControls& t = p.tipControls();
    t.size->setValue(77);
    t.smoothing->setValue(0.3);
    p.sizeDragControl()->setChecked(false);
    // Makes sure there is something to clear; without it the check after applying would pass even
    // if applying never reset the edit state.
    QVERIFY(p.unsavedEdits());

    BrushPreset preset;
    // Differs from the 77 typed above, so a size taken over from the preset would show.
    preset.size = 500.0f;
    preset.brushType = BrushType::Eraser;
    preset.tipKind = 2;
    preset.strokeBlendMode = uint8_t(BlendMode::OneCoat);
    preset.wetEdges = true;
    preset.opacity = 0.4f;
    preset.stampName = "tip.png";
    // The spies start after the typing above, so they count only what applying sends.
    QSignalSpy changed(&p, &BrushPanel::settingsChanged);
    QSignalSpy stamps(&p, &BrushPanel::currentStampChanged);
    QSignalSpy types(&p, &BrushPanel::brushTypeChanged);
    p.applyPresetToControls(preset);
    // Many controls change, yet listeners hear of it once, when the whole brush is in place. A
    // signal per control would hand them half-applied brushes.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(stamps.count(), 1);
    // The type does change to Eraser, but applying a preset does not announce it through this
    // signal.
    QCOMPARE(types.count(), 0);
    QCOMPARE(t.type->currentText(), QStringLiteral("Eraser"));
    QCOMPARE(t.opacity->value(), 0.4);
    // The slider runs in thousandths here, so an opacity of 0.4 sits at 400.
    QCOMPARE(buddyOf<QSlider>(t.opacity, "_buddy_slider")->value(), 400);
    QCOMPARE(t.size->value(), 77.0);
    QCOMPARE(t.smoothing->value(), 0.3);
    QVERIFY(!p.sizeDragControl()->isChecked());
    QVERIFY(!p.unsavedEdits());
    QVERIFY(p.updateButton()->styleSheet().isEmpty());
    QVERIFY(p.saveAsButton()->styleSheet().isEmpty());
    QVERIFY(!p.applyingPreset());
    // The rows whose state follows another control follow the applied one.
    QVERIFY(!t.falloff->isEnabled());
    // Tip kind 2 draws from a stamp, so the stamp button is live while Falloff is switched off.
    QVERIFY(t.stampButton->isEnabled());
    // The panel is never shown, and so isVisible() would be false for all its children. isHidden()
    // tells whether the row itself was hidden.
    QVERIFY(!t.coatStrengthRow->isHidden());
    QVERIFY(t.wetFill->isEnabled());
    QCOMPARE(p.presetFromControls().stampName, std::string("tip.png"));
    // The reset buttons took the applied values: Opacity is off its default now.
    auto* reset = buddyOf<QToolButton>(t.opacity, "_buddy_reset");
    // QIcon has no equality operator, so the cache keys are compared: copies of one icon share a
    // key. The property holds the icon used while the value equals its default, and a different
    // key means the button has switched to its "changed" look.
    QVERIFY(reset->icon().cacheKey() != reset->property("veskResetUnchanged").value<QIcon>().cacheKey());
}

// An imported brush keeps what it was made from, and its texture and second-tip sections go
// back out through their pages unchanged, so Update never loses them.
void TestBrushControls::importedBrushesAndSectionsSurviveARoundTrip() {
    // The values are picked to differ from one another and from plain defaults, so a field that is
    // dropped or swapped on the way shows up.
    BrushPreset preset;
    preset.simulatedTip = 7;
    preset.simulatedTipClass = "smudgy-bristle";
    preset.simulatedTipParams = "{\"bristles\": 12}";
    preset.texture.enabled = true;
    preset.texture.asset = std::make_shared<TextureAsset>();
    preset.texture.assetId = "tex-1";
    preset.texture.colourAssetId = "tex-2";
    preset.texture.scale = 2.5f;
    preset.texture.mode = TextureMode::Height;
    preset.texture.depth = 0.4f;
    preset.texture.colourBlend = 3;
    preset.texture.offsetX = 11.0f;
    preset.texture.offsetY = -4.0f;
    preset.dual.enabled = true;
    preset.dual.tipType = DualTipType::Sampled;
    preset.dual.stampName = "second.png";
    preset.dual.size = 33.0f;
    // A recorded reference size must survive as it is; the end of this test covers the case where
    // there is none.
    preset.dual.referenceSize = 120.0f;
    preset.dual.mode = TextureMode::Darken;
    preset.dual.count = 5;
    preset.dual.randomAngle = true;
    BrushPanel& p = panel();
    p.applyPresetToControls(preset);

    const BrushPreset back = p.presetFromControls();
    QCOMPARE(back.simulatedTip, 7u);
    QCOMPARE(back.simulatedTipClass, preset.simulatedTipClass);
    QCOMPARE(back.simulatedTipParams, preset.simulatedTipParams);
    QCOMPARE(p.settingsFromControls().simulatedTip, 7u);
    // The braces copy both sections into a list that lives as long as the loop, so the record
    // returned by settingsFromControls() may go away at once.
    for (const BrushTextureSettings& t : {back.texture, p.settingsFromControls().texture}) {
        QVERIFY(t.enabled);
        // Compares the shared pointers: the very same asset has to come back, not an equal one
        // loaded again.
        QCOMPARE(t.asset, preset.texture.asset);
        QCOMPARE(t.assetId, std::string("tex-1"));
        QCOMPARE(t.colourAssetId, std::string("tex-2"));
        QCOMPARE(t.scale, 2.5f);
        QCOMPARE(t.mode, TextureMode::Height);
        QCOMPARE(t.depth, 0.4f);
        // QCOMPARE wants the same type on both sides, hence the cast of the literal.
        QCOMPARE(t.colourBlend, uint8_t(3));
        QCOMPARE(t.offsetX, 11.0f);
        QCOMPARE(t.offsetY, -4.0f);
    }
    for (const DualBrushSettings& d : {back.dual, p.settingsFromControls().dual}) {
        QVERIFY(d.enabled);
        QCOMPARE(d.tipType, DualTipType::Sampled);
        QCOMPARE(d.stampName, std::string("second.png"));
        QCOMPARE(d.size, 33.0f);
        QCOMPARE(d.referenceSize, 120.0f);
        QCOMPARE(d.mode, TextureMode::Darken);
        QCOMPARE(d.count, 5);
        QVERIFY(d.randomAngle);
    }

    // A preset without a recorded size for its second tip takes the brush in hand's.
    p.applyPresetToControls(BrushPreset{});
    // What the imported brush was made from is kept by the panel and not shown in a control, so a
    // plain preset has to clear it; otherwise the next save would carry the old origin into an
    // unrelated brush.
    QCOMPARE(p.presetFromControls().simulatedTip, 0u);
    QVERIFY(p.presetFromControls().simulatedTipClass.empty());
    // The 250 is the panel's starting size, which neither of the applied presets has touched.
    QCOMPARE(p.presetFromControls().dual.referenceSize, 250.0f);
}

// Restrictions work at two levels. The single setForce... calls change only the settings built for
// painting, while setRestrictions also moves and locks the controls. The first half checks that
// the preset record keeps the user's own values, the second that none of it counts as an edit.
void TestBrushControls::restrictionsShapeTheRecordsNotThePreset() {
    BrushPanel& p = panel();
    const BrushPanel::TipControls& t = p.tipControls();
    // A square tip, soft and with reduced flow, so that each forced value differs from the user's
    // own.
    t.tip->setCurrentIndex(1);
    t.hardness->setValue(0.3);
    t.flow->setValue(0.4);

    p.setForceFullFlow(true);
    QCOMPARE(p.settingsFromControls().flow, 1.0f);
    // Saving while full flow is forced must still store the user's 0.4.
    QCOMPARE(p.presetFromControls().flow, 0.4f);
    p.setForceFullFlow(false);

    p.setForceHardRound(true);
    BrushSettings s = p.settingsFromControls();
    QVERIFY(dynamic_cast<const RoundBrushTip*>(s.tip.get()));
    QCOMPARE(s.tipHardness(), 1.0f);
    // The forced round tip does not reach the preset, which keeps tip kind 1.
    QCOMPARE(p.presetFromControls().tipKind, 1);
    p.setForceHardRound(false);
    // The square tip returns without being picked again, because forcing never touched the combo.
    QVERIFY(dynamic_cast<const SquareBrushTip*>(p.settingsFromControls().tip.get()));

    // As a painting in challenge mode sets them: the controls follow, nothing counts as an edit.
    BrushPreset stamp;
    // A stamp tip starts with Falloff off, so the later check that it is on again proves the row
    // followed the forced round tip.
    stamp.tipKind = 2;
    stamp.flow = 0.4f;
    // Also clears the edits made at the top of the test, which the check for unsaved edits below
    // relies on.
    p.applyPresetToControls(stamp);
    QVERIFY(!t.falloff->isEnabled());
    QSignalSpy changed(&p, &BrushPanel::settingsChanged);
    // Sets all three restrictions together: hard round tip, full flow and locked size.
    p.setRestrictions(true, true, true);
    QVERIFY(!p.unsavedEdits());
    QCOMPARE(changed.count(), 2); // the forced tip once, the flow row once
    QCOMPARE(t.tip->currentIndex(), 0);
    QCOMPARE(t.hardness->value(), 1.0);
    QVERIFY(!t.tip->isEnabled());
    QVERIFY(!p.presetScroll()->isEnabled());
    QVERIFY(!t.stampButton->isEnabled() && !t.manageStamps->isEnabled());
    QVERIFY(t.falloff->isEnabled()); // round again
    QCOMPARE(t.flow->value(), 1.0);
    // Locking has to cover the slider and the reset button too, or the value could still be
    // changed through them.
    for (QDoubleSpinBox* locked : {t.flow, t.size, t.sizeMin}) {
        QVERIFY(!locked->isEnabled());
        QVERIFY(!buddyOf<QSlider>(locked, "_buddy_slider")->isEnabled());
        QVERIFY(!buddyOf<QToolButton>(locked, "_buddy_reset")->isEnabled());
    }

    p.setRestrictions(false, false, false);
    QVERIFY(t.tip->isEnabled());
    QVERIFY(p.presetScroll()->isEnabled());
    for (QDoubleSpinBox* freed : {t.flow, t.size, t.sizeMin})
        QVERIFY(freed->isEnabled());
    QVERIFY(!p.forceHardRound() && !p.forceFullFlow() && !p.lockSize());
    // Neither setting nor lifting the restrictions may mark the brush as edited.
    QVERIFY(!p.unsavedEdits());
}

// syncQuickControls carries changes made to the live brush elsewhere back into the panel. It must
// stay silent: a settingsChanged here would send the panel's state back to the very brush it came
// from.
void TestBrushControls::quickControlsFollowTheLiveBrushSilently() {
    BrushPanel& p = panel();
    // Starts from the panel's own settings, so only the fields changed below differ.
    BrushSettings s = p.settingsFromControls();
    s.size = 120.0f;
    s.minSizePx = 30.0f;
    s.flow = 0.5f;
    s.opacity = 0.6f;
    s.setTipHardness(0.7f);
    s.blending = 0.2f;
    s.persistence = 0.5f;
    s.rotationOffset = 45.0f;
    QSignalSpy changed(&p, &BrushPanel::settingsChanged);
    p.syncQuickControls(s);
    QCOMPARE(changed.count(), 0);
    QVERIFY(!p.unsavedEdits());
    const BrushPanel::TipControls& t = p.tipControls();
    QCOMPARE(t.size->value(), 120.0);
    // The settings hold pixels and the box a percentage of the size: 30 of 120 px is 25 %. The two
    // have to be taken together, since against the old 250 px it would read 12.
    QCOMPARE(t.sizeMin->value(), 25.0);
    QCOMPARE(t.flow->value(), 0.5);
    QCOMPARE(t.opacity->value(), 0.6);
    QCOMPARE(t.hardness->value(), 0.7);
    QCOMPARE(p.blendControls().blending->value(), 0.2);
    QCOMPARE(p.blendControls().persistence->value(), 0.5);
    QCOMPARE(p.dynamicsControls().offset->value(), 45.0);
    // The expected position comes from the panel's own mapping, so this checks that the slider was
    // moved, not the shape of the scale.
    QCOMPARE(buddyOf<QSlider>(t.size, "_buddy_slider")->value(),
             BrushPanel::sliderPositionFor(1, 3000, 1, 120));
    // The offset scale is straight from -180 to 180 over 1000 steps: (45 + 180) / 360 gives 625.
    QCOMPARE(buddyOf<QSlider>(p.dynamicsControls().offset, "_buddy_slider")->value(), 625);
}

// A letter in "enabled" means that row is live for the method, and a letter left out means it must
// be off. Reservoir, for example, uses persistence, colour, pickup and lead but not load and
// drain.
void TestBrushControls::methodEnablesItsRows_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("enabled"); // P persist, L load, D drain, C colour, K pickup, E lead
    QTest::addColumn<QString>("label");
    QTest::newRow("Reservoir") << "Reservoir"
                               << "PCKE"
                               << "Blending:";
    QTest::newRow("Mixer") << "Mixer"
                           << "PLDC"
                           << "Blending:";
    QTest::newRow("Average") << "Average"
                             << "CKE"
                             << "Blending:";
    QTest::newRow("Smudge") << "Smudge"
                            << "P"
                            << "Strength:";
}

void TestBrushControls::methodEnablesItsRows() {
    QFETCH(QString, method);
    QFETCH(QString, enabled);
    QFETCH(QString, label);
    BrushPanel& p = panel();
    const BrushPanel::BlendControls& b = p.blendControls();
    // Go through another method first, so each row is reached by a change.
    b.method->setCurrentIndex(method == QLatin1String("Smudge") ? 0 : 3);
    QSignalSpy changed(&p, &BrushPanel::settingsChanged);
    // Found by its text, so the test does not depend on the order of the entries.
    b.method->setCurrentIndex(b.method->findText(method));
    // Switching several rows on or off must not add signals of its own.
    QCOMPARE(changed.count(), 1);
    const std::pair<char, QDoubleSpinBox*> rows[] = {{'P', b.persistence}, {'L', b.load},   {'D', b.drain},
                                                     {'C', b.colour},      {'K', b.pickup}, {'E', b.lead}};
    for (const auto& [key, spin] : rows) {
        const bool on = enabled.contains(QLatin1Char(key));
        // The letter is passed as the message, so a failure names the row it happened on.
        QVERIFY2(spin->isEnabled() == on, qPrintable(QString(QLatin1Char(key))));
        QCOMPARE(buddyOf<QLabel>(spin, "_buddy_label")->isEnabled(), on);
        QCOMPARE(buddyOf<QToolButton>(spin, "_buddy_reset")->isEnabled(), on);
    }
    QCOMPARE(buddyOf<QLabel>(b.blending, "_buddy_label")->text(), label);
    QCOMPARE(b.blending->toolTip(),
             method == QLatin1String("Smudge")
                 ? QStringLiteral("how strong smudge is.")
                 : QStringLiteral("How much of each dab is colour picked up off the canvas"));
}

// Each button either steps by 45 degrees or goes to zero. A result beyond half a turn comes back
// in from the other side: -150 - 45 is -195, and adding 360 gives 165. Exactly -180 and 180 are
// both allowed and stay as they are, although they point the same way.
void TestBrushControls::offsetStepsWrapAtAHalfTurn_data() {
    QTest::addColumn<double>("start");
    QTest::addColumn<int>("button"); // -1, 0, +1
    QTest::addColumn<double>("result");
    QTest::addColumn<int>("emitted");
    QTest::newRow("-150 - 45") << -150.0 << -1 << 165.0 << 1;
    QTest::newRow("150 + 45") << 150.0 << 1 << -165.0 << 1;
    QTest::newRow("-135 - 45 lands on -180") << -135.0 << -1 << -180.0 << 1;
    QTest::newRow("135 + 45 lands on 180") << 135.0 << 1 << 180.0 << 1;
    // The value does not change, so no signal may follow.
    QTest::newRow("0 at 0 changes nothing") << 0.0 << 0 << 0.0 << 0;
    QTest::newRow("0 from 90") << 90.0 << 0 << 0.0 << 1;
}

void TestBrushControls::offsetStepsWrapAtAHalfTurn() {
    QFETCH(double, start);
    QFETCH(int, button);
    QFETCH(double, result);
    QFETCH(int, emitted);
    BrushPanel& p = panel();
    const BrushPanel::DynamicsControls& d = p.dynamicsControls();
    // Set before the spy is created, so only the click is counted.
    d.offset->setValue(start);
    QSignalSpy changed(&p, &BrushPanel::settingsChanged);
    (button < 0 ? d.minus45 : button > 0 ? d.plus45 : d.zero)->click();
    QCOMPARE(d.offset->value(), result);
    QCOMPARE(changed.count(), emitted);
    // The slider has to follow a wrapped value to the far end of its track.
    QCOMPARE(buddyOf<QSlider>(d.offset, "_buddy_slider")->value(),
             BrushPanel::sliderPositionFor(-180, 180, 1, result));
}

// Slider and spin box drive each other. The signal counts guard against an echo, where the value
// set back on the first control would report the same change twice.
void TestBrushControls::countSliderMirrorsItsSpinBox() {
    BrushPanel& p = panel();
    const BrushPanel::DynamicsControls& d = p.dynamicsControls();
    // The same 1 to 16 to which a preset's count is clamped.
    QCOMPARE(d.countSlider->minimum(), 1);
    QCOMPARE(d.countSlider->maximum(), 16);
    QCOMPARE(d.countSlider->toolTip(), d.count->toolTip());
    // begin() and end() come from two separate calls, so intSliderPairs() has to return a
    // reference; iterators from two copies would not belong together.
    QVERIFY(std::any_of(p.intSliderPairs().begin(), p.intSliderPairs().end(), [&d](const auto& pair) {
        return pair.first == d.count && pair.second == d.countSlider;
    }));
    QSignalSpy changed(&p, &BrushPanel::settingsChanged);
    d.countSlider->setValue(5);
    QCOMPARE(d.count->value(), 5);
    QCOMPARE(changed.count(), 1);
    d.count->setValue(9);
    QCOMPARE(d.countSlider->value(), 9);
    QCOMPARE(changed.count(), 2);
    // A preset re-syncs the slider without a word.
    BrushPreset preset;
    preset.count = 3;
    // Drops the two signals above, so the last check counts only the preset's.
    changed.clear();
    p.applyPresetToControls(preset);
    QCOMPARE(d.countSlider->value(), 3);
    // The one signal is that of applying itself; the slider moving from 9 to 3 adds none.
    QCOMPARE(changed.count(), 1);
}

// The three rows fit position = 1000 * (typed / 10000)^0.4. For 100 % that is 0.01^0.4, about
// 0.158, so 158; a straight scale would put it at 10 and 1 % at 0, leaving almost no travel for
// the small amounts.
void TestBrushControls::scatterSliderBendsTheLowEnd_data() {
    QTest::addColumn<double>("typed");
    QTest::addColumn<int>("position");
    QTest::newRow("10000 %") << 10000.0 << 1000;
    QTest::newRow("one diameter") << 100.0 << 158;
    QTest::newRow("1 %") << 1.0 << 25;
}

void TestBrushControls::scatterSliderBendsTheLowEnd() {
    QFETCH(double, typed);
    QFETCH(int, position);
    QDoubleSpinBox* scatter = panel().dynamicsControls().scatter;
    scatter->setValue(typed);
    QCOMPARE(buddyOf<QSlider>(scatter, "_buddy_slider")->value(), position);
    // The box is in percent and the record in diameters, so 100 becomes 1.0.
    QCOMPARE(panel().settingsFromControls().scatter, float(typed / 100.0));
}

// The row number is an index into the two arrays of the test below, so these names, the controls
// and the flags must all stay in the same order.
void TestBrushControls::eachPerStrokeBoxSetsOnlyItsField_data() {
    QTest::addColumn<int>("box");
    const char* names[] = {"Hue",         "Sat",      "Value",    "FG/BG",
                           "Opacity Jit", "Flow Jit", "Size Jit", "Angle Jit"};
    for (int i = 0; i < 8; ++i)
        QTest::newRow(names[i]) << i;
}

void TestBrushControls::eachPerStrokeBoxSetsOnlyItsField() {
    QFETCH(int, box);
    BrushPanel& p = panel();
    const BrushPanel::ColourControls& c = p.colourControls();
    // The rows are copies, but they hold pointers to the panel's own controls, so checking a box
    // here changes the real one.
    const BrushPanel::JitterRow rows[] = {c.hue,     c.saturation, c.value, c.fgBg,
                                          c.opacity, c.flow,       c.size,  c.angle};
    QSignalSpy changed(&p, &BrushPanel::settingsChanged);
    rows[box].perStroke->setChecked(true);
    QCOMPARE(changed.count(), 1);
    const BrushSettings s = p.settingsFromControls();
    const bool flags[] = {s.hueJitterPerStroke,  s.saturationJitterPerStroke, s.valueJitterPerStroke,
                          s.fgBgJitterPerStroke, s.opacityJitterPerStroke,    s.flowJitterPerStroke,
                          s.sizeJitterPerStroke, s.angleJitterPerStroke};
    // Looks at all eight flags, which catches a box wired to a neighbour's field as well as one
    // wired to two. It also relies on all of them starting off.
    for (int i = 0; i < 8; ++i)
        QCOMPARE(flags[i], i == box);
    changed.clear();
    // The reverse box sits on the same page and is checked in each row, with a per-stroke box
    // already on.
    c.reverse->setChecked(true);
    QCOMPARE(changed.count(), 1);
    QVERIFY(p.presetFromControls().fgBgReverse);
}

void TestBrushControls::cloneStampNamesItsKeyOnce() {
    ShortcutRegistry& registry = ShortcutRegistry::instance();
    const QString id = QStringLiteral("paint.cloneStampToggle");
    // Stored before the first call to panel(), so the binding is in place when the check box gets
    // its text.
    registry.storeBinding(id, QKeySequence(QStringLiteral("Ctrl+K")));
    BrushPanel& p = panel();
    QCheckBox* clone = p.blendControls().cloneStamp;
    QCOMPARE(clone->text(),
             QStringLiteral("Clone Stamp (%1)")
                 .arg(QKeySequence(QStringLiteral("Ctrl+K")).toString(QKeySequence::NativeText)));
    registry.storeBinding(id, QKeySequence(QStringLiteral("Ctrl+J")));
    // Storing another binding does not by itself change the text; the key it was built with stays.
    QVERIFY(
        clone->text().contains(QKeySequence(QStringLiteral("Ctrl+K")).toString(QKeySequence::NativeText)));
    registry.reapplyAll();

    QSignalSpy changed(&p, &BrushPanel::settingsChanged);
    clone->setChecked(true);
    QCOMPARE(changed.count(), 1);
    QVERIFY(p.settingsFromControls().cloneStamp);
}

// Size drag is a way of working and not part of a brush, so it has its own signal, does not mark
// the preset as edited and is left alone when a preset is applied.
void TestBrushControls::sizeDragIsASessionSetting() {
    BrushPanel& p = panel();
    QCheckBox* sizeDrag = p.sizeDragControl();
    QVERIFY(sizeDrag->isChecked());
    QSignalSpy session(&p, &BrushPanel::sessionSettingsChanged);
    QSignalSpy changed(&p, &BrushPanel::settingsChanged);
    sizeDrag->setChecked(false);
    QCOMPARE(session.count(), 1);
    QCOMPARE(changed.count(), 0);
    QVERIFY(!p.unsavedEdits());
    // A default preset would be the likeliest to switch the box back on, as on is its starting
    // state.
    p.applyPresetToControls(BrushPreset{});
    QVERIFY(!sizeDrag->isChecked());
    // Still the one signal from the click, so applying did not toggle the box off and on again on
    // the way.
    QCOMPARE(session.count(), 1);
}

// Supplies main() with the application object that the widgets need. The generated moc file is
// included after it because the Q_OBJECT class is declared in this source file and not in a
// header.
QTEST_MAIN(TestBrushControls)
#include "test_brush_controls.moc"
