// The cursor painters and the alt-drag adjustment as plain functions: drawn into images and
// compared with references the tests draw from the cursors' own rules, and the adjustment's
// arithmetic on real brush settings.

#include <QGuiApplication>
#include <QPainter>
#include <QtTest>

#include <cmath>

#include "brush/brush_settings.h"
#include "brush/round_brush_tip.h"
#include "brush/stamp_brush_tip.h"
#include "brush/stamp_texture.h"
#include "canvas/alt_drag_adjust.h"
#include "canvas/cursor_draw.h"
#include "canvas/stamp_outline.h"
#include "support/image_compare.h"

using namespace vesk;

namespace {

// Starts fully transparent, because a new QImage holds uninitialised pixels and both the actual
// and the expected image must begin equal.
QImage blank(int w = 64, int h = 64) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

// Looks at alpha alone, which is enough in a premultiplied image: a pixel with alpha 0 has no
// colour left either.
bool isBlank(const QImage& img) {
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y)) != 0)
                return false;
    return true;
}

// The two-pass ring of the outline rules: black 92 one pixel lower, then white 77.
void referenceRing(QPainter& p, double cx, double cy, double r) {
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0, 0, 0, 92), 1.0));
    p.drawEllipse(QRectF(cx - r, cy + 1.0 - r, 2 * r, 2 * r));
    // The light ring is drawn second, so it lies over the dark one where the two overlap; swapping
    // the passes would change the blended pixels.
    p.setPen(QPen(QColor(255, 255, 255, 77), 1.0));
    p.drawEllipse(QRectF(cx - r, cy - r, 2 * r, 2 * r));
}

// The path is in tip units, where the stamp spans -0.5 to 0.5 and is scaled by the diameter, so
// this square fills 80 % of the tip.
QPainterPath squarePath() {
    QPainterPath path;
    path.addRect(QRectF(-0.4, -0.4, 0.8, 0.8));
    return path;
}

} // namespace

// Most tests here paint twice, once through the cursor function and once with plain QPainter calls
// that spell out the expected colours, offsets and order, and then compare the two images. Where a
// full reference would say little, single pixels are probed instead. The drag tests follow one
// order: begin with the starting values, set or add to the offsets, call the adjustment, then read
// the brush and the texts.
class TestCursorDraw : public QObject {
    Q_OBJECT

private slots:
    void outlineRings_data();
    void outlineRings();
    void outlineStampPathFollowsAngleAndMirror();
    void pointerSnapsToDevicePixels_data();
    void pointerSnapsToDevicePixels();
    void pointerDotOnly();
    void pointerOpacityOutOfRangeIsClear();
    void footprint_data();
    void footprint();
    void hatchTile();
    void brushRingSkipsZeroOpacity();
    void dragHud();
    void swatchSide_data();
    void swatchSide();
    void stampPreviewTintKeepsMask();
    void altDragSize_data();
    void altDragSize();
    void altDragValue_data();
    void altDragValue();
    void altDragDominantAxis();
    void outlineOfLargeStampUsesCells();
    void outlineOfSmallStamp();
    void outlineNeedsWholeMask();
    void outlineCacheFollowsContent();
};

void TestCursorDraw::outlineRings_data() {
    QTest::addColumn<float>("radius");
    QTest::addColumn<float>("outer");
    QTest::addColumn<bool>("withPath");
    QTest::addColumn<int>("rings"); // 0 nothing, 1 ring at radius, 2 also at outer
    QTest::newRow("below 1 draws nothing") << 0.9f << 0.9f << false << 0;
    // The shape has a path here, yet the reference is the plain ring: at this small radius the
    // circle replaces the stamp outline.
    QTest::newRow("2.5 with a path draws the ring") << 2.5f << 2.5f << true << 1;
    // The second ring needs more than 2 px of distance: 12.0 is exactly 10 + 2 and adds nothing,
    // while 12.1 in the next row does.
    QTest::newRow("outer at radius + 2 adds nothing") << 10.0f << 12.0f << false << 1;
    QTest::newRow("outer at radius + 2.1 adds a ring") << 10.0f << 12.1f << false << 2;
}

