#pragma once

#include "document/layers/fill_data.h"

#include <QString>

#include <memory>

namespace vesk {

class Layer;
class LayerCommandHost;

// The fill layer commands that need no dialog: creating a fill layer, recording an edit of
// one, and turning one into ordinary pixels. Each change is one history step. Stateless over
// the host; main thread.
class FillLayerCommands {
public:
    explicit FillLayerCommands(LayerCommandHost& host) : host_(host) {}

    // "Colour Fill", "Gradient Fill", else "Fill".
    static QString kindName(FillKind kind);

    // A new fill made from the current colours: the foreground for a solid fill, foreground
    // to background stops for a gradient.
    FillData newFill(FillKind kind) const;

    // Inserts a fill layer holding fd above the active layer, made active, with one
    // "<kind> Layer" step and the statistics. No stroke refusal and no challenge check here:
    // the callers make those. Null without a current document.
    std::shared_ptr<Layer> insertFillLayer(const FillData& fd);

    // One "Edit <kind>" step for a fill edited from before to after (the layer already holds
    // after); nothing when the two are equal. True when a step was pushed.
    bool recordFillEdit(const std::shared_ptr<Layer>& layer, int layerIndex, const FillData& before,
                        const FillData& after);

    // The active fill layer becomes ordinary pixels with one "Rasterise <kind>" step. Shows
    // "Select a fill layer first." when the active layer is no fill layer.
    void rasteriseFill();

private:
    LayerCommandHost& host_;
};

} // namespace vesk
