// FlowLayout's grid and flow placement and BarFlowLayout's row breaks, which keep a caption
// and a value label on the row of their control.
#include "ui/widgets/bar_flow_layout.h"
#include "ui/widgets/flow_layout.h"

#include <QLabel>
#include <QSpacerItem>
#include <QtTest>

using namespace vesk;

namespace {

// A plain QWidget has no size hint of its own. The fixed size sets minimum and maximum, from which
// its layout item reports exactly w x h, so expected positions can be worked out by hand.
QWidget* fixedWidget(QWidget* parent, int w, int h) {
    auto* widget = new QWidget(parent);
    widget->setFixedSize(w, h);
    return widget;
}

// Fixing the size takes the font out of the result: the text's real width on a given machine does
// not matter.
QLabel* fixedLabel(QWidget* parent, const QString& text, int w, int h) {
    auto* label = new QLabel(text, parent);
    label->setFixedSize(w, h);
    return label;
}

} // namespace

// No host is ever shown. The tests call setGeometry and heightForWidth directly and read the
// placement back, so neither a window system's sizing nor the event loop plays a part.
class TestFlowLayouts : public QObject {
    Q_OBJECT

private slots:
    void gridFillsTheWidthExactly();
    void gridNarrowerThanACell();
    void squareCellGrid();
    void flowWrapsAndOverflows();
    void itemAccess();
    void barKeepsCaptionSliderAndValueTogether_data();
    void barKeepsCaptionSliderAndValueTogether();
    void barRowOfOneKeepsItsItem();
    void barSkipsHiddenWidgets();
};

void TestFlowLayouts::gridFillsTheWidthExactly() {
    QWidget host;
    // The 4 px spacings have no effect in this mode: the cells expected below touch, at x = 0, 63,
    // 126 and 188.
    auto* layout = new FlowLayout(&host, 0, 4, 4);
    layout->minCellWidth = 58;
    layout->rowHeight = 26;
    layout->mode = 1;
    QList<QWidget*> cells;
    for (int i = 0; i < 5; ++i) {
        cells << new QWidget(&host);
        layout->addWidget(cells.last());
    }
    layout->setGeometry(QRect(0, 0, 250, 100));
    // 250 / 58 = 4 columns of 62 with 2 px over: the first two cells take one each.
    QCOMPARE(cells[0]->geometry(), QRect(0, 0, 63, 26));
    QCOMPARE(cells[1]->geometry(), QRect(63, 0, 63, 26));
    QCOMPARE(cells[2]->geometry(), QRect(126, 0, 62, 26));
    QCOMPARE(cells[3]->geometry(), QRect(188, 0, 62, 26));
    // The fifth cell wraps to column 0 and gets that column's extra pixel again, so columns line
    // up from row to row.
    QCOMPARE(cells[4]->geometry(), QRect(0, 26, 63, 26));
    // Five cells in 4 columns need 2 rows of 26.
    QCOMPARE(layout->heightForWidth(250), 52);
    QVERIFY(layout->hasHeightForWidth());

    // Margins come off the width and add to the height.
    layout->setContentsMargins(2, 2, 2, 2);
    // 254 - 4 leaves the same 250 px and so the same 52 px of rows, plus 4 px of margins.
    QCOMPARE(layout->heightForWidth(254), 56);

    // Without items there are no rows, and only the two 3 px margins remain.
    FlowLayout empty(nullptr, 3, 0, 0);
    empty.minCellWidth = 58;
    empty.mode = 1;
    QCOMPARE(empty.heightForWidth(250), 6);
}

void TestFlowLayouts::gridNarrowerThanACell() {
    QWidget host;
    auto* layout = new FlowLayout(&host, 0, 0, 0);
    layout->minCellWidth = 58;
    layout->rowHeight = 20;
    layout->mode = 1;
    auto* a = new QWidget(&host);
    auto* b = new QWidget(&host);
    layout->addWidget(a);
    layout->addWidget(b);
    // 40 / 58 gives 0 columns, which has to be raised to one before the width is divided among
    // them. The single column then takes the 40 px available, not the 58 px asked for.
    layout->setGeometry(QRect(0, 0, 40, 100));
    QCOMPARE(a->geometry(), QRect(0, 0, 40, 20));
    QCOMPARE(b->geometry(), QRect(0, 20, 40, 20));
}

