#pragma once

#include <QWidget>

class QToolButton;

namespace vesk {

class ColourWheel;
class FgBgWidget;

// The colour panel's frame for the wheel: the wheel fills it, the foreground/background pair
// floats over its top-left corner and three small round buttons over its bottom corners (the
// panel connects them). Main thread only.
class WheelArea : public QWidget {
    Q_OBJECT

public:
    // Both widgets become children of the area.
    WheelArea(ColourWheel* wheel, FgBgWidget* fgBg, QWidget* parent = nullptr);

    ColourWheel* wheel() const { return wheel_; }
    FgBgWidget* fgBg() const { return fgBg_; }
    QToolButton* quantiseButton() const { return quantiseButton_; }
    QToolButton* cycleButton() const { return cycleButton_; }
    QToolButton* groupsButton() const { return groupsButton_; }

    // Stretches the wheel over the area and puts the pair and the buttons back at their corners,
    // above the wheel. The panel calls it too after handing the pair or a button back.
    void layoutButtons();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    ColourWheel* wheel_;
    FgBgWidget* fgBg_;
    QToolButton* quantiseButton_;
    QToolButton* cycleButton_;
    QToolButton* groupsButton_;
};

} // namespace vesk
