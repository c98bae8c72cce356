// ElidingLabel's suffix, SectionHeader's rules, and SliderGroupBlock's reorder gesture on
// its gutter with the gutter's dotted grip.
#include "ui/widgets/eliding_label.h"
#include "ui/widgets/section_header.h"
#include "ui/widgets/slider_group_block.h"
#include "ui/widgets/slider_gutter.h"
#include "widget_render.h"

#include <QApplication>
#include <QSignalSpy>
#include <QtTest>

using namespace vesk;

using test::renderOf;

namespace {

// Both ends of the range count and are clamped to the image, so callers may pass x values that run
// past an edge; an empty range gives false. The row is not clamped and must lie inside the image.
// Any alpha above 0 counts as paint.
bool anyPaintIn(const QImage& image, int y, int x0, int x1) {
    for (int x = std::max(x0, 0); x <= std::min(x1, image.width() - 1); ++x)
        if (qAlpha(image.pixel(x, y)) > 0)
            return true;
    return false;
}

// Delivers the event synchronously and straight to the widget, so the block need not be shown and
// a signal spy can be read on the next line. `button` is the one that changed and `buttons` those
// held afterwards: a left release passes LeftButton and NoButton, a drag move the reverse.
void sendMouse(QWidget* target, QEvent::Type type, QPoint local, Qt::MouseButton button,
               Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(local), QPointF(target->mapToGlobal(local)), button, buttons,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

} // namespace

class TestWidgetLabels : public QObject {
    Q_OBJECT

private slots:
    void elidingLabelKeepsTheSuffix();
    void sectionHeaderRules();
    void lockedBlockIgnoresPresses();
    void unlockedBlockDragsAfterTheStartDistance();
    void gutterGripRows();
};

void TestWidgetLabels::elidingLabelKeepsTheSuffix() {
    ElidingLabel label;
    label.show(); // resizes reach a shown label at once
    const QString name = QStringLiteral("A rather long gradient preset name");
    const QString suffix = QStringLiteral(" (12)");
    QCOMPARE(label.minimumSizeHint().width(), 0);

    const int suffixWidth = label.fontMetrics().horizontalAdvance(suffix);
    // Two pixels too narrow even for the suffix: the name is dropped entirely, but the suffix
    // stays whole.
    label.resize(suffixWidth - 2, 20);
    label.setFullText(name, suffix);
    QCOMPARE(label.text(), suffix);

    label.resize(2000, 20);
    QCOMPARE(label.text(), name + suffix);

    // Room for the suffix and about half the name, so the ellipsis must replace the end of the
    // name and sit directly before the suffix.
    label.resize(suffixWidth + label.fontMetrics().horizontalAdvance(name) / 2, 20);
    QVERIFY2(label.text().endsWith(QChar(0x2026) + suffix), qPrintable(label.text()));
    QVERIFY(label.text().startsWith(QStringLiteral("A rather")));
}

void TestWidgetLabels::sectionHeaderRules() {
    SectionHeader header(QStringLiteral("Hours"));
    QVERIFY(header.font().bold());
    QCOMPARE(header.font().capitalization(), QFont::AllUppercase);
    QCOMPARE(header.minimumHeight(), QFontMetrics(header.font()).height() + 18);
    const int tw = QFontMetrics(header.font()).horizontalAdvance(header.title());

    // Leaves 100 px on each side of the centred title. With a title 50 px wide the header is 250,
    // `left` is 125 - 25 = 100 and the title ends at 150.
    header.resize(tw + 200, 40);
    QImage image = renderOf(header);
    const int y = 20;
    const int left = header.width() / 2 - tw / 2;
    // Rules on both sides, strongest beside the title and fading out toward the edges.
    QVERIFY(anyPaintIn(image, y, 4, left - 16));
    QVERIFY(anyPaintIn(image, y, left + tw + 16, header.width() - 6));
    QVERIFY(qAlpha(image.pixel(left - 16, y)) > qAlpha(image.pixel(8, y)));
    // Stops 6 px short of the title, so that its letters are not taken for a thicker rule.
    QVERIFY(!anyPaintIn(image, y - 3, 0, left - 6)); // a hairline, one pixel high

    // Too narrow for the rules: the title alone.
    header.resize(tw + 30, 40);
    // Only 15 px remain on each side here. The checks below keep 2 px clear of the title's
    // measured extent.
    image = renderOf(header);
    const int narrowLeft = header.width() / 2 - tw / 2;
    QVERIFY(!anyPaintIn(image, y, 0, narrowLeft - 2));
    QVERIFY(!anyPaintIn(image, y, narrowLeft + tw + 2, header.width() - 1));
}

void TestWidgetLabels::lockedBlockIgnoresPresses() {
    // Created without a parent: the block takes it over, as the parent check below confirms, and
    // deletes it as its child.
    auto* content = new QWidget;
    SliderGroupBlock block(QStringLiteral("HSV"), content, {});
    block.resize(200, 60);
    QVERIFY(block.isLocked());
    QCOMPARE(block.gutter()->width(), 14);
    QCOMPARE(content->parentWidget(), &block);
    QSignalSpy began(&block, &SliderGroupBlock::dragBegan);
    QSignalSpy moved(&block, &SliderGroupBlock::dragMoved);
    QSignalSpy ended(&block, &SliderGroupBlock::dragEnded);
    SliderGutter* gutter = block.gutter();
    sendMouse(gutter, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton);
    // A 40 px move while the button is held, so that the silence comes from the lock and not from
    // too short a drag.
    sendMouse(gutter, QEvent::MouseMove, QPoint(5, 45), Qt::NoButton, Qt::LeftButton);
    sendMouse(gutter, QEvent::MouseButtonRelease, QPoint(5, 45), Qt::LeftButton, Qt::NoButton);
    QCOMPARE(began.count() + moved.count() + ended.count(), 0);

    block.setLocked(false);
    QVERIFY(gutter->showsGrip());
    QCOMPARE(gutter->width(), 24);
    QCOMPARE(gutter->cursor().shape(), Qt::OpenHandCursor);
    // Locking again must undo both the grip's extra width and the hand cursor.
    block.setLocked(true);
    QCOMPARE(gutter->width(), 14);
    QCOMPARE(gutter->cursor().shape(), Qt::ArrowCursor);
}

void TestWidgetLabels::unlockedBlockDragsAfterTheStartDistance() {
    SliderGroupBlock block(QStringLiteral("RGB"), new QWidget, {});
    block.resize(200, 60);
    block.setLocked(false);
    SliderGutter* gutter = block.gutter();
    QSignalSpy began(&block, &SliderGroupBlock::dragBegan);
    QSignalSpy moved(&block, &SliderGroupBlock::dragMoved);
    QSignalSpy ended(&block, &SliderGroupBlock::dragEnded);
    // Read at run time because the platform can set it; the positions below are derived from it.
    const int distance = QApplication::startDragDistance();

    // A plain click reports nothing.
    sendMouse(gutter, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton);
    sendMouse(gutter, QEvent::MouseButtonRelease, QPoint(5, 5), Qt::LeftButton, Qt::NoButton);
    QCOMPARE(began.count() + moved.count() + ended.count(), 0);

    sendMouse(gutter, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton);
    // Split over both axes: the distance is the Manhattan length.
    sendMouse(gutter, QEvent::MouseMove, QPoint(5 + 1, 5 + distance - 2), Qt::NoButton, Qt::LeftButton);
    // With a distance of 10 the pointer went from (5, 5) to (6, 13): 1 + 8 = 9, one short of a
    // drag.
    QCOMPARE(began.count(), 0);
    QCOMPARE(moved.count(), 0);
    // One pixel further down gives 1 + 9 = 10: reaching the distance exactly is enough.
    const QPoint start(5 + 1, 5 + distance - 1);
    sendMouse(gutter, QEvent::MouseMove, start, Qt::NoButton, Qt::LeftButton);
    QCOMPARE(began.count(), 1);
    // The move that starts the drag is also reported as its first move, in global coordinates.
    QCOMPARE(moved.count(), 1);
    QCOMPARE(moved.last().at(0).toPoint(), gutter->mapToGlobal(start));
    sendMouse(gutter, QEvent::MouseMove, QPoint(5, 40), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(began.count(), 1);
    QCOMPARE(moved.count(), 2);
    // Released at a point no move visited, which shows that dragEnded carries the release's own
    // position.
    sendMouse(gutter, QEvent::MouseButtonRelease, QPoint(5, 50), Qt::LeftButton, Qt::NoButton);
    QCOMPARE(ended.count(), 1);
    QCOMPARE(ended.last().at(0).toPoint(), gutter->mapToGlobal(QPoint(5, 50)));

    // A move without the button held after the release starts nothing.
    sendMouse(gutter, QEvent::MouseMove, QPoint(5, 5), Qt::NoButton, Qt::NoButton);
    QCOMPARE(began.count(), 1);
}

void TestWidgetLabels::gutterGripRows() {
    SliderGutter gutter;
    gutter.setShowGrip(true);
    // At this height 12 / 6 is only 2, so the minimum of three rows applies.
    gutter.resize(24, 12);
    const QImage image = renderOf(gutter);
    // max(3, 12 / 6) rows of two dots, 4 px apart from y 2: pixel rows 1-2, 5-6 and 9-10.
    QList<int> painted;
    for (int y = 0; y < image.height(); ++y)
        if (qAlpha(image.pixel(0, y)) > 0 || qAlpha(image.pixel(1, y)) > 0)
            painted << y;
    // Every row of the image was scanned, so equality also proves that the gaps between the dots
    // are blank.
    QCOMPARE(painted, (QList<int>{1, 2, 5, 6, 9, 10}));
    QVERIFY(qAlpha(image.pixel(4, 5)) > 0 || qAlpha(image.pixel(5, 5)) > 0); // the second column of dots
    QVERIFY(!anyPaintIn(image, 5, 7, 23));

    gutter.setShowGrip(false);
    // Row 5 held dots a moment ago, so a blank row now is due to the flag alone.
    QVERIFY(!anyPaintIn(renderOf(gutter), 5, 0, 23));
}

QTEST_MAIN(TestWidgetLabels)
#include "test_widget_labels.moc"
