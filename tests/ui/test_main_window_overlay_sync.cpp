// The overlays that follow the brush in the real main window (offscreen, a temporary store):
// the default sets seeded once per installation, what a slider's value does to the brush, the
// hue blend and the lasso paint bar, the overlay mode that follows the tool, the colour lanes
// that keep a grey's hue, and the modifier panel that lets go of an editor whose layer is gone.
#include "settings/app_settings.h"
#include "brush/brush_engine.h"
#include "brush/brush_settings.h"
#include "brush/brush_tip.h"
#include "canvas/canvas_widget.h"
#include "document/document.h"
#include "document/document_stats.h"
#include "document/layers/layer_stack.h"
#include "support/test_settings.h"
#include "tools/lasso_paint_settings.h"
#include "ui/brushes/brush_panel.h"
#include "ui/colour/colour_panel.h"
#include "ui/mainwindow/main_window.h"
#include "ui/overlays/modifier_panel_content.h"
#include "ui/overlays/overlay_manager.h"
#include "ui/overlays/overlay_modifier_panel.h"
#include "ui/overlays/overlay_screencast.h"
#include "ui/panels/tool_options_panel.h"

#include <QDoubleSpinBox>
#include <QSettings>
#include <QSlider>
#include <QtTest>

#include <memory>

using namespace vesk;
using A = OverlaySlider::Attr;
using Act = OverlayButtonBar::Action;

// Registers the nested enum with the meta-type system, which QTest::addColumn<A> and QFETCH(A,
// ...) use to carry an Attr through a data row.
Q_DECLARE_METATYPE(OverlaySlider::Attr)

namespace {

// QSettings cannot be copied, so the object is built straight in the caller. Use it only between
// init() and cleanup(), while store_ exists; the tests write through it before a window is built
// and read through it afterwards.
QSettings appStore() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Quorrin Studios"),
                     QStringLiteral("Vesk Paint"));
}

// Keeps the window's own order, so a comparison with a list checks the order of the panels as well
// as their presence. Saved panels are expected ahead of the seeded ones.
QStringList keysOf(const MainWindow& w) {
    QStringList keys;
    for (const OverlaySlider* s : w.overlaySliders())
        keys << s->key;
    return keys;
}

QStringList barKeysOf(const MainWindow& w) {
    QStringList keys;
    for (const OverlayButtonBar* b : w.overlayButtonBars())
        keys << b->key;
    return keys;
}

// Compares whole keys and returns the first match, or null when no slider has the key. The callers
// ask for seeded keys such as "sliderA", which exist because the temporary store starts empty for
// them.
OverlaySlider* sliderOf(const MainWindow& w, const QString& key) {
    for (OverlaySlider* s : w.overlaySliders())
        if (s->key == key)
            return s;
    return nullptr;
}

// deleteLater() only posts an event, and no event loop runs between the lines of a test. Sending
// the DeferredDelete events by hand, with a null receiver for all objects, makes the deletion
// happen now, so a QPointer can be checked straight after.
void settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A dab shape with no hardness to set.
class PlainTip : public BrushTip {
public:
    // A hard disc of radius 1 with its rim included: (0.5, 0.5) gives 0.25 + 0.25 = 0.5 and full
    // coverage, (1, 1) gives 2 and none. There is no soft edge that a hardness value could change.
    float coverage(float dx, float dy) const override { return dx * dx + dy * dy <= 1.0f ? 1.0f : 0.0f; }
    int32_t kind() const override { return 99; }
};

// An editor in the modifier panel, bound to one layer; it counts what the host asks of it.
class BoundEditor : public QWidget, public ModifierPanelContent {
public:
    // The widget starts without a parent; the tests hand it to the modifier panel with
    // setContent(). A null layer is allowed and makes an editor that is bound to nothing.
    explicit BoundEditor(std::shared_ptr<Layer> layer) : layer_(std::move(layer)) {}
    // This is what ties the editor to a layer: the tests expect the window to close it, or to pass
    // a data change on to it, according to the layer returned here.
    std::shared_ptr<Layer> state() const override { return layer_; }
    void flush() override {}
    void syncFromLayer() override { ++syncs; }
    // Overrides the interface's virtual close() and hides QWidget::close(), which is not virtual,
    // so a call through a QWidget pointer does not come here.
    bool close() override { return false; }
    // Goes up by one for each syncFromLayer(), so a test can tell no call from one call, and one
    // call from a repeated one.
    int syncs = 0;

private:
    // Shared ownership keeps the layer alive after the stack has let go of it. The window
    // therefore has to notice that the layer left the stack; it cannot wait for the layer to be
    // destroyed.
    std::shared_ptr<Layer> layer_;
};

} // namespace

