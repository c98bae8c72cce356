#pragma once

#include <QDialog>

class QSlider;
class QSpinBox;

namespace vesk {

// Fade Stroke's dialog: how much of the last stroke's effect remains, 0 to 100 percent, on a
// slider and a spin box that mirror each other. Every change the user makes on either emits
// valueChanged once; the final value is the slider's after exec returns. GUI thread.
class FadeDialog : public QDialog {
    Q_OBJECT

public:
    explicit FadeDialog(QWidget* parent = nullptr);

    int value() const;
    QSlider* slider() const { return slider_; }
    QSpinBox* spinBox() const { return spin_; }

signals:
    void valueChanged(int percent);

private:
    void onSliderMoved(int value);
    void onSpinChanged(int value);

    QSlider* slider_ = nullptr;
    QSpinBox* spin_ = nullptr;
};

} // namespace vesk
