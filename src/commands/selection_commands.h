#pragma once

#include "commands/layer_command_host.h"
#include "document/selection/selection.h"

#include <QString>

#include <string>

namespace vesk {

class Document;

// The whole-mask selection commands: Select All, Deselect and Select Inverse from the Select
// menu, loading a stored selection, and loading a layer's transparency or its mask's luma.
// Each records at most one selection step (none when the mask came out unchanged), repaints
// and announces the change. The menu commands refuse while a canvas interaction is in flight;
// the panel loads do not. Index arguments come from panels and may be stale: an invalid one
// does nothing. Main thread only.
class SelectionCommands {
public:
    explicit SelectionCommands(LayerCommandHost& host) : host_(host) {}

    void onSelectAll();
    void onDeselect();
    void onSelectInverse();
    // Stored selection number index combined into the selection by mode; a step only when
    // the store could load it.
    void applyStoredSelection(int index, SelectionMode mode);
    // The layer's alpha; an adjustment layer's mask, or without one the whole canvas.
    void onSelectLayerAlpha(int layerIndex, SelectionMode mode);
    // The luma of the layer's mask; positions without a mask tile read as fully selected.
    void onSelectLayerMask(int layerIndex, SelectionMode mode);

private:
    enum class WholeMask { All, None, Inverse };
    void runMenuCommand(const QString& refusal, const std::string& label, WholeMask rule);
    // Commits the edit made since `before` as "Load Selection", then repaint and the signal.
    void finishLoad(Document& doc, const SelectionCopy& before);

    LayerCommandHost& host_;
};

} // namespace vesk
