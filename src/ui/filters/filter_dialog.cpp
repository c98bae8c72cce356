// The filter dialog's construction, its rows of controls and how it ends (OK, Cancel, close).
// The preview it shows while open is in filter_dialog_preview.cpp.
#include "ui/filters/filter_dialog.h"

#include "brush/texture_library.h"
#include "brush/texture_library_lookup.h"
#include "canvas/canvas_widget.h"
#include "commands/pixel_step.h"
#include "document/document.h"
#include "document/history/history.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "filters/filter_presets.h"
#include "filters/layer_filter_history.h"
#include "render/filter_gpu.h"
#include "ui/widgets/dialog_functions.h"
#include "ui/widgets/growing_part_area.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

// Slider units per parameter unit: 10^decimals, 1 without decimals.
double sliderScale(int32_t decimals) {
    // With 2 decimals the factor is 100, so a value of 1.25 sits at slider position 125. A
    // negative count is treated like none.
    return decimals <= 0 ? 1.0 : std::pow(10.0, double(decimals));
}

// The clamp works on the double, before the cast, because converting a double outside the range of
// int is undefined. The fraction is dropped toward zero: 12.9 gives 12 and -12.9 gives -12.
int truncated(double v) {
    return int(std::clamp(std::trunc(v), double(INT32_MIN), double(INT32_MAX)));
}

} // namespace

// Decides first whether the edit target can be changed, then builds the widgets, as buildUi picks
// between the short message and the full controls by cannotOpen_. The dialog owns the filter here,
// and filter_ only points at it.
FilterDialog::FilterDialog(std::shared_ptr<Document> document, CanvasWidget* canvas,
                           std::unique_ptr<Filter> filter, QWidget* parent, TextureLibrary* textureLibrary)
    : QDialog(parent), mode_(FilterDialogMode::Destructive), document_(std::move(document)), canvas_(canvas),
      ownedFilter_(std::move(filter)), textureLibrary_(textureLibrary) {
    filter_ = ownedFilter_.get();
    setWindowTitle(QStringLiteral("Filter"));
    setMinimumWidth(380);
    registry_ = kernelFilterRegistry();
    bool canOpen = false;
    if (document_) {
        quickMask_ = document_->quickMaskActive;
        target_ = document_->editTargetCanvas();
        const LayerStack& stack = *document_->layers;
        // The contains test comes first because activeLayer() is dereferenced right after it. A
        // locked or missing layer blocks editing the layer's own pixels but not the quick mask, so
        // an active quick mask passes the next test whatever the layer's state.
        const bool layerOk = stack.contains(stack.activeIndex) && !stack.activeLayer()->locked;
        canOpen = target_ && (quickMask_ || layerOk);
    }
    cannotOpen_ = !canOpen;
    if (!cannotOpen_)
        setUpPreview();
    else
        target_ = nullptr;
    buildUi();
    createPreviewTimer();
    // Queued rather than called, so the first preview runs from the event loop once construction
    // is over. With this dialog as the timer's context, the call is dropped if the dialog is
    // deleted before then.
    if (!cannotOpen_)
        QTimer::singleShot(0, this, &FilterDialog::runPreview);
}

// In both layer modes the filter lives in the layer's stack and filter_ is a borrowed pointer to
// that entry. Add mode puts the new filter into the stack right here, so from then on adding and
// editing work alike, through stackIndex(). A missing layer, stack or filter, or a locked layer,
// ends in the cannot-open message.
FilterDialog::FilterDialog(std::shared_ptr<Document> document, CanvasWidget* canvas,
                           LayerFilterStacks* stacks, Layer* layer, std::unique_ptr<Filter> newFilter,
                           int index, QWidget* parent, TextureLibrary* textureLibrary)
    : QDialog(parent), document_(std::move(document)), canvas_(canvas), stacks_(stacks), layer_(layer),
      editIndex_(index), textureLibrary_(textureLibrary) {
    mode_ = index < 0 ? FilterDialogMode::AddLayerFilter : FilterDialogMode::EditLayerFilter;
    setMinimumWidth(380);
    registry_ = kernelFilterRegistry();
    cannotOpen_ = !layer_ || layer_->locked || !stacks_;
    if (!cannotOpen_) {
        // Taken before the new filter is added, so that putting this copy back on Cancel also
        // removes the added entry.
        stackAtOpen_ = historyFilterStackOf(*stacks_, layer_);
        if (mode_ == FilterDialogMode::AddLayerFilter) {
            if (!newFilter) {
                cannotOpen_ = true;
            } else {
                setWindowTitle(QStringLiteral("Add Filter: %1").arg(newFilter->name()));
                stacks_->add(layer_, std::move(newFilter));
                // The added filter is read back as the last entry: a layer that had two filters
                // now counts three, and the new one is at index 2.
                addedIndex_ = stacks_->count(layer_) - 1;
                filter_ = stacks_->filterAt(layer_, addedIndex_);
            }
        } else {
            filter_ = stacks_->filterAt(layer_, editIndex_);
            if (!filter_) {
                cannotOpen_ = true;
            } else {
                enabled_ = stacks_->isEnabled(layer_, editIndex_);
                setWindowTitle(QStringLiteral("Edit Filter: %1").arg(filter_->name()));
            }
        }
    }
    if (cannotOpen_)
        filter_ = nullptr;
    buildUi();
    createPreviewTimer();
    if (canvas_) {
        // The texture overlay is drawn over the canvas, so it is worked out again whenever the
        // view changes.
        connect(canvas_, &CanvasWidget::viewChanged, this, &FilterDialog::updateTextureOverlay);
        if (!cannotOpen_)
            canvas_->update();
    }
}

