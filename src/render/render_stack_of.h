#pragma once

#include "render/render_stack.h"

namespace vesk {

class LayerStack;

// The renderer's view of a document's layer stack: one entry per layer with what the frame
// reads. Cheap (no pixels are copied); build it for every frame, as visibility and order
// change between frames. The stack must outlive the frame that draws the result.
RenderStack renderStackOf(const LayerStack& stack);

} // namespace vesk
