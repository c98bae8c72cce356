/*
 * Checks brush tip coverage against values worked out by hand, in tip coordinates where 1 is the
 * rim. The tests climb from the falloff and anti-aliasing functions, through the round and square
 * tips that combine them, to stamp sampling by the image tips and the mask that a second tip
 * builds up. Tables of named rows feed the numeric cases, while sequences of calls are written out
 * inside a single test. The test class holds no fields, so a test creates whatever objects it
 * needs and relies on no other having run.
 */
#include <QTest>

#include "brush/brush_tip.h"
#include "brush/dual_brush_settings.h"
#include "brush/dual_tip_mask.h"
#include "brush/round_brush_tip.h"
#include "brush/square_brush_tip.h"
#include "brush/stamp_brush_tip.h"
#include "brush/stamp_texture.h"
#include "brush/textured_brush_tip.h"

#include <cmath>

using namespace vesk;

namespace {

// A stamp of n levels whose level i holds the constant value values[i].
std::shared_ptr<StampTexture> flatLevels(int size, std::vector<uint8_t> values) {
    auto s = std::make_shared<StampTexture>();
    s->size = size;
    s->contentWidth = size;
    s->contentHeight = size;
    for (uint8_t v : values) {
        // Builds the plane in place from a count and a value: size * size bytes, all equal to v.
        // The level order is the order of values, sharpest first.
        s->levels.emplace_back(static_cast<size_t>(size * size), v);
    }
    return s;
}

// One level whose column x holds the byte columnValue(x).
std::shared_ptr<StampTexture> columnRamp(int size, int step) {
    auto s = std::make_shared<StampTexture>();
    s->size = size;
    std::vector<uint8_t> plane(static_cast<size_t>(size * size));
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // The product is narrowed to a byte, so (size - 1) * step has to stay at or below 255
            // or the ramp wraps round to 0.
            plane[static_cast<size_t>(y * size + x)] = static_cast<uint8_t>(x * step);
        }
    }
    s->levels.push_back(plane);
    return s;
}

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data is not a test itself:
// it runs first and fills the table for the slot of the same name, which then runs once per row.
class TestBrushTips : public QObject {
    Q_OBJECT

private slots:
    void falloff_data();
    void falloff();
    void effectiveHardness_data();
    void effectiveHardness();
    void factoriesGiveTheDocumentedDefaults();
    void coverage_data();
    void coverage();
    void stampLevelBlending_data();
    void stampLevelBlending();
    void stampEdgesAndBilinear();
    void imageTipsWithoutStampAreHardDiscs();
    void secondTipBuildUpAndCells();
    void secondTipSampledAndDegenerate();
};

void TestBrushTips::falloff_data() {
    QTest::addColumn<float>("d");
    QTest::addColumn<float>("hardness");
    QTest::addColumn<float>("falloff");
    QTest::addColumn<float>("expected");
    // Expected value halfway down the ramp at falloff 1: the curve exp(-8t), shifted and scaled to
    // run from 1 at t = 0 to 0 at t = 1. With d = 0.9 and hardness 0.8, t = (0.9 - 0.8) / (1 -
    // 0.8) = 0.5, which gives about 0.018, against 0.5 for the straight cone.
    const float spike = (std::exp(-4.0f) - std::exp(-8.0f)) / (1.0f - std::exp(-8.0f));
    QTest::newRow("rim is zero") << 1.0f << 0.8f << 0.0f << 0.0f;
    QTest::newRow("inside core") << 0.79f << 0.8f << 0.0f << 1.0f;
    QTest::newRow("spike halfway") << 0.9f << 0.8f << 1.0f << spike;
    QTest::newRow("cone halfway") << 0.9f << 0.8f << 0.0f << 0.5f;
    QTest::newRow("hardness 0 cone") << 0.25f << 0.0f << 0.0f << 0.75f;
    QTest::newRow("hardness 0 centre") << 0.0f << 0.0f << 0.0f << 1.0f;
    // Hardness 1 leaves a ramp of zero width, where (d - h) / (1 - h) would divide by zero. The
    // rim itself still counts as covered, and the next row shows the drop to 0 just past it.
    QTest::newRow("hardness 1 at rim") << 1.0f << 1.0f << 0.0f << 1.0f;
    QTest::newRow("hardness 1 past rim") << 1.0001f << 1.0f << 0.0f << 0.0f;
    QTest::newRow("hardness above 1 clamps") << 0.99f << 3.0f << 0.5f << 1.0f;
    QTest::newRow("negative hardness clamps") << 0.5f << -2.0f << 0.0f << 0.5f;
    QTest::newRow("tiny falloff is a cone") << 0.5f << 0.0f << 0.0005f << 0.5f;
    QTest::newRow("falloff above 1 clamps") << 0.9f << 0.8f << 7.0f << spike;
}