// Each test builds a real MainWindow on an empty store, calls its slots directly in place of
// dragging a slider or picking a tool, and reads the result back from the engine's settings, the
// panels and the slider lanes. The windows are local to the tests, so they are gone before
// cleanup() drops the store, and anything written while they are destroyed still lands in the
// temporary one.
class TestMainWindowOverlaySync : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs this before every test function and again before every data row, so no row sees
    // the seed marks or panels that an earlier one stored.
    void init() { store_ = std::make_unique<test::ScopedSettingsStore>(); }
    void cleanup() { store_.reset(); }

    void freshInstallationGetsDefaults();
    void defaultsComeOnlyOnce();
    void seedingRespectsSavedPanels_data();
    void seedingRespectsSavedPanels();
    void brushLaneValues_data();
    void brushLaneValues();
    void hardnessOnlyForTipsThatHaveIt();
    void hueBlendLane_data();
    void hueBlendLane();
    void lassoLanesReachTheBar_data();
    void lassoLanesReachTheBar();
    void valuesIgnoredWhenTimeIsUp_data();
    void valuesIgnoredWhenTimeIsUp();
    void modeFollowsLassoPaintOnly();
    void greyKeepsPanelsHue();
    void modifierPanelDropsStaleEditor_data();
    void modifierPanelDropsStaleEditor();
    void dataChangeReachesBoundEditorOnly();

private:
    std::unique_ptr<test::ScopedSettingsStore> store_;
};

// The store is empty here, with neither seed marks nor id lists, so the MainWindow constructor
// alone has to create the sets and write them down.
void TestMainWindowOverlaySync::freshInstallationGetsDefaults() {
    MainWindow window;
    QCOMPARE(keysOf(window), (QStringList{"sliderA", "sliderColour", "sliderLassoA"}));
    QCOMPARE(barKeysOf(window), QStringList{"buttons"});
    // modes is a bit set: 1 is brush mode, 2 is lasso paint, 3 is both. It is compared with
    // effectiveModes(), which follows the lanes: size, opacity and flow give 1, the colour lanes
    // 3, the lasso lanes 2.
    const struct {
        const char* key;
        QList<A> lanes;
        int edge;
        float along;
        int modes;
    } sliders[] = {
        {"sliderA", {A::Size, A::Opacity, A::Flow}, OverlayPanel::Left, 0.5f, 1},
        {"sliderColour", {A::Hue, A::Saturation, A::Value}, OverlayPanel::Top, 0.5f, 3},
        {"sliderLassoA",
         {A::LassoOpacity, A::LassoFade, A::LassoStrength, A::LassoPressureMin},
         OverlayPanel::Left,
         0.5f,
         2},
    };
    for (const auto& row : sliders) {
        const OverlaySlider* s = sliderOf(window, QLatin1String(row.key));
        // QVERIFY2 leaves the test function when it fails, so the checks below do not run on a
        // null slider; row.key in the message says which one was missing.
        QVERIFY2(s, row.key);
        QCOMPARE(s->laneAttrs(), row.lanes);
        QCOMPARE(s->layout.edge, row.edge);
        QCOMPARE(s->layout.along, row.along);
        QCOMPARE(s->effectiveModes(), row.modes);
    }
    const OverlayButtonBar* bar = window.overlayButtonBars()[0];
    QCOMPARE(bar->actions(), (QList<Act>{Act::CloneStamp, Act::Eraser, Act::MirrorView}));
    // QCOMPARE needs the same type on both sides and layout.edge is an int, hence the cast of the
    // enumerator.
    QCOMPARE(bar->layout.edge, int(OverlayPanel::Right));
    QCOMPARE(bar->layout.along, 0.06f);

    // Read while the window is still open: the marks, the id lists and the layouts must be stored
    // during start-up and not just when the window closes.
    QSettings s = appStore();
    QCOMPARE(s.value(QStringLiteral("overlaySeed/brushV2")).toBool(), true);
    QCOMPARE(s.value(QStringLiteral("overlaySeed/lassoPaintV4")).toBool(), true);
    QCOMPARE(s.value(QStringLiteral("overlay/sliderIds")).toStringList(),
             (QStringList{"sliderA", "sliderColour", "sliderLassoA"}));
    QCOMPARE(s.value(QStringLiteral("overlay/buttonBarIds")).toStringList(), QStringList{"buttons"});
    // The edge matters for the next start, because a listed key without a saved edge is dropped
    // when the panels are restored.
    QCOMPARE(s.value(QStringLiteral("overlay/sliderLassoA/edge")).toInt(), int(OverlayPanel::Left));
    QCOMPARE(s.value(QStringLiteral("overlay/buttons/edge")).toInt(), int(OverlayPanel::Right));

    // The key-cast panel starts hidden, and its View entry says so.
    QVERIFY(!window.screencast()->layout.visible);
    QAction* keys = window.commandMenuActions().screencastKeys;
    QVERIFY(keys);
    QVERIFY(!keys->isChecked());
}

