/*
 * Checks the live brush settings: their defaults, how they are built from a preset, how limits are
 * applied, and how hardness, edge width and dab radius reach the tip. Settings hold the tip
 * through a shared pointer to a base class, so the tests cast to the concrete class to see what
 * arrived. A copy shares that tip, and a change made through one copy shows in the others.
 * fromPreset() converts and clamps values but only copies the limits; applyLimits() is a separate
 * step that enforces them. Edge width is chosen from the process-wide pixel mode, which the tests
 * restore after changing it.
 */
#include <QTest>

#include "settings/startup_facts.h"
#include "brush/brush_preset.h"
#include "brush/brush_settings.h"
#include "brush/round_brush_tip.h"
#include "brush/square_brush_tip.h"
#include "brush/stamp_brush_tip.h"
#include "brush/stamp_texture.h"
#include "brush/texture_asset.h"
#include "brush/textured_brush_tip.h"

#include <cmath>

using namespace vesk;

namespace {

// A tip with no hardness and a kind outside 0 to 3, used to check that the hardness calls cope
// with a class they don't know.
class OddTip : public BrushTip {
public:
    float coverage(float, float) const override { return 0.5f; }
    int32_t kind() const override { return 9; }
};

// Restores the process-wide pixel mode when a test ends.
struct PixelModeGuard {
    bool saved = cachedBrushPixelMode;
    ~PixelModeGuard() { cachedBrushPixelMode = saved; }
};

// Gives null when the tip is missing or of another class. The pointer is borrowed and lasts only
// while some settings object holds the tip. Const settings still allow the tip to be changed,
// since constness does not pass through the shared pointer.
RoundBrushTip* roundOf(const BrushSettings& s) {
    return dynamic_cast<RoundBrushTip*>(s.tip.get());
}

} // namespace

class TestBrushSettings : public QObject {
    Q_OBJECT

private slots:
    void defaults();
    void copiesShareTheTipAndMovesEmptyIt();
    void fromPresetConversions_data();
    void fromPresetConversions();
    void fromPresetTips_data();
    void fromPresetTips();
    void fromPresetCopiesSectionsAndLimits();
    void applyLimits_data();
    void applyLimits();
    void applyLimitsHardnessPerTip();
    void dabRadiusAndEdgeWidth();
    void tipHardnessAccessors();
    void stampAspectSpacing_data();
    void stampAspectSpacing();
};

void TestBrushSettings::defaults() {
    BrushSettings s;
    QCOMPARE(s.size, 20.0f);
    // An absolute width in pixels, whereas the preset stores a percentage of its size;
    // fromPreset() converts between them.
    QCOMPARE(s.minSizePx, 1.0f);
    QCOMPARE(s.spacing, 0.02f);
    QCOMPARE(s.wetFill, 150.0f / 255.0f);
    QCOMPARE(s.persistence, 0.95f);
    QCOMPARE(s.roundnessMin, 0.01f);
    QCOMPARE(s.count, 1u);
    QVERIFY(s.pressureSize && s.pressureFlow && !s.pressureOpacity);
    QCOMPARE(s.altDragAttribute, uint8_t(1));
    QVERIFY(s.altDragLimit);
    for (float limit : {s.sizeLimitMin, s.sizeLimitMax, s.opacityLimitMin, s.opacityLimitMax, s.flowLimitMin,
                        s.flowLimitMax, s.hardnessLimitMin, s.hardnessLimitMax}) {
        QCOMPARE(limit, -1.0f);
    }
    // Checked before the next line follows the pointer, so a wrong default tip fails the test
    // instead of crashing it.
    QVERIFY(roundOf(s));
    QCOMPARE(roundOf(s)->hardness, 0.8f);

    const BrushTextureSettings& t = s.texture;
    QVERIFY(!t.enabled && !t.asset && t.modulateAlpha && !t.eachTip);
    QCOMPARE(t.start, TextureStart::Random);
    QCOMPARE(t.pin, TexturePin::Tip);
    QCOMPARE(t.colourBlend, uint8_t(10));
    QCOMPARE(t.depth, 1.0f);
    QVERIFY(t.pressureDepth && t.pressureColour && !t.pressureDepthInvert);

    const DualBrushSettings& d = s.dual;
    QVERIFY(!d.enabled && !d.stamp && d.scaleWithBrush && !d.cells);
    QCOMPARE(d.hardness, 0.8f);
    QCOMPARE(d.spacing, 0.25f);
    QCOMPARE(d.size, 20.0f);
    QCOMPARE(d.count, 1);

    // Two default records own separate tips.
    BrushSettings other;
    // Each object must allocate its own default tip. One shared default would let a hardness
    // change in one brush leak into every other brush.
    QVERIFY(other.tip != s.tip);
}

