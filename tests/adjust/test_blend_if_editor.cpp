// The blend-if editor on the offscreen platform: the bar's gestures on a real bar with QTest
// mouse events, the editor's channel, readout and custom channels with the real target colour
// menu and colour dialog answered, and the screen eyedropper over scripted screens.
#include "ui/adjust/blend_if_bar.h"
#include "ui/adjust/blend_if_widget.h"
#include "ui/colour/screen_eyedropper.h"
#include "ui/colour/target_colour.h"

#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <cmath>
#include <functional>

using namespace vesk;

// Lets a range serve as a test column and be read back out of the QVariants a signal spy stores.
Q_DECLARE_METATYPE(vesk::BlendIfRange)

namespace {

// The track of a 296 px bar runs from x 8 over L = 280 px.
constexpr int kBarWidth = 296;

int xOf(double level) {
    return int(std::lround(level / 255.0 * 280.0 + 8.0));
}

// Takes ints so the rows can use plain literals without narrowing errors; values must already be
// within 0 to 255, as the casts wrap silently.
BlendIfRange range(int bl, int bh, int wl, int wh) {
    return BlendIfRange{uint8_t(bl), uint8_t(bh), uint8_t(wl), uint8_t(wh)};
}

// Runs fn once the widget it waits for is up: polls each event-loop turn, for the modal
// dialogs and popup menus the code under test opens and runs itself. The timer ends itself
// once it ran fn; a caller expecting nothing to open deletes it.
QTimer* whenUp(std::function<QWidget*()> find, std::function<void(QWidget*)> fn) {
    auto* timer = new QTimer;
    // Interval 0 fires on each pass of whichever event loop is running, including the nested loop
    // of a modal dialog or menu that blocks the test itself.
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, [timer, find, fn] {
        QWidget* w = find();
        if (!w || !w->isVisible())
            return;
        // Stopped before fn runs, because fn may enter another event loop, where a live timer
        // would call it a second time. The timer is still emitting timeout here, hence deleteLater
        // rather than delete.
        timer->stop();
        timer->deleteLater();
        fn(w);
    });
    timer->start();
    return timer;
}

// Answers the next popup menu with the entry of that text, or dismisses it with Escape when
// text is empty.
void answerMenu(const QString& text) {
    // Must be armed before the click that opens the menu, since that click does not return until
    // the menu is answered.
    whenUp([] { return QApplication::activePopupWidget(); },
           [text](QWidget* w) {
               auto* menu = qobject_cast<QMenu*>(w);
               if (text.isEmpty()) {
                   // Closing the menu without triggering an action leaves nothing chosen.
                   menu->close();
                   return;
               }
               // Entries are matched by their exact text, so a test must spell the label as the
               // menu does, with its three dots.
               for (QAction* a : menu->actions())
                   if (a->text() == text)
                       a->trigger();
           });
}

// Answers the next colour dialog through its own widget: the colour, then OK (or Cancel when
// the colour is invalid).
void answerColourDialog(const QColor& colour) {
    whenUp([] { return qobject_cast<QColorDialog*>(QApplication::activeModalWidget()); },
           [colour](QWidget* w) {
               // The finder returns null for anything that is not a colour dialog, so the static
               // cast holds.
               auto* dialog = static_cast<QColorDialog*>(w);
               if (!colour.isValid()) {
                   dialog->reject();
                   return;
               }
               // The colour has to be set before accept(), which takes the dialog's current colour
               // as the chosen one.
               dialog->setCurrentColor(colour);
               dialog->accept();
           });
}

} // namespace

class TestBlendIfEditor : public QObject {
    Q_OBJECT

private slots:
    void barGestures_data();
    void barGestures();
    void comboShowsChannelWithoutEmitting();
    void barDragEmitsDataAndReadout();
    void setDataSelectsStoredChannel();
    void addCustomChannelThroughMenuAndDialog();
    void addStopsAtEightChannels();
    void removingMiddleRowRenumbers();
    void rowRetargetsThroughItsSwatch();
    void sampleScreenColour_data();
    void sampleScreenColour();
};

// --- The bar

