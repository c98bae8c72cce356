// The on-canvas slider on a plain widget standing in for the canvas (offscreen): geometry and
// value mapping, syncing from the brush and lasso paint, its stored keys, pointer handling,
// colour lanes and ramps, lane sets on a real store, and the lane menu.
#include "brush/brush_settings.h"
#include "support/test_settings.h"
#include "support/widget_events.h"
#include "tools/lasso_paint_settings.h"
#include "ui/modal_answer.h"
#include "ui/overlays/lane_sets.h"
#include "ui/overlays/overlay_manager.h"
#include "ui/overlays/overlay_slider.h"

#include <QActionGroup>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QToolTip>
#include <QtTest>

#include <cmath>
#include <memory>

using namespace vesk;
using A = OverlaySlider::Attr;
using Layout = OverlayPanel::OverlayLayout;

namespace {

// Opens the store afresh on each call. A temporary, as in appStore().setValue(...), is destroyed
// at the end of the statement and writes its change out then, so a slider built on the next line
// can read it.
QSettings appStore() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Quorrin Studios"),
                     QStringLiteral("Vesk Paint"));
}

Layout docked(int edge, float along = 0.5f) {
    Layout l;
    l.edge = edge;
    l.along = along;
    return l;
}

// A canvas-sized stand-in with a manager, and a slider registered on it.
struct Rig {
    // Stored keys under overlay/sliderT are read while the slider is being set up, so a test that
    // needs a certain length or lane list has to write it before building the Rig. Stored lanes
    // then win over the ones passed in here.
    explicit Rig(QList<A> attrs, int edge = OverlayPanel::Left, QSize canvasSize = QSize(900, 600)) {
        canvas = std::make_unique<QWidget>();
        canvas->resize(canvasSize);
        manager = std::make_unique<OverlayManager>(canvas.get());
        slider = new OverlaySlider(QStringLiteral("sliderT"), canvas.get(), attrs);
        manager->add(slider, docked(edge));
        canvas->show();
        // Applies the current mode to the slider once the canvas is shown. A slider with only
        // lasso lanes ends up hidden here, since the rig starts in brush mode.
        slider->updateVisibleForMode();
    }
    // The manager goes first, so nothing is removed from the store; the canvas deletes the slider.
    std::unique_ptr<QWidget> canvas;
    std::unique_ptr<OverlayManager> manager;
    OverlaySlider* slider = nullptr;
};

// The last two arguments follow Qt's mouse events: the button that changed, then the buttons held
// afterwards. A press is left and left, a move is none and left, a release is left and none.
// Points are in the widget's own coordinates, so they shift when the widget itself moves.
void press(QWidget* w, QPoint p) {
    test::sendMouse(w, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
}
void moveTo(QWidget* w, QPoint p) {
    test::sendMouse(w, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton);
}
void release(QWidget* w, QPoint p) {
    test::sendMouse(w, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
}

// A menu as lines: entries by text ("~" before a disabled one, "*" before a checked one),
// "-" for separators, "[text]" for section headers, "> title" and indented entries for submenus.
QStringList menuLines(const QMenu* menu, const QString& indent = QString()) {
    QStringList lines;
    for (const QAction* a : menu->actions()) {
        // Section headers are separators that carry a text, so this test has to come first;
        // otherwise they would be listed as ordinary entries.
        if (a->isSeparator())
            lines << indent + (a->text().isEmpty() ? QStringLiteral("-")
                                                   : QLatin1Char('[') + a->text() + QLatin1Char(']'));
        else if (a->menu()) {
            lines << indent + QStringLiteral("> ") + a->text();
            // The recursion adds two spaces per level, so an entry inside a nested submenu is
            // indented by four.
            lines << menuLines(a->menu(), indent + QStringLiteral("  "));
        } else
            lines << indent + (a->isEnabled() ? QString() : QStringLiteral("~")) +
                         (a->isChecked() ? QStringLiteral("*") : QString()) + a->text();
    }
    return lines;
}

// Looks at direct children only and returns null if none has exactly this title. Nested submenus
// are reached by calling it again on the result. Titles can include the name of the lane under the
// pointer, as in "Control (Flow lane)".
QMenu* submenu(QMenu* menu, const QString& title) {
    for (QAction* a : menu->actions())
        if (a->menu() && a->text() == title)
            return a->menu();
    return nullptr;
}

// Separators are skipped so that a section header with the same text is never taken for an entry.
// Returns null when nothing matches.
QAction* entry(QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions())
        if (!a->isSeparator() && a->text() == text)
            return a;
    return nullptr;
}

// The entries of a submenu that are plain actions, in order.
QStringList entryTexts(QMenu* menu) {
    QStringList out;
    for (QAction* a : menu->actions())
        if (!a->isSeparator() && !a->menu())
            out << a->text();
    return out;
}

// Answers the next text input with `text` (or cancels), counting the dialogs it saw.
std::unique_ptr<QTimer> answerText(const QString& text, int* seen = nullptr, QString* initial = nullptr) {
    // The capture by value keeps the text and both pointers usable after this function returns.
    // The caller has to hold the returned timer in a named variable across the call that opens the
    // dialog; a discarded result would be destroyed at once and nothing would answer.
    return test::answerModal<QInputDialog>([=](QInputDialog* d) {
        if (seen)
            ++*seen;
        // Read before the answer is set, since setTextValue() replaces the text the dialog opened
        // with.
        if (initial)
            *initial = d->textValue();
        d->setTextValue(text);
        d->accept();
    });
}

std::unique_ptr<QTimer> answerBox(QMessageBox::StandardButton button, QString* text = nullptr,
                                  QString* title = nullptr) {
    // Text and title are copied before the click, because the click closes the box. The box must
    // offer the requested button: QMessageBox::button() returns null for one it does not have.
    return test::answerModal<QMessageBox>([=](QMessageBox* box) {
        if (text)
            *text = box->text();
        if (title)
            *title = box->windowTitle();
        box->button(button)->click();
    });
}

// A bare lane for the static functions, which need no widget. t is the position on the track from
// 0 to 1, and min and max are the values that its two ends stand for.
OverlaySlider::Lane lane(A attr, float t, float min = 0.0f, float max = 1.0f) {
    OverlaySlider::Lane l;
    l.attr = attr;
    l.t = t;
    l.min = min;
    l.max = max;
    return l;
}

const OverlaySlider::Lane& laneOf(const OverlaySlider& s, int i) {
    return s.lanes()[size_t(i)];
}

} // namespace

class TestOverlaySlider : public QObject {
    Q_OBJECT
private slots:
    // Registered so that QSignalSpy can record the enum when a signal carries it, and value<A>()
    // can take it back out of the recorded arguments.
    void initTestCase() { qRegisterMetaType<vesk::OverlaySlider::Attr>(); }
    // Every test function (and row) on a fresh store of its own.
    void init() { store_ = std::make_unique<test::ScopedSettingsStore>(); }
    void cleanup() { store_.reset(); }

    void attributeNamesAndModes_data();
    void attributeNamesAndModes();
    void laneAt_data();
    void laneAt();
    void laneTrackRect_data();
    void laneTrackRect();
    void sizeLaneIsLogarithmic();
    void syncFromBrush_data();
    void syncFromBrush();
    void rangeWithMinAtOrAboveMax();
    void lassoLanesRoundTrip_data();
    void lassoLanesRoundTrip();
    void valueText_data();
    void valueText();

    void loadExtraLanes_data();
    void loadExtraLanes();
    void loadExtraLength_data();
    void loadExtraLength();
    void saveLoadRoundTrip();
    void fitToParentKeepsPreferredLength();

    void pressAlongThirtySetsEnd_data();
    void pressAlongThirtySetsEnd();
    void lengthHandleDragsLength();
    void dragHandleMovesPanel();
    void dragPastEndsClampsAndGoesQuiet();
    void removeLastLaneRefused();
    void visibleForModesOfLanes();
    void dropOnRightEdgeTurnsUpright();

    void colourCacheKeepsHueAndSaturation();
    void colourDragsAndAlpha();
    void rampLengthFollowsSlider_data();
    void rampLengthFollowsSlider();
    void rampPixelsMatchColourAt();

    void laneSetStorage();
    void laneSetRenameAndOverwrite();
    void laneSetNameWithSlashRefused_data();
    void laneSetNameWithSlashRefused();
    void laneSetDeleteAndReset();

    void menuOneAndTwoLanes();
    void menuBuiltInSetsPerMode_data();
    void menuBuiltInSetsPerMode();
    void menuUserSets();
    void menuControlSameAttributeStillSignals();
    void menuDetachOnThreeLanes();

private:
    std::unique_ptr<test::ScopedSettingsStore> store_;
};

