/*
 * Checks a resampler that draws an image through a 4 x 4 warp mesh followed by a QTransform, and
 * the selection warp built on the same mapping. The helpers build source images, meshes and
 * mappings from the unit square to output pixels, plus a slow double-precision reference sampler.
 * A typical test resamples a source, receives the image together with the origin x0, y0 of its
 * top-left pixel, and subtracts that origin before reading a pixel at output coordinates. Some
 * expectations come from geometry worked out by hand, others from a second render that must agree.
 * The tests share no state, so they can run in any order.
 */
#include "document/selection/selection.h"
#include "tools/transform_resampler.h"

#include <QtTest>

#include <cmath>

using namespace vesk;

namespace {

// Smooth colours and alpha from 100 to 255, so that un-premultiplying never amplifies rounding.
QImage patternImage(int w, int h) {
    QImage img(w, h, QImage::Format_RGBA8888);
    for (int y = 0; y < h; ++y) {
        uint8_t* p = img.scanLine(y);
        for (int x = 0; x < w; ++x, p += 4) {
            // The divisor is kept at 1 or more so that an image one pixel wide or high does not
            // divide by zero. For wider images the ramp runs from 0 in the first column to 255 in
            // the last.
            p[0] = uint8_t(x * 255 / std::max(1, w - 1));
            p[1] = uint8_t(y * 255 / std::max(1, h - 1));
            p[2] = uint8_t((x * 7 + y * 13) % 256);
            // The remainder is at most 155, so alpha stays within 100 to 255 and no pixel of the
            // pattern is transparent.
            p[3] = uint8_t(100 + (x * 3 + y * 5) % 156);
        }
    }
    return img;
}

// Straight-alpha bilinear sample of the unit square as the resampler defines it, in doubles.
void referenceSample(const QImage& img, double u, double v, double out[4]) {
    const int w = img.width(), h = img.height();
    // Pixel centres lie at half-integers, hence the shift by 0.5. With w = 48 and u = 0.5, x is
    // 23.5, so columns 23 and 24 get equal weight.
    const double x = w * u - 0.5, y = h * v - 0.5;
    const double fx = std::floor(x), fy = std::floor(y);
    const double wx = x - fx, wy = y - fy;
    double acc[4] = {0, 0, 0, 0};
    // Bit 0 of k picks the left or right column and bit 1 the upper or lower row, which visits the
    // four neighbours.
    for (int k = 0; k < 4; ++k) {
        // Clamping repeats the border pixels. At u = 0, x is -0.5 and the two columns -1 and 0
        // both become 0, so the edge colour does not fade.
        const int px = std::clamp(int(fx) + (k & 1), 0, w - 1);
        const int py = std::clamp(int(fy) + (k >> 1), 0, h - 1);
        const double weight = ((k & 1) ? wx : 1 - wx) * ((k >> 1) ? wy : 1 - wy);
        const uint8_t* p = img.constScanLine(py) + px * 4;
        for (int c = 0; c < 3; ++c)
            acc[c] += weight * p[c] * p[3];
        acc[3] += weight * p[3];
    }
    // Colours were summed weighted by alpha, so dividing by the summed alpha gives straight colour
    // again. An opaque 200 mixed equally with a fully transparent pixel yields colour 200 at alpha
    // 127.5, not colour 100. Zero alpha has no colour to recover and gives 0.
    for (int c = 0; c < 3; ++c)
        out[c] = acc[3] > 0 ? acc[c] / acc[3] : 0;
    out[3] = acc[3];
}

// Maps the unit square to the output. QTransform applies the last call first, so a point is
// scaled, then rotated about the origin, then moved by tx, ty. Reordering the calls would also
// rotate or scale the offset.
QTransform affineUnitMapping(double sx, double sy, double degrees, double tx, double ty) {
    QTransform t;
    t.translate(tx, ty);
    t.rotate(degrees);
    t.scale(sx, sy);
    return t;
}

WarpMesh foldedMesh() {
    // Rows at y 0, 1, 1, 0: the patch goes down to 0.75 at v = 0.5 and back up, so the lower
    // half of the source lies over the upper half.
    WarpMesh mesh;
    // Points are stored row by row, four to a row, so 4 + c, 8 + c and 12 + c address rows 1, 2
    // and 3. Row 0 keeps its rest position at y = 0.
    for (int c = 0; c < 4; ++c) {
        mesh.points[size_t(4 + c)].setY(1.0);
        mesh.points[size_t(8 + c)].setY(1.0);
        mesh.points[size_t(12 + c)].setY(0.0);
    }
    return mesh;
}

// Moves two inner points (5 and 10), the top-right corner (3) and one point of the bottom edge
// (13), so both the interior and the outline leave their rest shape.
WarpMesh swirlMesh() {
    WarpMesh mesh;
    mesh.points[5] += QPointF(0.25, -0.1);
    mesh.points[10] += QPointF(-0.2, 0.15);
    mesh.points[3] += QPointF(0.1, -0.2);
    mesh.points[13] += QPointF(-0.15, 0.05);
    return mesh;
}

// Counts pixels with any coverage at all; the comparison adds 1 for each non-zero alpha. Tests use
// it to show that a render drew a plausible area, or nothing.
int countAlpha(const QImage& img) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += img.constScanLine(y)[x * 4 + 3] != 0;
    return n;
}

} // namespace

