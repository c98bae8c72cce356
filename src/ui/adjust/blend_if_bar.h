#pragma once

#include "core/blend_if_data.h"
#include "core/colour.h"

#include <QString>
#include <QWidget>

#include <cstdint>

namespace vesk {

// One blend-if range drawn as a profile over the levels 0 to 255 on a channel gradient, with
// draggable handles for its four limits. A joined pair (both limits equal) shows one handle and
// drags as one; Alt-click splits a joined pair by 10 levels each way or joins a split one at its
// midpoint. Every user change is reported through rangeChanged; setters repaint silently. The
// limits are kept ordered blackLow <= blackHigh <= whiteLow <= whiteHigh. GUI thread.
class BlendIfBar : public QWidget {
    Q_OBJECT

public:
    explicit BlendIfBar(const QString& label, QWidget* parent = nullptr);

    void setChannel(uint8_t channel);
    void setCustomColour(Colour colour);
    void setRange(const BlendIfRange& range);

    const QString& label() const { return label_; }
    uint8_t channel() const { return channel_; }
    const BlendIfRange& range() const { return range_; }
    bool customMode() const { return customMode_; }
    Colour customColour() const { return customColour_; }
    // 0 blackLow, 1 blackHigh, 2 whiteLow, 3 whiteHigh; -1 while nothing is dragged.
    int dragHandle() const { return dragHandle_; }

    // The x of a level on the track, in widget pixels.
    double levelX(int level) const;

signals:
    void rangeChanged(const vesk::BlendIfRange& range);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    double trackLength() const { return double(width() - 16); }
    void toggleNearestPair(double x);
    int handleAt(double x) const;
    int handleLevel(int handle) const;

    QString label_;
    uint8_t channel_ = 0;
    BlendIfRange range_;
    int dragHandle_ = -1;
    bool customMode_ = false;
    Colour customColour_{0.0f, 0.0f, 0.0f, 1.0f};
};

} // namespace vesk