// The attributes are given as numbers because those numbers are what the store holds, so these
// rows also pin the enum's numbering. Valid values run from 0 to 27; one outside gives an empty
// label and glyph and counts as brush mode. Modes are a mask: 1 brush, 2 lasso paint, 3 both.
void TestOverlaySlider::attributeNamesAndModes_data() {
    QTest::addColumn<int>("attr");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("glyph");
    QTest::addColumn<int>("modes");
    QTest::newRow("size") << 0 << "Size"
                          << "S" << 1;
    QTest::newRow("persistence") << 5 << "Persistence"
                                 << "P" << 1;
    QTest::newRow("hue") << 6 << "Hue"
                         << "H" << 3;
    QTest::newRow("lab a") << 13 << "Lab a"
                           << "a" << 3;
    QTest::newRow("lab b") << 14 << "Lab b"
                           << "b" << 3;
    QTest::newRow("hue blend") << 15 << "Hue Blend"
                               << "U" << 1;
    QTest::newRow("lasso opacity") << 16 << "Opacity"
                                   << "O" << 2;
    QTest::newRow("light") << 22 << "Light"
                           << "A" << 2;
    QTest::newRow("pressure min") << 27 << "Pressure Min"
                                  << "M" << 2;
    QTest::newRow("below") << -1 << ""
                           << "" << 1;
    QTest::newRow("above") << 28 << ""
                           << "" << 1;
}

void TestOverlaySlider::attributeNamesAndModes() {
    QFETCH(int, attr);
    QFETCH(QString, label);
    QFETCH(QString, glyph);
    QFETCH(int, modes);
    QCOMPARE(overlaySliderAttrLabel(A(attr)), label);
    QCOMPARE(overlaySliderAttrGlyph(A(attr)), glyph);
    QCOMPARE(overlaySliderAttrModes(A(attr)), modes);
}

// The rows fit lanes 30 px wide after a 4 px margin, with the result held to the lanes that exist.
// For 33, 29 / 30 gives lane 0; for 34, 30 / 30 gives lane 1; 64 gives lane 2. A point at 500
// stays in the last lane and one at -40 in the first.
void TestOverlaySlider::laneAt_data() {
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<int>("across");
    QTest::addColumn<int>("expected");
    for (bool v : {true, false}) {
        const char* o = v ? "vertical" : "horizontal";
        QTest::addRow("%s 0", o) << v << 0 << 0;
        QTest::addRow("%s 33", o) << v << 33 << 0;
        QTest::addRow("%s 34", o) << v << 34 << 1;
        QTest::addRow("%s 64", o) << v << 64 << 2;
        QTest::addRow("%s beyond", o) << v << 500 << 2;
        QTest::addRow("%s negative", o) << v << -40 << 0;
    }
}

void TestOverlaySlider::laneAt() {
    QFETCH(bool, vertical);
    QFETCH(int, across);
    QFETCH(int, expected);
    // The edge decides the orientation: Left makes the slider upright and Top lays it flat. The
    // tested coordinate is therefore x in one case and y in the other, and the 100 along the track
    // has no influence.
    Rig rig({A::Size, A::Opacity, A::Flow}, vertical ? OverlayPanel::Left : OverlayPanel::Top);
    QCOMPARE(rig.slider->isVertical(), vertical);
    const QPoint p = vertical ? QPoint(across, 100) : QPoint(100, across);
    QCOMPARE(rig.slider->laneAt(p), expected);
}

// Across, a track is centred in its 30 px lane after a 4 px margin: 4 + (30 - 8) / 2 = 15 for the
// brush lane and 4 + 30 + (30 - 12) / 2 = 43 for the colour lane. Along, 36 px are kept before the
// track and 20 px after it, so 260 - 56 = 204.
void TestOverlaySlider::laneTrackRect_data() {
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<int>("lane");
    QTest::addColumn<QRect>("expected");
    // Lanes Size, Hue: a brush lane 8 px thick at 15, a colour lane 12 px at 13 + 30; 260 long.
    QTest::newRow("brush vertical") << true << 0 << QRect(15, 36, 8, 204);
    QTest::newRow("colour vertical") << true << 1 << QRect(43, 36, 12, 204);
    QTest::newRow("brush horizontal") << false << 0 << QRect(36, 15, 204, 8);
    QTest::newRow("colour horizontal") << false << 1 << QRect(36, 43, 204, 12);
}

void TestOverlaySlider::laneTrackRect() {
    QFETCH(bool, vertical);
    QFETCH(int, lane);
    QFETCH(QRect, expected);
    Rig rig({A::Size, A::Hue}, vertical ? OverlayPanel::Left : OverlayPanel::Top);
    // With no stored length the slider takes 260, which the expected rectangles depend on.
    QCOMPARE(rig.slider->length(), 260);
    QCOMPARE(rig.slider->laneTrackRect(lane), expected);
    // Lanes stack across: two lanes are 68 px thick.
    QCOMPARE(rig.slider->size(), vertical ? QSize(68, 260) : QSize(260, 68));
}

void TestOverlaySlider::sizeLaneIsLogarithmic() {
    QCOMPARE(OverlaySlider::laneValue(lane(A::Size, 0.0f, 1, 3000)), 1.0f);
    QCOMPARE(OverlaySlider::laneValue(lane(A::Size, 1.0f, 1, 3000)), 3000.0f);
    // A size lane multiplies instead of adding: min * (max / min)^t. Here that is the square root
    // of 3000, about 54.772, shown rounded to 55. A linear lane would give 1500.5 at the same
    // position, as the Opacity check below does.
    const OverlaySlider::Lane mid = lane(A::Size, 0.5f, 1, 3000);
    QVERIFY(std::abs(OverlaySlider::laneValue(mid) - 54.772f) < 0.01f);
    QCOMPARE(OverlaySlider::valueText(mid), QStringLiteral("Size: 55 px"));
    // Opacity maps linearly on the same range.
    QCOMPARE(OverlaySlider::laneValue(lane(A::Opacity, 0.5f, 1, 3000)), 1500.5f);
    // A collapsed range gives its minimum.
    QCOMPARE(OverlaySlider::laneValue(lane(A::Size, 0.7f, 40, 40)), 40.0f);
}

// This is the mapping from value back to position. A size of 100 within 10 to 1000 is half way on
// the logarithmic scale, log 10 / log 100 = 0.5, while an opacity of 0.5 within 0.2 to 0.8 is half
// way linearly. A size of 400 above a maximum of 100 is held at position 1.
void TestOverlaySlider::syncFromBrush_data() {
    QTest::addColumn<int>("attr");
    QTest::addColumn<float>("limitMin");
    QTest::addColumn<float>("limitMax");
    QTest::addColumn<float>("value");
    QTest::addColumn<float>("min");
    QTest::addColumn<float>("max");
    QTest::addColumn<float>("t");
    // Unset limits are -1; the size's floor is 1, a fraction's 0.
    QTest::newRow("size unset") << 0 << -1.0f << -1.0f << 54.7723f << 1.0f << 3000.0f << 0.5f;
    QTest::newRow("size min 0.5") << 0 << 0.5f << -1.0f << 1.0f << 1.0f << 3000.0f << 0.0f;
    QTest::newRow("size limits") << 0 << 10.0f << 1000.0f << 100.0f << 10.0f << 1000.0f << 0.5f;
    QTest::newRow("size above max") << 0 << 10.0f << 100.0f << 400.0f << 10.0f << 100.0f << 1.0f;
    QTest::newRow("opacity unset") << 1 << -1.0f << -1.0f << 0.25f << 0.0f << 1.0f << 0.25f;
    QTest::newRow("opacity limits") << 1 << 0.2f << 0.8f << 0.5f << 0.2f << 0.8f << 0.5f;
    // A limit of 0 counts as set; only -1 means unset. The range collapses to 0 and the position
    // becomes 0 without a division by the empty range.
    QTest::newRow("opacity max 0") << 1 << -1.0f << 0.0f << 0.5f << 0.0f << 0.0f << 0.0f;
    QTest::newRow("flow limits") << 2 << 0.5f << 1.0f << 0.75f << 0.5f << 1.0f << 0.5f;
    QTest::newRow("hardness limits") << 3 << 0.0f << 0.5f << 0.25f << 0.0f << 0.5f << 0.5f;
}