void TestBrushTips::falloff() {
    QFETCH(float, d);
    QFETCH(float, hardness);
    QFETCH(float, falloff);
    QFETCH(float, expected);
    // The tolerance is absolute. QCOMPARE on floats is relative, so rows that expect 0 would pass
    // only on an exact 0.
    QVERIFY2(std::fabs(tipFalloff(d, hardness, falloff) - expected) < 1e-6f,
             qPrintable(QString::number(tipFalloff(d, hardness, falloff))));
}

void TestBrushTips::effectiveHardness_data() {
    QTest::addColumn<float>("hardness");
    QTest::addColumn<float>("radius");
    QTest::addColumn<float>("aa");
    QTest::addColumn<float>("expected");
    // The expected values follow min(hardness, 1 - min(aa, 2) / radius), floored at 0. Here 1 -
    // 1.5 / 1 is negative, so no solid core is left; at radius 2 it is 1 - 0.75 = 0.25.
    QTest::newRow("one pixel dab is all ramp") << 0.8f << 1.0f << 1.5f << 0.0f;
    QTest::newRow("large dab keeps hardness") << 0.8f << 100.0f << 1.5f << 0.8f;
    QTest::newRow("radius 2") << 0.8f << 2.0f << 1.5f << 0.25f;
    QTest::newRow("rim capped at 2 px") << 0.8f << 4.0f << 5.0f << 0.5f;
    QTest::newRow("aa off") << 0.8f << 2.0f << 0.0f << 0.8f;
    // With a radius of 0 or less there is no pixel size to divide by, so the hardness comes back
    // unchanged.
    QTest::newRow("radius 0") << 0.8f << 0.0f << 1.5f << 0.8f;
    QTest::newRow("negative radius") << 0.3f << -4.0f << 1.5f << 0.3f;
    QTest::newRow("hardness 1 large dab") << 1.0f << 10.0f << 1.5f << 0.85f;
    QTest::newRow("hardness 0 stays 0") << 0.0f << 10.0f << 1.5f << 0.0f;
}

void TestBrushTips::effectiveHardness() {
    QFETCH(float, hardness);
    QFETCH(float, radius);
    QFETCH(float, aa);
    QFETCH(float, expected);
    QVERIFY(std::fabs(aaEffectiveHardness(hardness, radius, aa) - expected) < 1e-6f);
}

void TestBrushTips::factoriesGiveTheDocumentedDefaults() {
    auto round = makeRoundBrushTip();
    QCOMPARE(round->kind(), 0);
    QCOMPARE(round->hardness, 0.8f);
    QCOMPARE(round->effectiveHardness, 0.8f);
    QCOMPARE(round->falloff, 0.0f);
    QCOMPARE(round->radiusPx, 0.0f);
    auto square = makeSquareBrushTip();
    QCOMPARE(square->kind(), 1);
    QCOMPARE(square->hardness, 1.0f);
    QCOMPARE(square->effectiveHardness, 1.0f);
    auto stamp = makeStampBrushTip();
    QCOMPARE(stamp->kind(), 2);
    QVERIFY(!stamp->stamp);
    QCOMPARE(stamp->hardness, 0.8f);
    auto textured = makeTexturedBrushTip();
    QCOMPARE(textured->kind(), 3);
    QCOMPARE(textured->hardness, 0.8f);

    // Setters keep the effective hardness in step.
    round->setEdgeWidth(1.5f);
    // The rim of 1.5 px takes up 0.75 of a 2 px radius, leaving a core of 0.25. At radius 100 the
    // limit rises to 0.985, so the tip's own hardness of 0.8 decides again; the reduced value must
    // not stick.
    round->setRadius(2.0f);
    QVERIFY(std::fabs(round->effectiveHardness - 0.25f) < 1e-6f);
    round->setRadius(100.0f);
    QCOMPARE(round->effectiveHardness, 0.8f);
    round->setHardness(0.5f);
    QCOMPARE(round->effectiveHardness, 0.5f);
}

