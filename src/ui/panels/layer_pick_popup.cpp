/*
 * Lists the layers under one canvas pixel in a popup and reports the one the user releases the
 * mouse over. showAt() rejects points off the canvas, has rebuildRows() replace the rows, then
 * sizes, places and shows the popup. The rows ignore the mouse, so the popup receives the events
 * itself, and rowAt() finds the row by geometry for both hovering and picking. The opening time
 * and position are kept so that the release ending the opening click is not taken for a pick. A
 * real pick closes the popup first and emits layerPicked from the event loop afterwards.
 */
#include "ui/panels/layer_pick_popup.h"

#include "core/blend_mode.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "ui/layers/layer_thumbnails.h"
#include "ui/panels/layer_pick_row.h"

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace vesk {

namespace {

constexpr int kMaxRows = 20;
constexpr int kThumb = 32;
// The release of the press that opened the popup comes this soon after the opening.
constexpr qint64 kOpeningReleaseMs = 250;
constexpr int kMinWidth = 190;
constexpr int kMaxWidth = 420;
// How far inside the screen's available area the popup keeps.
constexpr int kScreenMargin = 4;
constexpr int kOffset = 6;

// Takes the pixmap by value: painting detaches it from the shared data, so the caller's picture
// stays unmarked. The end points 1 and 30 assume a 32-pixel thumbnail.
QPixmap crossedOut(QPixmap mask) {
    QPainter p(&mask);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(208, 48, 48), 2));
    p.drawLine(QPointF(1, 1), QPointF(30, 30));
    p.drawLine(QPointF(1, 30), QPointF(30, 1));
    // Painting must end before the pixmap is handed back, since a pixmap should not be copied
    // while a painter is active on it.
    p.end();
    return mask;
}

int textWidth(const QFont& base, int points, const QString& text) {
    QFont f = base;
    f.setPointSize(points);
    return QFontMetrics(f).horizontalAdvance(text);
}

} // namespace

LayerPickPopup::LayerPickPopup(QWidget* parent) : QFrame(parent, Qt::Popup) {
    setObjectName(QStringLiteral("LayerPickPopup"));
    setStyleSheet(QStringLiteral("#LayerPickPopup { background: #1a1a1a; border: 1px solid #777; }"));
    // After the opening press is released the pointer moves with no button held: the hover
    // must follow it all the same.
    setMouseTracking(true);
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(1, 1, 1, 1);
    layout_->setSpacing(0);
    header_ = new QLabel;
    header_->setAttribute(Qt::WA_TransparentForMouseEvents);
    header_->setStyleSheet(
        QStringLiteral("color:#999; font-size:10px; padding:2px 4px; background:#101010;"));
    layout_->addWidget(header_);
    footer_ = new QLabel;
    footer_->setAttribute(Qt::WA_TransparentForMouseEvents);
    footer_->setStyleSheet(QStringLiteral("color:#777; font-size:10px; padding:2px 4px;"));
    layout_->addWidget(footer_);
}

// Can be called again at any time, as it drops the old rows before reading the stack. With nothing
// under the point it leaves the header alone on view, at the minimum width or the header's own if
// that is larger.
void LayerPickPopup::rebuildRows(const LayerStack& stack, int canvasX, int canvasY) {
    for (LayerPickRow* row : rows_) {
        layout_->removeWidget(row);
        row->hide();
        // Unparenting takes the old row out of the popup at once, while deleteLater() leaves the
        // destruction to the event loop.
        row->setParent(nullptr);
        row->deleteLater();
    }
    rows_.clear();

    const std::vector<int32_t> under = stack.layersAtPoint(canvasX, canvasY);
    const int n = int(under.size());
    // Only the first kMaxRows layers get a row, but n keeps the full count for the texts: with 23
    // layers the header says 23 and the footer "...and 3 more below".
    const int shown = std::min(n, kMaxRows);
    int width = header_->sizeHint().width();
    for (int i = 0; i < shown; ++i) {
        const int index = under[size_t(i)];
        const Layer& layer = *stack.layerAt(index);
        LayerPickRowData data;
        data.layerIndex = index;
        data.name = QString::fromStdString(layer.name);
        data.blendModeName = QString::fromUtf8(blendModeName(layer.blendMode));
        data.active = index == stack.activeIndex;
        data.colourTag = layer.colourTag;
        // A type layer gets a thumbnail that does not depend on its content. For any other layer
        // the pixels are dereferenced, so they must exist.
        data.thumbnail = layer.isTypeLayer() ? typeLayerThumbnail(kThumb, kThumb)
                                             : renderLayerThumbnail(*layer.pixels, kThumb, kThumb);
        if (layer.mask) {
            data.maskThumbnail = renderMaskThumbnail(*layer.mask, kThumb, kThumb);
            if (!layer.maskEnabled)
                data.maskThumbnail = crossedOut(data.maskThumbnail);
        }
        // The sizes 10 and 9 match those the row paints with. The 46 covers the row's text start
        // at 38 and its right margin of 4, with 4 to spare; a mask thumbnail shifts the text by
        // another kThumb.
        int rowWidth =
            std::max(textWidth(font(), 10, data.name), textWidth(font(), 9, data.blendModeName)) + 46;
        if (!data.maskThumbnail.isNull())
            rowWidth += kThumb;
        width = std::max(width, rowWidth);
        auto* row = new LayerPickRow(std::move(data), this);
        // Inserting at the footer's current index keeps the rows in list order between header and
        // footer, because the footer moves down by one each time.
        layout_->insertWidget(layout_->indexOf(footer_), row);
        rows_.append(row);
    }

    header_->setText(n > 0 ? QStringLiteral("Pick a layer (%1)").arg(n)
                           : QStringLiteral("No layers under the cursor"));
    footer_->setVisible(n > 0);
    footer_->setText(n > shown ? QStringLiteral("...and %1 more below").arg(n - shown)
                               : QStringLiteral("Release or click a row to pick"));
    // The clamp bounds the row width; the extra 2 are the layout's 1-pixel margins left and right,
    // so the popup is 192 to 422 wide.
    setFixedWidth(std::clamp(width, kMinWidth, kMaxWidth) + 2);
}