void TestBlendIfEditor::barGestures_data() {
    QTest::addColumn<BlendIfRange>("start");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<bool>("alt");
    QTest::addColumn<QList<int>>("moves");
    QTest::addColumn<BlendIfRange>("expected");
    QTest::addColumn<int>("emitted");

    // Alt toggles a pair whatever the press height; sums are whole numbers, never bytes.
    QTest::newRow("alt splits joined black at 5")
        << range(5, 5, 255, 255) << xOf(5) << 5 << true << QList<int>{} << range(0, 15, 255, 255) << 1;
    // (0 + 15) / 2 is 7.5, cut to the whole number 7 for both handles.
    QTest::newRow("alt joins split black at its midpoint")
        << range(0, 15, 255, 255) << xOf(7) << 40 << true << QList<int>{} << range(7, 7, 255, 255) << 1;
    // The split would reach 20 + 10 = 30, but blackHigh may not pass whiteLow at 25.
    QTest::newRow("alt split black stops at whiteLow")
        << range(20, 20, 25, 255) << xOf(20) << 40 << true << QList<int>{} << range(10, 25, 25, 255) << 1;
    // 250 + 10 = 260 clamps to 255; in a byte the sum would wrap to 4.
    QTest::newRow("alt splits joined white at 250")
        << range(0, 0, 250, 250) << xOf(250) << 40 << true << QList<int>{} << range(0, 0, 240, 255) << 1;
    // 100 - 10 = 90 would lie below blackHigh, so whiteLow stops at 95 while whiteHigh still takes
    // its full step to 110.
    QTest::newRow("alt split white stops at blackHigh")
        << range(0, 95, 100, 100) << xOf(100) << 40 << true << QList<int>{} << range(0, 95, 95, 110) << 1;
    // x 148 is level (148 - 8) / 280 * 255 = 127.5, equally far from midpoints 0 and 255; the tie
    // goes to black.
    QTest::newRow("alt exactly between the midpoints acts on black")
        << range(0, 0, 255, 255) << 148 << 40 << true << QList<int>{} << range(0, 10, 255, 255) << 1;

    // Without Alt only the handle strip counts.
    QTest::newRow("press at y 30 over a handle does nothing")
        << range(0, 0, 255, 255) << xOf(0) << 30 << false << QList<int>{xOf(100)} << range(0, 0, 255, 255)
        << 0;
    QTest::newRow("press at y 50 over a handle does nothing")
        << range(0, 0, 255, 255) << xOf(0) << 50 << false << QList<int>{xOf(100)} << range(0, 0, 255, 255)
        << 0;
    // The press lands at x 149, about 140 px from the handles at either end, beyond any grab
    // distance.
    QTest::newRow("press away from every handle drags nothing")
        << range(0, 0, 255, 255) << xOf(128) << 40 << false << QList<int>{xOf(50)} << range(0, 0, 255, 255)
        << 0;

    // Drags.
    QTest::newRow("joined black moves as one and stops at whiteLow")
        << range(0, 0, 100, 200) << xOf(0) << 40 << false << QList<int>{xOf(50), xOf(150)}
        << range(100, 100, 100, 200) << 2;
    // Level 10 is below blackHigh, so both white handles stop at 60 instead of crossing the black
    // pair.
    QTest::newRow("joined white moves as one and stops at blackHigh")
        << range(0, 60, 255, 255) << xOf(255) << 40 << false << QList<int>{xOf(10)} << range(0, 60, 60, 60)
        << 1;
    // The signal follows mouse moves, not differences in value, so listeners must cope with an
    // unchanged range.
    QTest::newRow("a move that changes nothing still emits")
        << range(0, 0, 255, 255) << xOf(0) << 40 << false << QList<int>{xOf(0), xOf(0)}
        << range(0, 0, 255, 255) << 2;
    // x -60 works out at about level -62 and clamps to 0. The pair is split, so blackHigh stays at
    // 80.
    QTest::newRow("drag past the left end clamps to 0") << range(30, 80, 255, 255) << xOf(30) << 40 << false
                                                        << QList<int>{-60} << range(0, 80, 255, 255) << 1;
    // x 376 works out at about level 335 and clamps to 255; whiteLow, the other half of the split
    // pair, stays at 180 - 80 = 100.
    QTest::newRow("drag past the right end clamps to 255")
        << range(0, 0, 100, 180) << xOf(180) << 40 << false << QList<int>{kBarWidth + 80}
        << range(0, 0, 100, 255) << 1;
    // blackHigh and whiteLow on one spot: the earlier candidate wins, so the drag is blackHigh's
    // (it cannot pass whiteLow going right, and goes down going left).
    QTest::newRow("two handles on one spot: the first wins")
        << range(0, 100, 100, 255) << xOf(100) << 40 << false << QList<int>{xOf(150), xOf(50)}
        << range(0, 50, 100, 255) << 2;
    // The press at x 121 is about 1 px from whiteLow at 104 and 3 px from blackHigh at 100, so
    // whiteLow takes the drag even though blackHigh comes earlier in the order.
    QTest::newRow("the nearest handle wins") << range(0, 100, 104, 255) << xOf(103) << 40 << false
                                             << QList<int>{xOf(200)} << range(0, 100, 200, 255) << 1;
}

