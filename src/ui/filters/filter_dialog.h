#pragma once

#include "core/core_types.h"
#include "document/history/history_filter_stack.h"
#include "document/tiles/tile_record.h"
#include "filters/filter.h"
#include "filters/layer_filter_stacks.h"
#include "ui/overlays/modifier_panel_content.h"
#include "ui/widgets/preset_row_flow.h"

#include <QDialog>
#include <QIcon>
#include <QImage>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QDoubleSpinBox;
class QFormLayout;
class QHBoxLayout;
class QPushButton;
class QResizeEvent;
class QShowEvent;
class QSlider;
class QTimer;

namespace vesk {

class CanvasWidget;
class Document;
class FilterGpu;
class Layer;
class TiledCanvas;
struct TexturePreset;
class TextureLibrary;
class TextureLibraryLookup;

enum class FilterDialogMode : int { Destructive = 0, AddLayerFilter = 1, EditLayerFilter = 2 };

// The editor of one image filter. Destructive: previews by rewriting the edit target's pixels
// inside the selection's bounds (through the dialog's own GPU runner when the filter has a GPU
// path, else on the CPU), keeps them with one pixel step on OK and puts the saved tiles back on
// Cancel. Layer modes: edits one entry of a layer's filter stack in place, so the renderer
// shows every change; OK records one filter-stack step, Cancel puts the stack at opening back.
// Attached without the modal flag (hosted beside the painting), a layer-mode dialog is live: it
// has no buttons and no window of its own, and records each burst of changes as one
// filter-stack step 700 ms after the burst's last change, or at once on `flush`.
//
// GL is current only inside the operations that make the canvas's context current themselves
// (construction, each preview, destruction). Main thread only.
class FilterDialog : public QDialog, public ModifierPanelContent {
    Q_OBJECT

public:
    // Destructive: on the document's edit target with the filter taken over.
    FilterDialog(std::shared_ptr<Document> document, CanvasWidget* canvas, std::unique_ptr<Filter> filter,
                 QWidget* parent = nullptr, TextureLibrary* textureLibrary = nullptr);
    // Layer modes: a negative index adds `newFilter` to the layer's stack, any other edits
    // that entry (and drops `newFilter`).
    FilterDialog(std::shared_ptr<Document> document, CanvasWidget* canvas, LayerFilterStacks* stacks,
                 Layer* layer, std::unique_ptr<Filter> newFilter, int index, QWidget* parent = nullptr,
                 TextureLibrary* textureLibrary = nullptr);
    ~FilterDialog() override;

    FilterDialogMode mode() const { return mode_; }
    bool cannotOpen() const { return cannotOpen_; }
    // Read after exec returns.
    bool addAsLayerRequested() const { return addAsLayer_; }
    std::unique_ptr<Filter> takeFilter();
    bool preservesTransparency() const;
    QPushButton* addAsLayerButton() const { return addAsLayerButton_; }

    // Readies the dialog for a host, right after the layer-filter constructor; a second call
    // does nothing. In a layer mode (or with `modal` set) the dialog loses its window flags and
    // becomes a plain child widget, and `state` returns `layerPtr`; not modal, it hides its
    // buttons and goes live: from then on accept, reject and close do nothing, and every change
    // becomes part of the pending filter-stack step. A non-modal Destructive dialog is left as
    // it is.
    void attach(std::shared_ptr<Layer> layerPtr, bool modal);
    bool isAttached() const { return attached_; }
    bool live() const { return live_; }
    // Live: a change since the last recorded step is waiting for its step.
    bool hasPendingCommit() const { return pendingCommit_; }
    // Live only (null before attach): the single-shot timer whose timeout records the burst.
    QTimer* commitTimer() const { return commitTimer_; }
    // Live: records the pending change as one filter-stack step, from the stack of the previous
    // step (at first the stack at opening) to the layer's current stack, labelled "Add Filter"
    // for the first step of an added filter and "Edit Filter" otherwise, with ": " and the
    // filter's name. Nothing without a pending change.
    void pushStackHistory();

