/*
 * Paints the background picture inside the group box's frame, then lets QGroupBox draw itself on
 * top.
 */
#include "ui/widgets/textured_group_box.h"

#include "ui/widgets/textured_background.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionGroupBox>

namespace vesk {

void TexturedGroupBox::paintEvent(QPaintEvent* event) {
    QStyleOptionGroupBox opt;
    initStyleOption(&opt);
    QRect frame = style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxFrame, this);
    if (frame.isEmpty())
        frame = rect();
    {
        // The inner scope ends this painter before the base class opens its own on the same
        // widget.
        QPainter p(this);
        p.setClipRect(frame);
        ui::paintTexturedBackground(p, frame);
    }
    QGroupBox::paintEvent(event);
}

} // namespace vesk
