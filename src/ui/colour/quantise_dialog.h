#pragma once

#include <QDialog>

#include <array>

#include "core/colour.h"
#include "core/quantise_settings.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QPushButton;
class QSlider;

namespace vesk {

class RampStrip;

// The colour panel's modeless editor of its colour reduction: the target (bit depths, a limited
// palette or grey levels), whether picked colours snap to it and whether the pickers show its
// bands. It edits the panel's record in place and reports every edit with `changed`; it shows
// how many colours the target has and, for the palette, the shading ramp of the current colour.
// Main thread only.
class QuantiseDialog : public QDialog {
    Q_OBJECT

public:
    // The record belongs to the caller and outlives the dialog.
    QuantiseDialog(QuantiseSettings* settings, const Colour& current, QWidget* parent = nullptr);

    void setCurrentColour(const Colour& colour) { current_ = colour; }
    const Colour& currentColour() const { return current_; }
    // The colour count, and in palette mode the ramp of the current colour with its text.
    void refreshSummary();

    QCheckBox* quantiseOnPickBox() const { return onPick_; }
    QCheckBox* showQuantisedBox() const { return show_; }
    QComboBox* modeCombo() const { return modeCombo_; }
    // Ids 1 to 8; "8bit" is 8.
    QPushButton* presetButton(int bits) const;
    // 0 red, 1 green, 2 blue.
    QSlider* channelSlider(int channel) const { return channelSliders_[size_t(channel)]; }
    QLabel* channelLabel(int channel) const { return channelLabels_[size_t(channel)]; }
    QSlider* levelsSlider() const { return levelsSlider_; }
    QLabel* levelsLabel() const { return levelsLabel_; }
    QComboBox* matchCombo() const { return matchCombo_; }
    QSlider* brightnessSlider() const { return brightnessSlider_; }
    QLabel* brightnessLabel() const { return brightnessLabel_; }
    RampStrip* rampStrip() const { return rampStrip_; }
    QLabel* rampText() const { return rampText_; }
    QLabel* countLabel() const { return countLabel_; }
    QPushButton* addAsLayerFilterButton() const { return addFilter_; }
    QPushButton* closeButton() const { return close_; }
    QWidget* bitDepthSection() const { return bitDepthSection_; }
    QWidget* levelsSection() const { return levelsSection_; }
    QWidget* paletteSection() const { return paletteSection_; }
    QWidget* brightnessRow() const { return brightnessRow_; }

signals:
    void changed();
    void addAsLayerFilterRequested(vesk::QuantiseSettings settings);

private:
    void addBitsRow(QGridLayout* grid, int channel, const QString& name);
    void onPresetClicked(int bits);
    void syncPresetButtons();
    void onModeChanged(int index);
    void updateVisibility();
    void syncFromSettings();
    void refreshAndNotify();

    QuantiseSettings* settings_;
    Colour current_{1.0f, 1.0f, 1.0f, 1.0f};
    bool guard_ = false;

    QCheckBox* onPick_ = nullptr;
    QCheckBox* show_ = nullptr;
    QComboBox* modeCombo_ = nullptr;
    QWidget* bitDepthSection_ = nullptr;
    QButtonGroup* presets_ = nullptr;
    std::array<QSlider*, 3> channelSliders_{};
    std::array<QLabel*, 3> channelLabels_{};
    QWidget* levelsSection_ = nullptr;
    QSlider* levelsSlider_ = nullptr;
    QLabel* levelsLabel_ = nullptr;
    QWidget* paletteSection_ = nullptr;
    QComboBox* matchCombo_ = nullptr;
    QWidget* brightnessRow_ = nullptr;
    QSlider* brightnessSlider_ = nullptr;
    QLabel* brightnessLabel_ = nullptr;
    RampStrip* rampStrip_ = nullptr;
    QLabel* rampText_ = nullptr;
    QLabel* countLabel_ = nullptr;
    QPushButton* addFilter_ = nullptr;
    QPushButton* close_ = nullptr;
};

} // namespace vesk
