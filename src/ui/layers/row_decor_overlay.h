#pragma once

#include <QWidget>

namespace vesk {

// A transparent sheet over a layer row for what is drawn across its children: the active
// layer's outline, the bent arrow of a clipped layer and the clip-zone bar while Alt hovers
// it. It takes no mouse events; the row keeps it over its whole rectangle and on top.
class RowDecorOverlay : public QWidget {
    Q_OBJECT

public:
    explicit RowDecorOverlay(QWidget* row);

    void setState(bool clipped, bool clipHover, bool active);
    bool clipped() const { return clipped_; }
    bool clipHover() const { return clipHover_; }
    bool active() const { return active_; }

    // The one colour of all three marks.
    static QColor accent() { return QColor(230, 180, 128); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool clipped_ = false;
    bool clipHover_ = false;
    bool active_ = false;
};

} // namespace vesk
