// The brush panel on the offscreen platform, over a library folder and a settings store of
// the test's own: the parameter rows, the Tip page's reactions and the preset browser's frame.
#include "settings/app_settings.h"
#include "core/blend_mode.h"
#include "panels/library_panels_fixture.h"
#include "support/test_settings.h"
#include "support/widget_events.h"
#include "ui/brushes/brush_panel.h"
#include "ui/library/library_picker_button.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

using namespace vesk;

namespace {

// Opens the event filter to the test, which asks it directly whether a key was consumed.
class ProbePanel : public BrushPanel {
public:
    using BrushPanel::eventFilter;
};

// The rows publish their companion widgets as properties of the spin box. A property that was
// never set, or that holds a widget of another type, gives null, so the tests can also ask whether
// a companion is absent.
template <typename T> T* buddyOf(const QDoubleSpinBox* spin, const char* name) {
    return qobject_cast<T*>(spin->property(name).value<QObject*>());
}

// Whether a reset button made by the row shows its at-default (grey) variant.
bool showsDefaultLook(const QToolButton* reset) {
    // Copies of one QIcon share a cache key, while an icon built anew gets its own. Equal keys
    // therefore mean that the button shows the very icon stored as its grey variant, with no
    // pixels compared.
    return reset->icon().cacheKey() == reset->property("veskResetUnchanged").value<QIcon>().cacheKey();
}

// Tells the shared test body which of the panel's three row builders a data row is for.
enum RowKind { ValueRow, CurvedRow, JitterRowKind };

} // namespace

// Needed for the enum to travel through a test data column. It has to stand at global scope,
// outside the unnamed namespace.
Q_DECLARE_METATYPE(RowKind)

class TestBrushPanel : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void constructionLoadsTheLibrariesAndBuildsTheTipPage();
    void rowsMapValuesAndSliderBothWays_data();
    void rowsMapValuesAndSliderBothWays();
    void sliderPositionRoundsHalvesAwayFromZero_data();
    void sliderPositionRoundsHalvesAwayFromZero();
    void aRangeOfNoWidthLeavesTheSlider();
    void enablingARowReachesOnlyItsBuddies();
    void sizeLimitNarrowsTheRowSilently();
    void limitEndsNeverCross_data();
    void limitEndsNeverCross();

    void choosingSmudgeAnnouncesTheType();
    void falloffAndTipShapeFollowTheTip_data();
    void falloffAndTipShapeFollowTheTip();
    void coatStrengthShowsOnlyForOneCoat_data();
    void coatStrengthShowsOnlyForOneCoat();
    void wetEdgesOffGreysOnlyTheEditors();
    void altDragStartsFromTheStoredDefault();
    void manageButtonAsksForTheStampsPanel();

    void theFirstEditLightsUpdateAndSaveAs();
    void viewModeIsClampedAndStored();
    void escapeClearsTheSearchOnlyWhenItHasText();
    void searchFilterWaitsForTheTyping();
    void aPressTellsWhetherTheLibraryHasFocus();

private:
    std::unique_ptr<test::ScopedSettingsStore> store_;
    std::unique_ptr<test::ScopedHome> home_;
    std::unique_ptr<ProbePanel> panel_;
    ProbePanel& panel();
};

// The settings object keeps the store it opened first: one store for the run, emptied for
// each function; a library folder of each function's own.
void TestBrushPanel::initTestCase() {
    store_ = std::make_unique<test::ScopedSettingsStore>();
}

void TestBrushPanel::init() {
    // Emptied before a panel exists, so that panel() starts from the defaults and from whatever
    // the test itself stores first.
    AppSettings::instance().settings.clear();
    home_ = std::make_unique<test::ScopedHome>();
}

void TestBrushPanel::cleanup() {
    // The panel goes first, while the library folder it was built over still exists.
    panel_.reset();
    home_.reset();
}

// The panel is built on the first call and not in init(). A test that needs a stored setting at
// construction, such as the view mode or the drag attribute, must write it before calling this.
ProbePanel& TestBrushPanel::panel() {
    if (!panel_)
        panel_ = std::make_unique<ProbePanel>();
    return *panel_;
}