void TestOverlaySlider::syncFromBrush() {
    QFETCH(int, attr);
    QFETCH(float, limitMin);
    QFETCH(float, limitMax);
    QFETCH(float, value);
    QFETCH(float, min);
    QFETCH(float, max);
    QFETCH(float, t);
    BrushSettings s;
    // The rows use attributes 0 to 3, so the default branch is Hardness, which is set through a
    // setter where the others are plain fields. A row for a further attribute would need a case of
    // its own.
    switch (attr) {
    case A::Size:
        s.sizeLimitMin = limitMin;
        s.sizeLimitMax = limitMax;
        s.size = value;
        break;
    case A::Opacity:
        s.opacityLimitMin = limitMin;
        s.opacityLimitMax = limitMax;
        s.opacity = value;
        break;
    case A::Flow:
        s.flowLimitMin = limitMin;
        s.flowLimitMax = limitMax;
        s.flow = value;
        break;
    default:
        s.hardnessLimitMin = limitMin;
        s.hardnessLimitMax = limitMax;
        s.setTipHardness(value);
        break;
    }
    // A colour and a lasso lane beside it keep their defaults.
    OverlaySlider slider(QStringLiteral("s"), nullptr, {A(attr), A::Red, A::LassoFade});
    slider.syncFromBrush(s, 0.0f);
    QCOMPARE(laneOf(slider, 0).min, min);
    QCOMPARE(laneOf(slider, 0).max, max);
    // The position of a size lane goes through logarithms, so it is compared with a tolerance; the
    // ends of the range are compared directly.
    QVERIFY2(std::abs(laneOf(slider, 0).t - t) < 1e-4f, qPrintable(QString::number(laneOf(slider, 0).t)));
    // These lanes show the values a lane has before any sync reaches it: position 0.5 and a
    // maximum of 3000. A sync that touched lanes of another kind would change them.
    for (int i : {1, 2}) {
        QCOMPARE(laneOf(slider, i).t, 0.5f);
        QCOMPARE(laneOf(slider, i).max, 3000.0f);
    }
}

void TestOverlaySlider::rangeWithMinAtOrAboveMax() {
    OverlaySlider slider(QStringLiteral("s"), nullptr, {A::Size, A::Blend, A::BlendPersistence, A::HueBlend});
    BrushSettings s;
    s.sizeLimitMin = 100.0f;
    s.sizeLimitMax = 50.0f; // a crossed pair: the maximum is lifted to the minimum
    s.size = 70.0f;
    s.blending = 0.3f;
    s.persistence = 0.6f;
    // The hue blend is passed beside the brush settings, and the slider holds its own copy. Given
    // 1.5, it keeps 1.
    slider.syncFromBrush(s, 1.5f);
    QCOMPARE(laneOf(slider, 0).min, 100.0f);
    QCOMPARE(laneOf(slider, 0).max, 100.0f);
    // The size of 70 lies below the collapsed range of 100 to 100. Position 0 is the defined
    // result, where the logarithmic formula would have to divide by log 1 = 0.
    QCOMPARE(laneOf(slider, 0).t, 0.0f);
    QCOMPARE(laneOf(slider, 1).t, 0.3f);
    QCOMPARE(laneOf(slider, 2).t, 0.6f);
    // The hue blend is kept clamped.
    QCOMPARE(slider.hueBlend(), 1.0f);
    QCOMPARE(laneOf(slider, 3).t, 1.0f);

    s.sizeLimitMin = 40.0f;
    s.sizeLimitMax = 40.0f;
    s.size = 40.0f;
    slider.syncFromBrush(s, 0.0f);
    QCOMPARE(laneOf(slider, 0).t, 0.0f);
    // The position carries no information in a collapsed range, yet the lane still yields the
    // right size, because its value is then the minimum itself.
    QCOMPARE(OverlaySlider::laneValue(laneOf(slider, 0)), 40.0f);
}

// Lasso ranges belong to the attribute and do not come from limits in the settings. Width, bevel
// size and scale start above 0, while the light direction ends at 359 rather than 360.
void TestOverlaySlider::lassoLanesRoundTrip_data() {
    QTest::addColumn<int>("attr");
    QTest::addColumn<float>("min");
    QTest::addColumn<float>("max");
    QTest::addColumn<float>("value");
    QTest::newRow("opacity") << int(A::LassoOpacity) << 0.0f << 1.0f << 0.4f;
    QTest::newRow("fade") << int(A::LassoFade) << 0.0f << 1.0f << 0.3f;
    QTest::newRow("soften") << int(A::LassoSoften) << 0.0f << 1.0f << 0.6f;
    QTest::newRow("width") << int(A::LassoWidth) << 1.0f << 512.0f << 24.0f;
    QTest::newRow("bevel") << int(A::LassoBevel) << 0.0f << 1.0f << 0.7f;
    QTest::newRow("bevel size") << int(A::LassoBevelSize) << 0.01f << 1.0f << 0.2f;
    QTest::newRow("light") << int(A::LassoLight) << 0.0f << 359.0f << 200.0f;
    QTest::newRow("pickup") << int(A::LassoPickup) << 0.0f << 1.0f << 0.15f;
    QTest::newRow("strength") << int(A::LassoStrength) << 0.0f << 1.0f << 0.8f;
    QTest::newRow("scale") << int(A::LassoScale) << 0.05f << 8.0f << 1.5f;
    QTest::newRow("pressure amount") << int(A::LassoPressureAmount) << 0.0f << 1.0f << 0.45f;
    QTest::newRow("pressure min") << int(A::LassoPressureMin) << 0.0f << 1.0f << 0.35f;
}

void TestOverlaySlider::lassoLanesRoundTrip() {
    QFETCH(int, attr);
    QFETCH(float, min);
    QFETCH(float, max);
    QFETCH(float, value);
    // Every lasso field gets a value of its own, so a lane reading the wrong field shows.
    LassoPaintSettings p;
    p.opacity = 0.91f;
    p.fade = 0.92f;
    p.fadeSmooth = 0.93f;
    p.strokeWidth = 94.0f;
    p.bevel = 0.95f;
    p.bevelSize = 0.96f;
    p.bevelAngle = 97.0f;
    p.pickup = 0.98f;
    p.strength = 0.99f;
    p.textureScale = 6.0f;
    p.pressureAmount = 0.89f;
    p.pressureFloor = 0.88f;
    // The order has to follow the enum from LassoOpacity on, since the row's attribute is turned
    // into an index by subtraction. LassoWidth is 19 and LassoOpacity 16, so index 3 selects
    // strokeWidth. A new lasso attribute needs its field at the matching place.
    float* fields[] = {&p.opacity,  &p.fade,         &p.fadeSmooth,     &p.strokeWidth,
                       &p.bevel,    &p.bevelSize,    &p.bevelAngle,     &p.pickup,
                       &p.strength, &p.textureScale, &p.pressureAmount, &p.pressureFloor};
    *fields[attr - A::LassoOpacity] = value;

    OverlaySlider slider(QStringLiteral("s"), nullptr, {A(attr), A::Size});
    slider.updateLaneRanges(p);
    QCOMPARE(laneOf(slider, 0).min, min);
    QCOMPARE(laneOf(slider, 0).max, max);
    // The tolerance scales with the value, because the ranges differ so much: 200 degrees may be
    // off by 0.02, a pickup of 0.15 only by 0.000015.
    QVERIFY2(std::abs(OverlaySlider::laneValue(laneOf(slider, 0)) - value) < value * 1e-4f,
             qPrintable(QString::number(OverlaySlider::laneValue(laneOf(slider, 0)))));
    // A brush lane is not a lasso lane.
    QCOMPARE(laneOf(slider, 1).t, 0.5f);
}

// Colour lanes have fixed scales and ignore min and max, so their rows pass 0 for both. Hue is t *
// 360, and Lab a and b are -128 + 255 * t, which gives -77 at 0.2. Stroke width is logarithmic
// like size: half way from 1 to 64 is 8, not 32.5. An attribute outside the enum gives an empty
// text.
void TestOverlaySlider::valueText_data() {
    QTest::addColumn<int>("attr");
    QTest::addColumn<float>("t");
    QTest::addColumn<float>("min");
    QTest::addColumn<float>("max");
    QTest::addColumn<QString>("text");
    QTest::newRow("size") << 0 << 1.0f << 1.0f << 42.6f << "Size: 43 px";
    QTest::newRow("opacity") << 1 << 0.5f << 0.0f << 1.0f << "Opacity: 50%";
    QTest::newRow("hue blend") << 15 << 0.25f << 0.0f << 1.0f << "Hue Blend: 25%";
    QTest::newRow("hue") << 6 << 0.5f << 0.0f << 0.0f << "Hue: 180";
    QTest::newRow("saturation") << 7 << 0.333f << 0.0f << 0.0f << "Saturation: 33%";
    QTest::newRow("red") << 9 << 1.0f << 0.0f << 0.0f << "Red: 255";
    QTest::newRow("lab L") << 12 << 0.5f << 0.0f << 0.0f << "L: 50";
    QTest::newRow("lab a bottom") << 13 << 0.0f << 0.0f << 0.0f << "Lab a: -128";
    QTest::newRow("lab a top") << 13 << 1.0f << 0.0f << 0.0f << "Lab a: 127";
    QTest::newRow("lab b negative") << 14 << 0.2f << 0.0f << 0.0f << "Lab b: -77"; // -77.0
    QTest::newRow("lab b just below 0")
        << 14 << 0.5f << 0.0f << 0.0f << "Lab b: -1"; // -0.5, half away from 0
    QTest::newRow("stroke width") << 19 << 0.5f << 1.0f << 64.0f << "Stroke Width: 8 px";
    QTest::newRow("light") << 22 << 0.5f << 0.0f << 359.0f << "Light: 180 deg";
    QTest::newRow("texture scale") << 25 << 1.0f << 0.05f << 1.5f << "Texture Scale: 150%";
    QTest::newRow("fade") << 17 << 0.5f << 0.0f << 1.0f << "Fade: 50%";
    QTest::newRow("outside") << 40 << 0.5f << 0.0f << 1.0f << "";
}