// Copying is shallow for the tip, the pattern and the stamp. Code that wants an independent tip
// has to put a new one into the copy.
void TestBrushSettings::copiesShareTheTipAndMovesEmptyIt() {
    BrushSettings a;
    a.texture.asset = std::make_shared<TextureAsset>();
    a.texture.assetId = "/tex/paper.vtex";
    a.dual.stamp = std::make_shared<StampTexture>();
    BrushSettings b = a;
    QCOMPARE(b.tip, a.tip);
    roundOf(b)->setHardness(0.3f);
    QCOMPARE(roundOf(a)->hardness, 0.3f);
    QCOMPARE(b.texture.asset, a.texture.asset);
    QCOMPARE(b.dual.stamp, a.dual.stamp);
    // Just a and b hold the tip here; roundOf() returns a raw pointer and adds no owner.
    QCOMPARE(a.tip.use_count(), 2);

    BrushSettings c;
    c = a;
    QCOMPARE(c.tip, a.tip);
    QCOMPARE(c.texture.assetId, a.texture.assetId);

    // Moved-from settings have no tip at all, so they must be given a new one or be discarded
    // before a tip is used again.
    BrushSettings moved = std::move(a);
    QVERIFY(!a.tip);
    QVERIFY(!a.texture.asset);
    QVERIFY(!a.dual.stamp);
    // Compared with b because a has just been emptied; b still shares the tip that moved on.
    QCOMPARE(moved.tip, b.tip);
}

void TestBrushSettings::fromPresetConversions_data() {
    QTest::addColumn<float>("roundness");
    QTest::addColumn<float>("minPercent");
    QTest::addColumn<float>("purity");
    QTest::addColumn<float>("expRoundness");
    QTest::addColumn<float>("expMinSize");
    QTest::addColumn<float>("expPurity");
    // Size is 40 in every row.
    QTest::newRow("plain") << 0.5f << 25.0f << 0.2f << 0.5f << 10.0f << 0.2f;
    // Roundness is held to 0.01..1, so a tip can't collapse to zero height. The minimum size is 1
    // percent of 40, which is 0.4 pixels.
    QTest::newRow("roundness 0") << 0.0f << 1.0f << 0.0f << 0.01f << 0.4f << 0.0f;
    QTest::newRow("roundness above 1") << 3.0f << 1.0f << 0.0f << 1.0f << 0.4f << 0.0f;
    // 150 percent of 40 would be 60, so the minimum is capped at the size itself. Below, a
    // negative percentage is raised to 0.
    QTest::newRow("minimum 150 percent") << 1.0f << 150.0f << 0.0f << 1.0f << 40.0f << 0.0f;
    QTest::newRow("negative minimum") << 1.0f << -5.0f << 0.0f << 1.0f << 0.0f << 0.0f;
    QTest::newRow("purity clamps") << 1.0f << 1.0f << -4.0f << 1.0f << 0.4f << -1.0f;
}

