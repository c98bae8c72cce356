// One layer row on real widgets: which gesture each mouse event on each child is (the signals
// it emits and whether the child still sees it), the clip zone, the mask's press, drag and
// click, renames, the eye without an icon, the name's elision, the look on a light colour
// label, the decorations drawn over the row and the override cursors a row may leave behind.
#include "support/test_settings.h"
#include "support/widget_events.h"
#include "ui/layers/layer_item_widget.h"
#include "ui/layers/row_decor_overlay.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMetaMethod>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QtTest>

#include <map>
#include <memory>

using namespace vesk;
using test::sendMouse;

namespace {

// The row's parent: counts the presses and double clicks that come up to it, which are the
// ones no child and no filter consumed.
class Host : public QWidget {
public:
    // Stays 0 when a child or an event filter kept the event. gestureTable() reads it to tell a
    // consumed gesture from one left to the parent.
    int reached = 0;

protected:
    // Neither override calls the base class, so the event stays accepted and ends here.
    void mousePressEvent(QMouseEvent*) override { ++reached; }
    void mouseDoubleClickEvent(QMouseEvent*) override { ++reached; }
};

// A spy on every signal the row declares, by name.
struct RowSpies {
    // The map sorts by name, so emitted() lists signals alphabetically and not in the order they
    // fired. Expected lists have to be written in that order too. The spies sit behind pointers
    // because a QSignalSpy can't be copied or moved.
    std::map<QString, std::unique_ptr<QSignalSpy>> spies;

    // Starting at methodOffset() leaves out the signals inherited from QWidget and QObject. Spies
    // are keyed by bare name, so each signal needs a name of its own: an overload would replace
    // the spy stored before it. Emissions from before the construction aren't counted, which is
    // why tests finish their setup first.
    explicit RowSpies(LayerItemWidget* row) {
        const QMetaObject* meta = row->metaObject();
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            const QMetaMethod m = meta->method(i);
            if (m.methodType() == QMetaMethod::Signal)
                spies[QString::fromLatin1(m.name())] = std::make_unique<QSignalSpy>(row, m);
        }
    }
    QStringList emitted() const {
        QStringList names;
        for (const auto& [name, spy] : spies)
            if (spy->count() > 0)
                names << name;
        return names;
    }
    // at() throws for a name the row doesn't declare as a signal, where the map's own operator[]
    // would insert a null pointer to be dereferenced.
    QSignalSpy& operator[](const QString& name) { return *spies.at(name); }
};

// The host owns the row as its QObject parent, so the row pointer is a plain one. A test may still
// delete the row itself: it then leaves its parent's child list and isn't deleted twice, but the
// pointer must not be used after that.
struct RowFixture {
    std::unique_ptr<Host> host = std::make_unique<Host>();
    LayerItemWidget* row = nullptr;

    explicit RowFixture(int index = 3, bool hasMask = true, const QColor& label = QColor(),
                        BlendMode mode = BlendMode::Normal, bool visible = true) {
        // The row takes its flags by position. The first is visibility and the fourth marks the
        // active row, which is off here; decorationsOverTheRow() builds its own row to turn that
        // on.
        row = new LayerItemWidget(index, QStringLiteral("Layer"), visible, false, false, false, hasMask,
                                  false, true, mode, label, host.get());
        host->resize(260, 32);
        row->setGeometry(0, 0, 260, 32);
        host->show();
        // The result is kept for the test to check. QVERIFY in here would return from the
        // constructor and let the test run on with a window that isn't up.
        exposed = QTest::qWaitForWindowExposed(host.get());
    }
    bool exposed = false;

    // Maps the "target" column of the gesture table to a widget. An unknown name gives the row
    // itself, which is what "row" relies on, so a misspelt target would quietly test the row.
    QWidget* target(const QString& name) const {
        if (name == QLatin1String("eye"))
            return row->eyeButton();
        if (name == QLatin1String("thumb"))
            return row->layerThumbnail();
        if (name == QLatin1String("mask"))
            return row->maskThumbnail();
        if (name == QLatin1String("name"))
            return row->nameLabel();
        if (name == QLatin1String("caption"))
            return row->blendLabel();
        if (name == QLatin1String("column"))
            return row->textColumn();
        return row;
    }
};

} // namespace