void TestBrushTips::coverage_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<float>("hardness");
    QTest::addColumn<float>("radius");
    QTest::addColumn<float>("edge");
    QTest::addColumn<float>("dx");
    QTest::addColumn<float>("dy");
    QTest::addColumn<float>("expected");
    QTest::newRow("square corner region hard") << 1 << 1.0f << 10.0f << 1.5f << 0.75f << 0.75f << 1.0f;
    QTest::newRow("round outside at same point") << 0 << 1.0f << 10.0f << 1.5f << 0.75f << 0.75f << 0.0f;
    QTest::newRow("round centre") << 0 << 0.0f << 10.0f << 0.0f << 0.0f << 0.0f << 1.0f;
    QTest::newRow("round cone midway") << 0 << 0.0f << 10.0f << 0.0f << 0.3f << 0.4f << 0.5f;
    QTest::newRow("round just past rim") << 0 << 1.0f << 10.0f << 0.0f << 1.0001f << 0.0f << 0.0f;
    // The 1.5 px rim lowers hardness 1 to 0.85 at radius 10, and 0.925 is the middle of the ramp
    // from 0.85 to 1.
    QTest::newRow("round rim with aa rim") << 0 << 1.0f << 10.0f << 1.5f << 0.925f << 0.0f << 0.5f;
    // The square measures distance as the larger of the two absolute offsets: max(0.9, 0.2) = 0.9,
    // so a cone of hardness 0 leaves 0.1.
    QTest::newRow("square uses max axis") << 1 << 0.0f << 10.0f << 0.0f << 0.9f << -0.2f << 0.1f;
    QTest::newRow("square corner inside") << 1 << 0.0f << 10.0f << 0.0f << -0.99f << 0.99f << 0.0099999f;
    QTest::newRow("radius 0 keeps hardness") << 0 << 0.5f << 0.0f << 1.5f << 0.45f << 0.0f << 1.0f;
}

void TestBrushTips::coverage() {
    QFETCH(int, kind);
    QFETCH(float, hardness);
    QFETCH(float, radius);
    QFETCH(float, edge);
    QFETCH(float, dx);
    QFETCH(float, dy);
    QFETCH(float, expected);
    std::shared_ptr<BrushTip> tip;
    if (kind == 0) {
        auto r = makeRoundBrushTip();
        r->setHardness(hardness);
        r->setEdgeWidth(edge);
        r->setRadius(radius);
        tip = r;
    } else {
        auto s = makeSquareBrushTip();
        s->setHardness(hardness);
        s->setEdgeWidth(edge);
        s->setRadius(radius);
        tip = s;
    }
    QVERIFY2(std::fabs(tip->coverage(dx, dy) - expected) < 1e-5f,
             qPrintable(QString::number(tip->coverage(dx, dy))));
}

void TestBrushTips::stampLevelBlending_data() {
    QTest::addColumn<float>("hardness");
    QTest::addColumn<float>("expected"); // in bytes
    // Level i holds 40 * i: hardness picks (1 - h) * 5 between them.
    QTest::newRow("hard samples the sharp mask") << 1.0f << 0.0f;
    QTest::newRow("soft samples the blurriest") << 0.0f << 200.0f;
    QTest::newRow("half is between 2 and 3") << 0.5f << 100.0f;
    QTest::newRow("0.8 is level 1") << 0.8f << 40.0f;
    QTest::newRow("clamped above 1") << 4.0f << 0.0f;
    QTest::newRow("clamped below 0") << -1.0f << 200.0f;
    QTest::newRow("nan counts as soft") << std::numeric_limits<float>::quiet_NaN() << 200.0f;
}