// canvas_ is a QPointer and reads as null when the canvas was destroyed first, which makes this
// test enough at any order of teardown.
FilterDialog::~FilterDialog() {
    if (canvas_)
        canvas_->clearFilterOverlay();
    deleteGpu();
}

// Hands ownership to the caller, so it yields the filter once and null afterwards. filter_ is
// cleared with it, since the methods here take a null filter_ to mean there is nothing to edit. In
// the layer modes the stack owns the filter and there is nothing to give away.
std::unique_ptr<Filter> FilterDialog::takeFilter() {
    if (mode_ != FilterDialogMode::Destructive)
        return nullptr;
    filter_ = nullptr;
    return std::move(ownedFilter_);
}

// The check box is built only in Destructive mode and only when the dialog could open; in the
// other cases the answer is false.
bool FilterDialog::preservesTransparency() const {
    return preserveCheck_ && preserveCheck_->isChecked();
}

// reject() ignores a live dialog without saying so, hence the separate test here: the caller
// learns from the result whether anything was closed.
bool FilterDialog::close() {
    if (live_)
        return false;
    reject();
    return true;
}

// The negative case is tested before the cast, which would turn -1 into a huge index. Null comes
// back for an index out of range and also for a parameter shown as a choice list, which has no
// slider.
QSlider* FilterDialog::sliderAt(int param) const {
    return param >= 0 && size_t(param) < sliders_.size() ? sliders_[size_t(param)] : nullptr;
}

QDoubleSpinBox* FilterDialog::spinAt(int param) const {
    return param >= 0 && size_t(param) < spins_.size() ? spins_[size_t(param)] : nullptr;
}

QComboBox* FilterDialog::choiceAt(int param) const {
    return param >= 0 && size_t(param) < choiceCombos_.size() ? choiceCombos_[size_t(param)] : nullptr;
}

// The parameter index is not the form row. A filter with a texture has its two texture rows first,
// so its parameter 0 sits in row 2; paramRows_ holds that mapping, with -1 for no row.
bool FilterDialog::paramRowVisible(int param) const {
    if (param < 0 || size_t(param) >= paramRows_.size() || paramRows_[size_t(param)] < 0)
        return false;
    return paramForm_->isRowVisible(paramRows_[size_t(param)]);
}

// --- Layout

void FilterDialog::buildCannotOpen() {
    // Only this label and a Cancel button exist in this state. The combo boxes, the form and the
    // check boxes stay null, so code that can run in either state has to test them before use.
    auto* box = new QVBoxLayout(this);
    box->addWidget(new QLabel(QStringLiteral("Cannot open filter (locked / missing layer)."), this));
    buttonBox_ = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    connect(buttonBox_, &QDialogButtonBox::rejected, this, &FilterDialog::reject);
    box->addWidget(buttonBox_);
}