void TestBlendIfEditor::barGestures() {
    QFETCH(BlendIfRange, start);
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(bool, alt);
    QFETCH(QList<int>, moves);
    QFETCH(BlendIfRange, expected);
    QFETCH(int, emitted);

    BlendIfBar bar(QStringLiteral("This Layer"));
    // Fixes the width xOf assumes; the height stays the bar's own.
    bar.resize(kBarWidth, bar.height());
    bar.setRange(start);
    // Created after setRange, so only what the gesture sends is counted.
    QSignalSpy spy(&bar, &BlendIfBar::rangeChanged);
    QTest::mousePress(&bar, Qt::LeftButton, alt ? Qt::AltModifier : Qt::NoModifier, QPoint(x, y));
    // Moves run at y 40 whatever the press height, so the rows with another y test the press
    // alone.
    for (int mx : moves)
        QTest::mouseMove(&bar, QPoint(mx, 40));
    // Released where the pointer already is and without Alt, so the release brings no new position
    // of its own.
    QTest::mouseRelease(&bar, Qt::LeftButton, Qt::NoModifier, QPoint(moves.isEmpty() ? x : moves.last(), 40));
    QCOMPARE(bar.range(), expected);
    QCOMPARE(int(spy.count()), emitted);
    // Guards the rows that expect no signal, where last() on an empty list would assert.
    if (!spy.isEmpty())
        QCOMPARE(spy.last().at(0).value<BlendIfRange>(), expected);
    // No handle may stay grabbed after the release, whether the gesture dragged, toggled or did
    // nothing.
    QCOMPARE(bar.dragHandle(), -1);
}

// --- The editor

void TestBlendIfEditor::comboShowsChannelWithoutEmitting() {
    BlendIfWidget w;
    BlendIfData data;
    data.thisLayer[1] = range(10, 20, 200, 210);
    data.underlying[1] = range(1, 2, 3, 4);
    w.setData(data);
    QSignalSpy spy(&w, &BlendIfWidget::dataChanged);
    // Goes through the combo's own change signal, as a user's choice would. The four distinct
    // values in each range would expose swapped sides or handles.
    w.channelCombo()->setCurrentIndex(1);
    QCOMPARE(w.thisLayerBar()->range(), data.thisLayer[1]);
    QCOMPARE(w.belowBar()->range(), data.underlying[1]);
    QCOMPARE(w.thisLayerBar()->channel(), uint8_t(1));
    QCOMPARE(w.belowBar()->channel(), uint8_t(1));
    QCOMPARE(w.readoutLabel()->text(), QStringLiteral("This: 10/20 – 200/210   Under: 1/2 – 3/4"));
    // The shown channel is stored in the data, yet choosing it is no edit, so listeners hear
    // nothing.
    QCOMPARE(int(w.data().editorChannel), 1);
    QCOMPARE(spy.count(), 0);
}

