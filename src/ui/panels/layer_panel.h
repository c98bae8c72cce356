#pragma once

#include "core/blend_mode.h"
#include "document/layers/adjustment_data.h"
#include "document/layers/fill_data.h"
#include "document/selection/selection.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QListWidgetItem;
class QMenu;
class QPushButton;
class QSlider;

namespace vesk {

class Layer;
class LayerItemWidget;
class LayerListWidget;
class LayerStack;

// What one row of the layer list stands for. Indices are layer stack indices (0 the bottom).
struct LayerRowInfo {
    int layerIndex = -1;   // the layer the row shows; -1 for a row that shows no layer
    int blockLow = -1;     // the lowest index of the row's block: a folder's end marker
    int blockCount = 0;    // entries of the block; 1 for anything but a folder
    int parentHeader = -1; // the nearest enclosing group folder; -1 at top level
};

// The content of the Layers dock: the blend-mode combo with the opacity slider, the
// hue-blending row, the layer list and the buttons below it. The panel changes no document:
// every user action becomes one of its signals, and the window answers by changing the
// stack and filling the list again. While the panel writes a layer's values into its own
// controls (the updating flag) no control handler emits anything, so a refresh never echoes
// back as a request.
//
// The list and the row records may disagree in length between two fillings: every lookup
// checks both. GUI thread only.
class LayerPanel : public QWidget {
    Q_OBJECT

public:
    explicit LayerPanel(QWidget* parent = nullptr);
    ~LayerPanel() override;

    // Replaces the list's items and the row records together, under the updating flag.
    // rowWidget(row, record) gives the widget of each row (null for a row without one); the
    // list owns what it returns. The stack is remembered, not owned.
    using RowWidgetMaker = std::function<LayerItemWidget*(int row, const LayerRowInfo& record)>;
    void setRows(LayerStack* stack, std::vector<LayerRowInfo> records, const RowWidgetMaker& rowWidget);
    const std::vector<LayerRowInfo>& rowRecords() const { return rows_; }
    LayerStack* layerStack() const { return stack_; }
    // The row's widget; null past the list or for a row without one.
    LayerItemWidget* rowWidget(int row) const;

    // While liquify runs: no menu, no rename, no drops, no new drag; the combo and the
    // buttons are disabled.
    void setLocked(bool locked);
    bool isLocked() const { return locked_; }

    // Set while the panel's controls are written from the document.
    void setUpdating(bool updating) { updating_ = updating; }
    bool isUpdating() const { return updating_; }

    // The layer indices of the selected rows, walked from the last row up (so bottom layer
    // first); rows without a layer are left out.
    std::vector<int> selectedLayerIndices() const;
    // The Layer objects of the selected rows, as of the last selection change.
    const std::vector<const Layer*>& selectedLayers() const { return selectedLayers_; }

    // The right-click menu of the list for a position in its viewport, run at the pointer;
    // nothing while locked or where no row with a layer lies.
    void showLayerMenu(QPoint pos);
    // The same menu, built but not run (the caller owns it); null where showLayerMenu shows
    // nothing.
    QMenu* buildLayerMenu(QPoint pos);
    // Asks for a colour of the layer's row with the standard colour dialog and emits
    // layerColourChanged when the user accepts one.
    void pickCustomLayerColour(int layer);
    // Makes the row current; the selection stays when the row is part of it, otherwise the
    // row becomes the only selected row.
    void selectRow(int row);
    // The first row showing the layer; -1 when none does (past the end, hidden in a
    // collapsed group, an end marker).
    int rowOfLayer(int layerIndex) const;

    // Throws every row away and builds the list again from the stack (null: an empty list):
    // the rows of the shown layers top first, their thumbnails, the selection carried over by
    // layer, the scroll position (a list at the bottom stays at the bottom) and the controls
    // of the active layer. Nothing any control does is reported meanwhile.
    void rebuild(LayerStack* stack);
    // Renders the thumbnails of the rows again from the layers they show, the rows themselves
    // kept: for a change of pixels alone. Nothing while the rows show another stack.
    void refreshThumbnails(const LayerStack* stack);
    // The mask menu of a row, run at a point of its mask thumbnail; its entries emit the row's
    // own signals. buildMaskMenu makes it without running it (the caller owns it).
    void showMaskMenu(LayerItemWidget* row, QPoint maskPoint);
    QMenu* buildMaskMenu(LayerItemWidget* row);