    // ModifierPanelContent
    std::shared_ptr<Layer> state() const override { return panelState_; }
    // Live: stops the commit timer and records the pending step now. Otherwise nothing.
    void flush() override;
    // The dialog keeps no copy of the stack entry's settings: its controls read the filter
    // itself, so there is nothing to re-read.
    void syncFromLayer() override {}
    // Live: false, and nothing changes. Otherwise reject (the stack or pixels at opening come
    // back) and true. This shares its name and signature with QWidget::close, which is not
    // virtual: a host must call it through a ModifierPanelContent pointer, as a call through a
    // QWidget or QDialog pointer reaches QWidget::close (a close event) instead. Nothing in the
    // dialog relies on QWidget::close arriving here.
    bool close() override;

    void accept() override;
    void reject() override;

    // The filter being edited (owned in Destructive, an entry of the stack otherwise).
    Filter* filter() const { return filter_; }
    Rect region() const { return region_; }
    // Whether previews go through the GPU runner.
    bool gpuReady() const;
    // The thread count the alpha copy plans with; 0 or less asks the machine.
    void setHardwareThreads(int threads) { hardwareThreads_ = threads; }

    // The controls, for callers that drive the dialog from outside (tests, hosts).
    QComboBox* filterCombo() const { return filterCombo_; }
    QDialogButtonBox* buttonBox() const { return buttonBox_; }
    QCheckBox* previewCheck() const { return previewCheck_; }
    QCheckBox* preserveCheck() const { return preserveCheck_; }
    QCheckBox* enabledCheck() const { return enabledCheck_; }
    QCheckBox* followRotationCheck() const { return followRotationCheck_; }
    QComboBox* textureCombo() const { return textureCombo_; }
    QPushButton* texturePreviewButton() const { return texturePreviewButton_; }
    const ui::PresetRow& presetRow() const { return presetWidgets_; }
    // The presets listed, in combo order after "(none)".
    const std::vector<FilterPreset>& presets() const { return presets_; }
    QSlider* sliderAt(int param) const;
    QDoubleSpinBox* spinAt(int param) const;
    QComboBox* choiceAt(int param) const;
    // Whether the row of that parameter is shown (false without a row).
    bool paramRowVisible(int param) const;
    int texturePreviewMode() const { return texturePreviewMode_; }

    // Runs on every new GPU runner before it is built (tests put broken shader texts in).
    using GpuPreparer = std::function<void(FilterGpu&)>;
    static void setGpuPreparer(GpuPreparer preparer);

    // "Box", "Left Half", "Full", "Off" for modes 1, 2, 3 and any other.
    static QString texturePreviewModeLabel(int mode);
    // A 64 x 64 opaque picture of a library texture: its colour plane tiled twice each way,
    // else its stored grey thumbnail, else dark grey.
    static QImage textureThumbnailImage(const TexturePreset& entry);
    static QIcon textureThumbnailIcon(const TexturePreset& entry);

    // Recomputes the preview once (Destructive only; nothing while "Preview" is off).
    void runPreview();
    // Puts the saved tiles back.
    void restoreOriginal();
    // A preview after a change, debounced.
    void schedulePreview();
    void updateTextureOverlay();
    void cycleTexturePreviewMode();

signals:
    // Right after each live filter-stack step is recorded, so the window can refresh its undo
    // view.
    void historyChanged();

protected:
    void closeEvent(QCloseEvent* event) override;
    // Rows that grow the dialog while it is open must not push its buttons off the screen.
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildUi();
    void buildCannotOpen();
    void rebuildParameterRows();
    void applyRowVisibility();
    void fillTextureCombo();
    void onTextureChosen(int index);
    void onFilterChosen(int index);
    void onSliderMoved(int param, int value);
    void onSpinChanged(int param, double value);
    void onChoiceChanged(int param, int index);
    // The built-in and user presets of the current filter.
    void loadPresets();
    void applyPreset(int index);
    void savePreset();
    void deletePreset();
    void createPreviewTimer();
    void setUpPreview();
    // The preview with the filter run whatever "Preview" says (OK runs it so).
    void computePreview(bool force);
    void touchTarget();
    // Layer modes: the stack index the dialog edits.
    int stackIndex() const;
    void restoreStackAtOpen();
    void pushLayerStackStep();
    // The document's own pointer to `layer_` (the attached one when it is that layer).
    std::shared_ptr<Layer> layerOwner() const;
    void repaintCanvas();
    // The work with the canvas's context current, when the canvas has one.
    void withCanvasContext(const std::function<void()>& work);
    void deleteGpu();

