#pragma once

#include "ui/overlays/overlay_panel.h"

class QLabel;
class QSlider;

namespace vesk {

// The small "Tiling" panel shown while the wrap-around view repeats the canvas around itself:
// its slider darkens the surrounding repeats so the painter can tell the real canvas from its
// copies. The owner shows it by setting active, follows the document by raising syncing around
// a slider change, and applies every user change announced by dimChanged. Main thread only.
class OverlaySeamlessPanel : public OverlayPanel {
    Q_OBJECT
public:
    OverlaySeamlessPanel(const QString& key, QWidget* parent);

    bool wantsVisible() const override { return active; }

    QSlider* slider() const { return slider_; }
    QLabel* valueLabel() const { return valueLabel_; }

    // Read and written directly by the owner.
    bool active = false;  // the wrap-around view is on
    bool syncing = false; // the owner is setting the slider from the document

signals:
    // A change made by the painter, 0 to 1.
    void dimChanged(float amount);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QSlider* slider_ = nullptr;
    QLabel* valueLabel_ = nullptr;
};

} // namespace vesk
