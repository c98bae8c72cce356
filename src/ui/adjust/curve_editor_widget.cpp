#include "ui/adjust/curve_editor_widget.h"

#include "document/layers/baked_adjustment.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

constexpr double kInset = 10.0;
constexpr double kHitRadius = 8.0;
constexpr double kMinGap = 0.001;

QColor darkShade(const QColor& c, int alpha) {
    QColor dark(int(c.red() * 0.32), int(c.green() * 0.32), int(c.blue() * 0.32));
    dark.setAlpha(alpha);
    return dark;
}

QColor withAlpha(QColor c, int alpha) {
    c.setAlpha(alpha);
    return c;
}

} // namespace

CurveEditorWidget::CurveEditorWidget(QWidget* parent) : QWidget(parent) {
    setMinimumSize(256, 220);
    setMouseTracking(true);
}

void CurveEditorWidget::setPoints(const std::vector<Point2D>& points) {
    controlPoints_ = points;
    if (controlPoints_.size() < 2)
        controlPoints_ = {{0.0f, 0.0f}, {1.0f, 1.0f}};
    std::stable_sort(controlPoints_.begin(), controlPoints_.end(),
                     [](const Point2D& a, const Point2D& b) { return a.x < b.x; });
    update();
}

void CurveEditorWidget::setCurveColour(const QColor& colour) {
    curveColour_ = colour;
    update();
}

void CurveEditorWidget::setNeutralFill(bool on) {
    neutralFill_ = on;
    update();
}

void CurveEditorWidget::setHistogramChannel(int channel) {
    histogramChannel_ = channel;
    update();
}

void CurveEditorWidget::setReferenceCurves(const std::vector<ReferenceCurve>& curves) {
    referenceCurves_ = curves;
    update();
}

void CurveEditorWidget::setHistogram(const ChannelHistogram& histogram) {
    histogram_ = histogram;
    showHistogram_ = true;
    update();
}

void CurveEditorWidget::resetPoints() {
    controlPoints_ = {{0.0f, 0.0f}, {1.0f, 1.0f}};
    update();
    emit changed();
}

QPointF CurveEditorWidget::toScreen(double x, double y) const {
    const double h = plotHeight();
    return {kInset + x * plotWidth(), kInset + h - y * h};
}

Point2D CurveEditorWidget::toValue(const QPointF& position) const {
    const QPoint pixel = position.toPoint();
    const double x = (pixel.x() - kInset) / plotWidth();
    const double y = (plotHeight() + kInset - pixel.y()) / plotHeight();
    return {float(std::clamp(x, 0.0, 1.0)), float(std::clamp(y, 0.0, 1.0))};
}

int CurveEditorWidget::hitTest(const QPointF& position) const {
    const QPointF pixel = position.toPoint();
    for (size_t i = 0; i < controlPoints_.size(); ++i) {
        const QPointF d = toScreen(controlPoints_[i].x, controlPoints_[i].y) - pixel;
        if (std::hypot(d.x(), d.y()) <= kHitRadius)
            return int(i);
    }
    return -1;
}

void CurveEditorWidget::removeAt(const QPointF& position) {
    const int hit = hitTest(position);
    if (hit <= 0 || hit >= int(controlPoints_.size()) - 1)
        return;
    controlPoints_.erase(controlPoints_.begin() + hit);
    dragIndex_ = -1;
    update();
    emit changed();
}