void TestOverlaySlider::valueText() {
    QFETCH(int, attr);
    QFETCH(float, t);
    QFETCH(float, min);
    QFETCH(float, max);
    QFETCH(QString, text);
    QCOMPARE(OverlaySlider::valueText(lane(A(attr), t, min, max)), text);
}

// The columns are variants so that an invalid one can mean that the key is not written at all,
// which differs from a key holding an empty or useless value.
void TestOverlaySlider::loadExtraLanes_data() {
    QTest::addColumn<QVariant>("attrs");
    QTest::addColumn<QVariant>("attr");
    QTest::addColumn<QList<int>>("expected");
    // 99 is out of range and dropped, but "abc" converts to 0, which is a valid attribute and
    // becomes a Size lane. When nothing usable is left, as in the last row, the lanes given to the
    // constructor stay.
    QTest::newRow("list with junk") << QVariant(QStringLiteral("3,99,abc,16")) << QVariant()
                                    << QList<int>{3, 0, 16};
    QTest::newRow("older single key") << QVariant() << QVariant(5) << QList<int>{5};
    QTest::newRow("list wins over older key")
        << QVariant(QStringLiteral("2")) << QVariant(5) << QList<int>{2};
    QTest::newRow("both absent") << QVariant() << QVariant() << QList<int>{6, 7};
    QTest::newRow("nothing in range") << QVariant(QStringLiteral("99,-1")) << QVariant() << QList<int>{6, 7};
}

void TestOverlaySlider::loadExtraLanes() {
    QFETCH(QVariant, attrs);
    QFETCH(QVariant, attr);
    QFETCH(QList<int>, expected);
    {
        QSettings s = appStore();
        if (attrs.isValid())
            s.setValue(QStringLiteral("overlay/sliderA/attrs"), attrs);
        if (attr.isValid())
            s.setValue(QStringLiteral("overlay/sliderA/attr"), attr);
    }
    OverlaySlider slider(QStringLiteral("sliderA"), nullptr, {A::Hue, A::Saturation});
    QSettings s = appStore();
    // loadExtra() expects the "overlay" group to be open already and adds the slider's own key
    // itself. Without this line it would look for sliderA at the top of the store.
    s.beginGroup(QStringLiteral("overlay"));
    slider.loadExtra(s);
    QList<int> got;
    for (A a : slider.laneAttrs())
        got << int(a);
    QCOMPARE(got, expected);
    // Upright, the width is 30 px per lane plus 8 px of margins, so three loaded lanes make 98.
    // This shows that loading also resizes the widget.
    QCOMPARE(slider.width(), int(expected.size()) * 30 + 8);
}

// A stored length is held between 140 and 4000. The sliders in this test have no parent, so the
// space on a canvas plays no part here.
void TestOverlaySlider::loadExtraLength_data() {
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("expected");
    QTest::newRow("short") << 50 << 140;
    QTest::newRow("long") << 9000 << 4000;
    QTest::newRow("within") << 333 << 333;
}

void TestOverlaySlider::loadExtraLength() {
    QFETCH(int, stored);
    QFETCH(int, expected);
    appStore().setValue(QStringLiteral("overlay/sliderA/len"), stored);
    OverlaySlider slider(QStringLiteral("sliderA"), nullptr, {});
    QSettings s = appStore();
    s.beginGroup(QStringLiteral("overlay"));
    slider.loadExtra(s);
    QCOMPARE(slider.preferredLength(), expected);
    QCOMPARE(slider.length(), expected);
    QCOMPARE(slider.height(), expected);
}

// The first rig is destroyed at the end of its block and must leave its keys behind, since the
// second one registers under the same name and reads them.
void TestOverlaySlider::saveLoadRoundTrip() {
    {
        Rig rig({A::Size, A::Opacity, A::Flow, A::LabB}, OverlayPanel::Bottom);
        QVERIFY(!rig.slider->isVertical());
        rig.manager->save();
    }
    const QString group = QStringLiteral("overlay/sliderT/");
    QSettings s = appStore();
    // Lanes are stored as attribute numbers joined by commas, in lane order; LabB is 14.
    // Renumbering the enum would change the meaning of lists already stored.
    QCOMPARE(s.value(group + QStringLiteral("attrs")).toString(), QStringLiteral("0,1,2,14"));
    QCOMPARE(s.value(group + QStringLiteral("vertical")).toBool(), false);
    QCOMPARE(s.value(group + QStringLiteral("len")).toInt(), 260);

    // Registered again with different constructor lanes, the stored ones come back.
    s.setValue(group + QStringLiteral("len"), 420);
    Rig again({A::Hue}, OverlayPanel::Bottom);
    QCOMPARE(again.slider->laneAttrs(), (QList<A>{A::Size, A::Opacity, A::Flow, A::LabB}));
    QCOMPARE(again.slider->isVertical(), false);
    QCOMPARE(again.slider->layout.edge, int(OverlayPanel::Bottom));
    // Lying flat, the length is the width, 420 from the store, and the four lanes give a height of
    // 128.
    QCOMPARE(again.slider->size(), QSize(420, 4 * 30 + 8));
}

void TestOverlaySlider::fitToParentKeepsPreferredLength() {
    appStore().setValue(QStringLiteral("overlay/sliderT/len"), 600);
    Rig rig({A::Size}, OverlayPanel::Left, QSize(900, 300));
    // The canvas height of 300 less 20 leaves 280 for a slider that would like 600.
    QCOMPARE(rig.slider->length(), 280);
    rig.canvas->resize(900, 120);
    QCOMPARE(rig.slider->length(), 140); // the minimum wins over the space
    rig.canvas->resize(900, 1000);
    QCOMPARE(rig.slider->length(), 600);
    // Only the length in use follows the canvas. The preferred length survives both shrinks, which
    // is how the slider can return to 600 once 980 px are free; overwriting it with the fitted
    // value would leave the slider short.
    QCOMPARE(rig.slider->preferredLength(), 600);
}

// A press at 30 lies beyond the grip but before the track, which starts at 36, so it is clamped to
// the nearer end. That end is the maximum on an upright slider, whose values grow upwards, and the
// minimum on a flat one, whose values grow to the right.
void TestOverlaySlider::pressAlongThirtySetsEnd_data() {
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<float>("t");
    QTest::addColumn<float>("value");
    QTest::newRow("vertical sets the maximum") << true << 1.0f << 3000.0f;
    QTest::newRow("horizontal sets the minimum") << false << 0.0f << 1.0f;
}

void TestOverlaySlider::pressAlongThirtySetsEnd() {
    QFETCH(bool, vertical);
    QFETCH(float, t);
    QFETCH(float, value);
    Rig rig({A::Size}, vertical ? OverlayPanel::Left : OverlayPanel::Top);
    QSignalSpy edited(rig.slider, &OverlaySlider::edited);
    // 19 is the middle of a single lane, whose slider is 38 px across.
    const QPoint at = vertical ? QPoint(19, 30) : QPoint(30, 19);
    press(rig.slider, at);
    // isDragging() refers to moving the whole panel. A press on the grip sets it, as in
    // dragHandleMovesPanel(), but a press that changes a value does not.
    QVERIFY(!rig.slider->isDragging());
    QCOMPARE(laneOf(*rig.slider, 0).t, t);
    QCOMPARE(edited.size(), 1);
    QCOMPARE(edited[0][0].value<A>(), A::Size);
    QCOMPARE(edited[0][1].toFloat(), value);
    QCOMPARE(QToolTip::text(), QStringLiteral("Size: %1 px").arg(int(value)));
    // The value was already reported by the press, so the release must not send it again.
    release(rig.slider, at);
    QCOMPARE(edited.size(), 1);
}

void TestOverlaySlider::lengthHandleDragsLength() {
    Rig rig({A::Size}, OverlayPanel::Left, QSize(900, 600));
    QSignalSpy laid(rig.slider, &OverlayPanel::layoutEdited);
    QSignalSpy edited(rig.slider, &OverlaySlider::edited);
    const float t0 = laneOf(*rig.slider, 0).t;
    press(rig.slider, QPoint(19, 250)); // inside the last 14 px of 260
    moveTo(rig.slider, QPoint(19, 350));
    QCOMPARE(rig.slider->length(), 360);
    QCOMPARE(rig.slider->height(), 360);
    // Not saved while dragging.
    QCOMPARE(appStore().value(QStringLiteral("overlay/sliderT/len"), 260).toInt(), 260);
    QCOMPARE(laid.size(), 0);
    // The parent's height less 20 is the limit.
    moveTo(rig.slider, QPoint(19, 5000));
    QCOMPARE(rig.slider->length(), 580);
    moveTo(rig.slider, QPoint(19, 10));
    QCOMPARE(rig.slider->length(), 140);
    // The distance between the pointer and the slider's end is fixed at the press: 260 - 250 = 10.
    // That is why 350 gave 360 and 390 now gives 400. The two clamped moves in between did not
    // shift it.
    moveTo(rig.slider, QPoint(19, 390));
    release(rig.slider, QPoint(19, 390));
    QCOMPARE(rig.slider->length(), 400);
    // One notification for the whole drag, sent on release together with the save, however many
    // moves came before.
    QCOMPARE(laid.size(), 1);
    QCOMPARE(appStore().value(QStringLiteral("overlay/sliderT/len")).toInt(), 400);
    QCOMPARE(laneOf(*rig.slider, 0).t, t0);
    QCOMPARE(edited.size(), 0);
}

