#include "commands/layer_props_snapshot.h"

#include "document/layers/layer.h"

namespace vesk {

LayerPropsSnapshot::LayerPropsSnapshot(const Layer& layer) {
    name = layer.name;
    opacity = layer.opacity;
    blendMode = layer.blendMode;
    hueBlend = layer.hueBlend;
    blendIf = layer.blendIf;
    visible = layer.visible;
    locked = layer.locked;
    alphaLock = layer.alphaLock;
    clipped = layer.clipped;
    passThrough = layer.passThrough;
    maskEnabled = layer.maskEnabled;
    colourTag = layer.colourTag;
}

void LayerPropsSnapshot::applyTo(Layer& layer) const {
    layer.name = name;
    layer.opacity = opacity;
    layer.blendMode = blendMode;
    layer.hueBlend = hueBlend;
    layer.blendIf = blendIf;
    layer.visible = visible;
    layer.locked = locked;
    layer.alphaLock = alphaLock;
    layer.clipped = clipped;
    layer.passThrough = passThrough;
    layer.maskEnabled = maskEnabled;
    layer.colourTag = colourTag;
}

} // namespace vesk