void CurveEditorWidget::mousePressEvent(QMouseEvent* event) {
    const QPointF position = event->position();
    if (event->button() == Qt::RightButton) {
        removeAt(position);
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    const int hit = hitTest(position);
    if (hit >= 0) {
        dragIndex_ = hit;
        update();
        return;
    }
    const Point2D value = toValue(position);
    const int count = int(controlPoints_.size());
    int i = 0;
    while (i < count && controlPoints_[size_t(i)].x < value.x)
        ++i;
    // Between the ends even at the plot's very edges: the ends keep their places.
    i = std::clamp(i, 1, count - 1);
    controlPoints_.insert(controlPoints_.begin() + i, value);
    dragIndex_ = i;
    emit changed();
    update();
}

void CurveEditorWidget::mouseMoveEvent(QMouseEvent* event) {
    const int count = int(controlPoints_.size());
    // The bound check covers a host that replaced the points in the middle of a drag.
    if (dragIndex_ < 0 || dragIndex_ >= count)
        return;
    const Point2D value = toValue(event->position());
    double x = value.x;
    if (dragIndex_ == 0) {
        x = 0.0;
    } else if (dragIndex_ == count - 1) {
        x = 1.0;
    } else {
        // The upper bound is tested first, so neighbours closer than twice the gap give the
        // point the upper bound rather than crossing it.
        const double upper = double(controlPoints_[size_t(dragIndex_ + 1)].x) - kMinGap;
        const double lower = double(controlPoints_[size_t(dragIndex_ - 1)].x) + kMinGap;
        x = x > upper ? upper : std::max(x, lower);
    }
    controlPoints_[size_t(dragIndex_)] = {float(x), value.y};
    update();
    emit changed();
}

void CurveEditorWidget::mouseReleaseEvent(QMouseEvent*) {
    dragIndex_ = -1;
    update();
}

void CurveEditorWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    // The press Qt delivers first has already inserted a point on an empty spot, so a double
    // click there takes that point away again.
    removeAt(event->position());
    dragIndex_ = -1;
}

void CurveEditorWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const double w = plotWidth();
    const double h = plotHeight();
    const QRectF plot(kInset, kInset, w, h);
    p.fillRect(rect(), QColor(30, 30, 30));
    p.fillRect(plot, QColor(20, 20, 20));

    if (showHistogram_)
        drawChannelHistogram(p, plot, histogram_, true, histogramChannel_);

    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(Qt::NoBrush);
    for (double f : {0.0, 0.25, 0.5, 0.75, 1.0}) {
        p.drawLine(QPointF(kInset + f * w, plot.top()), QPointF(kInset + f * w, plot.bottom()));
        p.drawLine(QPointF(plot.left(), kInset + h - f * h), QPointF(plot.right(), kInset + h - f * h));
    }
    p.setPen(QPen(QColor(80, 80, 80), 1));
    p.drawLine(plot.bottomLeft(), plot.topRight());

    QPainterPath upper;
    upper.addPolygon(QPolygonF({plot.topLeft(), plot.topRight(), plot.bottomLeft()}));
    upper.closeSubpath();
    QPainterPath lower;
    lower.addPolygon(QPolygonF({plot.topRight(), plot.bottomRight(), plot.bottomLeft()}));
    lower.closeSubpath();

    const auto curvePath = [&](const std::array<float, 256>& values) {
        QPainterPath path;
        for (int i = 0; i < 256; ++i) {
            const QPointF pt(kInset + w * i / 255.0, kInset + h - double(values[size_t(i)]) * h);
            if (i == 0)
                path.moveTo(pt);
            else
                path.lineTo(pt);
        }
        return path;
    };
    // The area between the curve and the diagonal: lifted levels above it, lowered below.
    const auto fillDeviation = [&](const QPainterPath& path, const QColor& above, const QColor& below) {
        QPainterPath area = path;
        area.lineTo(plot.topRight());
        area.lineTo(plot.bottomLeft());
        area.closeSubpath();
        area.setFillRule(Qt::WindingFill);
        p.save();
        p.setPen(Qt::NoPen);
        p.setClipPath(upper);
        p.fillPath(area, above);
        p.setClipPath(lower);
        p.fillPath(area, below);
        p.restore();
    };

    for (const ReferenceCurve& ref : referenceCurves_) {
        const QPainterPath path = curvePath(ref.values);
        fillDeviation(path, withAlpha(ref.colour, 95), darkShade(ref.colour, 130));
        p.setPen(QPen(withAlpha(ref.colour, 180), 1));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    }

    const QPainterPath curve = curvePath(buildCurveTable(controlPoints_));
    if (neutralFill_)
        fillDeviation(curve, QColor(255, 255, 255, 70), QColor(0, 0, 0, 160));
    else
        fillDeviation(curve, withAlpha(curveColour_, 130), darkShade(curveColour_, 170));
    p.setPen(QPen(curveColour_, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawPath(curve);

    p.setPen(QPen(QColor(20, 20, 20), 1));
    for (size_t i = 0; i < controlPoints_.size(); ++i) {
        const QPointF c = toScreen(controlPoints_[i].x, controlPoints_[i].y);
        p.setBrush(int(i) == dragIndex_ ? QColor(255, 180, 60) : curveColour_);
        p.drawEllipse(QRectF(c.x() - 4, c.y() - 4, 8, 8));
    }
}

} // namespace vesk