// Qt Test runs the private slots in the order of declaration, after initTestCase(). A slot ending
// in _data fills the table for the slot of the same name, which then runs once per table row with
// a new fixture. Q_OBJECT in a .cpp file is what makes the .moc include at the end necessary.
class TestLayerRows : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void gestureTable_data();
    void gestureTable();
    void maskPressDragAndClick();
    void eyeWithoutIconWhenHidden();
    void rename_data();
    void rename();
    void longNamesElide();
    void lightLabelTurnsTextDark_data();
    void lightLabelTurnsTextDark();
    void decorationsOverTheRow();
    void noCursorOutlivesTheRow();
    void indentAndGroupButton();

private:
    // Created before the first row exists and kept until the test object goes, so one store spans
    // all the tests.
    std::unique_ptr<test::ScopedSettingsStore> settings_;
};

void TestLayerRows::initTestCase() {
    settings_ = std::make_unique<test::ScopedSettingsStore>();
}

// Each table row streams its values in the order of the columns below. A value must have exactly
// its column's type, so event types and modifiers go in as plain ints and are cast back in
// gestureTable().
void TestLayerRows::gestureTable_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("type"); // QEvent::Type
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("kind");    // 0 pixels, 1 adjustment, 2 fill
    QTest::addColumn<bool>("inClip"); // at the row's bottom edge, else the target's middle
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("mode"); // of the select signal, -1 for none
    QTest::addColumn<bool>("consumed");
    const int press = QEvent::MouseButtonPress, dbl = QEvent::MouseButtonDblClick;
    const int none = Qt::NoModifier, ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier,
              alt = Qt::AltModifier;
    // One press on the eye emits both signals: it starts a possible sweep and toggles this layer
    // at once.
    const QStringList eye{QStringLiteral("eyeDragBegan"), QStringLiteral("visibilityChanged")};
    const QStringList clip{QStringLiteral("clipToggleRequested")};
    const QStringList rename{QStringLiteral("renameRequested")};
    const QStringList thumb{QStringLiteral("layerThumbClicked")};
    // The selection mode comes from the keys held with Ctrl: Shift adds 1 and Alt adds 2. So Ctrl
    // gives 0, Ctrl+Shift 1, Ctrl+Alt 2 and all three 3.
    const QStringList alpha{QStringLiteral("alphaSelectRequested")};
    const QStringList maskSel{QStringLiteral("maskSelectRequested")};
    const QStringList preview{QStringLiteral("maskPreviewToggleRequested")};
    const QStringList enable{QStringLiteral("maskEnableToggleRequested")};

    QTest::newRow("eye press") << "eye" << press << none << 3 << 0 << false << eye << -1 << true;
    // The second press of a fast double click toggles like the first, and modifiers change nothing
    // on the eye.
    QTest::newRow("eye double click, any keys")
        << "eye" << dbl << (ctrl | alt) << 3 << 0 << false << eye << -1 << true;
    QTest::newRow("Alt press in the clip zone")
        << "thumb" << press << alt << 3 << 0 << true << clip << -1 << true;
    // The clip zone goes before the caption's own double click, which would otherwise ask for a
    // rename.
    QTest::newRow("Alt double click in the clip zone")
        << "caption" << dbl << alt << 3 << 0 << true << clip << -1 << true;
    QTest::newRow("Alt press on the row's own edge")
        << "row" << press << alt << 3 << 0 << true << clip << -1 << true;
    // With index 0 the Alt press at the same spot falls through to the thumbnail's plain handling,
    // and the event goes on to the parent.
    QTest::newRow("the bottom layer has no clip zone")
        << "thumb" << press << alt << 0 << 0 << true << thumb << -1 << false;
    // Ctrl goes before the clip zone, so Alt keeps its meaning of mode 2 even at the bottom edge.
    QTest::newRow("Ctrl+Alt in the clip zone selects, subtracting")
        << "thumb" << press << (ctrl | alt) << 3 << 0 << true << alpha << 2 << true;
    QTest::newRow("double click on the name")
        << "name" << dbl << none << 3 << 0 << false << rename << -1 << true;
    QTest::newRow("double click on the caption")
        << "caption" << dbl << shift << 3 << 0 << false << rename << -1 << true;
    QTest::newRow("double click in the text column")
        << "column" << dbl << none << 3 << 0 << false << rename << -1 << true;
    QTest::newRow("double click, adjustment thumbnail")
        << "thumb" << dbl << none << 3 << 1 << false << QStringList{QStringLiteral("adjustmentEditRequested")}
        << -1 << true;
    // Alt away from the bottom edge doesn't stand in the way of the fill editor.
    QTest::newRow("double click, fill thumbnail")
        << "thumb" << dbl << alt << 3 << 2 << false << QStringList{QStringLiteral("fillEditRequested")} << -1
        << true;
    // Ctrl goes before the edit request, so the double click selects just as a Ctrl press does.
    QTest::newRow("Ctrl double click, adjustment thumbnail")
        << "thumb" << dbl << ctrl << 3 << 1 << false << alpha << 0 << true;
    QTest::newRow("Ctrl press on the thumbnail")
        << "thumb" << press << ctrl << 3 << 0 << false << alpha << 0 << true;
    QTest::newRow("Ctrl+Shift press on the thumbnail")
        << "thumb" << press << (ctrl | shift) << 3 << 0 << false << alpha << 1 << true;
    QTest::newRow("Ctrl+Shift+Alt press on the thumbnail")
        << "thumb" << press << (ctrl | shift | alt) << 3 << 0 << false << alpha << 3 << true;
    // The signal is emitted and the event still passes through, so the parent can act on the same
    // press.
    QTest::newRow("plain press on the thumbnail goes on to the list")
        << "thumb" << press << none << 3 << 0 << false << thumb << -1 << false;
    QTest::newRow("Shift press on the thumbnail is the list's")
        << "thumb" << press << shift << 3 << 0 << false << QStringList() << -1 << false;
    // Unlike the single press, the double click is consumed, though it emits the same signal.
    QTest::newRow("double click on a pixel thumbnail")
        << "thumb" << dbl << none << 3 << 0 << false << thumb << -1 << true;
    QTest::newRow("Ctrl press on the mask")
        << "mask" << press << ctrl << 3 << 0 << false << maskSel << 0 << true;
    QTest::newRow("Ctrl+Shift double click on the mask")
        << "mask" << dbl << (ctrl | shift) << 3 << 0 << false << maskSel << 1 << true;
    QTest::newRow("Alt press on the mask")
        << "mask" << press << alt << 3 << 0 << false << preview << -1 << true;
    QTest::newRow("Shift press on the mask")
        << "mask" << press << shift << 3 << 0 << false << enable << -1 << true;
    // Shift goes before Alt on the mask: the mask is toggled and no preview is asked for.
    QTest::newRow("Shift+Alt press on the mask")
        << "mask" << press << (shift | alt) << 3 << 0 << false << enable << -1 << true;
    QTest::newRow("Alt double click on the mask")
        << "mask" << dbl << alt << 3 << 0 << false << preview << -1 << true;
    QTest::newRow("Shift double click on the mask")
        << "mask" << dbl << shift << 3 << 0 << false << enable << -1 << true;
    QTest::newRow("plain double click on the mask")
        << "mask" << dbl << none << 3 << 0 << false << QStringList{QStringLiteral("maskThumbClicked")} << -1
        << true;
    // No signal yet, because the press may turn into a click or a drag. maskPressDragAndClick()
    // follows it through both.
    QTest::newRow("plain press on the mask only arms it")
        << "mask" << press << none << 3 << 0 << false << QStringList() << -1 << false;
}