void TestOverlaySlider::dragHandleMovesPanel() {
    Rig rig({A::Size}, OverlayPanel::Left);
    QSignalSpy edited(rig.slider, &OverlaySlider::edited);
    const QPoint before = rig.slider->pos();
    press(rig.slider, QPoint(19, 10));
    QVERIFY(rig.slider->isDragging());
    moveTo(rig.slider, QPoint(19, 60));
    QCOMPARE(rig.slider->pos(), before + QPoint(0, 50));
    // The panel has followed the pointer down by 50, so the same spot on the canvas is 10 again in
    // the slider's own coordinates. Releasing at 60 would mean a further movement.
    release(rig.slider, QPoint(19, 10));
    QCOMPARE(laneOf(*rig.slider, 0).t, 0.5f);
    QCOMPARE(rig.slider->length(), 260);
    QCOMPARE(edited.size(), 0);
}

void TestOverlaySlider::dragPastEndsClampsAndGoesQuiet() {
    Rig rig({A::Opacity, A::Flow}, OverlayPanel::Left);
    QSignalSpy edited(rig.slider, &OverlaySlider::edited);
    QSignalSpy laid(rig.slider, &OverlayPanel::layoutEdited);
    // The second lane, three quarters up the track: 36 + 204 / 4.
    press(rig.slider, QPoint(49, 87));
    QCOMPARE(edited.size(), 1);
    QCOMPARE(edited[0][0].value<A>(), A::Flow);
    // From y = 87 the position is 1 - (87 - 36) / 204 = 0.75. The minus is there because y grows
    // downwards while the value grows upwards.
    QCOMPARE(laneOf(*rig.slider, 1).t, 0.75f);
    // Moving across into lane 0 keeps dragging lane 1.
    moveTo(rig.slider, QPoint(10, 300));
    QCOMPARE(laneOf(*rig.slider, 1).t, 0.0f);
    QCOMPARE(laneOf(*rig.slider, 0).t, 0.5f);
    QCOMPARE(edited.size(), 2);
    // This point and the next both lie past the track's end at 240, so the position stays 0. A
    // signal is sent only when the position changes, which is why the count remains 2.
    moveTo(rig.slider, QPoint(10, 400));
    moveTo(rig.slider, QPoint(49, 255));
    QCOMPARE(edited.size(), 2);
    moveTo(rig.slider, QPoint(49, -100));
    QCOMPARE(laneOf(*rig.slider, 1).t, 1.0f);
    moveTo(rig.slider, QPoint(49, -300));
    QCOMPARE(edited.size(), 3);
    release(rig.slider, QPoint(49, -300));
    QCOMPARE(edited.size(), 3);
    // Dragging a value is not a layout edit, so it must not set off whatever listens for layout
    // changes.
    QCOMPARE(laid.size(), 0);
}

// A slider keeps at least one lane. The refused removal must be silent, since listeners would
// otherwise react to a change that did not happen.
void TestOverlaySlider::removeLastLaneRefused() {
    Rig rig({A::Hardness}, OverlayPanel::Left);
    QSignalSpy changed(rig.slider, &OverlaySlider::attributeChanged);
    QSignalSpy laid(rig.slider, &OverlayPanel::layoutEdited);
    rig.slider->removeLane(0);
    QCOMPARE(rig.slider->laneAttrs(), QList<A>{A::Hardness});
    QCOMPARE(changed.size(), 0);
    QCOMPARE(laid.size(), 0);

    rig.slider->addLanes({A::Flow});
    QCOMPARE(changed.size(), 1);
    // Added lanes go to the end, so with two present the first can go and Flow remains. Each
    // successful change sends one attribute signal and one layout signal.
    rig.slider->removeLane(0);
    QCOMPARE(rig.slider->laneAttrs(), QList<A>{A::Flow});
    QCOMPARE(rig.slider->width(), 38);
    QCOMPARE(changed.size(), 2);
    QCOMPARE(laid.size(), 2);

    // An empty lane set leaves one Size lane.
    rig.slider->setLaneSet({});
    QCOMPARE(rig.slider->laneAttrs(), QList<A>{A::Size});
}

// A slider's mode mask combines those of its lanes. Two lasso lanes give 2 and hide it in brush
// mode; adding Green, whose mask is 3, makes it 3.
void TestOverlaySlider::visibleForModesOfLanes() {
    Rig lasso({A::LassoFade, A::LassoWidth});
    QCOMPARE(lasso.slider->defaultModes(), 2);
    QVERIFY(!lasso.slider->isVisible());
    lasso.manager->setMode(OverlayPanel::LassoPaintMode);
    QVERIFY(lasso.slider->isVisible());
    lasso.manager->setMode(OverlayPanel::BrushMode);
    QVERIFY(!lasso.slider->isVisible());
    // A colour lane makes it show in both modes.
    lasso.slider->addLanes({A::Green});
    QCOMPARE(lasso.slider->defaultModes(), 3);
    // Adding the lane is enough to show the slider at once, with no further call to setMode().
    QVERIFY(lasso.slider->isVisible());
    OverlaySlider colour(QStringLiteral("c"), nullptr, {A::Hue, A::LabL});
    QCOMPARE(colour.defaultModes(), 3);
    OverlaySlider brush(QStringLiteral("b"), nullptr, {A::HueBlend});
    QCOMPARE(brush.defaultModes(), 1);
}

void TestOverlaySlider::dropOnRightEdgeTurnsUpright() {
    Rig rig({A::Size, A::Opacity}, OverlayPanel::Top, QSize(900, 600));
    OverlaySlider* s = rig.slider;
    QCOMPARE(s->size(), QSize(260, 68));
    // sizeForEdge() answers for an edge the slider is not on yet: the right edge swaps length and
    // thickness, the bottom edge keeps them as they are at the top.
    QCOMPARE(s->sizeForEdge(OverlayPanel::Right), QSize(68, 260));
    QCOMPARE(s->sizeForEdge(OverlayPanel::Bottom), QSize(260, 68));
    QCOMPARE(s->sizeForEdge(OverlayPanel::Free), QSize(260, 68));
    // Drag by the grip until the right end touches the right margin, half way down.
    const QPoint grip(10, 30);
    press(s, grip);
    QVERIFY(s->isDragging());
    // With a margin of 10 and a length of 260, x = 630 puts the right end at 890, exactly on the
    // margin. It is the flat slider that has to touch, since it turns only when dropped.
    const QPoint target(900 - 10 - 260, 250);
    // Event positions are relative to the slider, so the wanted shift is added to the grip point.
    // The slider then sits under the pointer again, and the release is once more at the grip.
    moveTo(s, grip + (target - s->pos()));
    QCOMPARE(s->pos(), target);
    release(s, grip);
    QCOMPARE(s->layout.edge, int(OverlayPanel::Right));
    QVERIFY(s->isVertical());
    QCOMPARE(s->size(), QSize(68, 260));
    // After the turn the slider is 68 px wide, so it has to be placed anew: keeping x = 630 would
    // leave it far from the edge.
    QCOMPARE(s->x(), 900 - 10 - 68);
    QCOMPARE(appStore().value(QStringLiteral("overlay/sliderT/vertical")).toBool(), true);
}