    FilterDialogMode mode_ = FilterDialogMode::Destructive;
    std::shared_ptr<Document> document_;
    QPointer<CanvasWidget> canvas_; // the window may go first: the dialog is deleted later
    Filter* filter_ = nullptr;
    std::unique_ptr<Filter> ownedFilter_;
    bool cannotOpen_ = false;

    Rect region_;
    int32_t editTargetId_ = 0;
    TiledCanvas* target_ = nullptr;
    bool quickMask_ = false;
    std::vector<TileRecord> savedTiles_;
    QImage sourceImage_;
    QImage resultImage_;
    std::unique_ptr<FilterGpu> gpu_;
    // What the painting shows as the preview was filtered with: OK applies it as it stands
    // when nothing changed since, instead of filtering the layer a second time. None while
    // the painting shows no preview.
    struct PreviewKey {
        const Filter* filter = nullptr;
        std::vector<float> values;
        bool preserve = false;
        const void* texture = nullptr;
        bool operator==(const PreviewKey&) const = default;
    };
    PreviewKey previewKey() const;
    std::optional<PreviewKey> shownPreview_;
    // The filter's pass over the source into the result (and the kept transparency), on the
    // calling thread; GPU or CPU as the preview chose.
    void filterSource();

    LayerFilterStacks* stacks_ = nullptr;
    Layer* layer_ = nullptr;
    int editIndex_ = -1;
    int addedIndex_ = -1;
    QPushButton* addAsLayerButton_ = nullptr;
    bool addAsLayer_ = false;
    bool attached_ = false;
    bool live_ = false;
    QDialogButtonBox* buttonBox_ = nullptr;
    QTimer* commitTimer_ = nullptr;
    bool pendingCommit_ = false;
    bool committedOnce_ = false;
    // Live: the stack as the last recorded step left it (at first the stack at opening).
    HistoryFilterStack baselineStack_;
    std::shared_ptr<Layer> panelState_;
    bool enabled_ = true;
    // Deep copies of the layer's stack, each filter cloned; never touched by the edits.
    HistoryFilterStack stackAtOpen_;
    std::vector<FilterEntry> registry_;

    QComboBox* filterCombo_ = nullptr;
    QHBoxLayout* presetRow_ = nullptr;
    ui::PresetRow presetWidgets_;
    std::vector<FilterPreset> presets_;
    std::unique_ptr<TextureLibraryLookup> textureLookup_;
    QWidget* paramHost_ = nullptr;
    QFormLayout* paramForm_ = nullptr;
    std::vector<QSlider*> sliders_;
    std::vector<QDoubleSpinBox*> spins_;
    std::vector<QComboBox*> choiceCombos_;
    std::vector<int> paramRows_;
    std::vector<double> scales_;
    QCheckBox* previewCheck_ = nullptr;
    QCheckBox* preserveCheck_ = nullptr;
    QCheckBox* enabledCheck_ = nullptr;
    QPushButton* texturePreviewButton_ = nullptr;
    int texturePreviewMode_ = 1;
    QCheckBox* followRotationCheck_ = nullptr;
    QTimer* previewTimer_ = nullptr;
    bool syncing_ = false;
    TextureLibrary* textureLibrary_ = nullptr;
    QComboBox* textureCombo_ = nullptr;
    int hardwareThreads_ = 0;
    // Set once OK, Cancel or the close button ended the dialog: a preview still queued then
    // must not write into the painting again.
    bool ended_ = false;
};

} // namespace vesk
