/*
 * Stores the canvas documents to preload, and maps the active pane's rectangle back to canvas
 * coordinates by undoing pan, zoom and mirroring.
 */
#include "canvas/canvas_widget.h"

#include <algorithm>

namespace vesk {

void CanvasWidget::setPreloadedPages(std::vector<std::shared_ptr<Document>> documents) {
    std::vector<std::shared_ptr<CanvasDocument>> views;
    views.reserve(documents.size());
    // A document that yields no canvas document is skipped, so the stored list can be shorter than
    // the one passed in.
    for (std::shared_ptr<Document>& document : documents)
        if (auto view = canvasDocumentFor(document))
            views.push_back(std::move(view));
    preloadedDocuments = std::move(views);
    warmIndex = 0;
    if (!preloadedDocuments.empty())
        update();
}

QRectF CanvasWidget::visibleCanvasRect() const {
    if (!currentDocument || activePane < 0 || activePane >= int(panes.size()))
        return QRectF();
    const QRect& r = panes[size_t(activePane)].rect;
    const double zoom = std::max(double(view.zoom), double(ViewTransform::kMinZoom));
    double left = (r.left() - view.panX) / zoom;
    double right = (r.right() + 1 - view.panX) / zoom;
    const double top = (r.top() - view.panY) / zoom;
    const double bottom = (r.bottom() + 1 - view.panY) / zoom;
    // Mirroring reflects about the centre and swaps the edges, keeping left below right: with
    // width 100, a span of 10 to 30 becomes 70 to 90.
    if (view.mirrored) {
        const double c = currentDocument->width / 2.0;
        const double mirroredLeft = c - (right - c);
        right = c - (left - c);
        left = mirroredLeft;
    }
    return QRectF(left, top, right - left, bottom - top);
}

} // namespace vesk