// Three windows run one after another on one store. The scopes destroy each window before the next
// reads what it left, as separate runs of the program would.
void TestMainWindowOverlaySync::defaultsComeOnlyOnce() {
    {
        MainWindow first;
        QCOMPARE(first.overlaySliders().size(), size_t(3));
    }
    {
        // A second start restores them from the store and adds nothing.
        MainWindow second;
        QCOMPARE(keysOf(second), (QStringList{"sliderA", "sliderColour", "sliderLassoA"}));
        QCOMPARE(barKeysOf(second), QStringList{"buttons"});
        // Walks over a copy of the list, because removeOverlaySlider() takes the entry out of the
        // window's own list and would upset a loop running over it.
        for (OverlaySlider* s : std::vector<OverlaySlider*>(second.overlaySliders()))
            second.removeOverlaySlider(s);
        second.removeOverlayButtonBar(second.overlayButtonBars()[0]);
        settle();
    }
    // Empty id lists look like a new installation, but the seed marks are still set. They are what
    // keeps the removed panels from coming back.
    MainWindow third;
    QVERIFY(third.overlaySliders().empty());
    QVERIFY(third.overlayButtonBars().empty());
}

// The saved lanes are stored as attribute numbers: 0 is Size, 6 is Hue, and 17 is a lasso lane.
// The last two columns hold the expected keys in order, with the restored panel ahead of the
// seeded ones.
void TestMainWindowOverlaySync::seedingRespectsSavedPanels_data() {
    QTest::addColumn<QString>("savedSlider"); // lanes of a saved slider "mine", empty for none
    QTest::addColumn<int>("savedBarModes");   // -1 for no saved bar "bar9"
    QTest::addColumn<QStringList>("sliders");
    QTest::addColumn<QStringList>("bars");
    // A saved brush slider holds back the whole brush set, the "buttons" bar included, although no
    // bar was saved. The lasso set is decided separately and still comes.
    QTest::newRow("brush slider saved")
        << QStringLiteral("0") << -1 << QStringList{"mine", "sliderLassoA"} << QStringList{};
    QTest::newRow("lasso slider saved")
        << QStringLiteral("17") << -1 << QStringList{"mine", "sliderA", "sliderColour"}
        << QStringList{"buttons"};
    // A colour lane serves both modes, so it counts neither as a brush slider nor as a lasso
    // slider. It takes the place of sliderColour alone; sliderA, sliderLassoA and the bar are
    // still added.
    QTest::newRow("colour lane of both modes")
        << QStringLiteral("6") << -1 << QStringList{"mine", "sliderA", "sliderLassoA"}
        << QStringList{"buttons"};
    // A saved bar that shows in brush mode replaces just the default bar, and the sliders are
    // seeded as usual. In the next row the bar has modes 2, lasso paint alone, so brush mode still
    // gets "buttons".
    QTest::newRow("bar shown in brush")
        << QString() << 0 << QStringList{"sliderA", "sliderColour", "sliderLassoA"} << QStringList{"bar9"};
    QTest::newRow("bar of lasso paint only")
        << QString() << 2 << QStringList{"sliderA", "sliderColour", "sliderLassoA"}
        << QStringList{"bar9", "buttons"};
}

void TestMainWindowOverlaySync::seedingRespectsSavedPanels() {
    QFETCH(QString, savedSlider);
    QFETCH(int, savedBarModes);
    QFETCH(QStringList, sliders);
    QFETCH(QStringList, bars);
    {
        // Written before the window exists, since the constructor reads the store. The inner scope
        // ends this QSettings object first.
        QSettings s = appStore();
        if (!savedSlider.isEmpty()) {
            s.setValue(QStringLiteral("overlay/sliderIds"), QStringList{"mine"});
            // The edge has to be written along with the lanes; without it the key would not be
            // restored and the row would test an empty store.
            s.setValue(QStringLiteral("overlay/mine/edge"), int(OverlayPanel::Right));
            s.setValue(QStringLiteral("overlay/mine/attrs"), savedSlider);
        }
        if (savedBarModes >= 0) {
            s.setValue(QStringLiteral("overlay/buttonBarIds"), QStringList{"bar9"});
            s.setValue(QStringLiteral("overlay/bar9/edge"), int(OverlayPanel::Bottom));
            s.setValue(QStringLiteral("overlay/bar9/actions"), QStringLiteral("4,5"));
            s.setValue(QStringLiteral("overlay/bar9/modes"), savedBarModes);
        }
    }
    MainWindow window;
    QCOMPARE(keysOf(window), sliders);
    QCOMPARE(barKeysOf(window), bars);
    // Set whether or not the seed ran.
    QSettings s = appStore();
    // The marks are needed even where a set was held back: otherwise removing "mine" later would
    // make the next start look like a first one.
    QCOMPARE(s.value(QStringLiteral("overlaySeed/brushV2")).toBool(), true);
    QCOMPARE(s.value(QStringLiteral("overlaySeed/lassoPaintV4")).toBool(), true);
    QCOMPARE(s.value(QStringLiteral("overlay/sliderIds")).toStringList(), sliders);
}

