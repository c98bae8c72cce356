#pragma once

#include <QGroupBox>

namespace vesk {

// A group box whose frame area shows the gallery background picture
// (ui::paintTexturedBackground) under its title and frame.
class TexturedGroupBox : public QGroupBox {
    Q_OBJECT

public:
    using QGroupBox::QGroupBox;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace vesk
