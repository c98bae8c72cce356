// The layer list built from the stack: the rows with their thumbnails, the wiring of each
// row to the panel's signals, the two gestures across rows and the mask menu.
#include "ui/panels/layer_panel.h"

#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "ui/layers/layer_item_widget.h"
#include "ui/layers/layer_thumbnails.h"
#include "ui/mainwindow/shortcut_registry.h"
#include "ui/panels/layer_list_widget.h"
#include "ui/widgets/blend_mode_picker.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

// Serves both as the side of the thumbnails and as the height of a row.
constexpr int kThumbSize = 32;

// A disabled mask is still shown, crossed out in red.
QPixmap crossedOut(QPixmap pixmap) {
    // The pixmap came by value, so painting leaves the caller's copy as it was. The end points are
    // fixed for a 32 pixel square, one pixel in from its edges, and do not follow kThumbSize.
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(208, 48, 48), 2.0));
    p.drawLine(QPointF(1, 1), QPointF(30, 30));
    p.drawLine(QPointF(1, 30), QPointF(30, 1));
    // The painter has to let go of the pixmap before it is returned.
    p.end();
    return pixmap;
}

// The order of the tests decides the picture: a folder, an adjustment or a text layer gets its
// symbol even if it holds pixels as well. A layer with none of these gives a null pixmap.
QPixmap layerThumbnailOf(const Layer& layer) {
    if (layer.isGroupFolder())
        return groupLayerThumbnail(layer.groupOpen, kThumbSize, kThumbSize);
    if (layer.adjustment.type != AdjustmentType::None)
        return adjustmentLayerThumbnail(layer.adjustment.type, kThumbSize, kThumbSize);
    if (layer.isText)
        return typeLayerThumbnail(kThumbSize, kThumbSize);
    if (!layer.pixels)
        return QPixmap();
    return renderLayerThumbnail(*layer.pixels, kThumbSize, kThumbSize);
}

// Collapsed anywhere up the chain of folders around the entry.
bool hiddenInCollapsedGroup(const LayerStack& stack, int index) {
    // Starts at the folder around the entry, not at the entry, so a collapsed folder still gets
    // its own row while its contents do not. The walk ends at top level, where there is no folder
    // index.
    for (int f = stack.groupFolderOf(index); f >= 0; f = stack.groupFolderOf(f))
        if (!stack.layerAt(f)->groupOpen)
            return true;
    return false;
}

// Counts the folders around the entry: 0 at top level, 2 for a layer in a folder that lies in
// another folder.
int depthOf(const LayerStack& stack, int index) {
    int depth = 0;
    for (int f = stack.groupFolderOf(index); f >= 0; f = stack.groupFolderOf(f))
        ++depth;
    return depth;
}

// Shared by the making of new rows, the keeping of old ones and refreshThumbnails. The layer must
// be the one the row shows, since nothing here compares them.
void showThumbnails(LayerItemWidget& row, const Layer& layer) {
    row.setLayerThumbnail(layerThumbnailOf(layer));
    row.setSelectedLook();
    if (layer.mask) {
        QPixmap mask = renderMaskThumbnail(*layer.mask, kThumbSize, kThumbSize);
        row.setMaskThumbnail(layer.maskEnabled ? mask : crossedOut(mask));
        row.setSelectedLook();
    }
}

} // namespace

void LayerPanel::refreshThumbnails(const LayerStack* stack) {
    // Rows built from another stack wait for their rebuild.
    if (!stack || stack != stack_)
        return;
    const int rows = rowCountWithRecords();
    for (int r = 0; r < rows; ++r) {
        const int index = rows_[size_t(r)].layerIndex;
        LayerItemWidget* row = rowWidget(r);
        // A row whose layer went without a rebuild yet is left for that rebuild.
        if (row && stack_->contains(index) && row->layerIndex() == index)
            showThumbnails(*row, *stack_->layerAt(index));
    }
}

