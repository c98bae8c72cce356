// The panels that sit beside the painting to edit it: the modifier panel hosting an editor (its
// size, borders, hosting and closing) and the tiling panel's dim slider, on a plain widget
// standing in for the canvas (offscreen platform). Also the base's return to place on showing.
#include "support/test_settings.h"
#include "ui/overlays/modifier_panel_content.h"
#include "ui/overlays/overlay_manager.h"
#include "ui/overlays/overlay_modifier_panel.h"
#include "ui/overlays/overlay_seamless_panel.h"
#include "ui/widgets/content_scroll_area.h"

#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QtTest>

#include <memory>

using namespace vesk;

namespace {

// Settings key of the panel's stored size. Tests write it before a panel is built, and a resize by
// a border puts the new size there.
const QString kSizeKey = QStringLiteral("overlay/modifierPanelSize");

// A new QSettings on each call, returned by value. Instances on the same store within one process
// share their data, so a value set through a temporary here is seen at once by the panel's own
// settings object.
QSettings appStore() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Quorrin Studios"),
                     QStringLiteral("Vesk Paint"));
}

// An editor of the hosting contract that counts what the host asks of it.
class CountingEditor : public QWidget, public ModifierPanelContent {
public:
    // Takes no parent: the panel that hosts the editor takes it into its own widget tree, which
    // then owns it. The hint is injected so that a test can decide how much room the editor asks
    // for.
    explicit CountingEditor(QSize hint = QSize(300, 200)) : hint_(hint) {}
    QSize sizeHint() const override { return hint_; }
    // Kept tiny so that the editor itself sets no lower limit; the floor of 240 x 120 the tests
    // see is then the panel's own.
    QSize minimumSizeHint() const override { return QSize(10, 10); }
    // No layer stands behind this editor, so the tests exercise hosting without a document.
    std::shared_ptr<Layer> state() const override { return nullptr; }
    void flush() override { ++flushes; }
    void syncFromLayer() override { ++syncs; }
    // Overrides the contract's virtual close and hides QWidget::close, which is not virtual. A
    // call through a QWidget pointer would therefore close the widget without being counted. The
    // editor neither hides nor deletes itself, so whatever happens to it afterwards is the host's
    // doing.
    bool close() override {
        ++closes;
        return false;
    }
    int flushes = 0;
    int closes = 0;
    int syncs = 0;

private:
    QSize hint_;
};

// The least a panel can be: a fixed size and no content. It serves as an obstacle for placement
// and as the yardstick for the common context menu.
class PlainPanel : public OverlayPanel {
public:
    // The key doubles as the title, which is why its hide entry reads "Hide plain" for the key
    // "plain".
    PlainPanel(const QString& key, QWidget* parent, QSize size) : OverlayPanel(key, key, parent) {
        resize(size);
    }
};

