// The overlay panel base, the manager and the toast, on plain widgets standing in for the
// canvas (offscreen platform).
#include "support/test_settings.h"
#include "ui/overlays/overlay_manager.h"
#include "ui/overlays/overlay_toast.h"

#include <QMenu>
#include <QSettings>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <cmath>

using namespace vesk;
using Layout = OverlayPanel::OverlayLayout;

namespace {

// QSettings can be neither copied nor moved, so returning it by value relies on the object being
// built directly in the caller. Keep this a single return expression. Objects on the same store
// within one process see each other's changes.
QSettings appStore() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Quorrin Studios"),
                     QStringLiteral("Vesk Paint"));
}

// A panel that shows in Brush only by default and glues to its own kind.
class GluePanel : public OverlayPanel {
public:
    // The key doubles as the second base argument, which is why the menu entry of panel "p" reads
    // "Hide p". The size is set here because the tests expect the panel to have its shape before
    // it is added.
    GluePanel(const QString& key, QWidget* parent, QSize size) : OverlayPanel(key, key, parent) {
        resize(size);
    }
    // The cast fails for a null pointer and for a PlainPanel, so both count as not gluable.
    bool canGlueTo(const QObject* other) const override {
        return dynamic_cast<const GluePanel*>(other) != nullptr;
    }
    int defaultModes() const override { return modesByDefault; }
    // A mask with 1 for Brush and 2 for Lasso Paint, so the starting 3 means both. It is handed
    // out by defaultModes() and matters while layout.modes is 0, which is Automatic.
    int modesByDefault = 3;
    QString extraRead;
    // Keeps what was read under the panel's own key, so that a test can tell that this hook ran.
    void loadExtra(QSettings& s) override { extraRead = s.value(key + QStringLiteral("/extra")).toString(); }
};

// A plain panel of the base class's behaviour.
class PlainPanel : public OverlayPanel {
public:
    PlainPanel(const QString& key, QWidget* parent, QSize size) : OverlayPanel(key, key, parent) {
        resize(size);
    }
};

// Only edge and along are set; the other fields keep the defaults of Layout.
Layout docked(int edge, float along) {
    Layout l;
    l.edge = edge;
    l.along = along;
    return l;
}

// Leaves edge at its default. The fractions apply to the room the panel can move in, canvas size
// minus panel size, without a margin.
Layout freeAt(double nx, double ny) {
    Layout l;
    l.nx = nx;
    l.ny = ny;
    return l;
}

// Follows a path such as "Show For/Brush" one label at a time. Labels must match exactly, the last
// of several equal ones wins, and a missing step gives null. The action belongs to the menu, so it
// must not be used after the menu is gone.
QAction* findAction(QMenu* menu, const QString& path) {
    const QStringList parts = path.split(QLatin1Char('/'));
    QMenu* m = menu;
    QAction* found = nullptr;
    for (const QString& part : parts) {
        found = nullptr;
        for (QAction* a : m->actions())
            if (a->text() == part)
                found = a;
        if (!found)
            return nullptr;
        if (found->menu())
            m = found->menu();
    }
    return found;
}

// Both points are in the panel's coordinates as they are before the move, so the panel travels by
// to - from.
void drag(QWidget* panel, QPoint from, QPoint to) {
    QTest::mousePress(panel, Qt::LeftButton, {}, from);
    // Built by hand so that the left button counts as held and the global position is worked out
    // before the panel moves. sendEvent returns only after the panel has handled it, so the
    // release cannot overtake it.
    QMouseEvent move(QEvent::MouseMove, QPointF(to), panel->mapToGlobal(QPointF(to)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(panel, &move);
    // The panel moved under the pointer: the release lands where the pointer now is.
    QTest::mouseRelease(panel, Qt::LeftButton, {}, from);
}

} // namespace

class TestOverlays : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init and cleanup around each test function and also around each data row, so
    // the rows of storedLayouts each get a store object of their own.
    void init() { store_ = std::make_unique<test::ScopedSettingsStore>(); }
    void cleanup() { store_.reset(); }

    void geometryFor_data();
    void geometryFor();
    void layoutFromRect_data();
    void layoutFromRect();
    void layoutFromRectKeepsUndecidedFields();
    void showForMenu();
    void visibilityNeedsEnabledVisibleAndMode();
    void storedLayouts_data();
    void storedLayouts();
    void resetAllAndSetEnabled();
    void overlapAvoidance();
    void boxedInPanelStays();
    void dragOverGluablePanelGlues();
    void dragShowsGhostOnlyForNewShape();
    void resizeRestoresStoredPlaces();
    void panelsForMode();

    void toastStackAndFolding();
    void toastWidths();
    void toastFadesAndHolds();
    void toastDropsMessagesWhenOff();
    void toastQueuedFromWorkerThread();

private:
    std::unique_ptr<test::ScopedSettingsStore> store_;
};

