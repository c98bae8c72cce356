// The adjustment dialog's frame: construction, the type selector, the quick blend row, the
// after-histogram and how the dialog ends (OK, Cancel, close). The pages are in
// adjustment_pages.cpp.
#include "ui/adjust/adjustment_dialog.h"

#include "canvas/canvas_widget.h"
#include "document/layers/baked_adjustment.h"
#include "document/document.h"
#include "document/layers/group_flatten.h"
#include "document/history/history.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "filters/adjustment_preset_library.h"
#include "ui/adjust/adjustment_form_page.h"
#include "ui/adjust/before_after_histogram.h"
#include "ui/widgets/blend_mode_picker.h"
#include "ui/widgets/dialog_functions.h"
#include "ui/widgets/growing_part_area.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

// Size limit handed to flattenDocument when the dialog makes its own source pixels; the dimensions
// used afterwards are the ones it writes back, not this value.
constexpr int kMaxSourceSide = 1400;
const QString kBlendPresetsKey = QStringLiteral("adjustments/blendPresets");

// Rounds to the nearest byte by adding one half before truncating: 0.5 becomes 127.5 + 0.5 = 128,
// and 1.0 becomes 255.5, cut to 255. The clamp comes first because an adjustment may push a
// channel outside 0..1, and converting an out-of-range float to uint8_t is undefined.
uint8_t toByte(float c) {
    return uint8_t(std::trunc(std::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f));
}

} // namespace

// The result serves as the row in the type combo and as the page index, so all three must keep one
// order. Curves gives 1; None, which is not listed, gives 0, the row of Levels, in line with the
// constructor turning None into Levels.
int adjustmentTypeIndex(AdjustmentType type) {
    const auto it = std::find(adjustmentTypeOrder.begin(), adjustmentTypeOrder.end(), type);
    return it == adjustmentTypeOrder.end() ? 0 : int(it - adjustmentTypeOrder.begin());
}

