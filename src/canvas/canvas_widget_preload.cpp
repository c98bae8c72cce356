#include "canvas/canvas_widget.h"

namespace vesk {

void CanvasWidget::setPreloadedPages(std::vector<std::shared_ptr<Document>> documents) {
    std::vector<std::shared_ptr<CanvasDocument>> views;
    views.reserve(documents.size());
    for (std::shared_ptr<Document>& document : documents)
        if (auto view = canvasDocumentFor(document))
            views.push_back(std::move(view));
    preloadedDocuments = std::move(views);
    warmIndex = 0;
    if (!preloadedDocuments.empty())
        update();
}

} // namespace vesk
