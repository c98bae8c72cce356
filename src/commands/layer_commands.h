#pragma once

#include "commands/layer_command_host.h"
#include "commands/layer_props_snapshot.h"
#include "core/blend_mode.h"
#include "document/history/history_filter_stack.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

namespace vesk {

class Document;
class Layer;
class TiledCanvas;

// The Layer menu's state as it opens: the transparency lock's check and the delete entry's
// text ("Cut Selection", "Clear Layer" or "Delete Layer").
struct LayerMenuState {
    bool alphaLockChecked = false;
    QString deleteText;
};

// The layer commands of the main window: structure (add, delete, duplicate, group, merge,
// reorder), layer properties and whole-layer pixel commands, each one history step on the
// current document, and the coalescing of the layer panel's opacity and hue-blending drags.
//
// Every command runs the same frame: nothing without a document; pending slider edits are
// flushed first; the stroke refusal where the command has a title; challenge-mode stops are
// silent. Index arguments come from the panel and may be stale: an invalid one does nothing.
//
// The pending slider edits belong to the window, not to a document, but each remembers the
// document and the layers it was made on, so a flush records on those whatever is current
// by then. Main thread only; the coalescing timer is a main-thread QTimer.
class LayerCommands : public QObject {
    Q_OBJECT

public:
    static constexpr int kOpacityCoalesceMs = 500;

    explicit LayerCommands(LayerCommandHost& host, QObject* parent = nullptr);
    // The host the commands run over, for the commands kept in files of their own.
    LayerCommandHost& host() const { return host_; }
    ~LayerCommands() override;

    // --- Frame (layer_commands.cpp)
    // The layers a multi-layer command acts on, topmost first; a folder selected with layers
    // inside it stands for them all. Empty without a document.
    std::vector<int> layerCommandTargets() const;
    // The selected rows as they come when they are two or more and hold the active layer,
    // else the active layer alone (toggle visibility).
    std::vector<int> selectedRowTargets() const;
    // Applies change to one layer as one "label" property step (recorded even when nothing
    // changed) and marks the document modified; the caller refreshes.
    void pushLayerPropsStep(int layerIndex, const QString& label, const std::function<void()>& change);
    LayerMenuState refreshLayerMenuState() const;

    // --- Slider edits
    void onLayerOpacityChanged(float opacity);
    void onLayerHueBlendChanged(float amount);
    // The panel's slider release: opacity first, then hue blending.
    void onLayerOpacityChangeEnd();
    void flushPendingOpacityStep();
    void flushPendingHueBlendStep();
    // Both; before every other command, a change of current document and a document's close.
    void flushPendingEdits();
    bool opacityEditPending() const { return opacityEditPending_; }
    bool hueBlendEditPending() const { return hueBlendEditPending_; }
    QTimer& opacityCoalesceTimer() { return opacityCoalesceTimer_; }

    // --- Add, delete and duplicate (layer_commands_structure.cpp)
    void onAddLayer();
    void onRemoveLayer();
    void removeLayerAt(int index);
    void onDuplicateLayer();
    void duplicateLayerAt(int index);
    void onLayerMultiDuplicate(const std::vector<int>& blockTops, int belowLayer);

    // --- Group and ungroup
    void onGroupLayers();
    void onUngroupLayers();
    // Removes the group whose folder is at headerIdx, keeping its layers, as one step labelled
    // desc; true when it did.
    bool dissolveGroupAt(int headerIdx, const char* desc);

    // --- Merges (layer_commands_merge.cpp)
    void onMergeDown();
    void onMergeSelectedOrToBottom();
    void mergeSelectedLayers(std::vector<int> indices, const QString& desc);
    void onMergeAllToNewLayer();
    // "Can't merge across a group boundary - %1 first." with the ungroup key.
    QString groupBoundaryMessage() const;

    // --- Reorder (layer_commands_reorder.cpp)
    void onLayerMultiReorder(const std::vector<int>& blockTops, int belowLayer);
    void onLayerReverseOrder(const std::vector<int>& layerTops, int scopeHeader);

    // --- Layer properties (layer_commands_props.cpp)
    void onLayerVisibilityChanged(int layerIndex, bool visible);
    void onToggleActiveLayerVisibility();
    void onLayerLockChanged(int layerIndex, bool locked);
    void onToggleLockTransparency(int layerIndex, bool alphaLocked);
    void onToggleActiveLayerAlphaLock();
    void onToggleClippingMask();
    void onClipToggleRequested(int layerIndex);
    void onRenameLayer(int layerIndex, const QString& newName);
    void onLayerColourChanged(int layerIndex, const QColor& colour);
    void onToggleGroupBlending(int layerIndex);
    void onToggleLayerMaskEnabled(int layerIndex);
    void onLayerBlendModePreview(BlendMode mode);
    void onLayerBlendModePreviewEnd();
    void onSetBlendMode(BlendMode mode);
    void onSelectLayerAbove();
    void onSelectLayerBelow();

    // --- Pixels (layer_commands_pixels.cpp)
    void onFillForeground();
    void onFillBackground();
    void onFillForegroundPreserve();
    void onClearLayer();
    void clearActiveEditTarget();
    void clearSelectionPixels();
    void onEraseLayer(int layerIndex);
    void onFlipLayer(int layerIndex, bool horizontal);
    void deleteLayerMask();

private:
    // The frame's opening: flushes pending edits and finishes the canvas's open edits; null
    // without a document or when refused.
    // An empty refusal title asks no stroke refusal.
    Document* begin(const QString& refusal);
    // The canvas's open edits finished on their own layers before a command changes the
    // stack; layer indices the command was given follow their layers across it (a new type
    // layer left blank goes away), -1 for one that went.
    void finishCanvasEdits();
    int finishCanvasEdits(int layerIndex);
    std::vector<int> finishCanvasEdits(const std::vector<int>& layerIndices);
    static bool timeUp(const Document& doc);
    static bool creationBlocked(const Document& doc);
    // The modified mark and the renderer caches after a structure step.
    void finishStructureChange(Document& doc);
    HistoryFilterStack filterStackOf(const Layer* layer);
    void eraseFilterStacks(const std::vector<const Layer*>& layers);
    void fill(bool background, bool preserve);
    void layerViaCopy(Document& doc, int index);

    LayerCommandHost& host_;

    // Pending opacity drag: the layers first touched, each by identity and index, and the
    // document they live in.
    struct PendingOpacityEdit {
        std::weak_ptr<Layer> layer;
        int layerIndex = -1;
        float opacityBefore = 1.0f;
    };
    std::weak_ptr<Document> opacityDocument_;
    std::vector<PendingOpacityEdit> pendingOpacityEdits_;
    bool opacityEditPending_ = false;
    QTimer opacityCoalesceTimer_;

    std::weak_ptr<Document> hueBlendDocument_;
    std::weak_ptr<Layer> pendingHueBlendLayerRef_;
    int pendingHueBlendLayer_ = -1;
    LayerPropsSnapshot pendingHueBlendBefore_;
    bool hueBlendEditPending_ = false;

    // Blend-mode preview: the mode the layer had before the first preview.
    bool blendPreviewActive_ = false;
    BlendMode blendModeBeforePreview_ = BlendMode::Normal;
    std::weak_ptr<Layer> blendPreviewLayer_;
};

} // namespace vesk