void TestBrushTips::stampLevelBlending() {
    QFETCH(float, hardness);
    QFETCH(float, expected);
    // Six levels give five steps between them, so hardness 0.5 lands at position 2.5 and mixes 80
    // and 120 equally into 100. Each plane is constant, so the sampled point has no influence on
    // the result.
    auto stamp = flatLevels(8, {0, 40, 80, 120, 160, 200});
    QVERIFY(std::fabs(stamp->sample(0.1f, -0.3f, hardness) - expected / 255.0f) < 1e-4f);
    StampBrushTip tip;
    tip.stamp = stamp;
    // The field is set directly, without setHardness, and the result still has to follow it: an
    // image tip picks its blur level from hardness itself, not from effectiveHardness.
    tip.hardness = hardness;
    QVERIFY(std::fabs(tip.coverage(0.1f, -0.3f) - expected / 255.0f) < 1e-4f);
    TexturedBrushTip textured;
    textured.stamp = stamp;
    textured.hardness = hardness;
    QCOMPARE(textured.coverage(0.1f, -0.3f), tip.coverage(0.1f, -0.3f));
}

void TestBrushTips::stampEdgesAndBilinear() {
    // Columns 0, 10, 20, 30 on a side of 4: u = -1 is column 0, u = 1 column 3.
    auto stamp = columnRamp(4, 10);
    QCOMPARE(stamp->sample(1.0f, 0.0f, 1.0f), 30.0f / 255.0f);
    QCOMPARE(stamp->sample(-1.0f, 1.0f, 1.0f), 0.0f);
    QCOMPARE(stamp->sample(1.0001f, 0.0f, 1.0f), 0.0f);
    QCOMPARE(stamp->sample(0.0f, -1.0001f, 1.0f), 0.0f);
    QCOMPARE(stamp->sample(std::numeric_limits<float>::quiet_NaN(), 0.0f, 1.0f), 0.0f);
    // u = 0 is x = 1.5: halfway between columns 1 and 2.
    QVERIFY(std::fabs(stamp->sample(0.0f, 0.3f, 1.0f) - 15.0f / 255.0f) < 1e-6f);
    // A level shorter than its plane takes no part: the stamp acts as if it had one level.
    auto broken = flatLevels(4, {100, 200});
    // The plane needs 4 * 4 = 16 bytes, and 3 are left. Hardness 0 would otherwise choose this
    // last level and return 200.
    broken->levels[1].resize(3);
    QCOMPARE(broken->sample(0.0f, 0.0f, 0.0f), 100.0f / 255.0f);
    broken->levels[0].clear();
    QVERIFY(!broken->hasLevels());
    QCOMPARE(broken->sample(0.0f, 0.0f, 0.0f), 0.0f);
}

void TestBrushTips::imageTipsWithoutStampAreHardDiscs() {
    StampBrushTip stamp;
    TexturedBrushTip textured;
    auto empty = std::make_shared<StampTexture>();
    // Covers two ways of having no image: a null stamp pointer in one tip and a stamp without
    // levels in the other.
    textured.stamp = empty;
    for (const BrushTip* tip :
         {static_cast<const BrushTip*>(&stamp), static_cast<const BrushTip*>(&textured)}) {
        QCOMPARE(tip->coverage(0.0f, 0.0f), 1.0f);
        QCOMPARE(tip->coverage(1.0f, 0.0f), 1.0f);
        // The point (0.8, 0.8) is about 1.13 from the centre, outside the disc though inside the
        // square of the same radius.
        QCOMPARE(tip->coverage(0.8f, 0.8f), 0.0f);
    }
}

void TestBrushTips::secondTipBuildUpAndCells() {
    // One mask pixel whose centre (0.5, 0.5) lies half a radius from the stamp centre:
    // a round second tip of hardness 0 gives it 0.5.
    DualBrushSettings dual;
    dual.hardness = 0.0f;
    DualTipMask mask;
    mask.reset(0, 0, 1, 1);
    stampDualTip(mask, 1.5f, 0.5f, 2.0f, 0.0f, dual, nullptr);
    QVERIFY(std::fabs(mask.at(0, 0) - 0.5f) < 1e-6f);
    // Without cells, a stamp covers part of what is still open: 0.5 + 0.5 * (1 - 0.5) = 0.75.
    stampDualTip(mask, 1.5f, 0.5f, 2.0f, 0.0f, dual, nullptr);
    QVERIFY(std::fabs(mask.at(0, 0) - 0.75f) < 1e-6f);

    dual.cells = true;
    // The reset clears the 0.75 left above. With cells the mask keeps the larger value, so the old
    // one would survive and hide the result.
    mask.reset(0, 0, 1, 1);
    stampDualTip(mask, 1.5f, 0.5f, 2.0f, 0.0f, dual, nullptr);
    stampDualTip(mask, 1.5f, 0.5f, 2.0f, 0.0f, dual, nullptr);
    QVERIFY(std::fabs(mask.at(0, 0) - 0.5f) < 1e-6f);
    // A weaker stamp (0.25: three quarters of a radius away) never lowers it.
    stampDualTip(mask, 2.0f, 0.5f, 2.0f, 0.0f, dual, nullptr);
    QVERIFY(std::fabs(mask.at(0, 0) - 0.5f) < 1e-6f);
    // A stronger one raises it to its own value.
    stampDualTip(mask, 0.5f, 0.5f, 2.0f, 0.0f, dual, nullptr);
    QCOMPARE(mask.at(0, 0), 1.0f);
}

