/*
 * Copies a layer's editable properties into a standalone record and back again, one plain
 * assignment per field, so that a record taken earlier returns the layer to those settings.
 */
#include "document/layers/layer_properties.h"

#include "document/layers/layer.h"

namespace vesk {

LayerProperties layerPropertiesOf(const Layer& layer) {
    LayerProperties p;
    p.name = layer.name;
    p.opacity = layer.opacity;
    p.blendMode = layer.blendMode;
    p.hueBlend = layer.hueBlend;
    p.blendIf = layer.blendIf;
    p.visible = layer.visible;
    p.locked = layer.locked;
    p.alphaLock = layer.alphaLock;
    p.clipped = layer.clipped;
    p.passThrough = layer.passThrough;
    p.maskEnabled = layer.maskEnabled;
    p.colourTag = layer.colourTag;
    return p;
}

// This list has to mirror the one in layerPropertiesOf: a field read there but not written here
// would keep its newer value when an old record is put back.
void writeLayerProperties(Layer& layer, const LayerProperties& p) {
    layer.name = p.name;
    layer.opacity = p.opacity;
    layer.blendMode = p.blendMode;
    layer.hueBlend = p.hueBlend;
    layer.blendIf = p.blendIf;
    layer.visible = p.visible;
    layer.locked = p.locked;
    layer.alphaLock = p.alphaLock;
    layer.clipped = p.clipped;
    layer.passThrough = p.passThrough;
    layer.maskEnabled = p.maskEnabled;
    layer.colourTag = p.colourTag;
}

} // namespace vesk