void TestOverlaySlider::colourCacheKeepsHueAndSaturation() {
    OverlaySlider s(QStringLiteral("c"), nullptr, {A::Hue, A::Saturation, A::Value});
    s.setColour(Colour{1.0f, 0.0f, 0.0f, 1.0f});
    // Black has neither a hue nor a saturation of its own, so both stay as red left them and only
    // the value drops to 0. Otherwise dragging the value to the bottom would lose the colour the
    // user started from.
    s.setColour(Colour{0.0f, 0.0f, 0.0f, 1.0f});
    QCOMPARE(s.hueCache(), 0.0f);
    QCOMPARE(s.saturationCache(), 1.0f);
    QCOMPARE(s.valueCache(), 0.0f);
    s.refreshColourRamp();
    QCOMPARE(laneOf(s, 0).t, 0.0f);
    QCOMPARE(laneOf(s, 1).t, 1.0f);
    QCOMPARE(laneOf(s, 2).t, 0.0f);
    // The Saturation ramp runs from black to black at value 0.
    const QImage& sat = laneOf(s, 1).ramp;
    // The slider has no stored length here, so the ramp has one pixel for each of the 204 px of
    // the default track.
    QCOMPARE(sat.height(), 204);
    QCOMPARE(sat.pixel(0, 0), qRgb(0, 0, 0));
    QCOMPARE(sat.pixel(0, sat.height() - 1), qRgb(0, 0, 0));

    // A grey after a blue keeps the hue, and the saturation follows the grey.
    s.setColour(Colour{0.0f, 0.0f, 1.0f, 1.0f});
    s.setColour(Colour{0.5f, 0.5f, 0.5f, 1.0f});
    s.refreshColourRamp();
    // Grey differs from black: its hue is undefined, so blue's 240 degrees are kept, but its
    // saturation is truly 0 and replaces the cached one.
    QVERIFY(std::abs(laneOf(s, 0).t - 240.0f / 360.0f) < 1e-5f);
    QVERIFY(laneOf(s, 1).t < 1e-4f);
    QCOMPARE(laneOf(s, 2).t, 0.5f);
}

void TestOverlaySlider::colourDragsAndAlpha() {
    Rig rig({A::Hue, A::Red, A::LabL}, OverlayPanel::Left);
    OverlaySlider* s = rig.slider;
    s->setColour(Colour{0.2f, 0.4f, 0.6f, 0.4f});
    s->refreshColourRamp();
    QSignalSpy colour(s, &OverlaySlider::colourEdited);
    QSignalSpy edited(s, &OverlaySlider::edited);
    // Hue at the top of the track: red, with the colour's own alpha.
    press(s, QPoint(19, 36));
    release(s, QPoint(19, 36));
    QCOMPARE(colour.size(), 1);
    Colour c = colour[0][0].value<Colour>();
    QCOMPARE(c.a, 0.4f);
    // The top of the hue track stays 360 and is not wrapped to 0, although both mean red; wrapping
    // would make the marker jump to the bottom.
    QVERIFY(std::abs(s->hueCache() - 360.0f) < 1e-3f);
    // The start colour has value 0.6 and saturation (0.6 - 0.2) / 0.6. Turning its hue to red
    // while keeping both gives about 0.6, 0.2, 0.2.
    QVERIFY(c.r > 0.55f && c.g < 0.25f);

    // Red at the top: full red, alpha 1.
    press(s, QPoint(49, 30));
    release(s, QPoint(49, 30));
    QCOMPARE(colour.size(), 2);
    c = colour[1][0].value<Colour>();
    // A hue drag kept the alpha of 0.4, but Red and Lab lanes build an opaque colour, and the
    // slider's own colour becomes opaque with it.
    QCOMPARE(c.a, 1.0f);
    QCOMPARE(c.r, 1.0f);
    QCOMPARE(s->colour().a, 1.0f);
    // Colour lanes report through colourEdited() alone; edited() is for lanes that carry a single
    // number.
    QCOMPARE(edited.size(), 0);

    // Lab L at the bottom: L 0 with a and b held.
    const Colour expected = s->colourAt(A::LabL, 0.0f);
    // 245 lies past the track's end at 240, so the position is clamped to 0. The expected colour
    // was taken before this press, because the press changes the colour from which a and b are
    // held.
    press(s, QPoint(79, 245));
    release(s, QPoint(79, 245));
    QCOMPARE(colour.size(), 3);
    c = colour[2][0].value<Colour>();
    QCOMPARE(c.r, expected.r);
    QCOMPARE(c.g, expected.g);
    QCOMPARE(c.b, expected.b);
    QCOMPARE(c.a, 1.0f);
    QCOMPARE(QToolTip::text(), QStringLiteral("L: 0"));
}

// The ramp is as long as the track: the length less the 56 px kept at its two ends, so 300 gives
// 244 and the shortest slider of 140 gives 84.
void TestOverlaySlider::rampLengthFollowsSlider_data() {
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("ramp");
    QTest::newRow("300") << 300 << 244;
    QTest::newRow("minimum") << 140 << 84;
}

void TestOverlaySlider::rampLengthFollowsSlider() {
    QFETCH(int, length);
    QFETCH(int, ramp);
    appStore().setValue(QStringLiteral("overlay/sliderT/len"), length);
    Rig rig({A::Size, A::Green}, OverlayPanel::Bottom);
    QCOMPARE(rig.slider->length(), length);
    // Lanes without a colour scale carry no image at all, so code that draws them must not assume
    // there is one.
    QVERIFY(laneOf(*rig.slider, 0).ramp.isNull());
    const QImage& img = laneOf(*rig.slider, 1).ramp;
    // The image is one pixel thick and runs along the track: wide on a flat slider, tall on an
    // upright one.
    QCOMPARE(img.size(), QSize(ramp, 1));
    QCOMPARE(img.format(), QImage::Format_RGBA8888);
}

void TestOverlaySlider::rampPixelsMatchColourAt() {
    OverlaySlider s(QStringLiteral("c"), nullptr, {A::Value, A::LabA, A::LabB});
    // A saturated green: the far a and b ends lie well out of gamut.
    s.setColour(Colour{0.1f, 0.9f, 0.2f, 1.0f});
    s.refreshColourRamp();
    // Brings a colour into the form the ramp uses: channels clamped to 0 to 1 and fully opaque.
    // toRgba8() has red in the lowest byte, while QRgb has blue there, so the bytes are taken
    // apart and put together again.
    const auto packed = [](const Colour& c) {
        const Colour clamped{std::clamp(c.r, 0.0f, 1.0f), std::clamp(c.g, 0.0f, 1.0f),
                             std::clamp(c.b, 0.0f, 1.0f), 1.0f};
        const uint32_t v = clamped.toRgba8();
        return qRgba(int(v & 0xff), int((v >> 8) & 0xff), int((v >> 16) & 0xff), 255);
    };
    for (int lane : {0, 1, 2}) {
        const QImage& img = laneOf(s, lane).ramp;
        const int n = img.height();
        QCOMPARE(img.width(), 1);
        // Upright: the top pixel is the lane's maximum.
        for (int j : {0, n / 3, n - 1}) {
            // Dividing by n - 1 makes both ends exact: row 0 is position 1 and the last row is
            // position 0. Dividing by n would never reach 0.
            const float u = 1.0f - float(j) / float(n - 1);
            QCOMPARE(QColor(img.pixel(0, j)), QColor(packed(s.colourAt(laneOf(s, lane).attr, u))));
        }
    }
    // The Value ramp runs from the colour's own hue at full value down to black.
    const QImage& value = laneOf(s, 0).ramp;
    QCOMPARE(QColor(value.pixel(0, value.height() - 1)), QColor(Qt::black));
    // At full value the colour is scaled until its largest channel, green at 0.9, reaches 1, so
    // the top pixel is close to 255.
    QVERIFY(qGreen(value.pixel(0, 0)) > 250);
    // Lab a at the bottom stands for a = -128 with L and b held: a clamped, valid colour.
    const Colour::Lab lab = s.colour().toLab();
    const Colour far = s.colourAt(A::LabA, 0.0f);
    const Colour direct = Colour::fromLab(lab.L, -128.0f, lab.b, 1.0f);
    QCOMPARE(far.g, direct.g);
    for (float ch : {far.r, far.g, far.b})
        QVERIFY(ch >= 0.0f && ch <= 1.0f);
}

void TestOverlaySlider::laneSetStorage() {
    OverlaySlider s(QStringLiteral("s"), nullptr, {A::Size, A::Opacity, A::Flow});
    writeLaneSet(&s, QStringLiteral("brushy"));
    QSettings store = appStore();
    QCOMPARE(store.value(QStringLiteral("overlay/laneSets/brushy")).toString(), QStringLiteral("0,1,2"));
    // An empty field between commas is skipped. In the next entry "x" converts to 0 and becomes a
    // Size lane, while 40 is out of range and dropped, the same reading as for a slider's own lane
    // list.
    store.setValue(QStringLiteral("overlay/laneSets/gaps"), QStringLiteral("1,,2"));
    store.setValue(QStringLiteral("overlay/laneSets/Junk"), QStringLiteral("1,x,40,3"));
    store.sync();
    QCOMPARE(readLaneSet(QStringLiteral("gaps")), (QList<A>{A::Opacity, A::Flow}));
    QCOMPARE(readLaneSet(QStringLiteral("Junk")), (QList<A>{A::Opacity, A::Size, A::Hardness}));
    // A missing set and one with nothing usable both read as an empty list, so telling them apart
    // takes laneSetExists().
    QCOMPARE(readLaneSet(QStringLiteral("missing")), QList<A>{});
    QCOMPARE(laneSetNames(),
             (QStringList{QStringLiteral("brushy"), QStringLiteral("gaps"), QStringLiteral("Junk")}));
    QVERIFY(laneSetExists(QStringLiteral("Junk")));
    QVERIFY(!laneSetExists(QStringLiteral("junk")));

    // Saving through the dialog: the name is trimmed; an existing name asks first.
    {
        // The answer has to be armed before the call that opens the dialog, because that call does
        // not return until the dialog is closed. The block ends the timer afterwards, so it cannot
        // answer a later dialog.
        auto input = answerText(QStringLiteral("  mine  "));
        saveLaneSetAs(&s);
    }
    QCOMPARE(readLaneSet(QStringLiteral("mine")), (QList<A>{A::Size, A::Opacity, A::Flow}));
    OverlaySlider other(QStringLiteral("o"), nullptr, {A::Red});
    QString question;
    {
        auto input = answerText(QStringLiteral("mine"));
        auto box = answerBox(QMessageBox::No, &question);
        saveLaneSetAs(&other);
    }
    QCOMPARE(question, QStringLiteral("A lane set named \"mine\" already exists. Overwrite it?"));
    // The slider passed in holds Red, so the old three lanes show that answering No left the
    // stored set alone.
    QCOMPARE(readLaneSet(QStringLiteral("mine")), (QList<A>{A::Size, A::Opacity, A::Flow}));
    {
        auto input = answerText(QStringLiteral("mine"));
        auto box = answerBox(QMessageBox::Yes);
        saveLaneSetAs(&other);
    }
    QCOMPARE(readLaneSet(QStringLiteral("mine")), QList<A>{A::Red});
    // An empty answer stores nothing.
    {
        auto input = answerText(QStringLiteral("   "));
        saveLaneSetAs(&other);
    }
    // brushy, gaps, Junk and mine. An entry for the blank name would have made five.
    QCOMPARE(laneSetNames().size(), 4);
}

