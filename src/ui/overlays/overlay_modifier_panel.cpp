/*
 * Hosts one editor widget in a scroll area and sizes, places and shows the panel around it. A new
 * editor replaces the old one, is measured, and then appears through the base class's visibility
 * rule, with the panel placed clear of its neighbours. A left press on a border starts a resize
 * tracked in resizeEdges_; other presses go to the base class, which drags the panel. A finished
 * resize stores a custom size that overrides the editor's own until it is forgotten.
 */
#include "ui/overlays/overlay_modifier_panel.h"

#include "ui/overlays/modifier_panel_content.h"
#include "ui/widgets/content_scroll_area.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

#include <algorithm>

namespace vesk {

namespace {

const QString kSizeKey = QStringLiteral("overlay/modifierPanelSize");

QSettings openStore() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Quorrin Studios"),
                     QStringLiteral("Vesk Paint"));
}

void liftSizeLimits(QWidget* w) {
    w->setMinimumSize(0, 0);
    w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

void setPanelSizeLimits(QWidget* w) {
    w->setMinimumSize(OverlayModifierPanel::kMinWidth, OverlayModifierPanel::kMinHeight);
    w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

} // namespace

OverlayModifierPanel::OverlayModifierPanel(const QString& panelKey, QWidget* parent)
    : OverlayPanel(panelKey, QStringLiteral("Properties"), parent), customSize_(-1, -1) {
    auto* main = new QVBoxLayout(this);
    // The 18 px left margin keeps the children off the 16 px grip strip, and 8 px on the right and
    // bottom keep them off the 6 px resize borders, so those presses reach the panel itself.
    main->setContentsMargins(18, 5, 8, 8);
    main->setSpacing(5);

    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    titleLabel_ = new QLabel(this);
    QFont bold = titleLabel_->font();
    bold.setWeight(QFont::Bold);
    titleLabel_->setFont(bold);
    header->addWidget(titleLabel_, 1);
    closeButton_ = new QPushButton(QStringLiteral("x"), this);
    closeButton_->setFixedSize(18, 18);
    closeButton_->setFocusPolicy(Qt::NoFocus);
    closeButton_->setToolTip(QStringLiteral("Close (the changes are already applied)"));
    connect(closeButton_, &QPushButton::clicked, this, [this] {
        clearContent();
        emit closed();
    });
    header->addWidget(closeButton_);
    main->addLayout(header);

    container_ = new QWidget;
    containerLayout_ = new QVBoxLayout(container_);
    containerLayout_->setContentsMargins(0, 0, 0, 0);
    scrollArea_ = new ContentScrollArea(this);
    scrollArea_->setWidgetResizable(true);
    scrollArea_->setFrameShape(QFrame::NoFrame);
    scrollArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea_->viewport()->setAutoFillBackground(false);
    scrollArea_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scrollArea_->setWidget(container_);
    // The scroll area fills the widget it is given; the editor lies on the panel's own frame.
    container_->setAutoFillBackground(false);
    main->addWidget(scrollArea_, 1);

    // Move events are needed with no button held, to show the resize cursors over the borders.
    setMouseTracking(true);

    const QSize saved = openStore().value(kSizeKey).toSize();
    // A missing entry reads as an invalid size of -1 x -1, fails this test and leaves the editor's
    // own size in force.
    if (saved.width() >= kMinWidth && saved.height() >= kMinHeight)
        customSize_ = saved;
}

bool OverlayModifierPanel::isDragHandle(const QPoint& point) const {
    return point.x() <= kGripWidth || titleLabel_->geometry().contains(point);
}

void OverlayModifierPanel::setContent(QWidget* w, const QString& heading) {
    if (w == content_) {
        titleLabel_->setText(heading);
        resizeToContent();
        return;
    }
    clearContent();
    content_ = w;
    titleLabel_->setText(heading);
    if (w) {
        w->setParent(container_);
        containerLayout_->addWidget(w);
        // setParent() hides a widget, so it has to be shown again.
        w->show();
    }
    // Fitted before the panel is shown, so that showEvent() places it with its final size.
    resizeToContent();
    updateVisibleForMode();
    if (isVisible())
        placeShown(this);
}

void OverlayModifierPanel::clearContent() {
    if (!content_)
        return;
    QPointer<QWidget> w = content_;
    // content_ is emptied before the editor runs any code, so a nested clearContent() returns at
    // once. The guarded copy turns null if the editor is deleted while it closes, and the
    // detaching below is then skipped.
    content_ = nullptr;
    if (auto* editor = dynamic_cast<ModifierPanelContent*>(w.data())) {
        editor->flush();
        editor->close();
    }
    if (w) {
        containerLayout_->removeWidget(w);
        w->setParent(nullptr);
        w->deleteLater();
    }
    updateVisibleForMode();
}

void OverlayModifierPanel::resizeToContent() {
    if (!content_)
        return;
    // The 240 x 120 minimum would otherwise hold adjustSize() up; it is set again below.
    liftSizeLimits(this);
    content_->adjustSize();
    container_->adjustSize();
    // The scroll area's hint follows the new editor, but nothing tells the panel's layout,
    // which would answer with the hint it cached for the previous (or no) content.
    scrollArea_->updateGeometry();
    // Qualified because the base class has a data member named layout, which hides the function.
    if (QLayout* l = QWidget::layout()) {
        l->invalidate();
        l->activate();
    }
    adjustSize();
    setPanelSizeLimits(this);

    QSize s = customSize_.width() >= 0 && customSize_.height() >= 0 ? customSize_ : sizeHint();
    if (const QWidget* parent = parentWidget()) {
        // On a 500 x 300 canvas an editor asking for 400 x 500 gets 400 x 276. On a canvas 200
        // wide the limit is max(176, 240), so the panel keeps 240 and is wider than the canvas.
        s.setWidth(std::min(s.width(), std::max(parent->width() - 24, kMinWidth)));
        s.setHeight(std::min(s.height(), std::max(parent->height() - 24, kMinHeight)));
    }
    s = s.expandedTo(QSize(kMinWidth, kMinHeight));
    resize(s);
    applyLayout();
}

int OverlayModifierPanel::borderAt(const QPoint& p) const {
    // The grip strip moves the panel; the left border never resizes.
    if (p.x() <= kGripWidth)
        return 0;
    int mask = 0;
    // Corners set two bits: in a 300 x 200 panel the point (297, 3) gives RightEdge | TopEdge,
    // which is 3.
    if (p.x() >= width() - kBorder)
        mask |= RightEdge;
    if (p.y() <= kBorder)
        mask |= TopEdge;
    if (p.y() >= height() - kBorder)
        mask |= BottomEdge;
    return mask;
}

void OverlayModifierPanel::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        if (const int mask = borderAt(event->position().toPoint())) {
            resizeEdges_ = mask;
            // Global coordinates, because dragging the top border moves the panel and local ones
            // would shift with it. Moves are measured from the press, so no rounding or clamping
            // adds up.
            pressPoint_ = event->globalPosition().toPoint();
            pressGeometry_ = geometry();
            event->accept();
            return;
        }
    }
    OverlayPanel::mousePressEvent(event);
}

