// The canvas view maths without GL: mappings, the matrix, fitting, wheel zoom and limits.

#include <QTest>

#include <cmath>

#include "canvas/view_transform.h"

using namespace vesk;

Q_DECLARE_METATYPE(vesk::Rect)

namespace QTest {
template <> char* toString(const vesk::Rect& r) {
    return qstrdup(
        qPrintable(QStringLiteral("Rect(%1, %2, %3 x %4)").arg(r.x).arg(r.y).arg(r.width).arg(r.height)));
}
} // namespace QTest

namespace {

ViewCanvas canvasOf(int w, int h, CanvasShape shape = CanvasShape::Rectangle) {
    ViewCanvas c;
    c.width = w;
    c.height = h;
    c.present = true;
    c.shape = shape;
    return c;
}

// Widget pixels of a canvas point through the matrix (NDC back to a y-down widget).
QPointF throughMatrix(const QMatrix4x4& m, QPointF p, double w, double h) {
    const QVector3D ndc = m.map(QVector3D(float(p.x()), float(p.y()), 0.0f));
    return QPointF((ndc.x() + 1.0) * 0.5 * w, (1.0 - ndc.y()) * 0.5 * h);
}

bool near(QPointF a, QPointF b, double tol) {
    return std::fabs(a.x() - b.x()) <= tol && std::fabs(a.y() - b.y()) <= tol;
}

} // namespace

class TestViewTransform : public QObject {
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void matrixMatchesCanvasToView_data();
    void matrixMatchesCanvasToView();
    void tinyAngleSkippedByMatrixOnly();
    void noDocumentSkipsRotationAndMirror();
    void tiltTurnsWithTheView();
    void unprojectMatchesViewToCanvas();
    void visibleBounds_data();
    void visibleBounds();
    void visibleBoundsWithoutDocumentOrSingular();
    void clipToCanvas();
    void fit_data();
    void fit();
    void wheelFactor_data();
    void wheelFactor();
    void wheelZoomKeepsPointAndClamps_data();
    void wheelZoomKeepsPointAndClamps();
    void zoomToActualSize();
    void rotationWrap_data();
    void rotationWrap();
    void keepingTheCentreWhileRotatingAndMirroring();
    void canvasPixelAt_data();
    void canvasPixelAt();
    void viewTransformMatchesCanvasToView();
};

void TestViewTransform::roundTrip_data() {
    QTest::addColumn<float>("zoom");
    QTest::addColumn<double>("panX");
    QTest::addColumn<double>("panY");
    QTest::addColumn<float>("angle");
    QTest::addColumn<bool>("mirrored");
    QTest::newRow("identity") << 1.0f << 0.0 << 0.0 << 0.0f << false;
    QTest::newRow("zoom and pan") << 2.5f << 31.0 << -17.5 << 0.0f << false;
    QTest::newRow("rotated") << 0.75f << 120.0 << 40.0 << 33.0f << false;
    QTest::newRow("mirrored") << 1.5f << -50.0 << 12.0 << 0.0f << true;
    QTest::newRow("rotated and mirrored") << 0.3f << 400.0 << 250.0 << -147.0f << true;
    QTest::newRow("right angle mirrored") << 4.0f << 0.0 << 0.0 << 90.0f << true;
    QTest::newRow("tiny zoom") << 0.01f << 500.0 << 300.0 << 271.0f << false;
    QTest::newRow("largest zoom") << 64.0f << -9000.0 << -4000.0 << 12.5f << true;
}

void TestViewTransform::roundTrip() {
    QFETCH(float, zoom);
    QFETCH(double, panX);
    QFETCH(double, panY);
    QFETCH(float, angle);
    QFETCH(bool, mirrored);
    ViewTransform v{zoom, panX, panY, angle, mirrored};
    const ViewCanvas c = canvasOf(640, 480);
    for (const QPointF p : {QPointF(0, 0), QPointF(640, 480), QPointF(13.25, 401.5), QPointF(-20, 900)}) {
        const QPointF w = v.canvasToView(p, c);
        const QPointF back = v.viewToCanvas(w, c);
        // Float maths: the error grows with the distance from the origin in widget pixels.
        const double tol = 1e-3 + 2e-6 * (std::fabs(w.x()) + std::fabs(w.y())) / zoom;
        QVERIFY2(near(back, p, tol), qPrintable(QStringLiteral("(%1, %2) came back as (%3, %4)")
                                                    .arg(p.x())
                                                    .arg(p.y())
                                                    .arg(back.x())
                                                    .arg(back.y())));
    }
}

