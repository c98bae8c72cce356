// The eyedropper's samples of a painting: the snapped sample size, the point and area reads
// of the composite and of the edit target, the canvas edge, the seamless wrap, the round
// canvas, the paper under transparent pixels and the layers that hold no pixels.

#include <QTest>

#include <cmath>

#include "document/document.h"
#include "document/layers/fill_data.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/tiles/tile.h"
#include "document/tiles/tiled_canvas.h"
#include "tools/eyedropper_size.h"

using namespace vesk;

namespace {

// The 8-bit format stores each channel in steps of 1/255, so expected means are built from whole
// byte values.
std::unique_ptr<Document> makeDoc(int w, int h, CanvasShape shape = CanvasShape::Rectangle) {
    return std::make_unique<Document>(w, h, 32, uint8_t(TileFormat::Rgba8), shape);
}

// A red value per pixel that no neighbour shares, in whole bytes.
float redAt(int x, int y) {
    // Whole bytes survive storage unchanged: (10, 8) gives 70 + 104 = 174, read back as 174/255.
    return float((x * 7 + y * 13) % 256) / 255.0f;
}

// Full alpha keeps the paper out of the result, so a sample depends on the red values alone.
void paintRamp(TiledCanvas& c, int w, int h) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            c.setPixel(x, y, Colour{redAt(x, y), 0.25f, 0.75f, 1.0f});
}

// The adjustments are baked anew on each call, so the list matches the layers as they are now. It
// is passed by address and has to live until the sample is done.
bool sampleArea(const Document& d, int x, int y, int n, bool composite, Colour& out) {
    const BakedAdjustmentList baked = d.layers->bakeAdjustments();
    return d.sampleEyedropperArea(x, y, n, composite, &baked, out);
}

} // namespace

// The composite argument chooses between the blended picture and the active layer's own pixels.
// The sample calls return false when there is nothing to read, and the tests check that the output
// colour is then left alone.
class TestEyedropper : public QObject {
    Q_OBJECT

private slots:
    void snappedSize_data();
    void snappedSize();
    void sizeThreeAveragesNinePixels();
    void sizeHundredOneReadsTheSpreadGrid();
    void cornerAndSeamlessWrap_data();
    void cornerAndSeamlessWrap();
    void roundCanvas();
    void transparentTargetGivesThePaper();
    void partlyTransparentGivesItsStoredColour();
    void layersWithoutPixelsPickNothing();
    void adjustmentLayerChangesTheCompositePick();
};

// The stored size goes to the nearest of the sides 1, 3, 5, 11, 31, 51 and 101, and a tie goes to
// the smaller one. Values outside that range end at 1 or 101.
void TestEyedropper::snappedSize_data() {
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("side");
    QTest::newRow("0") << 0 << 1;
    QTest::newRow("negative") << -40 << 1;
    QTest::newRow("2, a tie") << 2 << 1;
    QTest::newRow("4, a tie") << 4 << 3;
    // 7 is 2 away from 5 and 4 away from 11.
    QTest::newRow("7") << 7 << 5;
    QTest::newRow("21, a tie") << 21 << 11;
    QTest::newRow("41, a tie") << 41 << 31;
    QTest::newRow("76, a tie") << 76 << 51;
    // 77 is 26 away from 51 but 24 from 101; 76 is 25 from both and stays at 51.
    QTest::newRow("77") << 77 << 101;
    QTest::newRow("1000") << 1000 << 101;
}

void TestEyedropper::snappedSize() {
    QFETCH(int, stored);
    QFETCH(int, side);
    QCOMPARE(eyedropper::snapSampleSize(stored), side);
}

void TestEyedropper::sizeThreeAveragesNinePixels() {
    auto doc = makeDoc(20, 20);
    paintRamp(*doc->layers->layerAt(0)->pixels, 20, 20);
    double sum = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            sum += std::round(redAt(10 + dx, 8 + dy) * 255.0) / 255.0;
    // With a single opaque layer the composite and the layer itself hold the same colours, so both
    // ways of reading must give the same mean.
    for (bool composite : {false, true}) {
        Colour c;
        QVERIFY(sampleArea(*doc, 10, 8, 3, composite, c));
        // The expected mean is summed in doubles and the result is a float, so they are compared
        // with a small tolerance.
        QVERIFY(std::abs(c.r - sum / 9.0) < 1e-5);
        QCOMPARE(c.a, 1.0f);
    }
}