// Sends one event to one child and checks three things: the exact set of signals, their arguments,
// and whether the event came up to the host. No release follows, so each gesture has to show its
// effect on the press or double click itself.
void TestLayerRows::gestureTable() {
    QFETCH(QString, target);
    QFETCH(int, type);
    QFETCH(int, modifiers);
    QFETCH(int, index);
    QFETCH(int, kind);
    QFETCH(bool, inClip);
    QFETCH(QStringList, expected);
    QFETCH(int, mode);
    QFETCH(bool, consumed);
    RowFixture f(index);
    QVERIFY(f.exposed);
    f.row->setIsAdjustment(kind == 1);
    f.row->setIsFill(kind == 2);
    QWidget* w = f.target(target);
    // The row is hit at x 0, on its left edge. The other targets are hit in the middle, where
    // their own content is.
    QPoint pos = target == QLatin1String("row") ? QPoint(0, 16) : w->rect().center();
    if (target == QLatin1String("column"))
        pos = QPoint(1, 1); // the column's own margin, on no child
    // Only y changes. The row is 32 high, so the point is at y 29 of the row, translated into the
    // target's coordinates. It may lie outside the target's own rectangle, since the event is
    // handed to the target directly.
    if (inClip)
        pos.setY(w->mapFrom(f.row, QPoint(0, f.row->height() - 3)).y());
    // Created after the kind is set, so that nothing the setters emit is counted.
    RowSpies spies(f.row);
    sendMouse(w, QEvent::Type(type), pos, Qt::LeftButton, Qt::LeftButton, Qt::KeyboardModifiers(modifiers));
    QCOMPARE(spies.emitted(), expected);
    // Every signal in the table carries the row's index as its first argument. The comparison
    // above has shown that each was emitted, so first() has an entry to return.
    for (const QString& name : expected)
        QCOMPARE(spies[name].first().at(0).toInt(), index);
    if (mode >= 0) {
        const QString name = expected.first();
        // The two select signals carry the mode as their second argument.
        QCOMPARE(spies[name].first().at(1).value<SelectionMode>(), SelectionMode(mode));
    }
    // An event nobody consumed comes up to the row's parent (the list, in the panel).
    const bool swallowedByChild = w == f.row->eyeButton();
    // The eye is left out because a button accepts a left press by itself, so the host's count
    // would say nothing about the row's own handling.
    if (!swallowedByChild)
        QCOMPARE(f.host->reached == 0, consumed);
    // The fixture's row starts visible, so the toggle has to report false.
    if (target == QLatin1String("eye"))
        QCOMPARE(spies[QStringLiteral("visibilityChanged")].first().at(1).toBool(), false);
}

