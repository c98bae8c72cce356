/*
 * Maps points between canvas pixels and widget pixels, and changes zoom and pan so that a chosen
 * point stays in place. Going to the screen, a canvas point is mirrored, rotated about the canvas
 * centre, scaled by the zoom and then shifted by the pan; viewToCanvas() undoes these steps in
 * reverse. The same order is written out in buildViewMatrix(), viewTransform() and canvasToView(),
 * so a change to one has to be made in the others, or overlays and pen input drift away from the
 * drawn canvas.
 */
#include "canvas/view_transform.h"

#include <QVector3D>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vesk {

namespace {

constexpr float kDegToRad = 0.017453292f;
// Angles up to this size turn nothing: 0.01 degrees would move a point 1000 canvas pixels from the
// centre by about 0.17 pixels.
constexpr float kMatrixRotationEpsilon = 0.01f;   // matrix and viewToCanvas
constexpr float kOverlayRotationEpsilon = 0.001f; // canvasToView and viewTransform

// Mirroring acts before rotation here, and a flip followed by a turn of -angle equals a turn of
// +angle followed by a flip. Negating therefore shows the exact mirror image of the rotated
// canvas.
float effectiveAngle(float angle, bool mirrored) {
    return mirrored ? -angle : angle;
}

// Widget y grows downwards and GL's upwards, so (0, 0) becomes (-1, 1) and (width, height) becomes
// (1, -1). Width and height must not be zero; both callers check before.
QPointF toNdc(double x, double y, double width, double height) {
    return QPointF(x / width * 2.0 - 1.0, 1.0 - y / height * 2.0);
}

} // namespace

QMatrix4x4 ViewTransform::buildViewMatrix(double width, double height, double panX, double panY, float zoom,
                                          float angle, bool mirrored, const ViewCanvas& canvas) {
    QMatrix4x4 projection;
    // Passing height as the bottom and 0 as the top makes y grow downwards, as in the widget.
    projection.ortho(0.0f, float(width), float(height), 0.0f, -1.0f, 1.0f);
    QMatrix4x4 view;
    // Each call multiplies from the right, so the step written last acts on the canvas point
    // first: mirror, rotate, zoom, pan.
    view.translate(float(panX), float(panY), 0.0f);
    view.scale(zoom, zoom, 1.0f);
    const float a = effectiveAngle(angle, mirrored);
    const float cx = float(canvas.width) * 0.5f;
    const float cy = float(canvas.height) * 0.5f;
    if (canvas.present && std::fabs(a) > kMatrixRotationEpsilon) {
        view.translate(cx, cy, 0.0f);
        view.rotate(a, 0.0f, 0.0f, 1.0f);
        view.translate(-cx, -cy, 0.0f);
    }
    if (mirrored && canvas.present) {
        // Amounts to x = width - x: on a canvas 100 wide, 10 goes to 90, and the centre stays put.
        view.translate(cx, 0.0f, 0.0f);
        view.scale(-1.0f, 1.0f, 1.0f);
        view.translate(-cx, 0.0f, 0.0f);
    }
    return projection * view;
}

QMatrix4x4 ViewTransform::matrix(double width, double height, const ViewCanvas& canvas) const {
    return buildViewMatrix(width, height, panX, panY, zoom, angle, mirrored, canvas);
}

QTransform ViewTransform::viewTransform(const ViewCanvas& canvas) const {
    QTransform t;
    // QTransform also applies the last written step first, so the calls keep the order used in
    // buildViewMatrix().
    t.translate(panX, panY);
    t.scale(zoom, zoom);
    const float a = effectiveAngle(angle, mirrored);
    const double cx = canvas.width * 0.5;
    const double cy = canvas.height * 0.5;
    if (canvas.present && std::fabs(a) > kOverlayRotationEpsilon) {
        t.translate(cx, cy);
        t.rotate(a);
        t.translate(-cx, -cy);
    }
    if (mirrored && canvas.present) {
        t.translate(cx, 0.0);
        t.scale(-1.0, 1.0);
        t.translate(-cx, 0.0);
    }
    return t;
}