// Each row gives one value and the full brush state expected after it, so a change that spills
// over into another field fails too.
void TestMainWindowOverlaySync::brushLaneValues_data() {
    QTest::addColumn<A>("attr");
    QTest::addColumn<float>("value");
    QTest::addColumn<bool>("blockResize");
    QTest::addColumn<bool>("blockFlow");
    // Before: size 100, minimum 20, opacity 1 (minimum 0.5), flow 1 (minimum 0.5).
    QTest::addColumn<float>("size");
    QTest::addColumn<float>("minSize");
    QTest::addColumn<float>("opacity");
    QTest::addColumn<float>("opacityMin");
    QTest::addColumn<float>("flow");
    QTest::addColumn<float>("flowMin");
    // 5000 is cut to the 3000 limit. The minimum size keeps its share of the size, 20 / 100 = 0.2,
    // and becomes 600.
    QTest::newRow("size clamped") << A::Size << 5000.0f << false << false << 3000.0f << 600.0f << 1.0f << 0.5f
                                  << 1.0f << 0.5f;
    QTest::newRow("size keeps min ratio")
        << A::Size << 50.0f << false << false << 50.0f << 10.0f << 1.0f << 0.5f << 1.0f << 0.5f;
    // 0.2 is raised to the floor of 1, and the minimum is scaled from that clamped size: 1 * 0.2 =
    // 0.2. The floor does not apply to the minimum itself.
    QTest::newRow("size floor") << A::Size << 0.2f << false << false << 1.0f << 0.2f << 1.0f << 0.5f << 1.0f
                                << 0.5f;
    QTest::newRow("size under resize block")
        << A::Size << 50.0f << true << false << 100.0f << 20.0f << 1.0f << 0.5f << 1.0f << 0.5f;
    // The minimum may not lie above the opacity, so 0.3 pulls it down from 0.5 to 0.3. In the next
    // row 0.8 is above 0.5 and the minimum stays; unlike the size, no ratio is kept.
    QTest::newRow("opacity lowers min")
        << A::Opacity << 0.3f << false << false << 100.0f << 20.0f << 0.3f << 0.3f << 1.0f << 0.5f;
    QTest::newRow("opacity above min")
        << A::Opacity << 0.8f << false << false << 100.0f << 20.0f << 0.8f << 0.5f << 1.0f << 0.5f;
    QTest::newRow("flow lowers min") << A::Flow << 0.25f << false << false << 100.0f << 20.0f << 1.0f << 0.5f
                                     << 0.25f << 0.25f;
    // The document forbids a flow below 100 %, so 0.25 is refused outright and both the flow and
    // its minimum stay as they were.
    QTest::newRow("flow under flow block")
        << A::Flow << 0.25f << false << true << 100.0f << 20.0f << 1.0f << 0.5f << 1.0f << 0.5f;
    QTest::newRow("flow block leaves size")
        << A::Size << 50.0f << false << true << 50.0f << 10.0f << 1.0f << 0.5f << 1.0f << 0.5f;
    QTest::newRow("colour lane ignored")
        << A::Hue << 0.5f << false << false << 100.0f << 20.0f << 1.0f << 0.5f << 1.0f << 0.5f;
}

