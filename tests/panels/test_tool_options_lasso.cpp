// The lasso paint page of the tool options bar on the offscreen platform: the control table
// against the record's defaults, the conversions of every control kind, the "lassoPaint/" keys
// it loads and saves, the band spacing per fan source, which controls each state shows, a whole
// record applied at once and the single values the overlay slider lanes set.
#include "support/test_settings.h"
#include "ui/panels/lasso_paint_controls.h"
#include "ui/panels/tool_options_panel.h"
#include "ui/widgets/bar_flow_layout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <memory>

using namespace vesk;
using C = LassoControl;

namespace {

// Builds a fresh QSettings on each call, so it can be used as a temporary. QSettings objects on
// the same location in one process see each other's changes at once, so a test can write through
// store(), build a bar, and read back what the bar saved without calling sync().
QSettings store() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Quorrin Studios"),
                     QStringLiteral("Vesk Paint"));
}

// Filters by prefix so that keys saved under other names don't disturb the counts. The tests
// compare the size of this list to tell a load, which adds no keys, from a save, which writes the
// full set of 48.
QStringList lassoKeys() {
    QSettings s = store();
    QStringList keys;
    for (const QString& key : s.allKeys())
        if (key.startsWith(QLatin1String("lassoPaint/")))
            keys << key;
    return keys;
}

// The test's names of the controls, one per row of the control table.
const char* const kNames[kLassoControlCount] = {
    "F",        "S",         "Advanced",    "Width",  "Fill",     "Opacity", "Texture", "Strength",
    "Blend",    "Clear",     "ClearAmount", "Mask",   "Place",    "Scale",   "OffsetX", "OffsetY",
    "Rotate",   "JitterHue", "Shade",       "Patch",  "ShapeHue", "Fan",     "Band",    "Density",
    "Break",    "Row",       "Pleats",      "Jitter", "Wobble",   "From",    "Rays",    "FanHue",
    "FanShade", "Streak",    "Pickup",      "Mode",   "Fade",     "Soften",  "Bevel",   "Size",
    "Profile",  "Light",     "Pressure",    "Amount", "Min",      "Outline",
};

// Null when the control is of another kind. The tests lean on that to branch: they try the slider
// or combo cast first and fall through to the spin box, so one test body can serve rows for
// different control kinds.
QSlider* slider(const ToolOptionsPanel& bar, C id) {
    return qobject_cast<QSlider*>(bar.lassoControl(id));
}
QSpinBox* spin(const ToolOptionsPanel& bar, C id) {
    return qobject_cast<QSpinBox*>(bar.lassoControl(id));
}
QComboBox* combo(const ToolOptionsPanel& bar, C id) {
    return qobject_cast<QComboBox*>(bar.lassoControl(id));
}
QCheckBox* check(const ToolOptionsPanel& bar, C id) {
    return qobject_cast<QCheckBox*>(bar.lassoControl(id));
}

// A record whose every field differs from the defaults, with values every control can show.
LassoPaintSettings changedRecord() {
    // The float fields scaled by 100 sit on whole hundredths, since their controls hold integers:
    // 0.4 goes in as 40 and comes back as 0.4. A value such as 0.405 would be rounded and fail the
    // field comparison in wholeRecordAppliedOnce().
    LassoPaintSettings s;
    s.fill = 2;
    s.fillShape = true;
    s.strokeShape = true;
    s.strokeWidth = 21;
    s.opacity = 0.4f;
    s.textureScale = 2.5f;
    s.offsetX = -30;
    s.offsetY = 45;
    // Must be a value the Blend combo has an item for. A value without an item falls back to the
    // first one, as the "blend no item carries" row shows, and would not read back as 6.
    s.blend = 6;
    s.strength = 0.6f;
    s.placement = 2;
    s.textureAlpha = 3;
    s.textureAlphaAmount = 0.3f;
    s.textureRandomRotate = true;
    s.fillHue = 40;
    s.fillShade = 0.2f;
    s.fillPatch = 300;
    s.fillShapeHue = 12;
    s.fanSource = 2;
    // Belongs to the fan source set just above, so with the band taken from the record it ends up
    // under "lassoPaint/fanScaleWrap" and leaves the other two sources' bands alone.
    s.fanScale = 77;
    s.fanDensity = 0.1f;
    s.fanBreakup = 0.9f;
    s.fanWobble = 0.8f;
    s.fanJitter = 0.05f;
    s.fanHue = 90;
    s.fanValue = 0.12f;
    s.fanStreak = 100;
    s.fanRepeat = 9;
    s.fanSlice = 0.75f;
    s.fanRays = true;
    s.fanPivot = 1;
    s.fade = 0.33f;
    s.fadeSmooth = 0.44f;
    s.bevel = 0.55f;
    s.bevelSize = 0.66f;
    s.bevelAngle = 300;
    s.bevelProfile = 2;
    s.pickup = 0.77f;
    // Reads back only while behind is false. With behind set, the panel reports layerBlend as 0,
    // which behindMapsToTwoFields() covers on its own.
    s.layerBlend = 19;
    s.pressure = 4;
    s.pressureAmount = 0.88f;
    s.pressureFloor = 0.11f;
    return s;
}

} // namespace

// Qt Test runs the private slots as tests, apart from init(), cleanup() and the functions ending
// in _data, which supply rows to the slot of the same name. init() and cleanup() surround each
// row, not just each function, so no row sees keys saved by the one before. Tests that need stored
// values must write them before building their bar, because the panel loads them in its
// constructor.
class TestToolOptionsLasso : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void tableDefaultsAreTheRecordDefaults();
    void pageBuiltFromTheTable();
    void recordConversions_data();
    void recordConversions();
    void storedValuesClampedAndMatched_data();
    void storedValuesClampedAndMatched();
    void behindMapsToTwoFields();
    void shapeChecksLoad_data();
    void shapeChecksLoad();
    void shapeChecksNeverBothOff_data();
    void shapeChecksNeverBothOff();
    void loadWritesNothingEditWritesEveryKey();
    void bandRememberedPerFanSource();
    void pendingTextureIdsSavedUntilAComboDecides();
    void outlineEmitsBothSignals();
    void visibility_data();
    void visibility();
    void hiddenControlsStillPaint();
    void wholeRecordAppliedOnce();
    void wholeRecordKeepsOrTakesBand_data();
    void wholeRecordKeepsOrTakesBand();
    void wholeRecordTextureIds();
    void controlValueByLane_data();
    void controlValueByLane();

