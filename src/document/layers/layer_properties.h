#pragma once

#include "core/blend_if_data.h"
#include "core/blend_mode.h"

#include <QColor>

#include <string>

namespace vesk {

class Layer;

// A layer's own properties, as the layer properties dialog edits them and a properties
// history step restores them. Copies are plain value copies (the blend-if custom channels
// included).
struct LayerProperties {
    std::string name; // UTF-8
    float opacity = 1.0f;
    BlendMode blendMode = BlendMode::Normal;
    float hueBlend = 0.0f;
    BlendIfData blendIf;
    bool visible = true;
    bool locked = false;
    bool alphaLock = false;
    bool clipped = false;
    bool passThrough = true;
    bool maskEnabled = true;
    QColor colourTag; // invalid: no tag

    bool operator==(const LayerProperties&) const = default;
};

// The layer's twelve properties as one record, and the record written back into a layer (all
// twelve together; nothing else of the layer changes).
LayerProperties layerPropertiesOf(const Layer& layer);
void writeLayerProperties(Layer& layer, const LayerProperties& props);

} // namespace vesk