void FilterDialog::buildUi() {
    if (cannotOpen_) {
        buildCannotOpen();
        return;
    }
    auto* box = new QVBoxLayout(this);

    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(new QLabel(QStringLiteral("Filter:"), this));
    filterCombo_ = new QComboBox(this);
    int current = 0;
    // Items are added in registry order, so a combo index is also an index into registry_;
    // onFilterChosen and applyPreset rely on this. A filter whose id is not in the registry leaves
    // the first item selected.
    for (size_t i = 0; i < registry_.size(); ++i) {
        filterCombo_->addItem(registry_[i].name);
        if (filter_ && registry_[i].id == filter_->id())
            current = int(i);
    }
    // Set before the signal is connected. Otherwise showing the current filter would run
    // onFilterChosen and replace it with a freshly created one, losing its settings.
    filterCombo_->setCurrentIndex(current);
    connect(filterCombo_, &QComboBox::currentIndexChanged, this, &FilterDialog::onFilterChosen);
    filterRow->addWidget(filterCombo_, 1);
    box->addLayout(filterRow);

    presetRow_ = new QHBoxLayout;
    box->addLayout(presetRow_);
    presetWidgets_ = ui::buildPresetRow(
        this, presetRow_, QStringLiteral("Save the current filter and parameters as a named preset."),
        QStringLiteral("Delete the selected user preset.  Built-in presets can't be deleted."));
    connect(presetWidgets_.combo, &QComboBox::currentIndexChanged, this, &FilterDialog::applyPreset);
    connect(presetWidgets_.saveButton, &QPushButton::clicked, this, &FilterDialog::savePreset);
    connect(presetWidgets_.deleteButton, &QPushButton::clicked, this, &FilterDialog::deletePreset);
    loadPresets();

    if (mode_ == FilterDialogMode::Destructive) {
        const QString text = document_ && document_->hasSelection() ? QStringLiteral("%1x%2 (selection)")
                                                                    : QStringLiteral("%1x%2 (full layer)");
        auto* regionLabel = new QLabel(text.arg(region_.width).arg(region_.height), this);
        regionLabel->setStyleSheet(QStringLiteral("color: #888;"));
        box->addWidget(regionLabel);
    }

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    box->addWidget(line);

    // The parameter rows have a host widget of their own, so rebuildParameterRows can empty and
    // refill the form without touching the controls around it.
    paramHost_ = new QWidget(this);
    paramForm_ = new QFormLayout(paramHost_);
    paramForm_->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    paramForm_->setContentsMargins(0, 0, 0, 0);
    // A filter with many settings scrolls them on a low screen; the buttons stay in reach.
    box->addWidget(new GrowingPartArea(paramHost_, this), 1);
    rebuildParameterRows();

    if (mode_ == FilterDialogMode::Destructive) {
        previewCheck_ = new QCheckBox(QStringLiteral("Preview"), this);
        previewCheck_->setChecked(true);
        // Both directions act at once, without the delay of schedulePreview: off puts the saved
        // pixels back, on computes the preview again.
        connect(previewCheck_, &QCheckBox::toggled, this, [this](bool on) {
            if (on)
                runPreview();
            else
                restoreOriginal();
        });
        box->addWidget(previewCheck_);
        preserveCheck_ = new QCheckBox(QStringLiteral("Preserve transparency"), this);
        preserveCheck_->setChecked(false);
        connect(preserveCheck_, &QCheckBox::toggled, this, &FilterDialog::schedulePreview);
        box->addWidget(preserveCheck_);
        // With the quick mask as target the option is hidden but still exists unchecked, so
        // preservesTransparency() answers false.
        if (quickMask_)
            preserveCheck_->hide();
    } else {
        enabledCheck_ = new QCheckBox(QStringLiteral("Enabled"), this);
        enabledCheck_->setChecked(enabled_);
        enabledCheck_->setToolTip(
            QStringLiteral("Show this filter in the live preview. Same as the checkbox\n"
                           "next to the filter in the Layer Filters panel."));
        // The state is kept in enabled_ as well as in the stack, because onFilterChosen replaces
        // the stack entry and has to give the new one the same state.
        connect(enabledCheck_, &QCheckBox::toggled, this, [this](bool on) {
            enabled_ = on;
            if (stacks_ && layer_)
                stacks_->setEnabled(layer_, stackIndex(), on);
            repaintCanvas();
        });
        box->addWidget(enabledCheck_);
    }

    buttonBox_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttonBox_, &QDialogButtonBox::accepted, this, &FilterDialog::accept);
    connect(buttonBox_, &QDialogButtonBox::rejected, this, &FilterDialog::reject);
    box->addWidget(buttonBox_);

    if (mode_ == FilterDialogMode::Destructive) {
        addAsLayerButton_ = new QPushButton(QStringLiteral("Add as Layer Filter"), this);
        addAsLayerButton_->setToolTip(QStringLiteral(
            "Attach this to the layer's filter stack instead of baking it into the pixels.\n"
            "The settings stay editable, and it can be turned off, re-ordered or removed later."));
        addAsLayerButton_->setFocusPolicy(Qt::NoFocus);
        buttonBox_->addButton(addAsLayerButton_, QDialogButtonBox::ActionRole);
        // Hidden by default; a caller that can take the filter as a layer filter shows the button
        // through addAsLayerButton().
        addAsLayerButton_->hide();
        connect(addAsLayerButton_, &QPushButton::clicked, this, [this] {
            // Must be set before accept(), which reads it to choose between putting the pixels
            // back and keeping the filtered ones.
            addAsLayer_ = true;
            accept();
        });
    }
}

