/*
 * Renders two-stop linear and radial gradients twice, through TiledCanvas::fillGradient and
 * through pixman, and fails when a channel of some pixel differs by more than one level. Each data
 * row sets a style, an angle and a scale. The points given to pixman come from
 * GradientGeometry::ofFill on the same fill, so both sides start from identical geometry. The last
 * loop compares the two pictures byte by byte.
 */
#include <QtTest>

#include "document/layers/fill_data.h"
#include "document/tiles/gradient_ramp.h"
#include "document/tiles/gradient_stops.h"
#include "document/tiles/tiled_canvas.h"

#include <pixman.h>

#include <vector>

using namespace vesk;

// pixman draws the same two-stop gradients between the same end points: an outside check of
// the geometry, the pixel centres and the blend.
class TestGradientPixman : public QObject {
    Q_OBJECT

private slots:
    void matchesPixman_data() {
        QTest::addColumn<int>("style");
        QTest::addColumn<float>("angle");
        QTest::addColumn<float>("scale");
        for (int style : {0, 1})
            for (float angle : {0.0f, 90.0f, -37.0f, 135.0f, 200.0f})
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(style ? "radial" : "linear").arg(angle)))
                    << style << angle << (style ? 0.8f : 1.0f);
    }
    void matchesPixman() {
        QFETCH(int, style);
        QFETCH(float, angle);
        QFETCH(float, scale);
        // With 64 px tiles the canvas is 5 by 3 tiles, and the last column and row are only partly
        // covered: 300 - 4 * 64 = 44 and 170 - 2 * 64 = 42 pixels.
        constexpr int w = 300, h = 170;
        const Colour first{0.95f, 0.3f, 0.05f, 1}, second{0.1f, 0.45f, 0.9f, 1};
        FillData fill;
        fill.kind = FillKind::Gradient;
        fill.stops = twoStopGradient(first, second);
        fill.style = GradientStyle(style);
        fill.angle = angle;
        fill.scale = scale;
        fill.dither = false;
        TiledCanvas canvas(w, h, 64, uint8_t(TileFormat::Rgba8));
        canvas.fillGradient(fill);
        const QImage ours = canvas.toImage();

        const GradientGeometry g = GradientGeometry::ofFill(fill, w, h);
        // 0.95 becomes 62258.25 + 0.5, cut to 62258. Alpha is fixed at full because both colours
        // are opaque, which makes premultiplied and straight values agree.
        const auto colour16 = [](const Colour& c) {
            return pixman_color_t{uint16_t(c.r * 65535.0f + 0.5f), uint16_t(c.g * 65535.0f + 0.5f),
                                  uint16_t(c.b * 65535.0f + 0.5f), 65535};
        };
        const pixman_gradient_stop_t stops[2] = {{pixman_double_to_fixed(0.0), colour16(first)},
                                                 {pixman_double_to_fixed(1.0), colour16(second)}};
        pixman_image_t* source = nullptr;
        if (style == 1) {
            const pixman_point_fixed_t centre{pixman_double_to_fixed(g.startX),
                                              pixman_double_to_fixed(g.startY)};
            // Both circles share the centre and the inner radius is 0, so the first colour sits at
            // the centre and the second at this distance from it.
            const double radius = std::sqrt(double(g.dx) * g.dx + double(g.dy) * g.dy);
            source = pixman_image_create_radial_gradient(&centre, &centre, 0, pixman_double_to_fixed(radius),
                                                         stops, 2);
        } else {
            const pixman_point_fixed_t p1{pixman_double_to_fixed(g.startX), pixman_double_to_fixed(g.startY)};
            const pixman_point_fixed_t p2{pixman_double_to_fixed(g.endX), pixman_double_to_fixed(g.endY)};
            source = pixman_image_create_linear_gradient(&p1, &p2, stops, 2);
        }
        QVERIFY(source);
        // Pixman's default leaves pixels beyond the end points transparent; padding extends the
        // end colours there.
        pixman_image_set_repeat(source, PIXMAN_REPEAT_PAD);
        std::vector<uint32_t> theirs(size_t(w) * h, 0);
        // The image writes into theirs without owning it, and the stride is in bytes: 300 * 4 =
        // 1200.
        pixman_image_t* target = pixman_image_create_bits(PIXMAN_a8b8g8r8, w, h, theirs.data(), w * 4);
        pixman_image_composite32(PIXMAN_OP_SRC, source, nullptr, target, 0, 0, 0, 0, 0, 0, w, h);
        pixman_image_unref(source);
        pixman_image_unref(target);

        int largest = 0;
        for (int y = 0; y < h; ++y) {
            const uchar* row = ours.constScanLine(y);
            for (int x = 0; x < w; ++x) {
                const uint32_t p = theirs[size_t(y) * w + x];
                // a8b8g8r8 keeps red in the low eight bits, so i = 0 compares red and i = 3 alpha.
                for (int i = 0; i < 4; ++i)
                    largest = std::max(largest, std::abs(int(row[x * 4 + i]) - int((p >> (8 * i)) & 0xFF)));
            }
        }
        QVERIFY2(largest <= 1, qPrintable(QStringLiteral("largest difference %1").arg(largest)));
    }
};

QTEST_MAIN(TestGradientPixman)
#include "test_gradient_pixman.moc"