void TestBrushPanel::constructionLoadsTheLibrariesAndBuildsTheTipPage() {
    ProbePanel& p = panel();
    QVERIFY(p.library().loaded);
    QVERIFY(!p.library().presets.empty()); // the built-ins at least
    QVERIFY(p.stampLibrary().loaded);
    // The library lies under the test's own home folder, so the run works on that and not on the
    // painter's real brushes.
    QVERIFY(QString::fromStdString(p.library().folder.string()).startsWith(home_->path()));
    // Loading the library chooses nothing: -1 and an empty id stand for no preset in hand.
    QCOMPARE(p.currentIndex(), -1);
    QVERIFY(p.currentUuid().isEmpty());
    QVERIFY(!p.unsavedEdits());
    // The panel lends its two widgets and is never shown itself.
    QVERIFY(p.presetBrowser() && p.settingsEditor());
    QVERIFY(p.isHidden());
    QStringList tabs;
    for (int i = 0; i < p.tabBar()->count(); ++i)
        tabs << p.tabBar()->tabText(i);
    QCOMPARE(tabs, (QStringList{"Tip", "Colour", "Dynamics", "Texture", "Dual Brush", "Blend", "Session"}));
    QCOMPARE(p.tabBar()->currentIndex(), 0);
    // Tabs and pages are matched by index, so a tab added without its page would shift or break
    // the pairing.
    QCOMPARE(p.pageStack()->count(), tabs.size());
    // A tab shows its own page.
    p.tabBar()->setCurrentIndex(3);
    QCOMPARE(p.pageStack()->currentIndex(), 3);
    p.tabBar()->setCurrentIndex(0);
    // The built-in defaults of the controls, before any preset is applied.
    const BrushPanel::TipControls& t = p.tipControls();
    QCOMPARE(t.size->value(), 250.0);
    QCOMPARE(t.opacity->value(), 1.0);
    QCOMPARE(t.flow->value(), 1.0);
    QCOMPARE(t.hardness->value(), 0.8);
    QCOMPARE(t.spacing->value(), 0.02);
    QCOMPARE(t.tip->currentText(), QStringLiteral("Round"));
    QCOMPARE(t.type->currentText(), QStringLiteral("Brush"));
    // Compared through the item's data, because the list also holds rows that are no blend mode
    // and its positions are not the enum's values.
    QCOMPARE(t.blend->currentData().toInt(), int(BlendMode::Normal));
    QCOMPARE(t.wetFill->value(), 58.8);
    // The corrected tooltip texts.
    QVERIFY(t.noise->toolTip().contains(QStringLiteral("Won't affect")));
    QVERIFY(t.coatStrength->toolTip().contains(QStringLiteral("trail of  soft edges")));
    // The footer's import and preset operations are live.
    for (QPushButton* b : {p.importButton(), p.updateButton(), p.saveAsButton(), p.deleteButton()}) {
        QVERIFY(b->isEnabled());
        QVERIFY(!b->icon().isNull());
        // Clicking a footer button must not take the keyboard focus away from where the painter
        // was.
        QCOMPARE(b->focusPolicy(), Qt::NoFocus);
    }
    QVERIFY(!p.newGroupButton()->icon().isNull());
}

void TestBrushPanel::rowsMapValuesAndSliderBothWays_data() {
    QTest::addColumn<RowKind>("kind");
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<double>("def");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<double>("gamma");
    QTest::addColumn<double>("shown"); // the default as the box shows it
    QTest::addColumn<int>("startPosition");
    QTest::addColumn<double>("typed");
    QTest::addColumn<int>("typedPosition");
    QTest::addColumn<int>("dragged");
    QTest::addColumn<double>("draggedValue");

    // A default between two slider steps sits on the lower one, and the reset button takes the
    // default the box shows.
    QTest::newRow("value row truncates")
        << ValueRow << 0.0 << 100.0 << 58.8235 << 1 << 1.0 << 58.8 << 588 << 25.5 << 255 << 333 << 33.3;
    // With the range starting at 5, the default sits at (50 - 5) / 145 * 1000 = 310.3, so 310.
    // Slider position 0 gives 5 and not 0.
    QTest::newRow("value row off zero")
        << ValueRow << 5.0 << 150.0 << 50.0 << 0 << 1.0 << 50.0 << 310 << 150.0 << 1000 << 0 << 5.0;
    // The slider works on the gamma root: (100 / 10000) ^ (1 / 2.5) * 1000 = 158.5 gives 158, and
    // 400 gives 275.9, so 276. Back again, 0.5 ^ 2.5 * 10000 = 1767.77.
    QTest::newRow("curved gamma 2.5")
        << CurvedRow << 0.0 << 10000.0 << 100.0 << 2 << 2.5 << 100.0 << 158 << 400.0 << 276 << 500 << 1767.77;
    // With gamma 1 the curved row is a plain linear one: 0.33 sits at 330, and 250 gives 0.25.
    QTest::newRow("curved linear") << CurvedRow << 0.0 << 1.0 << 0.5 << 2 << 1.0 << 0.5 << 500 << 0.33 << 330
                                   << 250 << 0.25;
    // With no decimals the box shows 59, but the slider starts at 588, from the unrounded 58.8235
    // and not from the 59 on show, which would be 590.
    QTest::newRow("jitter row") << JitterRowKind << 0.0 << 100.0 << 58.8235 << 0 << 1.0 << 59.0 << 588 << 12.0
                                << 120 << 250 << 25.0;
}