// Follows the mask's state from press to release. Each block makes new spies on the same row, so
// each must end with the button released and no drag pending, or the next one starts from a wrong
// state.
void TestLayerRows::maskPressDragAndClick() {
    RowFixture f;
    QVERIFY(f.exposed);
    QLabel* mask = f.row->maskThumbnail();
    const QPoint centre = mask->rect().center();
    // Taken from the application because the threshold is a platform setting. The offsets below
    // are built from it to stay just under it.
    const int distance = QApplication::startDragDistance();
    {
        // Released outside without having moved far enough: nothing at all.
        RowSpies spies(f.row);
        sendMouse(mask, QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton);
        // No move is sent in between, so no drag can have begun. The release point alone rules out
        // a click.
        sendMouse(mask, QEvent::MouseButtonRelease, QPoint(centre.x() + 40, centre.y()), Qt::LeftButton,
                  Qt::NoButton);
        QCOMPARE(spies.emitted(), QStringList());
    }
    {
        // A short wobble and a release inside is a click.
        RowSpies spies(f.row);
        sendMouse(mask, QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton);
        sendMouse(mask, QEvent::MouseMove, centre + QPoint(distance - 1, 0), Qt::NoButton, Qt::LeftButton);
        sendMouse(mask, QEvent::MouseButtonRelease, centre + QPoint(distance - 1, 0), Qt::LeftButton,
                  Qt::NoButton);
        QCOMPARE(spies.emitted(), QStringList{QStringLiteral("maskThumbClicked")});
    }
    {
        // At the start-drag distance it becomes a drag, the move that started it reported too.
        RowSpies spies(f.row);
        sendMouse(mask, QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton);
        // Both axes together stay under the threshold: with a distance of 10 the offset is (7, 1),
        // 8 in all. Nothing may be emitted yet.
        sendMouse(mask, QEvent::MouseMove, centre + QPoint(distance - 3, 1), Qt::NoButton, Qt::LeftButton);
        QCOMPARE(spies.emitted(), QStringList());
        // A single jump of 60 pixels from the press point crosses the threshold, so this one move
        // has to give both the start and the first position.
        sendMouse(mask, QEvent::MouseMove, centre + QPoint(0, 60), Qt::NoButton, Qt::LeftButton);
        QCOMPARE(spies.emitted(),
                 (QStringList{QStringLiteral("maskDragBegan"), QStringLiteral("maskDragMoved")}));
        QCOMPARE(spies[QStringLiteral("maskDragBegan")].first().at(0).toInt(), 3);
        // The position is in global coordinates, so a receiver can map it into any widget without
        // knowing the mask label.
        QCOMPARE(spies[QStringLiteral("maskDragMoved")].first().at(0).toPoint(),
                 mask->mapToGlobal(centre + QPoint(0, 60)));
        QVERIFY(QGuiApplication::overrideCursor());
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::DragMoveCursor);
        // Once the drag runs, each move is reported: one from the start and one from here make 2.
        sendMouse(mask, QEvent::MouseMove, centre + QPoint(0, 70), Qt::NoButton, Qt::LeftButton);
        QCOMPARE(spies[QStringLiteral("maskDragMoved")].count(), 2);
        sendMouse(mask, QEvent::MouseButtonRelease, centre + QPoint(0, 70), Qt::LeftButton, Qt::NoButton);
        QCOMPARE(spies[QStringLiteral("maskDragEnded")].count(), 1);
        QCOMPARE(spies[QStringLiteral("maskThumbClicked")].count(), 0);
        // The drag pushed an application-wide override cursor, and the release has to pop it, or
        // it would stay over every window and upset the cursor checks of later tests.
        QVERIFY(!QGuiApplication::overrideCursor());
    }
}