void TestBlendIfEditor::barDragEmitsDataAndReadout() {
    BlendIfWidget w;
    w.resize(kBarWidth + 8, 400);
    // Showing the widget activates its layout, which gives the bars their real width before any
    // pixel is computed.
    w.show();
    w.channelCombo()->setCurrentIndex(3);
    QSignalSpy spy(&w, &BlendIfWidget::dataChanged);
    BlendIfBar* below = w.belowBar();
    // A precondition of the test: with another bar width the xOf positions below would hit other
    // levels.
    QCOMPARE(below->width(), kBarWidth);
    QTest::mousePress(below, Qt::LeftButton, Qt::NoModifier, QPoint(xOf(0), 40));
    QTest::mouseMove(below, QPoint(xOf(60), 40));
    QTest::mouseRelease(below, Qt::LeftButton, Qt::NoModifier, QPoint(xOf(60), 40));
    QCOMPARE(spy.count(), 1);
    const BlendIfData sent = spy.last().at(0).value<BlendIfData>();
    // Black starts joined at 0, so the drag carries both of its handles to 60.
    QCOMPARE(sent.underlying[3], range(60, 60, 255, 255));
    // Only the shown channel of the bar's side changed.
    QCOMPARE(sent.underlying[0], BlendIfRange{});
    QCOMPARE(sent.thisLayer[3], BlendIfRange{});
    // The signal carries the complete data, equal to what the widget now holds, not just the
    // edited range.
    QCOMPARE(w.data(), sent);
    QCOMPARE(w.readoutLabel()->text(), QStringLiteral("This: 0/0 – 255/255   Under: 60/60 – 255/255"));
}

void TestBlendIfEditor::setDataSelectsStoredChannel() {
    BlendIfWidget w;
    BlendIfData data;
    data.editorChannel = 2;
    data.thisLayer[2] = range(5, 6, 7, 8);
    // Created before setData, unlike in the tests above, to catch a signal leaking out when the
    // combo is switched to the stored channel.
    QSignalSpy spy(&w, &BlendIfWidget::dataChanged);
    w.setData(data);
    QCOMPARE(w.channelCombo()->currentText(), QStringLiteral("Green"));
    QCOMPARE(w.thisLayerBar()->range(), data.thisLayer[2]);
    QCOMPARE(w.thisLayerBar()->channel(), uint8_t(2));
    QCOMPARE(w.data(), data);
    QCOMPARE(spy.count(), 0);
}

void TestBlendIfEditor::addCustomChannelThroughMenuAndDialog() {
    BlendIfWidget w;
    w.show();
    QSignalSpy data(&w, &BlendIfWidget::dataChanged);
    QSignalSpy channels(&w, &BlendIfWidget::customChannelsChanged);
    QVERIFY(w.customScroll()->isHidden());

    // A dismissed menu adds nothing.
    answerMenu(QString());
    // Blocks until the armed answer has closed the menu; only then do the checks below run.
    w.addButton()->click();
    QVERIFY(w.data().custom.empty());
    QCOMPARE(data.count(), 0);

    // A cancelled colour dialog adds nothing either.
    answerMenu(QStringLiteral("Choose colour..."));
    // Both answers are armed up front. This one idles while the menu is up, because no modal
    // colour dialog exists yet, and acts once the menu entry has opened one.
    answerColourDialog(QColor());
    w.addButton()->click();
    QVERIFY(w.data().custom.empty());

    QColor initial;
    QString title;
    answerMenu(QStringLiteral("Choose colour..."));
    // Capturing the locals by reference works because click() returns only after the dialog has
    // closed, while they are still in scope.
    whenUp([] { return qobject_cast<QColorDialog*>(QApplication::activeModalWidget()); },
           [&](QWidget* dialogWidget) {
               auto* dialog = static_cast<QColorDialog*>(dialogWidget);
               initial = dialog->currentColor();
               title = dialog->windowTitle();
               dialog->setCurrentColor(QColor(128, 255, 0));
               dialog->accept();
           });
    w.addButton()->click();
    QCOMPARE(initial, QColor(128, 0, 128));
    QCOMPARE(title, QStringLiteral("Blend If Target Colour"));
    QCOMPARE(int(w.data().custom.size()), 1);
    const CustomBlendIfChannel& c = w.data().custom.front();
    // The name is the colour's hex form: 128, 255, 0 gives 80, ff, 00.
    QCOMPARE(c.name, QStringLiteral("#80ff00"));
    QCOMPARE(c.target.a, 1.0f);
    QCOMPARE(c.thisLayer, BlendIfRange{});
    QCOMPARE(c.underlying, BlendIfRange{});
    // Both spies have watched since the start, so a count of one also shows that the dismissed
    // menu and the cancelled dialog sent nothing.
    QCOMPARE(data.count(), 1);
    QCOMPARE(channels.count(), 1);
    QVERIFY(!w.customScroll()->isHidden());
    const QList<CustomBlendIfRow*> rows = w.customRows();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first()->nameLabel()->text(), QStringLiteral("#80ff00"));
    QVERIFY(rows.first()->thisLayerBar()->customMode());
    QVERIFY(rows.first()->swatchButton()->styleSheet().contains(QStringLiteral("rgb(128,255,0)")));
}