// QtTest runs each private slot as a test. A slot whose name ends in _data fills a table first,
// and its namesake then runs once per row, with QFETCH reading the columns by name and type.
class TestTransformResampler : public QObject {
    Q_OBJECT

private slots:
    void patchGrid() {
        WarpMesh mesh;
        std::vector<QPointF> points;
        // Zero subdivisions still give the four corners, the same as one cell, with (1, 1) last.
        evaluateWarpPatch(mesh, 0, points);
        QCOMPARE(points.size(), size_t(4));
        QCOMPARE(points[3], QPointF(1, 1));
        evaluateWarpPatch(mesh, 4, points);
        QCOMPARE(points.size(), size_t(25));
        // Four subdivisions make rows of five points, u running fastest. Index 7 is row 1, column
        // 2, so u = 2/4 and v = 1/4, and a mesh at rest returns that same position.
        QVERIFY(std::abs(points[7].x() - 0.5) < 1e-12 && std::abs(points[7].y() - 0.25) < 1e-12);
        mesh = swirlMesh();
        evaluateWarpPatch(mesh, 8, points);
        // Eight subdivisions make rows of nine, so index 5 * 9 + 3 must match a direct evaluation
        // at u = 3/8, v = 5/8 on a warped mesh.
        const QPointF p = mesh.evaluate(3.0 / 8, 5.0 / 8);
        QVERIFY(std::abs(points[5 * 9 + 3].x() - p.x()) < 1e-12);
        QVERIFY(std::abs(points[5 * 9 + 3].y() - p.y()) < 1e-12);
    }

