#include "canvas/canvas_document.h"

#include <chrono>

#include "document/document.h"

namespace vesk {

bool CanvasLimits::isTimeUp(int64_t nowMs) const {
    if (!limitTime || timerStartMs == 0)
        return false;
    const int64_t elapsedSeconds = (nowMs - timerStartMs) / 1000;
    return int64_t(timeLimitSeconds) - elapsedSeconds <= 0;
}

bool CanvasLimits::isTimeUp() const {
    using namespace std::chrono;
    return isTimeUp(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

std::shared_ptr<CanvasDocument> canvasDocumentFor(const std::shared_ptr<Document>& document) {
    if (!document || !document->layers)
        return nullptr;
    auto view = std::make_shared<CanvasDocument>();
    view->width = document->width();
    view->height = document->height();
    // Aliasing: the view's stack pointer owns a share of the document, not of the stack.
    view->layers = std::shared_ptr<LayerStack>(document, document->layers.get());
    view->shape = document->canvasShape;
    view->paper = document->backgroundColour;
    view->seamless = document->wrapAround;
    view->neighbourDimming = document->wrapRepeatDim;
    view->document = document;
    return view;
}

ViewStatistics& lifetimeViewStatistics() {
    static ViewStatistics stats;
    return stats;
}

} // namespace vesk
