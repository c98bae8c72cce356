#include "canvas/canvas_document.h"

#include "document/document.h"

#include <chrono>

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

void CanvasDocument::syncFromSource() {
    if (!source)
        return;
    const Document& doc = *source;
    width = doc.layers->width;
    height = doc.layers->height;
    // Shares ownership with the painting, so the stack lives while either holds it.
    layers = std::shared_ptr<LayerStack>(source, doc.layers.get());
    shape = doc.canvasShape;
    paper = doc.backgroundColour;
    seamless = doc.wrapAround;
    neighbourDimming = doc.wrapRepeatDim;
    limits.blockFlipView = doc.limits.blockFlipView;
    limits.blockPan = doc.limits.blockPan;
    limits.blockZoom = doc.limits.blockZoom;
    limits.limitTime = doc.limits.limitTime;
    limits.timeLimitSeconds = doc.limits.timeLimitSeconds;
    limits.timerStartMs = doc.limits.timerStartMs;
}

std::shared_ptr<CanvasDocument> canvasDocumentFor(const std::shared_ptr<Document>& document) {
    if (!document)
        return nullptr;
    auto view = std::make_shared<CanvasDocument>();
    view->source = document;
    view->syncFromSource();
    return view;
}

ViewStatistics& lifetimeViewStatistics() {
    static ViewStatistics stats;
    return stats;
}

} // namespace vesk