void TestOverlaySlider::laneSetRenameAndOverwrite() {
    {
        QSettings store = appStore();
        store.setValue(QStringLiteral("overlay/laneSets/one"), QStringLiteral("1"));
        store.setValue(QStringLiteral("overlay/laneSets/two"), QStringLiteral("2"));
    }
    QWidget parent;
    // To its own name: nothing is asked and nothing changes.
    int questions = 0;
    QString initial;
    {
        auto input = answerText(QStringLiteral("one"), nullptr, &initial);
        // No question is expected here. The handler still clicks a button, so that if one did
        // appear the test would fail on the count instead of hanging in the box.
        auto box = test::answerModal<QMessageBox>([&](QMessageBox* b) {
            ++questions;
            b->button(QMessageBox::Yes)->click();
        });
        renameLaneSet(&parent, QStringLiteral("one"));
    }
    QCOMPARE(initial, QStringLiteral("one"));
    QCOMPARE(questions, 0);
    QCOMPARE(laneSetNames(), (QStringList{QStringLiteral("one"), QStringLiteral("two")}));

    // Onto an existing name: asked, and No keeps both.
    QString question;
    QString title;
    {
        auto input = answerText(QStringLiteral("two"));
        auto box = answerBox(QMessageBox::No, &question, &title);
        renameLaneSet(&parent, QStringLiteral("one"));
    }
    QCOMPARE(title, QStringLiteral("Rename Lane Set"));
    QCOMPARE(question, QStringLiteral("A lane set named \"two\" already exists. Overwrite it?"));
    QCOMPARE(readLaneSet(QStringLiteral("two")), QList<A>{A::Flow});
    QCOMPARE(laneSetNames().size(), 2);
    {
        auto input = answerText(QStringLiteral("two"));
        auto box = answerBox(QMessageBox::Yes);
        renameLaneSet(&parent, QStringLiteral("one"));
    }
    // After Yes the old name is gone and "two" has taken over the value of "one", which is 1 or
    // Opacity; its own earlier value was 2 or Flow.
    QCOMPARE(laneSetNames(), QStringList{QStringLiteral("two")});
    QCOMPARE(readLaneSet(QStringLiteral("two")), QList<A>{A::Opacity});

    // A fresh name moves the value.
    {
        auto input = answerText(QStringLiteral(" Three "));
        renameLaneSet(&parent, QStringLiteral("two"));
    }
    QCOMPARE(laneSetNames(), QStringList{QStringLiteral("Three")});
    QCOMPARE(readLaneSet(QStringLiteral("Three")), QList<A>{A::Opacity});
}

// A slash would be read as a level in the settings key, so such a set would land in a nested
// group. Both ways to enter a name, saving and renaming, have to refuse both kinds of slash.
void TestOverlaySlider::laneSetNameWithSlashRefused_data() {
    QTest::addColumn<bool>("rename");
    QTest::addColumn<QString>("name");
    QTest::newRow("save slash") << false << "Size/Flow";
    QTest::newRow("save backslash") << false << "Size\\Flow";
    QTest::newRow("rename slash") << true << "a/b";
    QTest::newRow("rename backslash") << true << "a\\b";
}

void TestOverlaySlider::laneSetNameWithSlashRefused() {
    QFETCH(bool, rename);
    QFETCH(QString, name);
    if (rename)
        appStore().setValue(QStringLiteral("overlay/laneSets/old"), QStringLiteral("1,2"));
    OverlaySlider s(QStringLiteral("s"), nullptr, {A::Size, A::Flow});
    QString text;
    QString title;
    {
        auto input = answerText(name);
        auto box = answerBox(QMessageBox::Ok, &text, &title);
        if (rename)
            renameLaneSet(&s, QStringLiteral("old"));
        else
            saveLaneSetAs(&s);
    }
    // Both paths show the same message, so the title tells which of them refused the name.
    QCOMPARE(title, rename ? QStringLiteral("Rename Lane Set") : QStringLiteral("Save Lane Set"));
    QCOMPARE(text, QStringLiteral("A lane set name cannot contain \"/\" or \"\\\"."));
    QSettings store = appStore();
    store.beginGroup(QStringLiteral("overlay/laneSets"));
    // allKeys() also lists nested keys, so a set wrongly written as "Size/Flow" would be found
    // here. In the rename case the old set must still be there.
    QCOMPARE(store.allKeys(), rename ? QStringList{QStringLiteral("old")} : QStringList{});
}

void TestOverlaySlider::laneSetDeleteAndReset() {
    Rig rig({A::Size});
    writeLaneSet(rig.slider, QStringLiteral("a"));
    writeLaneSet(rig.slider, QStringLiteral("b"));
    QString question;
    {
        auto box = answerBox(QMessageBox::No, &question);
        confirmDeleteLaneSet(rig.slider, QStringLiteral("a"));
    }
    QCOMPARE(question, QStringLiteral("Delete the lane set \"a\"?"));
    // Asking alone changes nothing: with No both sets stay, and only Yes removes the named one.
    QCOMPARE(laneSetNames().size(), 2);
    {
        auto box = answerBox(QMessageBox::Yes);
        confirmDeleteLaneSet(rig.slider, QStringLiteral("a"));
    }
    QCOMPARE(laneSetNames(), QStringList{QStringLiteral("b")});
    // Resetting the overlay layout clears the sets with it.
    rig.manager->resetAll();
    QCOMPARE(laneSetNames(), QStringList{});
}