void TestViewTransform::matrixMatchesCanvasToView_data() {
    roundTrip_data();
}

void TestViewTransform::matrixMatchesCanvasToView() {
    QFETCH(float, zoom);
    QFETCH(double, panX);
    QFETCH(double, panY);
    QFETCH(float, angle);
    QFETCH(bool, mirrored);
    ViewTransform v{zoom, panX, panY, angle, mirrored};
    const ViewCanvas c = canvasOf(300, 200);
    const double w = 800;
    const double h = 600;
    const QMatrix4x4 m = v.matrix(w, h, c);
    for (const QPointF p : {QPointF(0, 0), QPointF(300, 0), QPointF(150, 100), QPointF(12, 187)}) {
        const QPointF a = throughMatrix(m, p, w, h);
        const QPointF b = v.canvasToView(p, c);
        const double tol = 1e-3 * std::max(1.0, double(zoom)) + 1e-5 * (std::fabs(b.x()) + std::fabs(b.y()));
        QVERIFY2(near(a, b, tol), qPrintable(QStringLiteral("matrix (%1, %2) vs canvasToView (%3, %4)")
                                                 .arg(a.x())
                                                 .arg(a.y())
                                                 .arg(b.x())
                                                 .arg(b.y())));
    }
}

void TestViewTransform::tinyAngleSkippedByMatrixOnly() {
    // The matrix ignores 0.005 degrees; overlays through canvasToView still turn by it.
    ViewTransform v{1.0f, 0.0, 0.0, 0.005f, false};
    const ViewCanvas c = canvasOf(4000, 4000);
    const QMatrix4x4 m = v.matrix(1000, 1000, c);
    const QPointF corner(4000, 0);
    QCOMPARE(throughMatrix(m, corner, 1000, 1000), corner);
    const QPointF overlay = v.canvasToView(corner, c);
    QVERIFY(std::fabs(overlay.y() - corner.y()) > 0.1);
    // viewToCanvas shares the matrix's threshold.
    QCOMPARE(v.viewToCanvas(corner, c), corner);
}

void TestViewTransform::noDocumentSkipsRotationAndMirror() {
    ViewTransform v{2.0f, 10.0, 20.0, 45.0f, true};
    const ViewCanvas none;
    QCOMPARE(v.canvasToView(QPointF(5, 5), none), QPointF(20, 30));
    QCOMPARE(v.viewToCanvas(QPointF(20, 30), none), QPointF(5, 5));
    const QMatrix4x4 m = v.matrix(100, 100, none);
    QVERIFY(near(throughMatrix(m, QPointF(5, 5), 100, 100), QPointF(20, 30), 1e-4));
}

void TestViewTransform::tiltTurnsWithTheView() {
    const ViewCanvas c = canvasOf(100, 100);
    TabletInput s;
    s.x = 50;
    s.y = 50;
    s.tiltX = 30;
    s.tiltY = 0;
    s.pressure = 0.4f;
    s.rotation = 77;
    // The canvas turned 90 degrees clockwise: screen right is canvas up.
    ViewTransform v{1.0f, 0.0, 0.0, 90.0f, false};
    TabletInput t = v.viewToCanvas(s, c);
    QVERIFY(std::fabs(t.tiltX) < 1e-4);
    QVERIFY(std::fabs(t.tiltY + 30) < 1e-4);
    QCOMPARE(t.pressure, 0.4f);
    QCOMPARE(t.rotation, 77.0f);
    v = ViewTransform{1.0f, 0.0, 0.0, 0.0f, true};
    t = v.viewToCanvas(s, c);
    QCOMPARE(t.tiltX, -30.0f);
    QCOMPARE(t.x, 50.0f);
}

void TestViewTransform::unprojectMatchesViewToCanvas() {
    ViewTransform v{1.7f, 33.0, -12.0, 61.0f, true};
    const ViewCanvas c = canvasOf(256, 128);
    const QMatrix4x4 m = v.matrix(640, 480, c);
    for (const QPointF w : {QPointF(0, 0), QPointF(320, 240), QPointF(639, 17)}) {
        QVERIFY(near(ViewTransform::unprojectToCanvas(m, w, 640, 480), v.viewToCanvas(w, c), 2e-3));
    }
    // Singular matrix or an area under a pixel: the point comes back unchanged.
    QCOMPARE(ViewTransform::unprojectToCanvas(QMatrix4x4(), QPointF(3, 4), 0.5, 480), QPointF(3, 4));
    QMatrix4x4 singular;
    singular.scale(0.0f, 1.0f, 1.0f);
    QCOMPARE(ViewTransform::unprojectToCanvas(singular, QPointF(3, 4), 640, 480), QPointF(3, 4));
}

