/*
 * Derives the preferred size of a scroll area from the widget inside it.
 */
#include "ui/widgets/content_scroll_area.h"

#include <QScrollBar>

#include <algorithm>

namespace vesk {

QSize ContentScrollArea::sizeHint() const {
    const QWidget* content = widget();
    if (!content)
        return QScrollArea::sizeHint();
    const QSize hint = content->sizeHint();
    const QSize minimum = content->minimumSizeHint();
    const int frame = 2 * frameWidth();
    // The vertical bar's width is reserved even while it is hidden, so at this size its appearing
    // does not squeeze the content.
    return QSize(std::max(hint.width(), minimum.width()) + verticalScrollBar()->sizeHint().width() + frame,
                 std::max(hint.height(), minimum.height()) + frame);
}

QSize ContentScrollArea::minimumSizeHint() const {
    return QSize(0, 0);
}

} // namespace vesk
