#pragma once

#include <QPixmap>
#include <QWidget>

namespace vesk {

// The card that follows the pointer while items are dragged: a slightly tilted,
// translucent thumbnail, with up to two stacked cards behind it and a count badge when
// more than one item travels. The owner creates it as a hidden child of the dragging
// view, sets the picture and the count, and moves and shows it; it takes no mouse input
// and no focus.
class DragGhost : public QWidget {
    Q_OBJECT

public:
    explicit DragGhost(QWidget* parent = nullptr);

    void setPixmap(const QPixmap& pixmap);
    void setCount(int count);
    const QPixmap& pixmap() const { return m_pixmap; }
    int count() const { return m_count; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_pixmap;
    int m_count = 1;
};

} // namespace vesk