void TestCursorDraw::outlineRings() {
    QFETCH(float, radius);
    QFETCH(float, outer);
    QFETCH(bool, withPath);
    QFETCH(int, rings);
    QImage actual = blank();
    {
        // The inner scope destroys the painter before the image is read; the same pattern is used
        // throughout, since an image should not be compared while a painter is still active on it.
        QPainter p(&actual);
        cursordraw::OutlineShape shape;
        if (withPath)
            shape.path = squarePath();
        cursordraw::drawBrushOutline(p, 32, 32, radius, outer, false, shape);
    }
    QImage expected = blank();
    {
        QPainter p(&expected);
        if (rings >= 1)
            referenceRing(p, 32, 32, radius);
        if (rings >= 2)
            referenceRing(p, 32, 32, outer);
    }
    if (rings == 0)
        QVERIFY(isBlank(actual));
    VESK_COMPARE_IMAGES(actual, expected, 2, 0, QStringLiteral("outline_%1").arg(QTest::currentDataTag()));
}

void TestCursorDraw::outlineStampPathFollowsAngleAndMirror() {
    // An L-shaped path: turned by 90 degrees and mirrored, it must land where the reference
    // transform puts it, drawn one screen pixel wide whatever the scale.
    QPainterPath path;
    // The two arms differ in length, 0.8 down and 0.6 across, so a wrong turn or a missing mirror
    // cannot land on the same pixels as a symmetric shape would.
    path.moveTo(-0.4, -0.4);
    path.lineTo(-0.4, 0.4);
    path.lineTo(0.2, 0.4);
    cursordraw::OutlineShape shape;
    shape.path = path;
    shape.angle = 90.0f;
    shape.mirror = true;
    QImage actual = blank();
    {
        QPainter p(&actual);
        cursordraw::drawBrushOutline(p, 32, 32, 20, 20, true, shape);
    }
    QImage expected = blank();
    {
        QPainter p(&expected);
        p.setRenderHint(QPainter::Antialiasing, true);
        const struct {
            QColor c;
            double dy;
        } passes[] = {{QColor(255, 255, 255, 92), 1.0}, {QColor(0, 0, 0, 77), 0.0}};
        // With the flag passed as true the colours swap: the lower pass, one pixel down, is white
        // and the upper one black. The order matters because both are translucent.
        for (const auto& pass : passes) {
            QTransform t;
            // QTransform applies the last call first, so a point is scaled, mirrored, turned and
            // then moved. The corner (-0.4, -0.4) becomes (-16, -16), then (16, -16), then (16,
            // 16), and ends at (48, 48) in the pass without an offset. The scale 40 is twice the
            // radius of 20.
            t.translate(32, 32 + pass.dy);
            t.rotate(90);
            t.scale(-1, 1);
            t.scale(40, 40);
            p.setPen(QPen(pass.c, 1.0));
            // The path is mapped before drawing instead of setting the transform on the painter,
            // which would scale the 1 px pen by 40 as well.
            p.drawPath(t.map(path));
        }
    }
    VESK_COMPARE_IMAGES(actual, expected, 4, 8, QStringLiteral("outline_path"));
}

void TestCursorDraw::pointerSnapsToDevicePixels_data() {
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<double>("snapped");
    // The result is the centre of the device pixel that holds x: 10.2 x 1.5 = 15.3 lies in pixel
    // 15, whose centre 15.5 / 1.5 is 10.333. At ratio 2, 3.3 gives 6.6, then 6.5 / 2 = 3.25.
    QTest::newRow("ratio 1.5") << 10.2 << 1.5 << 10.0 + 1.0 / 3.0;
    QTest::newRow("ratio 1") << 10.7 << 1.0 << 10.5;
    QTest::newRow("ratio 0 counts as 1") << 10.7 << 0.0 << 10.5;
    QTest::newRow("ratio 2") << 3.3 << 2.0 << 3.25;
}