    void restMeshMatchesTheAffineMapping_data() {
        QTest::addColumn<bool>("strengthZero");
        QTest::newRow("rest mesh") << false;
        QTest::newRow("warped mesh at strength 0") << true;
    }
    void restMeshMatchesTheAffineMapping() {
        QFETCH(bool, strengthZero);
        const QImage source = patternImage(48, 36);
        const QTransform mapping = affineUnitMapping(48 * 1.3, 36 * 1.3, 17, 40.3, 7.6);
        WarpMesh mesh;
        // Strength 0 has to cancel the moved points entirely, so both data rows share the same
        // expectations.
        if (strengthZero) {
            mesh = swirlMesh();
            mesh.strength = 0;
        }
        int32_t x0 = 0, y0 = 0;
        TransformResampler::Status status;
        const QImage out = TransformResampler::resample(mesh, source, mapping, x0, y0, {}, &status);
        QCOMPARE(int(status), int(TransformResampler::Status::Done));
        QVERIFY(!out.isNull());
        QCOMPARE(out.format(), QImage::Format_RGBA8888);

        // The transparent margin all round.
        for (int x = 0; x < out.width(); ++x) {
            QCOMPARE(int(out.constScanLine(0)[x * 4 + 3]), 0);
            QCOMPARE(int(out.constScanLine(out.height() - 1)[x * 4 + 3]), 0);
        }
        for (int y = 0; y < out.height(); ++y) {
            QCOMPARE(int(out.constScanLine(y)[3]), 0);
            QCOMPARE(int(out.constScanLine(y)[(out.width() - 1) * 4 + 3]), 0);
        }
        // The bounding box of the mapped square, grown by the margin.
        QRectF bounds = mapping.mapRect(QRectF(0, 0, 1, 1));
        // The margin is one pixel before the box and two after it. Here the box runs from about
        // 26.6 to 99.97 in x, so x0 is 25 and the width is 100 - 26 + 3 = 77.
        QCOMPARE(x0, int32_t(std::floor(bounds.left())) - 1);
        QCOMPARE(y0, int32_t(std::floor(bounds.top())) - 1);
        QCOMPARE(out.width(), int(std::ceil(bounds.right()) - std::floor(bounds.left()) + 3));

        const QTransform back = mapping.inverted();
        int compared = 0, outsideClear = 0;
        for (int row = 0; row < out.height(); ++row) {
            for (int col = 0; col < out.width(); ++col) {
                // Output pixels are taken at their centres, hence the added 0.5, and carried back
                // into the unit square.
                const QPointF uv = back.map(QPointF(x0 + col + 0.5, y0 + row + 0.5));
                const uint8_t* p = out.constScanLine(row) + col * 4;
                // Two output pixels expressed in unit coordinates along each axis, about 0.032 in
                // x. Beyond that distance outside the square alpha must be 0; within it on either
                // side of the outline nothing is compared.
                const double mx = 2.0 / (48 * 1.3), my = 2.0 / (36 * 1.3);
                if (uv.x() < -mx || uv.x() > 1 + mx || uv.y() < -my || uv.y() > 1 + my) {
                    QCOMPARE(int(p[3]), 0);
                    ++outsideClear;
                    continue;
                }
                if (uv.x() < mx || uv.x() > 1 - mx || uv.y() < my || uv.y() > 1 - my)
                    continue; // the supersampled outline
                double ref[4];
                referenceSample(source, uv.x(), uv.y(), ref);
                for (int c = 0; c < 4; ++c)
                    QVERIFY2(std::abs(p[c] - ref[c]) <= 1.0,
                             qPrintable(QStringLiteral("pixel %1,%2 channel %3: %4 vs %5")
                                            .arg(col)
                                            .arg(row)
                                            .arg(c)
                                            .arg(p[c])
                                            .arg(ref[c])));
                ++compared;
            }
        }
        // Keeps the loop from passing by skipping nearly everything. The inner area is about 58.4
        // x 42.8, or 2500 pixels, so 2000 leaves some room.
        QVERIFY(compared > 2000);
        QVERIFY(outsideClear > 500);
    }