void TestFlowLayouts::squareCellGrid() {
    FlowLayout layout(nullptr, 0, 0, 0);
    layout.minCellWidth = 52;
    layout.extraHeight = 12;
    // In this mode a cell's height follows its width plus extraHeight, and rowHeight is not set.
    layout.mode = 2;
    QList<QSpacerItem*> items;
    for (int i = 0; i < 3; ++i) {
        items << new QSpacerItem(5, 5);
        layout.addItem(items.last());
    }
    // The height of 0 does not limit anything: rows are placed below the rectangle all the same.
    layout.setGeometry(QRect(0, 0, 105, 0)); // 2 columns of 53 and 52
    QCOMPARE(items[0]->geometry(), QRect(0, 0, 53, 65));
    // Heights differ within a row: 53 + 12 = 65 and 52 + 12 = 64. The next row starts below the
    // taller one, at 65, which gives 2 x 65 = 130 in total.
    QCOMPARE(items[1]->geometry(), QRect(53, 0, 52, 64));
    QCOMPARE(items[2]->geometry(), QRect(0, 65, 53, 65));
    QCOMPARE(layout.heightForWidth(105), 130);
}

void TestFlowLayouts::flowWrapsAndOverflows() {
    // The mode is left alone, so this covers the default, in which items keep their own sizes.
    FlowLayout layout(nullptr, 0, 0, 0);
    auto* a = new QSpacerItem(50, 10);
    auto* wide = new QSpacerItem(300, 20);
    auto* b = new QSpacerItem(50, 15);
    auto* c = new QSpacerItem(60, 5);
    for (QSpacerItem* item : {a, wide, b, c})
        layout.addItem(item);
    layout.setGeometry(QRect(0, 0, 200, 0));
    QCOMPARE(a->geometry(), QRect(0, 0, 50, 10));
    QCOMPARE(wide->geometry(), QRect(0, 10, 300, 20)); // alone, overflowing
    // Each row is as tall as its tallest item: 10 for the first and 20 for the overflowing one put
    // this row at y = 30. With its own 15 the total is 45.
    QCOMPARE(b->geometry(), QRect(0, 30, 50, 15));
    QCOMPARE(c->geometry(), QRect(50, 30, 60, 5)); // items touch
    QCOMPARE(layout.heightForWidth(200), 45);
    // 50 + 300 + 50 + 60 = 460 px fit into 1000.
    QCOMPARE(layout.heightForWidth(1000), 20); // one row, as tall as the tallest
    // The minimum size takes the largest item in each direction separately.
    QCOMPARE(layout.minimumSize(), QSize(300, 20));
}

void TestFlowLayouts::itemAccess() {
    auto* layout = new BarFlowLayout(6, 4);
    auto* item = new QSpacerItem(5, 5);
    layout->addItem(item);
    QCOMPARE(layout->count(), 1);
    QCOMPARE(layout->itemAt(0), item);
    // Qt walks a layout by raising the index until it gets null, so an index past the end must
    // give null and not fail.
    QCOMPARE(layout->itemAt(1), nullptr);
    QCOMPARE(layout->itemAt(-1), nullptr);
    // A miss must leave the list untouched; the next line still finds the item at 0.
    QCOMPARE(layout->takeAt(3), nullptr);
    QCOMPARE(layout->takeAt(0), item);
    QCOMPARE(layout->count(), 0);
    // takeAt hands the item to the caller, so deleting the layout below does not free it a second
    // time.
    delete item;
    delete layout;

    QWidget host;
    BarFlowLayout* bar = ui::makeBarFlowLayout(&host, 10);
    QCOMPARE(host.layout(), bar);
    QCOMPARE(bar->horizontalSpacing(), 10);
    // Only the horizontal spacing is an argument of the helper; 4 px between rows and empty
    // margins are its fixed choice.
    QCOMPARE(bar->verticalSpacing(), 4);
    QCOMPARE(bar->contentsMargins(), QMargins());
}

