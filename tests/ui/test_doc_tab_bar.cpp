// The document tab bar on its own: what a book tab keeps, where its controls are, what a click
// on each does and how the small open book is painted.
#include "support/widget_events.h"
#include "ui/mainwindow/doc_tab_bar.h"

#include <QPainter>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

using namespace vesk;

namespace {

// Counts the bar's paint events, to tell a repaint from none.
class CountingTabBar : public DocTabBar {
public:
    using DocTabBar::DocTabBar;
    // Public so that a test can zero it once the bar has gone quiet and then read how many paints
    // a single call caused.
    int paints = 0;

protected:
    void paintEvent(QPaintEvent* event) override {
        ++paints;
        DocTabBar::paintEvent(event);
    }
};

// The number counts from 1, and the arrows follow from it: page(1, 3) has only a next page,
// page(3, 3) only a previous one, page(2, 3) both, with the counter "2/3".
DocTabBar::Decoration page(int number, int count, const QString& book = QStringLiteral("Seasons")) {
    DocTabBar::Decoration d;
    d.isBook = true;
    d.hasPrevious = number > 1;
    d.hasNext = number < count;
    d.bookName = book;
    d.pageName = QStringLiteral("meadow");
    d.pageCounter = QStringLiteral("%1/%2").arg(number).arg(count);
    return d;
}

// QRect's right and bottom are the last pixels inside it, so a 15 px button from x = 100 ends at
// 114 and gives 107, its exact middle. With an even size the division picks the lower of the two
// middle pixels.
QPoint centre(const QRect& r) {
    return QPoint((r.left() + r.right()) / 2, (r.top() + r.bottom()) / 2);
}

// The pixel under the point of a page arrow's chevron (direction -1 left, +1 right).
QPoint arrowTip(const QRect& r, int direction) {
    // The offset is one-sided: with the centre at x = 107, the left arrow is read at 106 and the
    // right one at 107.
    return centre(r) + QPoint(direction < 0 ? -1 : 0, 0);
}

// As in Qt's own events, the press lists its button among those held and the release no longer
// does.
void click(DocTabBar* bar, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
    test::sendMouse(bar, QEvent::MouseButtonPress, at, button, button);
    test::sendMouse(bar, QEvent::MouseButtonRelease, at, button, Qt::NoButton);
}

// Compares channel by channel and ignores alpha. The arrow checks pass 30, which still tells the
// disabled grey from the hover orange, as their blue values are 176 and 30.
bool nearColour(QRgb c, const QColor& want, int tolerance = 3) {
    return qAbs(qRed(c) - want.red()) <= tolerance && qAbs(qGreen(c) - want.green()) <= tolerance &&
           qAbs(qBlue(c) - want.blue()) <= tolerance;
}

QString describe(QRgb c) {
    return QStringLiteral("rgb(%1, %2, %3)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c));
}

} // namespace

class TestDocTabBar : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and each data row, so no decoration or selection
    // carries over from one to the next.
    void init() {
        parent_ = std::make_unique<QWidget>();
        parent_->resize(1400, 60);
        bar_ = new CountingTabBar(parent_.get());
        bar_->setTabsClosable(true);
        bar_->setMovable(true);
        // Tabs keep their own width instead of sharing out the bar's, which the exact width check
        // in decorationIsKeptOnce needs.
        bar_->setExpanding(false);
        bar_->setUsesScrollButtons(false);
        bar_->addTab(QStringLiteral("meadow"));
        bar_->addTab(QStringLiteral("portrait"));
        bar_->addTab(QStringLiteral("sea"));
        bar_->setGeometry(0, 0, 1400, 40);
        parent_->show();
        QVERIFY(QTest::qWaitForWindowExposed(parent_.get()));
    }
    void cleanup() {
        // Deletes the bar too, as its child; bar_ is cleared so that it doesn't dangle until the
        // next init().
        parent_.reset();
        bar_ = nullptr;
    }

    void decorationIsKeptOnce();
    void clicksOnTheBook_data();
    void clicksOnTheBook();
    void middleClickCloses_data();
    void middleClickCloses();
    void closeCrossFollowsItsTab();
    void geometry();
    void paintedColours();
    void hoverColoursTheArrows();

private:
    std::unique_ptr<QWidget> parent_;
    // Not owned: it lives and dies with parent_.
    CountingTabBar* bar_ = nullptr;
};