// Builds the rows afresh from filter_, so it has to run after each change of filter and after a
// preset wrote new values. The controls are filled from the filter, never the other way round.
void FilterDialog::rebuildParameterRows() {
    if (!paramForm_)
        return;
    // QFormLayout::removeRow deletes the widgets of the row, so the pointers kept in the vectors
    // and members below are dangling from here until they are cleared.
    while (paramForm_->rowCount() > 0)
        paramForm_->removeRow(0);
    sliders_.clear();
    spins_.clear();
    choiceCombos_.clear();
    paramRows_.clear();
    scales_.clear();
    textureCombo_ = nullptr;
    texturePreviewButton_ = nullptr;
    followRotationCheck_ = nullptr;
    if (!filter_)
        return;

    // These rows come before the parameter rows and shift their row numbers by two.
    if (filter_->usesTexture()) {
        textureCombo_ = new QComboBox(paramHost_);
        fillTextureCombo();
        connect(textureCombo_, &QComboBox::currentIndexChanged, this, &FilterDialog::onTextureChosen);
        paramForm_->addRow(QStringLiteral("Texture:"), textureCombo_);
        texturePreviewButton_ = new QPushButton(texturePreviewModeLabel(texturePreviewMode_), paramHost_);
        texturePreviewButton_->setToolTip(
            QStringLiteral("Show this texture on the canvas with its current transform and\n"
                           "brightness/contrast, so you can see what it looks like. Click to\n"
                           "cycle: box / left half / full screen / off."));
        connect(texturePreviewButton_, &QPushButton::clicked, this, &FilterDialog::cycleTexturePreviewMode);
        paramForm_->addRow(QStringLiteral("Preview:"), texturePreviewButton_);
    }

    const std::vector<FilterParam> params = filter_->parameters();
    const size_t n = params.size();
    // The five vectors run in parallel, with one element for each parameter. A parameter has
    // either a slider and a spin box or a choice combo; the unused kind stays null, and the loops
    // over them tell the kinds apart by that.
    sliders_.assign(n, nullptr);
    spins_.assign(n, nullptr);
    choiceCombos_.assign(n, nullptr);
    paramRows_.assign(n, -1);
    scales_.assign(n, 1.0);
    for (size_t i = 0; i < n; ++i) {
        const FilterParam& p = params[i];
        const int index = int(i);
        // Read before addRow, when the row count equals the index the new row is about to get.
        paramRows_[i] = paramForm_->rowCount();
        const QString label = p.label + QLatin1Char(':');
        if (!p.choices.isEmpty()) {
            auto* combo = new QComboBox(paramHost_);
            combo->addItems(p.choices);
            const int count = int(p.choices.size());
            // A choice is stored as a number and rounded to the nearest item: 1.6 selects item 2.
            // With three choices a value of 7 is clamped to item 2, and an infinite or NaN value
            // falls back to item 0.
            const long rounded = std::isfinite(p.value) ? std::lround(p.value) : 0;
            combo->setCurrentIndex(int(std::clamp<long>(rounded, 0, count - 1)));
            connect(combo, &QComboBox::currentIndexChanged, this,
                    [this, index](int item) { onChoiceChanged(index, item); });
            choiceCombos_[i] = combo;
            paramForm_->addRow(label, combo);
            continue;
        }
        const double scale = sliderScale(p.decimals);
        scales_[i] = scale;
        auto* slider = new QSlider(Qt::Horizontal, paramHost_);
        // A range of -1 to 1 with 2 decimals becomes -100 to 100 slider units.
        slider->setRange(truncated(double(p.min) * scale), truncated(double(p.max) * scale));
        slider->setValue(truncated(double(p.value) * scale));
        // A step finer than one slider unit would truncate to 0 and leave the arrow keys without
        // effect: 0.005 at scale 100 is 0.5, which is raised to 1.
        slider->setSingleStep(std::max(1, truncated(double(p.step) * scale)));
        auto* spin = new QDoubleSpinBox(paramHost_);
        // The decimals go first because QDoubleSpinBox rounds its range and value to the decimals
        // set at that time. With its default of 2, a value of 0.125 would lose its last digit.
        spin->setDecimals(std::max(0, int(p.decimals)));
        spin->setRange(double(p.min), double(p.max));
        spin->setSingleStep(double(p.step));
        spin->setValue(double(p.value));
        // Without keyboard tracking the value is reported when the typing is finished. Typing 150
        // then gives one change instead of passing 1 and 15 to the filter on the way.
        spin->setKeyboardTracking(false);
        spin->setMinimumWidth(80);
        // Connected only after the starting values are set, so building the rows neither writes to
        // the filter nor asks for a preview.
        connect(slider, &QSlider::valueChanged, this, [this, index](int v) { onSliderMoved(index, v); });
        connect(spin, &QDoubleSpinBox::valueChanged, this,
                [this, index](double v) { onSpinChanged(index, v); });
        sliders_[i] = slider;
        spins_[i] = spin;
        auto* row = new QHBoxLayout;
        row->addWidget(slider, 1);
        row->addWidget(spin, 0);
        paramForm_->addRow(label, row);
    }
    applyRowVisibility();

    // Offered only in the layer modes, where the filter stays in the stack and is drawn with the
    // canvas. The toggle writes straight to the filter and repaints, as no parameter has changed.
    if (mode_ != FilterDialogMode::Destructive && filter_->supportsCanvasLock()) {
        followRotationCheck_ = new QCheckBox(QStringLiteral("Follow canvas rotation"), paramHost_);
        followRotationCheck_->setChecked(filter_->followsCanvasRotation());
        followRotationCheck_->setToolTip(
            QStringLiteral("When on, this filter's grid/pattern stays locked to your painting\n"
                           "as you rotate the canvas. Off keeps it aligned to the screen."));
        connect(followRotationCheck_, &QCheckBox::toggled, this, [this](bool on) {
            if (!filter_)
                return;
            filter_->setFollowsCanvasRotation(on);
            updateTextureOverlay();
            repaintCanvas();
        });
        paramForm_->addRow(QString(), followRotationCheck_);
    }
    updateTextureOverlay();
}