QPointF ViewTransform::canvasToView(QPointF canvasPoint, const ViewCanvas& canvas) const {
    float x = float(canvasPoint.x());
    float y = float(canvasPoint.y());
    if (mirrored && canvas.present)
        x = float(canvas.width) - x;
    const float a = effectiveAngle(angle, mirrored);
    // With zoom 2, pan (10, 10) and a 100 x 100 canvas turned by 90 degrees, canvas point (100,
    // 50) rotates to (50, 100) and lands on widget point (110, 210).
    if (canvas.present && std::fabs(a) > kOverlayRotationEpsilon) {
        const float cx = float(canvas.width) * 0.5f;
        const float cy = float(canvas.height) * 0.5f;
        const float r = a * kDegToRad;
        const float c = std::cos(r);
        const float s = std::sin(r);
        const float dx = x - cx;
        const float dy = y - cy;
        x = dx * c - dy * s + cx;
        y = dx * s + dy * c + cy;
    }
    return QPointF(zoom * x + float(panX), zoom * y + float(panY));
}

TabletInput ViewTransform::viewToCanvas(const TabletInput& in, const ViewCanvas& canvas) const {
    TabletInput out = in;
    // Pan and zoom were applied last, so they come off first. The zoom must not be zero.
    float x = float((in.x - panX) / zoom);
    float y = float((in.y - panY) / zoom);
    const float a = effectiveAngle(angle, mirrored);
    if (canvas.present && std::fabs(a) > kMatrixRotationEpsilon) {
        const float cx = float(canvas.width) * 0.5f;
        const float cy = float(canvas.height) * 0.5f;
        // The opposite angle undoes the turn: (110, 210) in the example of canvasToView() is (50,
        // 100) after pan and zoom come off, and (100, 50) after this step.
        const float r = -a * kDegToRad;
        const float c = std::cos(r);
        const float s = std::sin(r);
        const float dx = x - cx;
        const float dy = y - cy;
        x = dx * c - dy * s + cx;
        y = dx * s + dy * c + cy;
        // Tilt is a direction, so it turns by the same angle but without the shift to and from the
        // centre.
        const float tx = in.tiltX;
        const float ty = in.tiltY;
        out.tiltX = tx * c - ty * s;
        out.tiltY = tx * s + ty * c;
    }
    if (mirrored && canvas.present) {
        x = float(canvas.width) - x;
        // For the same reason the flip only changes the sign of tiltX, where the position is
        // reflected within the width.
        out.tiltX = -out.tiltX;
    }
    out.x = x;
    out.y = y;
    return out;
}

QPointF ViewTransform::viewToCanvas(QPointF widgetPoint, const ViewCanvas& canvas) const {
    // Goes through the sample overload, so points and pen samples cannot map differently.
    TabletInput s;
    s.x = float(widgetPoint.x());
    s.y = float(widgetPoint.y());
    const TabletInput c = viewToCanvas(s, canvas);
    return QPointF(c.x, c.y);
}

QPointF ViewTransform::unprojectToCanvas(const QMatrix4x4& matrix, QPointF widgetPoint, double width,
                                         double height) {
    bool invertible = false;
    const QMatrix4x4 inverse = matrix.inverted(&invertible);
    if (!invertible || width < 1.0 || height < 1.0)
        return widgetPoint;
    const QPointF ndc = toNdc(widgetPoint.x(), widgetPoint.y(), width, height);
    const QVector3D p = inverse.map(QVector3D(float(ndc.x()), float(ndc.y()), 0.0f));
    return QPointF(p.x(), p.y());
}