    // The two gestures that run across rows: the sweep of the eyes and a mask being dragged.
    bool eyeSweepActive() const { return sweepActive_; }
    int maskDragSource() const { return maskDragSource_; }

    // Shortens the "Hue Blending" caption to the width the panel leaves it.
    void updateHueBlendControl();

    // The controls, for the window's refresh and for tests.
    LayerListWidget* list() const { return list_; }
    QComboBox* blendCombo() const { return blendCombo_; }
    QSlider* opacitySlider() const { return opacitySlider_; }
    QLabel* opacityLabel() const { return opacityLabel_; }
    QWidget* hueBlendRow() const { return hueBlendRow_; }
    QLabel* hueBlendCaption() const { return hueBlendCaption_; }
    QSlider* hueBlendSlider() const { return hueBlendSlider_; }
    QLabel* hueBlendLabel() const { return hueBlendLabel_; }
    QPushButton* addButton() const { return addButton_; }
    QPushButton* removeButton() const { return removeButton_; }
    QPushButton* duplicateButton() const { return duplicateButton_; }
    QPushButton* mergeButton() const { return mergeButton_; }
    QPushButton* adjustmentButton() const { return adjustmentButton_; }
    QHBoxLayout* topRowLayout() const { return topRow_; }
    QHBoxLayout* buttonRowLayout() const { return buttonRow_; }
    QWidget* spareOpacityRow() const { return spareOpacityRow_; }
    QWidget* spareButtonRow() const { return spareButtonRow_; }

signals:
    void activeLayerChanged(int index);
    void addLayerRequested();
    void removeLayerRequested();
    void duplicateLayerRequested();
    void newAdjustmentRequested(int adjustmentType);
    void newFillLayerRequested(int fillKind);
    void adjustmentEditRequested(int layerIndex);
    void fillEditRequested(int layerIndex);
    void mergeDownRequested();
    void clipToggleRequested(int layerIndex);
    void layerOpacityChanged(float opacity);
    void layerOpacityChangeBegin();
    void layerOpacityChangeEnd();
    void layerBlendModeChanged(BlendMode mode);
    void layerPerceptualMixChanged(float amount);
    void layerBlendModePreview(BlendMode mode);
    void layerBlendModePreviewEnd();
    void layerPropertiesRequested();
    void layerVisibilityChanged(int layerIndex, bool visible);
    void layerLockChanged(int layerIndex, bool locked);
    void layerAlphaLockChanged(int layerIndex, bool alphaLocked);
    void layerMultiReorderRequested(QList<int> blockTops, int belowLayer);
    void layerMultiDuplicateRequested(QList<int> blockTops, int belowLayer);
    void reverseLayerOrderRequested(QList<int> layerTops, int scopeHeader);
    void alphaSelectRequested(int layerIndex, SelectionMode mode);
    void maskSelectRequested(int layerIndex, SelectionMode mode);
    void maskPreviewToggleRequested(int layerIndex);
    void layerNameChanged(int layerIndex, QString newName);
    void layerColourChanged(int layerIndex, QColor colour);
    void groupOpenToggled(int layerIndex);
    void groupLayersRequested();
    void ungroupRequested(int layerIndex);
    void passThroughToggleRequested(int layerIndex);
    void addMaskRequested(int layerIndex);
    void removeMaskRequested(int layerIndex);
    void invertMaskRequested(int layerIndex);
    void applyMaskRequested(int layerIndex);
    void maskEnableToggleRequested(int layerIndex);
    void maskTargetChanged(int layerIndex, bool editMask);
    void fillMaskRequested(int layerIndex, bool white);
    void maskMoveRequested(int fromLayer, int toLayer);
    void eraseLayerRequested(int layerIndex);
    void flipLayerHRequested(int layerIndex);
    void flipLayerVRequested(int layerIndex);

public slots:
    void onMultiDrop(int dropRow);
    void onMultiDropDuplicate(int dropRow);
    void onSelectionChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildTopRow();
    void buildHueBlendRow();
    void buildList();
    void buildButtonRow();
    void connectControls();
    void addAdjustmentEntry(QMenu* menu, const QString& text, AdjustmentType type);
    void updateClipHover();
    void connectRow(LayerItemWidget* row);
    // Makes the first row of the layer the current one, when it has a row.
    void selectRowOfLayer(int layerIndex);
    // The row under a point of the screen; -1 outside the list's rows.
    int rowAtGlobal(QPoint globalPos) const;
    void sweepEyeTo(QPoint globalPos);
    void moveMaskDragCursor(QPoint globalPos);
    void dropMask(QPoint globalPos);
    void showPassThroughInCombo(bool passThrough);
    void setActiveLayerControls(const Layer* active);
    // The row's record, or null past either the list or the records.
    const LayerRowInfo* recordOf(int row) const;
    int rowCountWithRecords() const;
    // Whether the rows a rebuild made from this stack would be the ones shown, row for row and
    // in every state a row shows but its thumbnails.
    bool rowsStillShow(const LayerStack& stack, int activeIndex) const;