    // At rest under an affine mapping the resampler takes each pixel's source position
    // straight from the inverse mapping; a mesh a hair off rest goes through the grid. Both
    // roads must draw the same picture, outline included.
    void restRoadAgreesWithTheGrid_data() {
        QTest::addColumn<double>("degrees");
        QTest::addColumn<double>("sx");
        QTest::addColumn<double>("sy");
        QTest::newRow("rotated and scaled") << 17.0 << 1.3 << 0.8;
        QTest::newRow("turned and mirrored") << 200.0 << -0.9 << 1.7;
    }
    void restRoadAgreesWithTheGrid() {
        QFETCH(double, degrees);
        QFETCH(double, sx);
        QFETCH(double, sy);
        const QImage source = patternImage(120, 90);
        const QTransform mapping = affineUnitMapping(120 * sx, 90 * sy, degrees, 150.25, 111.5);
        WarpMesh nearlyAtRest;
        // At 156 pixels across, a shift of 1e-9 is far too small to see. The next check confirms
        // that isWarped() still counts such a mesh as unwarped.
        nearlyAtRest.points[5] += QPointF(1e-9, 0);
        QVERIFY(!nearlyAtRest.isWarped());
        int32_t ax = 0, ay = 0, bx = 0, by = 0;
        const QImage a = TransformResampler::resample(WarpMesh(), source, mapping, ax, ay);
        const QImage b = TransformResampler::resample(nearlyAtRest, source, mapping, bx, by);
        QVERIFY(!a.isNull());
        QCOMPARE(ax, bx);
        QCOMPARE(ay, by);
        QCOMPARE(a.size(), b.size());
        int worst = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width() * 4; ++x)
                worst = std::max(worst, std::abs(int(a.constScanLine(y)[x]) - int(b.constScanLine(y)[x])));
        // One level of difference per channel is allowed for rounding, across the whole image
        // including its antialiased edge.
        QVERIFY2(worst <= 1, qPrintable(QString::number(worst)));
        // The smaller of the two cases covers 156 x 72 = 11232 pixels, so an almost empty pair of
        // images cannot pass as agreeing.
        QVERIFY(countAlpha(a) > 8000);
    }

    void edgesAreAntialiased() {
        QImage source(20, 20, QImage::Format_RGBA8888);
        source.fill(QColor(200, 40, 10, 255));
        // Half a pixel off the grid: the outline covers its pixels by about half.
        const QTransform mapping = affineUnitMapping(20, 20, 0, 10.5, 10.5);
        int32_t x0 = 0, y0 = 0;
        const QImage out = TransformResampler::resample(WarpMesh(), source, mapping, x0, y0);
        QCOMPARE(x0, 9);
        // Takes output coordinates and subtracts the returned origin, so the expectations below
        // can be written in the mapping's own numbers.
        const auto alphaAt = [&](int cx, int cy) { return int(out.constScanLine(cy - y0)[(cx - x0) * 4 + 3]); };
        QCOMPARE(alphaAt(20, 20), 255);
        QVERIFY(std::abs(alphaAt(10, 20) - 128) <= 1);   // left outline
        QVERIFY(std::abs(alphaAt(20, 30) - 128) <= 1);   // bottom outline
        QVERIFY(std::abs(alphaAt(30, 30) - 64) <= 1);    // bottom-right corner
        QVERIFY(std::abs(int(out.constScanLine(20 - y0)[(10 - x0) * 4]) - 200) <= 1); // border colour, not faded
    }

    void transparentHolesStayTransparent() {
        QImage source(30, 30, QImage::Format_RGBA8888);
        source.fill(QColor(0, 0, 255, 255));
        // Clears the middle third of the source to zero alpha, leaving an opaque frame ten pixels
        // wide.
        for (int y = 10; y < 20; ++y)
            for (int x = 10; x < 20; ++x)
                std::memset(source.scanLine(y) + x * 4, 0, 4);
        int32_t x0 = 0, y0 = 0;
        const QImage out =
            TransformResampler::resample(swirlMesh(), source, affineUnitMapping(60, 60, 0, 0, 0), x0, y0);
        // The hole's centre lands somewhere inside the swirl; find it through the patch.
        const QPointF centre = swirlMesh().evaluate(0.5, 0.5) * 60;
        const int cx = int(centre.x()) - x0, cy = int(centre.y()) - y0;
        QCOMPARE(int(out.constScanLine(cy)[cx * 4 + 3]), 0);
        // The point (0.15, 0.15) falls on source pixel 4.5, well inside the frame and away from
        // both the hole and the outline, so full opacity is expected.
        const QPointF solid = swirlMesh().evaluate(0.15, 0.15) * 60;
        QCOMPARE(int(out.constScanLine(int(solid.y()) - y0)[(int(solid.x()) - x0) * 4 + 3]), 255);
    }

    void foldShowsLaterRowsOnTop() {
        QImage source(32, 32, QImage::Format_RGBA8888);
        for (int y = 0; y < 32; ++y) {
            // The upper half of the source is red and the lower half blue, so the colour found in
            // the overlap tells which part of the patch was drawn last.
            const QColor c = y < 16 ? QColor(255, 0, 0) : QColor(0, 0, 255);
            for (int x = 0; x < 32; ++x)
                source.setPixelColor(x, y, c);
        }
        int32_t x0 = 0, y0 = 0;
        const QImage out =
            TransformResampler::resample(foldedMesh(), source, affineUnitMapping(64, 64, 0, 0, 0), x0, y0);
        QVERIFY(!out.isNull());
        // y = 0.3 of the unit square is covered by v ~ 0.12 (red) and v ~ 0.88 (blue).
        const uint8_t* p = out.constScanLine(int(0.3 * 64) - y0) + (32 - x0) * 4;
        QCOMPARE(int(p[0]), 0);
        QCOMPARE(int(p[2]), 255);
        QCOMPARE(int(p[3]), 255);
    }

    void flatMeshes_data() {
        QTest::addColumn<int>("axis"); // 0 horizontal, 1 vertical, 2 diagonal
        QTest::addColumn<bool>("nullImage");
        QTest::newRow("horizontal line") << 0 << true;
        QTest::newRow("vertical line") << 1 << true;
        QTest::newRow("diagonal line") << 2 << false;
    }
    void flatMeshes() {
        QFETCH(int, axis);
        QFETCH(bool, nullImage);
        WarpMesh mesh;
        // All sixteen points lie on one line, so the patch has no area. A horizontal or vertical
        // line also has a bounding box without height or width, and the result is a null image.
        // The diagonal has a real box, so an image comes back, but with no pixel covered.
        for (int i = 0; i < 16; ++i) {
            const double t = i / 15.0;
            mesh.points[size_t(i)] = axis == 0 ? QPointF(t, 0.5) : axis == 1 ? QPointF(0.5, t) : QPointF(t, t);
        }
        // The origin starts at a non-zero value so that the checks for 0 prove the call resets it
        // when it returns a null image.
        int32_t x0 = 5, y0 = 5;
        const QImage out =
            TransformResampler::resample(mesh, patternImage(16, 16), affineUnitMapping(64, 64, 0, 0, 0), x0, y0);
        QCOMPARE(out.isNull(), nullImage);
        if (nullImage) {
            QCOMPARE(x0, 0);
            QCOMPARE(y0, 0);
        } else {
            QCOMPARE(countAlpha(out), 0);
        }
    }

    void nullSource() {
        int32_t x0 = 3, y0 = 3;
        TransformResampler::Status status;
        QVERIFY(TransformResampler::resample(WarpMesh(), QImage(), QTransform(), x0, y0, {}, &status).isNull());
        QCOMPARE(int(status), int(TransformResampler::Status::Empty));
        QCOMPARE(x0, 0);
    }

    void sizeLimitAndClip() {
        const QImage source = patternImage(8, 8);
        // 40000 x 40000 is past the limit; the product overflows 32 bits on the way.
        const QTransform huge = affineUnitMapping(40000, 40000, 0, -20000, -20000);
        int32_t x0 = 0, y0 = 0;
        TransformResampler::Status status;
        QVERIFY(TransformResampler::resample(WarpMesh(), source, huge, x0, y0, {}, &status).isNull());
        QCOMPARE(int(status), int(TransformResampler::Status::TooLarge));

        // Cut to a clip, the same warp renders that part only.
        const Rect clip{-100, -50, 300, 200};
        TransformResampler::Options options;
        // The options hold the address of the rectangle, so it has to outlive the resample call.
        options.clip = &clip;
        const QImage out = TransformResampler::resample(swirlMesh(), source, huge, x0, y0, options, &status);
        QCOMPARE(int(status), int(TransformResampler::Status::Done));
        QCOMPARE(x0, -100);
        QCOMPARE(y0, -50);
        // With a clip inside the warp the output is exactly the clip rectangle, without the
        // transparent margin. It holds 60000 pixels, of which more than 50000 must be covered.
        QCOMPARE(out.size(), QSize(300, 200));
        QVERIFY(countAlpha(out) > 50000);

        // A clip the warp does not reach gives nothing, and says so.
        const Rect away{100000, 100000, 10, 10};
        options.clip = &away;
        QVERIFY(TransformResampler::resample(WarpMesh(), source, affineUnitMapping(64, 64, 0, 0, 0), x0, y0,
                                             options, &status)
                    .isNull());
        QCOMPARE(int(status), int(TransformResampler::Status::Empty));
    }

    void threadsGiveTheSameBytes() {
        const QImage source = patternImage(300, 200);
        QTransform perspective;
        QVERIFY(QTransform::quadToQuad(QPolygonF({QPointF(0, 0), QPointF(1, 0), QPointF(1, 1), QPointF(0, 1)}),
                                       QPolygonF({QPointF(10, 20), QPointF(420, 5), QPointF(380, 330),
                                                  QPointF(-20, 290)}),
                                       perspective));
        // The fold makes parts of the patch overlap, so the result depends on drawing order. Any
        // change of that order between one thread and the default options would show up in the
        // byte comparison.
        WarpMesh mesh = foldedMesh();
        mesh.points[6] += QPointF(0.3, 0.2);
        mesh.strength = 0.8;
        int32_t ax = 0, ay = 0, bx = 0, by = 0;
        TransformResampler::Options one;
        one.maxThreads = 1;
        const QImage a = TransformResampler::resample(mesh, source, perspective, ax, ay, one);
        const QImage b = TransformResampler::resample(mesh, source, perspective, bx, by, {});
        QVERIFY(!a.isNull());
        QCOMPARE(ax, bx);
        QCOMPARE(ay, by);
        QCOMPARE(a.size(), b.size());
        for (int y = 0; y < a.height(); ++y)
            QVERIFY(std::memcmp(a.constScanLine(y), b.constScanLine(y), size_t(a.width()) * 4) == 0);
        QVERIFY(countAlpha(a) > 10000);
    }

    void selectionFollowsTheWarp() {
        Selection selection(64, 64);
        // Selects pixels 16 to 31 on both axes. The mapping puts the same square at 21 to 36 in x
        // and 19 to 34 in y, on whole pixels, so its corner pixels are fully selected.
        selection.fillRect(16, 16, 16, 16, 255);
        // The picked-up rectangle moved 5 right and 3 down, unwarped.
        const QTransform mapping = affineUnitMapping(16, 16, 0, 21, 19);
        const Rect clip{-64, -64, 192, 192};
        selection.transform(QRectF(16, 16, 16, 16), TransformResampler::selectionWarp(WarpMesh(), mapping, &clip));
        QCOMPARE(int(selection.at(21, 19)), 255);
        QCOMPARE(int(selection.at(36, 34)), 255);
        // The last three probes lie just left of the moved square, at the old corner that must now
        // be cleared, and just right of the square.
        QCOMPARE(int(selection.at(20, 25)), 0);
        QCOMPARE(int(selection.at(16, 16)), 0);
        QCOMPARE(int(selection.at(37, 25)), 0);
    }
};

// QImage and QTransform need no GUI application, so the tests run without a display. The moc
// include below is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestTransformResampler)
#include "test_transform_resampler.moc"
