/*
 * Adjusts Fusion in two places, the dock resize handle and the slider click, and passes everything
 * else to the base style.
 */
#include "app/vesk_proxy_style.h"

#include <QPainter>
#include <QStyleOption>

namespace vesk::detail {

VeskProxyStyle::VeskProxyStyle(QStyle* base) : QProxyStyle(base) {
    // applyTheme() looks for this name, ignoring case, to tell whether the style is installed.
    setObjectName(QStringLiteral("VeskFusion"));
}

void VeskProxyStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                   const QWidget* widget) const {
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    if (element != PE_IndicatorDockWidgetResizeHandle || !option || !painter)
        return;
    const QRect r = option->rect;
    if (r.left() > r.right() || r.top() > r.bottom())
        return;
    const int w = r.width(), h = r.height();
    const bool hovered = option->state & State_MouseOver;
    // A tall handle sits between side-by-side docks, where a permanent line would be noise.
    if (w < h && !hovered)
        return;
    QColor c = option->palette.color(QPalette::Highlight);
    // Moves each channel 45 percent of the way to white in integer steps: red 154 becomes 154 +
    // 101 * 45 / 100 = 199.
    if (hovered)
        c = QColor(c.red() + (255 - c.red()) * 45 / 100, c.green() + (255 - c.green()) * 45 / 100,
                   c.blue() + (255 - c.blue()) * 45 / 100);
    if (w < h) {
        // QRect::right() is left + width - 1, so a handle 5 wide at 10 draws at 10 + 4 / 2 = 12,
        // its middle pixel; an even width takes the left one of the middle pair.
        const int x = r.left() + (r.right() - r.left()) / 2;
        painter->fillRect(QRect(x, r.top(), 1, h), c);
    } else {
        const int y = r.top() + (r.bottom() - r.top()) / 2;
        painter->fillRect(QRect(r.left(), y, w, 1), c);
    }
}

int VeskProxyStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                              QStyleHintReturn* returnData) const {
    if (hint == SH_Slider_AbsoluteSetButtons)
        return Qt::LeftButton | Qt::MiddleButton;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

} // namespace vesk::detail
