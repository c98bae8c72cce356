#pragma once

#include "ui/panels/clone_source_view.h"

#include <QImage>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>

class QCheckBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QSlider;

namespace vesk {

// The clone brush's dock: the frozen sample with the brush's marker, a status line, the hue,
// saturation and brightness shift of the sample and the stamping and viewing options. It knows
// nothing of the canvas: the owner installs callbacks through which the panel fetches what it
// shows and passes changes back (an empty callback is skipped), and the panel polls them every
// 400 ms while it is visible. Main thread only.
class CloneSourcePanel : public QWidget {
    Q_OBJECT
public:
    explicit CloneSourcePanel(QWidget* parent = nullptr);

    std::function<QImage()> fetchSample;
    std::function<QString()> fetchStatus;
    std::function<CloneSourceOverlay()> fetchOverlay;
    // Hue shift in degrees, saturation and brightness offsets in -1..1.
    std::function<void(float hue, float saturation, float brightness)> applyHsb;
    std::function<void()> resample;
    std::function<void(bool)> setFit;
    std::function<void(bool)> setSourceAlpha;

    CloneSourceView* view() const { return view_; }

    // Pulls the sample, the status text and the marker through the callbacks that are set.
    void refresh();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QSlider* addSliderRow(QGridLayout* grid, int row, const QString& label, int minimum, int maximum,
                          const QString& toolTip);
    void applyShift();
    void resetShift();

    CloneSourceView* view_ = nullptr;
    QLabel* statusLabel_ = nullptr;
    QSlider* hueSlider_ = nullptr;
    QSlider* saturationSlider_ = nullptr;
    QSlider* brightnessSlider_ = nullptr;
    QCheckBox* fitBox_ = nullptr;
    QCheckBox* sourceAlphaBox_ = nullptr;
    QCheckBox* sampleBackgroundBox_ = nullptr;
    QCheckBox* chequerBox_ = nullptr;
    QCheckBox* actualSizeBox_ = nullptr;
    QPushButton* resetButton_ = nullptr;
    QPushButton* resampleButton_ = nullptr;
    QHBoxLayout* togglesRow_ = nullptr;
    QHBoxLayout* viewRow_ = nullptr;
    // Rows that take "Sample bg", and "Reset" with "Resample", when the panel is too narrow.
    QWidget* spareToggles_ = nullptr;
    QWidget* spareButtons_ = nullptr;
    bool narrowerThan260_ = false;
    bool narrowerThan230_ = false;
    QTimer refreshTimer_;
    QTimer shiftTimer_;
};

} // namespace vesk