void TestOverlaySlider::menuOneAndTwoLanes() {
    Rig rig({A::Size});
    // The menu belongs to the caller, hence the unique_ptr. The point picks the lane that the
    // entries refer to, and the contents are fixed when the menu is built, so it is built again
    // below after the lanes have changed.
    std::unique_ptr<QMenu> menu(rig.slider->buildContextMenu(QPoint(19, 100)));
    QStringList top;
    for (QAction* a : menu->actions())
        top << (a->isSeparator() ? QStringLiteral("-") : a->text());
    QCOMPARE(top, (QStringList{"Control", "Add Lane", "Lane Sets", "-", "New Slider", "Remove Slider", "-",
                               "Snap To", "Show For", "-", "Hide Slider"}));
    // Brush mode: the brush group, then the colour groups, one separator between groups.
    const QStringList brushEntries{"*Brush Size", "Opacity",   "Flow",  "Hardness", "Blend",
                                   "Persistence", "Hue Blend", "-",     "Hue",      "Saturation",
                                   "Value",       "-",         "Red",   "Green",    "Blue",
                                   "-",           "Lab L",     "Lab a", "Lab b"};
    QCOMPARE(menuLines(submenu(menu.get(), "Control")), brushEntries);
    QStringList addEntries = brushEntries;
    // Control marks the attribute the lane has now, while Add Lane offers the same list with
    // nothing checked. That mark is the only difference between the two.
    addEntries[0] = QStringLiteral("Brush Size");
    QCOMPARE(menuLines(submenu(menu.get(), "Add Lane")), addEntries);
    QCOMPARE(menuLines(submenu(menu.get(), "Lane Sets")),
             (QStringList{"[Default]", "Size + Opacity + Flow", "Opacity + Flow", "Blend + Persistence",
                          "HSV", "RGB", "Lab", "[User]", "~(none saved)", "-", "Save Lanes as Set..."}));

    // Adding a lane from the menu.
    QSignalSpy changed(rig.slider, &OverlaySlider::attributeChanged);
    // trigger() runs the action as a click would, without the menu ever being shown.
    entry(submenu(menu.get(), "Add Lane"), "Flow")->trigger();
    QCOMPARE(rig.slider->laneAttrs(), (QList<A>{A::Size, A::Flow}));
    QCOMPARE(changed.size(), 1);

    // Two lanes, pointing at the second: its name in the titles, and it can be detached or removed.
    menu.reset(rig.slider->buildContextMenu(QPoint(40, 100)));
    QVERIFY(submenu(menu.get(), "Control (Flow lane)"));
    QVERIFY(entry(menu.get(), "Detach Flow Lane"));
    // Seven brush attributes and nine colour ones; the lasso attributes are not offered in brush
    // mode.
    QCOMPARE(entryTexts(submenu(menu.get(), "Control (Flow lane)")).size(), 16);
    QAction* checked = submenu(menu.get(), "Control (Flow lane)")->actions().at(2);
    QVERIFY(checked->isChecked() && checked->text() == QStringLiteral("Flow"));
    QVERIFY(checked->actionGroup() && checked->actionGroup()->isExclusive());
    // Controlling Hue from lane 1 makes the slider show in both modes.
    entry(submenu(menu.get(), "Control (Flow lane)"), "Hue")->trigger();
    QCOMPARE(rig.slider->laneAttrs(), (QList<A>{A::Size, A::Hue}));
    QCOMPARE(rig.slider->laneTrackRect(1).width(), 12);
    menu.reset(rig.slider->buildContextMenu(QPoint(40, 100)));
    // x = 40 still falls in lane 1, as (40 - 4) / 30 is 1, so the entry names the Hue lane. With
    // one lane left there would be no such entry.
    entry(menu.get(), "Remove Hue Lane")->trigger();
    QCOMPARE(rig.slider->laneAttrs(), QList<A>{A::Size});

    QSignalSpy newSlider(rig.slider, &OverlaySlider::newSliderRequested);
    QSignalSpy removeSlider(rig.slider, &OverlaySlider::removeRequested);
    menu.reset(rig.slider->buildContextMenu(QPoint(19, 100)));
    entry(menu.get(), "New Slider")->trigger();
    entry(menu.get(), "Remove Slider")->trigger();
    QCOMPARE(newSlider.size(), 1);
    QCOMPARE(removeSlider.size(), 1);
}

void TestOverlaySlider::menuBuiltInSetsPerMode_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("sets");
    QTest::addColumn<QString>("firstControl");
    QTest::newRow("brush")
        << int(OverlayPanel::BrushMode)
        << QStringList{"Size + Opacity + Flow", "Opacity + Flow", "Blend + Persistence", "HSV", "RGB", "Lab"}
        << "Brush Size";
    QTest::newRow("lasso paint") << int(OverlayPanel::LassoPaintMode)
                                 << QStringList{"Opacity + Fade + Texture + Pressure", "HSV", "RGB", "Lab"}
                                 << "Opacity";
}

void TestOverlaySlider::menuBuiltInSetsPerMode() {
    QFETCH(int, mode);
    QFETCH(QStringList, sets);
    QFETCH(QString, firstControl);
    // A Hue lane belongs to both modes, so the same slider can be used for either row.
    Rig rig({A::Hue});
    // The mode has to be set before the menu is built, since it decides which attributes and sets
    // are listed.
    rig.manager->setMode(uint8_t(mode));
    std::unique_ptr<QMenu> menu(rig.slider->buildContextMenu(QPoint(19, 100)));
    QMenu* laneSets = submenu(menu.get(), "Lane Sets");
    QStringList offered = entryTexts(laneSets);
    offered.removeAll(QStringLiteral("(none saved)"));
    offered.removeAll(QStringLiteral("Save Lanes as Set..."));
    QCOMPARE(offered, sets);
    QMenu* control = submenu(menu.get(), "Control");
    QCOMPARE(control->actions().first()->text(), firstControl);
    // Both modes offer the nine colour attributes; brush adds seven for 16 and lasso paint twelve
    // for 21.
    QCOMPARE(entryTexts(control).size(), mode == OverlayPanel::BrushMode ? 16 : 21);
    // Choosing a set replaces the lanes.
    entry(laneSets, sets.first())->trigger();
    // In the lasso set the title's "Texture" stands for the LassoStrength lane and "Pressure" for
    // LassoPressureMin, not for the scale or the amount.
    const QList<A> expected =
        mode == OverlayPanel::BrushMode
            ? QList<A>{A::Size, A::Opacity, A::Flow}
            : QList<A>{A::LassoOpacity, A::LassoFade, A::LassoStrength, A::LassoPressureMin};
    QCOMPARE(rig.slider->laneAttrs(), expected);
}

void TestOverlaySlider::menuUserSets() {
    {
        QSettings store = appStore();
        // Two sets hold only lasso attributes, and the third keeps nothing once its blanks and the
        // out-of-range 99 are dropped. Names differ in case so that the order in the menus, Lasso
        // A before lasso b, shows that case is ignored.
        store.setValue(QStringLiteral("overlay/laneSets/lasso b"), QStringLiteral("17,19"));
        store.setValue(QStringLiteral("overlay/laneSets/Lasso A"), QStringLiteral("16"));
        store.setValue(QStringLiteral("overlay/laneSets/nothing"), QStringLiteral(",99,"));
    }
    Rig rig({A::Size});
    std::unique_ptr<QMenu> menu(rig.slider->buildContextMenu(QPoint(19, 100)));
    // Brush mode: only lasso sets (and one that reads empty) are saved.
    QCOMPARE(menuLines(submenu(menu.get(), "Lane Sets")).mid(7),
             (QStringList{"[User]", "~(none for this tool)", "-", "Save Lanes as Set...",
                          "> Manage User Sets", "  > Rename", "    Lasso A", "    lasso b", "    nothing",
                          "  > Delete", "    Lasso A", "    lasso b", "    nothing"}));

    // Lasso Paint mode offers the two lasso sets, never the empty one.
    rig.manager->setMode(OverlayPanel::LassoPaintMode);
    menu.reset(rig.slider->buildContextMenu(QPoint(19, 100)));
    QMenu* sets = submenu(menu.get(), "Lane Sets");
    const QStringList lines = menuLines(sets);
    const int user = int(lines.indexOf(QStringLiteral("[User]")));
    QCOMPARE(lines.mid(user, 4), (QStringList{"[User]", "Lasso A", "lasso b", "-"}));
    // The set is read again when chosen.
    appStore().setValue(QStringLiteral("overlay/laneSets/lasso b"), QStringLiteral("18,18"));
    // The menu was built while the set still held 17 and 19. Getting 18 twice proves that the
    // choice reads the store again, and that a repeated attribute is kept as two lanes.
    entry(sets, QStringLiteral("lasso b"))->trigger();
    QCOMPARE(rig.slider->laneAttrs(), (QList<A>{A::LassoSoften, A::LassoSoften}));
}

// Choosing the attribute a lane already has leaves the lanes equal, but still sends one signal of
// each kind. Listeners must therefore not take the signal as proof of a difference.
void TestOverlaySlider::menuControlSameAttributeStillSignals() {
    Rig rig({A::Size, A::Opacity});
    QSignalSpy changed(rig.slider, &OverlaySlider::attributeChanged);
    QSignalSpy laid(rig.slider, &OverlayPanel::layoutEdited);
    std::unique_ptr<QMenu> menu(rig.slider->buildContextMenu(QPoint(40, 100)));
    entry(submenu(menu.get(), "Control (Opacity lane)"), "Opacity")->trigger();
    QCOMPARE(rig.slider->laneAttrs(), (QList<A>{A::Size, A::Opacity}));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(laid.size(), 1);
}

void TestOverlaySlider::menuDetachOnThreeLanes() {
    Rig rig({A::Size, A::Opacity, A::Flow});
    // Starts at -1, a count no slider can have, so a signal that never came would not pass for a
    // result.
    int lanesAtSignal = -1;
    connect(rig.slider, &OverlaySlider::laneDetached, this,
            [&](A) { lanesAtSignal = int(rig.slider->lanes().size()); });
    QSignalSpy detached(rig.slider, &OverlaySlider::laneDetached);
    std::unique_ptr<QMenu> menu(rig.slider->buildContextMenu(QPoint(40, 100)));
    entry(menu.get(), "Detach Opacity Lane")->trigger();
    QCOMPARE(detached.size(), 1);
    QCOMPARE(detached[0][0].value<A>(), A::Opacity);
    // The lane is already gone when the signal is sent, so a listener that reads the slider sees
    // the two that remain and has to take the detached attribute from the argument.
    QCOMPARE(lanesAtSignal, 2);
    QCOMPARE(rig.slider->laneAttrs(), (QList<A>{A::Size, A::Flow}));
    QCOMPARE(rig.slider->width(), 68);
}

QTEST_MAIN(TestOverlaySlider)
#include "test_overlay_slider.moc"