// Asks the filter for its parameters again, since a new choice can change which of them are
// hidden. Rows are hidden and not removed, so the row numbers in paramRows_ stay valid.
void FilterDialog::applyRowVisibility() {
    if (!filter_ || !paramForm_)
        return;
    const std::vector<FilterParam> params = filter_->parameters();
    for (size_t i = 0; i < params.size() && i < paramRows_.size(); ++i) {
        const int row = paramRows_[i];
        if (row >= 0 && row < paramForm_->rowCount())
            paramForm_->setRowVisible(row, !params[i].hidden);
    }
}

void FilterDialog::onSliderMoved(int param, int value) {
    if (syncing_ || !filter_)
        return;
    // Setting the spin box emits its valueChanged, which arrives in onSpinChanged while this call
    // is still running. The flag makes that handler return at once, so the two controls do not
    // keep setting each other. Position 125 at scale 100 shows as 1.25.
    syncing_ = true;
    if (QDoubleSpinBox* spin = spinAt(param))
        spin->setValue(double(value) / scales_[size_t(param)]);
    syncing_ = false;
    // Every parameter again from its control, so that a value a spin box clamped or a choice
    // reached the filter the same way.
    for (size_t i = 0; i < spins_.size(); ++i) {
        if (spins_[i])
            filter_->setParameter(int32_t(i), float(spins_[i]->value()));
        else if (choiceCombos_[i])
            filter_->setParameter(int32_t(i), float(choiceCombos_[i]->currentIndex()));
    }
    schedulePreview();
}

void FilterDialog::onSpinChanged(int param, double value) {
    if (syncing_ || !filter_)
        return;
    // The same guard in the other direction: moving the slider from here must not run
    // onSliderMoved, which would write every parameter again. The filter then gets the value of
    // the spin box itself, not the slider's truncated position.
    syncing_ = true;
    if (QSlider* slider = sliderAt(param))
        slider->setValue(truncated(value * scales_[size_t(param)]));
    syncing_ = false;
    filter_->setParameter(int32_t(param), float(value));
    schedulePreview();
}

void FilterDialog::onChoiceChanged(int param, int index) {
    if (syncing_ || !filter_)
        return;
    filter_->setParameter(int32_t(param), float(index));
    // A choice can decide which other parameters apply, so the rows are shown or hidden anew after
    // the filter has the new value.
    applyRowVisibility();
    schedulePreview();
}

// --- Textures

