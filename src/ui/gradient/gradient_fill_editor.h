#pragma once

#include "core/colour.h"
#include "document/layers/fill_data.h"
#include "ui/overlays/modifier_panel_content.h"

#include <QTimer>
#include <QWidget>

#include <memory>

class QCheckBox;
class QComboBox;
class QDial;
class QDoubleSpinBox;
class QFormLayout;
class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;

namespace vesk {

class CanvasWidget;
class Document;
class GradientRampEditor;
class Layer;

// The editor of a gradient fill layer, hosted beside the painting in the on-canvas modifier
// panel. Every control edits a copy of the layer's fill; 120 ms after the last change the copy
// is written into the layer and re-rendered, and 700 ms after that re-render, if nothing else
// changed, the edit becomes one undo step "Edit Gradient Fill" in the editor's own document.
// It also starts editing the fill's path on the canvas and follows that session. Main thread
// only; the panel owns it and deletes it after flush and close.
class GradientFillEditor : public QWidget, public ModifierPanelContent {
    Q_OBJECT
public:
    static constexpr int kApplyDelayMs = 120;
    static constexpr int kHistoryDelayMs = 700;

    // canvas may be null (no re-render, no path editing on the canvas).
    GradientFillEditor(std::shared_ptr<Layer> layer, int layerIndex, CanvasWidget* canvas,
                       std::shared_ptr<Document> document, const Colour& foreground, const Colour& background,
                       QWidget* parent = nullptr);
    ~GradientFillEditor() override;

    // ModifierPanelContent
    std::shared_ptr<Layer> state() const override { return layer_; }
    void flush() override;
    void syncFromLayer() override {}
    bool close() override { return false; }

    const FillData& edited() const { return edited_; }
    const FillData& baseline() const { return baseline_; }

    // The two timers, and what their timeouts do, so tests can step through them.
    const QTimer& applyTimer() const { return applyTimer_; }
    const QTimer& historyTimer() const { return historyTimer_; }
    void onApplyTimeout();
    void onHistoryTimeout();

    QComboBox* sourceCombo() const { return sourceCombo_; }
    GradientRampEditor* rampEditor() const { return ramp_; }
    QComboBox* styleCombo() const { return styleCombo_; }
    QDial* angleDial() const { return angleDial_; }
    QDoubleSpinBox* angleSpin() const { return angleSpin_; }
    QSlider* scaleSlider() const { return scaleSlider_; }
    QLabel* scaleLabel() const { return scaleLabel_; }
    QComboBox* wrapCombo() const { return wrapCombo_; }
    QSpinBox* bandSpin() const { return bandSpin_; }
    QSpinBox* smoothSpin() const { return smoothSpin_; }
    QCheckBox* blurCheck() const { return blurCheck_; }
    QPushButton* editPathButton() const { return editPathButton_; }
    QCheckBox* reverseCheck() const { return reverseCheck_; }
    QCheckBox* ditherCheck() const { return ditherCheck_; }
    QCheckBox* transparencyCheck() const { return transparencyCheck_; }
    // The form's rows by their label ("Angle:", "Wrap:" ...): the label and its field.
    QLabel* rowLabel(const QString& text) const;
    QWidget* rowField(const QString& text) const;

    // Dial positions and angles: dial 0 aims at 90 degrees, 90 at 0.
    static int dialForAngle(double angle);
    static double angleForDial(int value);
    // An angle brought into -180..180 (above 180 less 360, at or below -180 plus 360).
    static double wrapAngle(double angle);

signals:
    // After each undo step the editor pushed.
    void historyChanged();
    // After the set of visible rows changed.
    void layoutChanged();

private:
    void buildLayout();
    void syncControls();
    void updateRowVisibility();
    void restartApply();
    void applyLive();
    void commitFillEdit();
    void loadRamp();
    void onSourceChanged();
    void onRampChanged();
    void onStyleChanged();
    void onDialChanged(int value);
    void onAngleSpinChanged(double value);
    void onScaleChanged(int value);
    void onEditPath();
    void onPathSessionChanged(bool active);
    int currentLayerIndex() const;

    std::shared_ptr<Layer> layer_;
    int layerIndex_ = -1;
    CanvasWidget* canvas_ = nullptr;
    std::shared_ptr<Document> document_;
    Colour foreground_;
    Colour background_;
    FillData edited_;
    FillData baseline_;
    bool updating_ = false;
    QTimer applyTimer_;
    QTimer historyTimer_;

    QComboBox* sourceCombo_ = nullptr;
    GradientRampEditor* ramp_ = nullptr;
    QFormLayout* form_ = nullptr;
    QComboBox* styleCombo_ = nullptr;
    QDial* angleDial_ = nullptr;
    QDoubleSpinBox* angleSpin_ = nullptr;
    QSlider* scaleSlider_ = nullptr;
    QLabel* scaleLabel_ = nullptr;
    QComboBox* wrapCombo_ = nullptr;
    QSpinBox* bandSpin_ = nullptr;
    QSpinBox* smoothSpin_ = nullptr;
    QCheckBox* blurCheck_ = nullptr;
    QPushButton* editPathButton_ = nullptr;
    QCheckBox* reverseCheck_ = nullptr;
    QCheckBox* ditherCheck_ = nullptr;
    QCheckBox* transparencyCheck_ = nullptr;
};

} // namespace vesk