void TestMainWindowOverlaySync::brushLaneValues() {
    QFETCH(A, attr);
    QFETCH(float, value);
    QFETCH(bool, blockResize);
    QFETCH(bool, blockFlow);
    QFETCH(float, size);
    QFETCH(float, minSize);
    QFETCH(float, opacity);
    QFETCH(float, opacityMin);
    QFETCH(float, flow);
    QFETCH(float, flowMin);
    MainWindow window;
    auto doc = MainWindow::makeBlankDocument(64, 64);
    window.addDocument(doc, QString(), true);
    // The limits belong to the document and are set after it has become current, so the window has
    // to look them up when a value arrives.
    doc->limits.blockBrushResize = blockResize;
    doc->limits.blockFlowBelow100 = blockFlow;
    // A reference into the engine, not a copy. The assignments below set the starting state behind
    // the panels' backs, and the same name shows the result later.
    BrushSettings& live = window.canvasWidget()->engine().settings;
    live.size = 100.0f;
    live.minSizePx = 20.0f;
    live.opacity = 1.0f;
    live.opacityMin = 0.5f;
    live.flow = 1.0f;
    live.flowMin = 0.5f;

    // Clears whatever start-up or adding the document may have stored, so that finding the key
    // further down proves that this one value wrote it.
    AppSettings::instance().settings.remove(QStringLiteral("brush/sizeBrush"));
    const QDoubleSpinBox* sizeBox = window.dockPanels().brushPanel->tipControls().size;
    // The box may not show 100, because the size was set directly in the engine. For a refused
    // value the test therefore compares with this reading and not with the size.
    const double boxBefore = sizeBox->value();
    const bool refused = (attr == A::Size && blockResize) || (attr == A::Flow && blockFlow) || attr == A::Hue;

    window.onOverlaySliderValue(attr, value);
    QCOMPARE(live.size, size);
    // The minimum size comes from a ratio, so it gets a small tolerance: 20 / 100 * 50 need not be
    // exactly 10 in float.
    QVERIFY2(std::abs(live.minSizePx - minSize) < 1e-4f, qPrintable(QString::number(live.minSizePx)));
    QCOMPARE(live.opacity, opacity);
    QCOMPARE(live.opacityMin, opacityMin);
    QCOMPARE(live.flow, flow);
    QCOMPARE(live.flowMin, flowMin);

    // An accepted value reaches the brush panel's row and the slider's lane; a refused one
    // leaves everything as it was.
    const OverlaySlider* slider = sliderOf(window, QStringLiteral("sliderA"));
    if (refused) {
        QCOMPARE(sizeBox->value(), boxBefore);
    } else {
        // The box may end below 3000, so a larger size is expected to show as the box's maximum.
        // This is checked for opacity and flow values as well: any accepted value brings the panel
        // up to date with the whole live brush, here the size of 100 set above.
        QCOMPARE(float(sizeBox->value()), std::min(size, float(sizeBox->maximum())));
        // Lane 0 of sliderA is Size. The tolerance is 1 % of the size, since the value is worked
        // out from the lane's position: 30 px at 3000, but 0.5 px at 50.
        QVERIFY(std::abs(OverlaySlider::laneValue(slider->lanes()[0]) - size) < 0.01f * size);
    }
    // Only a size the slider set is remembered for the brush mode.
    const bool sizeChanged = attr == A::Size && !blockResize;
    QCOMPARE(AppSettings::instance().settings.contains(QStringLiteral("brush/sizeBrush")), sizeChanged);
    if (sizeChanged)
        QCOMPARE(AppSettings::instance().settings.value(QStringLiteral("brush/sizeBrush")).toFloat(), size);
}

void TestMainWindowOverlaySync::hardnessOnlyForTipsThatHaveIt() {
    MainWindow window;
    BrushSettings& live = window.canvasWidget()->engine().settings;
    QVERIFY(live.tipSupportsHardness());
    window.onOverlaySliderValue(A::Hardness, 0.25f);
    QCOMPARE(live.tipHardness(), 0.25f);
    window.onOverlaySliderValue(A::Hardness, 1.7f);
    QCOMPARE(live.tipHardness(), 1.0f);

    // Swaps the tip in the live settings. The hardness value sent next must be dropped without
    // touching the size and without putting another kind of tip in place of this one.
    live.tip = std::make_shared<PlainTip>();
    live.size = 40.0f;
    window.onOverlaySliderValue(A::Hardness, 0.1f);
    QVERIFY(!live.tipSupportsHardness());
    QCOMPARE(live.size, 40.0f);
    QCOMPARE(dynamic_cast<PlainTip*>(live.tip.get()) != nullptr, true);
}

// The lane's 0..1 value becomes a whole percentage: 0.375 * 100 = 37.5 rounds to 38, 0.004 gives
// 0.4 and rounds to 0, and 1.8 or -0.6 ends at the nearer limit.
void TestMainWindowOverlaySync::hueBlendLane_data() {
    QTest::addColumn<float>("value");
    QTest::addColumn<int>("percent");
    QTest::newRow("rounds up to the top") << 1.004f << 100;
    QTest::newRow("rounds down to zero") << 0.004f << 0;
    QTest::newRow("half rounds up") << 0.375f << 38;
    QTest::newRow("above one clamped") << 1.8f << 100;
    QTest::newRow("below zero clamped") << -0.6f << 0;
}

void TestMainWindowOverlaySync::hueBlendLane() {
    QFETCH(float, value);
    QFETCH(int, percent);
    MainWindow window;
    ColourPanel* panel = window.dockPanels().colourPanel;
    // Starts at 50, which no row expects. A QSlider reports a value only when it changes, so every
    // row sets off the whole chain to the canvas.
    panel->hueBlendSlider()->setValue(50);
    // The default sets have no hue blend lane, so the test makes one to see the value come back.
    OverlaySlider* slider = window.createOverlaySlider("blend", {A::HueBlend}, OverlayPanel::Right, 0.5f);
    window.onOverlaySliderValue(A::HueBlend, value);
    QCOMPARE(panel->hueBlendSlider()->value(), percent);
    // Through the panel on to the canvas, and back into the lane.
    QCOMPARE(window.canvasWidget()->engine().hueBlend, float(percent) / 100.0f);
    // The lane shows the rounded percentage and not the value that was sent: for 0.375 both the
    // canvas and the lane hold 0.38.
    QCOMPARE(slider->hueBlend(), float(percent) / 100.0f);
}