// The windows need not be exposed: icons and tooltips are set without painting, and the press is
// sent straight to the button.
void TestLayerRows::eyeWithoutIconWhenHidden() {
    RowFixture shown(3, true, QColor(), BlendMode::Normal, true);
    RowFixture hidden(3, true, QColor(), BlendMode::Normal, false);
    QVERIFY(!shown.row->eyeButton()->icon().isNull());
    QVERIFY(hidden.row->eyeButton()->icon().isNull());
    QCOMPARE(hidden.row->eyeButton()->toolTip(),
             QStringLiteral("Show layer (hold and sweep to toggle a run of layers)"));
    // The lock buttons always carry one of their icons.
    QVERIFY(!hidden.row->lockButton()->icon().isNull());
    QVERIFY(!hidden.row->alphaLockButton()->icon().isNull());
    // A press shows it again and says so.
    QSignalSpy visibility(hidden.row, &LayerItemWidget::visibilityChanged);
    // A press without a release is enough, as the eye toggles on the press.
    sendMouse(hidden.row->eyeButton(), QEvent::MouseButtonPress, QPoint(10, 10), Qt::LeftButton,
              Qt::LeftButton);
    QVERIFY(!hidden.row->eyeButton()->icon().isNull());
    QCOMPARE(visibility.count(), 1);
    QCOMPARE(visibility.first().at(1).toBool(), true);
}

// The typed text is trimmed before it is compared with the current name. " Layer " becomes "Layer"
// and counts as unchanged, while " New " is committed as "New".
void TestLayerRows::rename_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("committed"); // empty: nothing emitted
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("only blanks") << QStringLiteral("   ") << QString();
    QTest::newRow("the same name") << QStringLiteral("Layer") << QString();
    QTest::newRow("the same name padded") << QStringLiteral(" Layer ") << QString();
    QTest::newRow("a new name, trimmed") << QStringLiteral(" New ") << QStringLiteral("New");
}

void TestLayerRows::rename() {
    QFETCH(QString, typed);
    QFETCH(QString, committed);
    RowFixture f;
    QVERIFY(f.exposed);
    QSignalSpy named(f.row, &LayerItemWidget::nameChanged);
    // Called directly, since a double click on the name merely emits renameRequested and leaves it
    // to the receiver to start the editor.
    f.row->beginRename();
    // Page 0 of the stack is the label and page 1 the editor.
    QCOMPARE(f.row->nameStack()->currentIndex(), 1);
    QCOMPARE(f.row->nameEditor()->text(), QStringLiteral("Layer"));
    // The editor takes the focus with everything selected on the next turn of the loop.
    QTRY_VERIFY(f.row->nameEditor()->hasFocus());
    QCOMPARE(f.row->nameEditor()->selectedText(), QStringLiteral("Layer"));
    f.row->nameEditor()->setText(typed);
    // Return commits and goes back to page 0. Hiding the editor also takes its focus away, which
    // is a second reason to finish; the count of 1 below shows that it finishes once.
    QTest::keyClick(f.row->nameEditor(), Qt::Key_Return);
    QCOMPARE(f.row->nameStack()->currentIndex(), 0);
    // Losing the focus afterwards finishes nothing a second time.
    f.row->nameEditor()->clearFocus();
    if (committed.isEmpty()) {
        QCOMPARE(named.count(), 0);
        QCOMPARE(f.row->name(), QStringLiteral("Layer"));
    } else {
        QCOMPARE(named.count(), 1);
        QCOMPARE(named.first().at(0).toInt(), 3);
        QCOMPARE(named.first().at(1).toString(), committed);
        QCOMPARE(f.row->name(), committed);
        QCOMPARE(f.row->nameLabel()->text(), committed);
    }
}