// White exactly at the 31 x 31 offsets a size of 101 reads, black everywhere else: the mean
// is white only when every read pixel is one of them.
void TestEyedropper::sizeHundredOneReadsTheSpreadGrid() {
    // The 31 offsets spread evenly over -50 to 50, 10/3 apart and rounded: -50, -46.67 to -47,
    // -43.33 to -43, -40. That makes 961 reads in place of 101 x 101 = 10201.
    const int offsets[] = {-50, -47, -43, -40, -37, -33, -30, -27, -23, -20, -17, -13, -10, -7, -3, 0,
                           3,   7,   10,  13,  17,  20,  23,  27,  30,  33,  37,  40,  43,  47, 50};
    // The grid around 60 reaches from 10 to 110, and to 111 after the shift below, so the canvas
    // edge never drops a read.
    auto doc = makeDoc(120, 120);
    TiledCanvas& c = *doc->layers->layerAt(0)->pixels;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 120; ++x)
            c.setPixel(x, y, Colour{0, 0, 0, 1});
    for (int oy : offsets)
        for (int ox : offsets)
            c.setPixel(60 + ox, 60 + oy, Colour{1, 1, 1, 1});
    Colour got;
    QVERIFY(sampleArea(*doc, 60, 60, 101, false, got));
    // Exact equality is intended: a single black pixel among the reads would pull the mean below
    // 1.
    QCOMPARE(got.r, 1.0f);
    // One pixel to the side, the grid meets black pixels.
    QVERIFY(sampleArea(*doc, 61, 60, 101, false, got));
    // Neighbouring offsets are 3 or 4 apart, so after a shift by one every column read falls
    // between the white ones.
    QVERIFY(got.r < 0.5f);
}

void TestEyedropper::cornerAndSeamlessWrap_data() {
    QTest::addColumn<bool>("seamless");
    QTest::newRow("plain: only the pixels on the canvas") << false;
    QTest::newRow("seamless: wrapped to the far edges") << true;
}

void TestEyedropper::cornerAndSeamlessWrap() {
    QFETCH(bool, seamless);
    auto doc = makeDoc(16, 12);
    doc->wrapAround = seamless;
    paintRamp(*doc->layers->layerAt(0)->pixels, 16, 12);
    double sum = 0;
    int n = 0;
    for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 2; ++dx) {
            int x = dx, y = dy;
            if (seamless) {
                // The size is added before the modulo because % keeps the sign in C++: -1 becomes
                // 15, where -1 % 16 alone would stay -1.
                x = (x + 16) % 16;
                y = (y + 12) % 12;
            } else if (x < 0 || y < 0) {
                // Pixels off the canvas are left out of the count as well as the sum, so they
                // don't darken the mean.
                continue;
            }
            sum += std::round(redAt(x, y) * 255.0) / 255.0;
            ++n;
        }
    }
    // The square spans -2 to 2 around the corner. Wrapping keeps all 25 pixels, the plain canvas
    // just the 3 x 3 from 0 to 2.
    QCOMPARE(n, seamless ? 25 : 9);
    Colour c;
    QVERIFY(sampleArea(*doc, 0, 0, 5, true, c));
    QVERIFY(std::abs(c.r - sum / n) < 1e-5);
    // A point off the canvas reads only in seamless mode.
    Colour p;
    // The expected value is the mode itself: x -1 is refused on the plain canvas and wraps to
    // column 15 in seamless mode.
    QCOMPARE(doc->sampleEyedropperPoint(-1, 3, false, nullptr, p), seamless);
}

void TestEyedropper::roundCanvas() {
    auto doc = makeDoc(20, 20, CanvasShape::Round);
    paintRamp(*doc->layers->layerAt(0)->pixels, 20, 20);
    Colour c{0.1f, 0.2f, 0.3f, 1.0f};
    // (1, 1) is inside the bounding square but outside the circle: both axes normalise to -0.9,
    // and 0.81 + 0.81 = 1.62 is over 1.
    QVERIFY(!doc->sampleEyedropperPoint(1, 1, false, nullptr, c));
    QCOMPARE(c.r, 0.1f); // untouched on failure
    QVERIFY(doc->sampleEyedropperPoint(10, 10, false, nullptr, c));
    // Near the rim a size-5 square leaves out its pixels beyond the ellipse.
    double sum = 0;
    int n = 0;
    for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 2; ++dx) {
            const int x = 10 + dx, y = 1 + dy;
            if (x < 0 || y < 0)
                continue;
            // The test uses the pixel's whole coordinates, not its centre, against a centre and
            // radius of 10. A point exactly on the rim, such as (10, 0), still counts.
            const double nx = (x - 10.0) / 10.0, ny = (y - 10.0) / 10.0;
            if (nx * nx + ny * ny > 1.0)
                continue;
            sum += std::round(redAt(x, y) * 255.0) / 255.0;
            ++n;
        }
    }
    // Row 0 keeps just x 10 and rows 1 to 3 keep all five pixels, so n is 16. Under 20 proves that
    // the rim really cut some off.
    QVERIFY(n > 0 && n < 20); // 20 of the 25 lie on the canvas
    QVERIFY(sampleArea(*doc, 10, 1, 5, false, c));
    QVERIFY(std::abs(c.r - sum / n) < 1e-5);
}

