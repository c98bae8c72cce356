// The selective colour plus editor on the offscreen platform: what Reach stores, the list's
// rows and limits, re-picking a key through the real key menu and dialogs, the on/off state,
// the hue bar over grey and coloured keys, and renumbering after a removal.
#include "support/image_compare.h"
#include "ui/adjust/selective_colour_plus_widget.h"
#include "ui/colour/key_hue_bar.h"
#include "ui/commands/canvas_sample_dialog.h"
#include "ui/widgets/scrub_slider.h"

#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QDir>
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

namespace {

// Runs fn once the widget it waits for is up (see test_blend_if_editor.cpp).
QTimer* whenUp(std::function<QWidget*()> find, std::function<void(QWidget*)> fn) {
    // The zero interval fires once per turn of whichever event loop is running, including the
    // nested loop of a menu or modal dialog. A test can therefore arm the wait first and then make
    // the click that opens the widget.
    auto* timer = new QTimer;
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, [timer, find, fn] {
        QWidget* w = find();
        if (!w || !w->isVisible())
            return;
        // Stopping comes before fn, since fn may run an event loop of its own in which a live
        // timer would fire again. The timer is inside its own signal here, so it is deleted later
        // and not at once.
        timer->stop();
        timer->deleteLater();
        fn(w);
    });
    timer->start();
    return timer;
}