void TestLayerRows::longNamesElide() {
    RowFixture f;
    QVERIFY(f.exposed);
    const QString longName = QString(60, QLatin1Char('W'));
    auto* row = new LayerItemWidget(2, longName, true, false, false, false, false, false, true,
                                    BlendMode::Normal, QColor(), f.host.get());
    row->setGeometry(0, 0, 220, 32);
    // A child added to a parent already on screen stays hidden until it is shown, and the layout
    // that gives the label its width needs it visible.
    row->show();
    // Waits for the layout to run. Before that the label's width means nothing for the elision.
    QTRY_VERIFY(row->nameLabel()->width() > 20);
    QLabel* label = row->nameLabel();
    QVERIFY(label->text().endsWith(QChar(0x2026)));
    QVERIFY(label->text().size() < longName.size());
    // The full name stays within reach as the tooltip while the label shows the cut one.
    QCOMPARE(label->toolTip(), longName);
    QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) <= label->width());
    // However narrow the label, the name is cut to no less than 10 pixels.
    label->setMinimumWidth(0);
    label->resize(3, label->height());
    // Called by hand so the check doesn't depend on a resize event. The label is 3 wide, below the
    // floor, so the text must equal what a width of 10 gives.
    row->elideName();
    QCOMPARE(label->text(), label->fontMetrics().elidedText(longName, Qt::ElideRight, 10));
}

// The name's style is empty unless the label is light. The caption has an opacity of 0.65 for
// Normal and 1 for other modes, in black on a light label and white otherwise. The invalid colour,
// meaning no label, is treated like a dark one.
void TestLayerRows::lightLabelTurnsTextDark_data() {
    QTest::addColumn<QColor>("label");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("nameStyle");
    QTest::addColumn<QString>("captionStyle");
    QTest::addColumn<QColor>("shadow");
    // The shadow is the opposite of the text: light behind black text, dark behind light text.
    const QColor white(255, 255, 255, 180), black(0, 0, 0, 200);
    QTest::newRow("no label, Normal") << QColor() << int(BlendMode::Normal) << QString()
                                      << QStringLiteral("color: rgba(255,255,255,0.65);") << black;
    QTest::newRow("dark label, Multiply") << QColor(20, 20, 20) << int(BlendMode::Multiply) << QString()
                                          << QStringLiteral("color: rgba(255,255,255,1);") << black;
    // "White" of the label table: luma 0.878.
    QTest::newRow("light label, Normal")
        << QColor(224, 224, 224) << int(BlendMode::Normal) << QStringLiteral("color: #000;")
        << QStringLiteral("color: rgba(0,0,0,0.65);") << white;
    QTest::newRow("light label, Screen")
        << QColor(224, 224, 224) << int(BlendMode::Screen) << QStringLiteral("color: #000;")
        << QStringLiteral("color: rgba(0,0,0,1);") << white;
    // "Yellow" (200, 184, 48): luma 0.720, light; "Green" (80, 152, 80): 0.480, not.
    QTest::newRow("yellow label") << QColor(200, 184, 48) << int(BlendMode::Normal)
                                  << QStringLiteral("color: #000;")
                                  << QStringLiteral("color: rgba(0,0,0,0.65);") << white;
    QTest::newRow("green label") << QColor(80, 152, 80) << int(BlendMode::Normal) << QString()
                                 << QStringLiteral("color: rgba(255,255,255,0.65);") << black;
}