void OverlayModifierPanel::mouseMoveEvent(QMouseEvent* event) {
    if (resizeEdges_ != 0) {
        const QPoint d = event->globalPosition().toPoint() - pressPoint_;
        QRect r = pressGeometry_;
        if (resizeEdges_ & RightEdge)
            r.setWidth(std::max(pressGeometry_.width() + d.x(), kMinWidth));
        if (resizeEdges_ & BottomEdge)
            r.setHeight(std::max(pressGeometry_.height() + d.y(), kMinHeight));
        if (resizeEdges_ & TopEdge) {
            // The bottom edge stays where it was.
            const int h = std::max(pressGeometry_.height() - d.y(), kMinHeight);
            // From top 100 and height 200 the bottom is 299. Dragging 50 up gives height 250 and
            // top 50; dragging 150 down stops at height 120 and top 180.
            r.setTop(pressGeometry_.bottom() - h + 1);
        }
        setPanelSizeLimits(this);
        setGeometry(r);
        event->accept();
        return;
    }
    if (!isDragging()) {
        const int mask = borderAt(event->position().toPoint());
        const bool right = (mask & RightEdge) != 0;
        if (right && (mask & TopEdge))
            setCursor(Qt::SizeBDiagCursor);
        else if (right && (mask & BottomEdge))
            setCursor(Qt::SizeFDiagCursor);
        else if (right)
            setCursor(Qt::SizeHorCursor);
        else if (mask & (TopEdge | BottomEdge))
            setCursor(Qt::SizeVerCursor);
        else
            setCursor(Qt::ArrowCursor);
    }
    OverlayPanel::mouseMoveEvent(event);
}

void OverlayModifierPanel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && resizeEdges_ != 0) {
        resizeEdges_ = 0;
        customSize_ = size();
        storeCustomSize();
        // A resize does not change the layout: the panel is placed by it again with the new size,
        // so one docked at the top goes back to its margin.
        applyLayout();
        // A border dragged over a neighbour would leave two panels on one spot, one of them
        // passing its clicks through to the canvas: it is pushed clear like a shown panel.
        snapIntoPlace();
        event->accept();
        return;
    }
    OverlayPanel::mouseReleaseEvent(event);
}

void OverlayModifierPanel::mouseDoubleClickEvent(QMouseEvent* event) {
    if (borderAt(event->position().toPoint()) != 0) {
        // With the left button, the first click of the pair has already stored the current size on
        // its release; that entry is dropped here.
        forgetCustomSize();
        resizeToContent();
        event->accept();
        return;
    }
    // The default handler calls mousePressEvent(), so a quick second press on the grip still
    // starts a drag.
    QWidget::mouseDoubleClickEvent(event);
}

void OverlayModifierPanel::leaveEvent(QEvent* event) {
    unsetCursor();
    OverlayPanel::leaveEvent(event);
}

void OverlayModifierPanel::paintEvent(QPaintEvent*) {
    paintGrippedFrame(this);
}

void OverlayModifierPanel::showEvent(QShowEvent* event) {
    OverlayPanel::showEvent(event);
    // Neighbours may have moved while the panel was hidden, so it is placed anew at each show.
    placeShown(this);
}

void OverlayModifierPanel::storeCustomSize() {
    if (customSize_.width() >= 0 && customSize_.height() >= 0)
        openStore().setValue(kSizeKey, customSize_);
}

void OverlayModifierPanel::forgetCustomSize() {
    customSize_ = QSize(-1, -1);
    openStore().remove(kSizeKey);
}

void OverlayModifierPanel::paintGrippedFrame(QWidget* panel) {
    QPainter p(panel);
    paintFrame(p, QRectF(panel->rect()), 1.0f, panel->palette());
    paintGrip(p, QRect(0, 0, 12, panel->height()), false, panel->palette());
}

void OverlayModifierPanel::placeShown(OverlayPanel* panel) {
    // The push starts from the position applyLayout() sets, so the order matters; snapIntoPlace()
    // leaves the layout alone.
    panel->applyLayout();
    panel->snapIntoPlace();
    panel->raise();
}

} // namespace vesk