// Builds one row of the given kind on a page of its own, then moves it from the box and from the
// slider. The other side must follow each time, and settingsChanged must come once and not once
// per widget.
void TestBrushPanel::rowsMapValuesAndSliderBothWays() {
    QFETCH(RowKind, kind);
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(double, def);
    QFETCH(int, decimals);
    QFETCH(double, gamma);
    QFETCH(double, shown);
    QFETCH(int, startPosition);
    QFETCH(double, typed);
    QFETCH(int, typedPosition);
    QFETCH(int, dragged);
    QFETCH(double, draggedValue);

    ProbePanel& p = panel();
    QWidget page;
    auto* layout = new QVBoxLayout(&page);
    QDoubleSpinBox* spin = nullptr;
    // Stays null except for the jitter row, the one kind that comes with a per-stroke check box;
    // the last block of the test depends on that.
    QCheckBox* perStroke = nullptr;
    switch (kind) {
    case ValueRow:
        spin = p.addValueRow(layout, QStringLiteral("Row:"), min, max, def, decimals, 1.0);
        break;
    case CurvedRow:
        spin = p.addCurvedValueRow(layout, QStringLiteral("Row:"), min, max, def, decimals, 1.0,
                                   QStringLiteral(" px"), QStringLiteral("tip"), gamma);
        QCOMPARE(spin->suffix(), QStringLiteral(" px"));
        QCOMPARE(spin->toolTip(), QStringLiteral("tip"));
        QCOMPARE(spin->property("_slider_gamma").toDouble(), gamma);
        break;
    case JitterRowKind: {
        const BrushPanel::JitterRow row = p.addJitterRow(layout, QStringLiteral("Jit:"), min, max, def,
                                                         decimals, 1.0, QString(), QString());
        spin = row.spin;
        perStroke = row.perStroke;
        QCOMPARE(perStroke->text(), QStringLiteral("S"));
        QCOMPARE(perStroke->maximumWidth(), 28);
        break;
    }
    }
    QVERIFY(spin);
    auto* slider = buddyOf<QSlider>(spin, "_buddy_slider");
    QVERIFY(slider);
    // The travel is 0 to 1000 whatever the row's range, so the range ends have to be kept
    // separately, as the properties checked next.
    QCOMPARE(slider->minimum(), 0);
    QCOMPARE(slider->maximum(), 1000);
    QCOMPARE(spin->property("_range_min").toDouble(), min);
    QCOMPARE(spin->property("_range_max").toDouble(), max);
    QCOMPARE(spin->value(), shown);
    QCOMPARE(slider->value(), startPosition);
    auto* reset = buddyOf<QToolButton>(spin, "_buddy_reset");
    // The jitter row does have a caption and a reset button, but does not publish them as
    // companions. This is why disabling such a row leaves both of them alone.
    if (kind == JitterRowKind) {
        QVERIFY(!reset);
        QVERIFY(!buddyOf<QLabel>(spin, "_buddy_label"));
    } else {
        QVERIFY(reset);
        QVERIFY(showsDefaultLook(reset));
        QCOMPARE(buddyOf<QLabel>(spin, "_buddy_label")->text(), QStringLiteral("Row:"));
    }

    // One settingsChanged per edit, from whichever side the painter moved.
    QSignalSpy changed(&p, &BrushPanel::settingsChanged);
    // The slider follows the typed value without reporting a change of its own; otherwise the
    // count would be 2.
    spin->setValue(typed);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(slider->value(), typedPosition);
    // The default that counts is the one on show: 58.8 in the first row, not 58.8235. No row types
    // its own default, so the grey look has to go here.
    if (reset)
        QCOMPARE(showsDefaultLook(reset), qAbs(typed - shown) < 1e-9);

    changed.clear();
    slider->setValue(dragged);
    QCOMPARE(changed.count(), 1);
    // The box rounds what the slider asks for to its own decimals, so 1767.7669 compares as
    // 1767.77.
    QCOMPARE(spin->value(), draggedValue);
    if (reset) // the box moved with its signals blocked; settingsChanged refreshes the look
        QVERIFY(!showsDefaultLook(reset));

    if (perStroke) {
        changed.clear();
        perStroke->setChecked(true);
        QCOMPARE(changed.count(), 1);
    }
}

void TestBrushPanel::sliderPositionRoundsHalvesAwayFromZero_data() {
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<double>("gamma");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("position");
    // Both ends are equal, so there is no width to divide by; the position is defined as 0.
    QTest::newRow("no width") << 3.0 << 3.0 << 1.0 << 3.0 << 0;
    // 10 / 4000 * 1000 is exactly 2.5. Rounding halves to the even number would give 2, so this
    // row fixes the direction.
    QTest::newRow("a half step rounds up") << 0.0 << 4000.0 << 1.0 << 10.0 << 3;
    // 9.99 lands at 2.4975, just short of the half, and goes down.
    QTest::newRow("just under a half") << 0.0 << 4000.0 << 1.0 << 9.99 << 2;
    // Values outside the range are held at the ends: here (2 - 10) / 10 would be -0.8 of the
    // travel, and the next row would be at 1.5.
    QTest::newRow("below the range") << 10.0 << 20.0 << 1.0 << 2.0 << 0;
    QTest::newRow("above the range") << 10.0 << 20.0 << 1.0 << 25.0 << 1000;
    QTest::newRow("gamma bends the low end") << 0.0 << 10000.0 << 2.5 << 100.0 << 158;
    // The full share of the range is 1, and 1 to any power is 1, so the curve leaves the ends
    // where they are.
    QTest::newRow("gamma keeps the ends") << 0.0 << 10000.0 << 2.5 << 10000.0 << 1000;
}