void TestMainWindowOverlaySync::lassoLanesReachTheBar_data() {
    QTest::addColumn<A>("attr");
    QTest::addColumn<float>("value");
    QTest::addColumn<QString>("field");
    QTest::addColumn<float>("expected");
    QTest::newRow("fade, index 1") << A::LassoFade << 0.37f << "fade" << 0.37f;
    QTest::newRow("width, index 3, whole pixels") << A::LassoWidth << 12.4f << "strokeWidth" << 12.0f;
    QTest::newRow("pressure min, index 11") << A::LassoPressureMin << 0.6f << "pressureFloor" << 0.6f;
}

void TestMainWindowOverlaySync::lassoLanesReachTheBar() {
    QFETCH(A, attr);
    QFETCH(float, value);
    QFETCH(QString, field);
    QFETCH(float, expected);
    MainWindow window;
    // Brings up the lasso paint tool first, so the values meet the tool options bar in the state
    // in which a painter would use these lanes.
    window.onToolChanged(ToolType::LassoPaint);
    ToolOptionsPanel* bar = window.toolOptionsPanel();
    // LassoWidth is a width in pixels, like the brush size. The reading is compared at the end to
    // show that a lasso value does not end up in the brush.
    const float sizeBefore = window.canvasWidget()->engine().settings.size;
    window.onOverlaySliderValue(attr, value);
    const LassoPaintSettings p = bar->lassoPaintSettings();
    const float got = field == QLatin1String("fade")          ? p.fade
                      : field == QLatin1String("strokeWidth") ? p.strokeWidth
                                                              : p.pressureFloor;
    QVERIFY2(std::abs(got - expected) < 0.006f, qPrintable(QString::number(got)));
    // The seeded lasso slider follows the bar's report.
    const OverlaySlider* lasso = sliderOf(window, QStringLiteral("sliderLassoA"));
    // Lane 3 of the seeded slider is LassoPressureMin. It is compared with the bar's own setting
    // in all rows, so it must agree even when another lane was moved.
    QCOMPARE(std::abs(OverlaySlider::laneValue(lasso->lanes()[3]) - p.pressureFloor) < 0.01f, true);
    QCOMPARE(window.canvasWidget()->engine().settings.size, sizeBefore);
}

void TestMainWindowOverlaySync::valuesIgnoredWhenTimeIsUp_data() {
    QTest::addColumn<A>("attr");
    QTest::addColumn<float>("value");
    QTest::newRow("size") << A::Size << 300.0f;
    QTest::newRow("opacity") << A::Opacity << 0.2f;
    QTest::newRow("hue blend") << A::HueBlend << 0.9f;
    QTest::newRow("lasso fade") << A::LassoFade << 0.9f;
}

void TestMainWindowOverlaySync::valuesIgnoredWhenTimeIsUp() {
    QFETCH(A, attr);
    QFETCH(float, value);
    MainWindow window;
    auto doc = MainWindow::makeBlankDocument(64, 64);
    window.addDocument(doc, QString(), true);
    // Set after the document is current, so no time-up notice opens; the status tick that
    // would open it does not run here.
    doc->limits.limitTime = true;
    doc->limits.timeLimitSeconds = 60;
    doc->limits.timerStartMs = 1; // started long ago: no second left
    QVERIFY(doc->limits.isTimeUp());
    // With this tool the lasso fade row has its bar in use; the size, opacity and hue blend rows
    // are sent in the same state.
    window.onToolChanged(ToolType::LassoPaint);
    // A copy, whereas "after" below is a reference to the live settings. That is why the later
    // check of "changed" sees the second call without reading the settings again.
    const BrushSettings before = window.canvasWidget()->engine().settings;
    const int blendBefore = window.dockPanels().colourPanel->hueBlendSlider()->value();
    const float fadeBefore = window.toolOptionsPanel()->lassoPaintSettings().fade;
    window.onOverlaySliderValue(attr, value);
    const BrushSettings& after = window.canvasWidget()->engine().settings;
    QCOMPARE(after.size, before.size);
    QCOMPARE(after.opacity, before.opacity);
    QCOMPARE(window.dockPanels().colourPanel->hueBlendSlider()->value(), blendBefore);
    QCOMPARE(window.toolOptionsPanel()->lassoPaintSettings().fade, fadeBefore);

    // The same value goes through once the painting has time again.
    doc->limits.timerStartMs = 0;
    window.onOverlaySliderValue(attr, value);
    // One difference is enough, because each row moves one of the four. This shows that the value
    // was refused for the time limit and not because it would have changed nothing.
    const bool changed = after.size != before.size || after.opacity != before.opacity ||
                         window.dockPanels().colourPanel->hueBlendSlider()->value() != blendBefore ||
                         window.toolOptionsPanel()->lassoPaintSettings().fade != fadeBefore;
    QVERIFY(changed);
}