QMenu* popupMenu() {
    // Null both when no popup is open and when the popup is not a menu; whenUp treats either as
    // not up yet and polls on.
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

QAction* actionOf(QMenu* menu, const QString& text) {
    // The text must match exactly. Callers use the result without a null check, so they have to
    // name an entry the menu really holds.
    for (QAction* a : menu->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

// Answers the next key menu with an entry (empty: dismisses it).
void answerMenu(const QString& text) {
    whenUp([] { return popupMenu(); },
           [text](QWidget*) {
               QMenu* menu = popupMenu();
               if (text.isEmpty())
                   menu->close();
               else
                   actionOf(menu, text)->trigger();
           });
}

// "Choose colour..." answered through the real colour dialog; records its start and title.
void answerColour(const QColor& colour, QColor* initial = nullptr, QString* title = nullptr) {
    answerMenu(QStringLiteral("Choose colour..."));
    // Both waits are armed before the click. This one idles while the menu is open and fires once
    // the triggered entry has brought up the dialog. The lambda copies its captures because
    // answerColour returns before it runs, so initial and title must point to objects that outlive
    // the dialog.
    whenUp([] { return qobject_cast<QColorDialog*>(QApplication::activeModalWidget()); },
           [=](QWidget* w) {
               auto* dialog = static_cast<QColorDialog*>(w);
               // Read before setCurrentColor overwrites the colour the dialog opened with.
               if (initial)
                   *initial = dialog->currentColor();
               if (title)
                   *title = dialog->windowTitle();
               dialog->setCurrentColor(colour);
               dialog->accept();
           });
}

SelColourPlusEntry entryWithKey(Colour key) {
    SelColourPlusEntry e;
    e.key = key;
    return e;
}

} // namespace

class TestSelectiveColourPlus : public QObject {
    Q_OBJECT

private slots:
    void reachSetsTolerances_data();
    void reachSetsTolerances();
    void countAndEmptyState();
    void addTakesNewEntryValues();
    void rePickReplacesOnlyTheKey();
    void sampleFromImageNeedsAnImage();
    void offEntryGreysItsControls();
    void hueBarChangesOnlyTheHue_data();
    void hueBarChangesOnlyTheHue();
    void removingRenumbersLaterRows();
};

// The rows follow tolHue = 15 + 150 * reach: 0 gives 15, 0.25 gives 52.5 and 1 gives 165. The last
// row repeats reach 1 from the hue bar, so both sources must store the same values.
void TestSelectiveColourPlus::reachSetsTolerances_data() {
    QTest::addColumn<float>("reach");
    QTest::addColumn<bool>("fromHueBar");
    QTest::addColumn<float>("tolHue");
    QTest::newRow("0 from the slider") << 0.0f << false << 15.0f;
    QTest::newRow("0.25 from the slider") << 0.25f << false << 52.5f;
    QTest::newRow("1 from the slider") << 1.0f << false << 165.0f;
    QTest::newRow("1 from the hue bar") << 1.0f << true << 165.0f;
}

void TestSelectiveColourPlus::reachSetsTolerances() {
    QFETCH(float, reach);
    QFETCH(bool, fromHueBar);
    QFETCH(float, tolHue);
    SelectiveColourPlusWidget w;
    SelColourPlusEntry start = entryWithKey(Colour{0.2f, 0.4f, 0.9f, 1.0f});
    // A consistent start at reach 0.6, where 15 + 150 * 0.6 is 105. No data row uses 0.6, so each
    // call really changes the entry.
    start.tolSat = start.tolVal = 0.6f;
    start.tolHue = 105.0f;
    w.setEntries({start});
    SelColourPlusRow* row = w.rows().first();
    // The spies start after setEntries, so they count only what setReach emits.
    QSignalSpy spy(&w, &SelectiveColourPlusWidget::changed);
    QSignalSpy sliderSpy(row->reachSlider(), &ScrubSlider::valueChanged);
    QSignalSpy barSpy(row->hueBar(), &KeyHueBar::reachChanged);
    row->setReach(reach, fromHueBar);
    const SelColourPlusEntry& e = w.entries().front();
    QCOMPARE(e.tolSat, reach);
    QCOMPARE(e.tolVal, reach);
    QCOMPARE(e.tolHue, tolHue);
    QCOMPARE(spy.count(), 1);
    // The other control of the pair follows without answering back.
    if (fromHueBar)
        QCOMPARE(row->reachSlider()->value(), reach);
    else
        QCOMPARE(row->hueBar()->reach, reach);
    QCOMPARE(sliderSpy.count(), 0);
    QCOMPARE(barSpy.count(), 0);
    // A row built from the entry reads Reach back from tolSat.
    SelColourPlusRow fresh(0, e);
    QCOMPARE(fresh.reachSlider()->value(), reach);
}

void TestSelectiveColourPlus::countAndEmptyState() {
    SelectiveColourPlusWidget w;
    w.show();
    QVERIFY(!w.emptyLabel()->isHidden());
    QVERIFY(w.rowsScroll()->isHidden());
    QCOMPARE(w.countLabel()->text(), QStringLiteral("0 / 8"));
    QVERIFY(w.addButton()->isEnabled());

    // Seven is one short of the limit of eight, so adding must still be possible; at eight the
    // button goes off.
    w.setEntries(std::vector<SelColourPlusEntry>(7));
    QCOMPARE(w.countLabel()->text(), QStringLiteral("7 / 8"));
    QVERIFY(w.addButton()->isEnabled());
    QVERIFY(w.emptyLabel()->isHidden());
    QVERIFY(!w.rowsScroll()->isHidden());

    w.setEntries(std::vector<SelColourPlusEntry>(8));
    QCOMPARE(w.rows().size(), 8);
    QCOMPARE(w.countLabel()->text(), QStringLiteral("8 / 8"));
    QVERIFY(!w.addButton()->isEnabled());

    // Going back to no entries has to swap the list for the label again, as in a new widget.
    w.setEntries({});
    QCOMPARE(w.rows().size(), 0);
    QVERIFY(!w.emptyLabel()->isHidden());
    QVERIFY(w.rowsScroll()->isHidden());
}

void TestSelectiveColourPlus::addTakesNewEntryValues() {
    SelectiveColourPlusWidget w;
    w.show();
    QSignalSpy spy(&w, &SelectiveColourPlusWidget::changed);
    answerMenu(QString());
    w.addButton()->click();
    QVERIFY(w.entries().empty());
    QCOMPARE(spy.count(), 0);

    QColor initial;
    QString title;
    answerColour(QColor(10, 171, 255), &initial, &title);
    w.addButton()->click();
    QCOMPARE(initial, QColor(200, 60, 60));
    QCOMPARE(title, QStringLiteral("Choose target colour"));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(int(w.entries().size()), 1);
    const SelColourPlusEntry& e = w.entries().front();
    // The int conversion truncates, so a stored channel even slightly under 10/255 would read as 9
    // and fail. Blue is covered by the hex label below.
    QCOMPARE(int(e.key.r * 255.0f), 10);
    QCOMPARE(int(e.key.g * 255.0f), 171);
    QCOMPARE(e.key.a, 1.0f);
    // A new entry starts at reach 0.25, and 15 + 150 * 0.25 is 52.5.
    QCOMPARE(e.tolHue, 52.5f);
    QCOMPARE(e.tolSat, 0.25f);
    QCOMPARE(e.tolVal, 0.25f);
    QCOMPARE(e.feather, 0.5f);
    QCOMPARE(e.hueShift, 0.0f);
    QCOMPARE(e.satShift, 0.0f);
    QCOMPARE(e.lightShift, 0.0f);
    QCOMPARE(e.strength, 0.5f);
    QVERIFY(!e.lab);
    QVERIFY(e.enabled);
    SelColourPlusRow* row = w.rows().first();
    QCOMPARE(row->hexLabel()->text(), QStringLiteral("#0AABFF"));
    QVERIFY(row->swatchButton()->styleSheet().startsWith(QStringLiteral("background:rgb(10,171,255);")));
    // The shift sliders draw their tracks around the key.
    QCOMPARE(row->hueSlider()->baseColour, e.key);
    QCOMPARE(row->lightnessSlider()->trackKind, 3);
}

void TestSelectiveColourPlus::rePickReplacesOnlyTheKey() {
    SelectiveColourPlusWidget w;
    // Each field set below differs from what a newly added entry gets, so a re-pick that rebuilt
    // the entry from those values would show up in the comparison.
    SelColourPlusEntry e = entryWithKey(Colour{1.0f, 0.0f, 0.0f, 1.0f});
    e.tolHue = 90.0f;
    e.tolSat = 0.5f;
    e.tolVal = 0.4f;
    e.feather = 0.2f;
    e.hueShift = 30.0f;
    e.satShift = -20.0f;
    e.lightShift = 10.0f;
    e.strength = 0.9f;
    e.lab = true;
    e.enabled = false;
    // The entry under test is second, behind a blue one, so an edit written to the wrong index
    // would be seen.
    w.setEntries({entryWithKey(Colour{0.0f, 0.0f, 1.0f, 1.0f}), e});
    w.show();
    QSignalSpy spy(&w, &SelectiveColourPlusWidget::changed);
    // Kept to tell a rebuilt row from a reused one. After the click the row may be gone, so the
    // pointer is only compared, not followed.
    SelColourPlusRow* before = w.rows().at(1);
    // The swatch stays usable on an entry that is off.
    answerColour(QColor(0, 255, 0));
    before->swatchButton()->click();
    QCOMPARE(spy.count(), 1);
    SelColourPlusEntry expected = e;
    expected.key = Colour{0.0f, 1.0f, 0.0f, 1.0f};
    QCOMPARE(w.entries().at(1), expected);
    QCOMPARE(w.entries().at(0).key, (Colour{0.0f, 0.0f, 1.0f, 1.0f}));
    QCOMPARE(w.rows().at(1)->hexLabel()->text(), QStringLiteral("#00FF00"));
    QVERIFY(w.rows().at(1) != before); // rebuilt
    // For the eye: an entry on and one off, as the editor draws them.
    w.resize(460, 520);
    QCoreApplication::processEvents(); // rows added to a shown list show on the next turn
    QDir().mkpath(test::artifactDir());
    w.grab().save(test::artifactDir() + QStringLiteral("/selective_colour_plus_rows.png"));

    // A dismissed menu changes nothing.
    answerMenu(QString());
    w.rows().at(1)->swatchButton()->click();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(w.entries().at(1), expected);
}

void TestSelectiveColourPlus::sampleFromImageNeedsAnImage() {
    SelectiveColourPlusWidget w;
    w.show();
    // Starts true so that the check below fails if the menu never comes up.
    bool enabledWithout = true;
    whenUp([] { return popupMenu(); },
           [&](QWidget*) {
               enabledWithout = actionOf(popupMenu(), QStringLiteral("Sample from image..."))->isEnabled();
               popupMenu()->close();
           });
    // The callback writes to locals by reference and the checks follow directly, so all this
    // relies on click() returning only after the menu has closed.
    w.addButton()->click();
    QVERIFY(!enabledWithout);
    QVERIFY(w.entries().empty());

    QImage image(8, 8, QImage::Format_RGBA8888);
    image.fill(QColor(40, 80, 120));
    w.setImage(image);
    const Colour sampled{40 / 255.0f, 80 / 255.0f, 120 / 255.0f, 1.0f};
    answerMenu(QStringLiteral("Sample from image..."));
    whenUp([] { return qobject_cast<CanvasSampleDialog*>(QApplication::activeModalWidget()); },
           [&](QWidget* d) {
               auto* dialog = static_cast<CanvasSampleDialog*>(d);
               // Hands the dialog a picked colour directly, in place of a click on its picture; OK
               // then takes that colour.
               dialog->showPicked(sampled);
               dialog->okButton()->click();
           });
    w.addButton()->click();
    QCOMPARE(int(w.entries().size()), 1);
    QCOMPARE(w.entries().front().key, sampled);
}

void TestSelectiveColourPlus::offEntryGreysItsControls() {
    SelectiveColourPlusWidget w;
    w.setEntries({entryWithKey(Colour{0.9f, 0.5f, 0.1f, 1.0f})});
    w.show();
    SelColourPlusRow* row = w.rows().first();
    QVERIFY(row->enableButton()->isChecked());
    QVERIFY(!row->enableButton()->icon().isNull());
    QSignalSpy spy(&w, &SelectiveColourPlusWidget::changed);
    row->enableButton()->click();
    QCOMPARE(spy.count(), 1);
    QVERIFY(!w.entries().front().enabled);
    // Qt disables all children of a disabled widget, so the row itself has to stay enabled for its
    // swatch and its remove and on/off buttons to work.
    QVERIFY(row->isEnabled());
    const QList<QWidget*> off{row->hueBar(),          row->hueSlider(),   row->saturationSlider(),
                              row->lightnessSlider(), row->reachSlider(), row->featherSlider(),
                              row->strengthSlider(),  row->labButton()};
    for (QWidget* c : off)
        QVERIFY2(!c->isEnabled(), c->metaObject()->className());
    const QList<QWidget*> on{row->swatchButton(), row->hexLabel(), row->removeButton(), row->enableButton()};
    for (QWidget* c : on)
        QVERIFY2(c->isEnabled(), c->metaObject()->className());
    QVERIFY(row->enableButton()->icon().isNull());
    // And on again, from the same row: it was not rebuilt.
    row->enableButton()->click();
    QCOMPARE(w.rows().first(), row);
    QVERIFY(w.entries().front().enabled);
    for (QWidget* c : off)
        QVERIFY(c->isEnabled());
    QVERIFY(!row->enableButton()->icon().isNull());
}

void TestSelectiveColourPlus::hueBarChangesOnlyTheHue_data() {
    QTest::addColumn<Colour>("key");
    QTest::newRow("grey key stays grey") << Colour{0.5f, 0.5f, 0.5f, 1.0f};
    // Highest channel 0.8 and lowest 0.2 give value 0.8 and saturation 0.6 / 0.8 = 0.75; the hue
    // is 60 * (0.4 - 0.2) / 0.6 = 20.
    QTest::newRow("orange key keeps saturation and value") << Colour{0.8f, 0.4f, 0.2f, 1.0f};
}

void TestSelectiveColourPlus::hueBarChangesOnlyTheHue() {
    QFETCH(Colour, key);
    SelectiveColourPlusWidget w;
    w.setEntries({entryWithKey(key)});
    // The bar needs its laid-out width before hueX can turn a hue into a pixel position.
    w.resize(420, 300);
    w.show();
    SelColourPlusRow* row = w.rows().first();
    KeyHueBar* bar = row->hueBar();
    // Far from the reach span's edges around hue 0 / 20: a hue drag.
    const int x = int(std::lround(bar->hueX(200.0)));
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, QPoint(x, bar->height() / 2));
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, QPoint(x, bar->height() / 2));
    const Colour now = w.entries().front().key;
    const Colour::Hsv was = key.toHsv();
    const Colour::Hsv is = now.toHsv();
    QVERIFY(std::abs(is.s - was.s) < 1e-4f);
    QVERIFY(std::abs(is.v - was.v) < 1e-4f);
    // At saturation 0 each hue gives the same grey, so the channels themselves must be unchanged
    // and the hue says nothing.
    if (was.s == 0.0f) {
        QCOMPARE(now.r, key.r);
        QCOMPARE(now.g, key.g);
        QCOMPARE(now.b, key.b);
    } else {
        QVERIFY(std::abs(is.h - bar->hue) < 0.01f);
        // The click lands on a whole pixel, so the hue can miss 200 by the rounding; two degrees
        // allow for that.
        QVERIFY(std::abs(is.h - 200.0f) < 2.0f);
    }
    QCOMPARE(row->saturationSlider()->baseColour, now);
}

