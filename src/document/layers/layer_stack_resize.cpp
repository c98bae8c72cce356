/*
 * Mirrors the layers of a stack, resamples their canvases to a new size and puts saved canvas
 * content back. Resampling flattens the stack into a list of pixel and mask canvases and takes it
 * in batches: snapshot, render to pictures, scale, load back. The snapshots undo a cancelled run
 * or go to the caller after a finished one. The stack's width and height change only once all
 * canvases are done. Flipping also moves text positions, with boxes from a provider that all
 * stacks share and that has to be set beforehand to be used.
 */
#include "core/parallel_for.h"
#include "document/canvas_flip.h"
#include "document/image_resize.h"
#include "document/layers/layer_canvas_ops.h"
#include "document/layers/layer_stack.h"
#include "settings/startup_facts.h"

#include <algorithm>

namespace vesk {

namespace {

// The static inside the function is built on first use, so setting the provider does not depend on
// the order in which other globals start.
LayerStack::TextBoxProvider& textBoxProvider() {
    static LayerStack::TextBoxProvider provider;
    return provider;
}

// Returns false when there is no box to work with, and the text position is then left alone.
// Without a provider the box is that of the layer's opaque pixels.
bool textBox(const Layer& layer, Rect& box) {
    if (const LayerStack::TextBoxProvider& provider = textBoxProvider())
        return provider(layer, box);
    box = layer.pixels->opaqueBounds();
    return !box.isEmpty();
}

struct ResampleItem {
    TiledCanvas* canvas;
    int32_t layer;
};

} // namespace

void LayerStack::setTextBoxProvider(TextBoxProvider provider) {
    textBoxProvider() = std::move(provider);
}

void LayerStack::flipAll(bool horizontal) {
    for (const LayerPtr& layer : layers) {
        if (layer->isTypeLayer()) {
            Rect box;
            // The box is read before the pixels are mirrored, since the fallback measures those
            // pixels. On a width of 100, a box at x 10 and 30 wide moves to 60, so text.x grows by
            // 100 - 30 - 20 = 50.
            if (textBox(*layer, box)) {
                // The box's mirror image: its left edge goes to width - (x + w), so the text
                // position moves by that difference.
                if (horizontal)
                    layer->text.x = float(width - box.width - 2 * box.x) + layer->text.x;
                else
                    layer->text.y = float(height - box.height - 2 * box.y) + layer->text.y;
            }
        }
        canvasflip::mirror(*layer->pixels, horizontal);
        if (layer->mask)
            canvasflip::mirror(*layer->mask, horizontal);
    }
}

bool LayerStack::resampleCanvas(int32_t newWidth, int32_t newHeight, int mode,
                                const std::function<bool(int done, int total)>& progress,
                                const std::function<void(const std::function<void()>& pass)>& runPass,
                                std::vector<imageresize::CanvasRollback>* before) {
    std::vector<ResampleItem> items;
    for (int32_t i = 0; i < count(); ++i) {
        Layer& layer = *layers[size_t(i)];
        items.push_back(ResampleItem{layer.pixels.get(), i});
        if (layer.mask)
            items.push_back(ResampleItem{layer.mask.get(), i});
    }
    const int threads = parallel::hardwareThreads();
    // The number of canvases held as pictures at once. The loop below steps by it, so it must be
    // at least 1.
    const int batch =
        imageresize::batchSize(imageresize::resampleBytesPerCanvas(width, height, newWidth, newHeight),
                               startupFacts().ramMB, threads);

    // The canvases done so far, as they were: the pass never writes into their old tiles, so
    // putting the maps back restores them exactly.
    std::vector<imageresize::CanvasRollback> rollback;
    auto rollBack = [&rollback]() {
        for (imageresize::CanvasRollback& r : rollback)
            r.canvas->restoreTiles(std::move(r.tiles), r.width, r.height);
    };

    for (size_t first = 0; first < items.size(); first += size_t(batch)) {
        // Asked once before each batch, so a cancel takes effect only between batches. Canvases
        // already loaded at the new size then get their old tiles and sizes back.
        if (progress && !progress(items[first].layer, count())) {
            rollBack();
            return false;
        }
        const size_t end = std::min(items.size(), first + size_t(batch));
        // Sized in full up front, so the pictures do not move while scalers work on them, and
        // declared outside the scalers' block, so they outlive them.
        std::vector<QImage> images(end - first);
        {
            // Each picture's resample starts as soon as it is made, while the next is made.
            imageresize::ImageScalers scalers(newWidth, newHeight, mode);
            for (size_t i = first; i < end; ++i) {
                TiledCanvas& canvas = *items[i].canvas;
                // Recorded before the canvas is changed, and for empty canvases too, because their
                // size changes as well.
                rollback.push_back(
                    imageresize::CanvasRollback{&canvas, canvas.tiles(), canvas.width(), canvas.height()});
                if (canvas.tileCount() > 0) {
                    images[i - first] = canvas.toImage();
                    scalers.start(images[i - first]);
                }
            }
            // The wait is handed to runPass so that the caller can decide how it is run. It has to
            // have finished before the pictures are loaded below.
            const auto scaled = [&] { scalers.wait(); };
            if (runPass)
                runPass(scaled);
            else
                scaled();
        }
        for (size_t i = first; i < end; ++i) {
            TiledCanvas& canvas = *items[i].canvas;
            // An empty canvas never got a picture, so it only takes the new size.
            if (!images[i - first].isNull())
                canvas.loadFromImage(images[i - first]);
            else
                canvas.resetEmpty(newWidth, newHeight);
        }
    }
    width = newWidth;
    height = newHeight;
    // The closing report; its answer is ignored, as the resample can no longer be cancelled.
    if (progress)
        progress(count(), count());
    if (before)
        *before = std::move(rollback);
    return true;
}

// Matches saved layers to present ones by position, so the counts must agree. A null entry leaves
// its layer untouched.
bool LayerStack::restoreCanvases(const std::vector<LayerPtr>& saved, int32_t newWidth, int32_t newHeight) {
    if (saved.size() != layers.size())
        return false;
    for (size_t i = 0; i < saved.size(); ++i) {
        const Layer* source = saved[i].get();
        Layer& layer = *layers[i];
        if (!source)
            continue;
        copyCanvasContent(*source->pixels, *layer.pixels);
        if (source->mask) {
            if (!layer.mask) {
                layer.mask = std::make_unique<TiledCanvas>(source->mask->width(), source->mask->height(),
                                                           source->mask->tileSize(), source->mask->format());
                if (layer.pageable)
                    layer.mask->setPageable(true);
                // The enabled switch is copied only with a newly made mask; a mask the layer
                // already has keeps its own.
                layer.maskEnabled = source->maskEnabled;
            }
            copyCanvasContent(*source->mask, *layer.mask);
        } else if (layer.mask) {
            layer.dropMask();
        }
    }
    width = newWidth;
    height = newHeight;
    return true;
}

} // namespace vesk
