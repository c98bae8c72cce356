/*
 * Builds small icon buttons and paints their 16 x 16 icons in code at run time. Each icon function
 * starts from the same transparent pixmap, paints on it, ends the painter and wraps the result in
 * a QIcon. The custom-colour icon takes its fill and the colour of its mark from two functions
 * that can also be called alone. Nothing is kept between calls, but QPixmap needs a running GUI
 * application.
 */
#include "ui/textures/texture_editor_swatches.h"

#include <QButtonGroup>
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QToolButton>

namespace vesk::textureswatch {

namespace {

constexpr int kIconSize = 16;
const QColor kEmptyFill(0x2d, 0x2d, 0x2d);

QPixmap blankPixmap() {
    QPixmap pixmap(kIconSize, kIconSize);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// The 15 x 15 outline every swatch shares, filled when a fill is given.
void drawOutlinedSquare(QPainter& painter, const QColor& fill) {
    painter.setPen(QPen(QColor(120, 120, 120), 1));
    // An invalid colour means outline only, which lets makeDifferenceGuideIcon frame its triangles
    // without painting over them.
    painter.setBrush(fill.isValid() ? QBrush(fill) : QBrush(Qt::NoBrush));
    // A one-pixel pen reaches one pixel past the given width and height, so 15 ends on column and
    // row 15, the last of the 16.
    painter.drawRect(0, 0, 15, 15);
}

} // namespace

QToolButton* makeSwatchButton(QButtonGroup* group, const QIcon& icon, int id, const QString& tooltip) {
    auto* button = new QToolButton;
    button->setCheckable(group != nullptr);
    button->setIcon(icon);
    button->setIconSize(QSize(kIconSize, kIconSize));
    button->setFixedSize(24, 24);
    button->setFocusPolicy(Qt::NoFocus);
    if (!tooltip.isEmpty())
        button->setToolTip(tooltip);
    // Checked buttons swap one pixel of padding for one of border: 1 + 2 and 2 + 1 both make 3, so
    // the icon does not shift when the state changes.
    button->setStyleSheet(QStringLiteral(
        "QToolButton { border: 1px solid #4a4a4a; border-radius: 3px;  background: #262626; padding: 2px; }"
        "QToolButton:hover { border-color: #909090; }"
        "QToolButton:checked { border: 2px solid #e8e8e8;  background: #3c3c3c; padding: 1px; }"));
    // The group does not own the button. An id of -1 would make QButtonGroup assign a negative id
    // of its own.
    if (group)
        group->addButton(button, id);
    return button;
}

QIcon makeColourSwatchIcon(const QColor& colour) {
    QPixmap pixmap = blankPixmap();
    QPainter painter(&pixmap);
    drawOutlinedSquare(painter, colour);
    // Ending the painter first lets the icon share the finished pixmap; copying one that is still
    // being painted makes Qt duplicate it.
    painter.end();
    return QIcon(pixmap);
}

QIcon makeNoneIcon() {
    QPixmap pixmap = blankPixmap();
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    drawOutlinedSquare(painter, kEmptyFill);
    painter.setPen(QPen(QColor(0xcd, 0x50, 0x50), 2));
    painter.drawLine(QPointF(3, 12), QPointF(12, 3));
    painter.end();
    return QIcon(pixmap);
}

QIcon makeDifferenceGuideIcon() {
    QPixmap pixmap = blankPixmap();
    QPainter painter(&pixmap);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawPolygon(QPolygonF({QPointF(0, 0), QPointF(15, 0), QPointF(0, 15)}));
    painter.setBrush(Qt::black);
    painter.drawPolygon(QPolygonF({QPointF(15, 0), QPointF(15, 15), QPointF(0, 15)}));
    // The outline comes last because the triangles run along the edges and would cover it.
    drawOutlinedSquare(painter, QColor());
    painter.end();
    return QIcon(pixmap);
}

QColor customSwatchFill(const QColor& colour, bool custom) {
    return custom ? colour : kEmptyFill;
}

QColor questionMarkColour(const QColor& fill) {
    // The weights add up to 1000, so the sum runs from 0 to 255000 and the threshold stands for a
    // brightness of 128. The dark preset fill (45, 45, 45) gives 45000 and a light mark; yellow
    // (255, 255, 0) gives 225930 and a dark one.
    const int weight = 299 * fill.red() + 587 * fill.green() + 114 * fill.blue();
    return weight >= 128000 ? QColor(0x19, 0x19, 0x19) : QColor(0xeb, 0xeb, 0xeb);
}

QIcon makeCustomColourIcon(const QColor& colour, bool custom) {
    const QColor fill = customSwatchFill(colour, custom);
    QPixmap pixmap = blankPixmap();
    QPainter painter(&pixmap);
    drawOutlinedSquare(painter, fill);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(12);
    painter.setFont(font);
    painter.setPen(questionMarkColour(fill));
    painter.drawText(QRect(0, 0, kIconSize, kIconSize), Qt::AlignCenter, QStringLiteral("?"));
    painter.end();
    return QIcon(pixmap);
}

QIcon makeEyedropperIcon() {
    QPixmap pixmap = blankPixmap();
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor body(0xe1, 0xe1, 0xe1);
    painter.setPen(QPen(body, 2, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(4, 12), QPointF(10.5, 5.5));
    painter.setPen(Qt::NoPen);
    painter.setBrush(body);
    painter.drawEllipse(QRectF(8.6, 1.4, 6, 6));
    painter.setBrush(QColor(0x78, 0xbe, 0xff));
    painter.drawPolygon(QPolygonF({QPointF(3.2, 13), QPointF(1.2, 15), QPointF(4.2, 14.6)}));
    painter.end();
    return QIcon(pixmap);
}

} // namespace vesk::textureswatch
