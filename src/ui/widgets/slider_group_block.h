#pragma once

#include "ui/widgets/slider_gutter.h"

#include <QPoint>
#include <QWidget>

namespace vesk {

// One group of slider rows (the colour panel's HSV, RGB or Lab group) with a gutter at
// its left. While unlocked, dragging the gutter reports a reorder gesture through
// dragBegan, dragMoved and dragEnded; the owner moves the blocks. A plain click, or any
// press while locked, reports nothing.
class SliderGroupBlock : public QWidget {
    Q_OBJECT

public:
    SliderGroupBlock(const QString& key, QWidget* content, const QList<GutterLabel>& labels,
                     QWidget* parent = nullptr);

    const QString& key() const { return m_key; }
    SliderGutter* gutter() const { return m_gutter; }
    bool isLocked() const { return m_locked; }
    void setLocked(bool locked);

signals:
    void dragBegan();
    void dragMoved(QPoint globalPos);
    void dragEnded(QPoint globalPos);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString m_key;
    SliderGutter* m_gutter;
    bool m_locked = true;
    bool m_pressed = false;
    bool m_dragging = false;
    QPoint m_pressPos;
};

} // namespace vesk
