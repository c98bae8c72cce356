#pragma once

#include "core/colour.h"
#include "document/tiles/tile_key.h"

#include "commands/filter_dialog_run.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace vesk {

enum class AdjustmentType : uint8_t;
class Document;
class Filter;
class Layer;
class LayerFilterStacks;
class TiledCanvas;

// What the layer commands need of the window around them: the current document, the layer
// panel's selection, the stroke guard, messages, the filter stacks and the renderer's caches. The main
// window implements it; tests implement it over a bare document. Every call is made on the
// main thread. The defaults do nothing, so a host implements only what it has.
class LayerCommandHost {
public:
    virtual ~LayerCommandHost() = default;

    // The document the commands act on; null when none is current.
    virtual std::shared_ptr<Document> currentDocument() const = 0;
    // The layer indices of the layer panel's selected rows, in the panel's order; empty
    // without a panel.
    virtual std::vector<int> selectedLayerRows() const { return {}; }

    // True, after showing "<refusal> - finish the stroke first.", while the canvas has an
    // interaction in flight; the command then changes nothing.
    virtual bool refuseWhileStroking(const QString& /*refusal*/) { return false; }
    // In the status bar and as an on-canvas toast (empty fold key) for holdMs.
    virtual void showStatus(const QString& /*text*/, int /*holdMs*/) {}
    // "text" followed by " (key)" when the action id has a key bound, else text alone.
    virtual QString withShortcutHint(const QString& text, const QString& /*actionId*/) const { return text; }
    // The "canvas/newLayersHueBlending" setting.
    virtual bool newLayersHueBlending() const { return false; }

    // The non-destructive filter stacks of every open document's layers; null without any.
    virtual LayerFilterStacks* filterStacks() { return nullptr; }
    // Runs work with the canvas's OpenGL context current: destroying a filter may release
    // GPU objects.
    virtual void withGlContext(const std::function<void()>& work) { work(); }

    // Runs work, a pass over images that touches no widget and no part of a painting, and
    // returns once it is done. The window runs it on a thread of its own and goes on drawing,
    // with progress labelled label past a moment, while input waits; the default runs it here.
    virtual void runOnWorker(const QString& /*label*/, const std::function<void()>& work) { work(); }

    // --- The canvas widget's state
    virtual bool liquifyActive() const { return false; }
    // While a lasso-paint shape is being drawn: takes back its rubber-band point, then its last
    // placed point while more than one remains, and answers true. False when no shape is drawn.
    virtual bool trimLassoPaintShape() { return false; }
    // Ends a liquify session and commits pending transforms.
    virtual void finishActiveEdits() {}
    virtual Colour foregroundColour() const { return Colour{0.0f, 0.0f, 0.0f, 1.0f}; }
    virtual Colour backgroundColour() const { return Colour{1.0f, 1.0f, 1.0f, 1.0f}; }
    // Fills the selection, or the whole edit target, and records its own step.
    virtual void fillWithColour(Colour /*colour*/, bool /*preserveTransparency*/) {}

    // --- The renderer's caches after a change. The views follow the document's change
    // notice, which the history posts with every step; a command never refreshes a view.
    virtual void invalidateCanvas(const TiledCanvas* /*canvas*/) {}
    virtual void invalidateLayer(const Layer* /*layer*/) {}
    virtual void invalidateAll() {}

    // --- Adjustment, filter, selection and last-stroke commands
    // A modal information box with a short title.
    virtual void showInformation(const QString& /*title*/, const QString& /*text*/) {}
    // Whether the canvas edits the quick mask.
    virtual bool quickMaskActive() const { return false; }
    // The renderer forgets its copies of these tiles of one layer (or of the quick mask, by
    // its slot) and uploads them again.
    virtual void invalidateTiles(int /*slot*/, const std::vector<TileKey>& /*keys*/) {}
    // The adjustment editor on a layer, modal: mode 1 edits an adjustment layer and records
    // its own "Adjustment" step on accept; mode 0 previews on a temporary layer and records
    // nothing. Its "Add as Layer" button shows only when addAsLayer is given, which is set to
    // true only for an accepted dialog closed with that button. True when accepted; a rejected
    // dialog has put the layer's data, blend mode and visibility back.
    virtual bool runAdjustmentDialog(Layer* /*layer*/, int /*mode*/, bool* addAsLayer) {
        if (addAsLayer)
            *addAsLayer = false;
        return false;
    }
    // The quick-mask adjustments dialog for the type, modal; it records its own step.
    virtual void runQuickMaskAdjustDialog(AdjustmentType /*type*/) {}
    // The filter dialog on the request, modal, with its result (see FilterDialogOutcome).
    virtual FilterDialogOutcome runFilterDialog(FilterDialogRequest request);
    // The last destructive filter changed (null: none); the Last Filter entries follow it.
    virtual void lastFilterChanged(const std::shared_ptr<const Filter>& /*filter*/) {}
    // The Fade dialog, modal: preview(percent) for every change the user makes; true when
    // accepted, with the final percent.
    virtual bool runFadeDialog(const std::function<void(int percent)>& /*preview*/, int& /*percent*/) {
        return false;
    }
};

} // namespace vesk
