#pragma once

#include "core/blend_mode.h"
#include "document/layers/adjustment_data.h"
#include "filters/adjustment_preset.h"
#include "ui/adjust/channel_histogram.h"
#include "ui/overlays/modifier_panel_content.h"
#include "ui/widgets/preset_row_flow.h"

#include <QDialog>
#include <QList>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QFormLayout;
class QHBoxLayout;
class QLabel;
class QMenu;
class QPushButton;
class QResizeEvent;
class QShowEvent;
class QSlider;
class QStackedWidget;
class QTimer;
class QVBoxLayout;
class QWidget;

namespace vesk {

class BeforeAfterHistogram;
class CanvasWidget;
class CurveEditorWidget;
class Document;
class GradientRampEditor;
class Layer;
class SelectiveColourPlusWidget;

// The type selector's order and the pages' order; derived dialogs list their types in it too.
inline constexpr std::array<AdjustmentType, 13> adjustmentTypeOrder{AdjustmentType::Levels,
                                                                    AdjustmentType::Curves,
                                                                    AdjustmentType::BrightnessContrast,
                                                                    AdjustmentType::HueSaturation,
                                                                    AdjustmentType::Vibrance,
                                                                    AdjustmentType::ColourBalance,
                                                                    AdjustmentType::OldSelectiveColour,
                                                                    AdjustmentType::SelectiveColourPlus,
                                                                    AdjustmentType::Threshold,
                                                                    AdjustmentType::Posterise,
                                                                    AdjustmentType::Invert,
                                                                    AdjustmentType::ColourLookup,
                                                                    AdjustmentType::GradientMap};

// The position of type in adjustmentTypeOrder; 0 for a type that is not listed.
int adjustmentTypeIndex(AdjustmentType type);

// The editor of one layer's adjustment settings and blend mode. Every control writes straight
// into the layer, and the renderer reads the layer on every frame, so the canvas shows each
// change at once. OK keeps the edited state (one "Adjustment" undo step when recording and
// something differs), Cancel, Escape and closing put data, blend mode and visibility back as
// they were at opening. Run modally by its callers; the live branches serve a host that keeps
// it in the modifier panel. Main thread only.
class AdjustmentDialog : public QDialog, public ModifierPanelContent {
    Q_OBJECT

public:
    // Empty sourcePixels: the dialog flattens the layers below the layer itself (a caller
    // without a document must pass pixels, RGBA 8-bit, sourceWidth x sourceHeight).
    AdjustmentDialog(Layer* layer, CanvasWidget* canvas, Document* document, QWidget* parent, bool recordUndo,
                     std::vector<uint8_t> sourcePixels = {}, int sourceWidth = 0, int sourceHeight = 0);
    ~AdjustmentDialog() override;

    // ModifierPanelContent
    std::shared_ptr<Layer> state() const override { return panelState_; }
    void flush() override;
    void syncFromLayer() override;
    bool close() override;

    void accept() override;
    void reject() override;
    virtual void refreshPreview();
    virtual void setPreviewVisible(bool on);

    // Loads every page's controls from the layer's data; no handler runs, nothing is written.
    void syncControlsFromData();
    void updateAfterHistogram();
    // The layer's position in the stack, bottom first; the stack's active index when absent.
    int layerIndexOf(const Layer* layer) const;

    QPushButton* addAsLayerButton() const { return addAsLayerButton_; }
    bool addAsLayerRequested() const { return addAsLayer_; }
    QComboBox* typeCombo() const { return typeCombo_; }
    QStackedWidget* pages() const { return pages_; }
    QCheckBox* previewCheck() const { return previewCheck_; }
    BeforeAfterHistogram* histogramStrip() const { return histogramStrip_; }
    // Where the preset row goes, between the type row and the blend row.
    QVBoxLayout* presetSlot() const { return presetSlot_; }
    const ui::PresetRow& presetRow() const { return presetRow_; }
    // The presets listed, in combo order after "(none)".
    const std::vector<AdjustmentPreset>& presets() const { return presets_; }
    QWidget* blendRow() const { return blendRow_; }
    QMenu* blendCustomiseMenu() const { return blendMenu_; }
    const QList<BlendMode>& quickBlendModes() const { return quickBlendModes_; }
    const ChannelHistogram& sourceHistogram() const { return sourceHistogram_; }
    int sourceWidth() const { return sourceWidth_; }
    int sourceHeight() const { return sourceHeight_; }
    const std::vector<uint8_t>& sample() const { return sample_; }
    CurveEditorWidget* curveEditor() const { return curve_.editor; }
    SelectiveColourPlusWidget* selectiveColourPlus() const { return selColourPlus_; }
    GradientRampEditor* gradientRampEditor() const { return gradientMap_.editor; }
    QLabel* lutLabel() const { return lut_.label; }

    // The quick blend row's modes from "adjustments/blendPresets": integers 0..41 except 21,
    // in order with repeats; Normal, Luminosity, Color, Hue when none is left.
    static QList<BlendMode> loadBlendPresets();
    static void saveBlendPresets(const QList<BlendMode>& modes);
    static QList<BlendMode> defaultBlendPresets();

