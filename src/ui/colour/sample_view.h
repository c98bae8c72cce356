#pragma once

#include "core/colour.h"

#include <QImage>
#include <QPoint>
#include <QWidget>

namespace vesk {

// An image stretched over the widget that picks the pixel under the pointer: any press, a
// drag with the left button and a double-click pick (alpha 1); a double-click then commits.
// A null image or an empty widget picks nothing. Main thread.
class SampleView : public QWidget {
    Q_OBJECT

public:
    SampleView(QWidget* parent, const QImage& image);

signals:
    void picked(vesk::Colour c);
    void committed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    bool sampleAt(const QPoint& pos);

    QImage image_;
    QPoint mark_;
    bool hasMark_ = false;
};

} // namespace vesk