void TestOverlays::geometryFor_data() {
    QTest::addColumn<QSize>("canvas");
    QTest::addColumn<QSize>("panel");
    QTest::addColumn<Layout>("layout");
    QTest::addColumn<QPoint>("topLeft");
    // Docked panels keep a 10 px margin: x = 1000 - 200 - 10 = 790, and y = 10 + 0.5 * (800 - 60 -
    // 20) = 370.
    QTest::newRow("right at 0.5") << QSize(1000, 800) << QSize(200, 60) << docked(OverlayPanel::Right, 0.5f)
                                  << QPoint(790, 370);
    QTest::newRow("left at 0") << QSize(1000, 800) << QSize(200, 60) << docked(OverlayPanel::Left, 0.0f)
                               << QPoint(10, 10);
    QTest::newRow("bottom at 1") << QSize(1000, 800) << QSize(200, 60) << docked(OverlayPanel::Bottom, 1.0f)
                                 << QPoint(790, 730);
    // The room along the edge is 1001 - 200 - 20 = 781, and a quarter of it, 195.25, becomes 195
    // whole pixels.
    QTest::newRow("top at 0.25 truncates")
        << QSize(1001, 800) << QSize(200, 60) << docked(OverlayPanel::Top, 0.25f) << QPoint(10 + 195, 10);
    // No margin here: x = 0.5 * (1000 - 200) = 400 and y = 0.25 * (800 - 60) = 185.
    QTest::newRow("free") << QSize(1000, 800) << QSize(200, 60) << freeAt(0.5, 0.25) << QPoint(400, 185);
    // 150 - 200 - 10 would be -60. The position is held at 0, so the panel's left end stays on the
    // canvas.
    QTest::newRow("wider than the canvas, right")
        << QSize(150, 800) << QSize(200, 60) << docked(OverlayPanel::Right, 0.5f) << QPoint(0, 370);
    QTest::newRow("wider than the canvas, free")
        << QSize(150, 800) << QSize(200, 60) << freeAt(1.0, 0.0) << QPoint(0, 0);
    Layout bad;
    bad.edge = 9;
    QTest::newRow("unknown edge") << QSize(1000, 800) << QSize(200, 60) << bad << QPoint(0, 0);
}

void TestOverlays::geometryFor() {
    QFETCH(QSize, canvas);
    QFETCH(QSize, panel);
    QFETCH(Layout, layout);
    QFETCH(QPoint, topLeft);
    // The parent supplies the canvas size and need not be shown. It is declared before the panel
    // so that the panel is destroyed first; the other way round, the parent would try to delete a
    // child that lives on the stack.
    QWidget parent;
    parent.resize(canvas);
    PlainPanel p(QStringLiteral("p"), &parent, panel);
    QCOMPARE(p.geometryFor(layout, panel), QRect(topLeft, panel));
}

void TestOverlays::layoutFromRect_data() {
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<int>("edge");
    // Canvas 1000 x 800, panel 100 x 50 in every row.
    QTest::newRow("36 px from the left snaps") << QRect(36, 300, 100, 50) << int(OverlayPanel::Left);
    // At x = 36 the panel is 26 px from its docked place at the 10 px margin, the furthest that
    // still snaps; one pixel more leaves it free.
    QTest::newRow("37 px from the left does not") << QRect(37, 300, 100, 50) << int(OverlayPanel::Free);
    QTest::newRow("left and top tie: left") << QRect(12, 12, 100, 50) << int(OverlayPanel::Left);
    // The gaps are equal: 1000 - 988 = 12 on the right and 800 - 788 = 12 at the bottom. As in the
    // row above, the side edge wins the tie.
    QTest::newRow("right and bottom tie: right") << QRect(888, 738, 100, 50) << int(OverlayPanel::Right);
    // The docked place is 10 px away on the left but only 2 px away at the top.
    QTest::newRow("nearest margin wins") << QRect(20, 12, 100, 50) << int(OverlayPanel::Top);
    // The gap is 800 - 795 = 5, so a panel that is already inside the margin snaps as well.
    QTest::newRow("bottom") << QRect(500, 745, 100, 50) << int(OverlayPanel::Bottom);
}

void TestOverlays::layoutFromRect() {
    QFETCH(QRect, rect);
    QFETCH(int, edge);
    QWidget parent;
    parent.resize(1000, 800);
    PlainPanel p(QStringLiteral("p"), &parent, rect.size());
    // For y = 300 along becomes (300 - 10) / (800 - 50 - 20), about 0.397. The way back below must
    // give 300 again, not 299, although along is a float and positions are whole pixels.
    const Layout l = p.layoutFromRect(rect);
    QCOMPARE(l.edge, edge);
    // Back through geometryFor, a docked result lands on its margin at the same place along.
    if (edge == OverlayPanel::Left)
        QCOMPARE(p.geometryFor(l, rect.size()).topLeft(), QPoint(10, rect.top()));
}