void FilterDialog::fillTextureCombo() {
    if (!textureCombo_)
        return;
    // Clearing and refilling the list changes its current index, and each change would run
    // onTextureChosen and alter the filter's texture. The earlier blocking state is put back at
    // the end instead of simply unblocking.
    const bool blocked = textureCombo_->blockSignals(true);
    textureCombo_->clear();
    textureCombo_->addItem(QStringLiteral("(none)"), QString());
    const QString stem =
        filter_ ? QString::fromStdString(Filter::textureIdOfPath(filter_->texturePath())) : QString();
    int current = 0;
    if (textureLibrary_) {
        for (const TexturePreset& entry : textureLibrary_->entries) {
            const QString id = QString::fromStdString(entry.id);
            textureCombo_->addItem(textureThumbnailIcon(entry), QString::fromStdString(entry.name), id);
            // Index 0 is the "(none)" item, so a current of 0 also means no match so far, and the
            // first matching entry wins. When the library lacks the filter's texture the list
            // shows "(none)", but the filter keeps its texture.
            if (!stem.isEmpty() && id == stem && current == 0)
                current = textureCombo_->count() - 1;
        }
    }
    textureCombo_->setCurrentIndex(current);
    textureCombo_->blockSignals(blocked);
}

QImage FilterDialog::textureThumbnailImage(const TexturePreset& entry) {
    QImage image(64, 64, QImage::Format_RGBA8888);
    const TextureAsset* asset = entry.asset.get();
    const bool colour = asset && asset->width > 0 && asset->height > 0 &&
                        asset->colourPixels.size() >= size_t(asset->width) * size_t(asset->height) * 4;
    if (colour) {
        const int w = asset->width, h = asset->height;
        const uint8_t* px = asset->colourPixels.data();
        // The remainder of a negative number is negative or zero in C++, so n is added before a
        // second remainder: -1 with a width of 8 gives -1, then 7, the last column.
        const auto wrap = [](int v, int n) { return ((v % n) + n) % n; };
        for (int y = 0; y < 64; ++y) {
            uchar* row = image.scanLine(y);
            for (int x = 0; x < 64; ++x) {
                // Both coordinates run from 0 up to 2, which repeats the texture twice each way.
                // Half a texel is taken off so that samples refer to texel centres. For a width of
                // 128, x = 0 gives tx = -0.5: columns 127 and 0 are blended half and half, and the
                // tile edge shows no seam.
                const double u = 2.0 * x / 64.0, v = 2.0 * y / 64.0;
                const double tx = u * w - 0.5, ty = v * h - 0.5;
                const double fx = std::floor(tx), fy = std::floor(ty);
                const double ax = tx - fx, ay = ty - fy;
                const int x0 = wrap(int(fx), w), x1 = wrap(int(fx) + 1, w);
                const int y0 = wrap(int(fy), h), y1 = wrap(int(fy) + 1, h);
                // Only the three colour channels are blended; the alpha of the texture is left out
                // and the picture is made opaque.
                for (int c = 0; c < 3; ++c) {
                    const auto at = [&](int xx, int yy) {
                        return px[(size_t(yy) * size_t(w) + size_t(xx)) * 4 + c] / 255.0;
                    };
                    const double top = at(x0, y0) * (1 - ax) + at(x1, y0) * ax;
                    const double bottom = at(x0, y1) * (1 - ax) + at(x1, y1) * ax;
                    const double value = std::clamp(top * (1 - ay) + bottom * ay, 0.0, 1.0);
                    row[x * 4 + c] = uchar(value * 255.0);
                }
                row[x * 4 + 3] = 255;
            }
        }
    } else if (entry.thumbnail.size() >= 4096) {
        // The stored thumbnail is one grey byte per pixel in rows of 64, so 64 x 64 needs the 4096
        // bytes tested above. Each byte is copied into all three colour channels.
        for (int y = 0; y < 64; ++y) {
            uchar* row = image.scanLine(y);
            for (int x = 0; x < 64; ++x) {
                const uchar g = entry.thumbnail[size_t(x + 64 * y)];
                row[x * 4] = row[x * 4 + 1] = row[x * 4 + 2] = g;
                row[x * 4 + 3] = 255;
            }
        }
    } else {
        image.fill(QColor(50, 50, 50));
    }
    return image;
}

QIcon FilterDialog::textureThumbnailIcon(const TexturePreset& entry) {
    return QIcon(QPixmap::fromImage(textureThumbnailImage(entry)));
}

void FilterDialog::onTextureChosen(int index) {
    if (!filter_ || !textureCombo_)
        return;
    const std::string id = textureCombo_->itemData(index).toString().toStdString();
    if (!id.empty() && textureLibrary_) {
        // Loads the texture before the entry is looked up, as a listed entry may not have its
        // pixels yet. If there is still no asset, the filter keeps the texture it had and no
        // preview is asked for.
        textureLibrary_->ensureLoadedById(id);
        TexturePreset* entry = textureLibrary_->find(id);
        if (!entry || !entry->asset)
            return;
        filter_->setTexture(entry->asset, textureLibrary_->pathFor(*entry));
    } else {
        filter_->setTexture(nullptr, std::string());
    }
    schedulePreview();
}

