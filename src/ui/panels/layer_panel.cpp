/*
 * Builds the layer panel and stands between its controls and the layer stack: what the user does
 * there goes out as signals carrying layer indices or values. setRows fills the list from records,
 * and from then on list item r and rows_[r] are read as a pair. While updating_ is set, the value
 * and selection handlers report nothing, so a refresh can move the controls without its own values
 * coming back as edits. An event filter on the whole application follows what no single control
 * sees: the eye sweep across rows and the Alt key.
 */
#include "ui/panels/layer_panel.h"

#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "ui/layers/layer_item_widget.h"
#include "ui/mainwindow/shortcut_registry.h"
#include "ui/panels/layer_list_widget.h"
#include "ui/widgets/blend_mode_picker.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

namespace vesk {

namespace {

// Below these widths the opacity slider, and then "Merge" and "Adj", move to rows of their own.
constexpr int kNarrowOpacityWidth = 250;
constexpr int kNarrowButtonsWidth = 210;

const char* const kHueBlendTip = "Mix this layer into what's below a bit more intuitively rather\n"
                                 "than a straight digital blend of R,G,B channels.  The blend will\n"
                                 "move around the outer edges of the colour wheel more than linear\n"
                                 "straight lines, so yellow+blue goes closer to green than the default.\n"
                                 "chalky purple etc.\n"
                                 "\n"
                                 "Applies wherever the layer isn't fully opaque: its opacity,\n"
                                 "and semi-transparent pixels within it!\n"
                                 "0% is an ordinary Normal blend.\n"
                                 "\n"
                                 "The effect eases off as the layer approaches full opacity, where\n"
                                 "paint is covering rather than mixing, and is gentler on muted\n"
                                 "colours than on saturated ones.\n"
                                 "\n"
                                 "If you like this a lot like me, go to Edit > Preferences > Canvas\n"
                                 "and turn it on for new layers by default!";

// Returns a hidden row without a parent and hands its layout back through the reference. The
// caller's addWidget gives the row its parent; resizeEvent later fills and shows it.
QWidget* makeSpareRow(QHBoxLayout*& layout) {
    auto* row = new QWidget;
    layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    row->hide();
    return row;
}

// A button of the row below the list whose width follows its text (extra leaves room for
// a menu arrow).
void makeTextButtonGrow(QPushButton* button, int extra) {
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Measured once from the present text and font: a text 40 pixels wide with an extra of 14
    // gives a least width of 54. A later change of text would need another call.
    button->setMinimumWidth(button->fontMetrics().horizontalAdvance(button->text()) + extra);
}

} // namespace

// Each build step creates the members that the next line adds to the layout, so the pairs must
// stay in this order. connectControls comes after all of them because it uses every control, and
// because the starting values set while building then reach no handler. The application filter
// comes last, since eventFilter reads blendCombo_ and the list.
LayerPanel::LayerPanel(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    buildTopRow();
    layout->addLayout(topRow_);
    spareOpacityRow_ = makeSpareRow(spareOpacityLayout_);
    layout->addWidget(spareOpacityRow_);
    buildHueBlendRow();
    layout->addWidget(hueBlendRow_);
    buildList();
    layout->addWidget(list_, 0);
    buildButtonRow();
    layout->addLayout(buttonRow_);
    spareButtonRow_ = makeSpareRow(spareButtonLayout_);
    layout->addWidget(spareButtonRow_);
    connectControls();
    qApp->installEventFilter(this);
}

LayerPanel::~LayerPanel() = default;

void LayerPanel::buildTopRow() {
    topRow_ = new QHBoxLayout;
    topRow_->setContentsMargins(0, 0, 0, 0);
    blendCombo_ = new QComboBox;
    ui::populateBlendModeCombo(blendCombo_);
    ui::selectComboItemByData(blendCombo_, BlendMode::Normal);
    // The popup list of the combo is watched for its Show and Hide, from which eventFilter learns
    // whether a preview ended without a choice.
    blendCombo_->view()->installEventFilter(this);
    blendCombo_->setMinimumWidth(56);
    topRow_->addWidget(blendCombo_, 0);

    opacitySlider_ = new QSlider(Qt::Horizontal);
    opacitySlider_->setRange(0, 100);
    opacitySlider_->setValue(100);
    opacitySlider_->setMinimumWidth(50);
    opacitySlider_->setToolTip(QStringLiteral("Layer opacity"));
    // Dragging the slider leaves the keyboard focus where it was; the other slider and the buttons
    // do the same.
    opacitySlider_->setFocusPolicy(Qt::NoFocus);
    topRow_->addWidget(opacitySlider_, 1);

    opacityLabel_ = new QLabel(QStringLiteral("100%"));
    opacityLabel_->setFixedWidth(40);
    opacityLabel_->setToolTip(QStringLiteral("Layer opacity"));
    topRow_->addWidget(opacityLabel_, 0);
}

void LayerPanel::buildHueBlendRow() {
    hueBlendRow_ = new QWidget;
    auto* row = new QHBoxLayout(hueBlendRow_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    hueBlendCaption_ = new QLabel(QStringLiteral("Hue Blending"));
    // A label's natural least width is that of its whole text. This smaller one lets the panel get
    // narrower than the caption, which updateHueBlendControl then shortens.
    hueBlendCaption_->setMinimumWidth(30);
    hueBlendCaption_->setToolTip(QString::fromUtf8(kHueBlendTip));
    row->addWidget(hueBlendCaption_);
    hueBlendSlider_ = new QSlider(Qt::Horizontal);
    hueBlendSlider_->setRange(0, 100);
    hueBlendSlider_->setValue(0);
    hueBlendSlider_->setMinimumWidth(50);
    hueBlendSlider_->setFocusPolicy(Qt::NoFocus);
    hueBlendSlider_->setToolTip(
        QStringLiteral("Hue blend amount.\nNew layers can start at 100% - see Preferences > Canvas."));
    row->addWidget(hueBlendSlider_, 1);
    hueBlendLabel_ = new QLabel(QStringLiteral("0%"));
    hueBlendLabel_->setFixedWidth(40);
    row->addWidget(hueBlendLabel_);
    // Shown by the refresh only while the active layer blends Normal.
    hueBlendRow_->hide();
}

void LayerPanel::buildList() {
    list_ = new LayerListWidget;
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Qt's own item dragging stays off: it would move items inside the list without moving the
    // records in rows_. LayerListWidget runs its own drag and only reports where it ended.
    list_->setDragDropMode(QAbstractItemView::NoDragDrop);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    // Qt may then measure one row and use its size for the others, so the row widgets need to ask
    // for equal heights.
    list_->setUniformItemSizes(true);
    list_->setSpacing(0);
    // The rows draw their own selected look.
    list_->setStyleSheet(QStringLiteral("QListWidget::item { padding: 0; margin: 0; border: none; }"
                                        "QListWidget::item:selected { background: transparent; }"));
}

void LayerPanel::buildButtonRow() {
    buttonRow_ = new QHBoxLayout;
    buttonRow_->setSpacing(4);
    addButton_ = new QPushButton(QStringLiteral("+"));
    addButton_->setToolTip(QStringLiteral("Add layer"));
    addButton_->setFixedWidth(28);
    removeButton_ = new QPushButton(QStringLiteral("-"));
    removeButton_->setToolTip(QStringLiteral("Remove layer"));
    removeButton_->setFixedWidth(28);
    duplicateButton_ = new QPushButton(QStringLiteral("Dup"));
    duplicateButton_->setToolTip(QStringLiteral("Duplicate layer"));
    mergeButton_ = new QPushButton(QStringLiteral("Merge"));
    mergeButton_->setToolTip(
        ShortcutRegistry::withShortcutHint(QStringLiteral("Merge"), QStringLiteral("layer.mergeDown")) +
        QStringLiteral("\nMerges the selected layers together, or merges the active layer down when only one "
                       "is selected"));
    adjustmentButton_ = new QPushButton(QStringLiteral("Adj"));
    adjustmentButton_->setToolTip(QStringLiteral("New adjustment layer"));

    // In the order of the menu, which is not the order of the type numbers.
    auto* menu = new QMenu(adjustmentButton_);
    addAdjustmentEntry(menu, QStringLiteral("Levels"), AdjustmentType::Levels);
    addAdjustmentEntry(menu, QStringLiteral("Curves"), AdjustmentType::Curves);
    addAdjustmentEntry(menu, QStringLiteral("Brightness/Contrast"), AdjustmentType::BrightnessContrast);
    addAdjustmentEntry(menu, QStringLiteral("Hue/Saturation"), AdjustmentType::HueSaturation);
    addAdjustmentEntry(menu, QStringLiteral("Vibrance"), AdjustmentType::Vibrance);
    addAdjustmentEntry(menu, QStringLiteral("Colour Balance"), AdjustmentType::ColourBalance);
    addAdjustmentEntry(menu, QStringLiteral("Old Selective Colour"), AdjustmentType::OldSelectiveColour);
    addAdjustmentEntry(menu, QStringLiteral("Selective Colour+"), AdjustmentType::SelectiveColourPlus);
    addAdjustmentEntry(menu, QStringLiteral("Threshold"), AdjustmentType::Threshold);
    addAdjustmentEntry(menu, QStringLiteral("Posterise"), AdjustmentType::Posterise);
    addAdjustmentEntry(menu, QStringLiteral("Invert"), AdjustmentType::Invert);
    addAdjustmentEntry(menu, QStringLiteral("Colour Lookup"), AdjustmentType::ColourLookup);
    addAdjustmentEntry(menu, QStringLiteral("Gradient Map"), AdjustmentType::GradientMap);
    menu->addSeparator();
    connect(menu->addAction(QStringLiteral("Solid Colour...")), &QAction::triggered, this,
            [this] { onFillLayerChosen(FillKind::Solid); });
    connect(menu->addAction(QStringLiteral("Gradient...")), &QAction::triggered, this,
            [this] { onFillLayerChosen(FillKind::Gradient); });
    // With a menu set, a press on the button opens the menu, which is why connectControls links no
    // click for it.
    adjustmentButton_->setMenu(menu);

    makeTextButtonGrow(duplicateButton_, 14);
    makeTextButtonGrow(mergeButton_, 14);
    makeTextButtonGrow(adjustmentButton_, 26);
    for (QPushButton* b : {addButton_, removeButton_, duplicateButton_, mergeButton_, adjustmentButton_}) {
        b->setFocusPolicy(Qt::NoFocus);
        buttonRow_->addWidget(b, 0);
    }
}

// The type is captured by value, so each entry keeps its own after this call returns.
void LayerPanel::addAdjustmentEntry(QMenu* menu, const QString& text, AdjustmentType type) {
    connect(menu->addAction(text), &QAction::triggered, this, [this, type] { onAdjustmentChosen(type); });
}

void LayerPanel::connectControls() {
    // These four clicks are passed straight on as the panel's own signals, without a look at
    // updating_ or locked_; setLocked keeps them quiet by disabling the buttons.
    connect(addButton_, &QPushButton::clicked, this, &LayerPanel::addLayerRequested);
    connect(removeButton_, &QPushButton::clicked, this, &LayerPanel::removeLayerRequested);
    connect(duplicateButton_, &QPushButton::clicked, this, &LayerPanel::duplicateLayerRequested);
    connect(mergeButton_, &QPushButton::clicked, this, &LayerPanel::mergeDownRequested);

    connect(list_, &QListWidget::currentRowChanged, this, &LayerPanel::onCurrentRowChanged);
    connect(list_, &LayerListWidget::pressReleased, this, &LayerPanel::onListPressReleased);
    connect(list_, &LayerListWidget::shiftRangeRequested, this, &LayerPanel::onShiftRange);
    connect(list_, &QListWidget::itemDoubleClicked, this, &LayerPanel::onRowDoubleClicked);
    connect(list_, &QWidget::customContextMenuRequested, this, &LayerPanel::showLayerMenu);
    connect(list_, &LayerListWidget::multiDropRequested, this, &LayerPanel::onMultiDrop);
    connect(list_, &LayerListWidget::multiDropDuplicateRequested, this, &LayerPanel::onMultiDropDuplicate);
    connect(list_, &QListWidget::itemSelectionChanged, this, &LayerPanel::onSelectionChanged);

    connect(opacitySlider_, &QSlider::valueChanged, this, &LayerPanel::onOpacitySliderChanged);
    connect(hueBlendSlider_, &QSlider::valueChanged, this, &LayerPanel::onHueBlendSliderChanged);
    // Both sliders share one pair of begin and end signals, so a drag of the hue blend slider is
    // bracketed by the layerOpacityChange pair too. A wheel step changes the value without a press
    // and so comes with neither.
    for (QSlider* s : {opacitySlider_, hueBlendSlider_}) {
        connect(s, &QSlider::sliderPressed, this, &LayerPanel::onSliderPressed);
        connect(s, &QSlider::sliderReleased, this, &LayerPanel::onSliderReleased);
    }
    connect(blendCombo_, &QComboBox::highlighted, this, &LayerPanel::onBlendHighlighted);
    connect(blendCombo_, &QComboBox::currentIndexChanged, this, &LayerPanel::onBlendIndexChanged);
}

// --- Rows

void LayerPanel::setRows(LayerStack* stack, std::vector<LayerRowInfo> records,
                         const RowWidgetMaker& rowWidget) {
    // The old value is put back at the end rather than false, so a caller that already holds
    // updating_ for a longer refresh stays covered after this call.
    const bool wasUpdating = updating_;
    updating_ = true;
    // Clearing emits row and selection changes while rows_ still holds the old records; updating_
    // makes the handlers ignore them. The old row widgets go with their items, so pointers to them
    // must not be kept across this call.
    list_->clear();
    stack_ = stack;
    rows_ = std::move(records);
    rowsFromRebuild_ = false;
    for (int r = 0; r < int(rows_.size()); ++r) {
        // Constructing the item with the list appends it, so item r belongs to record r. The item
        // is made even when no widget comes back, or the rows after it would be paired with the
        // wrong records.
        auto* item = new QListWidgetItem(list_);
        LayerItemWidget* widget = rowWidget ? rowWidget(r, rows_[size_t(r)]) : nullptr;
        if (widget) {
            // The list doesn't take an item's size from the widget placed on it, so the hint is
            // copied over. setItemWidget then hands the widget to the list.
            item->setSizeHint(QSize(widget->sizeHint().width(), widget->sizeHint().height()));
            list_->setItemWidget(item, widget);
        }
    }
    updating_ = wasUpdating;
}

LayerItemWidget* LayerPanel::rowWidget(int row) const {
    if (row < 0 || row >= list_->count())
        return nullptr;
    // Null also for a row that was made without a widget, so callers check the result even for a
    // row in range.
    return qobject_cast<LayerItemWidget*>(list_->itemWidget(list_->item(row)));
}

int LayerPanel::rowCountWithRecords() const {
    // The two counts can differ, for instance while setRows is still adding items: with 5 records
    // and 2 items so far, this gives 2. Loops bounded by it can index both.
    return std::min(list_->count(), int(rows_.size()));
}

const LayerRowInfo* LayerPanel::recordOf(int row) const {
    // A current row of -1, meaning no row, ends here too. The pointer returned leads into rows_
    // and holds only until setRows replaces the records.
    if (row < 0 || row >= rowCountWithRecords())
        return nullptr;
    return &rows_[size_t(row)];
}

void LayerPanel::setLocked(bool locked) {
    locked_ = locked;
    // The list type is spelled out because the pointers are of different classes, from which no
    // common type would be deduced.
    for (QWidget* w : std::initializer_list<QWidget*>{blendCombo_, addButton_, removeButton_,
                                                      duplicateButton_, mergeButton_, adjustmentButton_})
        w->setEnabled(!locked);
    // This stops new drags only. A drag already under way when the lock comes is turned away at
    // its end by the locked_ test in the drop handlers.
    list_->setDragEnable(!locked);
}

std::vector<int> LayerPanel::selectedLayerIndices() const {
    std::vector<int> indices;
    // Goes from the last row to the first, the reverse of the order the drop handlers collect in.
    // With rows 0 and 2 selected, holding layers 5 and 3, the result is 3, 5. Records with a
    // negative layer index are left out.
    for (int r = list_->count() - 1; r >= 0; --r) {
        const LayerRowInfo* record = recordOf(r);
        if (record && record->layerIndex >= 0 && list_->item(r)->isSelected())
            indices.push_back(record->layerIndex);
    }
    return indices;
}

void LayerPanel::selectRow(int row) {
    if (row < 0 || row >= list_->count())
        return;
    // A row already in the selection only becomes the current one, so a selection of several rows
    // survives: with rows 1 to 3 selected, selectRow(2) keeps all three. Another row replaces the
    // selection.
    if (list_->item(row)->isSelected())
        list_->setCurrentRow(row, QItemSelectionModel::NoUpdate);
    else
        list_->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
}

int LayerPanel::rowOfLayer(int layerIndex) const {
    // Searches the records, not the list items, and gives -1 when no row shows the layer.
    const int rows = rowCountWithRecords();
    for (int r = 0; r < rows; ++r)
        if (rows_[size_t(r)].layerIndex == layerIndex)
            return r;
    return -1;
}

void LayerPanel::updateHueBlendControl() {
    const QString full = QStringLiteral("Hue Blending");
    // The slider's and the value's least widths: the slider stretches into whatever the
    // caption leaves, so its current width would squeeze the caption to nothing.
    const int room =
        std::max(0, width() - hueBlendSlider_->minimumWidth() - hueBlendLabel_->minimumWidth() - 15);
    // A panel 200 wide leaves 200 - 50 - 40 - 15 = 95 pixels for the caption. At 90 the sum is
    // -15, which the max above turns into 0. The text is always cut from the full caption, so it
    // grows back when the panel widens.
    const QString text = hueBlendCaption_->fontMetrics().elidedText(full, Qt::ElideRight, room);
    // Setting a label's text asks for a new layout, and this runs on every resize, so an unchanged
    // text is left alone.
    if (text != hueBlendCaption_->text())
        hueBlendCaption_->setText(text);
}

// --- List handlers

void LayerPanel::onMultiDrop(int dropRow) {
    if (updating_ || locked_)
        return;
    // tops lists the selected layers from the first row down, and blocks holds the range of layer
    // indices that travels with each of them, from blockLow up for blockCount layers.
    QList<int> tops;
    std::vector<LayerBlock> blocks;
    const int rows = rowCountWithRecords();
    for (int r = 0; r < rows; ++r)
        if (list_->item(r)->isSelected()) {
            tops << rows_[size_t(r)].layerIndex;
            blocks.push_back(LayerBlock{rows_[size_t(r)].blockLow, rows_[size_t(r)].blockCount});
        }
    if (tops.isEmpty())
        return;
    // Dropping inside a dragged block means dropping below it: the rows of the blocks move
    // with the drag and cannot be what they go above.
    auto inDraggedBlock = [&blocks](int layer) {
        for (const LayerBlock& b : blocks)
            if (layer >= b.first && layer < b.first + b.count)
                return true;
        return false;
    };
    // Say the rows show layers 5, 4, 3, 2 and layer 5 is dragged with a block starting at 3 and
    // counting 3. A drop at row 1 finds layer 4, then 3, both inside the block, and settles on 2.
    // If no row outside the blocks follows, below stays -1, as it does for a drop after the last
    // row.
    int below = -1;
    for (int r = std::max(dropRow, 0); r < rows; ++r)
        if (!inDraggedBlock(rows_[size_t(r)].layerIndex)) {
            below = rows_[size_t(r)].layerIndex;
            break;
        }
    emit layerMultiReorderRequested(tops, below);
}

void LayerPanel::onMultiDropDuplicate(int dropRow) {
    if (updating_ || locked_)
        return;
    QList<int> tops;
    const int rows = rowCountWithRecords();
    for (int r = 0; r < rows; ++r)
        if (list_->item(r)->isSelected())
            tops << rows_[size_t(r)].layerIndex;
    if (tops.isEmpty())
        return;
    // A copy may land right next to what it copies, so nothing is skipped.
    const int below = (dropRow >= 0 && dropRow < rows) ? rows_[size_t(dropRow)].layerIndex : -1;
    // With 4 rows, a drop row of 1 gives the layer of row 1, while 4, the position after the last
    // row, gives -1.
    emit layerMultiDuplicateRequested(tops, below);
}

void LayerPanel::onSelectionChanged() {
    if (updating_)
        return;
    // Built afresh at each change instead of being patched. It holds plain pointers that own
    // nothing, and the stack is asked for each index first because the records may be older than
    // the stack.
    selectedLayers_.clear();
    for (int r = 0; r < list_->count(); ++r) {
        const bool selected = list_->item(r)->isSelected();
        // The stylesheet hides the stock highlight, so each row widget has to be told its state,
        // the deselected ones included.
        if (LayerItemWidget* w = rowWidget(r))
            w->setSelectedLook(selected);
        const LayerRowInfo* record = recordOf(r);
        if (selected && record && stack_ && stack_->contains(record->layerIndex))
            selectedLayers_.push_back(stack_->layerAt(record->layerIndex).get());
    }
}

void LayerPanel::onCurrentRowChanged(int row) {
    if (updating_)
        return;
    const LayerRowInfo* record = recordOf(row);
    if (!record || record->layerIndex < 0)
        return;
    // While the button is down the press may still become a drag, so the change is held back until
    // onListPressReleased. If the current row changes several times in one press, the last one
    // counts. Changes without a press, such as from the keyboard, go out at once.
    if (list_->isPressed() && stack_ && stack_->contains(record->layerIndex)) {
        pendingActiveLayer_ = stack_->layerAt(record->layerIndex).get();
        return;
    }
    emit activeLayerChanged(record->layerIndex);
}

// By layer, not by row: a drop made with the release may have moved it.
void LayerPanel::onListPressReleased() {
    const Layer* layer = pendingActiveLayer_;
    // Cleared before the signal, so a later release cannot announce the same layer again.
    pendingActiveLayer_ = nullptr;
    if (!layer || !stack_)
        return;
    // The list emits its drop signal before pressReleased, so this finds the layer where the drop
    // left it: pressed at index 2 and moved to 4, it is announced as 4. A layer no longer in the
    // stack gives a negative index and nothing is sent.
    const int index = stack_->indexOf(layer);
    if (index >= 0)
        emit activeLayerChanged(index);
}

void LayerPanel::onShiftRange(int row) {
    if (updating_ || row < 0 || row >= list_->count())
        return;
    // The current row is the fixed end of the range and is not moved here, so repeated
    // Shift+clicks turn around it: with row 4 current, a click on 1 selects 1 to 4, and a click on
    // 6 then selects 4 to 6. Without a current row only the clicked one is selected.
    const int anchor = list_->currentRow() >= 0 ? list_->currentRow() : row;
    const QModelIndex from = list_->model()->index(std::min(anchor, row), 0);
    const QModelIndex to = list_->model()->index(std::max(anchor, row), 0);
    list_->selectionModel()->select(QItemSelection(from, to), QItemSelectionModel::ClearAndSelect);
}

void LayerPanel::onRowDoubleClicked(QListWidgetItem* item) {
    if (locked_ || !item)
        return;
    if (LayerItemWidget* w = rowWidget(list_->row(item)))
        w->beginRename();
}

// --- Control handlers

void LayerPanel::onOpacitySliderChanged(int value) {
    // The label follows the slider even during a refresh, where only the signal is withheld. A
    // value of 45 shows as 45% and goes out as 0.45.
    opacityLabel_->setText(QStringLiteral("%1%").arg(value));
    if (!updating_)
        emit layerOpacityChanged(float(value) / 100.0f);
}

void LayerPanel::onHueBlendSliderChanged(int value) {
    hueBlendLabel_->setText(QStringLiteral("%1%").arg(value));
    if (!updating_)
        emit layerPerceptualMixChanged(float(value) / 100.0f);
}

void LayerPanel::onSliderPressed() {
    if (!updating_)
        emit layerOpacityChangeBegin();
}

void LayerPanel::onSliderReleased() {
    if (!updating_)
        emit layerOpacityChangeEnd();
}

void LayerPanel::onBlendHighlighted(int index) {
    if (updating_)
        return;
    const QVariant data = blendCombo_->itemData(index);
    // Entries without data stand for no blend mode, and converting them would give mode 0, so they
    // are passed over.
    if (data.isValid())
        emit layerBlendModePreview(BlendMode(data.toInt()));
}

void LayerPanel::onBlendIndexChanged(int index) {
    if (updating_)
        return;
    const QVariant data = blendCombo_->itemData(index);
    if (!data.isValid())
        return;
    // Tells onBlendPopupHidden that a choice was made while the popup was still showing, so
    // closing it must not end the preview as if nothing had been picked.
    if (blendCombo_->view() && blendCombo_->view()->isVisible())
        chosenWhilePopupOpen_ = true;
    emit layerBlendModeChanged(BlendMode(data.toInt()));
}

void LayerPanel::onBlendPopupHidden() {
    // Opened at index 3 and closed at 3 with nothing chosen, the preview ends. Closed at 5, the
    // new mode has already gone out through onBlendIndexChanged. Picking the entry that was
    // already current changes no index and so counts as no choice.
    if (!chosenWhilePopupOpen_ && blendCombo_->currentIndex() == popupOpenIndex_)
        emit layerBlendModePreviewEnd();
}

void LayerPanel::onAdjustmentChosen(AdjustmentType type) {
    emit newAdjustmentRequested(int(type));
}

void LayerPanel::onFillLayerChosen(FillKind kind) {
    emit newFillLayerRequested(int(kind));
}

// --- Size and events

void LayerPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int width = event->size().width();
    const bool narrowOpacity = width < kNarrowOpacityWidth;
    // Widgets move only when the width crosses the limit: from 260 to 240 they go to the spare
    // row, from 240 to 230 nothing happens.
    if (narrowOpacity != narrowOpacity_) {
        narrowOpacity_ = narrowOpacity;
        for (QWidget* w : {static_cast<QWidget*>(opacitySlider_), static_cast<QWidget*>(opacityLabel_)}) {
            // Taken out of both layouts, as removing a widget from a layout that doesn't hold it
            // does nothing. Adding the slider and then the label at the end restores their order
            // after the combo.
            topRow_->removeWidget(w);
            spareOpacityLayout_->removeWidget(w);
        }
        QHBoxLayout* target = narrowOpacity ? spareOpacityLayout_ : topRow_;
        target->addWidget(opacitySlider_, 1);
        target->addWidget(opacityLabel_, 0);
        // Moving to the other row changes the widget's parent, and Qt hides a widget when that
        // happens.
        opacitySlider_->show();
        opacityLabel_->show();
        spareOpacityRow_->setVisible(narrowOpacity);
    }
    const bool narrowButtons = width < kNarrowButtonsWidth;
    if (narrowButtons != narrowButtons_) {
        narrowButtons_ = narrowButtons;
        for (QWidget* w : {mergeButton_, adjustmentButton_}) {
            buttonRow_->removeWidget(w);
            spareButtonLayout_->removeWidget(w);
        }
        QHBoxLayout* target = narrowButtons ? spareButtonLayout_ : buttonRow_;
        target->addWidget(mergeButton_, 0);
        target->addWidget(adjustmentButton_, 0);
        mergeButton_->show();
        adjustmentButton_->show();
        spareButtonRow_->setVisible(narrowButtons);
    }
    // Needed on each resize, not just at the two limits, since the room for the caption changes
    // with every pixel.
    updateHueBlendControl();
}

bool LayerPanel::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // The sweep outlives the row whose eye began it: every change it makes rebuilds the list,
    // and the hidden row loses the pointer. So the sweep follows the pointer's events as
    // they reach the window, before any widget sees them.
    if (sweepActive_ && watched->isWindowType()) {
        if (type == QEvent::MouseMove) {
            const auto* move = static_cast<QMouseEvent*>(event);
            // The global position is used because the row that started the sweep may be gone,
            // leaving no widget to measure from.
            if (move->buttons() & Qt::LeftButton)
                sweepEyeTo(move->globalPosition().toPoint());
        } else if (type == QEvent::MouseButtonRelease &&
                   static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            // Only the flag changes: the filter doesn't swallow the release, so the widget under
            // the pointer still gets it.
            sweepActive_ = false;
        }
    }
    // The application filter brings these whichever widget has the focus. The same key press may
    // pass here more than once, which does no harm as updateClipHover works everything out afresh.
    if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Alt || key == Qt::Key_AltGr)
            updateClipHover();
    } else if (watched == blendCombo_->view()) {
        if (type == QEvent::Show) {
            // The index at opening is what onBlendPopupHidden compares with, so it is noted before
            // anything can be picked.
            popupOpenIndex_ = blendCombo_->currentIndex();
            chosenWhilePopupOpen_ = false;
        } else if (type == QEvent::Hide && !popupHidePending_) {
            // The combo changes its index only after its popup has gone. The view's events
            // come here twice (its own filter and the application's): one check per hiding.
            popupHidePending_ = true;
            QTimer::singleShot(0, this, [this] {
                // Reset before the check, so the next time the popup closes a new one can be
                // queued. The timer is tied to the panel and doesn't fire once the panel is
                // destroyed.
                popupHidePending_ = false;
                onBlendPopupHidden();
            });
        }
    }
    return QWidget::eventFilter(watched, event);
}

void LayerPanel::updateClipHover() {
    // Reads the keyboard and the pointer as they are now, so it can be called at any moment
    // without an event. Alt together with Ctrl doesn't count.
    const Qt::KeyboardModifiers mods = QGuiApplication::keyboardModifiers();
    const bool alt = (mods & Qt::AltModifier) && !(mods & Qt::ControlModifier);
    const QPoint global = QCursor::pos();
    for (int r = 0; r < list_->count(); ++r) {
        LayerItemWidget* w = rowWidget(r);
        if (!w)
            continue;
        const QPoint p = w->mapFromGlobal(global);
        const bool on = alt && w->rect().contains(p) && w->isInClipZone(p);
        // Every row widget is set, on or off, so releasing Alt or moving to another row also
        // clears the mark left by an earlier call.
        w->setClipHover(on);
    }
}

} // namespace vesk