void TestBrushSettings::fromPresetConversions() {
    QFETCH(float, roundness);
    QFETCH(float, minPercent);
    QFETCH(float, purity);
    QFETCH(float, expRoundness);
    QFETCH(float, expMinSize);
    QFETCH(float, expPurity);
    BrushPreset p;
    p.size = 40.0f;
    p.roundness = roundness;
    p.minSizePercent = minPercent;
    p.purity = purity;
    // The jitter above 1 and the roundness minimum of 0 are out of range in each row, so their
    // clamps to 1 and 0.01 are checked every time.
    p.roundnessJitter = 2.0f;
    p.roundnessMin = 0.0f;
    const BrushSettings s = BrushSettings::fromPreset(p);
    QCOMPARE(s.roundness, expRoundness);
    // An absolute tolerance, because the expected value can be 0, where a relative float
    // comparison would reject any rounding error.
    QVERIFY(std::fabs(s.minSizePx - expMinSize) < 1e-5f);
    QCOMPARE(s.purity, expPurity);
    QCOMPARE(s.roundnessJitter, 1.0f);
    QCOMPARE(s.roundnessMin, 0.01f);
    QCOMPARE(s.size, 40.0f);
}

void TestBrushSettings::fromPresetTips_data() {
    QTest::addColumn<int>("tipKind");
    QTest::addColumn<bool>("pixelMode");
    QTest::addColumn<int>("expKind");
    QTest::addColumn<float>("expHardness");
    QTest::addColumn<float>("expEdge"); // -1 for tips without an edge
    QTest::newRow("round") << 0 << false << 0 << 0.6f << 1.5f;
    QTest::newRow("round pixel mode") << 0 << true << 0 << 0.6f << 0.0f;
    QTest::newRow("square") << 1 << false << 1 << 0.6f << 1.5f;
    QTest::newRow("square pixel mode") << 1 << true << 1 << 0.6f << 0.0f;
    QTest::newRow("stamp") << 2 << false << 2 << 0.6f << -1.0f;
    QTest::newRow("textured") << 3 << false << 3 << 0.6f << -1.0f;
    // An unknown kind leaves the whole default tip in place: the preset's hardness of 0.6 is not
    // copied onto it, and its edge stays 0 although pixel mode is off.
    QTest::newRow("unknown keeps default round") << 7 << false << 0 << 0.8f << 0.0f;
    QTest::newRow("negative keeps default round") << -1 << false << 0 << 0.8f << 0.0f;
}

void TestBrushSettings::fromPresetTips() {
    QFETCH(int, tipKind);
    QFETCH(bool, pixelMode);
    QFETCH(int, expKind);
    QFETCH(float, expHardness);
    QFETCH(float, expEdge);
    PixelModeGuard guard;
    cachedBrushPixelMode = pixelMode;
    BrushPreset p;
    p.tipKind = tipKind;
    p.hardness = 0.6f;
    p.falloff = 0.4f;
    // Set for all kinds, though only the stamp and textured tips are expected to carry it on.
    p.stamp = std::make_shared<StampTexture>();
    const BrushSettings s = BrushSettings::fromPreset(p);
    QVERIFY(s.tip);
    QCOMPARE(s.tip->kind(), expKind);
    QCOMPARE(s.tipHardness(), expHardness);
    if (auto* r = dynamic_cast<RoundBrushTip*>(s.tip.get())) {
        QCOMPARE(r->edgeAAPx, expEdge);
        QCOMPARE(r->effectiveHardness, expHardness); // radius is still 0
        // Tells a round tip built from the preset from the untouched default, which has no
        // falloff.
        QCOMPARE(r->falloff, tipKind == 0 ? 0.4f : 0.0f);
    } else if (auto* q = dynamic_cast<SquareBrushTip*>(s.tip.get())) {
        QCOMPARE(q->edgeAAPx, expEdge);
        QCOMPARE(q->effectiveHardness, expHardness);
        QCOMPARE(q->falloff, 0.4f);
    } else if (auto* st = dynamic_cast<StampBrushTip*>(s.tip.get())) {
        QCOMPARE(st->stamp, p.stamp);
    } else if (auto* tx = dynamic_cast<TexturedBrushTip*>(s.tip.get())) {
        QCOMPARE(tx->stamp, p.stamp);
    } else {
        // Keeps a tip class outside the four known ones from slipping through with only its kind
        // and hardness checked.
        QFAIL("unexpected tip class");
    }
}