void TestDocTabBar::decorationIsKeptOnce() {
    const int before = bar_->tabFlags(0);
    // Indexes just outside the range, -1 and count(), must be ignored and leave tab 0 as it was.
    bar_->decorateTab(-1, page(2, 3));
    bar_->decorateTab(bar_->count(), page(2, 3));
    QCOMPARE(bar_->tabFlags(0), before);
    QCOMPARE(bar_->tabFlags(0), 0); // undecorated

    bar_->decorateTab(1, page(2, 3));
    // 7 is 1 | 2 | 4. The last page below gives 1 | 2, so the 4 is the bit for hasNext.
    QCOMPARE(bar_->tabFlags(1), 7);
    const DocTabBar::Decoration back = bar_->bookInfo(1);
    QCOMPARE(back.bookName, QStringLiteral("Seasons"));
    QCOMPARE(back.pageName, QStringLiteral("meadow"));
    QCOMPARE(back.pageCounter, QStringLiteral("2/3"));
    QVERIFY(back.isBook && back.hasPrevious && back.hasNext);
    QCOMPARE(bar_->tabRect(1).width(), bar_->coverWidth(1) + 312);

    // Let pending paints land (until the bar stays quiet for a while), then the same record
    // again asks for none.
    for (int round = 0; round < 20; ++round) {
        // Counts paints here and hides the outer variable of the same name, which holds flags. The
        // wait runs the event loop, and the loop gives up after 20 rounds, about two seconds.
        const int before = bar_->paints;
        QTest::qWait(100);
        if (bar_->paints == before)
            break;
    }
    bar_->paints = 0;
    bar_->decorateTab(1, page(2, 3));
    // A repaint asked for with update() arrives through the event loop, so a zero count means
    // something only after this wait.
    QTest::qWait(100);
    QCOMPARE(bar_->paints, 0);
    bar_->decorateTab(1, page(3, 3));
    QTRY_VERIFY(bar_->paints > 0);
    QCOMPARE(bar_->tabFlags(1), 1 | 2);
}

void TestDocTabBar::clicksOnTheBook_data() {
    QTest::addColumn<int>("pageNumber");
    QTest::addColumn<QString>("part");
    QTest::addColumn<int>("step");     // pageStepRequested delta, 0 for none
    QTest::addColumn<bool>("newPage"); // newPageRequested
    QTest::addColumn<bool>("cover");   // coverClicked
    // The page number is out of 3, as the test builds its book with that count. In the swallowed
    // rows the click must cause no signal at all.
    QTest::newRow("first page: previous swallowed") << 1 << "previous" << 0 << false << false;
    QTest::newRow("first page: next") << 1 << "next" << 1 << false << false;
    QTest::newRow("middle page: previous") << 2 << "previous" << -1 << false << false;
    QTest::newRow("last page: next swallowed") << 3 << "next" << 0 << false << false;
    QTest::newRow("plus") << 2 << "plus" << 0 << true << false;
    QTest::newRow("cover") << 2 << "cover" << 0 << false << true;
}

// The book is the background tab 2, so a click that reached the base class would select it.
void TestDocTabBar::clicksOnTheBook() {
    QFETCH(int, pageNumber);
    QFETCH(QString, part);
    QFETCH(int, step);
    QFETCH(bool, newPage);
    QFETCH(bool, cover);
    bar_->setCurrentIndex(0);
    bar_->decorateTab(2, page(pageNumber, 3));
    // The spies start after the selection and decoration are set, so they record only what the
    // click causes.
    QSignalSpy steps(bar_, &DocTabBar::pageStepRequested);
    QSignalSpy pages(bar_, &DocTabBar::newPageRequested);
    QSignalSpy covers(bar_, &DocTabBar::coverClicked);
    QSignalSpy current(bar_, &QTabBar::currentChanged);
    const DocTabBar::BookTabAreas a = bar_->bookAreas(2);
    // Any name but these three falls through to the cover, so a new part needs its own branch
    // here.
    const QRect target = part == "previous" ? a.previousButton
                         : part == "next"   ? a.nextButton
                         : part == "plus"   ? a.newPageButton
                                            : a.coverArea;
    click(bar_, centre(target));
    // A step of -1 is also one signal; its direction is checked below as the second argument,
    // after the tab index.
    QCOMPARE(steps.count(), step ? 1 : 0);
    if (step) {
        QCOMPARE(steps.first().at(0).toInt(), 2);
        QCOMPARE(steps.first().at(1).toInt(), step);
    }
    QCOMPARE(pages.count(), newPage ? 1 : 0);
    QCOMPARE(covers.count(), cover ? 1 : 0);
    if (cover)
        QCOMPARE(covers.first().at(0).toInt(), 2);
    QCOMPARE(bar_->currentIndex(), 0);
    // Checked besides the index, which alone would miss a switch away and back.
    QCOMPARE(current.count(), 0);
}