void TestEyedropper::transparentTargetGivesThePaper() {
    auto doc = makeDoc(10, 10);
    doc->backgroundColour = Colour{0.2f, 0.6f, 0.4f, 1.0f};
    Colour c;
    // The layer was never painted, yet the call succeeds: a fully transparent pixel counts as
    // paper, even when just the layer is read.
    QVERIFY(doc->sampleEyedropperPoint(5, 5, false, nullptr, c));
    QCOMPARE(c.r, 0.2f);
    QCOMPARE(c.g, 0.6f);
    QCOMPARE(c.b, 0.4f);
    QCOMPARE(c.a, 1.0f);
}

void TestEyedropper::partlyTransparentGivesItsStoredColour() {
    auto doc = makeDoc(10, 10);
    doc->layers->layerAt(0)->pixels->setPixel(3, 3, Colour{1.0f, 0.0f, 0.0f, 0.25f});
    Colour c;
    QVERIFY(doc->sampleEyedropperPoint(3, 3, false, nullptr, c));
    // The red comes back at full strength, neither scaled by its alpha of 0.25 nor mixed with the
    // paper, and the picked colour is opaque.
    QCOMPARE(c.r, 1.0f);
    QCOMPARE(c.g, 0.0f);
    QCOMPARE(c.a, 1.0f);
}

void TestEyedropper::layersWithoutPixelsPickNothing() {
    auto doc = makeDoc(10, 10);
    FillData fill;
    fill.kind = FillKind::Solid;
    fill.colour = Colour{0, 1, 0, 1};
    doc->layers->addFillLayer(fill, "");
    // The new layer is made active by hand, since a read without the composite goes to the active
    // layer.
    doc->layers->activeIndex = doc->layers->count() - 1;
    Colour c{0.3f, 0.3f, 0.3f, 1.0f};
    QVERIFY(!doc->sampleEyedropperPoint(4, 4, false, nullptr, c));
    QVERIFY(!sampleArea(*doc, 4, 4, 11, false, c));
    // Two refused calls have gone before, and the colour still holds its starting value.
    QCOMPARE(c.r, 0.3f);
    doc->layers->addAdjustmentLayer(AdjustmentType::Invert, "Invert");
    doc->layers->activeIndex = doc->layers->count() - 1;
    QVERIFY(!doc->sampleEyedropperPoint(4, 4, false, nullptr, c));
    // The composite still reads.
    QVERIFY(doc->sampleEyedropperPoint(4, 4, true, nullptr, c));
}

void TestEyedropper::adjustmentLayerChangesTheCompositePick() {
    auto doc = makeDoc(10, 10);
    doc->layers->layerAt(0)->pixels->setPixel(4, 4, Colour{1.0f, 0.0f, 0.0f, 1.0f});
    Colour plain;
    // Baked while the stack has no adjustment layer, this list gives the unadjusted pick to
    // compare with.
    const BakedAdjustmentList none = doc->layers->bakeAdjustments();
    QVERIFY(doc->sampleEyedropperPoint(4, 4, true, &none, plain));
    QCOMPARE(plain.r, 1.0f);
    doc->layers->addAdjustmentLayer(AdjustmentType::Invert, "Invert");
    // The list has to be baked again after the layer is added; the earlier one doesn't contain the
    // inversion.
    const BakedAdjustmentList baked = doc->layers->bakeAdjustments();
    Colour adjusted;
    QVERIFY(doc->sampleEyedropperPoint(4, 4, true, &baked, adjusted));
    // Inverting red (1, 0, 0) gives (0, 1, 1). The limits leave room for small rounding in the
    // adjustment.
    QVERIFY2(adjusted.r < 0.01f && adjusted.g > 0.99f,
             qPrintable(QStringLiteral("%1 %2 %3").arg(adjusted.r).arg(adjusted.g).arg(adjusted.b)));
}

QTEST_GUILESS_MAIN(TestEyedropper)
#include "test_eyedropper.moc"