// The chosen values differ from the defaults where these are known, so a field that fromPreset()
// forgets to copy shows up. A new preset field needs a line here, as nothing else would reveal
// that it was left out.
void TestBrushSettings::fromPresetCopiesSectionsAndLimits() {
    BrushPreset p;
    p.texture.enabled = true;
    p.texture.asset = std::make_shared<TextureAsset>();
    p.texture.assetId = "paper";
    p.texture.mode = TextureMode::Height;
    p.dual.enabled = true;
    p.dual.stamp = std::make_shared<StampTexture>();
    p.dual.cells = true;
    p.altDragAttribute = 3;
    p.altDragLimit = false;
    p.sizeLimitMin = 5.0f;
    p.hardnessLimitMax = 0.7f;
    p.flowLimitMax = 0.9f;
    p.wetEdges = true;
    p.saturationJitter = 0.25f;
    p.valueJitterPerStroke = true;
    p.brushType = BrushType::Eraser;
    p.blendMethod = BlendMethod::Mixer;
    p.rotationMode = RotationMode::PenTilt;
    p.count = 4;
    const BrushSettings s = BrushSettings::fromPreset(p);
    QVERIFY(s.texture.enabled);
    QCOMPARE(s.texture.asset, p.texture.asset);
    QCOMPARE(s.texture.assetId, std::string("paper"));
    QCOMPARE(s.texture.mode, TextureMode::Height);
    QCOMPARE(s.dual.stamp, p.dual.stamp);
    QVERIFY(s.dual.cells);
    QCOMPARE(s.altDragAttribute, uint8_t(3));
    QVERIFY(!s.altDragLimit);
    QCOMPARE(s.sizeLimitMin, 5.0f);
    QCOMPARE(s.hardnessLimitMax, 0.7f);
    QCOMPARE(s.flowLimitMax, 0.9f);
    // Setting one side of a limit must not switch on the other.
    QCOMPARE(s.sizeLimitMax, -1.0f);
    // Previews carry the whole look of the brush.
    QVERIFY(s.wetEdges);
    QCOMPARE(s.saturationJitter, 0.25f);
    QVERIFY(s.valueJitterPerStroke);
    QCOMPARE(s.brushType, BrushType::Eraser);
    QCOMPARE(s.blendMethod, BlendMethod::Mixer);
    QCOMPARE(s.rotationMode, RotationMode::PenTilt);
    QCOMPARE(s.count, 4u);
    // Limits are copied, not applied: the preset's flow stays as stored.
    QCOMPARE(s.flow, 1.0f);
}

void TestBrushSettings::applyLimits_data() {
    QTest::addColumn<float>("size");
    QTest::addColumn<float>("minSize");
    QTest::addColumn<float>("sizeLo");
    QTest::addColumn<float>("sizeHi");
    QTest::addColumn<float>("opacity");
    QTest::addColumn<float>("opacityLo");
    QTest::addColumn<float>("opacityHi");
    QTest::addColumn<float>("expSize");
    QTest::addColumn<float>("expMinSize");
    QTest::addColumn<float>("expOpacity");
    // When a limit changes the size, the minimum size is scaled with it: 300 becomes 100, so 150
    // becomes 150 * 100 / 300 = 50. The next row goes the other way, 10 to 50, and takes the
    // minimum from 1 to 5.
    QTest::newRow("size lowered keeps ratio")
        << 300.f << 150.f << -1.f << 100.f << 1.f << -1.f << -1.f << 100.f << 50.f << 1.f;
    QTest::newRow("size raised keeps ratio")
        << 10.f << 1.f << 50.f << -1.f << 1.f << -1.f << -1.f << 50.f << 5.f << 1.f;
    QTest::newRow("limits off") << 10.f << 1.f << -1.f << -1.f << 0.3f << -1.f << -1.f << 10.f << 1.f << 0.3f;
    QTest::newRow("opacity raised") << 10.f << 1.f << -1.f << -1.f << 0.02f << 0.05f << 1.f << 10.f << 1.f
                                    << 0.05f;
    QTest::newRow("opacity lowered") << 10.f << 1.f << -1.f << -1.f << 1.f << 0.f << 0.5f << 10.f << 1.f
                                     << 0.5f;
    // There is no ratio to keep when the old size is 0, as it would mean dividing by zero; the
    // minimum becomes 0 while the size rises to 4.
    QTest::newRow("size 0 gives minimum 0")
        << 0.f << 3.f << 4.f << -1.f << 1.f << -1.f << -1.f << 4.f << 0.f << 1.f;
    // Only negative values mean off. An upper limit of 0 is obeyed and brings size and opacity
    // down to 0.
    QTest::newRow("zero is a set limit")
        << 10.f << 1.f << -1.f << 0.f << 1.f << -1.f << 0.f << 0.f << 0.f << 0.f;
    // The cap on the minimum applies even when no limit is set: 30 is cut to the size of 10.
    QTest::newRow("minimum above size is capped")
        << 10.f << 30.f << -1.f << -1.f << 1.f << -1.f << -1.f << 10.f << 10.f << 1.f;
}

