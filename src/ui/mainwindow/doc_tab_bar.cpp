/*
 * Draws a tab bar in which some tabs look like an open book, with a cover, page arrows, a new-page
 * button and a close cross. decorateTab packs a tab's state into its tab data, and sizing,
 * painting and hit testing read it back from there. The mouse handlers and the painter both take
 * their layout from bookAreas, so what is drawn and what reacts stay in step. Clicks leave as
 * signals carrying the tab index; the bar itself turns no pages and closes no tabs.
 */
#include "ui/mainwindow/doc_tab_bar.h"

#include <QGuiApplication>
#include <QIcon>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QToolButton>
#include <QVariantMap>

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

const char* const kOwnCloseProperty = "vpBookClose";

// Part codes of the hover state.
constexpr int kPartNone = 0;
constexpr int kPartPrevious = -1;
constexpr int kPartNext = 1;
constexpr int kPartNewPage = 2;
constexpr int kPartCover = 3;

// Both bounds are inclusive, so columns(5, 5, tab) is one pixel wide and a right bound of left - 1
// gives an empty rect.
QRect columns(int left, int right, const QRect& tab) {
    return QRect(QPoint(left, tab.top()), QPoint(right, tab.bottom()));
}

QVariantMap decorationMap(const DocTabBar::Decoration& d) {
    QVariantMap map;
    // One integer carries three flags: the first page of a book with more pages after it is 1 + 4
    // = 5. bookInfo and tabFlags decode the same bits.
    map.insert(QStringLiteral("f"), (d.isBook ? 1 : 0) | (d.hasPrevious ? 2 : 0) | (d.hasNext ? 4 : 0));
    map.insert(QStringLiteral("b"), d.bookName);
    map.insert(QStringLiteral("p"), d.pageName);
    map.insert(QStringLiteral("n"), d.pageCounter);
    return map;
}

} // namespace

DocTabBar::DocTabBar(QWidget* parent) : QTabBar(parent) {
    setMouseTracking(true);
}

void DocTabBar::decorateTab(int index, const Decoration& decoration) {
    if (index < 0 || index >= count())
        return;
    const QVariantMap map = decorationMap(decoration);
    if (tabData(index).toMap() != map) {
        // The data must be in place before the text is set, because tabSizeHint reads the book
        // flag from it.
        setTabData(index, map);
        // Tab data alone does not make the bar lay its tabs out again, and a book tab is
        // far wider than its text; setting the text again is what asks for the new sizes.
        setTabText(index, tabText(index));
        updateGeometry();
        update();
    }
    if (decoration.isBook)
        installBookCloseButton(index);
    // A tab that stops being a book keeps the cross made for it and only gets the other tooltip;
    // buttons made elsewhere are left alone.
    QWidget* button = tabButton(index, QTabBar::RightSide);
    if (isOwnCloseButton(button))
        button->setToolTip(decoration.isBook ? tr("Close this Sketchbook") : tr("Close this painting"));
}

DocTabBar::Decoration DocTabBar::bookInfo(int index) const {
    Decoration d;
    if (index < 0 || index >= count())
        return d;
    const QVariantMap map = tabData(index).toMap();
    const int flags = map.value(QStringLiteral("f")).toInt();
    d.isBook = flags & 1;
    d.hasPrevious = flags & 2;
    d.hasNext = flags & 4;
    d.bookName = map.value(QStringLiteral("b")).toString();
    d.pageName = map.value(QStringLiteral("p")).toString();
    d.pageCounter = map.value(QStringLiteral("n")).toString();
    return d;
}

// Reads just the flags, for the checks made on mouse moves and paints. The -1 that tabAt gives off
// the tabs yields 0, which reads as no book.
int DocTabBar::tabFlags(int index) const {
    if (index < 0 || index >= count())
        return 0;
    return tabData(index).toMap().value(QStringLiteral("f")).toInt();
}