void TestBrushPanel::sliderPositionRoundsHalvesAwayFromZero() {
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(double, gamma);
    QFETCH(double, value);
    QFETCH(int, position);
    // The function is static and needs no panel; the numbers in the row are all it works from.
    QCOMPARE(BrushPanel::sliderPositionFor(min, max, gamma, value), position);
}

void TestBrushPanel::aRangeOfNoWidthLeavesTheSlider() {
    ProbePanel& p = panel();
    QWidget page;
    auto* layout = new QVBoxLayout(&page);
    QDoubleSpinBox* spin = p.addValueRow(layout, QStringLiteral("Row:"), 0, 100, 30, 0, 1);
    auto* slider = buddyOf<QSlider>(spin, "_buddy_slider");
    QCOMPARE(slider->value(), 300);
    QSignalSpy valueChanged(spin, &QDoubleSpinBox::valueChanged);
    // The box must move from 30 to 50 to fit the range, but a range of no width has no position to
    // offer, so the slider keeps its 300. No valueChanged goes out, as a change of range is not an
    // edit.
    BrushPanel::setSpinRange(spin, 50, 50);
    QCOMPARE(spin->value(), 50.0);
    QCOMPARE(slider->value(), 300);
    QCOMPARE(valueChanged.count(), 0);
    // Reversed ends are swapped, and the slider follows a real range again.
    BrushPanel::setSpinRange(spin, 100, 0);
    QCOMPARE(spin->minimum(), 0.0);
    QCOMPARE(spin->maximum(), 100.0);
    // The value stayed at 50, which is half of 0 to 100 again, so the slider goes to 500.
    QCOMPARE(slider->value(), 500);
    QCOMPARE(valueChanged.count(), 0);
}

void TestBrushPanel::enablingARowReachesOnlyItsBuddies() {
    ProbePanel& p = panel();
    QWidget page;
    auto* layout = new QVBoxLayout(&page);
    QDoubleSpinBox* value = p.addValueRow(layout, QStringLiteral("Value:"), 0, 1, 0.5, 2, 0.1);
    const BrushPanel::JitterRow jitter =
        p.addJitterRow(layout, QStringLiteral("Jit:"), 0, 100, 0, 0, 1, QStringLiteral("%"), QString());
    // The jitter row's caption and reset are the first label and tool button of its layout.
    QLayout* jitterLayout = layout->itemAt(1)->layout();
    auto* jitterLabel = qobject_cast<QLabel*>(jitterLayout->itemAt(0)->widget());
    auto* jitterReset = qobject_cast<QToolButton*>(jitterLayout->itemAt(3)->widget());
    QVERIFY(jitterLabel && jitterReset);

    // A value row publishes its slider, caption and reset button, so all three go grey along with
    // the box.
    BrushPanel::setRowEnabled(value, false);
    for (QWidget* w : {static_cast<QWidget*>(value), buddyOf<QWidget>(value, "_buddy_slider"),
                       buddyOf<QWidget>(value, "_buddy_label"), buddyOf<QWidget>(value, "_buddy_reset")})
        QVERIFY(!w->isEnabled());

    // Here the slider is the one companion the box knows of, so the caption and reset button
    // fetched from the layout stay enabled.
    BrushPanel::setRowEnabled(jitter.spin, false);
    QVERIFY(!jitter.spin->isEnabled());
    QVERIFY(!buddyOf<QSlider>(jitter.spin, "_buddy_slider")->isEnabled());
    QVERIFY(jitterLabel->isEnabled());
    QVERIFY(jitterReset->isEnabled());

    BrushPanel::setRowEnabled(value, true);
    // The narrower call, checked on a row that has all its companions. The row is switched on
    // again first, so a caption or reset button still grey from before cannot blur the result.
    BrushPanel::setSpinAndSliderEnabled(value, false);
    QVERIFY(!value->isEnabled());
    QVERIFY(!buddyOf<QSlider>(value, "_buddy_slider")->isEnabled());
    QVERIFY(buddyOf<QLabel>(value, "_buddy_label")->isEnabled());
    QVERIFY(buddyOf<QToolButton>(value, "_buddy_reset")->isEnabled());
}

