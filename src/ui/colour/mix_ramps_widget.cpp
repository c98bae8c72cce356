/*
 * Draws six rows of mixes from the shared state, and turns a press or drag into the mix position.
 * Painting and picking share the same left edge and span, so the marker lands where the pointer
 * was; a change to one needs the same change in the other. A new position is stored, reported
 * through onChange and then repainted.
 */
#include "ui/colour/mix_ramps_widget.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

#include "ui/colour/mix_inspector_state.h"

namespace vesk {

namespace {

// Leaves room for the row labels, whose box ends at x = 87.
constexpr int kLeft = 96;
constexpr int kRowHeight = 30;
// Hue-blend amounts of rows 0 to 4, which don't follow the state's hue blend; the layer row does.
constexpr float kAmounts[] = {0.0f, 0.5f, 1.0f, 1.5f, 2.0f};

QColor opaque(const Colour& c) {
    return QColor::fromRgbF(std::clamp(c.r, 0.0f, 1.0f), std::clamp(c.g, 0.0f, 1.0f),
                            std::clamp(c.b, 0.0f, 1.0f), 1.0f);
}

} // namespace

MixRampsWidget::MixRampsWidget(MixInspectorState* state, QWidget* parent) : QWidget(parent), state_(state) {
    setMinimumHeight(258);
    setCursor(Qt::SizeHorCursor);
}

// Rows are 34 apart, with 22 more before rows 3 and 5 for their headings. The tops are 2, 36, 70,
// 126, 160 and 216, so the last row ends at 246, inside the minimum height of 258.
int MixRampsWidget::rowTop(int k) {
    return (k < 3 ? 2 : 24) + (k == 5 ? 22 : 0) + 34 * k;
}

void MixRampsWidget::paintEvent(QPaintEvent*) {
    if (width() < kMinimumPaintWidth)
        return;
    QPainter p(this);
    QFont font = p.font();
    font.setPointSizeF(8.5);
    p.setFont(font);
    const int W = width() - 1;
    const int columns = W - 103;
    // The index of the last column, so that t reaches exactly 1 there. At the minimum width of 109
    // there are five columns, e is 4 and t runs 0, 0.25, 0.5, 0.75, 1; a few pixels less would
    // make e zero.
    const int e = W - 104;
    for (int k = 0; k < 6; ++k) {
        const int y = rowTop(k);
        if (k == 3 || k == 5) {
            p.setPen(QColor(255, 255, 255, 40));
            p.drawLine(kLeft, y - 13, W - 7, y - 13);
            p.setPen(QColor(150, 150, 150));
            p.drawText(QRect(QPoint(0, y - 22), QPoint(W, y - 5)), Qt::AlignCenter,
                       k == 3 ? QStringLiteral("Exaggerated:") : QStringLiteral("Layer:"));
        }
        for (int i = 0; i < columns; ++i) {
            const float t = float(i) / float(e);
            const Colour c =
                k < 5 ? inspectorMix(*state_, t, kAmounts[k]) : inspectorLayer(*state_, t, state_->hueBlend);
            p.setPen(opaque(c));
            p.drawLine(kLeft + i, y, kLeft + i, y + kRowHeight);
        }
        p.setPen(QColor(0, 0, 0, 90));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(QPoint(kLeft, y), QPoint(W - 9, y + 29)));
        // With a width of 505, e is 400 and position 0.25 puts the marker at x = 196. The white
        // line has a black one beside it, so it shows on light and dark colours.
        const int marker = kLeft + int(float(e) * state_->position);
        p.setPen(Qt::white);
        p.drawLine(marker, y, marker, y + kRowHeight);
        p.setPen(Qt::black);
        p.drawLine(marker + 1, y, marker + 1, y + kRowHeight);
        QString label;
        if (k == 0)
            label = QStringLiteral("straight");
        else if (k < 5)
            label = QStringLiteral("%1%").arg(int(kAmounts[k] * 100.0f));
        else
            label = QStringLiteral("layer  x%1").arg(double(layerCoverage(state_->position)), 0, 'f', 2);
        p.setPen(palette().color(QPalette::Text));
        p.drawText(QRect(QPoint(0, y), QPoint(87, y + 29)), Qt::AlignRight | Qt::AlignVCenter, label);
    }
}

// Undoes the marker's formula: x = 196 at width 505 gives 0.25. Points beyond either end are held
// at 0 or 1, and the width test keeps the divisor above zero.
void MixRampsWidget::setPositionFromX(int x) {
    if (width() < kMinimumPaintWidth)
        return;
    const int W = width() - 1;
    state_->position = std::clamp(float(x - kLeft) / float(W - 104), 0.0f, 1.0f);
    if (onChange)
        onChange();
    update();
}

void MixRampsWidget::mousePressEvent(QMouseEvent* event) {
    setPositionFromX(int(event->position().x()));
}

// A drag needs the left button, while a press is taken from any button.
void MixRampsWidget::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton)
        setPositionFromX(int(event->position().x()));
}

} // namespace vesk