void TestBrushSettings::applyLimits() {
    QFETCH(float, size);
    QFETCH(float, minSize);
    QFETCH(float, sizeLo);
    QFETCH(float, sizeHi);
    QFETCH(float, opacity);
    QFETCH(float, opacityLo);
    QFETCH(float, opacityHi);
    QFETCH(float, expSize);
    QFETCH(float, expMinSize);
    QFETCH(float, expOpacity);
    BrushSettings s;
    s.size = size;
    s.minSizePx = minSize;
    s.sizeLimitMin = sizeLo;
    s.sizeLimitMax = sizeHi;
    s.opacity = opacity;
    s.opacityLimitMin = opacityLo;
    s.opacityLimitMax = opacityHi;
    // Flow has a lower limit and no upper one in each row, which checks a one-sided limit beside
    // whatever size and opacity do.
    s.flow = 0.2f;
    s.flowLimitMin = 0.4f;
    s.applyLimits();
    QCOMPARE(s.size, expSize);
    QVERIFY(std::fabs(s.minSizePx - expMinSize) < 1e-5f);
    QCOMPARE(s.opacity, expOpacity);
    QCOMPARE(s.flow, 0.4f);
}

// Hardness is stored in the tip, so its limits have to be applied through the tip's class. Round
// and stamp tips are brought into 0.2..0.6, the first from above and the second from below.
void TestBrushSettings::applyLimitsHardnessPerTip() {
    BrushSettings s;
    roundOf(s)->setHardness(0.9f);
    s.hardnessLimitMin = 0.2f;
    s.hardnessLimitMax = 0.6f;
    s.applyLimits();
    QCOMPARE(s.tipHardness(), 0.6f);
    // The effective value has to follow the stored one, or the tip would go on drawing with its
    // old hardness.
    QCOMPARE(roundOf(s)->effectiveHardness, 0.6f);

    auto stamp = makeStampBrushTip();
    stamp->hardness = 0.05f;
    s.tip = stamp;
    s.applyLimits();
    QCOMPARE(stamp->hardness, 0.2f);

    // A tip class without hardness is left alone.
    auto odd = std::make_shared<OddTip>();
    s.tip = odd;
    s.applyLimits();
    QVERIFY(!s.tipSupportsHardness());
    // A tip without hardness reports 1. That is above the upper limit of 0.6, so the limits did
    // not touch it.
    QCOMPARE(s.tipHardness(), 1.0f);
}