void TestDocTabBar::middleClickCloses_data() {
    QTest::addColumn<bool>("book");
    QTest::newRow("book tab") << true;
    QTest::newRow("ordinary tab") << false;
}

void TestDocTabBar::middleClickCloses() {
    QFETCH(bool, book);
    if (book)
        bar_->decorateTab(1, page(1, 2));
    QSignalSpy closes(bar_, &QTabBar::tabCloseRequested);
    click(bar_, bar_->tabRect(1).center() + QPoint(0, 0), Qt::MiddleButton);
    // Press and release together must close once, not once each.
    QCOMPARE(closes.count(), 1);
    QCOMPARE(closes.first().at(0).toInt(), 1);
}

void TestDocTabBar::closeCrossFollowsItsTab() {
    bar_->decorateTab(0, page(1, 2));
    auto* cross = qobject_cast<QToolButton*>(bar_->tabButton(0, QTabBar::RightSide));
    // The cast gives null both for a missing button and for one of another class, so this catches
    // either.
    QVERIFY(cross);
    QVERIFY(cross->property("vpBookClose").toBool());
    QCOMPARE(cross->toolTip(), QStringLiteral("Close this Sketchbook"));
    // The book goes from first to last, so the cross must report the index its tab has now, 2, and
    // not the 0 it was made at.
    bar_->moveTab(0, 2);
    QCOMPARE(bar_->tabButton(2, QTabBar::RightSide), cross);
    QSignalSpy closes(bar_, &QTabBar::tabCloseRequested);
    cross->click();
    QCOMPARE(closes.count(), 1);
    QCOMPARE(closes.first().at(0).toInt(), 2);

    // No longer a book: the same cross stays, now closing a painting.
    bar_->decorateTab(2, DocTabBar::Decoration{});
    // Compares pointers: the button must be the same object, not a new one that looks alike.
    QCOMPARE(bar_->tabButton(2, QTabBar::RightSide), cross);
    QCOMPARE(cross->toolTip(), QStringLiteral("Close this painting"));
    QCOMPARE(bar_->tabFlags(2), 0);
}

void TestDocTabBar::geometry() {
    // A very long book name: the cover stops at the tab width less the book's fixed parts.
    const QString longName = QString(400, QLatin1Char('W'));
    bar_->decorateTab(0, page(1, 2, longName));
    const QRect tab(0, 0, 600, 30);
    const DocTabBar::BookTabAreas narrow = bar_->bookAreas(0, tab);
    // Here 600 - 312 = 288. The floor of 40 takes over only for tabs narrower than 352 px.
    QCOMPARE(narrow.coverArea.width(), std::max(40, tab.width() - 312));
    QCOMPARE(narrow.spineArea.left(), narrow.coverArea.right() + 1);
    // The tab's last pixel is 599, so the edges end at 574 and leave 25 px free.
    QCOMPARE(narrow.edgesArea.right(), tab.right() - 25);

    // A longer counter leaves less room for the page name, by the difference of their advances.
    const QFontMetrics metrics(bar_->font());
    // Lays the tab out in a fixed 500 px so that only the counter differs, then takes the
    // counter's advance and a 10 px gap off the label area.
    const auto nameRoom = [&](const QString& counter) {
        DocTabBar::Decoration d = page(3, 7);
        d.pageCounter = counter;
        bar_->decorateTab(1, d);
        const DocTabBar::BookTabAreas a = bar_->bookAreas(1, QRect(0, 0, 500, 30));
        return a.labelArea.width() - (metrics.horizontalAdvance(counter) + 10);
    };
    // The 10 px cancels out, so this holds exactly when the label area is equally wide for both
    // counters.
    QCOMPARE(nameRoom("3/7") - nameRoom("12/120"),
             metrics.horizontalAdvance("12/120") - metrics.horizontalAdvance("3/7"));

    // Buttons are 15 x 15, the hit areas full height and 5 px wider.
    bar_->decorateTab(1, page(2, 3));
    const DocTabBar::BookTabAreas a = bar_->bookAreas(1);
    QCOMPARE(a.previousButton.size(), QSize(15, 15));
    // 15 px plus 5 on either side.
    QCOMPARE(a.previousHit.width(), 25);
    QCOMPARE(a.previousHit.height(), bar_->tabRect(1).height());
    // With the cross shown, the next arrow sits left of it.
    const QWidget* cross = bar_->tabButton(1, QTabBar::RightSide);
    QVERIFY(cross && cross->isVisible());
    // The cross is a child of the bar, so both positions are in the bar's coordinates.
    QVERIFY(a.nextButton.right() < cross->x());
}

