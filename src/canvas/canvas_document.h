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
    CanvasLimits limits;
    ViewStatistics stats;

    // Copies width, height, layers, shape, paper, wrap-around, dimming and the challenge
    // limits from `source`; nothing without one.
    void syncFromSource();
};

// A new view of a painting, filled from it; null for a null painting.
std::shared_ptr<CanvasDocument> canvasDocumentFor(const std::shared_ptr<Document>& document);

// The lifetime record of the view counters (the statistics store takes it over).
ViewStatistics& lifetimeViewStatistics();

} // namespace vesk