void TestViewTransform::visibleBounds_data() {
    QTest::addColumn<float>("zoom");
    QTest::addColumn<double>("panX");
    QTest::addColumn<double>("panY");
    QTest::addColumn<float>("angle");
    QTest::addColumn<bool>("mirrored");
    QTest::addColumn<Rect>("expected"); // an empty rect: check containment only
    QTest::newRow("identity") << 1.0f << 0.0 << 0.0 << 0.0f << false << Rect{-2, -2, 204, 104};
    QTest::newRow("zoom 2 panned") << 2.0f << 100.0 << 50.0 << 0.0f << false << Rect{-52, -27, 104, 54};
    QTest::newRow("rotated") << 1.0f << 0.0 << 0.0 << 30.0f << false << Rect{};
    QTest::newRow("rotated mirrored") << 0.5f << 20.0 << 10.0 << -75.0f << true << Rect{};
}

void TestViewTransform::visibleBounds() {
    QFETCH(float, zoom);
    QFETCH(double, panX);
    QFETCH(double, panY);
    QFETCH(float, angle);
    QFETCH(bool, mirrored);
    QFETCH(Rect, expected);
    ViewTransform v{zoom, panX, panY, angle, mirrored};
    const ViewCanvas c = canvasOf(120, 90);
    const QRect pane(0, 0, 200, 100);
    const Rect r = ViewTransform::visibleCanvasBounds(v.matrix(200, 100, c), pane, 200, 100, c);
    if (!expected.isEmpty())
        QCOMPARE(r, expected);
    // Every widget pixel of the pane maps inside the bounds, with the margin to spare.
    for (const QPointF w :
         {QPointF(0, 0), QPointF(200, 0), QPointF(0, 100), QPointF(200, 100), QPointF(77, 33)}) {
        const QPointF p = v.viewToCanvas(w, c);
        QVERIFY(p.x() >= r.x + 1.9 && p.x() <= r.x + r.width - 1.9);
        QVERIFY(p.y() >= r.y + 1.9 && p.y() <= r.y + r.height - 1.9);
    }
}

void TestViewTransform::visibleBoundsWithoutDocumentOrSingular() {
    const ViewCanvas c = canvasOf(120, 90);
    QCOMPARE(ViewTransform::visibleCanvasBounds(QMatrix4x4(), QRect(0, 0, 10, 10), 10, 10, ViewCanvas{}),
             Rect{});
    QMatrix4x4 singular;
    singular.scale(0.0f, 1.0f, 1.0f);
    QCOMPARE(ViewTransform::visibleCanvasBounds(singular, QRect(0, 0, 10, 10), 10, 10, c),
             (Rect{0, 0, 120, 90}));
}

void TestViewTransform::clipToCanvas() {
    const ViewCanvas c = canvasOf(120, 90);
    QCOMPARE(ViewTransform::clipToCanvas(Rect{-2, -2, 204, 104}, c), (Rect{0, 0, 120, 90}));
    QCOMPARE(ViewTransform::clipToCanvas(Rect{100, 80, 50, 50}, c), (Rect{100, 80, 20, 10}));
    QCOMPARE(ViewTransform::clipToCanvas(Rect{130, 0, 50, 50}, c), Rect{});
    QCOMPARE(ViewTransform::clipToCanvas(Rect{}, c), Rect{});
}

void TestViewTransform::fit_data() {
    QTest::addColumn<QRect>("pane");
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<bool>("round");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<float>("zoom");
    QTest::addColumn<double>("panX");
    QTest::addColumn<double>("panY");
    QTest::newRow("round wide canvas")
        << QRect(0, 0, 1000, 1000) << 2000 << 1000 << true << true << 0.55f << -50.0 << 225.0;
    QTest::newRow("rectangle") << QRect(0, 0, 1000, 500) << 500 << 500 << false << true << 0.98f << 255.0
                               << 5.0;
    QTest::newRow("offset pane") << QRect(300, 40, 400, 400) << 100 << 200 << false << true << 1.96f << 402.0
                                 << 44.0;
    QTest::newRow("empty pane") << QRect(0, 0, 0, 100) << 100 << 100 << false << false << 1.0f << 0.0 << 0.0;
    QTest::newRow("empty canvas") << QRect(0, 0, 100, 100) << 0 << 100 << false << false << 1.0f << 0.0
                                  << 0.0;
}