void TestBrushPanel::sizeLimitNarrowsTheRowSilently() {
    ProbePanel& p = panel();
    QDoubleSpinBox* size = p.tipControls().size;
    auto* slider = buddyOf<QSlider>(size, "_buddy_slider");
    const BrushPanel::LimitRow& limit = p.limitRow(BrushPanel::SizeLimit);
    QCOMPARE(limit.min->value(), 12.0);
    QCOMPARE(limit.max->value(), 18.0);
    QVERIFY(!limit.min->isEnabled() && !limit.max->isEnabled());
    // The limit's 12 to 18 does not hold while its box is unchecked, so a size of 250 may stand
    // outside it.
    QCOMPARE(size->value(), 250.0);

    QSignalSpy sizeChanged(size, &QDoubleSpinBox::valueChanged);
    QSignalSpy changed(&p, &BrushPanel::settingsChanged);
    limit.check->setChecked(true);
    QVERIFY(limit.min->isEnabled() && limit.max->isEnabled());
    // Switching the limit on pulls 250 down to 18, the nearest allowed value. The size box itself
    // stays silent, and the one settingsChanged reports the check box.
    QCOMPARE(size->value(), 18.0);
    QCOMPARE(sizeChanged.count(), 0);
    QCOMPARE(changed.count(), 1);
    // The position is worked out over the narrowed range, where 18 is the upper end: (18 - 12) /
    // (18 - 12) gives the full 1000.
    QCOMPARE(slider->value(), 1000);
    QCOMPARE(size->property("_range_min").toDouble(), 12.0);
    QCOMPARE(size->property("_range_max").toDouble(), 18.0);

    // The travel still spans the built range: half way asks for 1500.5, the box holds 18.
    slider->setValue(500);
    QCOMPARE(size->value(), 18.0);
    QCOMPARE(size->maximum(), 18.0);

    // Releasing the limit brings back the range of 1 to 3000 but not the old 250: the clamped 18
    // is now the value.
    limit.check->setChecked(false);
    QCOMPARE(size->minimum(), 1.0);
    QCOMPARE(size->maximum(), 3000.0);
    QCOMPARE(size->value(), 18.0);
    QCOMPARE(sizeChanged.count(), 0);
}

// The end just typed wins and the other one is moved to meet it. The limited control's range
// follows the pair.
void TestBrushPanel::limitEndsNeverCross_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("editMin");
    QTest::addColumn<double>("typed");
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<double>("rangeMin");
    QTest::addColumn<double>("rangeMax");
    // A minimum of 40 lies above the maximum of 18, so the maximum is raised and the range closes
    // to 40 to 40.
    QTest::newRow("size min above max")
        << int(BrushPanel::SizeLimit) << true << 40.0 << 40.0 << 40.0 << 40.0 << 40.0;
    // The opposite way: a maximum of 5 lies below the minimum of 12, so the minimum comes down to
    // 5.
    QTest::newRow("size max below min")
        << int(BrushPanel::SizeLimit) << false << 5.0 << 5.0 << 5.0 << 5.0 << 5.0;
    QTest::newRow("opacity max below min")
        << int(BrushPanel::OpacityLimit) << false << 0.05 << 0.05 << 0.05 << 0.05 << 0.05;
    // 0.7 is still below the maximum of 1.0, so nothing has to be pushed along.
    QTest::newRow("hardness min inside")
        << int(BrushPanel::HardnessLimit) << true << 0.7 << 0.7 << 1.0 << 0.7 << 1.0;
}

void TestBrushPanel::limitEndsNeverCross() {
    QFETCH(int, kind);
    QFETCH(bool, editMin);
    QFETCH(double, typed);
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(double, rangeMin);
    QFETCH(double, rangeMax);
    ProbePanel& p = panel();
    const BrushPanel::LimitRow& limit = p.limitRow(BrushPanel::LimitKind(kind));
    limit.check->setChecked(true);
    // Set up after the limit was switched on, so the check box's own change is not in the count.
    // The edit must give one signal even when both ends move.
    QSignalSpy changed(&p, &BrushPanel::settingsChanged);
    (editMin ? limit.min : limit.max)->setValue(typed);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(limit.min->value(), min);
    QCOMPARE(limit.max->value(), max);
    const BrushPanel::TipControls& t = p.tipControls();
    // Picks the control the limit narrows; a kind that is not size, opacity or flow ends at
    // hardness.
    QDoubleSpinBox* target = kind == BrushPanel::SizeLimit      ? t.size
                             : kind == BrushPanel::OpacityLimit ? t.opacity
                             : kind == BrushPanel::FlowLimit    ? t.flow
                                                                : t.hardness;
    QCOMPARE(target->minimum(), rangeMin);
    QCOMPARE(target->maximum(), rangeMax);
}

