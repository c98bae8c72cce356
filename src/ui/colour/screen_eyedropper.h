#pragma once

#include <QDialog>
#include <QImage>
#include <QPoint>
#include <QRect>

#include <vector>

#include "core/colour.h"

namespace vesk {

// A modal window over the whole desktop that freezes a screenshot of every screen and picks
// the colour under a click, other programs' windows included. The caller runs it with exec();
// when it was accepted and hasPick() is true, pickedColour() holds the colour. Escape, or a
// click outside every screen, gives no pick. Main thread only.
class ScreenEyedropper : public QDialog {
    Q_OBJECT

public:
    struct ScreenShot {
        QRect geometry;   // logical pixels
        QImage image;     // physical pixels
        double ratio = 1.0;
    };

    explicit ScreenEyedropper(QWidget* parent = nullptr);
    ~ScreenEyedropper() override;

    bool hasPick() const { return picked_; }
    Colour pickedColour() const { return Colour{r_, g_, b_, a_}; }

    // The screen holding a global point and the pixel under it in that screen's screenshot;
    // false when no screen holds it.
    bool findScreenPixel(QPointF global, const ScreenShot** screen, QPoint* pixel) const;
    const std::vector<ScreenShot>& screens() const { return screens_; }
    // Where the magnifier's top-left corner goes for a pointer (window coordinates): right of
    // and below it, or left of or above it where it would leave the window.
    QPoint magnifierOrigin(QPoint pointer) const;

    // Builds the screen list from given shots instead of the real screens (tests).
    void setScreensForTests(std::vector<ScreenShot> shots);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void releaseGrabs();

    std::vector<ScreenShot> screens_;
    QPoint pointer_;
    bool hasPointer_ = false;
    float r_ = 0.0f, g_ = 0.0f, b_ = 0.0f, a_ = 1.0f;
    bool picked_ = false;
};

} // namespace vesk
