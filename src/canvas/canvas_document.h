#pragma once

#include <cstdint>
#include <memory>

#include "core/colour.h"
#include "core/core_types.h"

namespace vesk {

class Document;
class LayerStack;

// The challenge-mode restrictions that the view reads, with the time test canvas
// operations consult before they change the view or the painting.
struct CanvasLimits {
    bool blockFlipView = false;
    bool blockPan = false;
    bool blockZoom = false;
    bool limitTime = false;
    int32_t timeLimitSeconds = 0;
    int64_t timerStartMs = 0; // steady clock milliseconds; 0 until the first stroke starts the timer

    // True when the limit is on, the timer has started and no whole second of the limit is left.
    bool isTimeUp(int64_t nowMs) const;
    bool isTimeUp() const; // against the steady clock now
};

// View counters of the painting statistics, kept per document and over the lifetime.
struct ViewStatistics {
    double rotationDegrees = 0.0;
    int64_t viewFlips = 0;
};

// What the canvas widget reads of an open painting. A stand-in for the document model
// until the document object exists: the widget holds it by shared pointer exactly as it
// will hold the document, and every field here maps onto one the document will carry
// (the layer stack's size, the shape, the paper colour, the seamless view, the
// challenge record and the statistics record). Main thread only.
struct CanvasDocument {
    int32_t width = 0;
    int32_t height = 0;
    std::shared_ptr<LayerStack> layers; // null until the layer stack is wired to the renderer
    CanvasShape shape = CanvasShape::Rectangle;
    Colour paper{1.0f, 1.0f, 1.0f, 1.0f};
    bool seamless = false;         // wrap-around view
    float neighbourDimming = 0.0f; // opacity of the dimming over the eight seamless neighbours
    CanvasLimits limits;
    ViewStatistics stats;
    // The painting this view shows, when one is attached: brush strokes then run through its
    // stroke calls (before-images, buffered commit, one undo entry) instead of painting the
    // active layer directly. `layers` is then the document's own stack.
    std::shared_ptr<Document> document;
};

// A view of a painting: its size, layer stack (shared with the document, which it keeps
// alive), shape, paper and wrap-around, with the document attached for strokes.
std::shared_ptr<CanvasDocument> canvasDocumentFor(const std::shared_ptr<Document>& document);

// The lifetime record of the view counters (the statistics store takes it over).
ViewStatistics& lifetimeViewStatistics();

} // namespace vesk