void TestDocTabBar::paintedColours() {
    bar_->decorateTab(0, page(1, 3));
    bar_->decorateTab(1, page(2, 3));
    bar_->setCurrentIndex(0);
    const QRect tab(0, 0, 420, 30);
    // 20 px wider than the tab, to show whether painting spills past its right edge.
    QImage image(440, 30, QImage::Format_ARGB32_Premultiplied);
    const auto paint = [&](int index) {
        // A marker colour, by which untouched pixels are known.
        image.fill(QColor(1, 2, 3));
        // The painter ends with the lambda, before the image is read.
        QPainter painter(&image);
        bar_->paintBookDecoration(painter, index, tab);
    };

    paint(0);
    const DocTabBar::BookTabAreas a = bar_->bookAreas(0, tab);
    const QRgb cover = image.pixel(a.coverArea.left() + 2, tab.bottom() - 2);
    QVERIFY2(nearColour(cover, QColor(0x5e, 0x34, 0x1f)), qPrintable(describe(cover)));
    const QRgb amber = image.pixel(tab.left() + 1, tab.top());
    QVERIFY2(nearColour(amber, QColor(217, 164, 65)), qPrintable(describe(amber)));
    // The previous arrow of the first page is in the disabled grey.
    const QRgb previous = image.pixel(arrowTip(a.previousButton, -1));
    QVERIFY2(nearColour(previous, QColor(196, 190, 176), 30), qPrintable(describe(previous)));
    QVERIFY(image.pixel(tab.right() + 5, 10) == QColor(1, 2, 3).rgb()); // outside the tab

    paint(1); // a background tab
    // The areas of tab 0 serve here too, since both books have the same name and are laid out in
    // the same rectangle.
    const QRgb background = image.pixel(a.coverArea.left() + 2, tab.bottom() - 2);
    // darker(135) divides the brightness by 1.35, taking red from 94 to about 70, well beyond the
    // tolerance of 3.
    QVERIFY2(nearColour(background, QColor(0x5e, 0x34, 0x1f).darker(135)), qPrintable(describe(background)));

    // Too narrow for the book: left as it was.
    image.fill(QColor(1, 2, 3));
    {
        QPainter painter(&image);
        bar_->paintBookDecoration(painter, 0, QRect(0, 0, 20, 30));
    }
    for (int x = 0; x < 20; ++x)
        QCOMPARE(image.pixel(x, 15), QColor(1, 2, 3).rgb());
}

void TestDocTabBar::hoverColoursTheArrows() {
    bar_->decorateTab(0, page(1, 3));
    bar_->setCurrentIndex(0);
    const DocTabBar::BookTabAreas a = bar_->bookAreas(0);
    // grab() renders the bar afresh, so there is no pending repaint to wait for. Widget
    // coordinates match image pixels at a device pixel ratio of 1.
    const auto shownPixel = [&](QPoint at) { return bar_->grab().toImage().pixel(at); };

    // The disabled previous arrow does not light up under the pointer.
    test::sendMouse(bar_, QEvent::MouseMove, centre(a.previousButton), Qt::NoButton, Qt::NoButton);
    // -1 means no tab is hovered: a disabled arrow doesn't count as a hovered part.
    QCOMPARE(bar_->hoveredTab(), -1);
    const QRgb previous = shownPixel(arrowTip(a.previousButton, -1));
    QVERIFY2(nearColour(previous, QColor(196, 190, 176), 30), qPrintable(describe(previous)));

    test::sendMouse(bar_, QEvent::MouseMove, centre(a.nextButton), Qt::NoButton, Qt::NoButton);
    QCOMPARE(bar_->hoveredTab(), 0);
    QCOMPARE(bar_->hoveredPart(), 1);
    const QRgb next = shownPixel(arrowTip(a.nextButton, 1));
    QVERIFY2(nearColour(next, QColor(255, 168, 30), 30), qPrintable(describe(next)));

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(bar_, &leave);
    QCOMPARE(bar_->hoveredTab(), -1);
    // The part resets to 0, unlike the tab, whose empty value is -1.
    QCOMPARE(bar_->hoveredPart(), 0);
}

// The Q_OBJECT class is declared in a .cpp, so its moc output has to be included after it for the
// meta-object to be linked in.
QTEST_MAIN(TestDocTabBar)
#include "test_doc_tab_bar.moc"