// --- Switching the filter

void FilterDialog::onFilterChosen(int index) {
    if (index < 0 || size_t(index) >= registry_.size() || cannotOpen_)
        return;
    const FilterEntry& entry = registry_[size_t(index)];
    if (mode_ == FilterDialogMode::Destructive) {
        // The old filter's result leaves the painting before the assignment below destroys that
        // filter.
        restoreOriginal();
        ownedFilter_ = entry.create();
        filter_ = ownedFilter_.get();
        if (filter_)
            setWindowTitle(filter_->name());
    } else {
        if (!stacks_ || !layer_)
            return;
        // The new filter takes the same position, which keeps the order of the stack and leaves
        // stackIndex() valid. Between the removal and the filterAt call below, filter_ points at a
        // removed entry and must not be used.
        const int at = stackIndex();
        stacks_->remove(layer_, at);
        stacks_->insertAt(layer_, at, entry.create());
        stacks_->setEnabled(layer_, at, enabled_);
        filter_ = stacks_->filterAt(layer_, at);
        if (filter_) {
            const QString title = mode_ == FilterDialogMode::AddLayerFilter
                                      ? QStringLiteral("Add Filter: %1")
                                      : QStringLiteral("Edit Filter: %1");
            setWindowTitle(title.arg(filter_->name()));
        }
    }
    // Both depend on the new filter_: the rows show its parameters and the preset list is narrowed
    // to its id.
    rebuildParameterRows();
    loadPresets();
    schedulePreview();
}

// --- Presets

void FilterDialog::loadPresets() {
    if (!presetWidgets_.combo)
        return;
    presets_.clear();
    std::vector<FilterPreset> all = builtInFilterPresets();
    for (FilterPreset& preset : loadUserFilterPresets())
        all.push_back(std::move(preset));
    const std::string id = filter_ ? filter_->id().toStdString() : std::string();
    std::vector<ui::PresetListEntry> entries;
    for (FilterPreset& preset : all) {
        if (filter_ && preset.filterId != id)
            continue;
        // The name is copied before the preset is moved away on the next line. Both lists grow
        // together, so combo item i stands for presets_[i - 1], after the "(none)" item.
        entries.push_back({QString::fromStdString(preset.name), preset.builtIn});
        presets_.push_back(std::move(preset));
    }
    ui::fillPresetCombo(presetWidgets_, entries);
}

void FilterDialog::applyPreset(int index) {
    // The combo is one item longer than presets_, hence the comparison with > and not >=: with
    // three presets the indices 1 to 3 are valid.
    if (index <= 0 || size_t(index) > presets_.size()) {
        presetWidgets_.deleteButton->setEnabled(false);
        return;
    }
    // A filter switch below refills the list, so work from a copy.
    const FilterPreset preset = presets_[size_t(index) - 1];
    presetWidgets_.deleteButton->setEnabled(!preset.builtIn);
    const QString id = QString::fromStdString(preset.filterId);
    int entry = -1;
    for (size_t i = 0; i < registry_.size(); ++i) {
        if (registry_[i].id == id) {
            entry = int(i);
            break;
        }
    }
    if (entry < 0) {
        ui::showPresetMessage(this, QMessageBox::Warning, QStringLiteral("Preset"),
                              QStringLiteral("This preset references an unknown filter (%1).").arg(id));
        // Going back to "(none)" would otherwise call this method again from inside itself.
        const QSignalBlocker block(presetWidgets_.combo);
        presetWidgets_.combo->setCurrentIndex(0);
        return;
    }
    // This runs onFilterChosen before it returns, so filter_ is a different object afterwards,
    // created with its default settings. That is why filter_ is tested only below, and the preset
    // is applied last.
    if (entry != filterCombo_->currentIndex())
        filterCombo_->setCurrentIndex(entry);
    if (!filter_)
        return;
    // Created at the first preset that is applied and then kept for later ones. Without a texture
    // library it stays null, and restoreParameters gets a null lookup.
    if (textureLibrary_ && !textureLookup_)
        textureLookup_ = std::make_unique<TextureLibraryLookup>(*textureLibrary_);
    filter_->restoreParameters(preset, textureLookup_.get());
    // The preset wrote to the filter directly, so the controls are built again to show its values.
    rebuildParameterRows();
    schedulePreview();
}