// A mouse event with an explicit global position: while a border is dragged the panel moves
// under the pointer, so the local point alone would not say where the pointer is.
void sendAt(QWidget* w, QEvent::Type type, QPoint local, QPoint global, Qt::MouseButton button,
            Qt::MouseButtons buttons) {
    // The local point also fills the scene position. sendEvent delivers synchronously, so the
    // panel's geometry can be read on the next line.
    QMouseEvent e(type, QPointF(local), QPointF(local), QPointF(global), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Press at a point of the panel, move by delta, release.
void dragBy(QWidget* panel, QPoint from, QPoint delta) {
    // Mapped before the press. Once the panel has moved or grown, mapping the same local point
    // again would add that shift to the pointer's path.
    const QPoint global = panel->mapToGlobal(from);
    sendAt(panel, QEvent::MouseButtonPress, from, global, Qt::LeftButton, Qt::LeftButton);
    // A move changes no button, so the button is NoButton while the held ones still list the left.
    // The release below is the reverse: it names the left button and lists none as held, because
    // the list is the state after the event.
    sendAt(panel, QEvent::MouseMove, from + delta, global + delta, Qt::NoButton, Qt::LeftButton);
    sendAt(panel, QEvent::MouseButtonRelease, from + delta, global + delta, Qt::LeftButton, Qt::NoButton);
}

// Names a spot on the panel, 2 px inside its edges so that it falls on a border. On a 300 x 200
// panel "right" is (298, 100) and "bottom-right" is (298, 198).
QPoint pointOn(const QWidget* panel, const QString& where) {
    const int w = panel->width();
    const int h = panel->height();
    if (where == QStringLiteral("right"))
        return QPoint(w - 2, h / 2);
    if (where == QStringLiteral("top"))
        return QPoint(w / 2, 2);
    if (where == QStringLiteral("bottom"))
        return QPoint(w / 2, h - 2);
    if (where == QStringLiteral("top-right"))
        return QPoint(w - 2, 2);
    if (where == QStringLiteral("bottom-right"))
        return QPoint(w - 2, h - 2);
    // As low as the bottom border, but x 10 lies within the 18 px left margin, where the grip
    // takes precedence over resizing.
    if (where == QStringLiteral("grip-bottom"))
        return QPoint(10, h - 2);
    // Any other name, such as "inside", means the centre.
    return QPoint(w / 2, h / 2);
}

// A canvas stand-in of a given size with a shown modifier panel on it, free in the middle.
struct ModifierFixture {
    // The panel is built after the canvas is shown, and Qt leaves such a child hidden until it is
    // shown itself. A size meant to be restored has to be in the store before this runs.
    explicit ModifierFixture(QSize canvasSize = QSize(800, 600)) {
        canvas.resize(canvasSize);
        canvas.show();
        panel = new OverlayModifierPanel(QStringLiteral("modifier"), &canvas);
    }
    QWidget canvas;
    // Owned by the canvas as its child, so the fixture does not delete it.
    OverlayModifierPanel* panel = nullptr;
};

} // namespace

class TestOverlayEditors : public QObject {
    Q_OBJECT
private slots:
    // Runs before each data row, not just once per test. Without a fresh store the row that drags
    // the panel to 240 px would leave that width behind, and the next row's check for more than
    // 300 px would fail.
    void init() { store_ = std::make_unique<test::ScopedSettingsStore>(); }
    void cleanup() { store_.reset(); }

    void modifierPanelFrame();
    void savedSizeTakenFromMinimum_data();
    void savedSizeTakenFromMinimum();
    void sizedToContent_data();
    void sizedToContent();
    void bordersResizeAndGripMoves_data();
    void bordersResizeAndGripMoves();
    void hoverCursorsFollowBorders_data();
    void hoverCursorsFollowBorders();
    void resizedSizeStoredAndForgottenByDoubleClick();
    void rehostingSameEditorOnlyRetitles();
    void closeButtonFlushesClosesOnceThenSignals();
    void anotherEditorReplacesTheFirst();
    void plainWidgetHostedAndDeleted();
    void shownPanelReturnsToItsOwnPlace();

    void tilingSliderReportsUserChanges();
    void tilingShownOnlyWhileActive_data();
    void tilingShownOnlyWhileActive();
    void tilingMenuHoldsOnlyCommonEntries();

private:
    std::unique_ptr<test::ScopedSettingsStore> store_;
};

void TestOverlayEditors::modifierPanelFrame() {
    ModifierFixture f;
    OverlayModifierPanel* p = f.panel;
    QCOMPARE(p->title, QStringLiteral("Properties"));
    // Being constructed does not show the panel; hosting content does.
    QVERIFY(!p->isVisible());
    QVERIFY(p->titleLabel()->font().bold());
    QCOMPARE(p->closeButton()->text(), QStringLiteral("x"));
    QCOMPARE(p->closeButton()->size(), QSize(18, 18));
    // Clicking the button must not take the keyboard focus away from the canvas.
    QCOMPARE(p->closeButton()->focusPolicy(), Qt::NoFocus);
    QCOMPARE(p->closeButton()->toolTip(), QStringLiteral("Close (the changes are already applied)"));
    // The qualification is needed because OverlayPanel has a data member called layout that hides
    // the function of QWidget. The left margin of 18 leaves the strip in which the grip is
    // pressed.
    QCOMPARE(p->QWidget::layout()->contentsMargins(), QMargins(18, 5, 8, 8));
    QCOMPARE(p->scrollArea()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(p->scrollArea()->frameShape(), QFrame::NoFrame);
    // Without tracking Qt sends moves only while a button is down, and the border cursors could
    // not follow a hovering pointer.
    QVERIFY(p->hasMouseTracking());
}

void TestOverlayEditors::savedSizeTakenFromMinimum_data() {
    QTest::addColumn<QSize>("saved");
    QTest::addColumn<QSize>("custom");
    // Equal to a default-constructed QSize, for which isValid() is false.
    const QSize none(-1, -1);
    // One side below the minimum discards the whole size; it is not raised to fit. Here 300 would
    // be high enough, but 200 is under 240.
    QTest::newRow("too narrow") << QSize(200, 300) << none;
    // One pixel under the limit of 120, the counterpart of the row below that sits exactly on it.
    QTest::newRow("too low") << QSize(500, 119) << none;
    QTest::newRow("the least taken") << QSize(240, 120) << QSize(240, 120);
    QTest::newRow("larger taken") << QSize(420, 310) << QSize(420, 310);
}

void TestOverlayEditors::savedSizeTakenFromMinimum() {
    QFETCH(QSize, saved);
    QFETCH(QSize, custom);
    // Stored before the fixture is made, and no content is set afterwards: the custom size must
    // already be known from construction.
    appStore().setValue(kSizeKey, saved);
    ModifierFixture f;
    QCOMPARE(f.panel->customSize(), custom);
}

void TestOverlayEditors::sizedToContent_data() {
    QTest::addColumn<QSize>("canvas");
    QTest::addColumn<QSize>("panelHint"); // what the panel asks for around its editor
    QTest::addColumn<QSize>("custom");    // stored before the panel is made; invalid for none
    QTest::addColumn<QSize>("expected");
    const QSize none(-1, -1);
    // The cap is the canvas less 24 px each way, here 476 x 276. The width of 400 fits, the height
    // of 600 is cut to 276.
    QTest::newRow("hint capped by the canvas")
        << QSize(500, 300) << QSize(400, 600) << none << QSize(400, 276);
    // Both sides are under the floor, so 150 becomes 240 and 60 becomes 120.
    QTest::newRow("small hint raised to the floor")
        << QSize(800, 600) << QSize(150, 60) << none << QSize(240, 120);
    // A stored size wins even where it is smaller than what the editor asks for.
    QTest::newRow("custom size over the hint")
        << QSize(800, 600) << QSize(400, 600) << QSize(300, 200) << QSize(300, 200);
    // The cap holds for a stored size too: 600 x 400 becomes 476 x 276.
    QTest::newRow("custom size capped")
        << QSize(500, 300) << QSize(260, 140) << QSize(600, 400) << QSize(476, 276);
    // The floor is applied after the cap. The canvas allows 176 x 76, which is then raised to 240
    // x 120, so the panel ends up larger than its canvas.
    QTest::newRow("tiny canvas keeps the floor")
        << QSize(200, 100) << QSize(400, 600) << none << QSize(240, 120);
}

void TestOverlayEditors::sizedToContent() {
    QFETCH(QSize, canvas);
    QFETCH(QSize, panelHint);
    QFETCH(QSize, custom);
    QFETCH(QSize, expected);
    // The rows without a custom size leave the key absent instead of storing an invalid size.
    if (custom.isValid())
        appStore().setValue(kSizeKey, custom);
    // What the header, the margins and the scroll bar add around an editor.
    QSize overhead;
    {
        // A throwaway panel measures the overhead, which depends on the font and style in use. It
        // reads sizeHint() and not size(), because the size has already been through the cap, the
        // floor and any stored value.
        ModifierFixture probe(QSize(2000, 2000));
        probe.panel->setContent(new CountingEditor(QSize(500, 500)), QStringLiteral("Editor"));
        overhead = probe.panel->sizeHint() - QSize(500, 500);
    }
    ModifierFixture f(canvas);
    // With the overhead taken off here and added again by the panel, the panel as a whole asks for
    // exactly panelHint.
    f.panel->setContent(new CountingEditor(panelHint - overhead), QStringLiteral("Editor"));
    QVERIFY(f.panel->isVisible());
    QCOMPARE(f.panel->size(), expected);
}

void TestOverlayEditors::bordersResizeAndGripMoves_data() {
    QTest::addColumn<QString>("where");
    QTest::addColumn<QPoint>("delta");
    // The rectangle merely carries four numbers. Its constructor takes width and height last, so
    // the change to the right is read back with width() and that to the bottom with height().
    QTest::addColumn<QRect>("change"); // added to the geometry's left, top, right and bottom
    QTest::addColumn<bool>("dragsPanel");
    // The change stays empty because the clamped result depends on the starting width; the test
    // body checks this row separately.
    QTest::newRow("right border far left stops at 240") << "right" << QPoint(-500, 0) << QRect() << false;
    // The 9 px of vertical movement must have no effect, since a side border changes one
    // dimension.
    QTest::newRow("right border out") << "right" << QPoint(60, 9) << QRect(0, 0, 60, 0) << false;
    // The top edge moves while the bottom edge stays, so the panel gains 50 px in height and does
    // not shift.
    QTest::newRow("top border up grows upward") << "top" << QPoint(5, -50) << QRect(0, -50, 0, 0) << false;
    QTest::newRow("bottom border down") << "bottom" << QPoint(0, 40) << QRect(0, 0, 0, 40) << false;
    QTest::newRow("top-right corner both") << "top-right" << QPoint(30, -20) << QRect(0, -20, 30, 0) << false;
    // The same height as the bottom border, yet the panel moves as a whole and keeps its size.
    QTest::newRow("bottom at x 10 is the grip") << "grip-bottom" << QPoint(-40, -30) << QRect() << true;
}

void TestOverlayEditors::bordersResizeAndGripMoves() {
    QFETCH(QString, where);
    QFETCH(QPoint, delta);
    QFETCH(QRect, change);
    QFETCH(bool, dragsPanel);
    ModifierFixture f;
    OverlayModifierPanel* p = f.panel;
    p->setContent(new CountingEditor(QSize(300, 200)), QStringLiteral("Editor"));
    const QRect before = p->geometry();
    // The hint of 300 plus the overhead. It also guarantees that the row stopping at 240 really
    // has to shrink.
    QVERIFY(before.width() > 300);
    const QPoint from = pointOn(p, where);
    const QPoint global = p->mapToGlobal(from);
    sendAt(p, QEvent::MouseButtonPress, from, global, Qt::LeftButton, Qt::LeftButton);
    sendAt(p, QEvent::MouseMove, from + delta, global + delta, Qt::NoButton, Qt::LeftButton);
    // Asked while the button is still down. A border being resized does not count as dragging the
    // panel; the grip does.
    QCOMPARE(p->isDragging(), dragsPanel);
    // Taken before the release, so that the comparisons below see the effect of the move alone.
    const QRect during = p->geometry();
    sendAt(p, QEvent::MouseButtonRelease, from + delta, global + delta, Qt::LeftButton, Qt::NoButton);

    if (dragsPanel) {
        QCOMPARE(during.size(), before.size());
        QCOMPARE(during.topLeft(), before.topLeft() + delta);
        // Moving the panel is not resizing it, so no custom size comes into being.
        QVERIFY(!p->customSize().isValid());
        return;
    }
    // Moving 500 px left would take the width below zero; it stops at 240 while the left edge and
    // the height stay put.
    if (QTest::currentDataTag() == QByteArray("right border far left stops at 240")) {
        QCOMPARE(during.width(), 240);
        QCOMPARE(during.left(), before.left());
        QCOMPARE(during.height(), before.height());
    } else {
        // Built from two corners because QRect's right() and bottom() are inclusive; adding the
        // change to them keeps the off-by-one out of the sum. For the top row the top falls by 50
        // and the bottom is unchanged, which makes the height 50 larger.
        const QRect expected(QPoint(before.left() + change.left(), before.top() + change.top()),
                             QPoint(before.right() + change.width(), before.bottom() + change.height()));
        QCOMPARE(during, expected);
    }
    // After the release the custom size equals the size reached during the drag.
    QCOMPARE(p->customSize(), during.size());
}

void TestOverlayEditors::hoverCursorsFollowBorders_data() {
    QTest::addColumn<QString>("where");
    // Cursor shapes travel as int, so the column needs no registered enum type.
    QTest::addColumn<int>("cursor");
    QTest::newRow("top-right rises") << "top-right" << int(Qt::SizeBDiagCursor);
    QTest::newRow("bottom-right falls") << "bottom-right" << int(Qt::SizeFDiagCursor);
    QTest::newRow("right") << "right" << int(Qt::SizeHorCursor);
    QTest::newRow("top") << "top" << int(Qt::SizeVerCursor);
    QTest::newRow("bottom") << "bottom" << int(Qt::SizeVerCursor);
    // The centre is covered by the editor, but the event is sent straight to the panel and no hit
    // test takes place.
    QTest::newRow("inside") << "inside" << int(Qt::ArrowCursor);
    QTest::newRow("grip strip") << "grip-bottom" << int(Qt::ArrowCursor);
}

void TestOverlayEditors::hoverCursorsFollowBorders() {
    QFETCH(QString, where);
    QFETCH(int, cursor);
    ModifierFixture f;
    OverlayModifierPanel* p = f.panel;
    p->setContent(new CountingEditor, QStringLiteral("Editor"));
    // Away first, so the arrow row proves a change back as well.
    const QPoint away = where == QStringLiteral("right") ? pointOn(p, "top") : pointOn(p, "right");
    // No button is held, so this is a hover and not a resize.
    sendAt(p, QEvent::MouseMove, away, p->mapToGlobal(away), Qt::NoButton, Qt::NoButton);
    const QPoint at = pointOn(p, where);
    sendAt(p, QEvent::MouseMove, at, p->mapToGlobal(at), Qt::NoButton, Qt::NoButton);
    QCOMPARE(int(p->cursor().shape()), cursor);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(p, &leave);
    // The attribute is tested and not the shape: an arrow could be either set on the panel or
    // inherited from the canvas, and leaving has to remove the panel's own cursor.
    QVERIFY(!p->testAttribute(Qt::WA_SetCursor));
}

void TestOverlayEditors::resizedSizeStoredAndForgottenByDoubleClick() {
    ModifierFixture f;
    OverlayModifierPanel* p = f.panel;
    p->setContent(new CountingEditor(QSize(300, 200)), QStringLiteral("Editor"));
    // The size that follows from the editor alone, to which the double click at the end must
    // return.
    const QSize natural = p->size();
    // The corner changes both dimensions in one drag.
    dragBy(p, pointOn(p, "bottom-right"), QPoint(50, 40));
    QCOMPARE(p->size(), natural + QSize(50, 40));
    // Read through a separate settings object, so the size must have been stored by the time of
    // the release.
    QCOMPARE(appStore().value(kSizeKey).toSize(), natural + QSize(50, 40));

    // A double click inside the content is nothing special.
    const QPoint inside = pointOn(p, "inside");
    sendAt(p, QEvent::MouseButtonDblClick, inside, p->mapToGlobal(inside), Qt::LeftButton, Qt::LeftButton);
    QCOMPARE(p->size(), natural + QSize(50, 40));
    QVERIFY(appStore().contains(kSizeKey));

    // The stored size comes back with the next panel ...
    {
        // A second canvas and panel while the first still exist; the size can reach them only
        // through the store.
        ModifierFixture next;
        next.panel->setContent(new CountingEditor(QSize(300, 200)), QStringLiteral("Editor"));
        QCOMPARE(next.panel->size(), natural + QSize(50, 40));
    }
    // ... until a double click on a border returns to the editor's own size.
    const QPoint border = pointOn(p, "right");
    sendAt(p, QEvent::MouseButtonDblClick, border, p->mapToGlobal(border), Qt::LeftButton, Qt::LeftButton);
    // The reset has three parts: the live size, the custom size and the stored key. Were the key
    // left behind, the next panel would come up in the old size.
    QCOMPARE(p->size(), natural);
    QVERIFY(!p->customSize().isValid());
    QVERIFY(!appStore().contains(kSizeKey));
}

// Setting the editor that is already hosted must not run the replacement path, which would flush,
// close and delete the very widget being shown.
void TestOverlayEditors::rehostingSameEditorOnlyRetitles() {
    ModifierFixture f;
    auto* editor = new CountingEditor;
    f.panel->setContent(editor, QStringLiteral("Blur"));
    QCOMPARE(f.panel->titleLabel()->text(), QStringLiteral("Blur"));
    f.panel->setContent(editor, QStringLiteral("Blur 2"));
    QCOMPARE(f.panel->titleLabel()->text(), QStringLiteral("Blur 2"));
    QCOMPARE(f.panel->content(), editor);
    QCOMPARE(editor->flushes, 0);
    QCOMPARE(editor->closes, 0);
    QVERIFY(f.panel->isVisible());
    QVERIFY(editor->isVisible());
}

void TestOverlayEditors::closeButtonFlushesClosesOnceThenSignals() {
    ModifierFixture f;
    OverlayModifierPanel* p = f.panel;
    // QPointer becomes null when the widget is deleted, which makes the moment of deletion
    // visible.
    QPointer<CountingEditor> editor = new CountingEditor;
    p->setContent(editor, QStringLiteral("Blur"));
    // The starting values all differ from the expected ones, so the checks fail if the slot does
    // not run.
    int flushesAtSignal = -1;
    int closesAtSignal = -1;
    bool hostedAtSignal = true;
    bool visibleAtSignal = true;
    QSignalSpy closed(p, &OverlayModifierPanel::closed);
    // The state is sampled inside the signal because the order matters: a listener must find the
    // editor flushed and closed, the panel empty and the panel hidden.
    connect(p, &OverlayModifierPanel::closed, this, [&] {
        flushesAtSignal = editor ? editor->flushes : -1;
        closesAtSignal = editor ? editor->closes : -1;
        hostedAtSignal = p->content() != nullptr;
        visibleAtSignal = p->isVisible();
    });
    QTest::mouseClick(p->closeButton(), Qt::LeftButton);
    QCOMPARE(closed.count(), 1);
    QCOMPARE(flushesAtSignal, 1);
    QCOMPARE(closesAtSignal, 1);
    QVERIFY(!hostedAtSignal);
    QVERIFY(!visibleAtSignal);
    // Deleted after the event, not before.
    QVERIFY(editor);
    // Deferred deletions wait for an event loop that this function does not return to, so they are
    // delivered by hand. The null receiver means every object.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!editor);
    // Nothing hosted: clearing again does nothing.
    p->clearContent();
    QCOMPARE(closed.count(), 1);
}

// Replacing an editor winds the old one down exactly as closing does, but the panel stays visible
// and the new editor is not flushed.
void TestOverlayEditors::anotherEditorReplacesTheFirst() {
    ModifierFixture f;
    QPointer<CountingEditor> first = new CountingEditor;
    auto* second = new CountingEditor;
    f.panel->setContent(first, QStringLiteral("First"));
    f.panel->setContent(second, QStringLiteral("Second"));
    // Still alive right after the swap, which lets its counters be read before the deferred
    // deletion.
    QVERIFY(first);
    QCOMPARE(first->flushes, 1);
    QCOMPARE(first->closes, 1);
    QCOMPARE(f.panel->content(), second);
    QCOMPARE(second->flushes, 0);
    QVERIFY(f.panel->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!first);
    // The second editor sits in the panel's widget tree and outlived the deletion of the first.
    QCOMPARE(second->parentWidget() != nullptr, true);
}

// A QLabel does not implement the hosting contract. The panel has to show, close and delete it
// without asking it to flush.
void TestOverlayEditors::plainWidgetHostedAndDeleted() {
    ModifierFixture f;
    QPointer<QLabel> label = new QLabel(QStringLiteral("Plain"));
    f.panel->setContent(label, QStringLiteral("Plain"));
    QVERIFY(f.panel->isVisible());
    QVERIFY(label->isVisible());
    // Ancestor and not parent, so the check does not depend on how many widgets lie between.
    QVERIFY(f.panel->isAncestorOf(label));
    QSignalSpy closed(f.panel, &OverlayModifierPanel::closed);
    QTest::mouseClick(f.panel->closeButton(), Qt::LeftButton);
    QCOMPARE(closed.count(), 1);
    QVERIFY(!f.panel->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!label);
}

void TestOverlayEditors::shownPanelReturnsToItsOwnPlace() {
    QWidget canvas;
    canvas.resize(800, 600);
    canvas.show();
    OverlayManager manager(&canvas);
    // Added first, so it holds the bottom left corner when the second panel arrives with the same
    // layout.
    auto* obstacle = new PlainPanel(QStringLiteral("obstacle"), &canvas, QSize(300, 60));
    OverlayPanel::OverlayLayout bottomLeft;
    bottomLeft.edge = OverlayPanel::Bottom;
    bottomLeft.along = 0.0f;
    manager.add(obstacle, bottomLeft);
    auto* panel = new OverlaySeamlessPanel(QStringLiteral("seamless"), &canvas);
    manager.add(panel, bottomLeft);
    // Where the layout alone would put the panel, with no regard to its neighbours.
    const QPoint own = panel->geometryFor(panel->layout, panel->size()).topLeft();
    // A precondition: unless the obstacle covers that spot, nothing would be pushed aside and the
    // test would prove nothing.
    QVERIFY(obstacle->geometry().contains(own));

    panel->active = true;
    panel->updateVisibleForMode();
    QVERIFY(panel->isVisible());
    QVERIFY(!panel->geometry().intersects(obstacle->geometry()));
    QCOMPARE(panel->layout, bottomLeft); // pushed aside, the layout kept

    // The obstacle has to be gone before the panel is shown again, since showing is what computes
    // the place anew.
    obstacle->hide();
    panel->hide();
    panel->show();
    QCOMPARE(panel->pos(), own);
}

void TestOverlayEditors::tilingSliderReportsUserChanges() {
    QWidget canvas;
    // Declared after its parent, so it is destroyed first and leaves the list of children. In the
    // reverse order the canvas would delete an object on the stack.
    OverlaySeamlessPanel panel(QStringLiteral("seamless"), &canvas);
    QCOMPARE(panel.title, QStringLiteral("Tiling"));
    QCOMPARE(panel.size(), QSize(206, 34));
    QCOMPARE(panel.slider()->focusPolicy(), Qt::NoFocus);
    QCOMPARE(panel.slider()->toolTip(), QStringLiteral("Darken the surrounding tiles"));
    QCOMPARE(panel.valueLabel()->text(), QStringLiteral("0%"));
    QSignalSpy dim(&panel, &OverlaySeamlessPanel::dimChanged);

    panel.slider()->setValue(37);
    QCOMPARE(panel.valueLabel()->text(), QStringLiteral("37%"));
    QCOMPARE(dim.count(), 1);
    // The slider counts whole percent, the signal carries a fraction: 37 becomes 0.37.
    QCOMPARE(dim.at(0).at(0).toFloat(), 0.37f);

    // The flag marks a change made by the program. The label still follows to 80%, but no signal
    // goes out, so the count stays at 1.
    panel.syncing = true;
    panel.slider()->setValue(80);
    panel.syncing = false;
    QCOMPARE(panel.valueLabel()->text(), QStringLiteral("80%"));
    QCOMPARE(dim.count(), 1);
}

void TestOverlayEditors::tilingShownOnlyWhileActive_data() {
    QTest::addColumn<bool>("active");
    QTest::addColumn<int>("mode");
    // Each value of active is paired with two modes: the expected visibility follows active and
    // the mode makes no difference.
    QTest::newRow("inactive brush") << false << int(OverlayPanel::BrushMode);
    QTest::newRow("inactive lasso paint") << false << int(OverlayPanel::LassoPaintMode);
    QTest::newRow("active brush") << true << int(OverlayPanel::BrushMode);
    QTest::newRow("active lasso paint") << true << int(OverlayPanel::LassoPaintMode);
}

void TestOverlayEditors::tilingShownOnlyWhileActive() {
    QFETCH(bool, active);
    QFETCH(int, mode);
    QWidget canvas;
    canvas.resize(600, 400);
    canvas.show();
    OverlayManager manager(&canvas);
    manager.setMode(uint8_t(mode));
    auto* panel = new OverlaySeamlessPanel(QStringLiteral("seamless"), &canvas);
    OverlayPanel::OverlayLayout top;
    top.edge = OverlayPanel::Top;
    top.along = 0.0f;
    manager.add(panel, top);
    // Both other conditions for being visible hold, so a hidden panel can be put down to the
    // active flag.
    QVERIFY(panel->layout.visible);
    QVERIFY(manager.enabled());
    panel->active = active;
    panel->updateVisibleForMode();
    QCOMPARE(panel->isVisible(), active);
}

void TestOverlayEditors::tilingMenuHoldsOnlyCommonEntries() {
    QWidget canvas;
    auto* panel = new OverlaySeamlessPanel(QStringLiteral("seamless"), &canvas);
    auto* plain = new PlainPanel(QStringLiteral("plain"), &canvas, QSize(100, 40));
    // Takes over the menu it is given and deletes it once the texts are copied. Separators have no
    // text worth comparing and become "-".
    const auto texts = [](QMenu* menu) {
        QStringList out;
        for (QAction* a : menu->actions())
            out << (a->isSeparator() ? QStringLiteral("-") : a->text());
        delete menu;
        return out;
    };
    const QStringList common = texts(plain->buildContextMenu(QPoint(5, 5)));
    // The same entries; only the hide entry names the panel.
    QCOMPARE(texts(panel->buildContextMenu(QPoint(5, 5))),
             (QStringList{QStringLiteral("Snap To"), QStringLiteral("Show For"), QStringLiteral("-"),
                          QStringLiteral("Hide Tiling")}));
    QCOMPARE(common, (QStringList{QStringLiteral("Snap To"), QStringLiteral("Show For"), QStringLiteral("-"),
                                  QStringLiteral("Hide plain")}));
}

// Supplies main with a QApplication, which widgets need. The class is declared in this source
// file, so its moc output is included after it.
QTEST_MAIN(TestOverlayEditors)
#include "test_overlay_editors.moc"