void TestBlendIfEditor::addStopsAtEightChannels() {
    BlendIfWidget w;
    BlendIfData data;
    // Eight default channels fill the list to its limit; setData gives each of them a row.
    data.custom.resize(8);
    w.setData(data);
    QCOMPARE(w.customRows().size(), 8);
    QSignalSpy spy(&w, &BlendIfWidget::dataChanged);
    bool menuOpened = false;
    QTimer* watch = whenUp([] { return QApplication::activePopupWidget(); },
                           [&](QWidget* menu) {
                               menuOpened = true;
                               menu->close();
                           });
    w.addButton()->click();
    // Gives the polling timer a turn after the click, so a menu left open without blocking would
    // be noticed too.
    QCoreApplication::processEvents();
    // Nothing opened, so the timer is still polling. It must go before menuOpened leaves scope,
    // and before it could close a later test's popup.
    delete watch;
    QVERIFY(!menuOpened);
    QCOMPARE(int(w.data().custom.size()), 8);
    QCOMPARE(spy.count(), 0);
}

void TestBlendIfEditor::removingMiddleRowRenumbers() {
    BlendIfWidget w;
    BlendIfData data;
    for (const char* name : {"#ff0000", "#00ff00", "#0000ff"}) {
        CustomBlendIfChannel c;
        c.name = QString::fromLatin1(name);
        data.custom.push_back(c);
    }
    w.setData(data);
    w.resize(kBarWidth + 40, 600);
    w.show();
    QSignalSpy dataSpy(&w, &BlendIfWidget::dataChanged);
    QSignalSpy channels(&w, &BlendIfWidget::customChannelsChanged);
    QList<CustomBlendIfRow*> rows = w.customRows();
    // Turns null when the row is destroyed, which tells a pending deletion from a finished one.
    QPointer<CustomBlendIfRow> oldMiddle = rows.at(1);
    rows.at(1)->removeButton()->click();
    QCOMPARE(int(w.data().custom.size()), 2);
    QCOMPARE(w.data().custom.at(1).name, QStringLiteral("#0000ff"));
    QCOMPARE(dataSpy.count(), 1);
    QCOMPARE(channels.count(), 1);

    // The old row still exists until the event loop deletes it; a signal from it is ignored.
    QVERIFY(oldMiddle);
    rows.at(2)->removeButton()->click(); // the old third row, index 2: out of range now
    QCOMPARE(int(w.data().custom.size()), 2);
    // Spins the event loop until the deferred deletion has run.
    QTRY_VERIFY(!oldMiddle);

    // The earlier list holds pointers to rows that may now be gone, so it is fetched again.
    rows = w.customRows();
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(1)->index(), 1);
    QCOMPARE(rows.at(1)->nameLabel()->text(), QStringLiteral("#0000ff"));
    QSignalSpy rowSpy(rows.at(1), &CustomBlendIfRow::dataChanged);
    BlendIfBar* bar = rows.at(1)->thisLayerBar();
    // Eight pixels from the right edge is level 255 at any bar width. Alt splits the joined white
    // pair there into 245 and 265, the latter clamped to 255.
    QTest::mousePress(bar, Qt::LeftButton, Qt::AltModifier, QPoint(bar->width() - 8, 40));
    QCOMPARE(rowSpy.count(), 1);
    // The signal names the row by its new index, 1. With its old index, 2, the edit would miss the
    // two remaining channels.
    QCOMPARE(rowSpy.last().at(0).toInt(), 1);
    QCOMPARE(w.data().custom.at(1).thisLayer, range(0, 0, 245, 255));
    QCOMPARE(w.data().custom.at(0).thisLayer, BlendIfRange{});
}

