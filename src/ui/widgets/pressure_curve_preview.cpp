/*
 * Paints the plot in layers, each over the one before: background, half-way grid lines, dashed
 * diagonal, curve, corner captions. The exponent is read afresh at each paint, so a new value
 * shows only after a repaint.
 */
#include "ui/widgets/pressure_curve_preview.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace vesk {

namespace {

constexpr int kSide = 120;
constexpr int kCurvePoints = 61;

} // namespace

PressureCurvePreview::PressureCurvePreview(QWidget* parent) : QWidget(parent) {
    setFixedSize(kSide, kSide);
}

void PressureCurvePreview::paintEvent(QPaintEvent*) {
    const int w = width();
    const int h = height();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), QColor(50, 50, 50));

    painter.setPen(QPen(QColor(70, 70, 70), 1, Qt::SolidLine));
    painter.drawLine(QPoint(w / 2, 0), QPoint(w / 2, h));
    painter.drawLine(QPoint(0, h / 2), QPoint(w, h / 2));

    painter.setPen(QPen(QColor(80, 80, 80), 1, Qt::DashLine));
    painter.drawLine(QPoint(0, h), QPoint(w, 0));

    QPainterPath curve;
    for (int i = 0; i < kCurvePoints; ++i) {
        const float t = float(i) / float(kCurvePoints - 1);
        const float x = float(w - 1) * t;
        // Widget y grows downward, hence the subtraction from 1. At i = 30, t is 0.5; an exponent
        // of 2 gives 0.25, so y = 0.75 * 119 = 89.25, below the diagonal. Scaling by h - 1 keeps
        // the end points inside the widget.
        const float y = (1.0f - std::pow(t, exponent)) * float(h - 1);
        if (i == 0)
            curve.moveTo(x, y);
        else
            curve.lineTo(x, y);
    }
    painter.setPen(QPen(QColor(100, 180, 255), 2, Qt::SolidLine));
    painter.drawPath(curve);

    painter.setPen(QColor(140, 140, 140));
    QFont font;
    font.setPointSize(7);
    painter.setFont(font);
    painter.drawText(QPoint(2, h - 2), QStringLiteral("0"));
    painter.drawText(QPoint(w - 12, 10), QStringLiteral("1"));
    painter.drawText(QPoint(2, 10), QStringLiteral("Out"));
    painter.drawText(QPoint(w - 16, h - 2), QStringLiteral("In"));
}

} // namespace vesk
