#pragma once

#include <QDialog>

#include <functional>

#include "core/colour.h"
#include "ui/colour/mix_inspector_state.h"

class QComboBox;
class QLabel;
class QPushButton;
class QSlider;

namespace vesk {

class HsbEditor;
class MixPlaneWidget;
class MixRampsWidget;

// A developer's window on how the program mixes two colours: the mixing path from A to B on a
// plane of colour space, with and without hue blending, ramps of the mix at several hue-blend
// amounts and of a Normal layer, and the numbers at one position. A and B are the inspector's
// own; "A = Foreground" and "B = Background" read the painter's colours through the providers.
// Main thread only.
class MixInspectorDialog : public QDialog {
    Q_OBJECT

public:
    using ColourSource = std::function<Colour()>;

    explicit MixInspectorDialog(QWidget* parent = nullptr);

    // Read at the moment "A = Foreground" or "B = Background" is pressed.
    void setColourSources(ColourSource foreground, ColourSource background);
    void refreshReadout();
    QString sliceLabel(int value) const;

    MixInspectorState& state() { return state_; }
    HsbEditor* editorA() const { return editorA_; }
    HsbEditor* editorB() const { return editorB_; }
    MixPlaneWidget* plane() const { return plane_; }
    MixRampsWidget* ramps() const { return ramps_; }
    QPushButton* swapButton() const { return swap_; }
    QPushButton* foregroundButton() const { return fromForeground_; }
    QPushButton* backgroundButton() const { return fromBackground_; }
    QPushButton* fitButton() const { return fit_; }
    QComboBox* mixCombo() const { return mixCombo_; }
    QComboBox* viewCombo() const { return viewCombo_; }
    QSlider* hueBlendSlider() const { return hueBlendSlider_; }
    QLabel* hueBlendLabel() const { return hueBlendLabel_; }
    QSlider* sliceSlider() const { return sliceSlider_; }
    QLabel* sliceCaption() const { return sliceCaption_; }
    QLabel* readout() const { return readout_; }

private:
    void syncEditors();
    void repaintBoth();

    MixInspectorState state_;
    ColourSource foreground_;
    ColourSource background_;
    MixPlaneWidget* plane_ = nullptr;
    MixRampsWidget* ramps_ = nullptr;
    HsbEditor* editorA_ = nullptr;
    HsbEditor* editorB_ = nullptr;
    QPushButton* swap_ = nullptr;
    QPushButton* fromForeground_ = nullptr;
    QPushButton* fromBackground_ = nullptr;
    QPushButton* fit_ = nullptr;
    QComboBox* mixCombo_ = nullptr;
    QComboBox* viewCombo_ = nullptr;
    QSlider* hueBlendSlider_ = nullptr;
    QLabel* hueBlendLabel_ = nullptr;
    QSlider* sliceSlider_ = nullptr;
    QLabel* sliceCaption_ = nullptr;
    QLabel* readout_ = nullptr;
};

} // namespace vesk