// Room for the name, plus 8 and the icon's width if there is one, plus 20 for margins. A name 100
// wide with a 16-pixel icon needs 144, of which the painter has 108 for the name.
int DocTabBar::coverWidth(int index) const {
    const int w = fontMetrics().horizontalAdvance(bookInfo(index).bookName);
    const bool hasIcon = index >= 0 && index < count() && !tabIcon(index).isNull();
    return (hasIcon ? w + 8 + iconSize().width() : w) + 20;
}

DocTabBar::BookTabAreas DocTabBar::bookAreas(int index) const {
    return bookAreas(index, tabRect(index));
}

DocTabBar::BookTabAreas DocTabBar::bookAreas(int index, const QRect& t) const {
    BookTabAreas a;
    // tabSizeHint asks for the cover plus 312, so at full width this difference is exactly the
    // cover width: a cover of 120 gives a tab of columns 0 to 431, and 431 - 311 = 120. In a
    // squeezed tab the cover shrinks, but not below 40 unless its own width is smaller.
    const int c = std::max(0, std::min(coverWidth(index), std::max(40, t.right() - t.left() - 311)));
    a.coverArea = columns(t.left(), t.left() + c - 1, t);
    a.spineArea = columns(a.coverArea.right() + 1, a.coverArea.right() + 20, t);
    a.edgesArea = columns(t.right() - 39, t.right() - 25, t);
    // In that tab the spine takes columns 120 to 139, the page 140 to 391 and the edges 392 to
    // 406; the painter hides the last 25. The max leaves the page empty rather than negative in a
    // narrow tab.
    a.pagesArea = columns(a.spineArea.right() + 1, std::max(a.spineArea.right(), a.edgesArea.left() - 1), t);

    const int y = (t.top() + t.bottom()) / 2 - 6;
    const auto button = [y](int left) { return QRect(left, y, 15, 15); };
    a.newPageButton = button(a.pagesArea.left() + 4);
    a.previousButton = button(a.pagesArea.left() + 26);
    int e = a.edgesArea.left() - 4;
    if (index >= 0 && index < count()) {
        const QWidget* close = tabButton(index, QTabBar::RightSide);
        // isVisibleTo, unlike isVisible, counts the cross even while the bar itself is hidden. The
        // next arrow ends 4 pixels before the cross or the page edges, whichever lies further
        // left.
        if (close && close->isVisibleTo(this))
            e = std::min(close->x(), a.edgesArea.left()) - 4;
    }
    a.nextButton = button(e - 15);

    // The hit areas span the tab's full height and are wider than the drawn buttons. With the
    // cover of 120, the new-page area (144 to 163) overlaps the previous arrow's (161 to 185); the
    // press handler tests the arrow first, so the arrow wins.
    a.newPageHit = columns(a.newPageButton.left(), a.newPageButton.right() + 5, t);
    a.previousHit = columns(a.previousButton.left() - 5, a.previousButton.right() + 5, t);
    a.nextHit = columns(a.nextButton.left() - 5, a.nextButton.right() + 5, t);
    a.labelArea = QRect(a.previousButton.right() + 6, t.top(),
                        std::max(0, a.nextButton.left() - a.previousButton.right() - 12), t.height());
    return a;
}

void DocTabBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        const QPoint at = event->position().toPoint();
        const int tab = tabAt(at);
        const int flags = tabFlags(tab);
        if (tab >= 0 && (flags & 1)) {
            const BookTabAreas a = bookAreas(tab);
            bool handled = true;
            if (a.previousHit.contains(at)) {
                if (flags & 2)
                    emit pageStepRequested(tab, -1);
            } else if (a.nextHit.contains(at)) {
                if (flags & 4)
                    emit pageStepRequested(tab, +1);
            } else if (a.newPageHit.contains(at)) {
                emit newPageRequested(tab);
            } else if (a.coverArea.contains(at)) {
                emit coverClicked(tab);
            } else {
                handled = false;
            }
            // The book's own controls never select the tab, and a disabled arrow is inert.
            if (handled) {
                event->accept();
                return;
            }
        }
    }
    QTabBar::mousePressEvent(event);
}