Rect ViewTransform::visibleCanvasBounds(const QMatrix4x4& matrix, const QRect& paneRect, double widgetWidth,
                                        double widgetHeight, const ViewCanvas& canvas) {
    if (!canvas.present)
        return Rect{};
    bool invertible = false;
    const QMatrix4x4 inverse = matrix.inverted(&invertible);
    if (!invertible || widgetWidth <= 0.0 || widgetHeight <= 0.0)
        return Rect{0, 0, canvas.width, canvas.height};
    const double l = paneRect.left();
    const double t = paneRect.top();
    // QRect's right() and bottom() are the last pixels inside, so one is added to reach the outer
    // edge.
    const double r = paneRect.right() + 1.0;
    const double b = paneRect.bottom() + 1.0;
    const QPointF corners[4] = {{l, b}, {r, b}, {l, t}, {r, t}};
    double minX = std::numeric_limits<double>::infinity();
    double minY = minX;
    double maxX = -minX;
    double maxY = -minX;
    // A rotated pane covers a slanted rectangle on the canvas, and any corner may be the extreme
    // one; the result is the upright box around all four.
    for (const QPointF& corner : corners) {
        const QPointF ndc = toNdc(corner.x(), corner.y(), widgetWidth, widgetHeight);
        const QVector3D p = inverse.map(QVector3D(float(ndc.x()), float(ndc.y()), 0.0f));
        minX = std::min(minX, double(p.x()));
        maxX = std::max(maxX, double(p.x()));
        minY = std::min(minY, double(p.y()));
        maxY = std::max(maxY, double(p.y()));
    }
    const double fx = std::floor(minX);
    const double fy = std::floor(minY);
    // Far-out zooms can push the corners past what an int holds; saturate rather than wrap.
    auto sat = [](double v) {
        return int32_t(std::clamp(v, double(std::numeric_limits<int32_t>::min() / 2),
                                  double(std::numeric_limits<int32_t>::max() / 2)));
    };
    // Corners from 10.3 to 20.6 give a start of 8 and a size of 21 - 10 + 4 = 15, thus 8..23.
    // Limiting start and size to half the int range keeps their sum within an int.
    return Rect{sat(fx - 2.0), sat(fy - 2.0), sat(std::ceil(maxX) - fx + 4.0),
                sat(std::ceil(maxY) - fy + 4.0)};
}

Rect ViewTransform::clipToCanvas(const Rect& bounds, const ViewCanvas& canvas) {
    if (bounds.isEmpty() || canvas.width <= 0 || canvas.height <= 0)
        return Rect{};
    const int32_t x0 = std::max(bounds.x, 0);
    const int32_t y0 = std::max(bounds.y, 0);
    // The sum is taken in 64 bits because start plus size may exceed an int. Bounds (-2, -2, 14,
    // 14) on a 100 x 50 canvas become (0, 0, 12, 12).
    const int32_t x1 = int32_t(std::min<int64_t>(int64_t(bounds.x) + bounds.width, canvas.width));
    const int32_t y1 = int32_t(std::min<int64_t>(int64_t(bounds.y) + bounds.height, canvas.height));
    if (x0 >= x1 || y0 >= y1)
        return Rect{};
    return Rect{x0, y0, x1 - x0, y1 - y0};
}