void TestOverlays::layoutFromRectKeepsUndecidedFields() {
    QWidget parent;
    parent.resize(1000, 800);
    PlainPanel p(QStringLiteral("p"), &parent, QSize(100, 50));
    // Values unlike the ones the two calls compute, so that a field which should be carried over
    // cannot match by accident.
    p.layout.along = 0.8f;
    p.layout.nx = 0.1;
    p.layout.ny = 0.2;
    p.layout.modes = 2;
    p.layout.visible = false;
    // Free fractions leave the margin out: 450 / (1000 - 100) and 375 / (800 - 50) are both 0.5.
    // along is not decided by a free place and stays at 0.8.
    const Layout free = p.layoutFromRect(QRect(450, 375, 100, 50));
    QCOMPARE(free.edge, int(OverlayPanel::Free));
    QCOMPARE(free.along, 0.8f);
    QCOMPARE(free.nx, 0.5);
    QCOMPARE(free.ny, 0.5);
    QCOMPARE(free.modes, 2);
    QCOMPARE(free.visible, false);
    // A docked place does count the margins: (375 - 10) / (800 - 50 - 20) = 0.5. Now nx and ny are
    // the fields that stay as they were.
    const Layout left = p.layoutFromRect(QRect(10, 375, 100, 50));
    QCOMPARE(left.edge, int(OverlayPanel::Left));
    QCOMPARE(left.along, 0.5f);
    QCOMPARE(left.nx, 0.1);
    QCOMPARE(left.ny, 0.2);
}

void TestOverlays::showForMenu() {
    QWidget parent;
    parent.resize(1000, 800);
    GluePanel p(QStringLiteral("p"), &parent, QSize(100, 50));
    QSignalSpy edited(&p, &OverlayPanel::layoutEdited);

    // Only Brush: choosing Brush changes nothing; choosing Lasso Paint shows it in both.
    p.layout.modes = 1;
    // The caller owns the menu. Its check marks show the layout at the time it was built, so it is
    // built anew after a change.
    std::unique_ptr<QMenu> menu(p.buildContextMenu(QPoint()));
    findAction(menu.get(), QStringLiteral("Show For/Brush"))->trigger();
    // Taking away the only set bit would leave 0, which means Automatic rather than no mode, so
    // the choice is ignored and nothing is emitted.
    QCOMPARE(p.layout.modes, 1);
    QCOMPARE(edited.count(), 0);
    menu.reset(p.buildContextMenu(QPoint()));
    findAction(menu.get(), QStringLiteral("Show For/Lasso Paint"))->trigger();
    QCOMPARE(p.layout.modes, 3);
    QCOMPARE(edited.count(), 1);

    // From Automatic with a class default of both, Brush leaves Lasso Paint alone.
    p.layout.modes = 0;
    menu.reset(p.buildContextMenu(QPoint()));
    QVERIFY(findAction(menu.get(), QStringLiteral("Show For/Automatic"))->isChecked());
    findAction(menu.get(), QStringLiteral("Show For/Brush"))->trigger();
    // Automatic is first resolved to the class default 3, then the Brush bit is taken out: 3
    // without 1 is 2.
    QCOMPARE(p.layout.modes, 2);

    // Snap To checks the current edge and snaps there.
    p.move(300, 300);
    menu.reset(p.buildContextMenu(QPoint()));
    QVERIFY(findAction(menu.get(), QStringLiteral("Snap To/Free (unsnapped)"))->isChecked());
    findAction(menu.get(), QStringLiteral("Snap To/Right Edge"))->trigger();
    QCOMPARE(p.layout.edge, int(OverlayPanel::Right));
    QCOMPARE(p.pos().x(), 1000 - 100 - 10);
    // Window > Canvas Overlays shows a hidden panel again, so the panel offers to hide itself.
    QAction* hide = findAction(menu.get(), QStringLiteral("Hide p"));
    // The hide entry is looked up in the menu built before the snap; it acts on the panel, not on
    // a saved state. It clears layout.visible, the flag that belongs to the layout.
    QVERIFY(hide);
    hide->trigger();
    QVERIFY(!p.layout.visible);
}