// Builds in a fixed order: the opening state is saved, the source pixels and their histograms are
// made, the widgets are created, and the controls are set from the layer last. The pages and the
// preset list read the layer, so it must have its final type by then.
AdjustmentDialog::AdjustmentDialog(Layer* layer, CanvasWidget* canvas, Document* document, QWidget* parent,
                                   bool recordUndo, std::vector<uint8_t> sourcePixels, int sourceWidth,
                                   int sourceHeight)
    : QDialog(parent), layer_(layer), canvas_(canvas), document_(document), recordUndo_(recordUndo),
      sourcePixels_(std::move(sourcePixels)), sourceWidth_(sourceWidth), sourceHeight_(sourceHeight) {
    setWindowTitle(QStringLiteral("Adjustment"));
    setMinimumWidth(340);

    // Taken before "none" becomes Levels, so Cancel gives "none" back.
    if (layer_) {
        dataAtOpen_ = layer_->adjustment;
        blendAtOpen_ = layer_->blendMode;
        visibleAtOpen_ = layer_->visible;
        if (layer_->adjustment.type == AdjustmentType::None)
            layer_->adjustment.type = AdjustmentType::Levels;
        // Unlike dataAtOpen_, this baseline is taken after None has become Levels, so
        // pushPendingStep does not take that switch for an edit.
        liveBaseline_ = layer_->adjustment;
        liveBaselineBlend_ = layer_->blendMode;
    }

    if (sourcePixels_.empty() && document_ && document_->layers) {
        const LayerStack& stack = *document_->layers;
        const int position = stack.indexOf(layer_);
        // The index of a layer equals the number of layers beneath it: a layer at index 3 has 0, 1
        // and 2 below. A layer that is not in the stack (-1) gets the whole stack as its backdrop.
        const int below = position >= 0 ? position : stack.count();
        int32_t w = 0;
        int32_t h = 0;
        sourcePixels_ = groupflat::flattenDocument(stack, stack.width, stack.height, below, kMaxSourceSide,
                                                   &w, &h, Colour{1.0f, 1.0f, 1.0f, 1.0f});
        sourceWidth_ = w;
        sourceHeight_ = h;
    }
    sourceHistogram_ = computeChannelHistograms(sourcePixels_.data(), sourcePixels_.size());
    // The strip works on this sample instead of the full pixels, because updateAfterHistogram
    // adjusts and counts it again after every edit.
    sample_ = buildHistogramSample(sourcePixels_.data(), sourcePixels_.size());
    histogramStrip_ = new BeforeAfterHistogram(this);
    // Counted from the sample, not taken from sourceHistogram_, so that before and after cover the
    // same pixels and differ only by the adjustment.
    histogramStrip_->setBefore(computeChannelHistograms(sample_.data(), sample_.size()));

    typeCombo_ = new QComboBox(this);
    for (AdjustmentType type : adjustmentTypeOrder)
        typeCombo_->addItem(QString::fromLatin1(adjustmentTypeName(type)));
    pages_ = new QStackedWidget(this);
    // The pages are later chosen by combo index, so they have to be added in the order of
    // adjustmentTypeOrder.
    buildPages();

    buttonBox_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttonBox_, &QDialogButtonBox::accepted, this, &AdjustmentDialog::accept);
    connect(buttonBox_, &QDialogButtonBox::rejected, this, &AdjustmentDialog::reject);
    addAsLayerButton_ = new QPushButton(QStringLiteral("Add as Layer"), this);
    addAsLayerButton_->setFocusPolicy(Qt::NoFocus);
    addAsLayerButton_->setToolTip(QStringLiteral(
        "Keep this as an adjustment LAYER instead of baking it into the pixels.\nThe settings stay "
        "editable, and it can be masked, re-ordered or deleted later."));
    buttonBox_->addButton(addAsLayerButton_, QDialogButtonBox::ActionRole);
    // Hidden unless a caller shows it through addAsLayerButton().
    addAsLayerButton_->hide();
    connect(addAsLayerButton_, &QPushButton::clicked, this, [this] {
        // Set before accept(), so the flag is already in place for whoever reads
        // addAsLayerRequested() once the dialog has finished.
        addAsLayer_ = true;
        accept();
    });

    auto* box = new QVBoxLayout(this);
    auto* typeRow = new QHBoxLayout;
    typeRow->addWidget(typeCombo_, 1);
    previewCheck_ = new QCheckBox(QStringLiteral("Preview"), this);
    // Checked before the signal is connected; otherwise building the dialog would already run
    // setPreviewVisible.
    previewCheck_->setChecked(true);
    previewCheck_->setFocusPolicy(Qt::NoFocus);
    connect(previewCheck_, &QCheckBox::toggled, this, [this](bool on) { setPreviewVisible(on); });
    typeRow->addWidget(previewCheck_);
    box->addLayout(typeRow);
    presetSlot_ = new QVBoxLayout;
    presetSlot_->setContentsMargins(0, 0, 0, 0);
    box->addLayout(presetSlot_);
    presetRow_ = ui::buildPresetRow(
        this, presetSlot_, QStringLiteral("Save the current adjustment settings as a named preset."),
        QStringLiteral("Delete the selected user preset. Built-in presets can't be deleted."));
    connect(presetRow_.combo, &QComboBox::currentIndexChanged, this, &AdjustmentDialog::onPresetChosen);
    connect(presetRow_.saveButton, &QPushButton::clicked, this, &AdjustmentDialog::savePreset);
    connect(presetRow_.deleteButton, &QPushButton::clicked, this, &AdjustmentDialog::deletePreset);
    buildBlendRow(box);
    box->addWidget(histogramStrip_);
    // The pages differ in height and some grow as rows open: on a low screen they scroll.
    box->addWidget(new GrowingPartArea(pages_, this), 1);
    box->addWidget(buttonBox_);

    const int index = layer_ ? adjustmentTypeIndex(layer_->adjustment.type) : 0;
    typeCombo_->setCurrentIndex(index);
    pages_->setCurrentIndex(index);
    loadPresets();
    updateAfterHistogram();
    // Connected only now, so building the dialog changes nothing.
    connect(typeCombo_, &QComboBox::currentIndexChanged, this, &AdjustmentDialog::onTypeChanged);
}

// A modal run has been settled by accept or reject; only a live dialog still has something to
// finish here. The last edit may still be waiting for the timer, so it is recorded now, and the
// visibility is restored in case the preview was switched off.
AdjustmentDialog::~AdjustmentDialog() {
    if (live_) {
        if (commitTimer_)
            commitTimer_->stop();
        pushPendingStep();
        if (layer_)
            layer_->visible = visibleAtOpen_;
        repaintCanvas();
    }
}

void AdjustmentDialog::repaintCanvas() {
    if (canvas_)
        canvas_->update();
}

void AdjustmentDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    ui::keepWindowOnScreen(this);
}

void AdjustmentDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // Once the new size is laid out; a hosted dialog is no window and stays where it is.
    if (isVisible() && isWindow())
        QTimer::singleShot(0, this, [this] { ui::keepWindowOnScreen(this); });
}