void LayerPanel::rebuild(LayerStack* stack) {
    // The earlier value is put back at the end, so a rebuild called while the flag is already set
    // does not clear it for its caller.
    const bool wasUpdating = updating_;
    updating_ = true;
    const int count = stack ? stack->count() : 0;
    // An active index outside the stack becomes -1 with a null layer, and the steps below then
    // work without an active layer.
    const int activeIndex = stack && stack->contains(stack->activeIndex) ? stack->activeIndex : -1;
    const Layer* active = activeIndex >= 0 ? stack->layerAt(activeIndex).get() : nullptr;

    // A selection is kept by layer across a change of the same stack; a layer count that
    // changed under a selection without the active layer means the selection went with it.
    const bool activeSelected =
        active && std::find(selectedLayers_.begin(), selectedLayers_.end(), active) != selectedLayers_.end();
    // Adding a layer to a stack of 3 and making it active changes the count while the selection
    // lacks the new layer, so the old selection goes. A change that keeps the count, such as a
    // toggled eye, keeps it. The remembered pointers are only compared here, never followed, as
    // their layers may be gone.
    if (stack != stack_ || (count != shownCount_ && !activeSelected))
        selectedLayers_.clear();
    stack_ = stack;
    shownCount_ = count;

    QScrollBar* bar = list_->verticalScrollBar();
    // Read before the list is cleared, because clearing changes the range of the bar.
    const int oldValue = bar->value();
    const int oldMaximum = bar->maximum();
    // A change that leaves every row as it is (a resample, a filter's step) keeps the row
    // widgets: making them anew, styles and all, was most of an Image Size's wait before its
    // first frame. Only their pictures follow.
    const bool keepRows = rowsFromRebuild_ && stack && stack == stack_ && rowsStillShow(*stack, activeIndex);
    if (keepRows) {
        for (int r = 0; r < rowCountWithRecords(); ++r)
            if (LayerItemWidget* row = rowWidget(r))
                showThumbnails(*row, *stack->layerAt(rows_[size_t(r)].layerIndex));
    } else {
        // Items and records are emptied together and then grow by one each in the loop, so that
        // row r and rows_[r] describe the same layer.
        list_->clear();
        rows_.clear();
        rowsFromRebuild_ = true;
    }

    // Runs from the top of the stack down, which puts the top layer in row 0. Take a background 0,
    // end marker 1, child 2, folder 3 and layer 4: the rows show 4, 3, 2, 0 with the folder open
    // and 4, 3, 0 with it collapsed. Row numbers and layer indices therefore must not be mixed up.
    for (int i = count - 1; i >= 0 && !keepRows; --i) {
        const Layer& layer = *stack->layerAt(i);
        if (layer.isGroupEnd() || hiddenInCollapsedGroup(*stack, i))
            continue;
        const LayerBlock block = stack->blockRange(i);
        // In a stack with end marker 1, child 2 and folder 3 at top level, the folder is recorded
        // as {3, 1, 3, -1} and the child as {2, 2, 1, 3}.
        rows_.push_back(LayerRowInfo{i, block.first, block.count, stack->groupFolderOf(i)});

        // Passing the list to the constructor appends the item, which must be in the list before a
        // widget can be set on it.
        auto* item = new QListWidgetItem(list_);
        item->setSizeHint(QSize(0, kThumbSize));
        const bool hasMask = bool(layer.mask);
        // The edit-mask state counts only together with a mask, so a flag left set on a layer
        // without one is not shown.
        auto* row = new LayerItemWidget(i, QString::fromStdString(layer.name), layer.visible, layer.locked,
                                        layer.alphaLock, i == activeIndex, hasMask, hasMask && layer.editMask,
                                        layer.maskEnabled, layer.blendMode, layer.colourTag, list_);
        list_->setItemWidget(item, row);

        showThumbnails(*row, layer);
        row->setIsAdjustment(layer.adjustment.type != AdjustmentType::None);
        row->setIsFill(layer.fill.kind != FillKind::None);
        row->setClipped(layer.clipped);
        row->setIsGroup(layer.isGroupFolder());
        row->setGroupOpen(layer.groupOpen);
        row->setPassThrough(layer.passThrough);
        row->updateBlendLabel();
        row->setDepth(depthOf(*stack, i));
        // Connected last, so that nothing the setters above might emit reaches the panel's
        // signals.
        connectRow(row);
    }

    // The active row; a layer folded away in a collapsed group is stood for by the nearest
    // folder around it that has a row.
    int activeRow = rowOfLayer(activeIndex);
    if (activeRow < 0 && activeIndex >= 0)
        for (int f = stack->groupFolderOf(activeIndex); f >= 0 && activeRow < 0; f = stack->groupFolderOf(f))
            activeRow = rowOfLayer(f);

    const int rows = rowCountWithRecords();
    for (int r = 0; r < rows; ++r) {
        const int index = rows_[size_t(r)].layerIndex;
        const Layer* layer = stack->layerAt(index).get();
        // The active layer is selected whatever was remembered, so a cleared selection comes out
        // as the active layer alone. Kept rows pass through here too, and those no longer wanted
        // are deselected.
        const bool selected =
            index == activeIndex ||
            std::find(selectedLayers_.begin(), selectedLayers_.end(), layer) != selectedLayers_.end();
        list_->item(r)->setSelected(selected);
    }
    if (activeRow >= 0) {
        // NoUpdate moves the current row without touching the selection just restored; the plain
        // call would reduce it to one row.
        list_->setCurrentRow(activeRow, QItemSelectionModel::NoUpdate);
        // The folder standing for a hidden active layer is selected with it.
        list_->item(activeRow)->setSelected(true);
    }
    // Taken again from what the list really has selected. A layer that has lost its row drops out
    // of the selection here, and a folder standing for the active layer comes in.
    selectedLayers_.clear();
    for (int r = 0; r < rows; ++r) {
        const bool selected = list_->item(r)->isSelected();
        if (selected)
            selectedLayers_.push_back(stack->layerAt(rows_[size_t(r)].layerIndex).get());
        if (LayerItemWidget* w = rowWidget(r))
            w->setSelectedLook(selected);
    }

    // Qt puts off the layout of new items, and until it is done the maximum read below does not
    // yet reflect the new rows.
    if (!keepRows)
        list_->doItemsLayout();
    const int newMaximum = bar->maximum();
    // A list at 40 of 100 goes to 40 again, or to 30 if that is the new maximum. One at 100 of 100
    // moves to the new end, say 132. A list that had nothing to scroll, 0 of 0, counts as being at
    // the end too.
    bar->setValue(oldValue < oldMaximum ? std::min(oldValue, newMaximum) : newMaximum);
    // Comes after the restored position and moves the list only as far as needed to show the
    // active row.
    if (activeRow >= 0)
        list_->scrollToItem(list_->item(activeRow));

    // Has to run while the updating flag is still set, since it writes to the sliders and the
    // combo.
    setActiveLayerControls(active);
    updating_ = wasUpdating;
}