void DocTabBar::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::MiddleButton) {
        const int tab = tabAt(event->position().toPoint());
        if (tab >= 0) {
            emit tabCloseRequested(tab);
            return;
        }
    }
    QTabBar::mouseReleaseEvent(event);
}

void DocTabBar::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    int tab = tabAt(at);
    int part = kPartNone;
    const int flags = tabFlags(tab);
    if (tab >= 0 && (flags & 1)) {
        const BookTabAreas a = bookAreas(tab);
        if ((flags & 2) && a.previousHit.contains(at))
            part = kPartPrevious;
        else if ((flags & 4) && a.nextHit.contains(at))
            part = kPartNext;
        else if (a.newPageHit.contains(at))
            part = kPartNewPage;
        else if (a.coverArea.contains(at))
            part = kPartCover;
    }
    // Off the controls the tab counts as none too, so moving within a label causes no repaint, and
    // leaveEvent needs to test only the tab.
    if (part == kPartNone)
        tab = -1;
    if (tab != hoveredTab_ || part != hoveredPart_) {
        hoveredTab_ = tab;
        hoveredPart_ = part;
        update();
    }
    QTabBar::mouseMoveEvent(event);
}

void DocTabBar::leaveEvent(QEvent* event) {
    if (hoveredTab_ != -1) {
        hoveredTab_ = -1;
        hoveredPart_ = kPartNone;
        update();
    }
    QTabBar::leaveEvent(event);
}

void DocTabBar::paintEvent(QPaintEvent* event) {
    // The base class paints first and the book goes over it; the cross, a child widget, is still
    // painted on top of both.
    QTabBar::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < count(); ++i) {
        if (tabFlags(i) & 1)
            paintBookDecoration(painter, i, tabRect(i));
    }
}

QSize DocTabBar::tabSizeHint(int index) const {
    QSize size = QTabBar::tabSizeHint(index);
    if (tabFlags(index) & 1)
        size.setWidth(coverWidth(index) + 312);
    return size;
}

void DocTabBar::tabLayoutChange() {
    QTabBar::tabLayoutChange();
    // The cross sits on the page, left of the page edges, rather than at the tab's end.
    for (int i = 0; i < count(); ++i) {
        if (!(tabFlags(i) & 1))
            continue;
        // The shift is relative to the place the bar's layout has just given the button, so
        // repeating it without a new layout would move the cross again. 43 is the 25 hidden
        // columns, the 15 of page edges and 3 more.
        if (QWidget* button = tabButton(i, QTabBar::RightSide))
            button->move(button->x() - 43, button->y());
    }
}