    void onBlendHighlighted(int index);
    void onBlendIndexChanged(int index);
    void onBlendPopupHidden();
    void onCurrentRowChanged(int row);
    void onListPressReleased();
    void onShiftRange(int row);
    void onRowDoubleClicked(QListWidgetItem* item);
    void onOpacitySliderChanged(int value);
    void onHueBlendSliderChanged(int value);
    void onSliderPressed();
    void onSliderReleased();
    void onAdjustmentChosen(AdjustmentType type);
    void onFillLayerChosen(FillKind kind);

    std::vector<LayerRowInfo> rows_;
    bool rowsFromRebuild_ = false; // the rows shown were made by rebuild, not by setRows
    LayerStack* stack_ = nullptr;
    std::vector<const Layer*> selectedLayers_;
    int shownCount_ = 0;
    bool sweepActive_ = false;
    bool sweepState_ = false;
    int maskDragSource_ = -1;
    // A row made current by a press in the list becomes the active layer at the release: the
    // rebuild that follows would take the pressed row from under a drag just begun.
    const Layer* pendingActiveLayer_ = nullptr;

    LayerListWidget* list_ = nullptr;
    QComboBox* blendCombo_ = nullptr;
    QSlider* opacitySlider_ = nullptr;
    QLabel* opacityLabel_ = nullptr;
    QWidget* hueBlendRow_ = nullptr;
    QLabel* hueBlendCaption_ = nullptr;
    QSlider* hueBlendSlider_ = nullptr;
    QLabel* hueBlendLabel_ = nullptr;
    QPushButton* addButton_ = nullptr;
    QPushButton* removeButton_ = nullptr;
    QPushButton* duplicateButton_ = nullptr;
    QPushButton* mergeButton_ = nullptr;
    QPushButton* adjustmentButton_ = nullptr;
    QWidget* spareOpacityRow_ = nullptr;
    QHBoxLayout* spareOpacityLayout_ = nullptr;
    QWidget* spareButtonRow_ = nullptr;
    QHBoxLayout* spareButtonLayout_ = nullptr;
    QHBoxLayout* topRow_ = nullptr;
    QHBoxLayout* buttonRow_ = nullptr;

    bool narrowOpacity_ = false; // the slider and its value sit in the spare row (below 250)
    bool narrowButtons_ = false; // "Merge" and "Adj" sit in the spare button row (below 210)
    bool updating_ = false;
    bool locked_ = false;
    int popupOpenIndex_ = -1;
    bool chosenWhilePopupOpen_ = false;
    bool popupHidePending_ = false;
};

} // namespace vesk
