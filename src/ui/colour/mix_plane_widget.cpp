/*
 * Draws a disc of colour space with the mixing paths over it, and lets A and B be dragged. The
 * disc is costly and is kept as an image until planeValid_ is cleared by a resize or by
 * invalidatePlane; the paths and dots are worked out from the shared state at each paint. Whoever
 * changes the slice or the view in the state must therefore call invalidatePlane before update. A
 * drag writes straight into the state and then tells the owner through onChange.
 */
#include "ui/colour/mix_plane_widget.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

#include "ui/colour/mix_inspector_state.h"

namespace vesk {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Has to agree with the 132 that mixViewToLch and mixViewFromLch use for HSV, or full saturation
// would no longer fall on the rim.
constexpr float kRimChroma = 132.0f;
// In pixels: 4 more than the radius of the dots for A and B, so a near miss still grabs them.
constexpr double kGrabDistance = 14.0;

QColor opaque(const Colour& c) {
    return QColor::fromRgbF(std::clamp(c.r, 0.0f, 1.0f), std::clamp(c.g, 0.0f, 1.0f),
                            std::clamp(c.b, 0.0f, 1.0f), 1.0f);
}

// Screen y grows downwards, hence -dy. Straight up gives 0, right 90 and left -90; pointOf turns
// such an angle back into a position.
double angleFromUp(double dx, double dy) {
    return std::atan2(dx, -dy) * 180.0 / kPi;
}

} // namespace

// Mouse tracking delivers moves with no button held, which the hover cursor needs. The state is
// not owned and must outlive its use here.
MixPlaneWidget::MixPlaneWidget(MixInspectorState* state, QWidget* parent) : QWidget(parent), state_(state) {
    setMinimumSize(430, 430);
    setMouseTracking(true);
}

// Bisects on chroma: a trial colour is converted out and back, and it counts as out of range if it
// lost more than 1.5 chroma or its lightness moved by more than 2. Twelve halvings narrow 132 down
// to about 0.03. The lower bound is returned, so the result is the last chroma that passed, or 0
// if none did.
float MixPlaneWidget::gamutChroma(float L, float h) const {
    float lo = 0.0f, hi = kRimChroma;
    for (int i = 0; i < 12; ++i) {
        const float mid = (lo + hi) / 2.0f;
        const MixLch back = mixViewToLch(mixViewFromLch(L, mid, h, state_->view), state_->view);
        if (mid - 1.5f > back.C || std::abs(back.L - L) > 2.0f)
            hi = mid;
        else
            lo = mid;
    }
    return lo;
}

// Chroma past the rim is drawn on the rim. Chroma 66 at hue 90 lies half a radius to the right of
// the centre.
QPointF MixPlaneWidget::pointOf(float chroma, float hue) const {
    const double r = discRadius() * std::min(chroma, kRimChroma) / kRimChroma;
    const double a = hue * kPi / 180.0;
    const QPointF c = centre();
    return QPointF(c.x() + std::sin(a) * r, c.y() - std::cos(a) * r);
}

QPointF MixPlaneWidget::planePosition(const Colour& c) const {
    const MixLch lch = mixViewToLch(c, state_->view);
    return pointOf(lch.C, lch.h);
}