// Walks the stack in the same order and with the same skips as the loop in rebuild, with r
// counting the rows that loop would make. A state newly shown by the rows has to be compared here
// as well, or a kept row would go on showing the old value. The selection is left out because
// rebuild applies it to kept rows too.
bool LayerPanel::rowsStillShow(const LayerStack& stack, int activeIndex) const {
    size_t r = 0;
    for (int i = stack.count() - 1; i >= 0; --i) {
        const Layer& layer = *stack.layerAt(i);
        if (layer.isGroupEnd() || hiddenInCollapsedGroup(stack, i))
            continue;
        // The stack now needs more rows than are shown.
        if (r >= rows_.size() || int(r) >= list_->count())
            return false;
        const LayerRowInfo& record = rows_[r];
        const LayerBlock block = stack.blockRange(i);
        const LayerItemWidget* row = rowWidget(int(r));
        const bool hasMask = bool(layer.mask);
        if (!row || record.layerIndex != i || record.blockLow != block.first ||
            record.blockCount != block.count || record.parentHeader != stack.groupFolderOf(i) ||
            row->layerIndex() != i || row->name() != QString::fromStdString(layer.name) ||
            row->isVisibleLayer() != layer.visible || row->isLocked() != layer.locked ||
            row->isAlphaLocked() != layer.alphaLock || row->isActive() != (i == activeIndex) ||
            row->hasMask() != hasMask || row->editingMask() != (hasMask && layer.editMask) ||
            row->maskEnabled() != layer.maskEnabled || row->blendMode() != layer.blendMode ||
            row->labelColour() != layer.colourTag ||
            row->isAdjustment() != (layer.adjustment.type != AdjustmentType::None) ||
            row->isFill() != (layer.fill.kind != FillKind::None) || row->isClipped() != layer.clipped ||
            row->isGroup() != layer.isGroupFolder() || row->groupOpen() != layer.groupOpen ||
            row->passThrough() != layer.passThrough || row->depth() != depthOf(stack, i))
            return false;
        ++r;
    }
    // Rows left over at the end belong to layers that have gone or are now hidden.
    return r == rows_.size() && int(r) == list_->count();
}

