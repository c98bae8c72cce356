#pragma once

#include "filters/filter.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vesk {

class Layer;

// One entry of a layer's filter stack in the form documents store it. Debt: the filter
// objects belong to the filters subsystem; the writer takes their fields through a provider
// and the reader hands them back as StoredLayerFilter, for that subsystem to rebuild.
struct WipFilterEntry {
    bool hasFilter = true; // false: the stack slot holds no filter object
    bool enabled = true;
    std::string id;
    std::vector<std::pair<std::string, float>> parameters; // label, value
    std::string texturePath;                               // empty unless the filter uses a texture
    bool followsCanvasRotation = true;
};

// The filter stack of a layer, in stack order; empty for a layer without filters. Called on
// the main thread while a snapshot is built.
using WipFilterProvider = std::function<std::vector<WipFilterEntry>(const Layer&)>;

// A filter-stack entry as read, in file order, with the layer it belongs to (null when the
// stored layer has no match).
struct StoredLayerFilter {
    std::shared_ptr<Layer> layer;
    std::string id;
    std::vector<FilterPresetParam> parameters; // in stored order
    std::string texturePath;
    bool followsCanvasRotation = true;
    bool enabled = true;
};

} // namespace vesk