void TestSelectiveColourPlus::removingRenumbersLaterRows() {
    SelectiveColourPlusWidget w;
    std::vector<SelColourPlusEntry> five;
    // The red channel runs 0, 0.25, 0.5, 0.75, 1, so each entry can be recognised by its key after
    // the removal.
    for (int i = 0; i < 5; ++i)
        five.push_back(entryWithKey(Colour{i / 4.0f, 0.5f, 0.5f, 1.0f}));
    w.setEntries(five);
    w.show();
    QSignalSpy spy(&w, &SelectiveColourPlusWidget::changed);
    w.rows().at(1)->removeButton()->click();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(int(w.entries().size()), 4);
    QCOMPARE(w.countLabel()->text(), QStringLiteral("4 / 8"));
    // A copy of the row pointers, compared again at the end to show that the lab click rebuilt
    // nothing.
    const QList<SelColourPlusRow*> rows = w.rows();
    QCOMPARE(rows.size(), 4);
    for (int i = 0; i < 4; ++i)
        QCOMPARE(rows.at(i)->index(), i);
    // The row that was entry 3 now speaks as index 1, and a value change edits in place.
    QCOMPARE(rows.at(1)->entry().key, five.at(2).key);
    rows.at(1)->labButton()->click();
    QVERIFY(w.entries().at(1).lab);
    // A row still using its old index 2 would have switched this entry instead.
    QVERIFY(!w.entries().at(2).lab);
    QCOMPARE(w.entries().at(1).key, five.at(2).key);
    QCOMPARE(w.rows(), rows);
}

QTEST_MAIN(TestSelectiveColourPlus)
#include "test_selective_colour_plus.moc"
