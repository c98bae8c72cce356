#pragma once

#include "core/core_types.h"
#include "ui/adjust/channel_histogram.h"

#include <QColor>
#include <QPointF>
#include <QWidget>

#include <array>
#include <vector>

namespace vesk {

// Another channel's curve drawn faintly behind the edited one: its output for the input levels
// 0/255 .. 255/255, as the adjustment's curve-table builder gives it.
struct ReferenceCurve {
    QColor colour;
    std::array<float, 256> values{};
};

// The plot in which one tone curve of a curves adjustment is shaped: control points over a grid,
// the identity diagonal and, behind them, the image's histogram and the other channels' curves.
// The widget owns only the edited curve's points; its dialog hands it the channel's points,
// colour and reference curves and copies the points back on every `changed`. The drawn curve
// comes from the same table builder as the applied one. Values are 0..1, x the input level, y the
// output; the plot is the widget less 10 pixels on every side. Main thread only.
class CurveEditorWidget : public QWidget {
    Q_OBJECT
public:
    explicit CurveEditorWidget(QWidget* parent = nullptr);

    // The setters repaint and emit nothing. Fewer than two points become the identity pair; the
    // points are sorted by x.
    void setPoints(const std::vector<Point2D>& points);
    const std::vector<Point2D>& points() const { return controlPoints_; }
    void setCurveColour(const QColor& colour);
    void setNeutralFill(bool on);
    void setHistogramChannel(int channel);
    void setReferenceCurves(const std::vector<ReferenceCurve>& curves);
    // Also turns the histogram on.
    void setHistogram(const ChannelHistogram& histogram);
    // Back to (0, 0), (1, 1); emits `changed` (the dialog's "Reset").
    void resetPoints();

    int dragIndex() const { return dragIndex_; }
    const ChannelHistogram& histogram() const { return histogram_; }
    bool showHistogram() const { return showHistogram_; }
    QColor curveColour() const { return curveColour_; }
    int histogramChannel() const { return histogramChannel_; }
    const std::vector<ReferenceCurve>& referenceCurves() const { return referenceCurves_; }
    bool neutralFill() const { return neutralFill_; }

signals:
    // Every point the user adds, moves or removes, and resetPoints; never the setters.
    void changed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    double plotWidth() const { return width() - 20.0; }
    double plotHeight() const { return height() - 20.0; }
    QPointF toScreen(double x, double y) const;
    // The value under a pointer position, rounded to whole pixels first, clamped to 0..1.
    Point2D toValue(const QPointF& position) const;
    // The first point within 8 pixels in list order (not the nearest), -1 for none.
    int hitTest(const QPointF& position) const;
    // Right press and double click: only inner points go.
    void removeAt(const QPointF& position);

    std::vector<Point2D> controlPoints_{{0.0f, 0.0f}, {1.0f, 1.0f}};
    int dragIndex_ = -1;
    ChannelHistogram histogram_;
    bool showHistogram_ = false;
    QColor curveColour_ = QColor(235, 235, 235);
    int histogramChannel_ = -1;
    std::vector<ReferenceCurve> referenceCurves_;
    bool neutralFill_ = false;
};

} // namespace vesk
