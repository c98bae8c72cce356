// The colour panel on real widgets (offscreen, shown so that its layouts place the blocks): the
// colour it keeps and emits, its slider rows typed into and dragged, the stored layout and
// options, block reordering by gutter drags, the value-only mode, and the challenge palette
// strip with its swatch geometry.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLayout>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QtTest>

#include <cmath>
#include <memory>
#include <set>

#include "settings/app_settings.h"
#include "core/colour.h"
#include "support/test_settings.h"
#include "support/widget_events.h"
#include "ui/colour/colour_panel.h"
#include "ui/colour/colour_wheel.h"
#include "ui/colour/fg_bg_widget.h"
#include "ui/colour/limited_palette_widget.h"
#include "ui/colour/wheel_area.h"
#include "ui/gradient/gradient_slider.h"
#include "ui/widgets/slider_group_block.h"

// QSignalSpy records signal arguments as QVariant, and the data tables hold Colour columns, so the
// type has to be declared here before addColumn<Colour> or value<Colour>() is used.
Q_DECLARE_METATYPE(vesk::Colour)

using namespace vesk;
using test::sendMouse;

namespace {

// stored() and store() open QSettings by this pair of names. The tests read back what the panel
// wrote, so the pair has to stay the same as the one the panel uses.
const QString kOrganisation = QStringLiteral("Quorrin Studios");
const QString kApplication = QStringLiteral("Vesk Paint");

// A missing key comes back as an invalid QVariant, which is how the tests tell "nothing written"
// from a stored false or 0. QSettings objects with the same names in one process share their data,
// so the panel's writes are seen here without a sync.
QVariant stored(const QString& key) {
    return QSettings(kOrganisation, kApplication).value(key);
}

void store(const QString& key, const QVariant& value) {
    QSettings(kOrganisation, kApplication).setValue(key, value);
}

// The tolerance is absolute. The default of 1e-4 is far finer than one byte step (1/255, about
// 0.0039), and a NaN on either side compares as not near.
bool near(float a, float b, float tolerance = 1e-4f) {
    return std::abs(a - b) <= tolerance;
}

QString describe(const Colour& c) {
    return QStringLiteral("(%1, %2, %3, %4)").arg(c.r).arg(c.g).arg(c.b).arg(c.a);
}

// Alpha takes part too, so a colour emitted with its input alpha instead of 1 is caught here.
bool sameColour(const Colour& a, const Colour& b, float tolerance = 1e-4f) {
    return near(a.r, b.r, tolerance) && near(a.g, b.g, tolerance) && near(a.b, b.b, tolerance) &&
           near(a.a, b.a, tolerance);
}

Colour bytes(int r, int g, int b) {
    return Colour{float(r) / 255.0f, float(g) / 255.0f, float(b) / 255.0f, 1.0f};
}

// This is the order the panel keeps in its own list. laidOut() reads the layout instead, and the
// two are compared separately because the list could change without the widgets moving.
QStringList orderOf(const ColourPanel& panel) {
    QStringList keys;
    for (const SliderGroupBlock* block : panel.blockOrder())
        keys << block->key();
    return keys;
}

// The blocks in the order the body's column lays them out.
QStringList laidOut(const ColourPanel& panel) {
    // Pairs sort by layout index first, so the keys are carried along into column order. A block
    // that is not in the layout has index -1 and would sort to the front.
    std::vector<std::pair<int, QString>> at;
    for (const SliderGroupBlock* block : panel.blockOrder())
        at.emplace_back(panel.body()->layout()->indexOf(const_cast<SliderGroupBlock*>(block)), block->key());
    std::sort(at.begin(), at.end());
    QStringList keys;
    for (const auto& [index, key] : at)
        keys << key;
    return keys;
}

// A gutter drag as the mouse makes it: press, a move past the drag distance, the move to the
// target (in the body's coordinates) and the release there.
void dragGutter(ColourPanel& panel, SliderGroupBlock* block, QPoint targetInBody) {
    // The events go to the gutter throughout, as they would while the mouse is held on it, so the
    // positions are in the gutter's coordinates.
    QWidget* gutter = block->gutter();
    const QPoint start(gutter->width() / 2, gutter->height() / 2);
    // The last two arguments are the button that caused the event and the buttons held after it: a
    // move has no causing button but the left one held, and a release has the left one causing and
    // none held.
    sendMouse(gutter, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    sendMouse(gutter, QEvent::MouseMove, start + QPoint(0, QApplication::startDragDistance() + 2),
              Qt::NoButton, Qt::LeftButton);
    // Mapped after the first move and through global coordinates, so that the target is right for
    // wherever the gutter sits at this moment.
    const QPoint target = gutter->mapFromGlobal(panel.body()->mapToGlobal(targetInBody));
    sendMouse(gutter, QEvent::MouseMove, target, Qt::NoButton, Qt::LeftButton);
    sendMouse(gutter, QEvent::MouseButtonRelease, target, Qt::LeftButton, Qt::NoButton);
}

// Shown on the offscreen platform so that the layouts give every row its width.
struct PanelFixture {
    // The panel is built as soon as the fixture is, so a test that needs stored settings has to
    // write them before declaring the fixture.
    std::unique_ptr<ColourPanel> panel = std::make_unique<ColourPanel>();
    PanelFixture() {
        panel->resize(300, 700);
        panel->show();
        // A window that is not exposed in time gives a warning and the test goes on; its later
        // geometry checks then show whether the layouts ran.
        if (!QTest::qWaitForWindowExposed(panel.get()))
            qWarning("panel not exposed");
        // Layout requests posted while showing are handled here, so sizes and positions can be
        // read straight after construction.
        QCoreApplication::processEvents();
    }
};

} // namespace

// QtTest finds the private slots by name: initTestCase() runs once, init() runs before each test
// and each of its data rows, and a slot ending in _data fills the table for the slot without that
// suffix. Renaming one of a pair without the other breaks the link.
class TestColourPanel : public QObject {
    Q_OBJECT

private slots:
    // Held in a member so that the store outlasts this function and stays in place for all the
    // tests.
    void initTestCase() { store_ = std::make_unique<test::ScopedSettingsStore>(); }
    // The panel reads its settings when it is built, so leftovers from an earlier row would change
    // its starting state. AppSettings is one shared object that outlives a test, so its sample
    // size is put back to 1 as well.
    void init() {
        QSettings(kOrganisation, kApplication).clear();
        AppSettings::instance().setEyedropperSampleSize(1);
    }