private:
    // Held by pointer so that its lifetime is one test row, not the life of the test object.
    std::unique_ptr<test::ScopedSettingsStore> store_;
};

void TestToolOptionsLasso::init() {
    store_ = std::make_unique<test::ScopedSettingsStore>();
}

// Released here and not left to the next init(): assigning a new object over a live one would
// construct the second store before destroying the first, and the two would overlap. Qt Test calls
// cleanup() after a failed row too.
void TestToolOptionsLasso::cleanup() {
    store_.reset();
}

// The table's defaults are what a fresh bar shows, and a fresh bar reads the record's defaults.
void TestToolOptionsLasso::tableDefaultsAreTheRecordDefaults() {
    const LassoPaintSettings defaults;
    // Finds the row for a record field by its name. Rows whose control has no record field carry a
    // null name, which strcmp must not be given, hence the check before it.
    auto rowOf = [](const char* field) -> const LassoControlRow* {
        for (const LassoControlRow& row : lassoControlRows())
            if (row.field && std::strcmp(row.field, field) == 0)
                return &row;
        return nullptr;
    };
    // Turns a record value into the integer its control holds, the unit in which the table states
    // its defaults. Percent rows and the scale are multiplied by 100 and rounded, so 2.5 becomes
    // 250; other floats are rounded as they are.
    auto asControl = [](const LassoControlRow& row, auto v) -> int {
        using T = std::decay_t<decltype(v)>;
        // The string branch is needed to compile, not for its result: the macro below instantiates
        // this lambda for each field's type, texture ids included, although Texture rows pass
        // before the value is compared.
        if constexpr (std::is_same_v<T, std::string>)
            return int(v.size());
        else if constexpr (std::is_same_v<T, float>)
            return int(
                std::lround(row.kind == LassoControlKind::Percent || row.id == C::Scale ? v * 100.0f : v));
        else
            return int(v);
    };
// Expanded once per record field. #name both looks up the row and labels the failure, so a field
// added to the list without a table row fails with its own name. "behind" is the exception because
// it has no row: it shares the Mode combo with layerBlend. Texture rows are exempt from the
// comparison since their default is an id, not a number.
#define VESK_CHECK_DEFAULT(fieldType, name, fieldDefault, fileKey, fileKind)                                 \
    {                                                                                                        \
        const LassoControlRow* row = rowOf(#name);                                                           \
        if (std::strcmp(#name, "behind") == 0) {                                                             \
            QVERIFY(!defaults.behind);                                                                       \
        } else {                                                                                             \
            QVERIFY2(row, #name);                                                                            \
            QVERIFY2(row->kind == LassoControlKind::Texture ||                                               \
                         asControl(*row, defaults.name) == row->defaultValue,                                \
                     #name);                                                                                 \
        }                                                                                                    \
    }
    VESK_LASSO_PAINT_FIELDS(VESK_CHECK_DEFAULT)
#undef VESK_CHECK_DEFAULT
    QCOMPARE(kLassoBandDefaults[0], int(defaults.fanScale));

    // The store is empty at this point, so what the bar reports comes from the table alone.
    // Controls without a value label return null and are skipped.
    ToolOptionsPanel bar;
    QVERIFY(bar.lassoPaintSettings() == defaults);
    for (const LassoControlRow& row : lassoControlRows()) {
        if (QLabel* value = bar.lassoValueLabel(row.id))
            QCOMPARE(value->text(), QString::number(row.defaultValue) + QLatin1Char('%'));
    }
}

// Every control takes its range, tooltip and focus rule from its row; the bar's own exceptions
// are the bevel size's lower end and the wrapping light spin.
void TestToolOptionsLasso::pageBuiltFromTheTable() {
    ToolOptionsPanel bar;
    QWidget* page = bar.pageStack()->widget(ToolOptionsPanel::LassoPaintPage);
    auto* flow = dynamic_cast<BarFlowLayout*>(page->layout());
    QVERIFY(flow);
    QCOMPARE(flow->horizontalSpacing(), 10);
    QCOMPARE(flow->verticalSpacing(), 4);
    // The visibility rows refer to groups by index 0 to 12, so adding, removing or reordering a
    // group means renumbering their lists as well.
    QCOMPARE(bar.lassoGroups().size(), 13);
    for (QFrame* group : bar.lassoGroups())
        QCOMPARE(group->objectName(), QStringLiteral("lpGroup"));

    for (const LassoControlRow& row : lassoControlRows()) {
        QWidget* w = bar.lassoControl(row.id);
        QVERIFY2(w, row.barLabel);
        // The tooltip must be missing exactly when the row marks its tip as meant for the panel
        // only; both directions are checked by comparing the two flags.
        QCOMPARE(w->toolTip().isEmpty(), row.panelOnlyTip);
        if (QSpinBox* sp = spin(bar, row.id)) {
            // Click focus lets a user type a number into the spin box without Tab ever landing
            // there; the other controls take no focus at all. With keyboard tracking off, typing
            // 140 reports one value when the entry is finished, not 1, 14 and 140 in turn, each of
            // which would be saved and announced.
            QCOMPARE(sp->focusPolicy(), Qt::ClickFocus);
            QVERIFY(!sp->keyboardTracking());
            QCOMPARE(sp->minimum(), row.minimum);
            QCOMPARE(sp->maximum(), row.maximum);
            QCOMPARE(sp->wrapping(), row.id == C::Light);
        } else {
            QCOMPARE(w->focusPolicy(), Qt::NoFocus);
        }
        if (QSlider* sl = slider(bar, row.id)) {
            // The bevel size is the one slider that can't reach zero, which is why a record with
            // bevelSize 0 comes back as 0.01 in recordConversions().
            QCOMPARE(sl->minimum(), row.id == C::BevelSize ? 1 : 0);
            QCOMPARE(sl->maximum(), 100);
            QCOMPARE(bar.lassoValueLabel(row.id)->minimumWidth(), 34);
        }
    }
    QSpinBox* light = spin(bar, C::Light);
    QCOMPARE(light->styleSheet(), QStringLiteral("QSpinBox { max-width: 70px; }"));
    // The light is an angle, so one step past 359 has to arrive at 0 and one step back at 359.
    // Without wrapping the spin would stop at either end.
    light->setValue(359);
    light->stepUp();
    QCOMPARE(light->value(), 0);
    light->stepDown();
    QCOMPARE(light->value(), 359);

    // "Off" is the last item here, yet the visibility rows use 0 for pressure off. An item's
    // position therefore can't be taken for the record's value.
    QComboBox* pressure = combo(bar, C::Pressure);
    QStringList order;
    for (int i = 0; i < pressure->count(); ++i)
        order << pressure->itemText(i);
    QCOMPARE(order, (QStringList{"Width", "Opacity", "Fade", "Bg Colour", "Texture", "Off"}));
    QCOMPARE(combo(bar, C::Texture)->itemText(0), QStringLiteral("(none)"));
    QCOMPARE(combo(bar, C::Texture)->minimumWidth(), 130);
    QCOMPARE(combo(bar, C::Mask)->minimumWidth(), 110);
}

// "value" goes into the record, "shown" is the integer the control must then hold, and "readBack"
// is what the record returns. The two can differ, since controls hold whole numbers within a
// range. "label" is used for sliders only and stays empty for spin boxes.
void TestToolOptionsLasso::recordConversions_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<float>("value");
    QTest::addColumn<int>("shown");
    QTest::addColumn<QString>("label");
    QTest::addColumn<float>("readBack");
    // 0.555 becomes 55.5 percent, is rounded to 56 and is read back as 0.56, so a pass through the
    // bar costs anything finer than a hundredth.
    QTest::newRow("percent rounds half up") << "opacity" << 0.555f << 56 << "56%" << 0.56f;
    QTest::newRow("percent whole") << "opacity" << 1.0f << 100 << "100%" << 1.0f;
    QTest::newRow("scale low end") << "textureScale" << 0.05f << 5 << "" << 0.05f;
    QTest::newRow("scale high end") << "textureScale" << 8.0f << 800 << "" << 8.0f;
    // 9.0 becomes 900, which the spin box clamps to its maximum of 800, so the record reads 8.0
    // afterwards.
    QTest::newRow("scale above range") << "textureScale" << 9.0f << 800 << "" << 8.0f;
    QTest::newRow("bevel size below the bar's 1") << "bevelSize" << 0.0f << 1 << "1%" << 0.01f;
    // The stroke width has no factor of 100: 12.4 is rounded to 12 and read back as 12.0.
    QTest::newRow("stroke width spin") << "strokeWidth" << 12.4f << 12 << "" << 12.0f;
}

void TestToolOptionsLasso::recordConversions() {
    QFETCH(QString, field);
    QFETCH(float, value);
    QFETCH(int, shown);
    QFETCH(QString, label);
    QFETCH(float, readBack);
    ToolOptionsPanel bar;
    LassoPaintSettings s;
    // Opacity and stroke width are the first and last branches below, and the last one takes any
    // field name not listed. A row for another field needs its own branch here and in the
    // read-back further down.
    C id = C::Opacity;
    if (field == "opacity") {
        s.opacity = value;
    } else if (field == "textureScale") {
        s.textureScale = value;
        id = C::Scale;
    } else if (field == "bevelSize") {
        s.bevelSize = value;
        id = C::BevelSize;
    } else {
        s.strokeWidth = value;
        id = C::StrokeWidth;
    }
    // The second argument keeps the band spacing remembered for the fan source instead of taking
    // the record's; the third makes empty texture ids clear the selection instead of leaving it.
    // Neither matters for the fields tested here.
    bar.setLassoPaintSettings(s, false, false);
    const LassoPaintSettings r = bar.lassoPaintSettings();
    if (QSlider* sl = slider(bar, id)) {
        QCOMPARE(sl->value(), shown);
        QCOMPARE(bar.lassoValueLabel(id)->text(), label);
    } else {
        QCOMPARE(spin(bar, id)->value(), shown);
    }
    const float got = id == C::Opacity     ? r.opacity
                      : id == C::Scale     ? r.textureScale
                      : id == C::BevelSize ? r.bevelSize
                                           : r.strokeWidth;
    // QCOMPARE on floats is a fuzzy comparison, so 56 divided by 100 need not equal 0.56f to the
    // last bit.
    QCOMPARE(got, readBack);
}

// The stored numbers are in control units, as the page saves them: 250 for opacity means 250
// percent, not a record value.
void TestToolOptionsLasso::storedValuesClampedAndMatched_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("control");
    QTest::addColumn<int>("shown");
    // 0 is below the spin box's minimum, so it loads as 1.
    QTest::newRow("stroke width below its spin") << "lassoPaint/strokeWidth" << 0 << int(C::StrokeWidth) << 1;
    // No Blend item carries 3, so the combo falls back to its first item, whose value is 10. The
    // expected number is that item's data, not its index.
    QTest::newRow("blend no item carries") << "lassoPaint/blend" << 3 << int(C::Blend) << 10;
    QTest::newRow("percent above 100") << "lassoPaint/opacity" << 250 << int(C::Opacity) << 100;
}

void TestToolOptionsLasso::storedValuesClampedAndMatched() {
    QFETCH(QString, key);
    QFETCH(int, stored);
    QFETCH(int, control);
    QFETCH(int, shown);
    // Must come before the bar is built, since the stored values are read during construction.
    store().setValue(key, stored);
    ToolOptionsPanel bar;
    const C id = C(control);
    const LassoPaintSettings s = bar.lassoPaintSettings();
    // Checks the widget and the record together, so a value corrected on screen but passed on raw
    // would be caught. The combo branch reads blend and the spin branch strokeWidth, so a row for
    // another combo or spin box needs its own field there.
    if (QComboBox* c = combo(bar, id)) {
        QCOMPARE(c->currentIndex(), 0);
        QCOMPARE(c->currentData().toInt(), shown);
        QCOMPARE(int(s.blend), shown);
    } else if (QSlider* sl = slider(bar, id)) {
        QCOMPARE(sl->value(), shown);
        QCOMPARE(bar.lassoValueLabel(id)->text(), QString::number(shown) + "%");
    } else {
        QCOMPARE(spin(bar, id)->value(), shown);
        QCOMPARE(s.strokeWidth, float(shown));
    }
}

// One Mode combo covers two record fields. "Behind" is an item of its own, saved as -1 under the
// layerBlend key, and it wins over a blend given at the same time: the 9 set below is dropped and
// reads back as 0. Choosing an ordinary blend afterwards clears behind again.
void TestToolOptionsLasso::behindMapsToTwoFields() {
    ToolOptionsPanel bar;
    LassoPaintSettings s;
    s.behind = true;
    s.layerBlend = 9;
    bar.setLassoPaintSettings(s, false, false);
    QCOMPARE(combo(bar, C::Mode)->currentText(), QStringLiteral("Behind"));
    LassoPaintSettings r = bar.lassoPaintSettings();
    QVERIFY(r.behind);
    QCOMPARE(int(r.layerBlend), 0);
    QCOMPARE(store().value("lassoPaint/layerBlend").toInt(), -1);

    combo(bar, C::Mode)->setCurrentIndex(combo(bar, C::Mode)->findText("Overlay"));
    r = bar.lassoPaintSettings();
    QVERIFY(!r.behind);
    QCOMPARE(int(r.layerBlend), 9);
}

// The first two columns are what is stored, the last two what the boxes must show. Both off is the
// one combination that isn't shown as stored: the fill box is turned on so that the lasso has
// something to paint.
void TestToolOptionsLasso::shapeChecksLoad_data() {
    QTest::addColumn<bool>("fillOn");
    QTest::addColumn<bool>("strokeOn");
    QTest::addColumn<bool>("shownF");
    QTest::addColumn<bool>("shownS");
    QTest::newRow("stroke only as stored") << false << true << false << true;
    QTest::newRow("both off shows fill") << false << false << true << false;
    QTest::newRow("both on") << true << true << true << true;
}

void TestToolOptionsLasso::shapeChecksLoad() {
    QFETCH(bool, fillOn);
    QFETCH(bool, strokeOn);
    QFETCH(bool, shownF);
    QFETCH(bool, shownS);
    store().setValue("lassoPaint/fillOn", fillOn);
    store().setValue("lassoPaint/strokeOn", strokeOn);
    ToolOptionsPanel bar;
    QCOMPARE(check(bar, C::FillOn)->isChecked(), shownF);
    QCOMPARE(check(bar, C::StrokeOn)->isChecked(), shownS);
    // The width is shown only with the stroke on. isHidden() reads the control's own flag;
    // isVisible() would be false throughout, because the bar itself is not shown in these tests.
    QCOMPARE(bar.lassoControl(C::StrokeWidth)->isHidden(), !shownS);
}

void TestToolOptionsLasso::shapeChecksNeverBothOff_data() {
    QTest::addColumn<int>("turnedOff");
    QTest::addColumn<int>("other");
    QTest::newRow("F while S is off") << int(C::FillOn) << int(C::StrokeOn);
    QTest::newRow("S while F is off") << int(C::StrokeOn) << int(C::FillOn);
}

// Starts with one box on and tries to turn it off. The panel must put the check back without the
// refused click leaving a trace: no signal and no save.
void TestToolOptionsLasso::shapeChecksNeverBothOff() {
    QFETCH(int, turnedOff);
    QFETCH(int, other);
    store().setValue(lassoControlRow(C(other)).key, false);
    store().setValue(lassoControlRow(C(turnedOff)).key, true);
    ToolOptionsPanel bar;
    QVERIFY(!check(bar, C(other))->isChecked());
    // Empties the store once the bar has loaded, so any key found after the click must have been
    // written by it.
    store().clear();
    QSignalSpy changed(&bar, &ToolOptionsPanel::lassoPaintSettingsChanged);
    check(bar, C(turnedOff))->setChecked(false);
    QVERIFY(check(bar, C(turnedOff))->isChecked());
    QCOMPARE(changed.count(), 0);
    QVERIFY(lassoKeys().isEmpty());
    // The box must not stay blocked after its check is put back, or the user's later clicks on it
    // would go unheard.
    QVERIFY(!check(bar, C(turnedOff))->signalsBlocked());

    // With the other box on, the same click goes through.
    check(bar, C(other))->setChecked(true);
    check(bar, C(turnedOff))->setChecked(false);
    QVERIFY(!check(bar, C(turnedOff))->isChecked());
    // One signal for turning the other box on and one for turning this box off; the refused click
    // still adds nothing.
    QCOMPARE(changed.count(), 2);
}

// Loading must leave the store as it was, so that opening the bar doesn't freeze today's defaults
// into the user's settings. The first edit then writes the whole page, including controls still at
// their defaults.
void TestToolOptionsLasso::loadWritesNothingEditWritesEveryKey() {
    store().setValue("lassoPaint/fanSource", 1);
    store().setValue("lassoPaint/bevel", 20);
    ToolOptionsPanel bar;
    QCOMPARE(lassoKeys().size(), 2);

    QSignalSpy changed(&bar, &ToolOptionsPanel::lassoPaintSettingsChanged);
    slider(bar, C::Fade)->setValue(37);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(bar.lassoValueLabel(C::Fade)->text(), QStringLiteral("37%"));
    // 45 controls with a key of their own, and the band's three.
    QCOMPARE(lassoKeys().size(), 48);
    // Saved in control units, 37 and not 0.37, which is also how the loading code expects it.
    QCOMPARE(store().value("lassoPaint/fade").toInt(), 37);
    QCOMPARE(store().value("lassoPaint/advanced").toBool(), false);

    // A second bar on the same store must come up with the same record, which proves that saving
    // and loading agree for the entire page. Source 1 brings its own default band of 120, not the
    // 6 of source 0.
    ToolOptionsPanel fresh;
    QVERIFY(fresh.lassoPaintSettings() == bar.lassoPaintSettings());
    QCOMPARE(fresh.lassoPaintSettings().fanSource, uint8_t(1));
    QCOMPARE(fresh.lassoPaintSettings().fanScale, 120.0f);
}

// There is one Band spin box but three remembered values, starting at 6, 120 and 200 for sources
// 0, 1 and 2. Changing the source swaps in that source's value, and an edit goes to the current
// source only.
void TestToolOptionsLasso::bandRememberedPerFanSource() {
    ToolOptionsPanel bar;
    QComboBox* source = combo(bar, C::FanSource);
    QSpinBox* band = spin(bar, C::Band);
    QCOMPARE(band->value(), 6);
    // Selects by item data, the value the record uses, so the test doesn't depend on the order of
    // the items.
    source->setCurrentIndex(source->findData(2));
    QCOMPARE(band->value(), 200);
    source->setCurrentIndex(source->findData(1));
    QCOMPARE(band->value(), 120);
    // Changes source 1 to 140, leaves for source 0 and returns. Getting 120 on return would mean
    // the edit was lost; getting 140 on source 0 would mean it leaked.
    band->setValue(140);
    source->setCurrentIndex(source->findData(0));
    QCOMPARE(band->value(), 6);
    source->setCurrentIndex(source->findData(1));
    QCOMPARE(band->value(), 140);
    QCOMPARE(bar.fanSourceIndex(), 1);

    source->setCurrentIndex(source->findData(2));
    // Taken before the edit so the comparison shows that changing the wrap band rewrites neither
    // of the others. The absolute values are checked too: 6 was never edited, and 140 is the
    // earlier edit of source 1.
    const int noise = store().value("lassoPaint/fanScaleNoise").toInt();
    const int slice = store().value("lassoPaint/fanScaleSlice").toInt();
    band->setValue(50);
    QCOMPARE(store().value("lassoPaint/fanScaleWrap").toInt(), 50);
    QCOMPARE(store().value("lassoPaint/fanScaleNoise").toInt(), noise);
    QCOMPARE(store().value("lassoPaint/fanScaleSlice").toInt(), slice);
    QCOMPARE(noise, 6);
    QCOMPARE(slice, 140);
    QCOMPARE(bar.lassoPaintSettings().fanScale, 50.0f);
}

// A stored texture id may name a texture the combos don't list yet. The panel keeps it as pending
// until a combo can settle it.
void TestToolOptionsLasso::pendingTextureIdsSavedUntilAComboDecides() {
    store().setValue("lassoPaint/textureUuid", "tex-a");
    store().setValue("lassoPaint/alphaTextureUuid", "tex-b");
    ToolOptionsPanel bar;
    QCOMPARE(bar.pendingTextureId(), QStringLiteral("tex-a"));
    QCOMPARE(bar.pendingMaskTextureId(), QStringLiteral("tex-b"));
    // The record holds what the combos hold, and they have no textures yet.
    QCOMPARE(bar.lassoPaintSettings().textureUuid, std::string());
    // An unrelated edit saves the whole page. If that save took the ids from the empty combos, the
    // user's texture choice would be erased, so the pending ids must be written instead.
    slider(bar, C::Opacity)->setValue(50);
    QCOMPARE(store().value("lassoPaint/textureUuid").toString(), QStringLiteral("tex-a"));
    QCOMPARE(store().value("lassoPaint/alphaTextureUuid").toString(), QStringLiteral("tex-b"));
}

// The outline is a display choice saved with the page but not part of the record. Turning it off
// therefore sends its own signal on top of the general one, while the record still equals the
// defaults.
void TestToolOptionsLasso::outlineEmitsBothSignals() {
    ToolOptionsPanel bar;
    QVERIFY(bar.lassoPaintOutlineShown());
    QSignalSpy changed(&bar, &ToolOptionsPanel::lassoPaintSettingsChanged);
    QSignalSpy outline(&bar, &ToolOptionsPanel::lassoPaintOutlineChanged);
    check(bar, C::Outline)->setChecked(false);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(outline.count(), 1);
    QVERIFY(!bar.lassoPaintOutlineShown());
    QCOMPARE(store().value("lassoPaint/outline").toBool(), false);
    QVERIFY(bar.lassoPaintSettings() == LassoPaintSettings{});
}

// Each row sets up a state and lists the controls and groups that must show in it; anything not
// listed must be hidden. The fill column is 0 for colour, 1 for texture and 2 for fan. Bevel is
// given in percent and divided by 100 in the test. The control names are those of kNames.
void TestToolOptionsLasso::visibility_data() {
    QTest::addColumn<bool>("advanced");
    QTest::addColumn<bool>("stroke");
    QTest::addColumn<int>("fill");
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("clear");
    QTest::addColumn<int>("bevel");
    QTest::addColumn<int>("pressure");
    QTest::addColumn<bool>("rays");
    QTest::addColumn<int>("hue");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QList<int>>("groups");
    // Shown in every row, whatever the state, so the rows add only what their state brings in.
    const QStringList base = {"F", "S", "Advanced", "Fill", "Fade"};
    // Groups: 0 Shape, 1 Fill, 2 Texture, 3 Placement, 4 Colour jitter, 5 Fan, 6 Fan colour,
    // 7 Underneath, 8 Edge, 9 Bevel, 10 Pressure, 11 Stabiliser, 12 Outline.
    QTest::newRow("basic colour") << false << false << 0 << 0 << 0 << 0 << 2 << false << 0 << base
                                  << QList<int>{0, 1, 8, 11};
    // Clear 3 and bevel 50 would bring in more controls in advanced mode; here they must not, so
    // only Width joins the base.
    QTest::newRow("basic stroke") << false << true << 0 << 0 << 3 << 50 << 2 << false << 0
                                  << base + QStringList{"Width"} << QList<int>{0, 1, 8, 11};
    // Pressure 2 brings in Amount and Min. Soften shows in the advanced rows without a stroke and
    // is missing from those with one.
    QTest::newRow("advanced colour") << true << false << 0 << 0 << 0 << 0 << 2 << false << 0
                                     << base + QStringList{"Opacity",  "Soften", "JitterHue", "Shade",
                                                           "ShapeHue", "Pickup", "Mode",      "Bevel",
                                                           "Pressure", "Amount", "Min",       "Outline"}
                                     << QList<int>{0, 1, 4, 7, 8, 9, 10, 11, 12};
    // A hue jitter of 30 brings in Patch, which the row above lacks at 0. Pressure 0 takes Amount
    // and Min away but keeps the Pressure combo, so it can be turned back on.
    QTest::newRow("advanced colour with jitter, pressure off")
        << true << true << 0 << 0 << 0 << 0 << 0 << false << 30
        << base + QStringList{"Width",  "Opacity", "JitterHue", "Shade",    "Patch",  "ShapeHue",
                              "Pickup", "Mode",    "Bevel",     "Pressure", "Outline"}
        << QList<int>{0, 1, 4, 7, 8, 9, 10, 11, 12};
    // Clear 0 shows the Clear combo without its amount or mask, and a bevel above zero adds Size,
    // Profile and Light.
    QTest::newRow("advanced texture, clear from texture, bevel on")
        << true << true << 1 << 0 << 0 << 40 << 2 << false << 0
        << base + QStringList{"Width",   "Opacity",  "Texture",  "Strength", "Place", "Scale",
                              "OffsetX", "OffsetY",  "Rotate",   "Blend",    "Clear", "JitterHue",
                              "Shade",   "ShapeHue", "Pickup",   "Mode",     "Bevel", "Size",
                              "Profile", "Light",    "Pressure", "Amount",   "Min",   "Outline"}
        << QList<int>{0, 1, 2, 3, 4, 7, 8, 9, 10, 11, 12};
    // The counterpart of the row above: clear 3 adds ClearAmount and Mask, and a bevel of 0 leaves
    // its three detail controls hidden.
    QTest::newRow("advanced texture, mask")
        << true << false << 1 << 0 << 3 << 0 << 2 << false << 0
        << base + QStringList{"Opacity", "Soften",    "Texture", "Strength", "Place",  "Scale",
                              "OffsetX", "OffsetY",   "Rotate",  "Blend",    "Clear",  "ClearAmount",
                              "Mask",    "JitterHue", "Shade",   "ShapeHue", "Pickup", "Mode",
                              "Bevel",   "Pressure",  "Amount",  "Min",      "Outline"}
        << QList<int>{0, 1, 2, 3, 4, 7, 8, 9, 10, 11, 12};
    QTest::newRow("basic texture") << false << false << 1 << 0 << 3 << 0 << 2 << false << 0
                                   << base + QStringList{"Texture", "Strength", "Place"}
                                   << QList<int>{0, 1, 2, 3, 8, 11};
    QTest::newRow("basic fan noise") << false << false << 2 << 0 << 0 << 0 << 2 << false << 0
                                     << base + QStringList{"Strength", "Fan",      "Band",
                                                           "Density",  "Break",    "From",
                                                           "FanHue",   "FanShade", "Streak"}
                                     << QList<int>{0, 1, 2, 5, 6, 8, 11};
    // With the noise source there is no Texture, so clear 1 brings in none of the clear controls.
    // The jitter of 30 shows nothing either, because the colour jitter group gives way to the
    // fan's own colour controls.
    QTest::newRow("advanced fan noise")
        << true << false << 2 << 0 << 1 << 0 << 0 << false << 30
        << base + QStringList{"Opacity", "Soften", "Strength", "Fan",      "Band",   "Density",  "Break",
                              "Jitter",  "Wobble", "Rays",     "From",     "FanHue", "FanShade", "Streak",
                              "Pickup",  "Mode",   "Bevel",    "Pressure", "Outline"}
        << QList<int>{0, 1, 2, 5, 6, 7, 8, 9, 10, 11, 12};
    // Turning rays on hides From. The slice source uses a texture, so the clear controls return,
    // but Place, Scale and the offsets stay away from fan fills.
    QTest::newRow("advanced fan slice rays, inverted mask")
        << true << false << 2 << 1 << 4 << 0 << 2 << true << 0
        << base + QStringList{"Opacity",     "Soften", "Texture",  "Strength", "Blend",  "Clear",
                              "ClearAmount", "Mask",   "Fan",      "Band",     "Break",  "Row",
                              "Wobble",      "Rays",   "FanHue",   "FanShade", "Streak", "Pickup",
                              "Mode",        "Bevel",  "Pressure", "Amount",   "Min",    "Outline"}
        << QList<int>{0, 1, 2, 5, 6, 7, 8, 9, 10, 11, 12};
    QTest::newRow("basic fan wrap") << false << false << 2 << 2 << 1 << 0 << 2 << false << 0
                                    << base + QStringList{"Texture",  "Strength", "Fan",  "Band",
                                                          "Break",    "Pleats",   "From", "FanHue",
                                                          "FanShade", "Streak"}
                                    << QList<int>{0, 1, 2, 5, 6, 8, 11};
}

void TestToolOptionsLasso::visibility() {
    QFETCH(bool, advanced);
    QFETCH(bool, stroke);
    QFETCH(int, fill);
    QFETCH(int, source);
    QFETCH(int, clear);
    QFETCH(int, bevel);
    QFETCH(int, pressure);
    QFETCH(bool, rays);
    QFETCH(int, hue);
    QFETCH(QStringList, shown);
    QFETCH(QList<int>, groups);
    ToolOptionsPanel bar;
    // Set through its check box because advanced mode is not a record field; applying the record
    // below can't change it.
    check(bar, C::Advanced)->setChecked(advanced);
    LassoPaintSettings s;
    s.strokeShape = stroke;
    s.fill = uint8_t(fill);
    s.fanSource = uint8_t(source);
    s.textureAlpha = uint8_t(clear);
    s.bevel = float(bevel) / 100.0f;
    s.pressure = uint8_t(pressure);
    s.fanRays = rays;
    s.fillHue = float(hue);
    bar.setLassoPaintSettings(s, true, false);

    QStringList visible;
    // kNames is indexed by the control's enum value, so its entries must stay in the order of
    // LassoControl. A name out of place would blame the wrong control.
    for (int i = 0; i < kLassoControlCount; ++i) {
        QWidget* w = bar.lassoControl(C(i));
        const bool on = !w->isHidden();
        if (on)
            visible << kNames[i];
        // The caption and the value label go with their control.
        for (QWidget* partner : {static_cast<QWidget*>(bar.lassoCaption(C(i))),
                                 static_cast<QWidget*>(bar.lassoValueLabel(C(i)))})
            if (partner)
                QCOMPARE(!partner->isHidden(), on);
    }
    // The rows group their names for reading and don't follow the table's order, so both lists are
    // sorted before they are compared. The group lists need no sorting: they are collected in
    // ascending order and written that way.
    std::sort(visible.begin(), visible.end());
    std::sort(shown.begin(), shown.end());
    QCOMPARE(visible, shown);

    QList<int> visibleGroups;
    for (int i = 0; i < bar.lassoGroups().size(); ++i)
        if (!bar.lassoGroups()[i]->isHidden())
            visibleGroups << i;
    QCOMPARE(visibleGroups, groups);
}

// Hiding a control doesn't reset its value. An opacity of 40 set earlier in advanced mode still
// paints at 0.4 in basic mode, where its slider is out of sight.
void TestToolOptionsLasso::hiddenControlsStillPaint() {
    store().setValue("lassoPaint/opacity", 40);
    ToolOptionsPanel bar;
    QVERIFY(!check(bar, C::Advanced)->isChecked());
    QVERIFY(bar.lassoControl(C::Opacity)->isHidden());
    QCOMPARE(bar.lassoPaintSettings().opacity, 0.4f);
}

void TestToolOptionsLasso::wholeRecordAppliedOnce() {
    ToolOptionsPanel bar;
    // Blocked in advance to show that the panel restores each control's earlier blocking state and
    // doesn't simply unblock them all. Its label must still reach 77%, so updating the labels
    // can't depend on the slider's own signal.
    QWidget* preBlocked = bar.lassoControl(C::Pickup);
    preBlocked->blockSignals(true);
    QSignalSpy changed(&bar, &ToolOptionsPanel::lassoPaintSettingsChanged);
    QSignalSpy outline(&bar, &ToolOptionsPanel::lassoPaintOutlineChanged);
    const LassoPaintSettings record = changedRecord();
    bar.setLassoPaintSettings(record, false, false);
    // Nearly the whole page moves, but listeners hear one change, with the record complete. The
    // outline signal stays silent because the record has no outline field.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(outline.count(), 0);
    for (int i = 0; i < kLassoControlCount; ++i)
        QCOMPARE(bar.lassoControl(C(i))->signalsBlocked(), bar.lassoControl(C(i)) == preBlocked);
    preBlocked->blockSignals(false);

    const LassoPaintSettings r = bar.lassoPaintSettings();
    // Floats get a small tolerance for the division by 100 on the way back; integers, flags and
    // strings must match exactly.
    auto same = [](auto a, auto b) {
        if constexpr (std::is_same_v<decltype(a), float>)
            return std::fabs(a - b) < 1e-6f;
        else
            return a == b;
    };
// Walks the same field list as the defaults test, so a field added to the record is compared here
// without further work. Its value in changedRecord() should differ from the default, or the check
// passes even if the panel ignores the field.
#define VESK_COMPARE_FIELD(fieldType, name, fieldDefault, fileKey, fileKind)                                 \
    QVERIFY2(same(r.name, record.name), #name);
    VESK_LASSO_PAINT_FIELDS(VESK_COMPARE_FIELD)
#undef VESK_COMPARE_FIELD
    QCOMPARE(bar.lassoValueLabel(C::Pickup)->text(), QStringLiteral("77%"));
    QCOMPARE(bar.lassoValueLabel(C::FanSlice)->text(), QStringLiteral("75%"));
    // Source 2 is active in the record, so its band of 77 is saved under the wrap key.
    QCOMPARE(store().value("lassoPaint/fanScaleWrap").toInt(), 77);
    QCOMPARE(lassoKeys().size(), 48);

    // A record with neither fill nor stroke shows the fill on.
    LassoPaintSettings neither;
    neither.fillShape = false;
    neither.strokeShape = false;
    bar.setLassoPaintSettings(neither, false, false);
    // The same rule as for stored values: the fill is turned on when a record asks for neither.
    // The second record adds exactly one more signal.
    QVERIFY(check(bar, C::FillOn)->isChecked());
    QVERIFY(!check(bar, C::StrokeOn)->isChecked());
    QCOMPARE(changed.count(), 2);
}

// Source 1 remembers 120 by default, while the record carries 76.6. Keeping gives 120; taking
// rounds the record's value to 77.
void TestToolOptionsLasso::wholeRecordKeepsOrTakesBand_data() {
    QTest::addColumn<bool>("keep");
    QTest::addColumn<int>("band");
    QTest::newRow("keep the source's band") << true << 120;
    QTest::newRow("take the record's band") << false << 77;
}

void TestToolOptionsLasso::wholeRecordKeepsOrTakesBand() {
    QFETCH(bool, keep);
    QFETCH(int, band);
    ToolOptionsPanel bar;
    LassoPaintSettings s;
    s.fill = 2;
    s.fanSource = 1;
    s.fanScale = 76.6f;
    bar.setLassoPaintSettings(s, keep, false);
    QCOMPARE(spin(bar, C::Band)->value(), band);
    QCOMPARE(bar.bandSpacingPerSource()[1], band);
    // Whichever band is used, the other two sources keep their defaults, and only source 1's entry
    // may differ.
    QCOMPARE(bar.bandSpacingPerSource()[0], 6);
    QCOMPARE(bar.bandSpacingPerSource()[2], 200);
    QCOMPARE(store().value("lassoPaint/fanScaleSlice").toInt(), band);
}

// An empty id in a record is ambiguous: it can mean no texture or simply nothing said about it.
// The reset argument decides which, and both readings are tested on the same bar.
void TestToolOptionsLasso::wholeRecordTextureIds() {
    store().setValue("lassoPaint/textureUuid", "stored");
    ToolOptionsPanel bar;
    LassoPaintSettings s;
    s.alphaTextureUuid = "named";
    // Without reset an empty id leaves the pending one; a named id becomes pending.
    bar.setLassoPaintSettings(s, false, false);
    QCOMPARE(bar.pendingTextureId(), QStringLiteral("stored"));
    QCOMPARE(bar.pendingMaskTextureId(), QStringLiteral("named"));
    QCOMPARE(store().value("lassoPaint/alphaTextureUuid").toString(), QStringLiteral("named"));
    // With reset an empty id selects "(none)" and forgets the pending one.
    bar.setLassoPaintSettings(LassoPaintSettings{}, false, true);
    QVERIFY(bar.pendingTextureId().isEmpty());
    QVERIFY(bar.pendingMaskTextureId().isEmpty());
    QCOMPARE(combo(bar, C::Texture)->currentIndex(), 0);
    // The stored id has to be emptied as well, or the next bar would load "stored" again and bring
    // the texture back.
    QCOMPARE(store().value("lassoPaint/textureUuid").toString(), QString());
}

// The lanes are plain numbers from 0 to 11, and these rows pin down which control each one drives.
// A control of -1 marks a lane that must do nothing.
void TestToolOptionsLasso::controlValueByLane_data() {
    QTest::addColumn<int>("lane");
    QTest::addColumn<float>("value");
    QTest::addColumn<int>("control");
    QTest::addColumn<int>("shown");
    // 0.125 is exact in binary, so 12.5 is a true tie; 13 shows that it rounds away from zero,
    // where rounding to even would give 12.
    QTest::newRow("opacity rounds half away from zero") << 0 << 0.125f << int(C::Opacity) << 13;
    QTest::newRow("fade") << 1 << 0.5f << int(C::Fade) << 50;
    QTest::newRow("soften") << 2 << 0.25f << int(C::Soften) << 25;
    QTest::newRow("stroke width rounds half away from zero") << 3 << 12.5f << int(C::StrokeWidth) << 13;
    QTest::newRow("bevel") << 4 << 0.3f << int(C::Bevel) << 30;
    QTest::newRow("bevel size") << 5 << 0.42f << int(C::BevelSize) << 42;
    QTest::newRow("light angle") << 6 << 200.4f << int(C::Light) << 200;
    QTest::newRow("pickup") << 7 << 0.61f << int(C::Pickup) << 61;
    QTest::newRow("strength") << 8 << 0.2f << int(C::Strength) << 20;
    // The scale takes the same factor of 100 as the percent lanes, so 2.5 becomes 250, while the
    // stroke width and light lanes pass their values on without it.
    QTest::newRow("scale") << 9 << 2.5f << int(C::Scale) << 250;
    QTest::newRow("pressure amount") << 10 << 0.7f << int(C::PressureAmount) << 70;
    QTest::newRow("pressure minimum") << 11 << 0.05f << int(C::PressureFloor) << 5;
    QTest::newRow("lane past the last") << 12 << 0.5f << -1 << 0;
    QTest::newRow("negative lane") << -1 << 0.5f << -1 << 0;
}

void TestToolOptionsLasso::controlValueByLane() {
    QFETCH(int, lane);
    QFETCH(float, value);
    QFETCH(int, control);
    QFETCH(int, shown);
    ToolOptionsPanel bar;
    QSignalSpy changed(&bar, &ToolOptionsPanel::lassoPaintSettingsChanged);
    bar.setLassoControlValue(lane, value);
    // An unknown lane must leave no trace: no signal and an unchanged record. The early return
    // also keeps -1 from being cast to a control.
    if (control < 0) {
        QCOMPARE(changed.count(), 0);
        QVERIFY(bar.lassoPaintSettings() == LassoPaintSettings{});
        return;
    }
    const C id = C(control);
    if (QSlider* sl = slider(bar, id)) {
        QCOMPARE(sl->value(), shown);
        QCOMPARE(bar.lassoValueLabel(id)->text(), QString::number(shown) + "%");
    } else {
        QCOMPARE(spin(bar, id)->value(), shown);
    }
    // Signals on: the page saved and announced the edit as a user's.
    QCOMPARE(changed.count(), 1);
    // The store holds the control's integer, the same number the widget shows, not the lane's
    // float.
    QCOMPARE(store().value(lassoControlRow(id).key).toInt(), shown);
}

// Supplies main() with the application object that widgets need. The .moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file, so its meta-object code has to be
// compiled in here.
QTEST_MAIN(TestToolOptionsLasso)
#include "test_tool_options_lasso.moc"
