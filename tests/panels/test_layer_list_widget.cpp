// The layer list on its own, driven by mouse events on its viewport: Shift+click asks for a
// range, a press on the selection collapses it only at the release, a drag carries every
// selected row to the drop row (a copy when Alt is held at the release), the list scrolls
// while the drag is held past an edge, and the drop line stays off the viewport's edges.
#include "support/widget_events.h"
#include "ui/panels/layer_list_widget.h"

#include <QApplication>
#include <QCursor>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace vesk;
using test::sendMouse;

namespace {

constexpr int kRowHeight = 30;

// Five rows set up the way the layer panel sets up its list, in a viewport of that height.
std::unique_ptr<LayerListWidget> fiveRows(int viewportHeight = 5 * kRowHeight + 40) {
    auto list = std::make_unique<LayerListWidget>();
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setDragDropMode(QAbstractItemView::NoDragDrop);
    list->setUniformItemSizes(true);
    list->setSpacing(0);
    for (int i = 0; i < 5; ++i) {
        auto* item = new QListWidgetItem(QStringLiteral("Row %1").arg(i), list.get());
        item->setSizeHint(QSize(160, kRowHeight));
    }
    list->resize(200, viewportHeight + 2 * list->frameWidth());
    list->show();
    if (!QTest::qWaitForWindowExposed(list.get()) || list->viewport()->height() != viewportHeight)
        return nullptr;
    return list;
}

QList<int> selectedRows(const QListWidget& list) {
    QList<int> rows;
    for (int r = 0; r < list.count(); ++r)
        if (list.item(r)->isSelected())
            rows << r;
    return rows;
}

void selectRows(QListWidget& list, const QList<int>& rows, int current) {
    list.setCurrentRow(current, QItemSelectionModel::ClearAndSelect);
    for (int r : rows)
        list.item(r)->setSelected(true);
}

QPoint rowPoint(const QListWidget& list, int row, int dy = 0) {
    const QRect r = list.visualItemRect(list.item(row));
    return QPoint(r.center().x(), r.center().y() + dy);
}

Qt::CursorShape overrideShape() {
    const QCursor* c = QGuiApplication::overrideCursor();
    return c ? c->shape() : Qt::BitmapCursor;
}

// Moves from a to b in one-pixel steps with the left button held, the way a hand does.
void dragSteps(QWidget* viewport, QPoint a, QPoint b, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QPoint p = a;
    while (p != b) {
        p.rx() += (b.x() > p.x()) - (b.x() < p.x());
        p.ry() += (b.y() > p.y()) - (b.y() < p.y());
        sendMouse(viewport, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton, mods);
    }
}

} // namespace

class TestLayerListWidget : public QObject {
    Q_OBJECT

private slots:
    void shiftClickOnlyAsksForTheRange();
    void pressOnTheSelectionCollapsesAtTheRelease();
    void controlClickTogglesWithoutCollapsing();
    void dragCarriesTheSelection_data();
    void dragCarriesTheSelection();
    void altDuringTheDragSwitchesTheCursor();
    void dragHeldBelowTheViewportScrolls();
    void dropLineStaysOffTheEdges_data();
    void dropLineStaysOffTheEdges();
    void dropRowAt_data();
    void dropRowAt();
    void noDragWhileDisabled();
};

void TestLayerListWidget::shiftClickOnlyAsksForTheRange() {
    auto list = fiveRows();
    QVERIFY(list);
    selectRows(*list, {1}, 1);
    QSignalSpy range(list.get(), &LayerListWidget::shiftRangeRequested);
    QSignalSpy selection(list.get(), &QListWidget::itemSelectionChanged);
    QSignalSpy current(list.get(), &QListWidget::currentRowChanged);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ShiftModifier, rowPoint(*list, 3));
    QCOMPARE(range.count(), 1);
    QCOMPARE(range.at(0).at(0).toInt(), 3);
    QCOMPARE(selection.count(), 0);
    QCOMPARE(current.count(), 0);
    QCOMPARE(selectedRows(*list), QList<int>({1}));
}