void TestBlendIfEditor::rowRetargetsThroughItsSwatch() {
    BlendIfWidget w;
    BlendIfData data;
    CustomBlendIfChannel c;
    c.name = QStringLiteral("#ff0000");
    c.target = Colour{1.0f, 0.0f, 0.0f, 1.0f};
    c.thisLayer = range(1, 2, 3, 4);
    data.custom.push_back(c);
    w.setData(data);
    w.show();
    CustomBlendIfRow* row = w.customRows().first();
    QSignalSpy spy(&w, &BlendIfWidget::dataChanged);
    QColor initial;
    answerMenu(QStringLiteral("Choose colour..."));
    whenUp([] { return qobject_cast<QColorDialog*>(QApplication::activeModalWidget()); },
           [&](QWidget* dialogWidget) {
               auto* dialog = static_cast<QColorDialog*>(dialogWidget);
               initial = dialog->currentColor();
               dialog->setCurrentColor(QColor(0, 16, 255));
               dialog->accept();
           });
    row->swatchButton()->click();
    // The dialog opens on the row's present target, not on the default that a new channel starts
    // from.
    QCOMPARE(initial, QColor(255, 0, 0));
    QCOMPARE(spy.count(), 1);
    const CustomBlendIfChannel& now = w.data().custom.front();
    // 16 is written as 10 in hex, so the name shows that each component keeps two digits.
    QCOMPARE(now.name, QStringLiteral("#0010ff"));
    QCOMPARE(now.thisLayer, c.thisLayer); // ranges kept
    QCOMPARE(row->nameLabel()->text(), QStringLiteral("#0010ff"));
    QVERIFY(row->belowBar()->customMode());
    QCOMPARE(row->belowBar()->customColour().b, 1.0f);
    // Rows are not rebuilt for a value change.
    QCOMPARE(w.customRows().first(), row);
}

// --- Screen sampling

void TestBlendIfEditor::sampleScreenColour_data() {
    QTest::addColumn<bool>("escape");
    QTest::newRow("click on a known pixel") << false;
    QTest::newRow("escape") << true;
}

void TestBlendIfEditor::sampleScreenColour() {
    QFETCH(bool, escape);
    // Armed first, because sampleScreenColour blocks until the eyedropper closes.
    whenUp([] { return qobject_cast<ScreenEyedropper*>(QApplication::activeModalWidget()); },
           [escape](QWidget* w) {
               auto* dropper = static_cast<ScreenEyedropper*>(w);
               ScreenEyedropper::ScreenShot shot;
               shot.geometry = QRect(0, 0, 40, 30);
               shot.image = QImage(40, 30, QImage::Format_ARGB32);
               shot.image.fill(QColor(0, 0, 255));
               // One odd pixel on a blue field: a position off by even one pixel would return
               // blue.
               shot.image.setPixelColor(12, 7, QColor(255, 128, 0));
               // Replaces the screen contents with a known image, so the result does not depend on
               // the platform's own screens.
               dropper->setScreensForTests({shot});
               if (escape) {
                   QTest::keyClick(dropper, Qt::Key_Escape);
                   return;
               }
               // Local and global position are both (12, 7), so the press names the same pixel
               // whichever of the two is read. The press alone completes the pick.
               QMouseEvent press(QEvent::MouseButtonPress, QPointF(12, 7), QPointF(12, 7), Qt::LeftButton,
                                 Qt::LeftButton, Qt::NoModifier);
               QApplication::sendEvent(dropper, &press);
           });
    // Four values that differ from the picked colour, so a write to any component after a cancel
    // would show.
    const Colour before{0.25f, 0.5f, 0.75f, 0.5f};
    Colour out = before;
    const bool picked = vesk::sampleScreenColour(nullptr, out);
    if (escape) {
        QVERIFY(!picked);
        QCOMPARE(out, before);
        return;
    }
    QVERIFY(picked);
    QCOMPARE(out.r, 1.0f);
    QCOMPARE(out.b, 0.0f);
    // 128 / 255 has no exact float form, so green is compared after rounding back to a byte; red
    // and blue are exactly 1 and 0.
    QCOMPARE(int(std::lround(out.g * 255.0f)), 128);
    QCOMPARE(out.a, 1.0f); // the picked colour's own alpha replaces the one out held
}

QTEST_MAIN(TestBlendIfEditor)
#include "test_blend_if_editor.moc"