bool LayerPickPopup::showAt(QPoint globalPos, const LayerStack& stack, int canvasX, int canvasY) {
    if (canvasX < 0 || canvasY < 0 || canvasX >= stack.width || canvasY >= stack.height)
        return false;
    rebuildRows(stack, canvasX, canvasY);
    adjustSize();

    // This fixed area serves only when neither the cursor's screen nor a primary screen is found.
    QRect area(0, 0, 1920, 1080);
    if (const QScreen* screen = QGuiApplication::screenAt(QCursor::pos()))
        area = screen->availableGeometry();
    else if (const QScreen* primary = QGuiApplication::primaryScreen())
        area = primary->availableGeometry();
    // The offset puts the popup's corner up and left of the point. Near the right edge it is
    // pushed back: with an area of 0 to 1919, a width of 192 and a point at 1900, 1894 exceeds
    // 1919 - 192 - 4, so x becomes 1723.
    int x = globalPos.x() - kOffset;
    if (x > area.right() - width() - kScreenMargin)
        x = area.right() - width() - kScreenMargin;
    else if (x < area.left() + kScreenMargin)
        x = area.left() + kScreenMargin;
    int y = globalPos.y() - kOffset;
    if (y > area.bottom() - height() - kScreenMargin)
        y = area.bottom() - height() - kScreenMargin;
    else if (y < area.top() + kScreenMargin)
        y = area.top() + kScreenMargin;

    move(x, y);
    show();
    raise();
    openPos_ = globalPos;
    openTimer_.start();
    // Opening under a resting pointer brings no move event, so the hover is set here, once the
    // popup has its final position and the rows their geometry.
    updateHover(QCursor::pos());
    return true;
}

LayerPickRow* LayerPickPopup::rowAt(QPoint globalPos) const {
    // Rows are direct children, so their geometry is in the popup's coordinates and the global
    // point has to be mapped first.
    const QPoint p = mapFromGlobal(globalPos);
    for (LayerPickRow* row : rows_)
        if (row->geometry().contains(p))
            return row;
    return nullptr;
}

void LayerPickPopup::updateHover(QPoint globalPos) {
    const LayerPickRow* under = rowAt(globalPos);
    for (LayerPickRow* row : rows_)
        row->setHovered(row == under);
}

void LayerPickPopup::mousePressEvent(QMouseEvent* event) {
    updateHover(event->globalPosition().toPoint());
    // A press outside the popup closes it.
    QFrame::mousePressEvent(event);
}

void LayerPickPopup::mouseMoveEvent(QMouseEvent* event) {
    updateHover(event->globalPosition().toPoint());
    QFrame::mouseMoveEvent(event);
}

// A release over the header, the footer or outside the rows closes the popup without a pick.
void LayerPickPopup::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint global = event->globalPosition().toPoint();
    if (openTimer_.isValid()) {
        const bool openingRelease = openTimer_.elapsed() < kOpeningReleaseMs &&
                                    (global - openPos_).manhattanLength() < QApplication::startDragDistance();
        // Only the first release after the opening can be the opening one. Clearing the timer here
        // makes a quick second click pick, even within the 250 ms.
        openTimer_.invalidate();
        if (openingRelease) {
            updateHover(global);
            return;
        }
    }
    const LayerPickRow* row = rowAt(global);
    // The index is copied out before close(), so the queued call needs no row, which a rebuild
    // could have replaced by then.
    const int index = row ? row->layerIndex() : -1;
    close();
    if (index >= 0) {
        // Queued so the window acts after the popup has gone; the popup may be destroyed by
        // then, and a pick from a destroyed popup is no pick.
        QPointer<LayerPickPopup> self(this);
        QMetaObject::invokeMethod(
            qApp,
            [self, index] {
                if (self)
                    emit self->layerPicked(index);
            },
            Qt::QueuedConnection);
    }
}

// Runs on every way of closing, so no row keeps its hover and no timer outlives the opening it
// belongs to.
void LayerPickPopup::hideEvent(QHideEvent* event) {
    openTimer_.invalidate();
    for (LayerPickRow* row : rows_)
        row->setHovered(false);
    QFrame::hideEvent(event);
}

} // namespace vesk