// Only the type field is written. The other settings in the layer's data stay as they are, so
// switching back to a type finds its values again. A combo without a current row sends -1, which
// is ignored.
void AdjustmentDialog::onTypeChanged(int index) {
    if (!layer_ || index < 0 || index >= int(adjustmentTypeOrder.size()))
        return;
    layer_->adjustment.type = adjustmentTypeOrder[size_t(index)];
    pages_->setCurrentIndex(index);
    loadPresets();
    updateAfterHistogram();
    refreshPreview();
}

// Lists built-in presets first, then the user's, keeping those of the layer's type. The combo
// entries and presets_ are filled in step, so combo row n is presets_[n - 1] and row 0 is
// "(none)". Without a layer both end up empty.
void AdjustmentDialog::loadPresets() {
    presets_.clear();
    std::vector<AdjustmentPreset> all = builtInAdjustmentPresets();
    for (AdjustmentPreset& preset : loadUserAdjustmentPresets())
        all.push_back(std::move(preset));
    std::vector<ui::PresetListEntry> entries;
    for (AdjustmentPreset& preset : all) {
        if (!layer_ || preset.data.type != layer_->adjustment.type)
            continue;
        // The name is read here before the preset is moved from on the next line.
        entries.push_back({QString::fromStdString(preset.name), preset.builtIn});
        presets_.push_back(std::move(preset));
    }
    ui::fillPresetCombo(presetRow_, entries);
}

// With three presets the valid rows are 1 to 3, held at 0 to 2. Row 0 and -1 change nothing in the
// layer; they only disable deleting.
void AdjustmentDialog::onPresetChosen(int index) {
    if (index <= 0 || size_t(index) > presets_.size() || !layer_) {
        presetRow_.deleteButton->setEnabled(false);
        return;
    }
    // A copy, not a reference: setting the type combo below can run onTypeChanged and with it
    // loadPresets, which clears presets_.
    const AdjustmentPreset preset = presets_[size_t(index) - 1];
    presetRow_.deleteButton->setEnabled(!preset.builtIn);
    // Replaces the whole data, type included. The controls are then loaded from the layer, so this
    // must come before the sync calls.
    layer_->adjustment = preset.data;
    layer_->blendMode = preset.blend;
    const int typeIndex = adjustmentTypeIndex(preset.data.type);
    if (typeIndex != typeCombo_->currentIndex())
        typeCombo_->setCurrentIndex(typeIndex);
    if (blendButtonGroup_) {
        const QSignalBlocker block(blendButtonGroup_);
        // An exclusive group does not let its checked button be unchecked, so exclusivity is
        // lifted while the old choice is cleared.
        blendButtonGroup_->setExclusive(false);
        for (QAbstractButton* button : blendButtonGroup_->buttons())
            button->setChecked(false);
        blendButtonGroup_->setExclusive(true);
    }
    syncBlendModeButtons();
    syncControlsFromData();
    updateAfterHistogram();
    refreshPreview();
}

void AdjustmentDialog::savePreset() {
    if (!layer_)
        return;
    ui::PresetSave save;
    save.title = QStringLiteral("Save Adjustment Preset");
    save.proposedName = QString::fromLatin1(adjustmentTypeName(layer_->adjustment.type));
    save.folder = adjustmentPresetsDir();
    // Reads the layer when the helper calls it, so the preset holds the settings and blend mode of
    // that moment.
    save.write = [this](const std::string& name) {
        AdjustmentPreset preset;
        preset.name = name;
        preset.data = layer_->adjustment;
        preset.blend = layer_->blendMode;
        return saveUserAdjustmentPreset(preset);
    };
    // Rebuilds presets_ first and makes the returned entries from it, which keeps the rows of the
    // combo and the indices of presets_ matched after the new preset is added.
    save.reload = [this] {
        loadPresets();
        std::vector<ui::PresetListEntry> entries;
        for (const AdjustmentPreset& preset : presets_)
            entries.push_back({QString::fromStdString(preset.name), preset.builtIn});
        return entries;
    };
    ui::runSavePreset(this, presetRow_, save);
}

// Checks again what the delete button's enabled state already expresses: "(none)", a row beyond
// the list and built-in presets are left alone.
void AdjustmentDialog::deletePreset() {
    const int index = presetRow_.combo->currentIndex();
    if (index <= 0 || size_t(index) > presets_.size() || presets_[size_t(index) - 1].builtIn)
        return;
    const AdjustmentPreset& preset = presets_[size_t(index) - 1];
    ui::runDeletePreset(this, QString::fromStdString(preset.name), preset.filePath,
                        [this] { loadPresets(); });
}