void LayerPanel::setActiveLayerControls(const Layer* active) {
    // Without an active layer only the hue-blending row changes; the opacity slider and the combo
    // keep their last values.
    if (!active) {
        hueBlendRow_->hide();
        return;
    }
    // Rounded, as every percent slider writes its value back: truncating would show a layer
    // at 0.53 (0.52999...) as 52 %, and the next refresh would snap a 53 % choice to 52 %.
    opacitySlider_->setValue(int(std::lround(double(active->opacity) * 100.0)));
    // Runs before the mode is selected, because adding or removing the extra entry shifts the
    // others by one. The mode is then found by its data and not by its position.
    showPassThroughInCombo(active->isGroupFolder() && active->passThrough);
    if (!(active->isGroupFolder() && active->passThrough))
        ui::selectComboItemByData(blendCombo_, uint8_t(active->blendMode));
    const bool normal = active->blendMode == BlendMode::Normal;
    hueBlendRow_->setVisible(normal);
    // Adding 0.5 before the cast rounds to the nearest percent: 0.656 gives 66, where the cast
    // alone would give 65. For modes other than Normal the hidden slider keeps its value.
    if (normal)
        hueBlendSlider_->setValue(int(active->hueBlend * 100.0f + 0.5f));
}

// A pass-through group has no blend mode of its own, so the combo says what its row says. The
// entry carries no mode: choosing a real mode from the list ends the pass-through.
void LayerPanel::showPassThroughInCombo(bool passThrough) {
    const QString text = QStringLiteral("Pass Through");
    // The extra entry is known by three things together: first place, no data and its text.
    // Checking for it keeps repeated refreshes from inserting it twice, or from removing a real
    // mode in its place.
    const bool present =
        blendCombo_->count() > 0 && !blendCombo_->itemData(0).isValid() && blendCombo_->itemText(0) == text;
    if (passThrough) {
        if (!present)
            blendCombo_->insertItem(0, text);
        blendCombo_->setCurrentIndex(0);
    } else if (present) {
        blendCombo_->removeItem(0);
    }
}

// --- Row wiring