void TestLayerRows::lightLabelTurnsTextDark() {
    QFETCH(QColor, label);
    QFETCH(int, mode);
    QFETCH(QString, nameStyle);
    QFETCH(QString, captionStyle);
    QFETCH(QColor, shadow);
    RowFixture f(3, false, label, BlendMode(mode));
    QCOMPARE(f.row->nameLabel()->styleSheet(), nameStyle);
    QCOMPARE(f.row->blendLabel()->styleSheet(), captionStyle);
    QCOMPARE(f.row->blendLabel()->text(), QString::fromLatin1(blendModeName(BlendMode(mode))));
    // Each label needs an effect object of its own, because a graphics effect can be installed on
    // one widget at a time and sharing it would strip the first label.
    for (QLabel* l : {f.row->nameLabel(), f.row->blendLabel()}) {
        auto* effect = qobject_cast<QGraphicsDropShadowEffect*>(l->graphicsEffect());
        QVERIFY(effect);
        QCOMPARE(effect->color(), shadow);
        QCOMPARE(effect->blurRadius(), 2.5);
        QCOMPARE(effect->offset(), QPointF(0, 1));
    }
    // A pass-through group says so at full strength.
    f.row->setIsGroup(true);
    f.row->setPassThrough(true);
    // The test refreshes the caption itself after the two setters, so it doesn't rely on them
    // doing so.
    f.row->updateBlendLabel();
    QCOMPARE(f.row->blendLabel()->text(), QStringLiteral("Pass Through"));
    // The check is on the end of the style, so it holds for black and white text alike: ",1);" is
    // full strength, where Normal would end in ",0.65);".
    QVERIFY(f.row->blendLabel()->styleSheet().endsWith(QStringLiteral(",1);")));
}

void TestLayerRows::decorationsOverTheRow() {
    // rgb() gives an opaque value, which is the form pixel() returns for an RGB32 image, so the
    // two can be compared directly.
    const QRgb accent = RowDecorOverlay::accent().rgb();
    auto host = std::make_unique<QWidget>();
    auto* row = new LayerItemWidget(2, QStringLiteral("Clipped"), true, false, false, true, true, true, true,
                                    BlendMode::Normal, QColor(), host.get());
    row->setGeometry(0, 0, 240, 32);
    row->setClipped(true);
    host->resize(240, 32);
    host->show();
    QVERIFY(QTest::qWaitForWindowExposed(host.get()));
    // The mask is the edit target of the active row: it has the accent border, the pixels not.
    QCOMPARE(row->maskThumbnail()->styleSheet(), QStringLiteral("border:2px solid #e6b480;"));
    QCOMPARE(row->layerThumbnail()->styleSheet(), QStringLiteral("border:1px solid #444;"));
    QCOMPARE(row->layout()->contentsMargins().left(), 14);
    // grab() renders the host with its children, overlay included. The coordinates below are
    // widget coordinates, so they hold at a device pixel ratio of 1.
    QImage shot = host->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The outline runs from (0, 0) to (width - 2, height - 2).
    QCOMPARE(shot.pixel(120, 0), accent);
    QCOMPARE(shot.pixel(238, 10), accent);
    QCOMPARE(shot.pixel(120, 30), accent);
    QVERIFY(shot.pixel(239, 10) != accent);
    // The arrow's stem, antialiased, at x 3 between c - 4 and c + 4 (c = 16); nothing of it
    // above or below.
    auto near = [](QRgb a, QRgb b) {
        // Sums the differences of the three channels, to allow for blending. (230, 180, 128)
        // against (200, 150, 100) gives 30 + 30 + 28 = 88 and is near; with 190 for the red it is
        // 98 and isn't.
        return qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b)) < 90;
    };
    // An antialiased line at a whole coordinate can spread over the two pixel columns beside it,
    // so either may hold the colour.
    QVERIFY(near(shot.pixel(3, 16), accent) || near(shot.pixel(2, 16), accent));
    QVERIFY(!near(shot.pixel(3, 24), accent) && !near(shot.pixel(2, 24), accent));
    // Shows that the last line is free of the accent before the hover, so the band found there
    // below must come from the hover.
    QVERIFY(shot.pixel(120, 31) != accent);
    row->setClipHover(true);
    shot = host->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The hover band covers the bottom three lines, 29 to 31. The gesture table presses at the
    // first of these.
    for (int y = 29; y < 32; ++y)
        QCOMPARE(shot.pixel(120, y), accent);
    row->setClipHover(false);
    QVERIFY(!QGuiApplication::overrideCursor());
    // An active row without a mask has no accent border on its thumbnail.
    auto* plain = new LayerItemWidget(1, QStringLiteral("Plain"), true, false, false, true, false, false,
                                      true, BlendMode::Normal, QColor(), host.get());
    QCOMPARE(plain->layerThumbnail()->styleSheet(), QStringLiteral("border:1px solid #444;"));
}