void TestLayerListWidget::pressOnTheSelectionCollapsesAtTheRelease() {
    auto list = fiveRows();
    QVERIFY(list);
    selectRows(*list, {1, 2, 3}, 1);
    QWidget* vp = list->viewport();
    const QPoint p = rowPoint(*list, 2);
    sendMouse(vp, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
    // Still all three at the press: it may become a drag of them.
    QCOMPARE(selectedRows(*list), QList<int>({1, 2, 3}));
    sendMouse(vp, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
    QCOMPARE(selectedRows(*list), QList<int>({2}));
    QCOMPARE(list->currentRow(), 2);
    QVERIFY(!QGuiApplication::overrideCursor());
}

void TestLayerListWidget::controlClickTogglesWithoutCollapsing() {
    auto list = fiveRows();
    QVERIFY(list);
    selectRows(*list, {1, 2, 3}, 1);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, rowPoint(*list, 2));
    QCOMPARE(selectedRows(*list), QList<int>({1, 3}));
}

void TestLayerListWidget::dragCarriesTheSelection_data() {
    QTest::addColumn<int>("targetRow");
    QTest::addColumn<int>("dy"); // from the target row's middle
    QTest::addColumn<bool>("altAtRelease");
    QTest::addColumn<int>("dropRow");
    QTest::newRow("upper half of row 4") << 4 << -6 << false << 4;
    QTest::newRow("lower half of row 4") << 4 << 6 << false << 5;
    QTest::newRow("lower half of row 0") << 0 << 6 << false << 1;
    QTest::newRow("below the last row") << 4 << 30 << false << 5;
    QTest::newRow("Alt at the release copies") << 4 << -6 << true << 4;
}

void TestLayerListWidget::dragCarriesTheSelection() {
    QFETCH(int, targetRow);
    QFETCH(int, dy);
    QFETCH(bool, altAtRelease);
    QFETCH(int, dropRow);
    auto list = fiveRows();
    QVERIFY(list);
    selectRows(*list, {1, 2, 3}, 1);
    QSignalSpy moves(list.get(), &LayerListWidget::multiDropRequested);
    QSignalSpy copies(list.get(), &LayerListWidget::multiDropDuplicateRequested);
    QWidget* vp = list->viewport();
    const QPoint from = rowPoint(*list, 2);
    const QPoint to = rowPoint(*list, targetRow, dy);
    sendMouse(vp, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    dragSteps(vp, from, to);
    QVERIFY(list->isDragging());
    QCOMPARE(overrideShape(), Qt::ClosedHandCursor);
    QCOMPARE(list->dropRow(), dropRow);
    const Qt::KeyboardModifiers mods = altAtRelease ? Qt::AltModifier : Qt::NoModifier;
    sendMouse(vp, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, mods);
    QSignalSpy& fired = altAtRelease ? copies : moves;
    QCOMPARE(fired.count(), 1);
    QCOMPARE(fired.at(0).at(0).toInt(), dropRow);
    QCOMPARE((altAtRelease ? moves : copies).count(), 0);
    // The whole selection went together and is still selected.
    QCOMPARE(selectedRows(*list), QList<int>({1, 2, 3}));
    QVERIFY(!QGuiApplication::overrideCursor());
    QVERIFY(!list->isDragging());
    QCOMPARE(list->dropRow(), -1);
}

void TestLayerListWidget::altDuringTheDragSwitchesTheCursor() {
    auto list = fiveRows();
    QVERIFY(list);
    selectRows(*list, {0}, 0);
    QSignalSpy moves(list.get(), &LayerListWidget::multiDropRequested);
    QSignalSpy copies(list.get(), &LayerListWidget::multiDropDuplicateRequested);
    QWidget* vp = list->viewport();
    const QPoint from = rowPoint(*list, 0);
    sendMouse(vp, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    dragSteps(vp, from, rowPoint(*list, 2));
    QCOMPARE(overrideShape(), Qt::ClosedHandCursor);
    sendMouse(vp, QEvent::MouseMove, rowPoint(*list, 3), Qt::NoButton, Qt::LeftButton, Qt::AltModifier);
    QCOMPARE(overrideShape(), Qt::DragCopyCursor);
    sendMouse(vp, QEvent::MouseMove, rowPoint(*list, 3, 1), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(overrideShape(), Qt::ClosedHandCursor);
    // Alt during the drag but not at the release: a move.
    sendMouse(vp, QEvent::MouseMove, rowPoint(*list, 3, 2), Qt::NoButton, Qt::LeftButton, Qt::AltModifier);
    sendMouse(vp, QEvent::MouseButtonRelease, rowPoint(*list, 3, 2), Qt::LeftButton, Qt::NoButton);
    QCOMPARE(moves.count(), 1);
    QCOMPARE(copies.count(), 0);
    // One override cursor was put up and it is gone: nothing is left to take down.
    QVERIFY(!QGuiApplication::overrideCursor());
}

void TestLayerListWidget::dragHeldBelowTheViewportScrolls() {
    auto list = fiveRows(3 * kRowHeight + 4);
    QVERIFY(list);
    QScrollBar* bar = list->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), 0);
    selectRows(*list, {0}, 0);
    QWidget* vp = list->viewport();
    const QPoint from = rowPoint(*list, 0);
    sendMouse(vp, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    const QPoint below(from.x(), vp->height() + 10);
    dragSteps(vp, from, below);
    QCursor::setPos(vp->mapToGlobal(below));
    // Nothing scrolls before the first tick, then one step a tick until the end.
    QCOMPARE(bar->value(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(bar->value(), 1, 1000);
    QTRY_COMPARE_WITH_TIMEOUT(bar->value(), bar->maximum(), 2000);
    // The pointer held still past the bottom: the drop row is below the last row.
    QCOMPARE(list->dropRow(), list->count());
    sendMouse(vp, QEvent::MouseButtonRelease, below, Qt::LeftButton, Qt::NoButton);
    QVERIFY(!QGuiApplication::overrideCursor());
    // The timer stops with the drag.
    bar->setValue(0);
    QTest::qWait(100);
    QCOMPARE(bar->value(), 0);
}

void TestLayerListWidget::dropLineStaysOffTheEdges_data() {
    QTest::addColumn<int>("viewportHeight");
    QTest::addColumn<int>("targetRow"); // held over its upper half; 5 holds below the last row
    QTest::newRow("above the first row") << 5 * kRowHeight + 40 << 0;
    QTest::newRow("between rows") << 5 * kRowHeight + 40 << 2;
    QTest::newRow("below the last row, flush with the bottom") << 5 * kRowHeight << 5;
}

void TestLayerListWidget::dropLineStaysOffTheEdges() {
    QFETCH(int, viewportHeight);
    QFETCH(int, targetRow);
    auto list = fiveRows(viewportHeight);
    QVERIFY(list);
    QCOMPARE(list->verticalScrollBar()->maximum(), 0);
    selectRows(*list, {1}, 1);
    QWidget* vp = list->viewport();
    const QPoint from = rowPoint(*list, 1);
    const QPoint to = targetRow < 5 ? rowPoint(*list, targetRow, -kRowHeight / 2 + 1) : rowPoint(*list, 4, 8);
    sendMouse(vp, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    dragSteps(vp, from, to);
    QCOMPARE(list->dropRow(), targetRow);
    const QImage shot = vp->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb line = qRgb(120, 170, 255);
    QList<int> lineRows;
    for (int y = 0; y < shot.height(); ++y)
        if (shot.pixel(shot.width() / 2, y) == line)
            lineRows << y;
    sendMouse(vp, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    QCOMPARE(lineRows.size(), 2);
    QVERIFY2(lineRows.first() >= 1, qPrintable(QString::number(lineRows.first())));
    QVERIFY2(lineRows.last() <= shot.height() - 2, qPrintable(QString::number(lineRows.last())));
    QCOMPARE(lineRows.last() - lineRows.first(), 1);
    // Right at the drop position, the top of the row the drop goes before, as far as the
    // edges let it be.
    const int rowTop = targetRow < 5 ? list->visualItemRect(list->item(targetRow)).top()
                                     : list->visualItemRect(list->item(4)).bottom();
    QVERIFY(qAbs(lineRows.last() - rowTop) <= 2);
    // The same line across the whole width.
    for (int x = 0; x < shot.width(); ++x)
        QCOMPARE(shot.pixel(x, lineRows.first()), line);
}

void TestLayerListWidget::dropRowAt_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("dy"); // from the row's top; -1 for the middle line, (top + bottom) / 2
    QTest::addColumn<int>("expected");
    QTest::newRow("upper half of row 3") << 3 << 2 << 3;
    QTest::newRow("just above the middle of row 3") << 3 << kRowHeight / 2 - 2 << 3;
    QTest::newRow("lower half of row 3") << 3 << kRowHeight / 2 + 1 << 4;
    QTest::newRow("the middle line of row 3") << 3 << -1 << 4;
    QTest::newRow("below the last row") << 4 << kRowHeight + 10 << 5;
}

void TestLayerListWidget::dropRowAt() {
    QFETCH(int, row);
    QFETCH(int, dy);
    QFETCH(int, expected);
    auto list = fiveRows();
    QVERIFY(list);
    const QRect r = list->visualItemRect(list->item(row));
    const int y = dy < 0 ? (r.top() + r.bottom()) / 2 : r.top() + dy;
    QCOMPARE(list->dropRowAt(QPoint(10, y)), expected);
}

void TestLayerListWidget::noDragWhileDisabled() {
    auto list = fiveRows();
    QVERIFY(list);
    list->setDragEnable(false);
    selectRows(*list, {1, 2}, 1);
    QSignalSpy moves(list.get(), &LayerListWidget::multiDropRequested);
    QWidget* vp = list->viewport();
    const QPoint from = rowPoint(*list, 2);
    sendMouse(vp, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    dragSteps(vp, from, rowPoint(*list, 4));
    QVERIFY(!list->isDragging());
    QVERIFY(!QGuiApplication::overrideCursor());
    sendMouse(vp, QEvent::MouseButtonRelease, rowPoint(*list, 4), Qt::LeftButton, Qt::NoButton);
    QCOMPARE(moves.count(), 0);
}

QTEST_MAIN(TestLayerListWidget)
#include "test_layer_list_widget.moc"