void AdjustmentDialog::finishEdit() {
    updateAfterHistogram();
    refreshPreview();
}

// Starting a running QTimer restarts its interval, so in a live dialog a quick series of edits,
// such as a slider drag, keeps putting off the timeout instead of ending in one step per change.
void AdjustmentDialog::refreshPreview() {
    if (live_ && commitTimer_)
        commitTimer_->start();
    repaintCanvas();
    if (previewCallback_)
        previewCallback_();
}

// The preview is switched through the layer's visibility, so the settings are untouched. Switching
// it on restores the visibility found at opening, and a layer that was hidden then stays hidden.
// accept, reject and the live destructor undo the switch, so a layer is not left hidden by it.
void AdjustmentDialog::setPreviewVisible(bool on) {
    if (layer_)
        layer_->visible = on ? visibleAtOpen_ : false;
    repaintCanvas();
    if (previewCallback_)
        previewCallback_();
}

// Compiles the settings once and applies them to each sampled pixel. It starts from a fresh copy
// of sample_ every time, so successive edits do not pile up on each other.
void AdjustmentDialog::updateAfterHistogram() {
    if (!histogramStrip_ || sample_.empty() || !layer_)
        return;
    const BakedAdjustment baked = compileAdjustment(layer_->adjustment);
    std::vector<uint8_t> after = sample_;
    // Four bytes per pixel; the bound leaves an incomplete last pixel alone. With 10 bytes the
    // loop handles the pixels at 0 and 4 and stops.
    for (size_t i = 0; i + 4 <= after.size(); i += 4) {
        const Colour c{float(after[i]) / 255.0f, float(after[i + 1]) / 255.0f, float(after[i + 2]) / 255.0f,
                       float(after[i + 3]) / 255.0f};
        const Colour a = applyBakedAdjustment(baked, c, false, 0, 0);
        // Only the three colour bytes are written back; the alpha of the sample stays as it was.
        after[i] = toByte(a.r);
        after[i + 1] = toByte(a.g);
        after[i + 2] = toByte(a.b);
    }
    histogramStrip_->setAfter(computeChannelHistograms(after.data(), after.size()));
}

// Compares by pointer. Because an absent layer yields the active index, the result may belong to
// another layer: callers that act on it must check that the layer found there is the one they
// asked for.
int AdjustmentDialog::layerIndexOf(const Layer* layer) const {
    if (!document_ || !document_->layers)
        return -1;
    const LayerStack& stack = *document_->layers;
    for (int i = 0; i < stack.count(); ++i) {
        if (stack.layers[size_t(i)].get() == layer)
            return i;
    }
    return stack.activeIndex;
}

// A live dialog does not end through OK. Otherwise the edited values are already in the layer, and
// what remains is to restore the visibility and record the undo step.
void AdjustmentDialog::accept() {
    if (live_)
        return;
    if (layer_) {
        // The preview switch may have hidden the layer; this comes first so OK does not keep that
        // state.
        layer_->visible = visibleAtOpen_;
        const AdjustmentData current = layer_->adjustment;
        const BlendMode mode = layer_->blendMode;
        // Compares with the state at opening, so edits that were turned back leave no step. A
        // layer opened as None does differ, since it is Levels by now, and undoing that step gives
        // None back.
        if (recordUndo_ && document_ && document_->history && document_->layers &&
            (!(current == dataAtOpen_) || mode != blendAtOpen_)) {
            // A layer outside the stack has no position an undo could find it at.
            const int index = layerIndexOf(layer_);
            const std::shared_ptr<Layer> held =
                document_->layers->contains(index) ? document_->layers->layerAt(index) : nullptr;
            // Needed because layerIndexOf falls back to the active index, which can be a different
            // layer.
            if (held.get() == layer_)
                document_->history->pushAdjustment(held, index, dataAtOpen_, current, blendAtOpen_, mode);
        }
    }
    if (document_)
        document_->modified = true;
    QDialog::accept();
}

// Writes the saved state back over every edit, including the change from None to Levels, then
// repaints, as the canvas was showing the edited layer.
void AdjustmentDialog::reject() {
    if (live_)
        return;
    if (layer_) {
        layer_->adjustment = dataAtOpen_;
        layer_->blendMode = blendAtOpen_;
        layer_->visible = visibleAtOpen_;
    }
    repaintCanvas();
    QDialog::reject();
}

