#pragma once

#include <cstdint>
#include <memory>

#include "core/colour.h"
#include "core/core_types.h"
#include "document/document_stats.h"

namespace vesk {

class Document;
class LayerStack;

// What the canvas widget reads of an open painting: a view of one Document, made by
// canvasDocumentFor and refreshed by syncFromSource after the painting's size, shape,
// paper or wrap-around changed. The widget holds it by shared pointer; `source` keeps the
// painting alive as long as the view is shown. Tests may fill the fields by hand and leave
// `source` empty. Main thread only.
struct CanvasDocument {
    // The painting shown; null for hand-made views. With one attached, brush strokes run
    // through its stroke calls (before-images, buffered commit, one undo entry) and
    // `layers` is its own stack.
    std::shared_ptr<Document> source;
    int32_t width = 0;
    int32_t height = 0;
    std::shared_ptr<LayerStack> layers; // null until the layer stack is wired to the renderer
    CanvasShape shape = CanvasShape::Rectangle;
    Colour paper{1.0f, 1.0f, 1.0f, 1.0f};
    bool seamless = false;         // wrap-around view
    float neighbourDimming = 0.0f; // opacity of the dimming over the eight seamless neighbours
    // A hand-made view's own challenge record and statistics; a view of a painting uses the
    // painting's (limitedMode, statistics).
    LimitedMode limits;
    PaintStats stats;

    // The record the canvas obeys and the statistics it counts into: the painting's own, so
    // its stroke timer and stroke count are the ones tested.
    const LimitedMode& limitedMode() const;
    PaintStats& statistics();

    // Copies width, height, layers, shape, paper, wrap-around and dimming from `source`;
    // nothing without one.
    void syncFromSource();
};

// A new view of a painting, filled from it; null for a null painting.
std::shared_ptr<CanvasDocument> canvasDocumentFor(const std::shared_ptr<Document>& document);

} // namespace vesk