void TestMainWindowOverlaySync::modeFollowsLassoPaintOnly() {
    MainWindow window;
    window.addDocument(MainWindow::makeBlankDocument(600, 400), QString(), true);
    window.resize(1400, 900);
    // Only shown panels keep out of each other's way.
    window.show();
    // The layout settles through the event loop, so the test waits for it. The canvas must be
    // taller than 500 px before any panel position is worth comparing.
    QTRY_VERIFY(window.canvasWidget()->isVisible() && window.canvasWidget()->height() > 500);
    OverlayManager* manager = window.overlayManager();
    OverlaySlider* brushSlider = sliderOf(window, QStringLiteral("sliderA"));
    OverlaySlider* colour = sliderOf(window, QStringLiteral("sliderColour"));
    OverlaySlider* lasso = sliderOf(window, QStringLiteral("sliderLassoA"));
    OverlayButtonBar* bar = window.overlayButtonBars()[0];
    // isHidden() asks whether the panel itself was hidden, whatever its parents' state, which is
    // the part the overlay mode decides.
    QVERIFY(!brushSlider->isHidden() && !colour->isHidden() && !bar->isHidden());
    QVERIFY(lasso->isHidden());

    // From one brush-mode tool to another: no panel moves, shows or hides, and no sync runs.
    const auto snapshot = [&] {
        QList<QRect> geometry;
        QList<bool> hidden;
        for (OverlayPanel* p : manager->panels()) {
            geometry << p->geometry();
            hidden << p->isHidden();
        }
        return std::make_pair(geometry, hidden);
    };
    const auto before = snapshot();
    const int brushLeft = brushSlider->geometry().left();
    // A probe: had the tool changes below run a sync, the size lane would show 333 afterwards and
    // not laneBefore.
    window.canvasWidget()->engine().settings.size = 333.0f; // not yet pushed into the lanes
    const float laneBefore = OverlaySlider::laneValue(brushSlider->lanes()[0]);
    window.onToolChanged(ToolType::Gradient);
    window.onToolChanged(ToolType::RectMarquee);
    QVERIFY(snapshot() == before);
    QCOMPARE(OverlaySlider::laneValue(brushSlider->lanes()[0]), laneBefore);

    window.onToolChanged(ToolType::LassoPaint);
    QCOMPARE(int(manager->mode()), int(OverlayPanel::LassoPaintMode));
    QVERIFY(!lasso->isHidden());
    QVERIFY(brushSlider->isHidden());
    // The colour slider and the bar serve both modes; they stay, clear of the lasso slider.
    QVERIFY(!colour->isHidden() && !bar->isHidden());
    // The list needs one element type, hence the casts to the common base. The long message gives
    // both rectangles and the canvas size, as an overlap depends on all three.
    for (const OverlayPanel* p : {static_cast<OverlayPanel*>(colour), static_cast<OverlayPanel*>(bar)})
        QVERIFY2(!lasso->geometry().intersects(p->geometry()),
                 qPrintable(QStringLiteral("%1 %2 %3 %4 / %5 %6 %7 %8 vis %9 canvas %10x%11")
                                .arg(lasso->x())
                                .arg(lasso->y())
                                .arg(lasso->width())
                                .arg(lasso->height())
                                .arg(p->x())
                                .arg(p->y())
                                .arg(p->width())
                                .arg(p->height())
                                .arg(p->isVisible())
                                .arg(window.canvasWidget()->width())
                                .arg(window.canvasWidget()->height())));
    // On the left edge, where the brush slider was.
    QCOMPARE(lasso->geometry().left(), brushLeft);
    // The mode change ran the syncs: the brush lanes took the live size.
    QVERIFY(std::abs(OverlaySlider::laneValue(brushSlider->lanes()[0]) - 333.0f) < 1.0f);

    window.onToolChanged(ToolType::Brush);
    QVERIFY(lasso->isHidden());
    QVERIFY(!brushSlider->isHidden() && !bar->isHidden());
}

// Grey and black have no hue of their own, and black has no saturation either, so a plain RGB
// conversion would throw the lanes back to 0. The panel's remembered hue, or the lane's own
// values, have to fill in.
void TestMainWindowOverlaySync::greyKeepsPanelsHue() {
    MainWindow window;
    ColourPanel* panel = window.dockPanels().colourPanel;
    OverlaySlider* colour = sliderOf(window, QStringLiteral("sliderColour"));
    // A grey chosen in the panel after a green: the panel keeps hue 120, and so does the lane.
    panel->setHsv(120.0f, 0.0f, 0.5f, true);
    QCOMPARE(colour->hueCache(), 120.0f);
    QCOMPARE(colour->saturationCache(), 0.0f);
    // The hue lane's position is the angle over the full circle: 120 / 360 = 0.333.
    QVERIFY(std::abs(colour->lanes()[0].t - 120.0f / 360.0f) < 1e-4f);
    // A colour that is not the panel's (a sampled red) brings its own hue.
    window.syncSliderColours(Colour{1.0f, 0.0f, 0.0f, 1.0f});
    QCOMPARE(colour->hueCache(), 0.0f);
    QCOMPARE(colour->saturationCache(), 1.0f);
    // Black from elsewhere keeps the lane's hue and saturation.
    window.syncSliderColours(Colour{0.0f, 0.0f, 0.0f, 1.0f});
    // Saturation is the telling value here: converting black would give 0, while the lane still
    // has 1 from the red. The hue is 0 either way and would prove nothing.
    QCOMPARE(colour->saturationCache(), 1.0f);
    QCOMPARE(colour->valueCache(), 0.0f);
}