// The effective hardness is the smaller of the stored hardness and 1 - edge / radius, which leaves
// room for a soft rim on small dabs. With an edge of 1.5 and a radius of 2 that is 0.25; at radius
// 100 it is 0.985, so the stored 0.8 wins.
void TestBrushSettings::dabRadiusAndEdgeWidth() {
    BrushSettings s;
    s.setTipEdgeWidth(1.5f);
    s.setDabRadiusPx(2.0f);
    QVERIFY(std::fabs(roundOf(s)->effectiveHardness - 0.25f) < 1e-6f);
    s.setDabRadiusPx(100.0f);
    QCOMPARE(roundOf(s)->effectiveHardness, 0.8f);
    // Pixel mode: no rim at any radius.
    s.setTipEdgeWidth(0.0f);
    s.setDabRadiusPx(2.0f);
    QCOMPARE(roundOf(s)->effectiveHardness, 0.8f);
    // The edge is clamped to 2 px.
    s.setTipEdgeWidth(5.0f);
    QCOMPARE(roundOf(s)->edgeAAPx, 2.0f);
    s.setTipEdgeWidth(-1.0f);
    QCOMPARE(roundOf(s)->edgeAAPx, 0.0f);

    auto square = makeSquareBrushTip();
    s.tip = square;
    s.setTipEdgeWidth(1.5f);
    s.setDabRadiusPx(10.0f);
    // The square tip starts harder than the cap of 1 - 1.5 / 10 = 0.85, so here the cap decides.
    QVERIFY(std::fabs(square->effectiveHardness - 0.85f) < 1e-6f);

    auto stamp = makeStampBrushTip();
    s.tip = stamp;
    s.setTipEdgeWidth(1.5f);
    s.setDabRadiusPx(1.0f);
    // Stamp tips have no computed rim: edge width and radius leave their hardness alone, even at a
    // radius smaller than the edge.
    QCOMPARE(stamp->hardness, 0.8f);

    PixelModeGuard guard;
    // tipEdgeWidth() looks at the flag on each call, so both modes can be checked within one test.
    cachedBrushPixelMode = true;
    QCOMPARE(tipEdgeWidth(), 0.0f);
    cachedBrushPixelMode = false;
    QCOMPARE(tipEdgeWidth(), 1.5f);
}

void TestBrushSettings::tipHardnessAccessors() {
    BrushSettings s;
    // Values outside 0..1 are clamped by the setter, and the getter returns what was stored.
    s.setTipHardness(1.7f);
    QCOMPARE(s.tipHardness(), 1.0f);
    s.setTipHardness(-0.5f);
    QCOMPARE(s.tipHardness(), 0.0f);
    auto textured = makeTexturedBrushTip();
    s.tip = textured;
    QVERIFY(s.tipSupportsHardness());
    s.setTipHardness(0.35f);
    QCOMPARE(textured->hardness, 0.35f);
    QCOMPARE(s.tipHardness(), 0.35f);
}

void TestBrushSettings::stampAspectSpacing_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<float>("expected");
    // The factor is the shorter side of the stamp's content divided by the longer one, whichever
    // way it lies: 50 / 100 = 0.5 here and 30 / 120 = 0.25 in the next row.
    QTest::newRow("wide stamp") << 2 << 100 << 50 << true << 0.5f;
    QTest::newRow("tall textured") << 3 << 30 << 120 << true << 0.25f;
    QTest::newRow("square stamp") << 2 << 64 << 64 << true << 1.0f;
    // Content of 0 by 0 has no ratio, so the neutral factor 1 is expected instead of a division by
    // zero.
    QTest::newRow("tiny content") << 2 << 0 << 0 << true << 1.0f;
    QTest::newRow("not loaded") << 2 << 100 << 50 << false << 1.0f;
    QTest::newRow("round tip") << 0 << 100 << 50 << true << 1.0f;
}

void TestBrushSettings::stampAspectSpacing() {
    QFETCH(int, kind);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, loaded);
    QFETCH(float, expected);
    auto stamp = std::make_shared<StampTexture>();
    stamp->size = 4;
    stamp->contentWidth = width;
    stamp->contentHeight = height;
    if (loaded) {
        // One level of 4 x 4 bytes is what makes the stamp count as loaded; without it the content
        // size is ignored.
        stamp->levels.emplace_back(16, uint8_t(255));
    }
    // Kind 0 keeps the default round tip, so the stamp prepared above is never attached and the
    // factor stays 1.
    BrushSettings s;
    if (kind == 2) {
        auto t = makeStampBrushTip();
        t->stamp = stamp;
        s.tip = t;
    } else if (kind == 3) {
        auto t = makeTexturedBrushTip();
        t->stamp = stamp;
        s.tip = t;
    }
    QCOMPARE(s.stampAspectSpacing(), expected);
}

QTEST_GUILESS_MAIN(TestBrushSettings)
#include "test_brush_settings.moc"