void LayerPanel::connectRow(LayerItemWidget* row) {
    using R = LayerItemWidget;
    // These signals are passed straight on with their arguments, so the layer index the row sends
    // is the one the window receives. The connections end when the list deletes the row.
    connect(row, &R::groupToggleRequested, this, &LayerPanel::groupOpenToggled);
    connect(row, &R::adjustmentEditRequested, this, &LayerPanel::adjustmentEditRequested);
    connect(row, &R::fillEditRequested, this, &LayerPanel::fillEditRequested);
    connect(row, &R::clipToggleRequested, this, &LayerPanel::clipToggleRequested);
    connect(row, &R::alphaSelectRequested, this, &LayerPanel::alphaSelectRequested);
    connect(row, &R::maskSelectRequested, this, &LayerPanel::maskSelectRequested);
    connect(row, &R::maskPreviewToggleRequested, this, &LayerPanel::maskPreviewToggleRequested);
    connect(row, &R::maskEnableToggleRequested, this, &LayerPanel::maskEnableToggleRequested);
    connect(row, &R::visibilityChanged, this, &LayerPanel::layerVisibilityChanged);
    connect(row, &R::lockChanged, this, &LayerPanel::layerLockChanged);
    connect(row, &R::alphaLockChanged, this, &LayerPanel::layerAlphaLockChanged);
    connect(row, &R::nameChanged, this, &LayerPanel::layerNameChanged);
    connect(row, &R::maskAddRequested, this, &LayerPanel::addMaskRequested);
    connect(row, &R::maskInvertRequested, this, &LayerPanel::invertMaskRequested);
    connect(row, &R::maskFillRequested, this, &LayerPanel::fillMaskRequested);
    connect(row, &R::maskApplyRequested, this, &LayerPanel::applyMaskRequested);
    connect(row, &R::maskDeleteRequested, this, &LayerPanel::removeMaskRequested);

    // The state that comes with the start of the drag is the one every row swept over will get.
    // The layer index is not needed, since the rows are found by the position of the pointer.
    connect(row, &R::eyeDragBegan, this, [this](int, bool state) {
        sweepActive_ = true;
        sweepState_ = state;
    });
    connect(row, &R::eyeDragMoved, this, &LayerPanel::sweepEyeTo);
    connect(row, &R::eyeDragEnded, this, [this] { sweepActive_ = false; });
    connect(row, &R::maskDragBegan, this, [this](int from) { maskDragSource_ = from; });
    connect(row, &R::maskDragMoved, this, &LayerPanel::moveMaskDragCursor);
    connect(row, &R::maskDragEnded, this, &LayerPanel::dropMask);

    // The row is selected first, then the layer becomes active, then the layer and not its mask
    // becomes the target. The window may rebuild the list in answer to a signal, so the later
    // steps use only the index and never the row.
    connect(row, &R::layerThumbClicked, this, [this](int index) {
        selectRowOfLayer(index);
        emit activeLayerChanged(index);
        emit maskTargetChanged(index, false);
    });
    // The same steps as for the layer thumbnail, but the mask becomes the target of editing.
    connect(row, &R::maskThumbClicked, this, [this](int index) {
        selectRowOfLayer(index);
        emit activeLayerChanged(index);
        emit maskTargetChanged(index, true);
    });
    connect(row, &R::propertiesClicked, this, [this](int index) {
        selectRowOfLayer(index);
        emit activeLayerChanged(index);
        emit layerPropertiesRequested();
    });
    // Later, so the double click that asked for it has finished with the row; by then the
    // list may have been rebuilt, so the row is looked up again. A locked panel renames
    // nothing, however the rename was asked for.
    connect(row, &R::renameRequested, this, [this](int index) {
        QTimer::singleShot(0, this, [this, index] {
            if (locked_)
                return;
            const int r = rowOfLayer(index);
            if (r < 0)
                return;
            // A row that is already current is not selected again.
            if (list_->currentRow() != r)
                selectRow(r);
            if (LayerItemWidget* w = rowWidget(r))
                w->beginRename();
        });
    });
    // The position comes in the coordinates of the mask thumbnail, which showMaskMenu maps to the
    // screen.
    connect(row->maskThumbnail(), &QWidget::customContextMenuRequested, this,
            [this, row](QPoint pos) { showMaskMenu(row, pos); });
}

void LayerPanel::selectRowOfLayer(int layerIndex) {
    selectRow(rowOfLayer(layerIndex));
}

int LayerPanel::rowAtGlobal(QPoint globalPos) const {
    // itemAt expects viewport coordinates, so the point is mapped to the viewport and not to the
    // list. Off the rows the result is -1; the callers hand it on to a lookup and test what comes
    // back for null.
    const QListWidgetItem* item = list_->itemAt(list_->viewport()->mapFromGlobal(globalPos));
    return item ? list_->row(item) : -1;
}

// Rows already in the sweep's state are passed over, so sweeping back and forth changes
// each layer once.
void LayerPanel::sweepEyeTo(QPoint globalPos) {
    if (!sweepActive_)
        return;
    // Null when the pointer has left the rows, which skips this move without ending the sweep.
    LayerItemWidget* row = rowWidget(rowAtGlobal(globalPos));
    if (!row || row->isVisibleLayer() == sweepState_)
        return;
    // The row takes the new state before the signal goes out, so the next move over it finds
    // nothing to do. Emitting the row's own signal sends the change along the connection made in
    // connectRow, the same way as a single click on an eye.
    row->setVisibleLayer(sweepState_);
    emit row->visibilityChanged(row->layerIndex(), sweepState_);
}