void TestViewTransform::fit() {
    QFETCH(QRect, pane);
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(bool, round);
    QFETCH(bool, valid);
    QFETCH(float, zoom);
    QFETCH(double, panX);
    QFETCH(double, panY);
    const ViewState s = ViewTransform::fitViewState(
        pane, canvasOf(w, h, round ? CanvasShape::Round : CanvasShape::Rectangle));
    QCOMPARE(s.valid, valid);
    QVERIFY(qFuzzyCompare(s.zoom, zoom));
    QVERIFY2(std::fabs(s.panX - panX) < 1e-3, qPrintable(QString::number(s.panX)));
    QVERIFY2(std::fabs(s.panY - panY) < 1e-3, qPrintable(QString::number(s.panY)));
    QCOMPARE(s.angle, 0.0f);
    QCOMPARE(s.mirrored, false);
    QVERIFY(!ViewTransform::fitViewState(pane, ViewCanvas{}).valid);
}

void TestViewTransform::wheelFactor_data() {
    QTest::addColumn<int>("delta");
    QTest::addColumn<bool>("ctrl");
    QTest::addColumn<int>("zoomPct");
    QTest::addColumn<int>("scrollPct");
    QTest::addColumn<double>("factor");
    QTest::newRow("notch") << 120 << false << 100 << 100 << std::pow(1.1, 1.2);
    QTest::newRow("notch back") << -120 << false << 100 << 100 << std::pow(1.1, -1.2);
    QTest::newRow("ctrl notch") << 120 << true << 100 << 100 << 1.25;
    QTest::newRow("ctrl half notch") << 60 << true << 100 << 100 << std::pow(1.25, 0.5);
    QTest::newRow("zoom speed 1000 is 400") << 120 << true << 1000 << 100 << std::pow(1.25, 4.0);
    QTest::newRow("zoom speed 0 is 25") << 120 << true << 0 << 100 << std::pow(1.25, 0.25);
    QTest::newRow("scroll speed 1000 is 400") << 120 << false << 100 << 1000 << std::pow(1.1, 4.8);
    QTest::newRow("scroll speed 0 is 25") << 120 << false << 100 << 0 << std::pow(1.1, 0.3);
    QTest::newRow("ctrl ignores scroll speed") << 120 << true << 100 << 400 << 1.25;
}

void TestViewTransform::wheelFactor() {
    QFETCH(int, delta);
    QFETCH(bool, ctrl);
    QFETCH(int, zoomPct);
    QFETCH(int, scrollPct);
    QFETCH(double, factor);
    QVERIFY(qFuzzyCompare(ViewTransform::wheelFactor(delta, ctrl, zoomPct, scrollPct), factor));
}

void TestViewTransform::wheelZoomKeepsPointAndClamps_data() {
    QTest::addColumn<float>("zoom");
    QTest::addColumn<double>("factor");
    QTest::addColumn<float>("expected");
    QTest::newRow("one notch from half") << 0.5f << std::pow(1.1, 1.2) << float(0.5 * std::pow(1.1, 1.2));
    QTest::newRow("past the top") << 60.0f << 1.25 << 64.0f;
    QTest::newRow("past the bottom") << 0.011f << 0.5 << 0.01f;
}

void TestViewTransform::wheelZoomKeepsPointAndClamps() {
    QFETCH(float, zoom);
    QFETCH(double, factor);
    QFETCH(float, expected);
    const ViewCanvas c = canvasOf(500, 400);
    ViewTransform v{zoom, 37.0, -12.0, 20.0f, true};
    const QPointF pointer(100, 100);
    const QPointF under = v.viewToCanvas(pointer, c);
    v.zoomAbout(factor, pointer);
    QCOMPARE(v.zoom, expected);
    const QPointF after = v.viewToCanvas(pointer, c);
    QVERIFY2(near(after, under, 1e-2 / std::min(zoom, v.zoom)),
             qPrintable(QStringLiteral("(%1, %2)").arg(after.x()).arg(after.y())));
}

void TestViewTransform::zoomToActualSize() {
    ViewTransform v{0.25f, 100.0, 50.0, 0.0f, false};
    const QRect pane(0, 0, 800, 600);
    const ViewCanvas c = canvasOf(1000, 1000);
    const QPointF centre = ViewTransform::paneCentre(pane);
    const QPointF under = v.viewToCanvas(centre, c);
    QVERIFY(v.zoomToActualSize(pane));
    QCOMPARE(v.zoom, 1.0f);
    QVERIFY(near(v.viewToCanvas(centre, c), under, 1e-3));
    QVERIFY(!v.zoomToActualSize(pane));
    v.zoom = 1.00005f;
    QVERIFY(!v.zoomToActualSize(pane));
}

