// The adjustment record and engine: defaults per kind, copies and moves, the compiled tables'
// edge cases, per-pixel results worked out by hand, the faults a stored parameter can cause
// (NaN, hues below -360), threads and stop normalisation.
#include "core/parallel_for.h"
#include "document/layers/baked_adjustment.h"
#include "document/tiles/gradient_stops.h"
#include "document/layers/layer_stack.h"
#include "document/layers/layer_test_util.h"

#include <QTest>

#include <cmath>
#include <limits>
#include <thread>

using namespace vesk;

Q_DECLARE_METATYPE(vesk::AdjustmentData)

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Inputs across the cube, greys, saturated colours and a skin tone; alphas below 1.
const Colour kInputs[] = {
    {0.0f, 0.0f, 0.0f, 1.0f},    {1.0f, 1.0f, 1.0f, 1.0f},    {0.5f, 0.5f, 0.5f, 0.5f},
    {0.9f, 0.2f, 0.1f, 1.0f},    {0.1f, 0.7f, 0.3f, 0.25f},   {0.2f, 0.3f, 0.95f, 1.0f},
    {0.85f, 0.62f, 0.48f, 1.0f}, {0.33f, 0.12f, 0.66f, 0.8f}, {0.02f, 0.98f, 0.51f, 1.0f},
};

// Sets the type and nothing else, so each parameter block keeps its defaults and a test changes
// just the fields it is about.
AdjustmentData ofType(AdjustmentType type) {
    AdjustmentData d;
    d.type = type;
    return d;
}

// Compiles the record again on each call, so a test may edit its record between calls. Dithering
// is off, which makes the fixed position (0, 0) irrelevant to the result.
Colour apply(const AdjustmentData& d, Colour c) {
    return applyBakedAdjustment(compileAdjustment(d), c, false, 0, 0);
}

// The tolerance covers red, green and blue; alpha has to be equal. A NaN channel makes its
// comparison false, so it counts as not near.
bool near(const Colour& a, const Colour& b, float tol) {
    return std::fabs(a.r - b.r) <= tol && std::fabs(a.g - b.g) <= tol && std::fabs(a.b - b.b) <= tol &&
           a.a == b.a;
}

QString show(const Colour& c) {
    return QStringLiteral("(%1 %2 %3 %4)").arg(c.r).arg(c.g).arg(c.b).arg(c.a);
}

// Each lattice point stores its own coordinates, so looking a colour up returns that colour. Red
// varies fastest, then green, then blue: with n = 2 the second triple is (1, 0, 0) and the table
// holds 2 x 2 x 2 x 3 = 24 floats. n must be at least 2, as n - 1 is a divisor.
std::shared_ptr<Lut3D> identityLut(int n) {
    auto lut = std::make_shared<Lut3D>();
    lut->size = n;
    for (int b = 0; b < n; ++b)
        for (int g = 0; g < n; ++g)
            for (int r = 0; r < n; ++r)
                lut->data.insert(lut->data.end(),
                                 {float(r) / float(n - 1), float(g) / float(n - 1), float(b) / float(n - 1)});
    return lut;
}