void TestOverlays::visibilityNeedsEnabledVisibleAndMode() {
    QWidget parent;
    parent.resize(400, 300);
    // A child of a hidden parent is never visible, so without this the first check would fail
    // whatever the panel does.
    parent.show();
    PlainPanel p(QStringLiteral("p"), &parent, QSize(50, 20));
    p.layout.modes = 1;
    p.updateVisibleForMode();
    QVERIFY(p.isVisible());
    // enabled, mode and layout are plain fields, so a change takes effect only with the next
    // updateVisibleForMode(). Before another condition is broken the previous one is restored, so
    // each check has a single cause.
    p.enabled = false;
    p.updateVisibleForMode();
    QVERIFY(!p.isVisible());
    p.enabled = true;
    p.mode = OverlayPanel::LassoPaintMode;
    p.updateVisibleForMode();
    QVERIFY(!p.isVisible());
    p.mode = OverlayPanel::BrushMode;
    p.layout.visible = false;
    p.updateVisibleForMode();
    QVERIFY(!p.isVisible());
}

void TestOverlays::storedLayouts_data() {
    QTest::addColumn<QVariantMap>("stored");
    QTest::addColumn<Layout>("expected");
    // Must equal the layout that storedLayouts passes to add(), since the expected results are
    // built on it.
    const Layout defaults = docked(OverlayPanel::Top, 1.0f);
    Layout l = defaults;
    l.edge = OverlayPanel::Top; // 7 is no edge: the default stays
    l.along = 0.25f;
    // Only the two known mode bits are kept: 5 is 4 + 1, and the 4 is dropped.
    l.modes = 1;
    QTest::newRow("edge 7 keeps the default edge, other fields used")
        << QVariantMap{{"edge", 7}, {"along", 0.25}, {"modes", 5}} << l;
    // A text that is no number converts to 0, which is Left, so this counts as a stored edge. Once
    // an edge is stored, a missing along becomes 0.5 and not the 1.0 of the default layout.
    Layout abc = defaults;
    abc.edge = OverlayPanel::Left;
    abc.along = 0.5f;
    QTest::newRow("edge abc reads as Left") << QVariantMap{{"edge", "abc"}} << abc;
    // "nan" does convert to a floating-point number, so it has to be turned away separately; it
    // then gets the same 0.5 as a missing value.
    Layout nan = defaults;
    nan.edge = OverlayPanel::Right;
    nan.along = 0.5f;
    QTest::newRow("along nan counts as missing") << QVariantMap{{"edge", 1}, {"along", "nan"}} << nan;
    Layout clamped = defaults;
    clamped.edge = OverlayPanel::Free;
    clamped.along = 0.5f; // missing
    clamped.nx = 1.0;
    clamped.ny = 0.0;
    QTest::newRow("fractions clamped") << QVariantMap{{"edge", 4}, {"nx", 3.5}, {"ny", -2}} << clamped;
    // edge decides whether there is a stored layout at all. Without it the stored along and modes
    // are ignored too.
    QTest::newRow("no edge: the default whole") << QVariantMap{{"along", 0.1}, {"modes", 2}} << defaults;
}

void TestOverlays::storedLayouts() {
    QFETCH(QVariantMap, stored);
    QFETCH(Layout, expected);
    {
        // The inner block ends the life of this object, which writes its changes out before the
        // manager below reads them.
        QSettings s = appStore();
        for (auto it = stored.begin(); it != stored.end(); ++it)
            s.setValue(QStringLiteral("overlay/panel/") + it.key(), it.value());
        s.setValue(QStringLiteral("overlay/panel/extra"), QStringLiteral("kept"));
    }
    QWidget canvas;
    canvas.resize(800, 600);
    OverlayManager manager(&canvas);
    GluePanel p(QStringLiteral("panel"), &canvas, QSize(100, 40));
    // add() reads the stored layout and falls back on the one given here, then has the panel load
    // its extras.
    manager.add(&p, docked(OverlayPanel::Top, 1.0f));
    QCOMPARE(p.layout.edge, expected.edge);
    QCOMPARE(p.layout.along, expected.along);
    QCOMPARE(p.layout.nx, expected.nx);
    QCOMPARE(p.layout.ny, expected.ny);
    QCOMPARE(p.layout.modes, expected.modes);
    // Extras are read even for a panel that has no stored layout.
    QCOMPARE(p.extraRead, QStringLiteral("kept"));
}