void TestCursorDraw::pointerSnapsToDevicePixels() {
    QFETCH(double, x);
    QFETCH(double, ratio);
    QFETCH(double, snapped);
    // Compared with a tolerance, since 10 + 1/3 has no exact binary form.
    QVERIFY(std::fabs(cursordraw::snapToDevicePixel(x, ratio) - snapped) < 1e-6);
}

void TestCursorDraw::pointerDotOnly() {
    QImage actual = blank(16, 16);
    {
        QPainter p(&actual);
        // The two coordinates sit on different sides of the pixel centre, 8.2 and 8.7, and both
        // must snap to 8.5, where the reference draws its discs.
        cursordraw::drawPointerCursor(p, 8.2f, 8.7f, 0.0f, true, 1.0f, false, 1.0);
    }
    QImage expected = blank(16, 16);
    {
        QPainter p(&expected);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 200));
        p.drawEllipse(QPointF(8.5, 8.5), 2.0, 2.0);
        p.setBrush(QColor(255, 255, 255, 230));
        p.drawEllipse(QPointF(8.5, 8.5), 1.0, 1.0);
    }
    VESK_COMPARE_IMAGES(actual, expected, 2, 0, QStringLiteral("pointer_dot"));
}

void TestCursorDraw::pointerOpacityOutOfRangeIsClear() {
    // 1.2 x 230 is past 255: the light pass is transparent, not a solid white.
    QImage img = blank(32, 32);
    {
        QPainter p(&img);
        cursordraw::drawPointerCursor(p, 16, 16, 9, false, 1.2f, false, 1.0);
    }
    const QRgb centre = img.pixel(16, 16);
    // If the light pass were clamped to 255 instead of dropped, white would cover the centre and
    // red would be far above 40. The alpha check below proves that the dark pass was still drawn.
    QVERIFY2(qRed(centre) < 40, "the cross centre shows the dark pass only");
    QVERIFY(qAlpha(centre) > 200);
}

void TestCursorDraw::footprint_data() {
    QTest::addColumn<float>("radius");
    QTest::addColumn<bool>("square");
    QTest::newRow("below 2 draws nothing") << 1.9f << false;
    QTest::newRow("disc") << 10.0f << false;
    QTest::newRow("square") << 10.0f << true;
}

void TestCursorDraw::footprint() {
    QFETCH(float, radius);
    QFETCH(bool, square);
    QImage actual = blank();
    {
        QPainter p(&actual);
        cursordraw::drawFootprint(p, 32, 32, radius, square, QColor(200, 30, 30), 0.6f);
    }
    QImage expected = blank();
    // The reference repeats the lower limit of 2, so for 1.9 it stays blank and the comparison
    // after the branch still holds.
    if (radius >= 2.0f) {
        QPainter p(&expected);
        p.setRenderHint(QPainter::Antialiasing, true);
        // The opacity applies to fill and outline alike: the pen's alpha of 150 comes out at about
        // 90.
        p.setOpacity(0.6);
        p.setBrush(QColor(200, 30, 30));
        p.setPen(QPen(QColor(0, 0, 0, 150), 1.5));
        const QRectF r(32 - radius, 32 - radius, 2 * radius, 2 * radius);
        if (square)
            p.drawRect(r);
        else
            p.drawEllipse(r);
    } else {
        QVERIFY(isBlank(actual));
    }
    VESK_COMPARE_IMAGES(actual, expected, 2, 0, QStringLiteral("footprint_%1").arg(QTest::currentDataTag()));
}

