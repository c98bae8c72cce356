#pragma once

#include <QWidget>

#include "core/colour.h"

namespace vesk {

// The overlapping foreground and background squares, with hints for the reset (D) and swap (X)
// keys. The owner writes both colours and repaints; the widget only reports which square was
// pressed (the foreground wins where they overlap). Alpha is not shown. Main thread only.
class FgBgWidget : public QWidget {
    Q_OBJECT

public:
    explicit FgBgWidget(QWidget* parent = nullptr);

    Colour foreground{0.0f, 0.0f, 0.0f, 1.0f};
    Colour background{1.0f, 1.0f, 1.0f, 1.0f};

signals:
    void fgClicked();
    void bgClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
};

} // namespace vesk