bool ViewTransform::canvasPixelAt(float x, float y, int* px, int* py, const ViewCanvas& canvas,
                                  bool seamless) {
    if (!canvas.present)
        return false;
    // Doubles so that huge coordinates stay finite before the range test.
    const double fx = std::floor(double(x));
    const double fy = std::floor(double(y));
    const int w = canvas.width;
    const int h = canvas.height;
    // The pixel may lie outside the canvas here, so the caller has to check it. The clamp is
    // needed because converting a double beyond int's range is undefined.
    if (!seamless) {
        *px = int(
            std::clamp(fx, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
        *py = int(
            std::clamp(fy, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
        return true;
    }
    if (w <= 0 || h <= 0)
        return false;
    // Written as a negated test so that NaN, which fails every comparison, is refused too.
    if (!(fx >= -double(w) && fx < 2.0 * w && fy >= -double(h) && fy < 2.0 * h))
        return false;
    // The remainder keeps the sign of fx: with a width of 100, -1 stays -1 and is lifted to 99
    // below, while 130 becomes 30.
    int ix = int(fx) % w;
    int iy = int(fy) % h;
    if (ix < 0)
        ix += w;
    if (iy < 0)
        iy += h;
    *px = ix;
    *py = iy;
    return true;
}

double ViewTransform::wheelFactor(int angleDeltaY, bool ctrl, int zoomSpeedPct, int scrollSpeedPct) {
    double s;
    double base;
    if (ctrl) {
        s = std::clamp(zoomSpeedPct, 25, 400) / 100.0;
        base = 1.25;
    } else {
        s = std::clamp(scrollSpeedPct, 25, 400) / 100.0 * 1.2;
        base = 1.1;
    }
    // One notch is 120 units. At 100 percent it zooms by 1.25 with Ctrl and by about 1.12 without;
    // a notch back gives the reciprocal.
    return std::pow(base, angleDeltaY / 120.0 * s);
}

void ViewTransform::zoomAbout(double factor, QPointF widgetPoint) {
    const float oldZoom = zoom;
    const float newZoom = std::clamp(float(oldZoom * factor), kMinZoom, kMaxZoom);
    // Uses the clamped zoom rather than the factor, so the pan stands still once a limit is
    // reached. From zoom 1 and pan 0, doubling about x = 100 gives pan -100, and 2 * 100 - 100 is
    // 100 again.
    panX = widgetPoint.x() - (widgetPoint.x() - panX) * newZoom / oldZoom;
    panY = widgetPoint.y() - (widgetPoint.y() - panY) * newZoom / oldZoom;
    zoom = newZoom;
}

bool ViewTransform::zoomToActualSize(const QRect& paneRect) {
    if (std::fabs(zoom - 1.0f) < 0.0001f)
        return false;
    const QPointF c = paneCentre(paneRect);
    const float cx = float(c.x());
    const float cy = float(c.y());
    const float oldZoom = zoom;
    zoom = 1.0f;
    // The same step as in zoomAbout() with a new zoom of 1, which is why the old zoom is saved
    // before it is overwritten.
    panX = cx - (cx - float(panX)) / oldZoom;
    panY = cy - (cy - float(panY)) / oldZoom;
    return true;
}

ViewState ViewTransform::fitViewState(const QRect& paneRect, const ViewCanvas& canvas) {
    ViewState s;
    const int pw = paneRect.width();
    const int ph = paneRect.height();
    if (!canvas.present || pw <= 0 || ph <= 0 || canvas.width <= 0 || canvas.height <= 0)
        return s;
    const float margin = canvas.shape == CanvasShape::Round ? 1.1f : 0.98f;
    // A 1000 x 500 canvas in an 800 x 600 pane at (0, 0) gets min(0.8, 1.2) * 0.98 = 0.784, with
    // pan (8, 104).
    s.zoom = std::min(float(pw) / float(canvas.width), float(ph) / float(canvas.height)) * margin;
    s.panX = (pw - canvas.width * double(s.zoom)) * 0.5 + paneRect.left();
    s.panY = (ph - canvas.height * double(s.zoom)) * 0.5 + paneRect.top();
    s.angle = 0.0f;
    s.mirrored = false;
    s.valid = true;
    return s;
}

void ViewTransform::keepCanvasPointAt(QPointF canvasPoint, QPointF widgetPoint, const ViewCanvas& canvas) {
    // Call this after zoom, angle or mirroring have changed. The pan is added last in the mapping,
    // so the distance missed on screen is exactly the correction.
    const QPointF now = canvasToView(canvasPoint, canvas);
    panX += widgetPoint.x() - now.x();
    panY += widgetPoint.y() - now.y();
}

float ViewTransform::normaliseAngle(float degrees) {
    // 450 becomes 90 and -450 becomes -90, so results lie strictly between -360 and 360.
    return std::fmod(degrees, 360.0f);
}

QPointF ViewTransform::paneCentre(const QRect& paneRect) {
    // Keeps the half pixel that QRect::center() would drop: a pane 5 wide at 0 has its centre at
    // 2.5.
    return QPointF(paneRect.left() + paneRect.width() * 0.5, paneRect.top() + paneRect.height() * 0.5);
}

} // namespace vesk