void TestCursorDraw::hatchTile() {
    const QImage tile = cursordraw::hatchTile();
    QCOMPARE(tile.size(), QSize(8, 8));
    // Dark stripes on x + y = 0, 8, 16; light ones between, on x + y = 4, 12.
    auto luminance = [](QRgb c) {
        // For this format QImage::pixel returns premultiplied channels, so the mean is divided by
        // alpha again: white at alpha 40 reads as 40, 40, 40 and becomes 40 x 255 / 40 = 255.
        // Alpha 0 is caught first to avoid dividing by zero.
        const int a = qAlpha(c);
        return a == 0 ? 0.0 : (qRed(c) + qGreen(c) + qBlue(c)) / 3.0 * 255.0 / a;
    };
    const QRgb dark = tile.pixel(4, 4);  // x + y = 8
    const QRgb light = tile.pixel(1, 3); // x + y = 4
    QVERIFY2(luminance(dark) < 80.0, "the x + y = 8 stripe is the dark grey");
    QVERIFY2(luminance(light) > 200.0, "the x + y = 4 stripe is white");
    // The upper bounds matter as much as the lower ones: the stripes must be visible but stay
    // translucent, so that the canvas shows through.
    QVERIFY(qAlpha(dark) > 20 && qAlpha(dark) <= 60);
    QVERIFY(qAlpha(light) > 15 && qAlpha(light) <= 50);
    // The tile repeats without a seam: the corners carry the same stripe.
    QCOMPARE(qAlpha(tile.pixel(0, 0)), qAlpha(tile.pixel(7, 7)));
    // The pixmap is the same tile in the form painters use for brushes, so its size has to match
    // for the pattern to repeat alike.
    QCOMPARE(cursordraw::hatchPixmap().size(), QSize(8, 8));
}

void TestCursorDraw::brushRingSkipsZeroOpacity() {
    QImage img = blank();
    {
        QPainter p(&img);
        cursordraw::drawBrushRing(p, 32, 32, 10, 20, 0.0f, true);
    }
    // The same image is painted again below, so this check also ensures that the later pixels come
    // from the second call alone.
    QVERIFY(isBlank(img));
    {
        QPainter p(&img);
        cursordraw::drawBrushRing(p, 32, 32, 10, 20, 1.0f, false);
    }
    // The white ring at r and the fainter one at R.
    QVERIFY(qAlpha(img.pixel(42, 32)) > 200);
    // Both probes sit on the centre row: x = 32 + 10 = 42 for the inner ring and 32 + 20 = 52 for
    // the outer one.
    QVERIFY(qAlpha(img.pixel(52, 32)) > 60);
    QCOMPARE(qAlpha(img.pixel(32, 32)), 0); // not hatched: the inside stays clear
}

void TestCursorDraw::dragHud() {
    QFont font;
    const std::vector<cursordraw::DragLabel> labels = {{QStringLiteral("Size: 40 px"), true},
                                                       {QStringLiteral("Opacity: 55%"), false}};
    QImage actual = blank(200, 100);
    {
        QPainter p(&actual);
        cursordraw::paintDragHud(p, font, 100, 50, labels);
    }
    QImage expected = blank(200, 100);
    {
        QPainter p(&expected);
        QFont f = font;
        f.setPointSizeF(8.0);
        f.setWeight(QFont::Bold);
        const QFontMetricsF m(f);
        // The box takes the width of the wider label, so both lines share one box and are centred
        // in it.
        const double w = std::max(m.horizontalAdvance(labels[0].text), m.horizontalAdvance(labels[1].text));
        const double h = m.height();
        // Two line heights and a 1 px gap. The block is centred on y = 50, and the box adds 7 px
        // on each side and 3 px above and below.
        const double block = 2 * h + 1;
        const QRectF box(100 - w / 2 - 7, 50 - block / 2 - 3, w + 14, block + 6);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 50));
        p.drawRoundedRect(box, 4, 4);
        p.setFont(f);
        // The marked label is drawn at alpha 165 and the other at 40, so the mark shows through
        // brightness alone and the layout does not move when it changes.
        p.setPen(QColor(255, 255, 255, 165));
        p.drawText(QRectF(box.left(), 50 - block / 2, box.width(), h), Qt::AlignCenter, labels[0].text);
        p.setPen(QColor(255, 255, 255, 40));
        // The second line starts one line height plus the 1 px gap below the first, which uses up
        // the block exactly.
        p.drawText(QRectF(box.left(), 50 - block / 2 + h + 1, box.width(), h), Qt::AlignCenter, labels[1].text);
    }
    VESK_COMPARE_IMAGES(actual, expected, 2, 0, QStringLiteral("drag_hud"));
    // A single label is drawn lit even when not marked.
    QImage one = blank(200, 100);
    {
        QPainter p(&one);
        cursordraw::paintDragHud(p, font, 100, 50, {{QStringLiteral("Flow: 10%"), false}});
    }
    int brightest = 0;
    for (int y = 0; y < one.height(); ++y)
        for (int x = 0; x < one.width(); ++x)
            brightest = std::max(brightest, qAlpha(one.pixel(x, y)));
    // The limit lies between the two cases: text at alpha 40 over the box's 50 gives about 82,
    // while text at 165 over it gives about 183.
    QVERIFY2(brightest > 120, "a lone label is highlighted");
}

