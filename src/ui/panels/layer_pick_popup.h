#pragma once

#include <QElapsedTimer>
#include <QFrame>
#include <QList>
#include <QPoint>

class QLabel;
class QVBoxLayout;

namespace vesk {

class LayerPickRow;
class LayerStack;

// The popup a secondary click of the move tool opens on the canvas: the layers painted under
// that canvas pixel, topmost first, one row each; releasing or clicking over a row picks its
// layer. The window makes it once and reuses it; every opening builds the rows anew. The
// release of the very press that opened it (within 250 ms and the start-drag distance)
// leaves it open. GUI thread only.
class LayerPickPopup : public QFrame {
    Q_OBJECT

public:
    explicit LayerPickPopup(QWidget* parent = nullptr);

    // Fills, sizes and places the popup a little up and left of the global position, inside
    // the screen's available area, and shows it. False, showing nothing, for a canvas point
    // outside the stack's canvas.
    bool showAt(QPoint globalPos, const LayerStack& stack, int canvasX, int canvasY);
    // One row per layer with pixels under the canvas point (at most 20), the header and the
    // footer texts, and the popup's width.
    void rebuildRows(const LayerStack& stack, int canvasX, int canvasY);
    // The first row whose rectangle holds the global point, edges included; null for none.
    LayerPickRow* rowAt(QPoint globalPos) const;
    // Marks the row under the global point hovered and every other row not.
    void updateHover(QPoint globalPos);

    const QList<LayerPickRow*>& rows() const { return rows_; }
    QLabel* headerLabel() const { return header_; }
    QLabel* footerLabel() const { return footer_; }

signals:
    // Queued to the event loop after the popup closed; dropped when the popup has gone by then.
    void layerPicked(int layerIndex);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QVBoxLayout* layout_ = nullptr;
    QLabel* header_ = nullptr;
    QLabel* footer_ = nullptr;
    QList<LayerPickRow*> rows_;
    QElapsedTimer openTimer_;
    QPoint openPos_;
};

} // namespace vesk