// The limits are found once per half degree, so a pixel needs a table lookup instead of its own
// bisection.
void MixPlaneWidget::renderPlane(int radius) {
    ++renderCount_;
    const float L = float(state_->sliceLightness);
    float limits[721];
    for (int i = 0; i <= 720; ++i)
        limits[i] = gamutChroma(L, float(i) * 0.5f);
    // A very small widget gives a negative radius; the side is then 0 and the loops below do
    // nothing.
    const int side = std::max(0, 2 * radius);
    plane_ = QImage(side, side, QImage::Format_ARGB32);
    plane_.fill(Qt::transparent);
    for (int i = 0; i < side; ++i) {
        auto* line = reinterpret_cast<QRgb*>(plane_.scanLine(i));
        for (int j = 0; j < side; ++j) {
            // Measured from the pixel's middle, which keeps the disc symmetric: with radius 207
            // the offsets run from -206.5 to 206.5.
            const double dx = j - radius + 0.5, dy = i - radius + 0.5;
            const double m = std::sqrt(dx * dx + dy * dy);
            if (m > radius)
                continue;
            const double h = angleFromUp(dx, dy);
            // Folds the signed angle into the table's range: -90 becomes 270, entry 540.
            const int index = std::clamp(int(std::fmod(h + 360.0, 360.0) * 2.0), 0, 720);
            const float limit = limits[index];
            const float chroma = float(m / radius * kRimChroma);
            Colour c = mixViewFromLch(L, std::min(chroma, limit), float(h), state_->view);
            if (chroma > limit) {
                // Outside what can be shown: darkened, so the reachable part stands out.
                c.r -= 0.55f * c.r;
                c.g -= 0.55f * c.g;
                c.b -= 0.55f * c.b;
            }
            // Fades the last 1.5 pixels to give a smooth edge; 0.75 pixels inside the rim the
            // alpha is 0.5.
            const float alpha = std::clamp(float(radius - m) / 1.5f, 0.0f, 1.0f);
            line[j] = QColor::fromRgbF(std::clamp(c.r, 0.0f, 1.0f), std::clamp(c.g, 0.0f, 1.0f),
                                       std::clamp(c.b, 0.0f, 1.0f), alpha)
                          .rgba();
        }
    }
    planeValid_ = true;
}

// Follows the fully saturated colours around the hue circle in quarter degrees. The result depends
// on the view alone, so it is stored as chroma and hue and survives a resize.
void MixPlaneWidget::rebuildHueLoop() {
    hueLoop_.clear();
    hueLoop_.reserve(1440);
    for (int i = 0; i < 1440; ++i) {
        const float H = float(i) * 0.25f;
        const float sector = std::floor(H / 60.0f);
        // The sector picks the row of the pattern and f is the way through it. H = 90 gives sector
        // 1 and f = 0.5, so the row {3, 1, 0} yields (0.5, 1, 0).
        const int d = int(sector) % 6;
        const float f = H / 60.0f - sector;
        static constexpr int kPattern[6][3] = {{1, 2, 0}, {3, 1, 0}, {0, 1, 2},
                                               {0, 3, 1}, {2, 0, 1}, {1, 0, 3}};
        // 0 is 0, 1 is 1, 2 is f, 3 is 1 - f.
        const auto channel = [f](int code) {
            return code == 0 ? 0.0f : code == 1 ? 1.0f : code == 2 ? f : 1.0f - f;
        };
        const Colour pure{channel(kPattern[d][0]), channel(kPattern[d][1]), channel(kPattern[d][2]), 1.0f};
        const MixLch lch = mixViewToLch(pure, state_->view);
        hueLoop_.emplace_back(std::min(lch.C, kRimChroma), lch.h);
    }
    hueLoopView_ = state_->view;
    hueLoopBuilt_ = true;
}

void MixPlaneWidget::drawHueLoop(QPainter& p) {
    if (!hueLoopBuilt_ || hueLoopView_ != state_->view)
        rebuildHueLoop();
    QPolygonF loop;
    loop.reserve(int(hueLoop_.size()));
    for (const auto& [chroma, hue] : hueLoop_)
        loop << pointOf(chroma, hue);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0, 0, 0, 128), 2, Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin));
    p.drawPolygon(loop);
}

