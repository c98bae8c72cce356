#include "commands/adjustment_commands.h"

#include "commands/pixel_step.h"
#include "core/compositing.h"
#include "core/parallel_for.h"
#include "document/document.h"
#include "document/document_stats.h"
#include "document/layers/baked_adjustment.h"
#include "document/layers/layer.h"
#include "document/layers/layer_canvas_ops.h"
#include "document/layers/layer_stack.h"

#include <algorithm>

namespace vesk {

namespace {

constexpr float kLayerOneCoatBand = 0.04f;

std::string layerLabel(AdjustmentType type) {
    return std::string(adjustmentTypeName(type)) + " Layer";
}

uint8_t toByte(float v) {
    return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

} // namespace

void AdjustmentCommands::onNewAdjustmentLayer(AdjustmentType type) {
    const std::shared_ptr<Document> doc = host_.currentDocument();
    if (!doc)
        return;
    LayerStack& stack = *doc->layers;
    const int activeBefore = stack.activeIndex;
    const LayerPtr layer = stack.addAdjustmentLayer(type, std::string());
    doc->history->pushLayerInsert(layerLabel(type), stack.activeIndex, layer->duplicate(), activeBefore,
                                  stack.activeIndex);
    addStat(&doc->stats, &PaintStats::layersCreated);
    addStat(&doc->stats, &PaintStats::adjustmentLayers);
    host_.invalidateAll();
    doc->modified = true;
    // A cancelled editor keeps the new layer with its defaults.
    editActiveAdjustment();
}

void AdjustmentCommands::editActiveAdjustment() {
    const std::shared_ptr<Document> doc = host_.currentDocument();
    if (!doc)
        return;
    const LayerStack& stack = *doc->layers;
    const LayerPtr layer = stack.contains(stack.activeIndex) ? stack.activeLayer() : nullptr;
    if (!layer || !layer->isAdjustmentLayer()) {
        host_.showInformation(
            QStringLiteral("Adjustment Layer"),
            QStringLiteral("Select an adjustment layer first, then choose Edit Adjustment."));
        return;
    }
    host_.runAdjustmentDialog(layer.get(), 1, nullptr);
}

void AdjustmentCommands::onAdjustmentMenuItem(AdjustmentType type) {
    if (!host_.currentDocument())
        return;
    if (host_.quickMaskActive()) {
        host_.runQuickMaskAdjustDialog(type);
        return;
    }
    onDestructiveAdjustment(type);
}

void AdjustmentCommands::onDestructiveAdjustment(AdjustmentType type) {
    const std::shared_ptr<Document> doc = host_.currentDocument();
    if (!doc)
        return;
    LayerStack& stack = *doc->layers;
    const LayerPtr target = stack.contains(stack.activeIndex) ? stack.activeLayer() : nullptr;
    if (!target || target->locked) {
        host_.showStatus(QStringLiteral("Layer is locked."), 2500);
        return;
    }
    if (target->isAdjustmentLayer()) {
        host_.showInformation(
            QStringLiteral("Adjustments"),
            QStringLiteral("The active layer is an adjustment layer, which has no pixels to "
                           "adjust. Select a normal layer, or use Edit Adjustment for this one."));
        return;
    }
    if (doc->limits.isTimeUp())
        return;
    const int targetIdx = stack.activeIndex;
    const Rect rect = doc->selectionBounds();
    std::vector<TileRecord> snaps = target->pixels->snapshotRect(rect);
    const QImage source = target->pixels->copyRectToImage(rect);

    // The editor edits a clipped adjustment layer over the target, masked to the selection,
    // which "Add as Layer" keeps. While the editor runs the layer stays hidden and the target
    // itself shows what OK will bake (refreshDestructivePreview).
    const LayerPtr adjLayer = stack.addAdjustmentLayer(type, std::string());
    adjLayer->clipped = true;
    adjLayer->visible = false;
    if (doc->hasSelection()) {
        const Selection& sel = *doc->selection;
        adjLayer->setMaskFromSelection(CoverageMask{sel.mask().data(), sel.width(), sel.height()},
                                       sel.bounds());
    }
    host_.invalidateAll();
    doc->postChange(DocumentChange::Pixels);

    bool addAsLayer = false;
    preview_ = DestructivePreview{};
    preview_.target = target;
    preview_.adjLayer = adjLayer;
    preview_.rect = rect;
    preview_.snaps = &snaps;
    preview_.source = &source;
    const bool ok = host_.runAdjustmentDialog(adjLayer.get(), 0, &addAsLayer);
    // A preview of the settings as they stand is OK's bake already.
    const bool keep = ok && !addAsLayer && previewMatchesLayer() && doc->layers->indexOf(target.get()) >= 0;
    if (!keep)
        restorePreviewedPixels();
    preview_ = DestructivePreview{};
    finishDestructiveAdjustment(ok, addAsLayer, type, targetIdx, target, adjLayer, rect, std::move(snaps),
                                source, keep);
}

void AdjustmentCommands::finishDestructiveAdjustment(bool ok, bool addAsLayer, AdjustmentType type,
                                                     int targetIdx, const std::shared_ptr<Layer>& target,
                                                     const std::shared_ptr<Layer>& adjLayer, Rect rect,
                                                     std::vector<TileRecord> snaps, const QImage& source,
                                                     bool previewKept) {
    const std::shared_ptr<Document> doc = host_.currentDocument();
    if (!doc || !target || !adjLayer)
        return;
    LayerStack& stack = *doc->layers;
    const int b = stack.indexOf(adjLayer.get());

    if (ok && addAsLayer && adjLayer->adjustment.type != AdjustmentType::None && b >= 0) {
        adjLayer->clipped = false;
        adjLayer->visible = true;
        if (adjLayer->mask)
            addStat(&doc->stats, &PaintStats::layerMasksMade);
        stack.setActiveIndex(b);
        doc->history->pushLayerInsert(layerLabel(adjLayer->adjustment.type), b, adjLayer->duplicate(),
                                      targetIdx, b);
        addStat(&doc->stats, &PaintStats::layersCreated);
        host_.invalidateAll();
        doc->modified = true;
        host_.showStatus(adjLayer->mask
                             ? QStringLiteral("Added as an adjustment layer, masked to your selection")
                             : QStringLiteral("Added as an adjustment layer - its settings stay editable."),
                         3000);
        return;
    }

    const AdjustmentData data = adjLayer->adjustment;
    const BlendMode mode = adjLayer->blendMode;
    const float opacity = adjLayer->opacity;
    if (b >= 0 && stack.count() >= 2)
        stack.removeAt(b);
    const int active = std::min(targetIdx, stack.count() - 1);
    if (stack.contains(active))
        stack.setActiveIndex(active);

    // The target may have left the stack while the editor ran; its pixels are then no one's.
    const int targetNow = stack.indexOf(target.get());
    if (ok && data.type != AdjustmentType::None && targetNow >= 0 && !source.isNull()) {
        if (!previewKept) {
            QImage result;
            host_.runOnWorker(
                QStringLiteral("Applying %1...").arg(QString::fromUtf8(adjustmentTypeName(data.type))),
                [&] { result = bakeAdjustment(source, data, mode, opacity); });
            if (doc->hasSelection()) {
                const Selection& sel = *doc->selection;
                const CoverageMask mask{sel.mask().data(), sel.width(), sel.height()};
                target->pixels->writeImage(rect, result, &mask);
            } else {
                target->pixels->writeImage(rect, result);
            }
            target->pixels->touchAllTiles();
            // The renderer sees the written tiles by their revisions; only the layer's proxy
            // is rebuilt whole. A kept preview's proxy was rebuilt as it was written.
            host_.invalidateLayer(target.get());
        }
        pushPixelStep(*doc, adjustmentTypeName(data.type), targetNow, std::move(snaps));
        doc->modified = true;
        // The editor's layer was hidden and drew nothing: no cache holds anything of it, and
        // dropping them all would upload every layer of the painting again.
        doc->postChange(DocumentChange::LayerStructure | DocumentChange::Pixels);
        return;
    }
    // Labels follow the kept data: the editor may have switched the type it opened with.
    (void)type;
    host_.invalidateAll();
    // The editor's own layer went without a step of its own.
    doc->postChange(DocumentChange::LayerStructure | DocumentChange::Pixels);
}

void AdjustmentCommands::refreshDestructivePreview(bool show) {
    const std::shared_ptr<Document> doc = host_.currentDocument();
    if (!doc || !preview_.target || !preview_.adjLayer || !preview_.snaps || !preview_.source)
        return;
    if (doc->layers->indexOf(preview_.target.get()) < 0)
        return;
    restorePreviewedPixels();
    const AdjustmentData& data = preview_.adjLayer->adjustment;
    if (show && data.type != AdjustmentType::None && !preview_.source->isNull()) {
        const QImage result =
            bakeAdjustment(*preview_.source, data, preview_.adjLayer->blendMode, preview_.adjLayer->opacity);
        TiledCanvas& pixels = *preview_.target->pixels;
        if (doc->hasSelection()) {
            const Selection& sel = *doc->selection;
            const CoverageMask mask{sel.mask().data(), sel.width(), sel.height()};
            pixels.writeImage(preview_.rect, result, &mask);
        } else {
            pixels.writeImage(preview_.rect, result);
        }
        pixels.touchAllTiles();
        preview_.written = true;
        preview_.writtenData = data;
        preview_.writtenMode = preview_.adjLayer->blendMode;
        preview_.writtenOpacity = preview_.adjLayer->opacity;
    }
    host_.invalidateLayer(preview_.target.get());
    doc->postChange(DocumentChange::Pixels);
}

bool AdjustmentCommands::previewMatchesLayer() const {
    return preview_.written && preview_.adjLayer && preview_.writtenData == preview_.adjLayer->adjustment &&
           preview_.writtenMode == preview_.adjLayer->blendMode &&
           preview_.writtenOpacity == preview_.adjLayer->opacity;
}

void AdjustmentCommands::restorePreviewedPixels() {
    if (!preview_.written || !preview_.target || !preview_.snaps)
        return;
    restoreTileSnapshots(*preview_.target->pixels, *preview_.snaps);
    preview_.target->pixels->touchAllTiles();
    preview_.written = false;
    host_.invalidateLayer(preview_.target.get());
}

QImage AdjustmentCommands::bakeAdjustment(const QImage& source, const AdjustmentData& data, BlendMode mode,
                                          float opacity) {
    const QImage src =
        source.format() == QImage::Format_RGBA8888 ? source : source.convertToFormat(QImage::Format_RGBA8888);
    QImage out(src.size(), QImage::Format_RGBA8888);
    if (out.isNull())
        return out;
    const BakedAdjustment baked = compileAdjustment(data);
    // Row pointers taken here: scanLine on the workers would each ask the image to detach.
    const uchar* srcBits = src.constBits();
    uchar* outBits = out.bits();
    const qsizetype srcStride = src.bytesPerLine(), outStride = out.bytesPerLine();
    const int width = src.width();
    parallel::forChunks(src.height(), 0, 16, [&](int64_t begin, int64_t end) {
        for (int64_t y = begin; y < end; ++y) {
            const uchar* s = srcBits + y * srcStride;
            uchar* d = outBits + y * outStride;
            bakeRow(s, d, width, int(y), baked, mode, opacity);
        }
    });
    return out;
}

void AdjustmentCommands::bakeRow(const uchar* s, uchar* d, int width, int y, const BakedAdjustment& baked,
                                 BlendMode mode, float opacity) {
    {
        for (int x = 0; x < width; ++x, s += 4, d += 4) {
            if (s[3] == 0) {
                std::copy(s, s + 4, d);
                continue;
            }
            const Colour c{float(s[0]) / 255.0f, float(s[1]) / 255.0f, float(s[2]) / 255.0f,
                           float(s[3]) / 255.0f};
            // The blend mode and opacity mix the adjusted colour with the source's colour, both
            // taken whole; the pixel keeps its own coverage. Laying the adjusted pixel over the
            // translucent source instead would count its alpha twice and thicken every soft edge.
            const Colour opaque{c.r, c.g, c.b, 1.0f};
            Colour a = applyBakedAdjustment(baked, opaque, true, x, y);
            a.a = 1.0f;
            const Colour r = compositePixel(mode, a, opaque, opacity, 0.0f, kLayerOneCoatBand);
            d[0] = toByte(r.r);
            d[1] = toByte(r.g);
            d[2] = toByte(r.b);
            d[3] = s[3];
        }
    }
}

} // namespace vesk