void TestCursorDraw::swatchSide_data() {
    QTest::addColumn<int>("side");
    QTest::addColumn<float>("x");
    QTest::addColumn<float>("left");
    // Size 30, distance 60, widget 400 wide.
    QTest::newRow("left side") << 0 << 200.0f << 110.0f;
    // On the left the swatch starts at x - 60 - 30, so 200 gives 110. For x = 50 that would be
    // -40, past the edge, and it moves to the other side at 50 + 60 = 110.
    QTest::newRow("left side flips at the left edge") << 0 << 50.0f << 110.0f;
    QTest::newRow("right side") << 1 << 200.0f << 260.0f;
    // On the right it starts at x + 60, but 350 + 60 + 30 = 440 exceeds the width of 400, so it
    // flips to 350 - 90 = 260. The centred row below is 200 - 30 / 2 = 185.
    QTest::newRow("right side flips at the right edge") << 1 << 350.0f << 260.0f;
    QTest::newRow("centred") << 2 << 200.0f << 185.0f;
}

void TestCursorDraw::swatchSide() {
    QFETCH(int, side);
    QFETCH(float, x);
    QFETCH(float, left);
    QCOMPARE(cursordraw::eyedropperSwatchLeft(side, x, 30.0f, 60.0f, 400), left);
}

void TestCursorDraw::stampPreviewTintKeepsMask() {
    QImage mask(4, 1, QImage::Format_Grayscale8);
    const uchar values[4] = {0, 64, 128, 255};
    std::copy_n(values, 4, mask.scanLine(0));
    const QImage tinted = cursordraw::tintedMask(mask, QColor(255, 0, 0), true);
    QCOMPARE(tinted.format(), QImage::Format_ARGB32_Premultiplied);
    // Mirrored: the opaque end is now on the left.
    for (int x = 0; x < 4; ++x) {
        const QRgb c = tinted.pixel(x, 0);
        // The mask value becomes the alpha, read from the far end because of the mirroring; a
        // difference of 1 is allowed for rounding.
        QVERIFY(std::abs(qAlpha(c) - values[3 - x]) <= 1);
        QCOMPARE(qGreen(c), 0);
    }
    // A null mask gives a null image back, so callers can test the result for that.
    QVERIFY(cursordraw::tintedMask(QImage(), Qt::red, false).isNull());
}

void TestCursorDraw::altDragSize_data() {
    QTest::addColumn<float>("startSize");
    QTest::addColumn<float>("h");
    QTest::addColumn<int>("speed");
    QTest::addColumn<float>("size");
    QTest::newRow("100 units at speed 100 add 260 px") << 40.0f << 100.0f << 100 << 300.0f;
    QTest::newRow("speed 200 doubles it") << 40.0f << 100.0f << 200 << 560.0f;
    // One unit is worth 2.6 px at speed 100. Speed 5 is raised to 25, so 100 units add 100 x 2.6 x
    // 0.25 = 65 px to the 40.
    QTest::newRow("speed below 25 reads as 25") << 40.0f << 100.0f << 5 << 105.0f;
    QTest::newRow("never below 1") << 40.0f << -1000.0f << 100 << 1.0f;
    QTest::newRow("never above 3000") << 40.0f << 5000.0f << 100 << 3000.0f;
}