    // Run after every preview refresh and preview switch: a caller that shows the result some
    // other way than through the layer (the destructive road) redraws it here.
    void setPreviewCallback(std::function<void()> callback) { previewCallback_ = std::move(callback); }
    // Asks for the .cube file; without one the standard open-file dialog does.
    using FileChooser = std::function<QString(const QString& caption, const QString& filter)>;
    void setFileChooser(FileChooser chooser) { fileChooser_ = std::move(chooser); }

signals:
    void historyChanged();

protected:
    Layer* layer() const { return layer_; }
    CanvasWidget* canvas() const { return canvas_; }
    Document* document() const { return document_; }
    bool isLive() const { return live_; }
    void repaintCanvas();
    // A page that grows the dialog while it is open must not push its buttons off the screen.
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct FormField;
    struct FormPage;

    void buildPages();
    QWidget* buildFormPage(FormPage& page);
    QWidget* buildOldSelectiveColourPage();
    QWidget* buildInvertPage();
    QWidget* buildCurvesPage();
    QWidget* buildSelectiveColourPlusPage();
    QWidget* buildColourLookupPage();
    QWidget* buildGradientMapPage();
    void buildBlendRow(QVBoxLayout* into);

    void onTypeChanged(int index);
    // The built-in and user presets of the edited layer's type.
    void loadPresets();
    void onPresetChosen(int index);
    void savePreset();
    void deletePreset();
    // Every handler's ending.
    void finishEdit();

    void onFormPageEdited(FormPage& page);
    void loadFormPage(FormPage& page);
    void fillFormLabels(FormPage& page);

    void loadSelectiveColourRange();
    void onSelectiveColourEdited();
    void onInvertToggled();

    std::vector<Point2D>& currentCurvePoints();
    void refreshCurveEditor();
    void updateReferenceCurves();
    void onCurveEdited();
    void onRgbSplitToggled(bool on);

    void updateLutLabel();
    void loadCubeLut();
    void syncGradientMapControls();

    void pickBlendMode(BlendMode mode);
    void rebuildBlendRow();
    void syncBlendModeButtons();
    void rebuildBlendMenu();
    void pushPendingStep();

    bool live_ = false;
    QDialogButtonBox* buttonBox_ = nullptr;
    QPushButton* addAsLayerButton_ = nullptr;
    bool addAsLayer_ = false;
    QTimer* commitTimer_ = nullptr;
    AdjustmentData liveBaseline_;
    BlendMode liveBaselineBlend_ = BlendMode::Normal;
    std::shared_ptr<Layer> panelState_;
    Layer* layer_ = nullptr;
    CanvasWidget* canvas_ = nullptr;
    Document* document_ = nullptr;
    bool recordUndo_ = false;
    AdjustmentData dataAtOpen_;
    BlendMode blendAtOpen_ = BlendMode::Normal;
    bool visibleAtOpen_ = true;
    ChannelHistogram sourceHistogram_;
    QComboBox* typeCombo_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QCheckBox* previewCheck_ = nullptr;
    QVBoxLayout* presetSlot_ = nullptr;
    ui::PresetRow presetRow_;
    std::vector<AdjustmentPreset> presets_;
    QWidget* blendRow_ = nullptr;
    QHBoxLayout* blendButtonLayout_ = nullptr;
    QButtonGroup* blendButtonGroup_ = nullptr;
    QMenu* blendMenu_ = nullptr;
    QList<BlendMode> quickBlendModes_;
    std::vector<uint8_t> sourcePixels_;
    int sourceWidth_ = 0;
    int sourceHeight_ = 0;
    std::vector<uint8_t> sample_;
    BeforeAfterHistogram* histogramStrip_ = nullptr;
    std::function<void()> previewCallback_;
    FileChooser fileChooser_;

    std::vector<std::unique_ptr<FormPage>> formPages_;

    struct {
        QComboBox* method = nullptr;
        QComboBox* colours = nullptr;
        std::array<QSlider*, 4> sliders{};
        std::array<QLabel*, 4> labels{};
        bool loading = false;
    } oldSelective_;

    std::array<QPushButton*, 6> invertButtons_{};

    struct {
        QCheckBox* split = nullptr;
        QComboBox* channel = nullptr;
        CurveEditorWidget* editor = nullptr;
        QPushButton* reset = nullptr;
    } curve_;

    SelectiveColourPlusWidget* selColourPlus_ = nullptr;

    struct {
        QLabel* label = nullptr;
        QPushButton* load = nullptr;
        QPushButton* clear = nullptr;
        QSlider* amount = nullptr;
        QLabel* amountLabel = nullptr;
    } lut_;

    struct {
        GradientRampEditor* editor = nullptr;
        QComboBox* tone = nullptr;
        QCheckBox* reverse = nullptr;
        QCheckBox* dither = nullptr;
        QCheckBox* transparency = nullptr;
    } gradientMap_;
};

} // namespace vesk