void TestFlowLayouts::barKeepsCaptionSliderAndValueTogether_data() {
    QTest::addColumn<int>("width");
    // The row: a 150 px button, "Size:" (40), a slider (100) and "100%" (40), 6 px apart:
    // 196 up to the caption, 302 up to the slider, 348 in all.
    QTest::newRow("slider does not fit") << 250;
    // 310 lies between 302 and 348, so a plain flow would send down the value label alone. The
    // break has to move back over the slider and the caption, which gives the same placement as at
    // 250, where the caption would have fitted at 196.
    QTest::newRow("only the value label does not fit") << 310;
}

void TestFlowLayouts::barKeepsCaptionSliderAndValueTogether() {
    QFETCH(int, width);
    QWidget host;
    BarFlowLayout* layout = ui::makeBarFlowLayout(&host, 6);
    QWidget* button = fixedWidget(&host, 150, 30);
    QLabel* caption = fixedLabel(&host, QStringLiteral("Size:"), 40, 20);
    QWidget* slider = fixedWidget(&host, 100, 24);
    QLabel* value = fixedLabel(&host, QStringLiteral("100%"), 40, 20);
    // The list type is spelled out because QWidget* and QLabel* mixed in braces give the compiler
    // no common type to deduce.
    for (QWidget* w : std::initializer_list<QWidget*>{button, caption, slider, value})
        layout->addWidget(w);

    layout->setGeometry(QRect(0, 0, width, 200));
    QCOMPARE(button->geometry(), QRect(0, 0, 150, 30));
    // The second row starts 4 px below the first; its items are centred on the slider.
    QCOMPARE(caption->geometry(), QRect(0, 36, 40, 20));
    QCOMPARE(slider->geometry(), QRect(46, 34, 100, 24));
    QCOMPARE(value->geometry(), QRect(152, 36, 40, 20));
    // 30 + 4 + 24: the vertical spacing counts only between rows, not after the last one.
    QCOMPARE(layout->heightForWidth(width), 58);

    // Wide enough for everything: one row.
    QCOMPARE(layout->heightForWidth(400), 30);
}

void TestFlowLayouts::barRowOfOneKeepsItsItem() {
    QWidget host;
    BarFlowLayout* layout = ui::makeBarFlowLayout(&host, 6);
    QLabel* caption = fixedLabel(&host, QStringLiteral("Size:"), 40, 20);
    QWidget* slider = fixedWidget(&host, 100, 20);
    layout->addWidget(caption);
    layout->addWidget(slider);
    // Caption and slider need 40 + 6 + 100 = 146 px, so the slider breaks at 60. Taking the
    // caption along would leave an empty first row and the same pair too wide for the second.
    layout->setGeometry(QRect(0, 0, 60, 100));
    // The caption cannot move down without leaving its row empty.
    QCOMPARE(caption->geometry(), QRect(0, 0, 40, 20));
    QCOMPARE(slider->geometry(), QRect(0, 24, 100, 20)); // alone and wider than the row
}

void TestFlowLayouts::barSkipsHiddenWidgets() {
    QWidget host;
    BarFlowLayout* layout = ui::makeBarFlowLayout(&host, 6);
    // Larger than the others in both directions, so counting it anywhere would show: at 80 px it
    // would fill the 70 px row alone and raise the minimum size to 80 x 50.
    QWidget* gone = fixedWidget(&host, 80, 50);
    QWidget* a = fixedWidget(&host, 30, 20);
    QWidget* b = fixedWidget(&host, 30, 20);
    for (QWidget* w : {gone, a, b})
        layout->addWidget(w);
    // Hidden explicitly. The other two are not visible either, since the host is not shown, but
    // they do not count as hidden and keep their places.
    gone->hide();
    layout->setGeometry(QRect(0, 0, 70, 100));
    QCOMPARE(a->geometry(), QRect(0, 0, 30, 20));
    // 30 + 6: the skipped widget leaves no spacing of its own behind.
    QCOMPARE(b->geometry(), QRect(36, 0, 30, 20));
    QCOMPARE(layout->heightForWidth(70), 20);
    QCOMPARE(layout->minimumSize(), QSize(30, 20));
}

QTEST_MAIN(TestFlowLayouts)
#include "test_flow_layouts.moc"