// Smudge with nothing to pick up would paint nothing: choosing it fills an empty Blending.
void TestBrushPanel::choosingSmudgeAnnouncesTheType() {
    ProbePanel& p = panel();
    QDoubleSpinBox* blending = p.blendControls().blending;
    QCOMPARE(blending->value(), 0.0);
    QSignalSpy types(&p, &BrushPanel::brushTypeChanged);
    QSignalSpy changed(&p, &BrushPanel::settingsChanged);
    // The Type list runs Brush, Eraser, Smudge, so index 2 is Smudge.
    p.tipControls().type->setCurrentIndex(2);
    QCOMPARE(types.count(), 1);
    QCOMPARE(qvariant_cast<BrushType>(types.at(0).at(0)), BrushType::Smudge);
    QCOMPARE(blending->value(), 1.0);
    QCOMPARE(changed.count(), 2); // the Blending row, then the Type combo
    p.tipControls().type->setCurrentIndex(1);
    QCOMPARE(qvariant_cast<BrushType>(types.at(1).at(0)), BrushType::Eraser);

    // A Blending the painter chose stays.
    blending->setValue(0.4);
    // The type stood at Eraser, so this is a real change; a combo box emits nothing when given the
    // index it already has.
    p.tipControls().type->setCurrentIndex(2);
    QCOMPARE(blending->value(), 0.4);

    // A preset applied as Smudge with Blending 0 keeps its 0.
    BrushPreset smudge;
    smudge.brushType = BrushType::Smudge;
    smudge.blending = 0.0f;
    // Back to Brush, so that applying the preset has to move the list. That step is announced too,
    // which is why the spy is cleared after it.
    p.tipControls().type->setCurrentIndex(0);
    types.clear();
    p.applyPresetToControls(smudge);
    QCOMPARE(p.tipControls().type->currentIndex(), 2);
    QCOMPARE(blending->value(), 0.0);
    // Applying a preset must not look like the painter choosing a type; the announcement is what
    // the painter's choice brings.
    QCOMPARE(types.count(), 0);
}

// Falloff belongs to the computed tips, Round and Square, and the shape picker to the image tips,
// Stamp and Textured. In each row exactly one of the two is enabled.
void TestBrushPanel::falloffAndTipShapeFollowTheTip_data() {
    QTest::addColumn<int>("tip");
    QTest::addColumn<bool>("falloff");
    QTest::addColumn<bool>("picker");
    QTest::newRow("Round") << 0 << true << false;
    QTest::newRow("Square") << 1 << true << false;
    QTest::newRow("Stamp") << 2 << false << true;
    QTest::newRow("Textured") << 3 << false << true;
}

void TestBrushPanel::falloffAndTipShapeFollowTheTip() {
    QFETCH(int, tip);
    QFETCH(bool, falloff);
    QFETCH(bool, picker);
    ProbePanel& p = panel();
    const BrushPanel::TipControls& t = p.tipControls();
    // Leave the row first, so every row shows a change.
    t.tip->setCurrentIndex(tip < 2 ? 2 : 0);
    // Set up after the tip was moved away, so the single signal counted is that of the step under
    // test.
    QSignalSpy changed(&p, &BrushPanel::settingsChanged);
    t.tip->setCurrentIndex(tip);
    QCOMPARE(changed.count(), 1);
    for (QWidget* w :
         {static_cast<QWidget*>(t.falloff), buddyOf<QWidget>(t.falloff, "_buddy_slider"),
          buddyOf<QWidget>(t.falloff, "_buddy_label"), buddyOf<QWidget>(t.falloff, "_buddy_reset")})
        QCOMPARE(w->isEnabled(), falloff);
    QCOMPARE(t.stampButton->isEnabled(), picker);
    QCOMPARE(t.stampLabel->isEnabled(), picker);
    // The stamps can be managed with any of the four tips; the forced round tip below is what
    // takes this button away.
    QVERIFY(t.manageStamps->isEnabled());

    // A forced hard round tip takes every tip-shape button away.
    p.setForceHardRound(true);
    // Called after the flag is set, so that the controls are worked out again from the forced
    // state.
    p.updateTipShapeControls();
    QVERIFY(!t.stampButton->isEnabled());
    QVERIFY(!t.stampLabel->isEnabled());
    QVERIFY(!t.manageStamps->isEnabled());
}

void TestBrushPanel::coatStrengthShowsOnlyForOneCoat_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("shown");
    QTest::newRow("Normal") << int(BlendMode::Normal) << false;
    QTest::newRow("One Coat") << int(BlendMode::OneCoat) << true;
    QTest::newRow("Multiply") << int(BlendMode::Multiply) << false;
}

void TestBrushPanel::coatStrengthShowsOnlyForOneCoat() {
    QFETCH(int, mode);
    QFETCH(bool, shown);
    ProbePanel& p = panel();
    const BrushPanel::TipControls& t = p.tipControls();
    // Hidden from the start, and One Coat listed once, under "Stroke" first.
    QVERIFY(t.coatStrengthRow->isHidden());
    QVERIFY(t.oneCoatHint->isHidden());
    // Heading rows carry no data, and toInt() on an empty value gives 0. Without the isValid()
    // test such a row could pass for a mode whose number is 0.
    int oneCoatRows = 0;
    for (int i = 0; i < t.blend->count(); ++i)
        oneCoatRows +=
            t.blend->itemData(i).isValid() && t.blend->itemData(i).toInt() == int(BlendMode::OneCoat);
    QCOMPARE(oneCoatRows, 1);
    QVERIFY(t.blend->findData(int(BlendMode::OneCoat)) < t.blend->findData(int(BlendMode::Normal)));

    // Normal is selected from the start, so choosing it again would emit nothing and the count of
    // 1 would fail.
    if (mode != int(BlendMode::Normal)) {
        QSignalSpy changed(&p, &BrushPanel::settingsChanged);
        t.blend->setCurrentIndex(t.blend->findData(mode));
        QCOMPARE(changed.count(), 1);
    }
    QCOMPARE(BrushPanel::currentBlendModeOf(t.blend), mode);
    // The panel is never shown, so isVisible() would be false in every row. isHidden() tells what
    // the row itself was told.
    QCOMPARE(!t.coatStrengthRow->isHidden(), shown);
    QCOMPARE(!t.oneCoatHint->isHidden(), shown);
    // The row widget holds the whole row.
    QVERIFY(t.coatStrengthRow->isAncestorOf(t.coatStrength));
    QVERIFY(t.coatStrengthRow->isAncestorOf(buddyOf<QWidget>(t.coatStrength, "_buddy_label")));
}