// Override cursors form an application-wide stack that doesn't know who pushed an entry. A row
// destroyed in the middle of a gesture gets no release or leave event, so its destruction has to
// pop what it pushed.
void TestLayerRows::noCursorOutlivesTheRow() {
    {
        // Mid-hover: Alt held over the clip zone.
        RowFixture f;
        QVERIFY(f.exposed);
        sendMouse(f.row->layerThumbnail(), QEvent::MouseMove, QPoint(10, 30), Qt::NoButton, Qt::NoButton,
                  Qt::AltModifier);
        QVERIFY(f.row->clipHover());
        QVERIFY(QGuiApplication::overrideCursor());
        // Moving on within the zone pushes no second cursor.
        sendMouse(f.row->layerThumbnail(), QEvent::MouseMove, QPoint(14, 29), Qt::NoButton, Qt::NoButton,
                  Qt::AltModifier);
        delete f.row;
        QVERIFY(!QGuiApplication::overrideCursor());
    }
    {
        // Mid-drag of the mask, the clip hover on as well.
        RowFixture f;
        QVERIFY(f.exposed);
        QLabel* mask = f.row->maskThumbnail();
        sendMouse(mask, QEvent::MouseButtonPress, QPoint(16, 10), Qt::LeftButton, Qt::LeftButton);
        // One move does two things: it goes 20 pixels from the press and reaches the bottom edge
        // with Alt held. Both states have to be undone when the row goes.
        sendMouse(mask, QEvent::MouseMove, QPoint(16, 30), Qt::NoButton, Qt::LeftButton, Qt::AltModifier);
        QVERIFY(f.row->clipHover());
        delete f.row;
        QVERIFY(!QGuiApplication::overrideCursor());
    }
}

void TestLayerRows::indentAndGroupButton() {
    RowFixture f;
    f.row->setDepth(2);
    // Two levels of depth give a left margin of 25, and clipping adds 13, for 38 below. The
    // clipped row at depth 0 in decorationsOverTheRow() has 14, which is 1 + 13, so each level is
    // worth 12.
    QCOMPARE(f.row->layout()->contentsMargins(), QMargins(25, 0, 1, 0));
    f.row->setClipped(true);
    QCOMPARE(f.row->layout()->contentsMargins().left(), 38);
    // isHidden() asks about the button's own flag, where isVisible() would also depend on its
    // ancestors being shown.
    QVERIFY(f.row->expandButton()->isHidden());
    f.row->setIsGroup(true);
    f.row->setGroupOpen(false);
    QVERIFY(!f.row->expandButton()->isHidden());
    QCOMPARE(f.row->expandButton()->text(), QStringLiteral(">"));
    QCOMPARE(f.row->expandButton()->toolTip(), QStringLiteral("Expand group"));
    QSignalSpy toggle(f.row, &LayerItemWidget::groupToggleRequested);
    QTest::mouseClick(f.row->expandButton(), Qt::LeftButton);
    QCOMPARE(toggle.count(), 1);
    // The lock buttons report their new state and the name dims while locked.
    QSignalSpy lock(f.row, &LayerItemWidget::lockChanged);
    QTest::mouseClick(f.row->lockButton(), Qt::LeftButton);
    QCOMPARE(lock.count(), 1);
    // The second argument is the new state, so the first click on an unlocked row reports true.
    QCOMPARE(lock.first().at(1).toBool(), true);
    // Looks for a part of the style, so other rules may stand beside the dimmed colour.
    QVERIFY(f.row->nameLabel()->styleSheet().contains(QStringLiteral("color: #888;")));
    QCOMPARE(f.row->lockButton()->toolTip(), QStringLiteral("Unlock layer"));
    QSignalSpy alphaLock(f.row, &LayerItemWidget::alphaLockChanged);
    QTest::mouseClick(f.row->alphaLockButton(), Qt::LeftButton);
    QCOMPARE(alphaLock.count(), 1);
    QVERIFY(f.row->alphaLockButton()->toolTip().contains(QStringLiteral("already-painted")));
}

// Supplies main(), which creates the QApplication before the test object, as the widgets need one.
QTEST_MAIN(TestLayerRows)
#include "test_layer_rows.moc"