void TestBrushTips::secondTipSampledAndDegenerate() {
    DualBrushSettings dual;
    DualTipMask mask;
    // The box starts at pixel (10, 20) and is 4 by 4; at() takes these same absolute coordinates,
    // not offsets into the box.
    mask.reset(10, 20, 4, 4);

    // Below half a pixel of radius nothing is stamped.
    stampDualTip(mask, 12.0f, 22.0f, 0.49f, 0.0f, dual, nullptr);
    for (float v : mask.values) {
        QCOMPARE(v, 0.0f);
    }
    // A far-away or broken centre touches nothing outside the box and does not crash.
    stampDualTip(mask, 1e30f, -1e30f, 5.0f, 0.3f, dual, nullptr);
    stampDualTip(mask, std::numeric_limits<float>::quiet_NaN(), 0.0f, 5.0f, 0.0f, dual, nullptr);
    for (float v : mask.values) {
        QCOMPARE(v, 0.0f);
    }

    // A sampled second tip eases its sharp level by 1 - (1 - P)^1.28 and ignores blur levels.
    auto stamp = flatLevels(8, {128, 0, 0});
    // The mask is still all zero here, as the loop above confirmed, so a single stamp leaves its
    // own value behind. For P = 128 / 255 that is about 0.59.
    stampDualTip(mask, 12.0f, 22.0f, 2.0f, 0.0f, dual, stamp.get());
    const float p = 128.0f / 255.0f;
    const float eased = 1.0f - std::pow(1.0f - p, 1.28f);
    QVERIFY(std::fabs(mask.at(11, 21) - eased) < 1e-5f);
    QVERIFY(std::fabs(mask.at(12, 21) - eased) < 1e-5f);
    QCOMPARE(mask.at(9, 21), 0.0f); // outside the box

    // A point 0.9 radii out along both axes lies inside the square but, with the square
    // turned by 45 degrees, outside it.
    auto full = flatLevels(8, {255});
    mask.reset(0, 0, 3, 3);
    // The centre of pixel (0, 0) is at 0.5, so its offset is (0.5 - 2.3) / 2 = -0.9 on both axes.
    // Turned by 45 degrees it lies 0.9 * 1.414 = 1.27 along one axis, beyond the edge. Pixel (2,
    // 2) is only 0.1 off on each axis and stays inside either way.
    stampDualTip(mask, 2.3f, 2.3f, 2.0f, 0.0f, dual, full.get());
    QCOMPARE(mask.at(2, 2), 1.0f);
    QCOMPARE(mask.at(0, 0), 1.0f);
    // Needed because stamps only add to the mask: pixel (0, 0) would keep its 1 from the unturned
    // stamp.
    mask.reset(0, 0, 3, 3);
    // The angle is in radians; 0.785398 is a quarter of pi.
    stampDualTip(mask, 2.3f, 2.3f, 2.0f, 0.785398f, dual, full.get());
    QCOMPARE(mask.at(2, 2), 1.0f);
    QCOMPARE(mask.at(0, 0), 0.0f);
}

// Runs the tests under a QCoreApplication, so no display is needed. The moc include after it
// supplies the meta-object code for the Q_OBJECT class defined in this source file.
QTEST_GUILESS_MAIN(TestBrushTips)
#include "test_brush_tips.moc"