// One record of every kind with parameters that change colours.
std::vector<AdjustmentData> busyRecords() {
    std::vector<AdjustmentData> out;
    for (int t = 1; t <= 13; ++t)
        out.push_back(ofType(AdjustmentType(t)));
    out[0].levels = {0.1f, 0.8f, 1.6f, 0.05f, 0.9f};
    out[1].curves.master = {{0, 0.1f}, {0.4f, 0.7f}, {1, 0.9f}};
    out[1].curves.perChannel = true;
    out[1].curves.blue = {{0, 0.2f}, {1, 0.8f}};
    out[2].brightnessContrast = {0.2f, 0.4f, false};
    out[3].invert.labA = true;
    out[4].posteriseLevels = 6;
    out[5].hueSaturation = {75.0f, 30.0f, -20.0f, 1};
    out[6].vibrance = {60.0f, 10.0f, false};
    out[7].threshold = {0.45f, 0.1f, 0.2f};
    out[8].colourBalance = {30.0f, -20.0f, 10.0f, 25.0f, -15.0f, true};
    out[9].selectiveColour.ranges[0] = {40.0f, -20.0f, 10.0f, 5.0f};
    out[9].selectiveColour.ranges[7] = {-10.0f, 15.0f, 0.0f, -5.0f};
    SelColourPlusEntry e;
    e.hueShift = 40.0f;
    e.satShift = 30.0f;
    e.lightShift = -10.0f;
    e.strength = 1.0f;
    // Copies the shifts of the first entry, which keeps the default red key. The blue key is the
    // same colour as the sixth input, so that input is sure to match this entry.
    SelColourPlusEntry lab = e;
    lab.key = Colour{0.2f, 0.3f, 0.95f, 1.0f};
    lab.lab = true;
    out[10].selColourPlus = {e, lab};
    // Exchanges the first and third value of each triple, so the table swaps red and blue. The
    // copy is made so that the swap works on a table of its own.
    auto swap = std::make_shared<Lut3D>(*identityLut(5));
    for (size_t i = 0; i < swap->data.size(); i += 3)
        std::swap(swap->data[i], swap->data[i + 2]);
    out[11].colourLookup = {swap, 0.7f};
    out[12].gradientMap.stops = {GradientStop{0.0f, Colour{0.1f, 0.0f, 0.4f, 1.0f}, 0.3f},
                                 GradientStop{1.0f, Colour{1.0f, 0.9f, 0.2f, 0.6f}, 0.5f}};
    out[12].gradientMap.dither = true;
    return out;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name. The class has no members, so the tests share no state and can run alone
// or in any order.
class TestAdjustments : public QObject {
    Q_OBJECT

private slots:
    // With their defaults some kinds leave colours as they are and some change them.
    void defaultsChangeColoursOrNot_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("changes");
        // Indexed by type number. The four true entries, 4, 5, 8 and 13, are Invert, Posterise,
        // Threshold and the gradient map.
        const bool changes[14] = {false, false, false, false, true,  true,  false,
                                  false, true,  false, false, false, false, true};
        for (int t = 0; t <= 13; ++t)
            QTest::newRow(adjustmentTypeName(AdjustmentType(t))) << t << changes[t];
    }
    void defaultsChangeColoursOrNot() {
        QFETCH(int, type);
        QFETCH(bool, changes);
        AdjustmentData d = ofType(AdjustmentType(type));
        // A default lookup has no table, and a lookup without a valid table leaves colours alone,
        // hence its false entry.
        if (type == int(AdjustmentType::ColourLookup))
            QVERIFY(!d.colourLookup.lut);
        // One changed input is enough. Posterise, for example, leaves black and white as they are
        // at its default of four levels and shows its effect on the values between.
        bool changed = false;
        for (const Colour& c : kInputs) {
            const Colour out = apply(d, c);
            // near also compares alpha, so checking it first keeps a changed alpha from being
            // counted as a changed colour.
            QCOMPARE(out.a, c.a);
            if (!near(out, c, 1e-5f))
                changed = true;
        }
        QCOMPARE(changed, changes);
    }

    void recordDefaults() {
        const AdjustmentData d;
        QCOMPARE(d.type, AdjustmentType::None);
        QVERIFY(!d.isAdjustment());
        QVERIFY(d.brightnessContrast.legacy);
        QVERIFY(!d.vibrance.ignoreSkin);
        QVERIFY(d.gradientMap.transparency);
        QCOMPARE(d.posteriseLevels, 4);
        QVERIFY(d.selColourPlus.empty());
        const SelColourPlusEntry e;
        QCOMPARE(e.key, (Colour{0.85f, 0.2f, 0.2f, 1.0f}));
        QCOMPARE(e.tolHue, 52.5f);
        QCOMPARE(e.strength, 0.5f);
        QVERIFY(e.enabled && !e.lab);
        // The last type is 13, so 14 stands for an unknown number: it is no adjustment and gets
        // the general name.
        QVERIFY(!ofType(AdjustmentType(14)).isAdjustment());
        QCOMPARE(QByteArray(adjustmentTypeName(AdjustmentType(14))), QByteArray("Adjustment"));
        QCOMPARE(QByteArray(adjustmentTypeName(AdjustmentType::SelectiveColourPlus)),
                 QByteArray("Selective Colour+"));
    }

    // The lookup table is held by a shared pointer: copying a record adds an owner and does not
    // duplicate the lattice. Changing the table through one record would therefore show in its
    // copies.
    void copiesShareTheTableAndMovesEmpty() {
        AdjustmentData a = ofType(AdjustmentType::ColourLookup);
        a.colourLookup.lut = identityLut(2);
        a.selColourPlus.resize(3);
        AdjustmentData copy = a;
        QCOMPARE(copy.colourLookup.lut.get(), a.colourLookup.lut.get());
        // Drops the copy's reference only; the source still owns the table.
        copy.colourLookup.lut.reset();
        QVERIFY(a.colourLookup.lut);
        QVERIFY(a.colourLookup.lut->isValid());

        AdjustmentData moved = std::move(a);
        QVERIFY(moved.colourLookup.lut);
        QCOMPARE(moved.selColourPlus.size(), size_t(3));
        QVERIFY(!a.colourLookup.lut); // NOLINT(bugprone-use-after-move): the moved-from state
        QVERIFY(a.selColourPlus.empty());
        QVERIFY(a.curves.master.empty());
        // A new record has gradient stops (gradientMapRamps edits the first stop of one), so a
        // moved-from record is not the same as a default one. Assign to it before using it again.
        QVERIFY(a.gradientMap.stops.empty());

        AdjustmentData self = moved;
        // The reference keeps the self-assignment from being obvious to the compiler, which may
        // warn about it. Assigning a record to itself must not release its table or clear its
        // lists.
        const AdjustmentData& alias = self;
        self = alias;
        QVERIFY(self == moved);
    }

    // The type selects which block is compiled and the other blocks stay stored, so switching to
    // another kind and back brings the earlier settings with it.
    void typeSwitchKeepsTheOtherBlocks() {
        AdjustmentData d = ofType(AdjustmentType::Curves);
        d.curves.master = {{0.0f, 0.2f}, {0.6f, 0.5f}, {1.0f, 0.7f}};
        const Colour curved = apply(d, kInputs[3]);
        d.type = AdjustmentType::Levels;
        QVERIFY(near(apply(d, kInputs[3]), kInputs[3], 1e-6f)); // default levels
        d.type = AdjustmentType::Curves;
        QCOMPARE(d.curves.master.size(), size_t(3));
        // Plain equality is right here: the same parameters are compiled again and applied to the
        // same input.
        QCOMPARE(apply(d, kInputs[3]), curved);
    }

    void lutValidity_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("values");
        QTest::addColumn<bool>("valid");
        // A size of 2 needs exactly 2 x 2 x 2 x 3 = 24 values; one fewer or one more makes the
        // table invalid.
        QTest::newRow("2, whole") << 2 << 24 << true;
        QTest::newRow("2, one short") << 2 << 23 << false;
        QTest::newRow("2, one over") << 2 << 25 << false;
        // The count is right for this size, 1 x 1 x 1 x 3 = 3, so the row fails on the size alone.
        // A lattice needs two points per axis to interpolate between.
        QTest::newRow("1") << 1 << 3 << false;
        QTest::newRow("257") << 257 << 0 << false;
    }
    void lutValidity() {
        QFETCH(int, size);
        QFETCH(int, values);
        QFETCH(bool, valid);
        auto lut = std::make_shared<Lut3D>();
        lut->size = size;
        // A constant table turns each colour into the same grey, so an input with unequal channels
        // changes whenever the table is applied.
        lut->data.assign(size_t(values), 0.25f);
        QCOMPARE(lut->isValid(), valid);
        // Only a valid table is applied: otherwise colours pass unchanged.
        AdjustmentData d = ofType(AdjustmentType::ColourLookup);
        d.colourLookup.lut = lut;
        const Colour c = kInputs[3];
        // Unchanged output is expected exactly when the table is not valid.
        QCOMPARE(apply(d, c) == c, !valid);
    }

    // The compiled tables at the edges of their parameters, worked out by hand.
    void tableEdgeCases() {
        auto table = [](const AdjustmentData& d) { return compileAdjustment(d).tableR; };
        AdjustmentData levels = ofType(AdjustmentType::Levels);
        // Equal black and white points would divide by zero without a floor on the span. The step
        // falls between 127/255 = 0.498 and 128/255 = 0.502.
        levels.levels.inBlack = levels.levels.inWhite = 0.5f; // span floor: a hard step
        AdjustmentTable t = table(levels);
        QCOMPARE(t[127], 0.0f);
        QCOMPARE(t[128], 1.0f);
        levels.levels = {};
        levels.levels.gamma = 0.0f;
        // Holds the limit that an out-of-range gamma should act as, so equal tables prove the
        // clamp: 0.01 for a gamma of 0, and further down 100 for a gamma of 1000.
        AdjustmentData floor = levels;
        floor.levels.gamma = 0.01f;
        QCOMPARE(table(levels), table(floor));
        QVERIFY(table(levels)[128] < 0.001f); // u^100
        levels.levels.gamma = 1000.0f;
        floor.levels.gamma = 100.0f;
        QCOMPARE(table(levels), table(floor));
        // With gamma 100 the exponent is 0.01, and (3/255)^0.01 is about 0.957, so even a very
        // dark entry ends up bright.
        QVERIFY(table(levels)[3] > 0.9f);

        AdjustmentData bc = ofType(AdjustmentType::BrightnessContrast);
        bc.brightnessContrast.contrast = 1.0f; // legacy: slope 1 / 0.008 = 125
        t = table(bc);
        // Entry 128 is 0.00196 x 125 + 0.5 = 0.745 and entry 127 mirrors it at 0.255. Entries 120
        // and 135 come to about -3.18 and 4.18 before clamping, hence 0 and 1.
        QVERIFY(std::fabs(t[128] - ((128.0f / 255.0f - 0.5f) * 125.0f + 0.5f)) < 1e-5f);
        QVERIFY(std::fabs(t[127] - ((127.0f / 255.0f - 0.5f) * 125.0f + 0.5f)) < 1e-5f);
        QCOMPARE(t[120], 0.0f);
        QCOMPARE(t[135], 1.0f);
        // Full legacy brightness lifts even black to 1, whereas the newer method below is a power
        // curve, which leaves black at 0.
        bc.brightnessContrast = {1.0f, 0.0f, true};
        for (float v : table(bc))
            QCOMPARE(v, 1.0f);
        bc.brightnessContrast = {1.0f, 0.0f, false}; // exponent 1/3
        QVERIFY(std::fabs(table(bc)[27] - std::cbrt(27.0f / 255.0f)) < 1e-5f);

        AdjustmentData post = ofType(AdjustmentType::Posterise);
        post.posteriseLevels = 1; // acts as 2
        // Two levels leave 0 and 1 as outputs: 127/255 = 0.498 rounds down and 128/255 = 0.502
        // rounds up.
        t = table(post);
        QCOMPARE(t[127], 0.0f);
        QCOMPARE(t[128], 1.0f);
        post.posteriseLevels = 1000; // acts as 255
        t = table(post);
        AdjustmentData top = post;
        top.posteriseLevels = 255;
        QCOMPARE(t, table(top));
        QCOMPARE(t[128], 0.5f); // 128 x 254 / 255 = 127.498 rounds to 127 of 254
        post.posteriseLevels = 4;
        t = table(post);
        // 42/255 x 3 = 0.494 rounds down, so the first step lies between entries 42 and 43.
        QCOMPARE(t[42], 0.0f);
        QVERIFY(std::fabs(t[43] - 1.0f / 3.0f) < 1e-6f); // 43/255 x 3 = 0.506 rounds up
    }

    void curveTables() {
        const AdjustmentTable identity = buildCurveTable({{0.0f, 0.0f}, {1.0f, 1.0f}});
        for (int i = 0; i < 256; ++i)
            QVERIFY(std::fabs(identity[size_t(i)] - float(i) / 255.0f) < 1e-6f);
        // No points at all means the identity curve, so a record whose lists are empty still maps
        // colours onto themselves.
        AdjustmentTable empty = buildCurveTable({});
        QCOMPARE(empty, identity);

        // All at one x: one point (the first after sorting), a constant table.
        const AdjustmentTable flat = buildCurveTable({{0.4f, 0.3f}, {0.4f, 0.9f}, {0.4f, 0.1f}});
        for (float v : flat)
            QCOMPARE(v, 0.3f);
        // A single point gives a constant table, and its y of 1.5 is clamped to 1.
        const AdjustmentTable one = buildCurveTable({{0.7f, 1.5f}});
        for (float v : one)
            QCOMPARE(v, 1.0f);

        const std::vector<Point2D> sorted{{0.0f, 0.1f}, {0.3f, 0.6f}, {0.7f, 0.4f}, {1.0f, 0.9f}};
        const std::vector<Point2D> shuffled{{0.7f, 0.4f}, {0.0f, 0.1f}, {1.0f, 0.9f}, {0.3f, 0.6f}};
        QCOMPARE(buildCurveTable(shuffled), buildCurveTable(sorted));
        // Points closer than 0.00001 in x count once: the first after sorting.
        std::vector<Point2D> twin = sorted;
        // Lies 0.000004 to the right of the point at 0.3. Its y of 0.95 is far from 0.6, so the
        // tables would differ if it were kept or replaced its neighbour.
        twin.insert(twin.begin() + 2, Point2D{0.300004f, 0.95f});
        QCOMPARE(buildCurveTable(twin), buildCurveTable(sorted));

        // Monotone data give a monotone curve that does not overshoot its last two points.
        const AdjustmentTable rise = buildCurveTable({{0.0f, 0.0f}, {0.5f, 0.9f}, {1.0f, 0.95f}});
        for (int i = 1; i < 256; ++i)
            QVERIFY2(rise[size_t(i)] >= rise[size_t(i - 1)], qPrintable(QString::number(i)));
        // Entry 128 is the first past the middle point, as 128/255 = 0.502.
        for (int i = 128; i < 256; ++i)
            QVERIFY(rise[size_t(i)] >= 0.9f - 1e-6f && rise[size_t(i)] <= 0.95f + 1e-6f);

        // Per channel: the channel's curve after the master.
        CurvesData curves;
        curves.master = {{0.0f, 0.0f}, {1.0f, 0.5f}};
        curves.perChannel = true;
        curves.red = {{0.0f, 1.0f}, {1.0f, 0.0f}};
        const auto tables = curvesTables(curves);
        // This end shows the order of the two curves. The master maps 1 to 0.5 and red maps that
        // to 0.5; red first would give 0, which the master keeps at 0.
        QVERIFY(std::fabs(tables[0][255] - 0.5f) < 1e-3f); // red: 1 - 0.5
        // Green has no curve of its own set, so it shows the master alone.
        QVERIFY(std::fabs(tables[1][255] - 0.5f) < 1e-6f);
        QVERIFY(std::fabs(tables[0][0] - 1.0f) < 1e-6f);
        // The red curve stays in the record but takes no part once the per-channel switch is off.
        curves.perChannel = false;
        QCOMPARE(curvesTables(curves)[0], buildCurveTable(curves.master));
    }

    void sampleAndSmoothWeight() {
        AdjustmentTable t{};
        t[0] = 0.25f;
        t[1] = 0.75f;
        t[255] = 0.5f;
        // The input lands at index 0.5, halfway between 0.25 and 0.75. Inputs outside 0..1 take
        // the first or last entry, as the next two lines show.
        QCOMPARE(sampleAdjustmentTable(t, 0.5f / 255.0f), 0.5f);
        QCOMPARE(sampleAdjustmentTable(t, -3.0f), 0.25f);
        QCOMPARE(sampleAdjustmentTable(t, 7.0f), 0.5f);
        QCOMPARE(sampleAdjustmentTable(t, kNaN), 0.25f); // a NaN never becomes an index
        // Equal edges would divide zero by zero in the usual formula. The weight becomes a step
        // instead: 0 below the edge, 1 at it and above.
        QCOMPARE(smoothWeight(0.2f, 0.2f, 0.19f), 0.0f);
        QCOMPARE(smoothWeight(0.2f, 0.2f, 0.2f), 1.0f);
        QCOMPARE(smoothWeight(0.0f, 1.0f, 0.5f), 0.5f);
        QCOMPARE(smoothWeight(0.0f, 1.0f, 2.0f), 1.0f);
    }

    // Results per kind that follow from the rules, not from the code.
    void perPixelResults() {
        AdjustmentData inv = ofType(AdjustmentType::Invert);
        QVERIFY(near(apply(inv, Colour{0.2f, 0.6f, 1.0f, 0.4f}), Colour{0.8f, 0.4f, 0.0f, 0.4f}, 1e-6f));
        // A grey has a and b near zero in Lab, so exchanging them leaves it where it was. The
        // wider tolerance allows for the trip to Lab and back.
        inv.invert = {false, false, false, false, false, true}; // swap a/b of a grey: still grey
        const Colour grey = apply(inv, Colour{0.5f, 0.5f, 0.5f, 1.0f});
        QVERIFY2(near(grey, Colour{0.5f, 0.5f, 0.5f, 1.0f}, 2e-3f), qPrintable(show(grey)));
        inv.invert = {false, false, false, true, true, false}; // a and b negated: the opposite hue
        const Colour opposite = apply(inv, Colour{0.8f, 0.3f, 0.3f, 1.0f});
        QVERIFY2(opposite.g > opposite.r && opposite.b > opposite.r, qPrintable(show(opposite)));

        AdjustmentData th = ofType(AdjustmentType::Threshold);
        const Colour mid{0.5f, 0.5f, 0.5f, 1.0f};
        // A luma equal to the level counts as white. Keep the form and order of this sum: another
        // order may round differently, and the test needs the two floats to be equal.
        th.threshold.level = 0.2126f * mid.r + 0.7152f * mid.g + 0.0722f * mid.b; // exactly its luma
        QCOMPARE(apply(th, mid), (Colour{1.0f, 1.0f, 1.0f, 1.0f}));
        // The next float above the luma is the smallest level that turns the pixel black.
        th.threshold.level = std::nextafter(th.threshold.level, 1.0f);
        QCOMPARE(apply(th, mid), (Colour{0.0f, 0.0f, 0.0f, 1.0f}));
        // The soft edge runs from 0.5 - 0.25 to 0.5 + 0.25, so a luma of 0.5 gets a weight of one
        // half.
        th.threshold = {0.5f, 0.25f, 0.25f};
        QCOMPARE(apply(th, mid).r, 0.5f); // the middle of the soft edge

        AdjustmentData cb = ofType(AdjustmentType::ColourBalance);
        cb.colourBalance.redCyan = 50.0f;
        const Colour moved = apply(cb, mid);
        auto luma = [](const Colour& c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; };
        // A setting of 50 adds 0.25 to red, as the last check of this block shows. Left
        // uncorrected, that would raise the luma by 0.2126 x 0.25 = 0.053.
        QVERIFY(std::fabs(luma(moved) - luma(mid)) < 1e-5f);
        QVERIFY(moved.r > moved.g && moved.g == moved.b);
        cb.colourBalance.preserveLuminosity = false;
        QCOMPARE(apply(cb, mid), (Colour{0.75f, 0.5f, 0.5f, 1.0f}));

        // Reds: cyan +100 takes red away only by the absolute method when red is full.
        AdjustmentData sel = ofType(AdjustmentType::OldSelectiveColour);
        sel.selectiveColour.ranges[0].cyan = 100.0f;
        const Colour red{1.0f, 0.0f, 0.0f, 1.0f};
        // The relative method scales the change by the room a channel has left, and full red has
        // none.
        QCOMPARE(apply(sel, red), red);
        sel.selectiveColour.absolute = true;
        QCOMPARE(apply(sel, red), (Colour{0.0f, 0.0f, 0.0f, 1.0f}));
        sel.selectiveColour = {};
        sel.selectiveColour.ranges[8].black = 50.0f; // blacks darken dark colours only
        QCOMPARE(apply(sel, Colour{1.0f, 1.0f, 1.0f, 1.0f}), (Colour{1.0f, 1.0f, 1.0f, 1.0f}));
        QVERIFY(apply(sel, Colour{0.2f, 0.2f, 0.2f, 1.0f}).r < 0.2f);

        // Vibrance damps the boost on skin hues unless told to ignore them.
        AdjustmentData vib = ofType(AdjustmentType::Vibrance);
        vib.vibrance.vibrance = 80.0f;
        const Colour skin{0.85f, 0.62f, 0.48f, 1.0f}; // hue 35 degrees
        const float guarded = apply(vib, skin).r;
        vib.vibrance.ignoreSkin = true;
        const float free = apply(vib, skin).r;
        // The guard weakens the boost without removing it, so the guarded red still lies above the
        // input's.
        QVERIFY(free > guarded && guarded > skin.r);

        AdjustmentData hs = ofType(AdjustmentType::HueSaturation);
        hs.hueSaturation.hue = 120.0f;
        // Pure red has hue 0, so a turn of 120 degrees gives pure green.
        QVERIFY(near(apply(hs, red), Colour{0.0f, 1.0f, 0.0f, 1.0f}, 1e-5f));
        hs.hueSaturation = {0.0f, -100.0f, 0.0f, 0}; // fully desaturated: the HSL lightness
        // The lightness is the mean of the largest and smallest channel: (0.9 + 0.1) / 2 = 0.5.
        QVERIFY(near(apply(hs, Colour{0.9f, 0.2f, 0.1f, 1.0f}), Colour{0.5f, 0.5f, 0.5f, 1.0f}, 1e-6f));
        // The last field selects the Lab method, where the line above it used 0 for HSL.
        hs.hueSaturation = {0.0f, 0.0f, 100.0f, 1}; // Lab lightness +100 of a grey: white
        QVERIFY(near(apply(hs, Colour{0.3f, 0.3f, 0.3f, 1.0f}), Colour{1.0f, 1.0f, 1.0f, 1.0f}, 2e-3f));
    }

    // A stored hue below -360 (parameters are stored unclamped) rotates like its equivalent.
    void hueBelowMinus360Wraps() {
        AdjustmentData far = ofType(AdjustmentType::HueSaturation);
        // Adding 360 once gives -40, which is still negative. A full wrap to 0..360 takes both
        // this and the -40 below to 320.
        far.hueSaturation.hue = -400.0f;
        AdjustmentData nearHue = far;
        nearHue.hueSaturation.hue = -40.0f;
        // The tolerance is small but not zero, because the two hues are wrapped from different
        // floats.
        for (const Colour& c : kInputs) {
            const Colour a = apply(far, c);
            QVERIFY2(near(a, apply(nearHue, c), 2e-5f), qPrintable(show(a)));
        }
    }

    // A parameter that is not finite compiles as its default, and a NaN channel never
    // becomes a table or lattice index.
    void nonFiniteParametersAndInputs() {
        AdjustmentData levels = ofType(AdjustmentType::Levels);
        levels.levels.gamma = kNaN;
        levels.levels.inWhite = kInf;
        // Both bad fields fall back separately, gamma from NaN and the white point from infinity,
        // so the table must match that of an untouched record.
        QCOMPARE(compileAdjustment(levels).tableR, compileAdjustment(ofType(AdjustmentType::Levels)).tableR);
        AdjustmentData th = ofType(AdjustmentType::Threshold);
        th.threshold.level = kNaN;
        // The default level replaces the NaN. Comparing a luma with a NaN is false whichever way
        // round, so without the replacement the result would hang on how the comparison is
        // written.
        QCOMPARE(apply(th, Colour{0.6f, 0.6f, 0.6f, 1.0f}).r, 1.0f);
        AdjustmentData hs = ofType(AdjustmentType::HueSaturation);
        hs.hueSaturation.hue = kInf;
        QCOMPARE(apply(hs, kInputs[3]), apply(ofType(AdjustmentType::HueSaturation), kInputs[3]));
        AdjustmentData bc = ofType(AdjustmentType::BrightnessContrast);
        bc.brightnessContrast.brightness = kNaN;
        QCOMPARE(compileAdjustment(bc).tableR,
                 compileAdjustment(ofType(AdjustmentType::BrightnessContrast)).tableR);
        AdjustmentData curves = ofType(AdjustmentType::Curves);
        // The point with a NaN for x is dropped, which leaves the two end points and thus the
        // identity curve. A NaN must be gone before sorting, since it has no place in an order.
        curves.curves.master = {{0.0f, 0.0f}, {kNaN, 0.5f}, {1.0f, 1.0f}};
        QCOMPARE(compileAdjustment(curves).tableR, buildCurveTable({{0.0f, 0.0f}, {1.0f, 1.0f}}));

        AdjustmentData lut = ofType(AdjustmentType::ColourLookup);
        lut.colourLookup.lut = identityLut(3);
        const Colour out = apply(lut, Colour{kNaN, 0.5f, 1.0f, 1.0f});
        // The NaN is taken as coordinate 0, so the identity table returns 0 for red. Green at 0.5
        // falls on the middle point of the three and comes back unchanged.
        QCOMPARE(out.r, 0.0f);
        QVERIFY(std::fabs(out.g - 0.5f) < 1e-6f);
        AdjustmentData post = ofType(AdjustmentType::Posterise);
        // The same rule for a one-dimensional table: the NaN reads entry 0, which is 0 for
        // Posterise.
        QCOMPARE(apply(post, Colour{kNaN, 1.0f, 0.0f, 1.0f}).r, 0.0f);
    }

    void gradientMapRamps() {
        AdjustmentData map = ofType(AdjustmentType::GradientMap);
        const Colour c{0.3f, 0.6f, 0.9f, 1.0f};
        // One stop: one flat colour; transparency off ignores its alpha.
        map.gradientMap.stops = {GradientStop{0.4f, Colour{0.2f, 0.4f, 0.6f, 0.5f}, 0.02f}};
        map.gradientMap.transparency = false;
        // With transparency off the stop replaces the colour completely. The alpha of 1 in the
        // result is the input's.
        QVERIFY(near(apply(map, c), Colour{0.2f, 0.4f, 0.6f, 1.0f}, 1e-6f));
        QVERIFY(near(apply(map, Colour{0.9f, 0.9f, 0.9f, 1.0f}), Colour{0.2f, 0.4f, 0.6f, 1.0f}, 1e-6f));
        // The ramp's alpha mixes toward the input: alpha 0 leaves the pixel as it was.
        map.gradientMap.transparency = true;
        map.gradientMap.stops[0].colour.a = 0.0f;
        QCOMPARE(apply(map, c), c);
        map.gradientMap.stops[0].colour.a = 0.5f;
        // Halfway from the input to the stop in each channel: 0.3 and 0.2 give 0.25, 0.6 and 0.4
        // give 0.5, 0.9 and 0.6 give 0.75.
        QVERIFY(near(apply(map, c), Colour{0.25f, 0.5f, 0.75f, 1.0f}, 1e-6f));

        // Black to white with the midpoint at 0.25: the middle grey at a quarter.
        GradientMapData ramp;
        ramp.stops[0].midpoint = 0.25f;
        GradientMapRamp baked = bakeGradientMapRamp(ramp);
        // Entry 64 is position 64/255 = 0.251, next to the midpoint, where the two stops are mixed
        // in equal parts.
        QVERIFY(std::fabs(baked.ramp[64].r - 0.5f) < 0.01f);
        ramp.reverse = true;
        // The ramp is a result of its own, so it has to be baked again after the data changes.
        baked = bakeGradientMapRamp(ramp);
        QCOMPARE(baked.ramp[0], (Colour{1.0f, 1.0f, 1.0f, 1.0f}));
        QCOMPARE(baked.ramp[255], (Colour{0.0f, 0.0f, 0.0f, 1.0f}));

        // Dither: only where the caller allows it, as Colour::addDitherNoise at (x, y).
        map.gradientMap = {};
        map.gradientMap.dither = true;
        const BakedAdjustment b = compileAdjustment(map);
        QVERIFY(b.rampDither);
        const Colour plain = applyBakedAdjustment(b, c, false, 17, 5);
        // Same compiled value, colour and position as the line above; just the permission to
        // dither differs.
        const Colour noisy = applyBakedAdjustment(b, c, true, 17, 5);
        // The ramp colour at c's luma, then dithered.
        const float Y = 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
        const float s = Y * 255.0f;
        // The luma of c is about 0.558, so s is about 142.26: entries 142 and 143 are mixed with a
        // weight near 0.26. Reading i + 1 relies on a luma below 1, as white would ask for entry
        // 256.
        const int i = int(s);
        const Colour r0 = b.ramp[size_t(i)], r1 = b.ramp[size_t(i + 1)];
        const float f = s - float(i);
        Colour expected{r0.r + (r1.r - r0.r) * f, r0.g + (r1.g - r0.g) * f, r0.b + (r1.b - r0.b) * f, 1.0f};
        QVERIFY(near(plain, Colour{expected.r, expected.g, expected.b, 1.0f}, 1e-6f));
        // The noise goes onto the ramp colour before it is mixed into the input, and the expected
        // mix below uses the alpha as it stands after this call. Noise added after the mix would
        // be another calculation.
        expected.addDitherNoise(17, 5);
        QVERIFY(near(noisy,
                     Colour{c.r + (expected.r - c.r) * expected.a, c.g + (expected.g - c.g) * expected.a,
                            c.b + (expected.b - c.b) * expected.a, 1.0f},
                     1e-6f));
        QVERIFY(!(noisy == plain));
    }

    void selectiveColourPlusEntries() {
        AdjustmentData d = ofType(AdjustmentType::SelectiveColourPlus);
        SelColourPlusEntry e;
        // Large shifts, so that applying the entry at all visibly changes a matching colour; the
        // checks for no effect depend on that.
        e.hueShift = 170.0f;
        e.satShift = -90.0f;
        e.lightShift = 80.0f;
        e.strength = 0.0f;
        d.selColourPlus = {e};
        const Colour red{0.85f, 0.2f, 0.2f, 1.0f};
        QCOMPARE(apply(d, red), red); // strength 0
        d.selColourPlus[0].strength = 1.0f;
        d.selColourPlus[0].enabled = false;
        QCOMPARE(apply(d, red), red); // disabled
        d.selColourPlus[0].enabled = true;
        QVERIFY(!(apply(d, red) == red));
        const Colour green{0.2f, 0.85f, 0.2f, 1.0f};
        // Green lies 120 degrees from the red key, far outside the default hue tolerance of 52.5.
        QCOMPARE(apply(d, green), green); // outside the hue tolerance

        // A grey key: hue no longer limits the selection; value still does.
        d.selColourPlus[0].key = Colour{0.5f, 0.5f, 0.5f, 1.0f};
        // Widened to the whole range of saturation, so that a clearly coloured input is not ruled
        // out by its distance from a grey key.
        d.selColourPlus[0].tolSat = 1.0f;
        const Colour midGreen{0.3f, 0.6f, 0.3f, 1.0f};
        QVERIFY(!(apply(d, midGreen) == midGreen));
        const Colour black{0.0f, 0.02f, 0.0f, 1.0f};
        QCOMPARE(apply(d, black), black); // value 0.02 is beyond the value tolerance of 0.5

        // Entries act in order on the running colour, keyed off the input.
        SelColourPlusEntry a;
        a.hueShift = 60.0f;
        a.strength = 1.0f;
        // Without a feather and with wide tolerances the entry acts on red at full weight, so the
        // result can be worked out exactly.
        a.feather = 0.0f;
        a.tolSat = a.tolVal = 1.0f;
        SelColourPlusEntry b = a;
        b.hueShift = 0.0f;
        b.satShift = -100.0f; // keyed on red: it acts although a already made the colour yellow
        // The first entry turns (0.85, 0.2, 0.2) by 60 degrees to (0.85, 0.85, 0.2). The second
        // takes all saturation away and keeps the largest channel, giving 0.85 throughout. Matched
        // against the yellow, which is 60 degrees from the key, the second entry would be outside
        // its tolerance of 52.5.
        d.selColourPlus = {a, b};
        const Colour out = apply(d, red);
        QVERIFY2(near(out, Colour{0.85f, 0.85f, 0.85f, 1.0f}, 1e-5f), qPrintable(show(out)));
    }

    // Alpha passes through unchanged for every kind, whatever the parameters.
    void alphaIsKept() {
        // Includes the gradient map with dithering and a stop of alpha 0.6: that alpha weights the
        // mix and must not reach the output.
        for (const AdjustmentData& d : busyRecords()) {
            const BakedAdjustment b = compileAdjustment(d);
            for (const Colour& c : kInputs)
                QCOMPARE(applyBakedAdjustment(b, c, true, 3, 9).a, c.a);
        }
    }

    // One compiled value applied from many threads at once gives the inline results.
    void sharedAcrossThreads() {
        const std::vector<AdjustmentData> records = busyRecords();
        std::vector<std::shared_ptr<const BakedAdjustment>> baked;
        // Held as pointers to const: the threads below read one shared value and none of them
        // compiles its own.
        for (const AdjustmentData& d : records)
            baked.push_back(std::make_shared<const BakedAdjustment>(compileAdjustment(d)));
        constexpr int kSide = 64;
        // Depends on the index alone, so the serial and the threaded pass see the same colours.
        // Alpha is forced to 255.
        auto input = [](int i) {
            const uint32_t h = test::hashPixel(i % kSide, i / kSide, 99u);
            return Colour::fromRgba8(h | 0xFF000000u);
        };
        // One block of 64 x 64 results per record, with pixels in row order inside a block.
        std::vector<Colour> inline_(size_t(kSide * kSide) * baked.size());
        for (size_t k = 0; k < baked.size(); ++k)
            for (int i = 0; i < kSide * kSide; ++i)
                inline_[k * kSide * kSide + size_t(i)] =
                    applyBakedAdjustment(*baked[k], input(i), true, i % kSide, i / kSide);
        std::vector<Colour> threaded(inline_.size());
        // hardware_concurrency may return 0 when the count is unknown, so at least four threads
        // are requested.
        const int threads = std::max(4, int(std::thread::hardware_concurrency()));
        // Each index writes its own element of a vector that already has its final size, so no
        // lock is needed. The comparison below relies on this call returning after all indices are
        // done.
        parallel::forEachIndex(int64_t(inline_.size()), threads, 1, [&](int64_t j) {
            // Undoes the layout of the serial pass: index 5000 is record 1 and pixel 904, at x = 8
            // and y = 14.
            const size_t k = size_t(j) / (kSide * kSide);
            const int i = int(size_t(j) % (kSide * kSide));
            threaded[size_t(j)] = applyBakedAdjustment(*baked[k], input(i), true, i % kSide, i / kSide);
        });
        // Compares without a tolerance. The pixel's position is passed in both passes, so the
        // dither noise agrees as well.
        QVERIFY(threaded == inline_);
    }

    void normalisedStops() {
        // An empty list becomes a ramp from black to white, so a ramp can be built from any input.
        std::vector<GradientStop> none = normaliseGradientStops({});
        QCOMPARE(none.size(), size_t(2));
        QCOMPARE(none[0].colour, (Colour{0, 0, 0, 1}));
        QCOMPARE(none[1].colour, (Colour{1, 1, 1, 1}));
        QCOMPARE(none[1].position, 1.0f);

        const Colour red{1, 0, 0, 1}, blue{0, 0, 1, 1}, green{0, 1, 0, 1};
        // A single stop is doubled to cover 0..1, which makes the ramp one flat colour. Its
        // midpoint of 0.02 is raised to the lower limit of 0.05.
        std::vector<GradientStop> one = normaliseGradientStops({GradientStop{0.3f, red, 0.02f}});
        QCOMPARE(one.size(), size_t(2));
        QCOMPARE(one[0].position, 0.0f);
        QCOMPARE(one[1].position, 1.0f);
        QCOMPARE(one[0].midpoint, 0.05f);
        QCOMPARE(one[1].colour, red);

        // Positions are clamped before sorting: 1.7 becomes 1, while -0.5 and the NaN both become
        // 0. The order is then green, the NaN stop, red, green, blue. Midpoints are limited to
        // 0.05..0.95 and a NaN midpoint becomes 0.5.
        std::vector<GradientStop> many = normaliseGradientStops(
            {GradientStop{1.7f, blue, 1.0f}, GradientStop{0.5f, red, 0.0f}, GradientStop{0.5f, green, 0.5f},
             GradientStop{-0.5f, green, 0.5f}, GradientStop{kNaN, red, kNaN}});
        QCOMPARE(many.size(), size_t(5));
        QCOMPARE(many[0].position, 0.0f);
        QCOMPARE(many[1].position, 0.0f);
        QCOMPARE(many[1].midpoint, 0.5f); // the NaN stop, given after the other at 0
        QCOMPARE(many[2].colour, red);    // equal positions keep their order
        QCOMPARE(many[2].midpoint, 0.05f);
        QCOMPARE(many[3].colour, green);
        QCOMPARE(many[4].position, 1.0f);
        QCOMPARE(many[4].midpoint, 0.95f);
    }
};

// The class with Q_OBJECT is defined in this source file, so its generated meta-object code is
// included right after; without it the program does not link.
QTEST_MAIN(TestAdjustments)
#include "test_adjustments.moc"
