#pragma once

#include <QImage>
#include <QRect>
#include <QWidget>

#include <cstdint>
#include <functional>

namespace vesk {

// The clone brush's marker on its sample, as the owner reports it.
struct CloneSourceOverlay {
    uint8_t valid = 0;       // a clone source with a sample exists
    uint8_t wholeSample = 0; // "Fit": the whole sample is scaled into the dab
    float x = 0;             // the current sample point, in sample pixels
    float y = 0;
    float radius = 0; // half the brush size, in sample pixels
    bool operator==(const CloneSourceOverlay&) const = default;
};

// The clone sample on a dark ground, fitted to the view (or at actual size, centred), over a
// chequer, with the brush's marker. A click inside the drawn sample passes the sample pixel
// under the pointer to pickAt. Main thread only.
class CloneSourceView : public QWidget {
    Q_OBJECT
public:
    explicit CloneSourceView(QWidget* parent = nullptr);

    void setImage(const QImage& image);
    const QImage& image() const { return image_; }
    void setOverlay(const CloneSourceOverlay& overlay);
    const CloneSourceOverlay& overlay() const { return overlay_; }
    void setChequer(bool on);
    bool chequer() const { return chequer_; }
    void setActualSize(bool on);
    bool actualSize() const { return actualSize_; }
    // Where the sample was last drawn; invalid before the first painting and without a sample.
    QRect drawnRect() const { return drawnRect_; }

    // Called with a sample pixel (x, y) on a left click inside the drawn sample.
    std::function<void(float x, float y)> pickAt;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QImage image_;
    QRect drawnRect_;
    bool chequer_ = true;
    bool actualSize_ = false;
    CloneSourceOverlay overlay_;
};

} // namespace vesk