// The outlines are all drawn before the coloured dots. In a single pass the outline of a sample
// would cover the colour of its neighbour.
void MixPlaneWidget::drawMixPath(QPainter& p, float hueBlend, float width, QColor outline) {
    std::vector<std::pair<QPointF, Colour>> samples;
    samples.reserve(301);
    for (int i = 0; i <= 300; ++i) {
        const Colour c = inspectorMix(*state_, float(i) / 300.0f, hueBlend);
        samples.emplace_back(planePosition(c), c);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(outline);
    const double outer = width / 2.0 + 1.7;
    for (const auto& [at, c] : samples)
        p.drawEllipse(at, outer, outer);
    const double inner = width / 2.0;
    for (const auto& [at, c] : samples) {
        p.setBrush(opaque(c));
        p.drawEllipse(at, inner, inner);
    }
}

void MixPlaneWidget::drawColourDot(QPainter& p, const Colour& c, float radius) {
    p.setBrush(opaque(c));
    p.setPen(QPen(QColor(15, 15, 15), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    p.drawEllipse(planePosition(c), radius, radius);
}

// Later items cover earlier ones: disc, chroma rings, hue loop, the thin path without hue blend,
// the wide path with it, and last the dots, so A and B stay visible to grab.
void MixPlaneWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int radius = discRadius();
    if (!planeValid_)
        renderPlane(radius);
    const QPointF c = centre();
    p.drawImage(QPointF(c.x() - radius, c.y() - radius), plane_);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 255, 255, 55), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    for (int k = 25; k <= 125; k += 25) {
        const double r = k / double(kRimChroma) * radius;
        p.drawEllipse(c, r, r);
    }
    drawHueLoop(p);
    drawMixPath(p, 0.0f, 4.5f, QColor(120, 120, 120, 235));
    drawMixPath(p, state_->hueBlend, 8.5f, QColor(20, 20, 20, 215));
    drawColourDot(p, state_->colourA, 10.0f);
    drawColourDot(p, state_->colourB, 10.0f);
    drawColourDot(p, inspectorMix(*state_, state_->position, 0.0f), 5.5f);
    drawColourDot(p, inspectorMix(*state_, state_->position, state_->hueBlend), 6.5f);
}

// The image is sized to the disc's radius, so a new size needs a new one.
void MixPlaneWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    planeValid_ = false;
}

int MixPlaneWidget::targetNear(QPointF pos) const {
    const QPointF a = planePosition(state_->colourA) - pos;
    const QPointF b = planePosition(state_->colourB) - pos;
    const double da = std::hypot(a.x(), a.y());
    const double db = std::hypot(b.x(), b.y());
    if (std::min(da, db) > kGrabDistance)
        return 0;
    return da <= db ? 1 : 2;
}

// The lightness comes from the dragged colour, not from the slice, and is read before that colour
// is overwritten. A pointer outside the disc still sets the hue, with the chroma held at the rim.
// The radius is at least 1 because it is divided by.
void MixPlaneWidget::dragTo(QPointF pos) {
    if (dragTarget_ == 0)
        return;
    Colour& dragged = dragTarget_ == 1 ? state_->colourA : state_->colourB;
    const QPointF d = pos - centre();
    const double hue = angleFromUp(d.x(), d.y());
    const int radius = std::max(1, discRadius());
    const double r = std::min(std::hypot(d.x(), d.y()), double(radius));
    const float L = mixViewToLch(dragged, state_->view).L;
    dragged = mixViewFromLch(L, float(r / radius * kRimChroma), float(hue), state_->view);
    if (onChange)
        onChange();
    update();
}

// A press near a dot also moves it under the pointer at once; elsewhere the target is 0 and dragTo
// returns.
void MixPlaneWidget::mousePressEvent(QMouseEvent* event) {
    dragTarget_ = targetNear(event->position());
    dragTo(event->position());
}

// The target stays fixed during a drag, so passing over the other dot doesn't switch to it.
void MixPlaneWidget::mouseMoveEvent(QMouseEvent* event) {
    if (dragTarget_ != 0) {
        dragTo(event->position());
        return;
    }
    setCursor(targetNear(event->position()) != 0 ? Qt::SizeAllCursor : Qt::ArrowCursor);
}

void MixPlaneWidget::mouseReleaseEvent(QMouseEvent*) {
    dragTarget_ = 0;
}

} // namespace vesk
