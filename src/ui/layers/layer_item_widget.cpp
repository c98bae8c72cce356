#include "ui/layers/layer_item_widget.h"

#include "document/layer.h"

#include <QGuiApplication>
#include <QPainter>

namespace vesk {

namespace {

constexpr int kRowHeight = 32;

// Dark text reads better than light on a light label colour.
bool isLightLabel(const QColor& c) {
    return c.isValid() && 0.299 * c.redF() + 0.587 * c.greenF() + 0.114 * c.blueF() > 0.55;
}

} // namespace

LayerItemWidget::LayerItemWidget(const Layer& layer, int layerIndex, QWidget* parent)
    : QWidget(parent), layerIndex_(layerIndex), name_(QString::fromStdString(layer.name)),
      isGroup_(layer.isGroupFolder()), groupOpen_(layer.groupOpen), passThrough_(layer.passThrough),
      clipped_(layer.clipped), labelColour_(layer.colourTag) {
    setFixedHeight(kRowHeight);
}

LayerItemWidget::~LayerItemWidget() {
    // A row may go with the list while Alt is still held over it: the cursor must not stay.
    if (clipCursorPushed_)
        QGuiApplication::restoreOverrideCursor();
}

void LayerItemWidget::setSelectedLook(bool selected) {
    if (selected == selected_)
        return;
    selected_ = selected;
    update();
}

void LayerItemWidget::setClipHover(bool on) {
    if (on == clipHover_)
        return;
    clipHover_ = on;
    if (on && !clipCursorPushed_) {
        QGuiApplication::setOverrideCursor(Qt::PointingHandCursor);
        clipCursorPushed_ = true;
    } else if (!on && clipCursorPushed_) {
        QGuiApplication::restoreOverrideCursor();
        clipCursorPushed_ = false;
    }
    update();
}

void LayerItemWidget::beginRename() {
    // The in-place name editor arrives with the row's children: it puts the name into the
    // editor, shows it in place of the name and gives it the focus with all its text selected.
}

QSize LayerItemWidget::sizeHint() const {
    return QSize(120, kRowHeight);
}

void LayerItemWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (labelColour_.isValid())
        p.fillRect(rect(), labelColour_);
    if (selected_) {
        QColor highlight = palette().color(QPalette::Highlight);
        highlight.setAlpha(30);
        p.fillRect(rect(), highlight);
    }
    const QString text =
        isGroup_ ? (groupOpen_ ? QStringLiteral("v  ") : QStringLiteral(">  ")) + name_ : name_;
    p.setPen(isLightLabel(labelColour_) ? QColor(Qt::black) : palette().color(QPalette::WindowText));
    const QRect textRect = rect().adjusted(clipped_ ? 14 : 6, 0, -4, 0);
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
               fontMetrics().elidedText(text, Qt::ElideRight, textRect.width()));
    const QColor decoration(230, 180, 128);
    if (clipHover_)
        p.fillRect(QRect(0, height() - 3, width(), 3), decoration);
}

} // namespace vesk