void TestOverlays::resetAllAndSetEnabled() {
    {
        QSettings s = appStore();
        s.setValue(QStringLiteral("overlay/laneSets/a/x"), 1);
        s.setValue(QStringLiteral("overlay/modifierPanelSize"), QSize(3, 3));
        // Stored edge 1 is Right and beats the Top passed to add(), so the reset further down has
        // something to undo.
        s.setValue(QStringLiteral("overlay/p/edge"), 1);
    }
    QWidget canvas;
    canvas.resize(800, 600);
    OverlayManager manager(&canvas);
    PlainPanel p(QStringLiteral("p"), &canvas, QSize(100, 40));
    manager.add(&p, docked(OverlayPanel::Top, 0.0f));
    QCOMPARE(p.layout.edge, int(OverlayPanel::Right));
    manager.resetAll();
    QCOMPARE(p.layout.edge, int(OverlayPanel::Top));
    QSettings s = appStore();
    QVERIFY(!s.contains(QStringLiteral("overlay/laneSets/a/x")));
    QVERIFY(!s.contains(QStringLiteral("overlay/modifierPanelSize")));
    // A reset does not just erase the panel's keys: the default edge is written back to the store.
    QCOMPARE(s.value(QStringLiteral("overlay/p/edge")).toInt(), int(OverlayPanel::Top));

    // The current value writes and emits nothing.
    QSignalSpy changed(&manager, &OverlayManager::enabledChanged);
    // With the key gone, a needless write by setEnabled(true) would show up as the key coming
    // back.
    s.remove(QStringLiteral("overlay/enabled"));
    s.sync();
    manager.setEnabled(true);
    QCOMPARE(changed.count(), 0);
    QVERIFY(!appStore().contains(QStringLiteral("overlay/enabled")));
    manager.setEnabled(false);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(appStore().value(QStringLiteral("overlay/enabled")).toBool(), false);
    QVERIFY(!p.isVisible());
}

void TestOverlays::overlapAvoidance() {
    QWidget canvas;
    canvas.resize(800, 600);
    canvas.show();
    OverlayManager manager(&canvas);
    PlainPanel a(QStringLiteral("a"), &canvas, QSize(100, 40));
    PlainPanel b(QStringLiteral("b"), &canvas, QSize(100, 40));
    manager.add(&a, freeAt(0.5, 0.5));
    // Both ask for the same centre place, so the second one has to be moved aside as it is added.
    manager.add(&b, freeAt(0.5, 0.5));
    QVERIFY(a.isVisible() && b.isVisible());
    QVERIFY(!a.geometry().intersects(b.geometry()));

    // Panels that share no mode may overlap.
    a.layout.modes = 1;
    PlainPanel c(QStringLiteral("c"), &canvas, QSize(100, 40));
    Layout lasso = freeAt(0.5, 0.5);
    lasso.modes = 2;
    manager.add(&c, lasso);
    // The manager is still in Brush mode, so the panel gets its mode and is shown by hand to take
    // part as a visible Lasso Paint panel.
    c.mode = OverlayPanel::LassoPaintMode;
    c.show();
    // a has mode bit 1 and c has bit 2, so a is no obstacle to c. b could be one, but a's
    // rectangle was found clear of b above.
    QCOMPARE(manager.avoidOverlap(&c, a.geometry(), false), a.geometry());
}

void TestOverlays::boxedInPanelStays() {
    QWidget canvas;
    canvas.resize(300, 100);
    canvas.show();
    OverlayManager manager(&canvas);
    // A wall of panels across the whole canvas leaves no free place for a fourth.
    PlainPanel w1(QStringLiteral("w1"), &canvas, QSize(100, 100));
    PlainPanel w2(QStringLiteral("w2"), &canvas, QSize(100, 100));
    PlainPanel w3(QStringLiteral("w3"), &canvas, QSize(100, 100));
    for (PlainPanel* w : {&w1, &w2, &w3}) {
        w->show();
        manager.add(w, Layout{});
    }
    // Moved only after add(), which places the panels itself. Three panels of 100 x 100 then fill
    // the 300 x 100 canvas exactly.
    w1.move(0, 0);
    w2.move(100, 0);
    w3.move(200, 0);
    PlainPanel p(QStringLiteral("p"), &canvas, QSize(50, 50));
    p.show();
    p.move(5, 5);
    // With no free place the answer is the panel's present rectangle at (5, 5), not the wanted one
    // at (120, 20), even though it overlaps w1.
    QCOMPARE(manager.avoidOverlap(&p, QRect(120, 20, 50, 50), false), p.geometry());
}