void TestBrushPanel::wetEdgesOffGreysOnlyTheEditors() {
    ProbePanel& p = panel();
    const BrushPanel::TipControls& t = p.tipControls();
    // The two halves of a row are asked about separately, because switching wet edges off greys
    // the box and slider and leaves the caption and reset button enabled.
    const auto editorsEnabled = [](QDoubleSpinBox* spin) {
        return spin->isEnabled() && buddyOf<QSlider>(spin, "_buddy_slider")->isEnabled();
    };
    const auto captionAndResetEnabled = [](QDoubleSpinBox* spin) {
        return buddyOf<QLabel>(spin, "_buddy_label")->isEnabled() &&
               buddyOf<QToolButton>(spin, "_buddy_reset")->isEnabled();
    };
    for (QDoubleSpinBox* spin : {t.wetFill, t.wetEdgeSize}) {
        QVERIFY(!spin->isEnabled());
        QVERIFY(!buddyOf<QSlider>(spin, "_buddy_slider")->isEnabled());
        QVERIFY(captionAndResetEnabled(spin));
    }
    QSignalSpy changed(&p, &BrushPanel::settingsChanged);
    t.wetEdges->setChecked(true);
    QCOMPARE(changed.count(), 1);
    // Both values are changed while the editors are enabled, so that the end of the test can show
    // that switching off keeps them and does not reset them.
    t.wetFill->setValue(30);
    t.wetEdgeSize->setValue(100);
    QVERIFY(editorsEnabled(t.wetFill) && editorsEnabled(t.wetEdgeSize));
    t.wetEdges->setChecked(false);
    for (QDoubleSpinBox* spin : {t.wetFill, t.wetEdgeSize}) {
        QVERIFY(!spin->isEnabled());
        QVERIFY(!buddyOf<QSlider>(spin, "_buddy_slider")->isEnabled());
        QVERIFY(captionAndResetEnabled(spin));
    }
    QCOMPARE(t.wetFill->value(), 30.0);
    QCOMPARE(t.wetEdgeSize->value(), 100.0);
}

void TestBrushPanel::altDragStartsFromTheStoredDefault() {
    // Stored before the first call of panel(), because the choice is read when the panel is built;
    // the stored 9 comes out as the Hardness entry.
    AppSettings::instance().settings.setValue(QStringLiteral("input/defaultDragAxisAttribute"), 9);
    ProbePanel& p = panel();
    QCOMPARE(p.altDragCombo()->currentText(), QStringLiteral("Hardness"));
    QVERIFY(p.altDragLimit()->isChecked());
    // Taking the start value from the settings is not an edit, whereas the two changes below are
    // reported.
    QVERIFY(!p.unsavedEdits());
    QSignalSpy changed(&p, &BrushPanel::settingsChanged);
    p.altDragCombo()->setCurrentIndex(0);
    p.altDragLimit()->setChecked(false);
    QCOMPARE(changed.count(), 2);
}

void TestBrushPanel::manageButtonAsksForTheStampsPanel() {
    ProbePanel& p = panel();
    QSignalSpy asked(&p, &BrushPanel::manageStampsRequested);
    QSignalSpy changed(&p, &BrushPanel::settingsChanged);
    p.tipControls().manageStamps->click();
    QCOMPARE(asked.count(), 1);
    // The button and a direct call of the slot must ask in the same way. Neither changes the
    // brush, so settingsChanged stays at 0.
    p.onManageStamps();
    QCOMPARE(asked.count(), 2);
    QCOMPARE(changed.count(), 0);
}

void TestBrushPanel::theFirstEditLightsUpdateAndSaveAs() {
    ProbePanel& p = panel();
    QVERIFY(p.updateButton()->styleSheet().isEmpty());
    // Nothing written while a preset is applied counts as an edit.
    p.setApplyingPreset(true);
    p.tipControls().size->setValue(40);
    // Lowered before the next edit, since while it is up a changed control does not count as
    // unsaved.
    p.setApplyingPreset(false);
    QVERIFY(!p.unsavedEdits());
    QVERIFY(p.saveAsButton()->styleSheet().isEmpty());

    p.tipControls().flipX->setChecked(true);
    QVERIFY(p.unsavedEdits());
    // Both ways of keeping the edit light up alike; Import and Delete do not keep it, so they stay
    // plain.
    for (QPushButton* b : {p.updateButton(), p.saveAsButton()})
        QCOMPARE(
            b->styleSheet(),
            QStringLiteral("QPushButton { background-color: #ca2d00; color: #ffffff; font-weight: bold; }"));
    QVERIFY(p.importButton()->styleSheet().isEmpty());
    QVERIFY(p.deleteButton()->styleSheet().isEmpty());
}

