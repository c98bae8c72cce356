#pragma once

#include <QRect>
#include <QString>
#include <QTabBar>

class QColor;
class QPainter;
class QPixmap;

namespace vesk {

// The document tab row's bar. An ordinary painting gets an ordinary tab; a sketchbook page
// gets a wide tab drawn as a small open book (cover with the book's name, spine, the page
// with its name and counter, page edges) with a plus for a new page and two page arrows.
// Clicks on those become signals for the main window. What a tab shows lives in its tab
// data, so the look follows the tab when tabs are moved. GUI thread only.
class DocTabBar : public QTabBar {
    Q_OBJECT

public:
    // What the main window tells the bar about one tab.
    struct Decoration {
        bool isBook = false;
        bool hasPrevious = false;
        bool hasNext = false;
        QString bookName;
        QString pageName;
        QString pageCounter;
    };

    // The parts of a book tab, worked out from the tab rectangle whenever they are needed.
    struct BookTabAreas {
        QRect coverArea;
        QRect spineArea;
        QRect pagesArea;
        QRect edgesArea;
        QRect newPageButton;
        QRect previousButton;
        QRect nextButton;
        QRect newPageHit;
        QRect previousHit;
        QRect nextHit;
        QRect labelArea;
    };

    explicit DocTabBar(QWidget* parent = nullptr);

    void decorateTab(int index, const Decoration& decoration);
    Decoration bookInfo(int index) const;
    int tabFlags(int index) const;

    int coverWidth(int index) const;
    BookTabAreas bookAreas(int index) const;
    BookTabAreas bookAreas(int index, const QRect& tab) const;
    // Paints the book look of tab index into tab (the tab's own rectangle when painting the
    // bar; any rectangle when drawing it elsewhere).
    void paintBookDecoration(QPainter& painter, int index, const QRect& tab) const;

    int hoveredTab() const { return hoveredTab_; }
    int hoveredPart() const { return hoveredPart_; }

    static QPixmap crossPixmap(const QColor& colour);

signals:
    void pageStepRequested(int tabIndex, int delta);
    void newPageRequested(int tabIndex);
    void coverClicked(int tabIndex);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    QSize tabSizeHint(int index) const override;
    void tabLayoutChange() override;

private:
    void installBookCloseButton(int index);
    bool isOwnCloseButton(const QWidget* button) const;
    static void paintPlusGlyph(QPainter& painter, const QRect& box, bool current, bool hovered);
    static void paintPageArrow(QPainter& painter, const QRect& box, int direction, bool enabled, bool current,
                               bool hovered);

    int hoveredTab_ = -1;
    // 0 none, -1 previous page, 1 next page, 2 new page, 3 cover.
    int hoveredPart_ = 0;
};

} // namespace vesk
