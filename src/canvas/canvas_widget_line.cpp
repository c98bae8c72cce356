// Straight brush lines: a Shift press starts line mode instead of a stroke (the pointer
// handlers of canvas_widget_stroke.cpp), the drag stretches a guide from the press point,
// and the release paints the line as one ordinary brush stroke. Main thread only.

#include "canvas/canvas_widget.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "settings/app_settings.h"
#include "document/document.h"
#include "tools/line_snap.h"

namespace vesk {

void CanvasWidget::updateStraightLine(const TabletInput& sample) {
    if (!lineEngaged)
        return;
    const QPointF p(sample.x, sample.y);
    if (ctrlHeld) {
        // Ctrl drags the whole line: the start follows the pointer, the end is re-derived below.
        const QPointF delta = p - linePointer;
        lineAnchor[0] += float(delta.x());
        lineAnchor[1] += float(delta.y());
        lineStartSample.x = lineAnchor[0];
        lineStartSample.y = lineAnchor[1];
    }
    linePointer = p;
    const QPointF start(lineAnchor[0], lineAnchor[1]);
    if (std::hypot(p.x() - start.x(), p.y() - start.y()) * view.zoom > 3.0)
        lineMoved = true;
    lineEndSample = sample;
    const QPointF end = lineArmed ? lineSnap::snapDirection(AppSettings::instance(), start, p) : p;
    lineEnd[0] = lineSnapped[0] = float(end.x());
    lineEnd[1] = lineSnapped[1] = float(end.y());
    update();
}

void CanvasWidget::commitStraightLine(const TabletInput& release) {
    Document* document = currentDocument ? currentDocument->source.get() : nullptr;
    if (!document) {
        lineEngaged = false;
        lineMoved = false;
        update();
        return;
    }
    const QPointF start(lineAnchor[0], lineAnchor[1]);
    TabletInput first = lineStartSample;
    TabletInput second = lineStartSample;
    QPointF a = start, b = start;
    if (lineMoved) {
        const QPointF r(release.x, release.y);
        b = lineArmed ? lineSnap::snapDirection(AppSettings::instance(), start, r) : r;
        // One pressure along the whole line: a pen lifting at the release would otherwise
        // taper the line's far end.
        second = release;
        second.pressure = lineStartSample.pressure;
    } else if (lastStrokeEndValid) {
        a = QPointF(lastStrokeEndX, lastStrokeEndY); // a Shift-click joins the previous stroke
    }
    first.x = float(a.x());
    first.y = float(a.y());
    second.x = float(b.x());
    second.y = float(b.y());

    document->beginStroke(brushEngine, first);
    beginGpuStroke();
    if (a != b)
        document->continueStroke(brushEngine, second, view.zoom);
    settleAndCommitStroke();
    document->endStroke(brushEngine); // one "Brush Stroke" entry, with the statistics
    brushEngine.sampler = nullptr;

    lastStrokeEndX = float(b.x());
    lastStrokeEndY = float(b.y());
    lastStrokeEndValid = true;
    lineEngaged = false;
    lineMoved = false;
    emit strokeCompleted();
    update();
}

void CanvasWidget::paintStraightLineGuide() {
    if (!lineEngaged || !lineMoved)
        return;
    QPainter painter(this);
    painter.setClipRect(activePaneRect());
    painter.setRenderHint(QPainter::Antialiasing);
    QColor colour(128, 128, 128);
    if (!eraserMode) {
        const Colour c = brushEngine.colour;
        colour = QColor::fromRgbF(std::clamp(c.r, 0.0f, 1.0f), std::clamp(c.g, 0.0f, 1.0f),
                                  std::clamp(c.b, 0.0f, 1.0f));
    }
    const QPointF start(lineAnchor[0], lineAnchor[1]);
    const QPointF startView = canvasToView(start);
    if (lineArmed) {
        const int n = std::max(1, AppSettings::instance().lineSnapDirections());
        const double reach = 80.0 / std::max(double(view.zoom), 0.0001);
        QColor spoke = colour;
        spoke.setAlphaF(0.1f);
        painter.setPen(QPen(spoke, 2.0, Qt::SolidLine, Qt::RoundCap));
        for (int i = 0; i < n; ++i) {
            const double angle = double(i) * 2.0 * std::numbers::pi / double(n);
            const QPointF tip = start + QPointF(reach * std::cos(angle), reach * std::sin(angle));
            painter.drawLine(startView, canvasToView(tip));
        }
    }
    const QPointF endView = canvasToView(QPointF(lineEnd[0], lineEnd[1]));
    QColor body = colour;
    body.setAlphaF(0.45f);
    const double width = std::max(1.0, double(brushEngine.settings.size) * view.zoom);
    painter.setPen(QPen(body, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawLine(startView, endView);
    painter.setPen(QPen(QColor(255, 255, 255, 180), 1.0, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(startView, endView);
}

} // namespace vesk