void LayerPanel::moveMaskDragCursor(QPoint globalPos) {
    if (maskDragSource_ < 0)
        return;
    const LayerRowInfo* record = recordOf(rowAtGlobal(globalPos));
    // Rows with a layer other than the source accept the mask. The source's own row and the empty
    // area show the forbidden cursor, matching the test in dropMask.
    const bool elsewhere = record && record->layerIndex >= 0 && record->layerIndex != maskDragSource_;
    // Only changes an override cursor that is already set; with none set, Qt ignores the call.
    QGuiApplication::changeOverrideCursor(elsewhere ? Qt::DragMoveCursor : Qt::ForbiddenCursor);
}

void LayerPanel::dropMask(QPoint globalPos) {
    const int source = maskDragSource_;
    // The drag is over before anything is emitted, so code that runs in answer to the signal no
    // longer sees a source. This also resets it when the mask is dropped where it cannot go.
    maskDragSource_ = -1;
    if (source < 0)
        return;
    const LayerRowInfo* record = recordOf(rowAtGlobal(globalPos));
    // A mask dragged from layer 2 and dropped on the row of layer 5 emits (2, 5). Dropped on its
    // own row or beside the rows it emits nothing.
    if (record && record->layerIndex >= 0 && record->layerIndex != source)
        emit maskMoveRequested(source, record->layerIndex);
}

// --- Mask menu

QMenu* LayerPanel::buildMaskMenu(LayerItemWidget* row) {
    if (!row)
        return nullptr;
    auto* menu = new QMenu(this);
    // Becomes null when the row is deleted, for instance by a rebuild while the menu is open; the
    // entry chosen then does nothing. The index is fixed when the menu is built.
    const QPointer<LayerItemWidget> target(row);
    const int index = row->layerIndex();
    // Each entry emits through the row, so the request reaches the panel's signals over the
    // connections of connectRow. The menu is the context object, so the handlers go when it is
    // deleted.
    auto add = [menu, target](const QString& text, auto&& emitOn) {
        QObject::connect(menu->addAction(text), &QAction::triggered, menu, [target, emitOn] {
            if (target)
                emitOn(*target);
        });
    };
    // The text names what choosing the entry will do, as judged when the menu is built. Both texts
    // send the same toggle.
    add(row->maskEnabled() ? QStringLiteral("Disable Layer Mask (Shift+click)")
                           : QStringLiteral("Enable Layer Mask (Shift+click)"),
        [index](LayerItemWidget& r) { emit r.maskEnableToggleRequested(index); });
    menu->addSeparator();
    add(ShortcutRegistry::withShortcutHint(QStringLiteral("Invert Mask"), QStringLiteral("layer.invertMask")),
        [index](LayerItemWidget& r) { emit r.maskInvertRequested(index); });
    add(QStringLiteral("Fill White (reveal all)"),
        [index](LayerItemWidget& r) { emit r.maskFillRequested(index, true); });
    add(QStringLiteral("Fill Black (hide all)"),
        [index](LayerItemWidget& r) { emit r.maskFillRequested(index, false); });
    menu->addSeparator();
    add(QStringLiteral("Apply Layer Mask"),
        [index](LayerItemWidget& r) { emit r.maskApplyRequested(index); });
    add(QStringLiteral("Delete Mask"), [index](LayerItemWidget& r) { emit r.maskDeleteRequested(index); });
    return menu;
}

void LayerPanel::showMaskMenu(LayerItemWidget* row, QPoint maskPoint) {
    QMenu* menu = buildMaskMenu(row);
    if (!menu)
        return;
    // The row is used only to work out the position before the menu opens. While exec runs, events
    // are still handled and may delete the row, so it must not be touched afterwards.
    menu->exec(row->maskThumbnail()->mapToGlobal(maskPoint));
    delete menu;
}

} // namespace vesk
