#pragma once

#include "document/layers/layer_stack.h"
#include "document/selection/magic_wand.h"

#include <cstdint>
#include <vector>

// The magic wand on a layer stack: what Document::magicWandSelect runs. Main thread only.
namespace vesk::magicwand {

// Without sampleAll, the active layer's pixels alone at weight 1 (none when there is no
// active layer). With it, every layer bottom to top that is visible by its own flag and whose
// opacity is above 0.001, weighted by that opacity; kind, blend mode, clipping and masks do
// not count.
std::vector<WandSource> sourcesFor(const LayerStack& stack, bool sampleAll);

// A click on the stack, combined into the selection by mode with the canvas's round clip.
// False, changing nothing, when the point (truncated toward zero) lies outside the canvas or
// the stack has no active layer.
bool selectOnStack(const LayerStack& stack, Selection& selection, const std::vector<uint8_t>& shapeClip,
                   float x, float y, int tolerance, int range, bool contiguous, bool sampleAll,
                   SelectionMode mode, const WandThreading& threading = {});

} // namespace vesk::magicwand
