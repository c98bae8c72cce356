#pragma once

#include "core/colour.h"

#include <QColor>
#include <QString>
#include <QWidget>

namespace vesk {

// A compact drag-to-scrub control for a float value: press anywhere and drag, and the
// value follows the pointer across the whole track. The caption sits at the left, the
// value at the right. A slider centred on zero grows its bar from zero and signs positive
// values. GUI thread only.
class ScrubSlider : public QWidget {
    Q_OBJECT

public:
    ScrubSlider(const QString& label, float minimum, float maximum, float defaultValue, bool centredOnZero,
                int decimals, QWidget* parent = nullptr);

    float value() const { return m_value; }
    float minimum() const { return m_minimum; }
    float maximum() const { return m_maximum; }
    float defaultValue() const { return m_defaultValue; }
    const QString& label() const { return m_label; }

    // A programmatic set: clamped to the range, repaints only when the value changed and
    // never emits, so owners can push state in without hearing it back.
    void setValue(float v);

    // The user's gesture at widget x: maps x onto the track and emits valueChanged even
    // when the value stays the same (a press on the current value still confirms it).
    void setFromX(int x);

    // The value as drawn at the right ("+12.5" on a centred slider).
    QString valueText() const;

    // The owner sets these after construction and repaints; the gradient tracks
    // (trackKind 1 hue, 2 saturation, anything else but 0 lightness) are built around
    // baseColour.
    QColor fillColour{0x5c, 0x96, 0xe6};
    int trackKind = 0;
    Colour baseColour{0.85f, 0.2f, 0.2f, 1.0f};

signals:
    void valueChanged(float v);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    float trackLength() const;
    float xOfValue(float v) const;

    QString m_label;
    float m_minimum;
    float m_maximum;
    float m_defaultValue;
    float m_value;
    bool m_centredOnZero;
    int m_decimals;
    bool m_dragging = false;
};

} // namespace vesk
