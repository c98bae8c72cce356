// The pressure curve plot on the offscreen platform: where its curve lands for three exponents,
// the dashed straight line under the linear curve, and its four labels.
#include "ui/widgets/pressure_curve_preview.h"

#include <QtTest>

#include <cmath>

using namespace vesk;

namespace {

const QRgb kCurve = qRgb(100, 180, 255);

bool near(QRgb a, QRgb b, int tolerance) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// Whether a pixel within one pixel of (x, y) shows colour.
bool foundAround(const QImage& image, float x, float y, QRgb colour, int tolerance) {
    const int cx = int(std::floor(x)), cy = int(std::floor(y));
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const QPoint p(cx + dx, cy + dy);
            if (image.rect().contains(p) && near(image.pixel(p), colour, tolerance))
                return true;
        }
    return false;
}

// A pixel of the box that is a light neutral grey: a label's ink, not the fill or the grid.
bool labelInk(const QImage& image, const QRect& box) {
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const QRgb c = image.pixel(x, y);
            if (qRed(c) == qGreen(c) && qGreen(c) == qBlue(c) && qRed(c) > 95)
                return true;
        }
    return false;
}

QImage plotAt(PressureCurvePreview& plot, float exponent) {
    plot.exponent = exponent;
    return plot.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

class TestPressureCurvePreview : public QObject {
    Q_OBJECT

private slots:
    void theCurveFollowsTheExponent_data();
    void theCurveFollowsTheExponent();
    void theLinearCurveCoversTheDashedLine();
    void aFixedSquareWithItsLabels();
};

void TestPressureCurvePreview::theCurveFollowsTheExponent_data() {
    QTest::addColumn<float>("exponent");
    QTest::addColumn<float>("y");         // of the point i = 30, x = 59.5
    QTest::addColumn<float>("elsewhere"); // a height the curve does not pass at x = 59.5
    QTest::newRow("1.0") << 1.0f << 59.5f << 89.25f;
    QTest::newRow("2.0") << 2.0f << 89.25f << 34.9f;
    QTest::newRow("0.5") << 0.5f << 34.9f << 89.25f;
}

void TestPressureCurvePreview::theCurveFollowsTheExponent() {
    QFETCH(float, exponent);
    QFETCH(float, y);
    QFETCH(float, elsewhere);
    PressureCurvePreview plot;
    const QImage image = plotAt(plot, exponent);
    QVERIFY2(foundAround(image, 59.5f, y, kCurve, 12), qPrintable(QString::number(y)));
    QVERIFY(!foundAround(image, 59.5f, elsewhere, kCurve, 40));
    // Both ends: the bottom-left and the top-right corner.
    QVERIFY(foundAround(image, 0.5f, 118.5f, kCurve, 60));
    QVERIFY(foundAround(image, 118.5f, 0.5f, kCurve, 60));
}

// At i = 15 the linear curve lies on the dashed line; a bent curve leaves the dashes bare.
void TestPressureCurvePreview::theLinearCurveCoversTheDashedLine() {
    PressureCurvePreview plot;
    const QImage linear = plotAt(plot, 1.0f);
    const QImage bent = plotAt(plot, 2.0f);
    const QRect stretch(20, 80, 20, 20); // around (30, 90) on the diagonal
    int dashes = 0, curve = 0;
    for (int y = stretch.top(); y <= stretch.bottom(); ++y)
        for (int x = stretch.left(); x <= stretch.right(); ++x) {
            if (x + y != 119 && x + y != 120)
                continue;
            const QRgb b = bent.pixel(x, y);
            dashes += qRed(b) == qGreen(b) && qGreen(b) == qBlue(b) && qRed(b) > 60;
            curve += near(linear.pixel(x, y), kCurve, 60);
        }
    QVERIFY2(dashes > 4, qPrintable(QString::number(dashes)));
    QVERIFY2(curve > 15, qPrintable(QString::number(curve)));
}

void TestPressureCurvePreview::aFixedSquareWithItsLabels() {
    PressureCurvePreview plot;
    QCOMPARE(plot.exponent, 1.0f);
    QCOMPARE(plot.minimumSize(), QSize(120, 120));
    QCOMPARE(plot.maximumSize(), QSize(120, 120));
    const QImage image = plotAt(plot, 1.0f);
    QCOMPARE(image.pixel(100, 30), qRgb(50, 50, 50));
    QVERIFY(labelInk(image, QRect(1, 1, 16, 10)));     // "Out"
    QVERIFY(labelInk(image, QRect(108, 1, 8, 10)));    // "1"
    QVERIFY(labelInk(image, QRect(1, 109, 7, 10)));    // "0"
    QVERIFY(labelInk(image, QRect(104, 109, 12, 10))); // "In"
}

QTEST_MAIN(TestPressureCurvePreview)
#include "test_pressure_curve_preview.moc"
