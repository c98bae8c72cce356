/*
 * Fills a canvas view from its painting. Size, layers, shape and paper are copies that go stale
 * until syncFromSource runs again, while limits and statistics are looked up through source on
 * each call and need no refresh.
 */
#include "canvas/canvas_document.h"

#include "document/document.h"

namespace vesk {

const LimitedMode& CanvasDocument::limitedMode() const {
    return source ? source->limits : limits;
}

PaintStats& CanvasDocument::statistics() {
    return source ? source->stats : stats;
}

void CanvasDocument::syncFromSource() {
    if (!source)
        return;
    // Without a source the fields stay as they were, which keeps hand-filled views intact.
    const Document& doc = *source;
    width = doc.layers->width;
    height = doc.layers->height;
    // Shares ownership with the painting, so the stack lives while either holds it.
    layers = std::shared_ptr<LayerStack>(source, doc.layers.get());
    shape = doc.canvasShape;
    paper = doc.backgroundColour;
    seamless = doc.wrapAround;
    neighbourDimming = doc.wrapRepeatDim;
}

std::shared_ptr<CanvasDocument> canvasDocumentFor(const std::shared_ptr<Document>& document) {
    if (!document)
        return nullptr;
    auto view = std::make_shared<CanvasDocument>();
    view->source = document;
    view->syncFromSource();
    return view;
}

} // namespace vesk