void TestOverlays::dragOverGluablePanelGlues() {
    QWidget canvas;
    canvas.resize(800, 600);
    canvas.show();
    OverlayManager manager(&canvas);
    GluePanel a(QStringLiteral("a"), &canvas, QSize(100, 40));
    GluePanel b(QStringLiteral("b"), &canvas, QSize(100, 40));
    manager.add(&a, freeAt(0.2, 0.5));
    manager.add(&b, freeAt(0.8, 0.5));
    // Not pushed aside while dragging onto a panel it can glue to.
    QCOMPARE(manager.avoidOverlap(&b, a.geometry(), true), a.geometry());
    // A quarter of the smaller one is enough, less is not.
    QCOMPARE(manager.findGlueTarget(&b, a.geometry().translated(75, 0)), &a);
    // Both panels cover 100 x 40 = 4000 px, so a quarter is 1000. Shifted by 75 they share 25 x 40
    // = 1000, shifted by 76 only 24 x 40 = 960.
    QCOMPARE(manager.findGlueTarget(&b, a.geometry().translated(76, 0)), nullptr);

    QSignalSpy glued(&b, &OverlayPanel::glueDropped);
    QSignalSpy edited(&b, &OverlayPanel::layoutEdited);
    const QPoint grab(10, 10);
    // Drops b 30 px to the right of a, where they share 70 x 40 = 2800 px, well over the quarter
    // that gluing needs.
    drag(&b, grab, grab + (a.pos() - b.pos()) + QPoint(30, 0));
    QCOMPARE(glued.count(), 1);
    QCOMPARE(glued[0][0].value<OverlayPanel*>(), &a);
    // A drop that glues is reported by glueDropped alone; layoutEdited is left for a drop that
    // gives the panel a new place.
    QCOMPARE(edited.count(), 0);
}

