#pragma once

#include "document/layers/layer_properties.h"

namespace vesk {

class Layer;

// The undoable properties of one layer, taken before and after a property command. Holds
// neither pixels, nor the mask canvas, nor adjustment, type or fill data, nor the layer kind.
// The history keeps it as the LayerProperties it is.
struct LayerPropsSnapshot : LayerProperties {
    LayerPropsSnapshot() = default;
    explicit LayerPropsSnapshot(const Layer& layer);
    LayerPropsSnapshot(const LayerProperties& properties) : LayerProperties(properties) {}

    // Writes every field back into the layer (undo and redo of a property step).
    void applyTo(Layer& layer) const;
};

} // namespace vesk
