#pragma once

#include <QWidget>

#include <functional>

#include "core/colour.h"

class QSlider;

namespace vesk {

// A colour square that reports presses (any button) through its callback; the owner writes
// the colour and repaints. Main thread only.
class ClickableSwatch : public QWidget {
    Q_OBJECT

public:
    explicit ClickableSwatch(QWidget* parent = nullptr);

    Colour colour{1.0f, 1.0f, 1.0f, 1.0f};
    std::function<void()> onClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
};

// A small editor of one colour: a bold title, a swatch that opens the colour dialog, and hue,
// saturation and brightness sliders. The owner's callback hears every user edit; setColour
// from outside is silent. The sliders show whole degrees and percents while the colour keeps
// the exact value it was given until a slider moves. Main thread only.
class HsbEditor : public QWidget {
    Q_OBJECT

public:
    explicit HsbEditor(const QString& title, QWidget* parent = nullptr);

    // All four channels are kept; a grey leaves the hue slider where it was.
    void setColour(const Colour& colour);
    const Colour& colour() const { return colour_; }
    void setOnChange(std::function<void()> callback) { onChange_ = std::move(callback); }
    // Qt's colour dialog titled "Pick colour"; a cancel changes nothing.
    void pickColour();

    ClickableSwatch* swatch() const { return swatch_; }
    QSlider* hueSlider() const { return h_; }
    QSlider* saturationSlider() const { return s_; }
    QSlider* brightnessSlider() const { return b_; }

private:
    void onSliderChanged();

    std::function<void()> onChange_;
    Colour colour_{1.0f, 1.0f, 1.0f, 1.0f};
    ClickableSwatch* swatch_ = nullptr;
    QSlider* h_ = nullptr;
    QSlider* s_ = nullptr;
    QSlider* b_ = nullptr;
    bool guard_ = false;
};

} // namespace vesk