// Records everything since the last recorded state as one step. If a value went from 0 to 10 and
// was recorded, a later move to 25 is recorded as 10 to 25.
void AdjustmentDialog::pushPendingStep() {
    if (!live_ || !layer_ || !document_ || !document_->history || !document_->layers)
        return;
    const AdjustmentData current = layer_->adjustment;
    const BlendMode mode = layer_->blendMode;
    // Nothing differs from the last recorded state, so a second call right after a push adds no
    // empty step.
    if (current == liveBaseline_ && mode == liveBaselineBlend_)
        return;
    const int index = layerIndexOf(layer_);
    const std::shared_ptr<Layer> held =
        document_->layers->contains(index) ? document_->layers->layerAt(index) : nullptr;
    if (held.get() != layer_)
        return;
    document_->history->pushAdjustment(held, index, liveBaseline_, current, liveBaselineBlend_, mode);
    // The baseline moves on only once the step is in the history. On the early returns above it
    // stays, and the unrecorded difference remains pending.
    liveBaseline_ = current;
    liveBaselineBlend_ = mode;
    document_->modified = true;
    // Emitted last, so a listener finds the new step, the moved baseline and the modified flag all
    // in place.
    emit historyChanged();
}

// Records a pending edit at once instead of waiting for the timer, which is stopped as there is
// nothing left for it to do.
void AdjustmentDialog::flush() {
    if (!live_)
        return;
    if (commitTimer_)
        commitTimer_->stop();
    pushPendingStep();
}

// Takes over a change made to the layer from outside, such as an undo. The timer is stopped first:
// a commit now would record that outside change as if it were an edit made here.
void AdjustmentDialog::syncFromLayer() {
    if (commitTimer_)
        commitTimer_->stop();
    if (!layer_)
        return;
    {
        // Keeps onTypeChanged from running, which would refresh the preview and start the commit
        // timer again. The page therefore has to be switched by hand below.
        const QSignalBlocker block(typeCombo_);
        const int index = adjustmentTypeIndex(layer_->adjustment.type);
        typeCombo_->setCurrentIndex(index);
        pages_->setCurrentIndex(index);
    }
    // An outside change (undo) may bring another type, whose presets the list must show.
    loadPresets();
    syncControlsFromData();
    syncBlendModeButtons();
    // The layer's present state becomes the reference for the next step, so an undone edit is not
    // pushed back into the history.
    liveBaseline_ = layer_->adjustment;
    liveBaselineBlend_ = layer_->blendMode;
    updateAfterHistogram();
}

// Closing counts as Cancel. A live dialog refuses and returns false, leaving the layer as it is.
bool AdjustmentDialog::close() {
    if (live_)
        return false;
    reject();
    return true;
}

// --- Quick blend row

QList<BlendMode> AdjustmentDialog::defaultBlendPresets() {
    return {BlendMode(0), BlendMode(20), BlendMode(19), BlendMode(17)};
}

// Filters entry by entry instead of rejecting the whole list: a stored 3, "x", 21, 3 gives 3, 3.
// An empty result falls back to the defaults, so unticking every mode brings the default row back
// the next time a dialog is built.
QList<BlendMode> AdjustmentDialog::loadBlendPresets() {
    QList<BlendMode> modes;
    const QVariantList stored = QSettings().value(kBlendPresetsKey).toList();
    for (const QVariant& v : stored) {
        bool ok = false;
        const int mode = v.toInt(&ok);
        if (ok && mode >= 0 && mode <= 41 && mode != 21)
            modes.append(BlendMode(mode));
    }
    return modes.isEmpty() ? defaultBlendPresets() : modes;
}

// Stored as plain integers in row order, the form loadBlendPresets reads, so renumbering the enum
// would change what saved rows mean.
void AdjustmentDialog::saveBlendPresets(const QList<BlendMode>& modes) {
    QVariantList list;
    for (BlendMode mode : modes)
        list.append(int(mode));
    QSettings().setValue(kBlendPresetsKey, list);
}