void DocTabBar::paintBookDecoration(QPainter& painter, int index, const QRect& t) const {
    // A tab of 25 columns or fewer would consist of the hidden end alone.
    if (t.left() > t.right() - 25 || t.top() > t.bottom())
        return;
    const Decoration info = bookInfo(index);
    const BookTabAreas a = bookAreas(index, t);
    const bool current = index == currentIndex();
    const bool hoveredHere = hoveredTab_ == index;

    painter.save();
    painter.setPen(Qt::NoPen);
    // The end of the style's own tab is hidden behind the window colour.
    painter.fillRect(columns(t.right() - 24, t.right(), t), palette().color(QPalette::Window));

    QColor cover(0x5e, 0x34, 0x1f);
    if (!current)
        cover = cover.darker(135);
    if (hoveredHere && hoveredPart_ == kPartCover)
        cover = cover.lighter(132);
    painter.fillRect(a.coverArea, cover);

    QColor paper(0xfd, 0xfc, 0xf9);
    if (!current)
        paper = paper.darker(118);
    // The paper runs under the spine and the page edges, which are painted over it next, so the
    // order of these fills matters.
    painter.fillRect(columns(a.spineArea.left(), t.right() - 25, t), paper);

    painter.fillRect(a.edgesArea, current ? QColor(234, 230, 220) : QColor(196, 192, 183));
    const QColor edgeLine = current ? QColor(168, 156, 131) : QColor(141, 134, 119);
    // With edges from 392 to 406 the lines fall on 394, 397, 400, 403 and 406, the last one on the
    // outer rim.
    for (int x = a.edgesArea.left() + 2; x <= a.edgesArea.right(); x += 3)
        painter.fillRect(columns(x, x, t), edgeLine);
    painter.fillRect(columns(a.edgesArea.left(), a.edgesArea.left(), t),
                     current ? QColor(122, 109, 87) : QColor(107, 100, 87));

    const QColor spine(42, 23, 12);
    painter.fillRect(columns(a.spineArea.left(), a.spineArea.left() + 1, t), spine);
    // The shadow fades across the 18 columns right of the spine's two solid ones; equal y values
    // keep the gradient horizontal.
    QLinearGradient gutter(a.spineArea.left() + 2, 0, a.spineArea.right() + 1, 0);
    QColor shade = spine;
    shade.setAlpha(current ? 120 : 95);
    gutter.setColorAt(0, shade);
    shade.setAlpha(current ? 34 : 26);
    gutter.setColorAt(0.35, shade);
    shade.setAlpha(0);
    gutter.setColorAt(1, shade);
    painter.fillRect(columns(a.spineArea.left() + 2, a.spineArea.left() + 19, t), gutter);

    if (current)
        painter.fillRect(QRect(QPoint(t.left(), t.top()), QPoint(t.right() - 25, t.top() + 1)),
                         QColor(217, 164, 65));

    QRect coverText(QPoint(a.coverArea.left() + 8, t.top()), QPoint(a.coverArea.right() - 4, t.bottom()));
    const QIcon icon = index >= 0 && index < count() ? tabIcon(index) : QIcon();
    if (!icon.isNull()) {
        const QPixmap pixmap = icon.pixmap(iconSize(), current ? QIcon::Selected : QIcon::Normal, QIcon::Off);
        if (!pixmap.isNull())
            painter.drawPixmap(coverText.left(), (t.top() + t.bottom()) / 2 - iconSize().height() / 2 + 1,
                               pixmap);
        // The text moves over even if the pixmap came out null, matching the room coverWidth
        // reserved.
        coverText.setLeft(coverText.left() + iconSize().width() + 8);
    }
    const QFont base = font();
    const QFontMetrics baseMetrics(base);
    painter.setFont(base);
    painter.setPen(current ? QColor(255, 240, 228) : QColor(201, 172, 151));
    painter.drawText(coverText, Qt::AlignLeft | Qt::AlignVCenter,
                     baseMetrics.elidedText(info.bookName, Qt::ElideRight, std::max(0, coverText.width())));

    // The counter's width and a gap of 10 come off the name's room: a label 181 wide with a
    // counter of 40 leaves 131 for the name. Without a counter the name gets it all.
    const int k = info.pageCounter.isEmpty() ? 0 : baseMetrics.horizontalAdvance(info.pageCounter) + 10;
    QFont bold = base;
    bold.setWeight(QFont::Bold);
    painter.setFont(bold);
    painter.setPen(current ? QColor(20, 17, 14) : QColor(60, 56, 50));
    const int nameRoom = std::max(0, a.labelArea.width() - k);
    painter.drawText(a.labelArea.adjusted(0, 0, -k, 0), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(bold).elidedText(info.pageName, Qt::ElideRight, nameRoom));

    painter.setFont(base);
    if (!info.pageCounter.isEmpty()) {
        painter.setPen(current ? QColor(110, 103, 89) : QColor(125, 119, 107));
        painter.drawText(a.labelArea, Qt::AlignRight | Qt::AlignVCenter, info.pageCounter);
    }

    paintPlusGlyph(painter, a.newPageButton, current, hoveredHere && hoveredPart_ == kPartNewPage);
    paintPageArrow(painter, a.previousButton, -1, info.hasPrevious, current,
                   hoveredHere && hoveredPart_ == kPartPrevious);
    paintPageArrow(painter, a.nextButton, +1, info.hasNext, current,
                   hoveredHere && hoveredPart_ == kPartNext);
    painter.restore();
}