void TestViewTransform::rotationWrap_data() {
    QTest::addColumn<float>("in");
    QTest::addColumn<float>("out");
    QTest::newRow("725") << 725.0f << 5.0f;
    QTest::newRow("-30") << -30.0f << -30.0f;
    QTest::newRow("-390") << -390.0f << -30.0f;
    QTest::newRow("360") << 360.0f << 0.0f;
    QTest::newRow("359.5") << 359.5f << 359.5f;
}

void TestViewTransform::rotationWrap() {
    QFETCH(float, in);
    QFETCH(float, out);
    QCOMPARE(ViewTransform::normaliseAngle(in), out);
}

void TestViewTransform::keepingTheCentreWhileRotatingAndMirroring() {
    const ViewCanvas c = canvasOf(800, 600);
    const QRect pane(0, 0, 640, 480);
    const QPointF centre = ViewTransform::paneCentre(pane);
    ViewTransform v{0.7f, 13.0, 29.0, 15.0f, false};
    const double panX0 = v.panX;
    const double panY0 = v.panY;
    for (int i = 0; i < 2; ++i) {
        const QPointF keep = v.viewToCanvas(centre, c);
        v.mirrored = !v.mirrored;
        v.keepCanvasPointAt(keep, centre, c);
        QVERIFY(near(v.canvasToView(keep, c), centre, 1e-3));
    }
    QVERIFY(std::fabs(v.panX - panX0) < 1e-2);
    QVERIFY(std::fabs(v.panY - panY0) < 1e-2);
    const QPointF keep = v.viewToCanvas(centre, c);
    v.angle = ViewTransform::normaliseAngle(-100.0f);
    v.keepCanvasPointAt(keep, centre, c);
    QVERIFY(near(v.viewToCanvas(centre, c), keep, 1e-2));
}

void TestViewTransform::canvasPixelAt_data() {
    QTest::addColumn<float>("x");
    QTest::addColumn<float>("y");
    QTest::addColumn<bool>("seamless");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("px");
    QTest::addColumn<int>("py");
    QTest::newRow("left of the canvas, no wrap") << -0.5f << 10.0f << false << true << -1 << 10;
    QTest::newRow("far outside, no wrap") << 1e6f << -3.2f << false << true << 1000000 << -4;
    QTest::newRow("wraps") << -30.0f << 90.0f << true << true << 70 << 10;
    QTest::newRow("beyond one canvas") << -101.0f << 0.0f << true << false << 0 << 0;
    QTest::newRow("last of the band") << 199.9f << 159.0f << true << true << 99 << 79;
    QTest::newRow("past the band") << 200.0f << 0.0f << true << false << 0 << 0;
    QTest::newRow("exactly -W") << -100.0f << -80.0f << true << true << 0 << 0;
}

void TestViewTransform::canvasPixelAt() {
    QFETCH(float, x);
    QFETCH(float, y);
    QFETCH(bool, seamless);
    QFETCH(bool, ok);
    QFETCH(int, px);
    QFETCH(int, py);
    int gx = 0;
    int gy = 0;
    QCOMPARE(ViewTransform::canvasPixelAt(x, y, &gx, &gy, canvasOf(100, 80), seamless), ok);
    if (ok) {
        QCOMPARE(gx, px);
        QCOMPARE(gy, py);
    }
    QVERIFY(!ViewTransform::canvasPixelAt(1, 1, &gx, &gy, ViewCanvas{}, false));
    QVERIFY(!ViewTransform::canvasPixelAt(1, 1, &gx, &gy, canvasOf(0, 80), true));
}

void TestViewTransform::viewTransformMatchesCanvasToView() {
    const ViewCanvas c = canvasOf(300, 200);
    for (const float angle : {0.0f, 0.005f, 42.0f, -170.0f}) {
        for (const bool mirrored : {false, true}) {
            ViewTransform v{1.3f, -40.0, 66.0, angle, mirrored};
            const QTransform t = v.viewTransform(c);
            for (const QPointF p : {QPointF(0, 0), QPointF(300, 200), QPointF(10, 190)})
                QVERIFY(near(t.map(p), v.canvasToView(p, c), 2e-3));
        }
    }
}

QTEST_APPLESS_MAIN(TestViewTransform)
#include "test_view_transform.moc"