void TestCursorDraw::altDragSize() {
    QFETCH(float, startSize);
    QFETCH(float, h);
    QFETCH(int, speed);
    QFETCH(float, size);
    BrushSettings b;
    b.size = startSize;
    // The minimum starts at a quarter of the size and has to follow it: 40 with 10 becomes 300
    // with 75. This holds at the clamped ends too, where size 1 gives 0.25.
    b.minSizePx = startSize / 4.0f;
    AltDragState s;
    // The state keeps the size and value from the start of the drag, and the offset is measured
    // from there, so begin has to run before the offset is set.
    s.begin(b.size, altDragStartValue(b));
    s.h = h;
    altDragAdjust(s, b, speed, 100);
    QVERIFY2(std::fabs(b.size - size) < 1e-3f, qPrintable(QString::number(b.size)));
    QVERIFY(std::fabs(b.minSizePx - size / 4.0f) < 1e-3f); // the minimum keeps its ratio
    QCOMPARE(s.sizeText, QStringLiteral("Size: %1 px").arg(int(size + 0.5f)));
    // With the size drag off, the size stays and no size text is shown.
    AltDragState off;
    // The same sideways offset is used again, so an unchanged size can be put down to the switch
    // and not to a drag without movement.
    off.sizeDrag = false;
    BrushSettings c;
    c.size = startSize;
    off.begin(c.size, altDragStartValue(c));
    off.h = h;
    altDragAdjust(off, c, speed, 100);
    QCOMPARE(c.size, startSize);
    QVERIFY(off.sizeText.isEmpty());
}

void TestCursorDraw::altDragValue_data() {
    QTest::addColumn<int>("attribute");
    QTest::addColumn<bool>("limit");
    QTest::addColumn<float>("v");
    QTest::addColumn<float>("expected");
    QTest::addColumn<QString>("text");
    // q = v * 0.005 * 2.6 + start (0.5)
    QTest::newRow("opacity floor 0.05 with the limit") << 1 << true << -1000.0f << 0.05f << "Opacity: 5%";
    QTest::newRow("opacity reaches 0 without the limit") << 1 << false << -1000.0f << 0.0f << "Opacity: 0%";
    QTest::newRow("opacity stops at 1") << 1 << true << 1000.0f << 1.0f << "Opacity: 100%";
    // Worked through: 10 x 0.005 x 2.6 = 0.13, added to the start of 0.5. A positive v raises the
    // value; -1000 gives -12.5, which is then cut to the lower bound.
    QTest::newRow("flow down by 100 units") << 2 << true << 10.0f << 0.63f << "Flow: 63%";
    // The floor of 0.05 belongs to opacity; hardness may go down to 0 even with the limit on.
    QTest::newRow("hardness reaches 0 despite the limit") << 3 << true << -1000.0f << 0.0f << "Hardness: 0%";
    QTest::newRow("no attribute") << 0 << true << 100.0f << -1.0f << "";
}

void TestCursorDraw::altDragValue() {
    QFETCH(int, attribute);
    QFETCH(bool, limit);
    QFETCH(float, v);
    QFETCH(float, expected);
    QFETCH(QString, text);
    BrushSettings b;
    b.altDragAttribute = uint8_t(attribute);
    b.altDragLimit = limit;
    b.opacity = 0.5f;
    b.flow = 0.5f;
    b.setTipHardness(0.5f);
    AltDragState s;
    s.begin(b.size, altDragStartValue(b));
    // The start value is read from whichever attribute is selected, so the attribute must be set
    // before begin; without one it is 0.
    QCOMPARE(s.startValue, attribute == 0 ? 0.0f : 0.5f);
    s.v = v;
    altDragAdjust(s, b, 100, 100);
    // With no attribute there is nothing to read, so -1 stands in and matches the -1 of that data
    // row; the empty text is the real check there.
    const float got = attribute == 1 ? b.opacity : attribute == 2 ? b.flow : attribute == 3 ? b.tipHardness() : -1.0f;
    QVERIFY2(std::fabs(got - expected) < 1e-4f, qPrintable(QString::number(got)));
    QCOMPARE(s.valueText, text);
}

