/*
 * Turns pointer positions into image pixels and reports their colours. All mouse handlers go
 * through sampleAt, which also moves the ring that paintEvent draws at the last picked position.
 */
#include "ui/colour/sample_view.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace vesk {

SampleView::SampleView(QWidget* parent, const QImage& image) : QWidget(parent), image_(image.copy()) {}

bool SampleView::sampleAt(const QPoint& pos) {
    if (image_.isNull() || width() <= 0 || height() <= 0)
        return false;
    // In a widget 200 wide, x = 50 on an image 1000 wide gives column 250. The clamp matters in a
    // drag, which can go on outside the widget, and the 64-bit product cannot overflow.
    const int x = std::clamp(int(qint64(image_.width()) * pos.x() / width()), 0, image_.width() - 1);
    const int y = std::clamp(int(qint64(image_.height()) * pos.y() / height()), 0, image_.height() - 1);
    const QColor c = image_.pixelColor(x, y);
    mark_ = pos;
    hasMark_ = true;
    update();
    emit picked(Colour{float(c.redF()), float(c.greenF()), float(c.blueF()), 1.0f});
    return true;
}

void SampleView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!image_.isNull())
        p.drawImage(rect(), image_);
    if (!hasMark_)
        return;
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    const QRectF ring(mark_.x() - 7.0, mark_.y() - 7.0, 14.0, 14.0);
    // A wide black ring under a thin white one stays visible on light and dark pixels.
    p.setPen(QPen(Qt::black, 3.0));
    p.drawEllipse(ring);
    p.setPen(QPen(Qt::white, 1.5));
    p.drawEllipse(ring);
}

void SampleView::mousePressEvent(QMouseEvent* event) {
    sampleAt(event->position().toPoint());
}

void SampleView::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton)
        sampleAt(event->position().toPoint());
}

void SampleView::mouseDoubleClickEvent(QMouseEvent* event) {
    // `picked` goes out before `committed`, so a listener has the final colour by then.
    if (sampleAt(event->position().toPoint()))
        emit committed();
}

} // namespace vesk