    void settersKeepAndEmit_data();
    void settersKeepAndEmit();
    void typedAndDraggedRowsEmitOncePerValue();
    void hueRowStopsOneDegreeShortOfRed();
    void labOutsideTheGamutShowsTheClampedColour();
    void quantisePreviewBandsTheRamps();
    void storedGroupOrder_data();
    void storedGroupOrder();
    void gutterDragsReorderBlocks();
    void lockedGuttersStartNoDrag();
    void hidingTheWheelUsesTheTopRow();
    void sampleSizeFromTheSetting_data();
    void sampleSizeFromTheSetting();
    void sampleSizeSetByTheOwnerWritesNothing();
    void hueBlendStoredAndEmitted();
    void valueOnlyModeKeepsOneSlider_data();
    void valueOnlyModeKeepsOneSlider();
    void valueOnlyModeAddsAGreyBlock();
    void paletteSwatchGeometry();
    void palettePresses_data();
    void palettePresses();

private:
    std::unique_ptr<test::ScopedSettingsStore> store_;
};

// The keeping rule, alpha 1 and quantised emission: a red with a hue of its own first, then
// the call under test.
void TestColourPanel::settersKeepAndEmit_data() {
    QTest::addColumn<bool>("hsvCall");
    QTest::addColumn<Colour>("input");
    QTest::addColumn<QVector3D>("hsvInput");
    QTest::addColumn<bool>("emitChange");
    QTest::addColumn<int>("quantiseBits"); // 0: quantising off
    // A negative hue here means that the HSV values are not checked for the row.
    QTest::addColumn<QVector3D>("hsvAfter");
    QTest::addColumn<bool>("emits");
    QTest::addColumn<Colour>("emitted");
    QTest::addColumn<int>("spinR");

    // Fills the HSV column in the rows that call setColour, where it is not read.
    const QVector3D none;
    // The panel starts at hue 15, saturation 0.8. Black defines neither, so both stay and the
    // value alone drops to 0.
    QTest::newRow("black keeps hue and saturation")
        << false << Colour{0.0f, 0.0f, 0.0f, 1.0f} << none << true << 0 << QVector3D(15.0f, 0.8f, 0.0f)
        << true << Colour{0.0f, 0.0f, 0.0f, 1.0f} << 0;
    // A grey has a saturation of its own, 0, but no hue, so 15 stays. The spin box shows 0.5 * 255
    // = 127.5 rounded to 128.
    QTest::newRow("grey keeps the hue")
        << false << Colour{0.5f, 0.5f, 0.5f, 1.0f} << none << true << 0 << QVector3D(15.0f, 0.0f, 0.5f)
        << true << Colour{0.5f, 0.5f, 0.5f, 1.0f} << 128;
    // The largest channel is 0.6 and the spread 0.4, so saturation is 0.4 / 0.6 = 2/3 and hue is
    // 60 * (4 + (0.2 - 0.4) / 0.4) = 210.
    QTest::newRow("alpha 0.3 emits 1")
        << false << Colour{0.2f, 0.4f, 0.6f, 0.3f} << none << true << 0
        << QVector3D(210.0f, 2.0f / 3.0f, 0.6f) << true << Colour{0.2f, 0.4f, 0.6f, 1.0f} << 51;
    // With two bits a channel 80, 150 and 230 go out as 64, 128 and 255, while the red spin box
    // still reads 80: quantising acts on the emitted copy and leaves the kept colour as it was.
    QTest::newRow("quantised on emission, plain in the controls")
        << false << bytes(80, 150, 230) << none << true << 2 << QVector3D(-1.0f, -1.0f, -1.0f) << true
        << Colour{64.0f / 255.0f, 128.0f / 255.0f, 1.0f, 1.0f} << 80;
    QTest::newRow("no emission when not asked") << false << bytes(80, 150, 230) << none << false << 2
                                                << QVector3D(-1.0f, -1.0f, -1.0f) << false << Colour{} << 80;
    // Unlike a grey given as RGB, setHsv names its hue outright, so 200 replaces the earlier 15
    // although the saturation is 0.
    QTest::newRow("setHsv stores the hue of a grey")
        << true << Colour{} << QVector3D(200.0f, 0.0f, 0.6f) << true << 0 << QVector3D(200.0f, 0.0f, 0.6f)
        << true << Colour{0.6f, 0.6f, 0.6f, 1.0f} << 153;
}

void TestColourPanel::settersKeepAndEmit() {
    QFETCH(bool, hsvCall);
    QFETCH(Colour, input);
    QFETCH(QVector3D, hsvInput);
    QFETCH(bool, emitChange);
    QFETCH(int, quantiseBits);
    QFETCH(QVector3D, hsvAfter);
    QFETCH(bool, emits);
    QFETCH(Colour, emitted);
    QFETCH(int, spinR);

    ColourPanel panel;
    panel.setColour(Colour::fromHsv(15.0f, 0.8f, 0.9f, 1.0f), false);
    if (quantiseBits > 0) {
        // This is a reference to the panel's own settings. Nothing tells the panel of the edit
        // here, so the emission has to read them at the time it happens. The enabled flag governs
        // emission; the ramp preview has its own flag, show.
        QuantiseSettings& q = panel.quantiseSettings();
        q.enabled = true;
        q.bitsR = q.bitsG = q.bitsB = quantiseBits;
    }
    QSignalSpy spy(&panel, &ColourPanel::colourChanged);
    if (hsvCall)
        panel.setHsv(hsvInput.x(), hsvInput.y(), hsvInput.z(), emitChange);
    else
        panel.setColour(input, emitChange);

    if (hsvAfter.x() >= 0.0f) {
        QVERIFY2(near(panel.hue(), hsvAfter.x(), 1e-3f), qPrintable(QString::number(panel.hue())));
        QVERIFY2(near(panel.saturation(), hsvAfter.y()), qPrintable(QString::number(panel.saturation())));
        QVERIFY2(near(panel.value(), hsvAfter.z()), qPrintable(QString::number(panel.value())));
    }
    // Checked for every row, including the one whose input alpha is 0.3 and the one that emits
    // nothing.
    QCOMPARE(panel.colour().a, 1.0f);
    QCOMPARE(panel.spin(ColourPanel::R)->value(), spinR);
    QCOMPARE(spy.count(), emits ? 1 : 0);
    if (emits) {
        const Colour got = spy.at(0).at(0).value<Colour>();
        QVERIFY2(sameColour(got, emitted, 1e-3f), qPrintable(describe(got)));
    }
}

void TestColourPanel::typedAndDraggedRowsEmitOncePerValue() {
    PanelFixture f;
    ColourPanel& panel = *f.panel;
    panel.setColour(bytes(10, 120, 40), false);
    GradientSlider* r = panel.slider(ColourPanel::R);
    QList<int> sliderAtEmission;
    QList<float> redEmitted;
    // The slider is read inside the handler to show that the rows already hold the new value when
    // the signal goes out. The list lengths also count the emissions.
    connect(&panel, &ColourPanel::colourChanged, this, [&](Colour c) {
        sliderAtEmission << r->value();
        redEmitted << c.r;
    });

    panel.spin(ColourPanel::R)->setValue(200);
    // One entry means that the spin box and the slider, which follow each other, did not cause a
    // second emission between them.
    QCOMPARE(sliderAtEmission, QList<int>{200});
    QVERIFY(near(redEmitted.at(0), 200.0f / 255.0f, 1e-3f));
    QCOMPARE(panel.spin(ColourPanel::G)->value(), 120);

    // A drag across the track: one emission for every value the slider passes.
    sliderAtEmission.clear();
    // The track leaves a pixel at each side: value 0 lies at x = 1 and 255 at x = width - 2.
    const int track = r->width() - 2;
    QVERIFY(track > 100);
    // The result stays fractional because neighbouring values can be less than a pixel apart, and
    // rounding could then skip or repeat one.
    const auto xOf = [&](int v) { return 1.0 + (track - 1) * double(v) / 255.0; };
    sendMouse(r, QEvent::MouseButtonPress, QPointF(xOf(100), r->height() / 2.0), Qt::LeftButton,
              Qt::LeftButton);
    for (int v = 101; v <= 110; ++v)
        sendMouse(r, QEvent::MouseMove, QPointF(xOf(v), r->height() / 2.0), Qt::NoButton, Qt::LeftButton);
    sendMouse(r, QEvent::MouseButtonRelease, QPointF(xOf(110), r->height() / 2.0), Qt::LeftButton,
              Qt::NoButton);
    // The press itself moves the slider from 200 to 100, so 100 leads the list. The release is at
    // the place of the last move and adds nothing, which leaves eleven values.
    QList<int> expected;
    for (int v = 100; v <= 110; ++v)
        expected << v;
    QCOMPARE(sliderAtEmission, expected);
    QCOMPARE(panel.spin(ColourPanel::R)->value(), 110);
}

void TestColourPanel::hueRowStopsOneDegreeShortOfRed() {
    ColourPanel panel;
    panel.setColour(Colour{1.0f, 0.0f, 0.0f, 1.0f}, false);
    QSignalSpy spy(&panel, &ColourPanel::colourChanged);
    panel.spin(ColourPanel::H)->setValue(359);
    QCOMPARE(spy.count(), 1);
    // The hue is the number typed, not one worked out again from the rounded channels: 255, 0, 4
    // would give 360 - 60 * 4 / 255, about 359.06.
    QCOMPARE(panel.hue(), 359.0f);
    QCOMPARE(panel.saturation(), 1.0f);
    QCOMPARE(panel.value(), 1.0f);
    QCOMPARE(panel.spin(ColourPanel::R)->value(), 255);
    QCOMPARE(panel.spin(ColourPanel::G)->value(), 0);
    // One degree short of red: a trace of blue (255 / 60).
    QCOMPARE(panel.spin(ColourPanel::B)->value(), 4);
    QCOMPARE(panel.slider(ColourPanel::H)->value(), 359);
}

void TestColourPanel::labOutsideTheGamutShowsTheClampedColour() {
    ColourPanel panel;
    panel.setColour(Colour{0.5f, 0.5f, 0.5f, 1.0f}, false);
    // Each entry is applied at once, so the second starts from the near-white that the first
    // leaves. Such a light colour with a strong a component has no place in RGB.
    panel.spin(ColourPanel::L)->setValue(100);
    panel.spin(ColourPanel::LabA)->setValue(127);
    const Colour::Lab lab = panel.colour().toLab();
    // The rows have to match the Lab of the kept, clamped colour, so the typed 127 does not stay
    // in the box.
    QCOMPARE(panel.spin(ColourPanel::LabA)->value(), int(std::lround(lab.a)));
    QCOMPARE(panel.spin(ColourPanel::L)->value(), int(std::lround(lab.L)));
    // Guards the test itself: if 127 had been reachable, the comparisons above would hold without
    // any clamping.
    QVERIFY2(panel.spin(ColourPanel::LabA)->value() < 127, qPrintable(QString::number(lab.a)));
    const Colour c = panel.colour();
    for (float channel : {c.r, c.g, c.b})
        QVERIFY(channel >= 0.0f && channel <= 1.0f);
}

void TestColourPanel::quantisePreviewBandsTheRamps() {
    // The ramp is drawn to the slider's width, so the panel has to be shown before its columns can
    // be counted.
    PanelFixture f;
    ColourPanel& panel = *f.panel;
    panel.setColour(Colour{0.1f, 0.3f, 1.0f, 1.0f}, false);
    // Fetches the ramp anew at each call, so the same lambda measures it before, during and after
    // the preview.
    const auto distinctColumns = [&] {
        const QImage& ramp = panel.slider(ColourPanel::S)->ramp();
        std::set<QRgb> seen;
        for (int x = 0; x < ramp.width(); ++x)
            seen.insert(ramp.pixel(x, 0));
        return int(seen.size());
    };
    QVERIFY(panel.slider(ColourPanel::S)->ramp().width() > 100);
    const int smooth = distinctColumns();
    QVERIFY2(smooth > 60, qPrintable(QString::number(smooth)));

    QuantiseSettings& q = panel.quantiseSettings();
    q.show = true;
    q.bitsR = q.bitsG = q.bitsB = 2;
    QSignalSpy settings(&panel, &ColourPanel::quantiseSettingsChanged);
    // Editing through the reference does not redraw anything; this call is what rebuilds the ramps
    // and sends the one settings signal.
    panel.onQuantiseChanged();
    QCOMPARE(settings.count(), 1);
    // Two bits a channel: blue stays 1 along the ramp, red and green take at most four levels.
    const int banded = distinctColumns();
    // Red and green each run one way along the ramp. With four levels apiece each can step at most
    // three times, so there are at most 1 + 3 + 3 = 7 different colours.
    QVERIFY2(banded <= 7, qPrintable(QString::number(banded)));

    q.show = false;
    panel.onQuantiseChanged();
    // Getting the same count back shows that the preview changed the drawing and not the colour
    // under it.
    QCOMPARE(distinctColumns(), smooth);
}

void TestColourPanel::storedGroupOrder_data() {
    QTest::addColumn<QString>("storedOrder");
    QTest::addColumn<QStringList>("order");
    QTest::newRow("empty parts dropped, missing appended") << "Lab,,HSV" << QStringList{"Lab", "HSV", "RGB"};
    // Grey names no block and the second RGB is a repeat, so both are dropped. Missing blocks
    // follow in the default order, so the result is the same whether or not the lower-case hsv
    // counts as a match.
    QTest::newRow("unknown and repeated titles") << "RGB,Grey,RGB,hsv" << QStringList{"RGB", "HSV", "Lab"};
    QTest::newRow("nothing stored") << "" << QStringList{"HSV", "RGB", "Lab"};
}

void TestColourPanel::storedGroupOrder() {
    QFETCH(QString, storedOrder);
    QFETCH(QStringList, order);
    // Written before the panel is built, since the order is read in its constructor.
    if (!storedOrder.isEmpty())
        store(QStringLiteral("colourPanel/groupOrder"), storedOrder);
    ColourPanel panel;
    QCOMPARE(orderOf(panel), order);
    QCOMPARE(laidOut(panel), order);
}

void TestColourPanel::gutterDragsReorderBlocks() {
    PanelFixture f;
    ColourPanel& panel = *f.panel;
    // The order is locked by default and a locked gutter starts no drag. Unlocking also widens the
    // gutters, so the layout has to settle before positions are read.
    panel.lockSliderOrderAction()->setChecked(false);
    QCoreApplication::processEvents();
    // Lab is hidden by default: it keeps its place behind the visible blocks.
    QVERIFY(panel.labBlock()->isHidden());

    const QRect hsv = panel.hsvBlock()->geometry();
    // A quarter of the way down is in the upper half of HSV, which means "insert before it".
    dragGutter(panel, panel.rgbBlock(), QPoint(10, hsv.top() + hsv.height() / 4));
    QCOMPARE(orderOf(panel), (QStringList{"RGB", "HSV", "Lab"}));
    // The whole order is stored, hidden Lab included, so that its place is known when it is shown
    // again.
    QCOMPARE(stored(QStringLiteral("colourPanel/groupOrder")).toString(), QStringLiteral("RGB,HSV,Lab"));
    QVERIFY(panel.dropIndicator()->isHidden());
    // The blocks have to take their new places before the next drag starts from one of them.
    QCoreApplication::processEvents();

    // Below every block: after the last visible one.
    dragGutter(panel, panel.rgbBlock(), QPoint(10, panel.body()->height() - 3));
    QCOMPARE(orderOf(panel), (QStringList{"HSV", "RGB", "Lab"}));
    QCOMPARE(laidOut(panel), (QStringList{"HSV", "RGB", "Lab"}));
    QCOMPARE(stored(QStringLiteral("colourPanel/groupOrder")).toString(), QStringLiteral("HSV,RGB,Lab"));

    // The insertion line while a drag hovers over the upper half of a block.
    QCoreApplication::processEvents();
    SliderGroupBlock* rgb = panel.rgbBlock();
    // The drag is driven step by step here because dragGutter() ends in a release, after which the
    // line is hidden again.
    panel.beginBlockDrag(rgb);
    panel.moveBlockDrag(panel.body()->mapToGlobal(QPoint(5, panel.hsvBlock()->geometry().top() + 2)));
    QVERIFY(!panel.dropIndicator()->isHidden());
    // The line is 2 pixels high, as wide as the body, and sits just above the block. The max keeps
    // it inside the body when the first block starts at less than 2 pixels from the top.
    QCOMPARE(panel.dropIndicator()->geometry(),
             QRect(0, std::max(0, panel.hsvBlock()->geometry().top() - 2), panel.body()->width(), 2));
    panel.endBlockDrag(QPoint());
    QCOMPARE(orderOf(panel), (QStringList{"RGB", "HSV", "Lab"}));
}

void TestColourPanel::lockedGuttersStartNoDrag() {
    PanelFixture f;
    ColourPanel& panel = *f.panel;
    QVERIFY(panel.lockSliderOrderAction()->isChecked());
    for (SliderGroupBlock* block : panel.blockOrder()) {
        QCOMPARE(block->gutter()->width(), 14);
        QVERIFY(!block->gutter()->showsGrip());
    }
    const QRect hsv = panel.hsvBlock()->geometry();
    // Much the same gesture moves RGB above HSV when the gutters are unlocked, so an unchanged
    // order here is due to the lock.
    dragGutter(panel, panel.rgbBlock(), QPoint(10, hsv.top() + 2));
    QCOMPARE(orderOf(panel), (QStringList{"HSV", "RGB", "Lab"}));
    // An invalid value shows that the key was not written at all, not even with the old order.
    QVERIFY(!stored(QStringLiteral("colourPanel/groupOrder")).isValid());
    QVERIFY(panel.dropIndicator()->isHidden());

    panel.lockSliderOrderAction()->setChecked(false);
    QCoreApplication::processEvents();
    for (SliderGroupBlock* block : panel.blockOrder()) {
        QCOMPARE(block->gutter()->width(), 24);
        QVERIFY(block->gutter()->showsGrip());
    }
    QCOMPARE(stored(QStringLiteral("colourPanel/lockSliders")).toBool(), false);
}

void TestColourPanel::hidingTheWheelUsesTheTopRow() {
    PanelFixture f;
    ColourPanel& panel = *f.panel;
    // The button is moved between parents and not made anew, so this pointer serves for the whole
    // test.
    QToolButton* options = panel.wheelArea()->groupsButton();
    QCOMPARE(options->parentWidget(), panel.wheelArea());
    QVERIFY(panel.topRow()->isHidden());

    panel.showWheelAction()->setChecked(false);
    QCOMPARE(panel.fgBg()->parentWidget(), panel.topRow());
    QCOMPARE(options->parentWidget(), panel.topRow());
    QVERIFY(!panel.topRow()->isHidden());
    QVERIFY(panel.wheelArea()->isHidden());
    QVERIFY(!panel.fgBg()->isHidden());
    // The pair leads the row and the options button ends it.
    QCOMPARE(panel.topRow()->layout()->indexOf(panel.fgBg()), 0);
    QCOMPARE(panel.topRow()->layout()->indexOf(options), panel.topRow()->layout()->count() - 1);
    // Every toggle writes all ten keys.
    for (const char* key : {"showHSV", "showRGB", "showLab", "syncPopup", "lockSliders", "showWheel",
                            "showFgBg", "showExtras", "showSwatches", "transparentBg"})
        QVERIFY2(stored(QStringLiteral("colourPanel/") + QLatin1String(key)).isValid(), key);
    QCOMPARE(stored(QStringLiteral("colourPanel/showWheel")).toBool(), false);
    QCOMPARE(stored(QStringLiteral("colourPanel/showLab")).toBool(), false);

    // Without the pair only the button moves up.
    panel.showFgBgAction()->setChecked(false);
    QVERIFY(panel.fgBg()->isHidden());
    // The pair has to leave the row's layout, not just be hidden in it.
    QCOMPARE(panel.topRow()->layout()->indexOf(panel.fgBg()), -1);
    QCOMPARE(options->parentWidget(), panel.topRow());

    // Turned on while the wheel is still hidden, so the pair passes through the top row before
    // both widgets return to the wheel area.
    panel.showFgBgAction()->setChecked(true);
    panel.showWheelAction()->setChecked(true);
    QCOMPARE(panel.fgBg()->parentWidget(), panel.wheelArea());
    QCOMPARE(options->parentWidget(), panel.wheelArea());
    QVERIFY(panel.topRow()->isHidden());
    QVERIFY(!panel.wheelArea()->isHidden());

    // A later panel reads the choice back.
    panel.showWheelAction()->setChecked(false);
    ColourPanel again;
    QVERIFY(!again.showWheelAction()->isChecked());
    QCOMPARE(again.fgBg()->parentWidget(), again.topRow());
}

void TestColourPanel::sampleSizeFromTheSetting_data() {
    QTest::addColumn<int>("storedSize");
    QTest::addColumn<int>("item");
    // The nearest size in the list wins, and a tie goes to the smaller: 8 is 3 away from both 5
    // and 11, and 41 is 10 away from both 31 and 51.
    QTest::newRow("8 is midway: the smaller") << 8 << 5;
    QTest::newRow("0: point sample") << 0 << 1;
    QTest::newRow("negative: point sample") << -4 << 1;
    QTest::newRow("41 is midway: the smaller") << 41 << 31;
    QTest::newRow("past the largest") << 500 << 101;
    QTest::newRow("exact") << 11 << 11;
}

void TestColourPanel::sampleSizeFromTheSetting() {
    QFETCH(int, storedSize);
    QFETCH(int, item);
    // Written to the settings directly, past the setter, so that the panel meets the raw number.
    AppSettings::instance().settings.setValue(QStringLiteral("canvas/eyedropperSampleSize"), storedSize);
    ColourPanel panel;
    QComboBox* combo = panel.sampleSizeCombo();
    QCOMPARE(combo->currentData().toInt(), item);
    QCOMPARE(combo->currentText(),
             item == 1 ? QStringLiteral("Point Sample") : QStringLiteral("%1 by %1 Average").arg(item));
    // Showing it wrote nothing back.
    QCOMPARE(AppSettings::instance().settings.value(QStringLiteral("canvas/eyedropperSampleSize")).toInt(),
             storedSize);
}

void TestColourPanel::sampleSizeSetByTheOwnerWritesNothing() {
    ColourPanel panel;
    QSignalSpy written(&AppSettings::instance(), &AppSettings::eyedropperSampleSizeChanged);
    panel.setSampleSize(7);
    // 7 is 2 away from 5 and 4 away from 11, so 5 is shown while the setting stays at the 1 that
    // init() put there.
    QCOMPARE(panel.sampleSizeCombo()->currentData().toInt(), 5);
    QCOMPARE(written.count(), 0);
    QCOMPARE(AppSettings::instance().eyedropperSampleSize(), 1);

    // The user's choice is written, and a size chosen elsewhere shows here.
    panel.sampleSizeCombo()->setCurrentIndex(3);
    QCOMPARE(AppSettings::instance().eyedropperSampleSize(), 11);
    AppSettings::instance().setEyedropperSampleSize(51);
    QCOMPARE(panel.sampleSizeCombo()->currentData().toInt(), 51);
}

void TestColourPanel::hueBlendStoredAndEmitted() {
    // A stored value out of range shows clamped; a start-up signal would have written it back.
    store(QStringLiteral("colourPanel/hueBlend"), 150);
    ColourPanel panel;
    QCOMPARE(panel.hueBlendSlider()->value(), 100);
    QCOMPARE(panel.hueBlendSpin()->value(), 100);
    QCOMPARE(stored(QStringLiteral("colourPanel/hueBlend")).toInt(), 150);

    QSignalSpy spy(&panel, &ColourPanel::hueBlendChanged);
    panel.hueBlendSlider()->setValue(35);
    // The slider and the spin box both change, yet there is one signal. It carries a fraction, 35
    // / 100, while the setting keeps the whole number.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toFloat(), 0.35f);
    QCOMPARE(stored(QStringLiteral("colourPanel/hueBlend")).toInt(), 35);
    QCOMPARE(panel.hueBlendSpin()->value(), 35);
    // The spin box drives the slider back.
    panel.hueBlendSpin()->setValue(60);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(stored(QStringLiteral("colourPanel/hueBlend")).toInt(), 60);
}

void TestColourPanel::valueOnlyModeKeepsOneSlider_data() {
    QTest::addColumn<QString>("groupOrder");
    QTest::addColumn<bool>("hsvShown");
    QTest::addColumn<bool>("labShown");
    QTest::addColumn<int>("kept");
    // The kept row comes from the first shown block, from the top, that has a lightness row: V in
    // HSV or L in Lab. RGB has none and is passed over, as in the third row.
    QTest::newRow("HSV shown: V") << "" << true << false << int(ColourPanel::V);
    QTest::newRow("HSV hidden, Lab shown: L") << "" << false << true << int(ColourPanel::L);
    QTest::newRow("Lab above HSV: L") << "RGB,Lab,HSV" << true << true << int(ColourPanel::L);
}

void TestColourPanel::valueOnlyModeKeepsOneSlider() {
    QFETCH(QString, groupOrder);
    QFETCH(bool, hsvShown);
    QFETCH(bool, labShown);
    QFETCH(int, kept);
    if (!groupOrder.isEmpty())
        store(QStringLiteral("colourPanel/groupOrder"), groupOrder);
    ColourPanel panel;
    // The blocks are shown or hidden before the mode is turned on because the kept slider is
    // chosen at that moment and then held.
    panel.hsvAction()->setChecked(hsvShown);
    panel.labAction()->setChecked(labShown);
    panel.setGreyscaleOnly(true);
    QCOMPARE(panel.lockedSlider(), panel.slider(ColourPanel::Row(kept)));
    QVERIFY(!panel.greyBlock());
    QVERIFY(panel.wheel()->greyscale());
    // Stops before K, since that row exists only while there is a grey block, and here there is
    // none.
    for (int i = 0; i < ColourPanel::K; ++i) {
        const auto row = ColourPanel::Row(i);
        const bool isKept = i == kept;
        QCOMPARE(panel.slider(row)->isEnabled(), isKept);
        QCOMPARE(panel.spin(row)->isEnabled(), isKept);
        QCOMPARE(panel.slider(row)->isDimmed(), !isKept);
    }
    // A second call changes nothing, whatever is shown now.
    panel.hsvAction()->setChecked(!hsvShown);
    panel.setGreyscaleOnly(true);
    QCOMPARE(panel.lockedSlider(), panel.slider(ColourPanel::Row(kept)));

    panel.setGreyscaleOnly(false);
    QVERIFY(!panel.lockedSlider());
    QVERIFY(!panel.wheel()->greyscale());
    for (int i = 0; i < ColourPanel::K; ++i) {
        QVERIFY(panel.slider(ColourPanel::Row(i))->isEnabled());
        QVERIFY(!panel.slider(ColourPanel::Row(i))->isDimmed());
    }
}

void TestColourPanel::valueOnlyModeAddsAGreyBlock() {
    ColourPanel panel;
    // Lab is hidden by default, so with HSV gone neither V nor L is on show and the mode has to
    // bring a slider of its own.
    panel.hsvAction()->setChecked(false);
    panel.setColour(Colour::fromHsv(120.0f, 0.6f, 0.8f, 1.0f), false);
    // Greyscale quantising asks for the mode.
    QuantiseSettings& q = panel.quantiseSettings();
    q.mode = 2;
    q.show = true;
    // The mode follows from these two fields together, and the panel takes them up in this call;
    // setGreyscaleOnly() is not called here.
    panel.onQuantiseChanged();
    QVERIFY(panel.greyscaleOnly());
    SliderGroupBlock* grey = panel.greyBlock();
    QVERIFY(grey);
    QCOMPARE(grey->key(), QStringLiteral("K"));
    QVERIFY(grey->isLocked());
    // The block is kept out of the list that drags and the stored order work on, so it has no
    // place among the three movable blocks.
    QCOMPARE(std::count(panel.blockOrder().begin(), panel.blockOrder().end(), grey), 0);
    QCOMPARE(panel.lockedSlider(), panel.slider(ColourPanel::K));
    // K reads the value as a percentage: 0.8 gives 80.
    QCOMPARE(panel.spin(ColourPanel::K)->value(), 80);
    QVERIFY(!panel.slider(ColourPanel::R)->isEnabled());
    // Below the recent colours, last in the column.
    QLayout* column = panel.body()->layout();
    QCOMPARE(column->indexOf(grey), column->count() - 1);

    QSignalSpy spy(&panel, &ColourPanel::colourChanged);
    panel.spin(ColourPanel::K)->setValue(40);
    QCOMPARE(spy.count(), 1);
    // Typing in K makes the colour a true grey, with saturation 0 and value 40 / 100, yet hue 120
    // is kept as it is for any grey.
    QCOMPARE(panel.saturation(), 0.0f);
    QCOMPARE(panel.value(), 0.4f);
    QCOMPARE(panel.hue(), 120.0f);
    const Colour emitted = spy.at(0).at(0).value<Colour>();
    QVERIFY2(sameColour(emitted, Colour{0.4f, 0.4f, 0.4f, 1.0f}, 1e-3f), qPrintable(describe(emitted)));

    q.show = false;
    panel.onQuantiseChanged();
    QVERIFY(!panel.greyscaleOnly());
    QVERIFY(!panel.greyBlock());
    // slider(K) is null outside the mode, so code that asks for this row has to check it.
    QVERIFY(!panel.slider(ColourPanel::K));
    QVERIFY(panel.slider(ColourPanel::R)->isEnabled());
}

void TestColourPanel::paletteSwatchGeometry() {
    LimitedPaletteWidget strip;
    // The first colour has alpha 0.2 to show that swatches are filled opaque whatever alpha they
    // hold.
    strip.colours = {Colour{1.0f, 0.0f, 0.0f, 0.2f}, Colour{0.0f, 1.0f, 0.0f, 1.0f},
                     Colour{0.0f, 0.0f, 1.0f, 1.0f}};
    strip.resize(120, 80);
    QCOMPARE(strip.minimumHeight(), 80);
    // Margins of 6 at both ends and two gaps of 6 leave 120 - 12 - 12 = 96 pixels, or 32 for each
    // of the three swatches.
    QCOMPARE(strip.swatchWidth(), 32);
    QImage image(strip.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // Leaving out the window background keeps unpainted pixels transparent, which is what the gap
    // checks rely on.
    strip.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // Swatches at x 6, 44 and 82, 32 wide, filled opaque; the gaps between are left alone.
    const QColor fills[] = {Qt::red, Qt::green, Qt::blue};
    for (int i = 0; i < 3; ++i) {
        // The step from one swatch to the next is 32 + 6 = 38. Offsets 3, 16 and 28 fall inside a
        // swatch and 35 falls in the gap after it.
        QCOMPARE(image.pixelColor(6 + i * 38 + 16, 40), fills[i]);
        QCOMPARE(image.pixelColor(6 + i * 38 + 3, 40), fills[i]);
        QCOMPARE(image.pixelColor(6 + i * 38 + 28, 40), fills[i]);
        QCOMPARE(image.pixelColor(6 + i * 38 + 35, 40).alpha(), 0);
    }
    QCOMPARE(image.pixelColor(2, 40).alpha(), 0);
}

void TestColourPanel::palettePresses_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("picked"); // -1: nothing
    // The expected picks agree with (x - 6) / 38 in whole-number division: 40 gives 0 and 100
    // gives 2. Rounding towards zero makes x = 3 count as the first swatch, while -40 gives -1 and
    // picks nothing.
    QTest::newRow("three: in the first swatch") << 3 << 120 << 20 << 0;
    QTest::newRow("three: the gap after the first") << 3 << 120 << 40 << 0;
    QTest::newRow("three: left of the first") << 3 << 120 << 3 << 0;
    QTest::newRow("three: the last") << 3 << 120 << 100 << 2;
    QTest::newRow("three: far left of the strip") << 3 << 120 << -40 << -1;
    // Gaps alone need more than 70 pixels here, so the swatch width stops at 1 and the step is 7:
    // x = 13 gives 7 / 7 = 1 and x = 69 gives 63 / 7 = 9.
    QTest::newRow("64 at 70 px: the first") << 64 << 70 << 6 << 0;
    QTest::newRow("64 at 70 px: the second") << 64 << 70 << 13 << 1;
    QTest::newRow("64 at 70 px: the right edge") << 64 << 70 << 69 << 9;
    QTest::newRow("one at 6 px") << 1 << 6 << 3 << 0;
}

void TestColourPanel::palettePresses() {
    QFETCH(int, count);
    QFETCH(int, width);
    QFETCH(int, x);
    QFETCH(int, picked);
    LimitedPaletteWidget strip;
    // The red channel carries the index, so the emitted colour tells which swatch was picked.
    // Sixty-fourths are exact in a float.
    for (int i = 0; i < count; ++i)
        strip.colours.push_back(Colour{float(i) / 64.0f, 0.5f, 0.5f, 1.0f});
    strip.resize(width, 80);
    QVERIFY(strip.swatchWidth() >= 1);
    QSignalSpy spy(&strip, &LimitedPaletteWidget::colourClicked);
    // The pick happens on the press, here with the right button, and no release is sent.
    sendMouse(&strip, QEvent::MouseButtonPress, QPointF(x, 40), Qt::RightButton, Qt::RightButton);
    QCOMPARE(spy.count(), picked < 0 ? 0 : 1);
    if (picked >= 0)
        QCOMPARE(spy.at(0).at(0).value<Colour>().r, float(picked) / 64.0f);
    // Drawing a strip too narrow for its swatches clips them and does not fail.
    QImage image(strip.size(), QImage::Format_ARGB32);
    strip.render(&image);
}

// Widgets need an application object, which this main function creates. The moc file is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestColourPanel)
#include "test_colour_panel.moc"