void TestCursorDraw::altDragDominantAxis() {
    BrushSettings b;
    AltDragState s;
    s.begin(b.size, altDragStartValue(b));
    // A new drag counts as horizontal until the motion says otherwise: 1 is horizontal, 0
    // vertical.
    QCOMPARE(s.dominantAxis, 1);
    // Mostly sideways: stays horizontal while vertical motion is within 15 % of it.
    for (int i = 0; i < 10; ++i) {
        s.h += 10.0f;
        // Vertical leads by 10 % in each step, 11 against 10, which is inside the 15 % margin, so
        // the axis must hold after every call and not just at the end.
        s.v += 11.0f;
        altDragAdjust(s, b, 100, 100);
        QCOMPARE(s.dominantAxis, 1);
    }
    // Clearly more vertical motion switches.
    for (int i = 0; i < 10; ++i) {
        s.h += 2.0f;
        s.v += 12.0f;
        // The adjustment runs after each small move, as in a real drag; the axis is checked after
        // the loop, which leaves it several steps to switch.
        altDragAdjust(s, b, 100, 100);
    }
    QCOMPARE(s.dominantAxis, 0);
    // And back only once horizontal clearly leads.
    for (int i = 0; i < 10; ++i) {
        s.h += 12.0f;
        s.v += 1.0f;
        altDragAdjust(s, b, 100, 100);
    }
    // By now both totals are 240 (100 + 20 + 120 and 110 + 120 + 10), so totals alone could not
    // bring the axis back: the recent motion has to decide.
    QCOMPARE(s.dominantAxis, 1);
}

void TestCursorDraw::outlineOfLargeStampUsesCells() {
    // A disc of radius 400 in a 1024 stamp: traced on ceil(1024 / 6) = 171 cells of 6 px.
    const int side = 1024;
    std::vector<uint8_t> bytes(size_t(side) * side, 0);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            if (std::hypot(x + 0.5 - 512, y + 0.5 - 512) < 400.0)
                bytes[size_t(y) * side + x] = 255;
    const QPainterPath path = stampOutlinePath(bytes.data(), bytes.size(), side);
    // Without this an empty path would pass, because the loop below would have nothing to check.
    QVERIFY(path.elementCount() > 100);
    const int n = 171;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        // Every crossing lies on a cell line of the 171-cell grid in one of its coordinates ...
        auto onGrid = [n](double v) {
            // Undoes the mapping from cell to tip units, (c + 0.5) / n - 0.5, so a point on the
            // line through the centres of cell column 0 comes back as c = 0.
            const double c = (v + 0.5) * n - 0.5;
            return std::fabs(c - std::round(c)) < 1e-6;
        };
        // One coordinate is enough: a crossing lies between two neighbouring cell centres, so it
        // is whole along one axis and interpolated along the other.
        QVERIFY2(onGrid(e.x) || onGrid(e.y), qPrintable(QStringLiteral("%1, %2").arg(e.x).arg(e.y)));
        // ... and on the reference contour: the disc's rim, within one cell.
        const double r = std::hypot(e.x, e.y);
        // The rim is at 400 / 1024 = 0.390625 in tip units, and one cell of 6 px allows about
        // 0.0059 either way.
        QVERIFY2(std::fabs(r - 400.0 / 1024.0) < 6.0 / 1024.0, qPrintable(QString::number(r)));
    }
}

