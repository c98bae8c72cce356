#pragma once

#include <QSizeGrip>

namespace vesk {

// A size grip drawn as a faint white triangle in the corner, brighter under the pointer.
// Resizing is QSizeGrip's own.
class TransparentGrip : public QSizeGrip {
    Q_OBJECT

public:
    explicit TransparentGrip(QWidget* parent);

    bool isHovered() const { return m_hovered; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool m_hovered = false;
};

} // namespace vesk
