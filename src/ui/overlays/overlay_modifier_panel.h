#pragma once

#include "ui/overlays/overlay_panel.h"

#include <QPointer>
#include <QRect>
#include <QSize>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace vesk {

class ContentScrollArea;

// The on-canvas host of one editor at a time (an adjustment, fill or filter editor shown
// beside the painting instead of in a modal dialog). A hosted widget that also implements
// ModifierPanelContent applies its edits live, so closing needs no question: the host flushes
// and closes it, then deletes it later. A bold title with a small close button sits above a
// scroll area holding the editor; the grip strip on the left moves the panel, and the right,
// top and bottom borders resize it. The size the painter gives it is kept in
// "overlay/modifierPanelSize" until a double click on a border returns to the editor's own
// size. Shown only while it hosts something. Main thread only.
class OverlayModifierPanel : public OverlayPanel {
    Q_OBJECT
public:
    static constexpr int kMinWidth = 240;
    static constexpr int kMinHeight = 120;
    static constexpr int kBorder = 6;
    static constexpr int kGripWidth = 16;
    enum ResizeEdge : int { RightEdge = 1, TopEdge = 2, BottomEdge = 4 };

    OverlayModifierPanel(const QString& key, QWidget* parent);

    bool wantsVisible() const override { return !content_.isNull(); }
    bool isDragHandle(const QPoint& point) const override;

    // Hosts w under title; the same widget again only takes the title and refits.
    void setContent(QWidget* w, const QString& title);
    // Flushes and closes the hosted editor, then deletes it after the current event.
    void clearContent();
    // The custom size, else the editor's, within the canvas less 24 px and at least 240 x 120.
    void resizeToContent();

    QWidget* content() const { return content_; }
    QSize customSize() const { return customSize_; }
    QLabel* titleLabel() const { return titleLabel_; }
    QPushButton* closeButton() const { return closeButton_; }
    ContentScrollArea* scrollArea() const { return scrollArea_; }
    // The borders under a point in panel coordinates, as a mask of ResizeEdge bits.
    int borderAt(const QPoint& point) const;

    // The rounded frame with the grip column on the left, as this panel and the tiling panel
    // draw themselves.
    static void paintGrippedFrame(QWidget* panel);
    // Placed by its layout, kept out of the way of other panels and raised, as a shown panel.
    static void placeShown(OverlayPanel* panel);

signals:
    // The painter closed the panel with its close button (after the editor is gone).
    void closed();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void storeCustomSize();
    void forgetCustomSize();

    int resizeEdges_ = 0;
    QPoint pressPoint_;
    QRect pressGeometry_;
    QSize customSize_;
    ContentScrollArea* scrollArea_ = nullptr;
    QLabel* titleLabel_ = nullptr;
    QPushButton* closeButton_ = nullptr;
    QWidget* container_ = nullptr;
    QVBoxLayout* containerLayout_ = nullptr;
    QPointer<QWidget> content_;
};

} // namespace vesk