void TestBrushPanel::viewModeIsClampedAndStored() {
    QSettings& store = AppSettings::instance().settings;
    // The list ends at index 3, List, so the stored 7 is brought down to that. It must be in the
    // store before the panel is built.
    store.setValue(QStringLiteral("brush/browserViewMode"), 7);
    ProbePanel& p = panel();
    QCOMPARE(p.viewModeCombo()->currentText(), QStringLiteral("List"));
    // The list already stands at 3, and choosing 3 again would emit nothing and store nothing.
    // Going to 0 first makes both writes real.
    p.viewModeCombo()->setCurrentIndex(0);
    QCOMPARE(store.value(QStringLiteral("brush/browserViewMode")).toInt(), 0);
    p.viewModeCombo()->setCurrentIndex(3);
    QCOMPARE(store.value(QStringLiteral("brush/browserViewMode")).toInt(), 3);
    QCOMPARE(AppSettings::instance().brushBrowserViewMode(), 3);
}

void TestBrushPanel::escapeClearsTheSearchOnlyWhenItHasText() {
    ProbePanel& p = panel();
    QLineEdit* search = p.searchEdit();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // With an empty box the filter returns false, so Escape goes on to whatever else uses it.
    QVERIFY(!p.eventFilter(search, &escape));

    search->setText(QStringLiteral("soft"));
    // True means consumed: the filter cleared the text itself and the box never gets the key.
    QVERIFY(p.eventFilter(search, &escape));
    QVERIFY(search->text().isEmpty());

    // Other keys and other widgets are not the filter's.
    search->setText(QStringLiteral("soft"));
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QVERIFY(!p.eventFilter(search, &letter));
    // The same Escape with text in the box, but sent for another widget: the filter looks at who
    // gets the key as well as at the key.
    QVERIFY(!p.eventFilter(p.presetBrowser(), &escape));
    QCOMPARE(search->text(), QStringLiteral("soft"));

    // Through the real road the key never reaches the box.
    QTest::keyClick(search, Qt::Key_Escape);
    QVERIFY(search->text().isEmpty());
}

void TestBrushPanel::searchFilterWaitsForTheTyping() {
    ProbePanel& p = panel();
    // A single shot of 150 ms, so the filter is stored after a pause and not for each letter.
    QVERIFY(p.searchTimer()->isSingleShot());
    QCOMPARE(p.searchTimer()->interval(), 150);
    QTest::keyClicks(p.searchEdit(), QStringLiteral(" soft "));
    // The keys came without a turn of the event loop: nothing is stored per key.
    QVERIFY(p.searchFilter().isEmpty());
    QVERIFY(p.searchTimer()->isActive());
    // The blanks typed around the word are trimmed before it is stored.
    QTRY_COMPARE(p.searchFilter(), QStringLiteral("soft"));
    QVERIFY(!p.searchTimer()->isActive());
    // The same words again with other blanks change nothing.
    p.searchEdit()->setText(QStringLiteral("soft  "));
    // The filter already reads "soft", so comparing at once would prove nothing. The test waits
    // for the timer to run out first.
    QTRY_VERIFY(!p.searchTimer()->isActive());
    QCOMPARE(p.searchFilter(), QStringLiteral("soft"));
}

void TestBrushPanel::aPressTellsWhetherTheLibraryHasFocus() {
    ProbePanel& p = panel();
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    // The panel is never shown itself, so the browser is lent to a visible host, which gives its
    // widgets a real size and place to be pressed at.
    layout->addWidget(p.presetBrowser());
    host.resize(260, 400);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));

    QWidget* viewport = p.presetScroll()->viewport();
    test::sendMouse(viewport, QEvent::MouseButtonPress, QPointF(20, 20), Qt::LeftButton, Qt::LeftButton);
    test::sendMouse(viewport, QEvent::MouseButtonRelease, QPointF(20, 20), Qt::LeftButton, Qt::NoButton);
    QVERIFY(p.libraryFocus());

    // The press is only watched, never taken: the box still moves its cursor to it.
    QLineEdit* search = p.searchEdit();
    search->setText(QStringLiteral("soft"));
    // setText() leaves the cursor after the fourth letter, so the 0 at the end can have come from
    // the press alone.
    QCOMPARE(search->cursorPosition(), 4);
    test::sendMouse(search, QEvent::MouseButtonPress, QPointF(1, 5), Qt::LeftButton, Qt::LeftButton);
    test::sendMouse(search, QEvent::MouseButtonRelease, QPointF(1, 5), Qt::LeftButton, Qt::NoButton);
    QVERIFY(!p.libraryFocus());
    QCOMPARE(search->cursorPosition(), 0);
}

QTEST_MAIN(TestBrushPanel)
#include "test_brush_panel.moc"