void DocTabBar::paintPlusGlyph(QPainter& painter, const QRect& b, bool current, bool hovered) {
    const QColor colour = hovered ? QColor(255, 168, 30) : current ? QColor(42, 38, 32) : QColor(85, 80, 71);
    painter.setPen(QPen(colour, hovered ? 2.4 : 1.9, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    const qreal cx = (b.left() + b.right()) / 2 + 0.5;
    const qreal cy = (b.top() + b.bottom()) / 2 + 0.5;
    painter.drawLine(QPointF(cx - 4.5, cy), QPointF(cx + 4.5, cy));
    painter.drawLine(QPointF(cx, cy - 4.5), QPointF(cx, cy + 4.5));
}

void DocTabBar::paintPageArrow(QPainter& painter, const QRect& b, int direction, bool enabled, bool current,
                               bool hovered) {
    QColor colour;
    if (enabled)
        colour = hovered ? QColor(255, 168, 30) : current ? QColor(42, 38, 32) : QColor(85, 80, 71);
    else
        colour = current ? QColor(196, 190, 176) : QColor(166, 160, 147);
    painter.setPen(QPen(colour, hovered ? 2.4 : 1.9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    const qreal cx = (b.left() + b.right()) / 2 + (direction < 0 ? 0.5 : -0.5);
    const qreal cy = (b.top() + b.bottom()) / 2 + 0.5;
    // The sign of direction flips the chevron: at -1 its arms end 1.5 right of cx and its tip lies
    // 1.5 left of it, so it points left.
    const qreal h = 1.5 * direction;
    QPainterPath chevron(QPointF(cx - h, cy - 4.5));
    chevron.lineTo(cx + h, cy);
    chevron.lineTo(cx - h, cy + 4.5);
    painter.drawPath(chevron);
}

bool DocTabBar::isOwnCloseButton(const QWidget* button) const {
    return button && button->property(kOwnCloseProperty).toBool();
}

void DocTabBar::installBookCloseButton(int index) {
    // The old button is fetched first because the bar no longer returns it once setTabButton has
    // replaced it.
    QWidget* old = tabButton(index, QTabBar::RightSide);
    if (isOwnCloseButton(old))
        return;
    auto* button = new QToolButton(this);
    button->setProperty(kOwnCloseProperty, true);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::ArrowCursor);
    button->setIconSize(QSize(10, 10));
    button->setFixedSize(18, 18);
    QIcon icon;
    icon.addPixmap(crossPixmap(QColor(192, 46, 29)), QIcon::Normal);
    icon.addPixmap(crossPixmap(Qt::white), QIcon::Active);
    button->setIcon(icon);
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent;              "
                                         "border-radius: 3px; }QToolButton:hover { background: #d8392a; }"));
    // Tabs move, so the tab is found when the cross is clicked, not when it was made.
    connect(button, &QToolButton::clicked, this, [this, button] {
        for (int i = 0; i < count(); ++i) {
            if (tabButton(i, QTabBar::RightSide) == button) {
                // Returning right after the signal matters: the receiver may remove the tab, which
                // shifts the indices this loop runs on.
                emit tabCloseRequested(i);
                return;
            }
        }
    });
    setTabButton(index, QTabBar::RightSide, button);
    // The style's own close button is only hidden by the bar when replaced.
    if (old)
        old->deleteLater();
}

QPixmap DocTabBar::crossPixmap(const QColor& colour) {
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    // The size is in device pixels to keep the cross sharp: 15 at a ratio of 1.5, and 12.5 rounded
    // up to 13 at 1.25. With the ratio set on the pixmap, the drawing below still works in a
    // 10-unit square.
    const int side = int(std::lround(10 * ratio));
    QPixmap pixmap(side, side);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, 1.8, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(2, 2), QPointF(8, 8));
    painter.drawLine(QPointF(8, 2), QPointF(2, 8));
    return pixmap;
}

} // namespace vesk