void TestMainWindowOverlaySync::modifierPanelDropsStaleEditor_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("kept");
    QTest::newRow("another layer removed") << "removeOther" << true;
    QTest::newRow("its layer removed") << "removeOwn" << false;
    QTest::newRow("another document current") << "otherDocument" << false;
}

void TestMainWindowOverlaySync::modifierPanelDropsStaleEditor() {
    QFETCH(QString, change);
    QFETCH(bool, kept);
    MainWindow window;
    auto doc = MainWindow::makeBlankDocument(64, 64);
    window.addDocument(doc, QString(), true);
    // doc stays a shared owner of the document for the whole test, so this reference remains valid
    // after another document becomes current.
    LayerStack& stack = *doc->layers;
    const int count = stack.count();
    window.onAddLayer();
    QCOMPARE(stack.count(), count + 1);
    const int own = stack.activeIndex;
    // Any layer but the editor's will do: index 1 when the editor's layer is at 0, and index 0
    // otherwise.
    const int other = own == 0 ? 1 : 0;
    // A QPointer turns null when the widget is destroyed, so the test can tell an editor that was
    // deleted from one that was merely taken out of the panel.
    QPointer<QWidget> editor = new BoundEditor(stack.layerAt(own));
    window.modifierPanel()->setContent(editor, QStringLiteral("Test"));
    // A refresh with the layer still in the stack must leave the editor alone; without this check,
    // a panel that dropped everything would pass the rows that expect it gone.
    window.refreshLayerUi();
    QCOMPARE(window.modifierPanel()->content(), editor.data());

    if (change == QLatin1String("removeOther"))
        window.removeLayerAt(other);
    else if (change == QLatin1String("removeOwn"))
        window.removeLayerAt(own);
    else
        window.addDocument(MainWindow::makeBlankDocument(32, 32), QString(), true);
    // The views follow a removal once its event is over (the window's queued refresh).
    QCoreApplication::sendPostedEvents(&window, QEvent::MetaCall);
    // Must come before settle(). The deletion is deferred, so editor.data() still points to the
    // closed editor; once that is null it would equal the content of an empty panel.
    QCOMPARE(window.modifierPanel()->content() == editor.data(), kept);
    settle();
    QCOMPARE(editor.isNull(), !kept);
}

void TestMainWindowOverlaySync::dataChangeReachesBoundEditorOnly() {
    MainWindow window;
    auto doc = MainWindow::makeBlankDocument(64, 64);
    window.addDocument(doc, QString(), true);
    window.onAddLayer();
    LayerStack& stack = *doc->layers;
    QVERIFY(stack.count() >= 2);
    auto* editor = new BoundEditor(stack.layerAt(1));
    window.modifierPanel()->setContent(editor, QStringLiteral("Test"));
    // The layer's address is all that is compared: a change of layer 0 or of no layer passes by
    // the editor of layer 1, and the change of its own layer reaches it once.
    window.notifyModifierPanelDataChanged(stack.layerAt(0).get());
    QCOMPARE(editor->syncs, 0);
    window.notifyModifierPanelDataChanged(nullptr);
    QCOMPARE(editor->syncs, 0);
    window.notifyModifierPanelDataChanged(stack.layerAt(1).get());
    QCOMPARE(editor->syncs, 1);
    // An editor bound to no layer takes every change.
    auto* unbound = new BoundEditor(nullptr);
    window.modifierPanel()->setContent(unbound, QStringLiteral("Test"));
    window.notifyModifierPanelDataChanged(stack.layerAt(0).get());
    QCOMPARE(unbound->syncs, 1);
    // ... and is never closed by the layer refresh.
    window.refreshLayerUi();
    // The cast gives both sides the QWidget* type that content() returns, as QCOMPARE needs.
    QCOMPARE(window.modifierPanel()->content(), static_cast<QWidget*>(unbound));
}

// Supplies main() with an application object and runs the private slots in the order they are
// declared. The .moc include after it is needed because the Q_OBJECT class is defined in this
// source file.
QTEST_MAIN(TestMainWindowOverlaySync)
#include "test_main_window_overlay_sync.moc"
