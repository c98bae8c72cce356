#pragma once

#include "commands/layer_command_host.h"
#include "core/blend_mode.h"
#include "core/core_types.h"
#include "document/layers/adjustment_data.h"
#include "document/tiles/tile_record.h"

#include <QImage>

#include <memory>
#include <vector>

namespace vesk {

struct BakedAdjustment;
class Layer;

// The adjustment commands: new adjustment layers, editing the active one, and the Image
// menu's adjustments, which act on the quick mask while it is on and otherwise destructively
// on the active layer's pixels through a temporary clipped adjustment layer the editor
// previews on (which the editor's "Add as Layer" keeps instead). Main thread only.
class AdjustmentCommands {
public:
    explicit AdjustmentCommands(LayerCommandHost& host) : host_(host) {}

    void onNewAdjustmentLayer(AdjustmentType type);
    void editActiveAdjustment();
    void onAdjustmentMenuItem(AdjustmentType type);
    void onDestructiveAdjustment(AdjustmentType type);
    // After the editor of onDestructiveAdjustment closed: keeps the temporary layer as an
    // adjustment layer, or removes it and, when accepted, bakes its adjustment into target's
    // pixels within rect (snaps and source are those pixels from before). previewKept: the
    // target already holds that bake, written by the preview, and only the step is recorded.
    // The bake runs through the host's worker.
    void finishDestructiveAdjustment(bool ok, bool addAsLayer, AdjustmentType type, int targetIdx,
                                     const std::shared_ptr<Layer>& target,
                                     const std::shared_ptr<Layer>& adjLayer, Rect rect,
                                     std::vector<TileRecord> snaps, const QImage& source,
                                     bool previewKept = false);

    // While the editor of onDestructiveAdjustment is open: puts the target's pixels back as
    // they were and, when show is set, writes over them what OK will bake with the temporary
    // layer's current settings (through the selection). Nothing when no such editor is open.
    void refreshDestructivePreview(bool show);
    bool destructivePreviewActive() const { return preview_.target != nullptr; }

    // The pixels of source (straight RGBA8) with the adjustment composited over each, by the
    // blend mode and opacity; fully transparent pixels come back unchanged. Rows go to all
    // threads; each pixel's result depends on nothing but its own bytes and place.
    static QImage bakeAdjustment(const QImage& source, const AdjustmentData& data, BlendMode mode,
                                 float opacity);

private:
    // One row of bakeAdjustment: width pixels of s into d, row y of the image.
    static void bakeRow(const uchar* s, uchar* d, int width, int y, const BakedAdjustment& baked,
                        BlendMode mode, float opacity);

    // The destructive road's preview: the temporary layer is hidden from every compositor (it
    // would adjust the layers below the target too) and the target shows OK's bake instead.
    struct DestructivePreview {
        std::shared_ptr<Layer> target;
        std::shared_ptr<Layer> adjLayer;
        Rect rect;
        const std::vector<TileRecord>* snaps = nullptr;
        const QImage* source = nullptr;
        bool written = false;
        // What the written preview was baked with: an OK with the same settings keeps it as
        // its result instead of baking the layer a second time.
        AdjustmentData writtenData;
        BlendMode writtenMode = BlendMode::Normal;
        float writtenOpacity = 1.0f;
    };
    // The written preview is what OK would bake with the temporary layer as it stands.
    bool previewMatchesLayer() const;
    void restorePreviewedPixels();

    LayerCommandHost& host_;
    DestructivePreview preview_;
};

} // namespace vesk