void TestOverlays::dragShowsGhostOnlyForNewShape() {
    QWidget canvas;
    canvas.resize(800, 600);
    canvas.show();
    OverlayManager manager(&canvas);
    PlainPanel p(QStringLiteral("p"), &canvas, QSize(100, 40));
    manager.add(&p, freeAt(0.5, 0.5));
    QSignalSpy edited(&p, &OverlayPanel::layoutEdited);
    QTest::mousePress(&p, Qt::LeftButton, {}, QPoint(5, 5));
    // The press was at x = 5, so the panel goes 205 px to the left, from 350 to 145. That is too
    // far from every edge to snap, hence the Free edge expected below.
    QMouseEvent move(QEvent::MouseMove, QPointF(-200, 5), p.mapToGlobal(QPointF(-200, 5)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&p, &move);
    // The size does not change at the new place: no ghost.
    QVERIFY(!p.ghost() || !p.ghost()->isVisible());
    // A right release does not end the drag.
    QTest::mouseRelease(&p, Qt::RightButton, {}, QPoint(5, 5));
    QVERIFY(p.isDragging());
    QTest::mouseRelease(&p, Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(!p.isDragging());
    QCOMPARE(edited.count(), 1);
    QCOMPARE(p.layout.edge, int(OverlayPanel::Free));
    // The drop also reaches the store through the manager, without a separate call to save.
    QCOMPARE(appStore().value(QStringLiteral("overlay/p/edge")).toInt(), int(OverlayPanel::Free));
}

void TestOverlays::resizeRestoresStoredPlaces() {
    QWidget canvas;
    canvas.resize(800, 600);
    canvas.show();
    OverlayManager manager(&canvas);
    PlainPanel a(QStringLiteral("a"), &canvas, QSize(200, 40));
    PlainPanel b(QStringLiteral("b"), &canvas, QSize(200, 40));
    manager.add(&a, docked(OverlayPanel::Top, 0.0f));
    manager.add(&b, docked(OverlayPanel::Top, 1.0f));
    const QPoint aAt = a.pos();
    const QPoint bAt = b.pos();
    QVERIFY(!a.geometry().intersects(b.geometry()));
    // Only 300 - 200 - 20 = 80 px are left to move along the edge, so b's own place would start at
    // x = 90, on top of a. One of them has to give way. The canvas is shown, so resize() delivers
    // its event at once and no event loop is needed.
    canvas.resize(300, 600);
    QVERIFY(!a.geometry().intersects(b.geometry()));
    // Giving way moves only the widget. The layout keeps the place the user chose, and the wider
    // canvas below brings it back from there.
    QCOMPARE(b.layout.edge, int(OverlayPanel::Top));
    QCOMPARE(b.layout.along, 1.0f);
    canvas.resize(800, 600);
    QCOMPARE(a.pos(), aAt);
    QCOMPARE(b.pos(), bAt);
}

void TestOverlays::panelsForMode() {
    QWidget canvas;
    canvas.resize(800, 600);
    OverlayManager manager(&canvas);
    GluePanel both(QStringLiteral("both"), &canvas, QSize(10, 10));
    GluePanel brush(QStringLiteral("brush"), &canvas, QSize(10, 10));
    brush.modesByDefault = 1;
    manager.add(&both, Layout{});
    manager.add(&brush, Layout{});
    // The argument is a mode, not a mask. The panel with mask 3 appears in neither list, so only
    // panels that show in just the one mode are returned.
    QCOMPARE(manager.panelsForMode(0), std::vector<OverlayPanel*>{&brush});
    QVERIFY(manager.panelsForMode(1).empty());
}

namespace {

// The member order matters: the toast is destroyed first, then the manager, then the canvas that
// is their parent widget. The clock refers to this object, so a rig has to stay where it was
// built.
struct ToastRig {
    QWidget canvas;
    OverlayManager manager{&canvas};
    OverlayToast toast{QStringLiteral("toast"), &canvas};
    // Time in milliseconds, moved on by hand, so that expiry and fading can be checked exactly
    // without waiting.
    int64_t now = 1000;
    ToastRig() {
        canvas.resize(1000, 700);
        canvas.show();
        toast.setClock([this] { return now; });
        manager.add(&toast, docked(OverlayPanel::Top, 1.0f));
    }
    QStringList texts() const {
        QStringList out;
        for (const auto& e : toast.entries())
            out << e.text;
        return out;
    }
};

} // namespace

void TestOverlays::toastStackAndFolding() {
    ToastRig r;
    QVERIFY(!r.toast.isVisible());
    for (int i = 1; i <= 7; ++i)
        r.toast.showMessage(QString::number(i));
    // At most six bubbles are kept, so the seventh message pushes out the oldest. Entries run from
    // oldest to newest.
    QCOMPARE(r.texts(), (QStringList{"2", "3", "4", "5", "6", "7"}));
    QVERIFY(r.toast.isVisible());
    // Six bubbles of 40 px with five gaps of 6 px between them, 270 in all.
    QCOMPARE(r.toast.height(), 6 * 40 + 5 * 6);
    // Placed at the right end of the top edge.
    QCOMPARE(r.toast.geometry().right(), 1000 - 10 - 1);

    // The same text refreshes the newest bubble; after another text it stacks.
    OverlayToast t2(QStringLiteral("t2"), &r.canvas);
    t2.setClock([&r] { return r.now; });
    t2.showMessage(QStringLiteral("a"), 100);
    r.now += 50;
    t2.showMessage(QStringLiteral("a"), 100);
    QCOMPARE(t2.entries().size(), 1);
    // The first expiry was 1000 + 100. The repeat at 1050 counts from its own time and gives 1150.
    QCOMPARE(t2.entries()[0].expiry, r.now + 100);
    t2.showMessage(QStringLiteral("b"));
    t2.showMessage(QStringLiteral("a"));
    QCOMPARE(t2.entries().size(), 3);

    // A fold key replaces in place behind newer bubbles.
    OverlayToast t3(QStringLiteral("t3"), &r.canvas);
    t3.showMessage(QStringLiteral("Size 10"), 4500, QStringLiteral("size"));
    t3.showMessage(QStringLiteral("other"));
    t3.showMessage(QStringLiteral("Size 12"), 4500, QStringLiteral("size"));
    QCOMPARE(t3.entries().size(), 2);
    QCOMPARE(t3.entries()[0].text, QStringLiteral("Size 12"));
    // The text equals that of the keyed bubble, but "other" is the newest one and this message has
    // no key, so it stacks.
    t3.showMessage(QStringLiteral("Size 12"));
    QCOMPARE(t3.entries().size(), 3);

    // An unkeyed message never refreshes a keyed bubble, even the newest one with its very text:
    // it stacks, and the keyed bubble keeps its key and its time.
    OverlayToast t4(QStringLiteral("t4"), &r.canvas);
    t4.setClock([&r] { return r.now; });
    t4.showMessage(QStringLiteral("Size 12"), 4500, QStringLiteral("size"));
    // Remembered before the clock moves, because a wrong refresh at the later time would change
    // it.
    const int64_t keyedExpiry = t4.entries()[0].expiry;
    r.now += 50;
    t4.showMessage(QStringLiteral("Size 12"), 100);
    QCOMPARE(t4.entries().size(), 2);
    QCOMPARE(t4.entries()[0].foldKey, QStringLiteral("size"));
    QCOMPARE(t4.entries()[0].expiry, keyedExpiry);
    QCOMPARE(t4.entries()[1].foldKey, QString());
    QCOMPARE(t4.entries()[1].text, QStringLiteral("Size 12"));
}

void TestOverlays::toastWidths() {
    ToastRig r;
    r.toast.showMessage(QString(2000, QLatin1Char('x')));
    QCOMPARE(r.toast.entries().last().width, 640);
    // An empty text still makes a bubble, at the least width of 140, while the long one above
    // stops at 640. The toast itself is as wide as its widest bubble.
    r.toast.showMessage(QString());
    QCOMPARE(r.toast.entries().last().width, 140);
    QCOMPARE(r.toast.width(), 640);
}

void TestOverlays::toastFadesAndHolds() {
    ToastRig r;
    // A duration of 0 expires at once but does not vanish: from then on the bubble fades, and the
    // tick at the very same time still finds it.
    r.toast.showMessage(QStringLiteral("gone soon"), 0);
    QVERIFY(r.toast.isTicking());
    r.toast.onTick();
    QCOMPARE(r.toast.entries().size(), 1);
    // Half opacity after 350 ms means that the fade takes 700 ms. The next step brings the total
    // to 701, just past its end, where the bubble is removed and the ticking stops.
    r.now += 350;
    r.toast.onTick();
    QVERIFY(std::abs(r.toast.entries()[0].opacity - 0.5f) < 1e-6f);
    r.now += 351;
    r.toast.onTick();
    QVERIFY(r.toast.entries().isEmpty());
    QVERIFY(!r.toast.isVisible());
    QVERIFY(!r.toast.isTicking());

    // A press freezes every bubble at full opacity; after the release each lives 3 s more.
    r.toast.showMessage(QStringLiteral("one"), 100);
    r.toast.showMessage(QStringLiteral("two"), 5000);
    // The first bubble is now 300 ms into its fade, while the second has 4600 ms left. The press
    // must bring the first back to full opacity.
    r.now += 400;
    r.toast.onTick();
    QVERIFY(r.toast.entries()[0].opacity < 1.0f);
    QTest::mousePress(&r.toast, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(r.toast.entries()[0].opacity, 1.0f);
    // Far beyond both expiry times: as long as the button is held, no tick fades or removes a
    // bubble.
    r.now += 10000;
    r.toast.onTick();
    QCOMPARE(r.toast.entries().size(), 2);
    QTest::mouseRelease(&r.toast, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(r.toast.entries()[0].expiry, r.now + 3000);
    QCOMPARE(r.toast.entries()[1].expiry, r.now + 3000);
    // One millisecond short of the new expiry, so the fade must not have begun.
    r.now += 2999;
    r.toast.onTick();
    QCOMPARE(r.toast.entries()[0].opacity, 1.0f);
}

void TestOverlays::toastDropsMessagesWhenOff() {
    ToastRig r;
    r.manager.setEnabled(false);
    r.toast.showMessage(QStringLiteral("dropped"));
    QVERIFY(r.toast.entries().isEmpty());
    r.manager.setEnabled(true);
    // Brush only, so in Lasso Paint mode the toast is kept from showing by its mode while the
    // overlays are on.
    r.toast.layout.modes = 1;
    r.manager.setMode(OverlayPanel::LassoPaintMode);
    r.toast.showMessage(QStringLiteral("dropped too"));
    QVERIFY(r.toast.entries().isEmpty());
    r.manager.setMode(OverlayPanel::BrushMode);
    r.toast.showMessage(QStringLiteral("shown"));
    // Messages that came while the toast could not show are gone for good, not held back until it
    // can.
    QCOMPARE(r.texts(), QStringList{QStringLiteral("shown")});
    // Switching the overlays off hides the toast with everything else.
    r.manager.setEnabled(false);
    QVERIFY(!r.toast.isVisible());
}

void TestOverlays::toastQueuedFromWorkerThread() {
    ToastRig r;
    // showMessage is called by name with one, two and three arguments, which works because Qt
    // registers a slot once for each default argument left out. The argument types must match the
    // registered ones. Queued, the calls run in the toast's thread and not in the worker.
    QThread* worker = QThread::create([&r] {
        QMetaObject::invokeMethod(&r.toast, "showMessage", Qt::QueuedConnection,
                                  Q_ARG(QString, QStringLiteral("one")));
        QMetaObject::invokeMethod(&r.toast, "showMessage", Qt::QueuedConnection,
                                  Q_ARG(QString, QStringLiteral("two")), Q_ARG(int, 2500));
        QMetaObject::invokeMethod(&r.toast, "showMessage", Qt::QueuedConnection,
                                  Q_ARG(QString, QStringLiteral("three")), Q_ARG(int, 3000),
                                  Q_ARG(QString, QStringLiteral("k")));
    });
    worker->start();
    // Waits for the worker to end before it is deleted. This thread handles no events meanwhile,
    // so the three calls are still queued; the retrying compare below runs the event loop that
    // delivers them in the order they were sent.
    worker->wait();
    delete worker;
    QTRY_COMPARE(r.texts(), (QStringList{"one", "two", "three"}));
    // The expiry counts from the clock at delivery, which stands still here: 1000 + 2500 = 3500.
    QCOMPARE(r.toast.entries()[1].expiry, r.now + 2500);
    QCOMPARE(r.toast.entries()[2].foldKey, QStringLiteral("k"));
}

QTEST_MAIN(TestOverlays)
#include "test_overlays.moc"