void TestCursorDraw::outlineOfSmallStamp() {
    // A 2 x 2 block of 255 in a 4 x 4 mask: one cell per pixel, a closed square of four
    // corner cuts and edges, each crossing at t = 64 / 255 from the empty side.
    const int side = 4;
    std::vector<uint8_t> bytes(16, 0);
    bytes[1 * 4 + 1] = bytes[1 * 4 + 2] = bytes[2 * 4 + 1] = bytes[2 * 4 + 2] = 255;
    const QPainterPath path = stampOutlinePath(bytes.data(), bytes.size(), side);
    // The contour runs at level 64, so between an empty cell and a 255 cell it is crossed about
    // 0.251 of the way in.
    const double t = 64.0 / 255.0;
    auto tip = [](double c) { return (c + 0.5) / 4.0 - 0.5; };
    // The left edge of the block: crossings between cells x = 0 and 1, t of the way from the
    // empty cell 0; the right edge likewise from the empty cell 3.
    const double left = tip(t);
    // In numbers, left is (0.251 + 0.5) / 4 - 0.5 = -0.312 and right is 0.312. The block is
    // centred, so the same two bounds serve for y below.
    const double right = tip(3.0 - t);
    int onLeft = 0;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        QVERIFY(e.x >= left - 1e-6 && e.x <= right + 1e-6);
        QVERIFY(e.y >= left - 1e-6 && e.y <= right + 1e-6);
        if (std::fabs(e.x - left) < 1e-6)
            ++onLeft;
    }
    // The block is two rows tall, and each row crosses its left edge once, hence at least two
    // points there.
    QVERIFY(onLeft >= 2);
    QVERIFY(path.boundingRect().contains(QPointF(0.0, 0.0)));
}

void TestCursorDraw::outlineNeedsWholeMask() {
    // One byte short of a 4 x 4 mask: nothing is traced (and nothing past the end is read).
    std::vector<uint8_t> bytes(16, 255);
    QVERIFY(stampOutlinePath(bytes.data(), 15, 4).isEmpty());
    // The same buffer with its full length is traced, so the length caused the empty result above.
    // No pixel in it is empty, so the border of the mask itself must count as an edge.
    QVERIFY(!stampOutlinePath(bytes.data(), 16, 4).isEmpty());
}

void TestCursorDraw::outlineCacheFollowsContent() {
    auto stamp = std::make_shared<StampTexture>();
    stamp->size = 8;
    stamp->levels.assign(1, std::vector<uint8_t>(64, 0));
    for (int y = 2; y < 6; ++y)
        for (int x = 2; x < 6; ++x)
            stamp->levels[0][size_t(y) * 8 + x] = 255;
    // Both pointers share one object, so later writes through stamp change what shape shows while
    // its address stays the same; the address alone cannot tell the cache about new content.
    std::shared_ptr<const StampTexture> shape = stamp;
    const QRectF first = stampOutlineCached(shape).boundingRect();
    QVERIFY(!first.isEmpty());
    // These calls also build both images from the first content, so that there is something
    // outdated to replace later on.
    QCOMPARE(stampTipImage(shape).format(), QImage::Format_Grayscale8);
    QCOMPARE(stampAlphaImage(shape).format(), QImage::Format_Alpha8);
    // New content: the cached outline and images are traced again.
    std::fill(stamp->levels[0].begin(), stamp->levels[0].end(), uint8_t(0));
    for (int x = 0; x < 8; ++x)
        stamp->levels[0][size_t(0) * 8 + x] = 255;
    // Has to follow the writes: it marks the content as new, and the calls below must then trace
    // the finished row instead of the old block.
    stamp->markChanged();
    const QRectF second = stampOutlineCached(shape).boundingRect();
    QVERIFY(second != first);
    QCOMPARE(qGray(stampTipImage(shape).pixel(3, 0)), 255);
    // Pixel (3, 3) lay inside the old block and (3, 0) outside it, so an image kept from before
    // the change would fail both checks.
    QCOMPARE(qAlpha(stampAlphaImage(shape).pixel(3, 3)), 0);
}

// The macro creates the application object that the pixmap and the font metrics used above depend
// on.
QTEST_MAIN(TestCursorDraw)
#include "test_cursor_draw.moc"