void AdjustmentDialog::buildBlendRow(QVBoxLayout* into) {
    blendRow_ = new QWidget(this);
    auto* column = new QVBoxLayout(blendRow_);
    column->setContentsMargins(0, 0, 0, 0);
    auto* line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(new QLabel(QStringLiteral("Layer Blendmode Presets:"), blendRow_));
    line->addStretch();
    auto* customise = new QToolButton(blendRow_);
    customise->setText(QStringLiteral("..."));
    customise->setObjectName(QStringLiteral("blendPresetCustomise"));
    customise->setFocusPolicy(Qt::NoFocus);
    customise->setToolTip(QStringLiteral("Choose which blend modes appear on this row."));
    customise->setPopupMode(QToolButton::InstantPopup);
    // setMenu does not take ownership of the menu; the button is given as its parent so that both
    // are destroyed together.
    blendMenu_ = new QMenu(customise);
    customise->setMenu(blendMenu_);
    line->addWidget(customise);
    column->addLayout(line);
    blendButtonLayout_ = new QHBoxLayout;
    blendButtonLayout_->setSpacing(2);
    column->addLayout(blendButtonLayout_);
    into->addWidget(blendRow_);

    // The modes and the group must exist before the two rebuild calls: the row is made from both,
    // and the menu takes its ticks from the modes.
    quickBlendModes_ = loadBlendPresets();
    blendButtonGroup_ = new QButtonGroup(this);
    blendButtonGroup_->setExclusive(true);
    rebuildBlendRow();
    rebuildBlendMenu();
}

// Used for the first build and after every change in the menu. The helper also gets a callback
// that ticks the layer's current mode, since newly made buttons know nothing of it.
void AdjustmentDialog::rebuildBlendRow() {
    ui::BlendModeButtonRow row;
    row.row = blendButtonLayout_;
    row.group = blendButtonGroup_;
    row.modes = quickBlendModes_;
    row.pick = [this](BlendMode mode) { pickBlendMode(mode); };
    row.syncButtons = [this] { syncBlendModeButtons(); };
    ui::rebuildBlendModeButtonRow(row);
}

// The after-histogram is not updated here, because it is computed from the adjustment data alone
// and the blend mode has no part in it.
void AdjustmentDialog::pickBlendMode(BlendMode mode) {
    if (!layer_)
        return;
    layer_->blendMode = mode;
    refreshPreview();
}

// Makes the buttons follow the layer. When the layer's mode is not on the row, no button stays
// checked; that needs exclusivity switched off meanwhile, as an exclusive group holds on to its
// checked button.
void AdjustmentDialog::syncBlendModeButtons() {
    if (!blendButtonGroup_)
        return;
    blendButtonGroup_->setExclusive(false);
    for (QAbstractButton* button : blendButtonGroup_->buttons())
        button->setChecked(layer_ && button->property("veskBlendMode").toInt() == int(layer_->blendMode));
    blendButtonGroup_->setExclusive(true);
}

void AdjustmentDialog::rebuildBlendMenu() {
    blendMenu_->clear();
    std::vector<QAction*> modeActions;
    for (int mode = 0; mode <= 40; ++mode) {
        if (mode == 21)
            continue;
        QAction* action = blendMenu_->addAction(QString::fromLatin1(blendModeName(mode)));
        action->setCheckable(true);
        // The tick is set before toggled is connected, so filling the menu neither saves the list
        // nor rebuilds the row.
        action->setChecked(quickBlendModes_.contains(BlendMode(mode)));
        action->setData(mode);
        modeActions.push_back(action);
        connect(action, &QAction::toggled, this, [this, mode](bool on) {
            const BlendMode m = BlendMode(mode);
            // A newly ticked mode joins at the right end, so the row shows modes in the order they
            // were chosen, not in menu order.
            if (on) {
                if (!quickBlendModes_.contains(m))
                    quickBlendModes_.append(m);
            } else {
                quickBlendModes_.removeOne(m);
            }
            // Saved at once and apart from the layer's settings, so cancelling the dialog does not
            // take back a changed row.
            saveBlendPresets(quickBlendModes_);
            rebuildBlendRow();
        });
    }
    blendMenu_->addSeparator();
    QAction* restore = blendMenu_->addAction(QStringLiteral("Restore Defaults"));
    // The action list is captured by value because the local vector is gone when this runs. The
    // pointers stay good as long as this action does: the menu owns them all, and clear() removes
    // them together.
    connect(restore, &QAction::triggered, this, [this, modeActions] {
        quickBlendModes_ = defaultBlendPresets();
        saveBlendPresets(quickBlendModes_);
        rebuildBlendRow();
        for (QAction* action : modeActions) {
            // Without the blocker each changed tick would run the toggled handler, which edits and
            // saves the list and rebuilds the row in the middle of the restore.
            const QSignalBlocker block(action);
            action->setChecked(quickBlendModes_.contains(BlendMode(action->data().toInt())));
        }
    });
}

} // namespace vesk