void FilterDialog::savePreset() {
    if (!filter_)
        return;
    ui::PresetSave save;
    save.title = QStringLiteral("Save Filter Preset");
    save.proposedName = filter_->name();
    save.folder = filterPresetsDir();
    // The settings are captured when the preset is written, not when this save description is put
    // together.
    save.write = [this](const std::string& name) {
        return saveUserFilterPreset(FilterPreset::capture(*filter_, name));
    };
    // Reads the presets from storage again and returns them in the order of presets_, so that
    // combo positions and presets_ still match after a save.
    save.reload = [this] {
        loadPresets();
        std::vector<ui::PresetListEntry> entries;
        for (const FilterPreset& preset : presets_)
            entries.push_back({QString::fromStdString(preset.name), preset.builtIn});
        return entries;
    };
    ui::runSavePreset(this, presetWidgets_, save);
}

void FilterDialog::deletePreset() {
    const int index = presetWidgets_.combo->currentIndex();
    if (index <= 0 || size_t(index) > presets_.size() || presets_[size_t(index) - 1].builtIn)
        return;
    const FilterPreset& preset = presets_[size_t(index) - 1];
    ui::runDeletePreset(this, QString::fromStdString(preset.name), preset.filePath,
                        [this] { loadPresets(); });
}

int FilterDialog::stackIndex() const {
    // In Add mode editIndex_ holds the negative index given to the constructor, so the position
    // found when the filter was added is used.
    return mode_ == FilterDialogMode::AddLayerFilter ? addedIndex_ : editIndex_;
}

// --- Ending

void FilterDialog::accept() {
    if (live_)
        return;
    ended_ = true;
    if (canvas_)
        canvas_->clearFilterOverlay();
    if (document_ && !cannotOpen_) {
        // In the layer modes the stack already holds the edited filter, so ending with OK only has
        // to record the step. The preview timer is stopped first, as it is in every other way of
        // ending.
        if (mode_ != FilterDialogMode::Destructive) {
            previewTimer_->stop();
            pushLayerStackStep();
            document_->modified = true;
            repaintCanvas();
        } else {
            previewTimer_->stop();
            if (addAsLayer_) {
                // The filter goes to the layer's stack through the caller, which fetches it with
                // takeFilter(). The pixels must be the unfiltered ones by then, or the filter
                // would show twice.
                restoreOriginal();
            } else {
                // Whatever "Preview" says, OK applies the filter: the step, the pixels and the
                // filter handed back as applied then agree. A preview of the settings as they
                // stand is that result already.
                if (shownPreview_ != previewKey())
                    computePreview(true);
                // Without saved tiles no pixels were replaced, and no step is recorded.
                if (!savedTiles_.empty()) {
                    const std::string label = filter_ ? filter_->name().toStdString() : std::string("Filter");
                    // The step takes the tiles from before; the dialog has ended and puts
                    // nothing back after this.
                    pushPixelStep(*document_, label, editTargetId_, std::move(savedTiles_));
                    // A moved-from vector is valid but its contents are unspecified, so it is
                    // emptied explicitly.
                    savedTiles_.clear();
                }
            }
            document_->modified = true;
        }
    }
    QDialog::accept();
}

// QDialog sends the Escape key here too, so the live test is also what keeps a hosted dialog from
// vanishing on that key. A dialog that could not open has changed nothing and just closes.
void FilterDialog::reject() {
    if (live_)
        return;
    ended_ = true;
    if (canvas_)
        canvas_->clearFilterOverlay();
    if (document_ && !cannotOpen_) {
        previewTimer_->stop();
        if (mode_ == FilterDialogMode::Destructive)
            restoreOriginal();
        else
            restoreStackAtOpen();
    }
    QDialog::reject();
}

void FilterDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    ui::keepWindowOnScreen(this);
}

void FilterDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // Once the new size is laid out; a hosted dialog is no window and stays where it is.
    if (isVisible() && isWindow())
        QTimer::singleShot(0, this, [this] { ui::keepWindowOnScreen(this); });
}

void FilterDialog::closeEvent(QCloseEvent* event) {
    if (canvas_)
        canvas_->clearFilterOverlay();
    // As Cancel does, and only where Cancel would: a hosted dialog's edits are already undo
    // steps, and putting the stack at opening back under them would part the layer from its
    // history.
    if (!cannotOpen_ && !live_ && document_) {
        // QDialog::closeEvent calls reject() while the dialog is visible, so the restoring here
        // can be followed by a second one in the same closing; both restore functions have to bear
        // being called twice. For a live dialog that reject() returns at once, the dialog stays
        // visible and the close event is ignored.
        ended_ = true;
        previewTimer_->stop();
        if (mode_ == FilterDialogMode::Destructive)
            restoreOriginal();
        else
            restoreStackAtOpen();
    }
    QDialog::closeEvent(event);
}

} // namespace vesk
