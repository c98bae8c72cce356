// The on-canvas button bar on a plain widget standing in for the canvas (offscreen): hit test
// and clicks, reordering, sizes and stored keys, the context menu, and the icons with their
// caption fallback and cache.
#include "settings/app_settings.h"
#include "support/test_settings.h"
#include "support/widget_events.h"
#include "ui/overlays/overlay_button_bar.h"
#include "ui/overlays/overlay_manager.h"

#include <QMenu>
#include <QPainter>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace vesk;
using Act = OverlayButtonBar::Action;

namespace {

// Each call opens a new QSettings on the same organisation and application. Instances in one
// process share their pending changes, so a value set through one temporary is seen by the next.
// The object is built in the return statement because a QSettings can't be copied.
QSettings appStore() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Quorrin Studios"),
                     QStringLiteral("Vesk Paint"));
}

// A bar on a shown 900 x 600 canvas, run by a manager. The layout passed to add() is only the
// default: keys already stored under overlay/barT win over it and over the actions given here,
// which loadExtraActions relies on.
struct Rig {
    explicit Rig(QList<Act> actions, int edge = OverlayPanel::Top) {
        canvas = std::make_unique<QWidget>();
        canvas->resize(900, 600);
        manager = std::make_unique<OverlayManager>(canvas.get());
        bar = new OverlayButtonBar(QStringLiteral("barT"), canvas.get(), actions);
        OverlayPanel::OverlayLayout l;
        l.edge = edge;
        l.along = 0.5f;
        manager->add(bar, l);
        canvas->show();
        bar->updateVisibleForMode();
    }
    // The manager goes first, so nothing is removed from the store; the canvas deletes the bar.
    std::unique_ptr<QWidget> canvas;
    // Declared after the canvas because members are destroyed in reverse order. Swapping the two
    // would delete the bar while the manager still holds it.
    std::unique_ptr<OverlayManager> manager;
    OverlayButtonBar* bar = nullptr;
};

// The last two arguments follow Qt's rule for mouse events: first the button that changed, then
// the buttons held after the event. So a press has left and left, a move during a drag has none
// and left, and a release has left and none.
void press(QWidget* w, QPoint p) {
    test::sendMouse(w, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
}
void moveTo(QWidget* w, QPoint p) {
    test::sendMouse(w, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton);
}
void release(QWidget* w, QPoint p) {
    test::sendMouse(w, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
}

// The middle of button i of a horizontal bar.
QPoint buttonCentre(int i) {
    // The first button starts at x 22, each is 44 wide, and the next starts 49 further on, which
    // leaves a gap of 5. Button 1 spans 71 to 114, so its middle is 22 + 49 + 22 = 93. The y of 28
    // is half the bar's thickness of 56.
    return QPoint(22 + 49 * i + 22, 28);
}

// Matches the whole text and returns the first hit, or null when the menu has no such entry. The
// tests use the null to show that an entry is not offered.
QAction* entry(QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions())
        if (!a->isSeparator() && a->text() == text)
            return a;
    return nullptr;
}

// Paints one button without showing the bar. The opaque grey ground is the same in each image, so
// two results differ only where the button's own drawing differs.
QImage paintedButton(const OverlayButtonBar& bar, Act action) {
    QImage img(44, 44, QImage::Format_ARGB32_Premultiplied);
    img.fill(QColor(128, 128, 128));
    QPainter p(&img);
    OverlayButtonBar::Button b;
    b.action = action;
    bar.paintButtons(p, b, QRect(0, 0, 44, 44), false);
    return img;
}

} // namespace

// Outside the namespace, as the resource macros need.
static void dropButtonBarIcons() {
    // Takes the compiled-in icons out for the whole process, not just for one bar. A call needs
    // restoreButtonBarIcons() after it, or the tests that run later miss them too.
    Q_CLEANUP_RESOURCE(buttonbar_icons);
}
static void restoreButtonBarIcons() {
    Q_INIT_RESOURCE(buttonbar_icons);
}

// Qt Test runs the private slots in the order declared here, apart from init, cleanup and the
// _data slot, which it calls around them.
class TestOverlayButtonBar : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test function and each data row. The rigs share the id barT and a bar loads
    // the keys stored under its id, so keys left by one test would change the starting state of
    // the next.
    void init() { store_ = std::make_unique<test::ScopedSettingsStore>(); }
    void cleanup() { store_.reset(); }

    void actionTexts_data();
    void actionTexts();
    void gapHitsNothing();
    void releaseOnPressedButtonOnly();
    void dragFirstOfFourToSecond();
    void sizesAndOrientation();
    void loadExtraActions();
    void removeActionRefusals();
    void contextMenu();
    void captionWhenIconMissing();
    void iconStyleAndCache();

private:
    std::unique_ptr<test::ScopedSettingsStore> store_;
};

// Actions are given as numbers because the numbers are what the settings store: renumbering the
// enum would change the buttons of saved bars. The last two rows lie just outside the valid range
// of 0 to 9 and expect empty texts.
void TestOverlayButtonBar::actionTexts_data() {
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("icon");
    QTest::newRow("clone stamp") << 0 << "Clone Stamp"
                                 << "Clone Stamp"
                                 << "buttonbar/clone_stamp";
    QTest::newRow("eraser") << 2 << "Eraser"
                            << "Eraser"
                            << "brushmodes/eraser";
    QTest::newRow("mirror") << 6 << "Mirror"
                            << "Mirror View"
                            << "buttonbar/flip_horizontal";
    QTest::newRow("mask preview") << 8 << "Mask Prev"
                                  << "Mask Preview"
                                  << "buttonbar/mask_preview";
    QTest::newRow("greyscale") << 9 << "Greyscale"
                               << "Greyscale Proof"
                               << "buttonbar/greyscale";
    QTest::newRow("count") << 10 << ""
                           << ""
                           << "";
    QTest::newRow("negative") << -1 << ""
                              << ""
                              << "";
}

// Rows with an empty title get a check of their own, since startsWith() with an empty string is
// true for whatever the tooltip holds.
void TestOverlayButtonBar::actionTexts() {
    QFETCH(int, action);
    QFETCH(QString, caption);
    QFETCH(QString, title);
    QFETCH(QString, icon);
    QCOMPARE(overlayActionShortLabel(Act(action)), caption);
    QCOMPARE(overlayActionTitle(Act(action)), title);
    QCOMPARE(overlayActionIcon(Act(action)), icon);
    // Without a key bound the tooltip is the title; Sample All Layers never has one.
    if (title.isEmpty())
        QVERIFY(overlayActionTooltip(Act(action)).isEmpty());
    else
        QVERIFY(overlayActionTooltip(Act(action)).startsWith(title));
    QCOMPARE(overlayActionTooltip(OverlayButtonBar::SampleAllLayers), QStringLiteral("Sample All Layers"));
}

void TestOverlayButtonBar::gapHitsNothing() {
    Rig rig({Act::Undo, Act::Redo});
    QSignalSpy triggered(rig.bar, &OverlayButtonBar::actionTriggered);
    // Both ends of each span are probed: button 0 covers x 22 to 65, the gap 66 to 70, and button
    // 1 starts at 71. A third button would start at 120, which is still inside the 121 px wide
    // bar, so the last check shows that no index past the end comes back.
    QCOMPARE(rig.bar->buttonAt(QPoint(22 + 43, 28)), 0);
    QCOMPARE(rig.bar->buttonAt(QPoint(22 + 44, 28)), -1);
    QCOMPARE(rig.bar->buttonAt(QPoint(22 + 48, 28)), -1);
    QCOMPARE(rig.bar->buttonAt(QPoint(22 + 49, 28)), 1);
    QCOMPARE(rig.bar->buttonAt(QPoint(21, 28)), -1);
    QCOMPARE(rig.bar->buttonAt(QPoint(22 + 98, 28)), -1);
    const QPoint gap(22 + 46, 28);
    press(rig.bar, gap);
    release(rig.bar, gap);
    QCOMPARE(triggered.size(), 0);
}

void TestOverlayButtonBar::releaseOnPressedButtonOnly() {
    // One button: however far the pointer goes along the bar, it never starts a reorder.
    Rig rig({Act::Redo});
    // Both signals are watched, since a press that leaves the bar must count neither as a click
    // nor as a change of layout.
    QSignalSpy triggered(rig.bar, &OverlayButtonBar::actionTriggered);
    QSignalSpy laid(rig.bar, &OverlayPanel::layoutEdited);
    // Pressed, dragged off the end of the bar and released there: nothing.
    press(rig.bar, buttonCentre(0));
    moveTo(rig.bar, buttonCentre(0) + QPoint(300, 0));
    release(rig.bar, buttonCentre(0) + QPoint(300, 0));
    QCOMPARE(triggered.size(), 0);
    // Off and back before the release: one action.
    press(rig.bar, buttonCentre(0));
    moveTo(rig.bar, buttonCentre(0) + QPoint(300, 0));
    // The pointer goes from 44 to 344 and back to 46, which is inside button 0 again. Only where
    // the release falls matters, not the way there.
    moveTo(rig.bar, buttonCentre(0) + QPoint(2, 0));
    release(rig.bar, buttonCentre(0) + QPoint(2, 0));
    QCOMPARE(triggered.size(), 1);
    QCOMPARE(triggered[0][0].value<Act>(), Act::Redo);
    QCOMPARE(laid.size(), 0);
}

// The pointer starts at 44 and passes 48, 74 and 104. The last is beyond the middle of button 1 at
// 93, so Undo takes the second place. The order changes while the drag is still on, but
// layoutEdited comes once, on release, and the pressed button doesn't fire.
void TestOverlayButtonBar::dragFirstOfFourToSecond() {
    Rig rig({Act::Undo, Act::Redo, Act::Eraser, Act::Liquify});
    QSignalSpy triggered(rig.bar, &OverlayButtonBar::actionTriggered);
    QSignalSpy laid(rig.bar, &OverlayPanel::layoutEdited);
    press(rig.bar, buttonCentre(0));
    moveTo(rig.bar, buttonCentre(0) + QPoint(4, 0)); // not past 5 px yet
    QCOMPARE(rig.bar->actions().first(), Act::Undo);
    moveTo(rig.bar, buttonCentre(0) + QPoint(30, 0));
    moveTo(rig.bar, buttonCentre(0) + QPoint(60, 0));
    QCOMPARE(rig.bar->actions(), (QList<Act>{Act::Redo, Act::Undo, Act::Eraser, Act::Liquify}));
    QCOMPARE(laid.size(), 0);
    release(rig.bar, buttonCentre(0) + QPoint(60, 0));
    QCOMPARE(laid.size(), 1);
    QCOMPARE(triggered.size(), 0);
    // The stored list holds the enum numbers in the new order: Redo 5, Undo 4, Eraser 2, Liquify
    // 3.
    QCOMPARE(appStore().value(QStringLiteral("overlay/barT/actions")).toString(), QStringLiteral("5,4,2,3"));
}

void TestOverlayButtonBar::sizesAndOrientation() {
    Rig rig({Act::Undo, Act::Redo, Act::Eraser});
    // The length is 49 per button plus 23, so three buttons give 3 * 49 + 23 = 170.
    QCOMPARE(rig.bar->size(), QSize(170, 56));
    // sizeForEdge() answers for an edge the bar is not on, without moving it: the bar is still at
    // the top here and turns only with snapToEdge() below.
    QCOMPARE(rig.bar->sizeForEdge(OverlayPanel::Left), QSize(56, 170));
    QCOMPARE(rig.bar->sizeForEdge(OverlayPanel::Bottom), QSize(170, 56));
    rig.bar->snapToEdge(OverlayPanel::Left);
    QVERIFY(rig.bar->isVertical());
    QCOMPARE(rig.bar->size(), QSize(56, 170));
    QCOMPARE(rig.bar->x(), 10);
    // Upright, the buttons run down and the first 16 px are the drag handle.
    QCOMPARE(rig.bar->buttonAt(QPoint(28, 22 + 49 + 10)), 1);
    QVERIFY(rig.bar->isDragHandle(QPoint(28, 15)));
    QVERIFY(!rig.bar->isDragHandle(QPoint(28, 16)));
    QCOMPARE(appStore().value(QStringLiteral("overlay/barT/vertical")).toBool(), true);
}

void TestOverlayButtonBar::loadExtraActions() {
    {
        // The block ends this QSettings, and so writes out its changes, before the rig loads the
        // keys.
        QSettings s = appStore();
        s.setValue(QStringLiteral("overlay/barT/edge"), int(OverlayPanel::Free));
        s.setValue(QStringLiteral("overlay/barT/actions"), QStringLiteral("3,3,12,x"));
        s.setValue(QStringLiteral("overlay/barT/vertical"), true);
    }
    Rig rig({Act::Undo});
    // Duplicates are kept, 12 is out of range and dropped, and x, which is no number, reads as 0
    // and so becomes Clone Stamp. Three buttons remain from four entries.
    QCOMPARE(rig.bar->actions(), (QList<Act>{Act::Liquify, Act::Liquify, Act::CloneStamp}));
    QVERIFY(rig.bar->isVertical());
    QCOMPARE(rig.bar->size(), QSize(56, 3 * 49 + 23));

    // Nothing in range keeps the constructor's buttons.
    appStore().setValue(QStringLiteral("overlay/barU/actions"), QStringLiteral("10,-2"));
    // This bar has no manager to load it, so the test calls loadExtra() itself. It has to open the
    // overlay group first, because the bar looks up its keys relative to that group.
    OverlayButtonBar other(QStringLiteral("barU"), nullptr, {Act::Redo});
    QSettings s = appStore();
    s.beginGroup(QStringLiteral("overlay"));
    other.loadExtra(s);
    QCOMPARE(other.actions(), QList<Act>{Act::Redo});
}

// The argument is a position in the bar, not an action number. Positions out of range and the
// removal of the last button are refused without a layoutEdited, so a bar never ends up with no
// buttons this way.
void TestOverlayButtonBar::removeActionRefusals() {
    Rig rig({Act::Undo, Act::Redo});
    QSignalSpy laid(rig.bar, &OverlayPanel::layoutEdited);
    rig.bar->removeAction(-1);
    rig.bar->removeAction(2);
    QCOMPARE(rig.bar->actions().size(), 2);
    QCOMPARE(laid.size(), 0);
    rig.bar->removeAction(0);
    QCOMPARE(rig.bar->actions(), QList<Act>{Act::Redo});
    QCOMPARE(rig.bar->width(), 49 + 23);
    QCOMPARE(laid.size(), 1);
    rig.bar->removeAction(0);
    QCOMPARE(rig.bar->actions(), QList<Act>{Act::Redo});
    QCOMPARE(laid.size(), 1);
}

void TestOverlayButtonBar::contextMenu() {
    QList<Act> all;
    // Undo is left out so that the Add Button submenu has exactly one entry. The others go in by
    // number, which puts Sample All Layers at position 1 and Eraser at position 2.
    for (int a = 0; a < OverlayButtonBar::Count; ++a)
        if (a != Act::Undo)
            all << Act(a);
    Rig rig(all);
    std::unique_ptr<QMenu> menu(rig.bar->buildContextMenu(buttonCentre(1)));
    QStringList top;
    for (QAction* a : menu->actions())
        top << (a->isSeparator() ? QStringLiteral("-") : a->text());
    QCOMPARE(top, (QStringList{"Add Button", "Detach Sample All Layers Button",
                               "Remove Sample All Layers Button", "-", "New Button Bar", "Remove Button Bar",
                               "-", "Snap To", "Show For", "-", "Hide Buttons"}));
    QMenu* add = entry(menu.get(), "Add Button")->menu();
    QCOMPARE(add->actions().size(), 1);
    QCOMPARE(add->actions().first()->text(), QStringLiteral("Undo"));
    QVERIFY(add->menuAction()->isEnabled());
    QSignalSpy laid(rig.bar, &OverlayPanel::layoutEdited);
    // Triggering the action runs its handler without opening the menu. The new button goes to the
    // end, unchecked, and the bar grows to 10 * 49 + 23 = 513.
    add->actions().first()->trigger();
    QCOMPARE(rig.bar->actions().last(), Act::Undo);
    QVERIFY(!rig.bar->buttons().back().checked);
    QCOMPARE(rig.bar->width(), 10 * 49 + 23);
    QCOMPARE(laid.size(), 1);

    // Full: the submenu is disabled. Detach takes the button off first, then reports it.
    menu.reset(rig.bar->buildContextMenu(buttonCentre(2)));
    QVERIFY(!entry(menu.get(), "Add Button")->isEnabled());
    // The count is taken inside the slot because a look after trigger() couldn't tell whether the
    // button went before or after the signal. It stays -1 if the signal never comes.
    int buttonsAtSignal = -1;
    connect(rig.bar, &OverlayButtonBar::buttonDetached, this,
            [&](Act) { buttonsAtSignal = int(rig.bar->buttons().size()); });
    QSignalSpy detached(rig.bar, &OverlayButtonBar::buttonDetached);
    entry(menu.get(), "Detach Eraser Button")->trigger();
    QCOMPARE(detached.size(), 1);
    QCOMPARE(detached[0][0].value<Act>(), Act::Eraser);
    QCOMPARE(buttonsAtSignal, 9);

    // The gap and a one-button bar offer neither Detach nor Remove.
    menu.reset(rig.bar->buildContextMenu(QPoint(22 + 46, 28)));
    QVERIFY(!entry(menu.get(), "Remove Clone Stamp Button"));
    menu.reset();
    Rig single({Act::Redo});
    menu.reset(single.bar->buildContextMenu(buttonCentre(0)));
    QVERIFY(!entry(menu.get(), "Remove Redo Button"));
    QSignalSpy newBar(single.bar, &OverlayButtonBar::newBarRequested);
    QSignalSpy removeBar(single.bar, &OverlayButtonBar::removeRequested);
    entry(menu.get(), "New Button Bar")->trigger();
    entry(menu.get(), "Remove Button Bar")->trigger();
    QCOMPARE(newBar.size(), 1);
    QCOMPARE(removeBar.size(), 1);
    // The single rig is declared after the menu and so is destroyed before it. Letting go of the
    // menu here keeps it from outliving the bar it was built for.
    menu.reset();
}

void TestOverlayButtonBar::captionWhenIconMissing() {
    OverlayButtonBar bar(QStringLiteral("b"), nullptr, {Act::MaskPreview});
    // Starts from style 1 so that the switch to 0 below is a real change of the setting.
    AppSettings::instance().setIconStyle(1);
    const QImage withIcon = paintedButton(bar, Act::MaskPreview);
    // Serves as the blank reference: whatever differs from it in another image was drawn as an
    // icon or a caption.
    const QImage empty = paintedButton(bar, Act::Count); // no icon and no caption
    QVERIFY(!bar.iconPixmap(Act::MaskPreview, Qt::white).isNull());

    dropButtonBarIcons();
    AppSettings::instance().setIconStyle(0); // drops the cache
    QVERIFY(bar.iconPixmap(Act::MaskPreview, Qt::white).isNull());
    const QImage caption = paintedButton(bar, Act::MaskPreview);
    // Put back ahead of the comparisons below, because a failing QVERIFY returns from the function
    // at once.
    restoreButtonBarIcons();
    AppSettings::instance().setIconStyle(1);

    // The first check shows that something was drawn, the second that it is not the earlier icon.
    QVERIFY(caption != empty);
    QVERIFY(caption != withIcon);
    // The caption is drawn in the middle band of the button.
    int inked = 0;
    for (int y = 10; y < 34; ++y)
        for (int x = 4; x < 40; ++x)
            if (caption.pixel(x, y) != empty.pixel(x, y))
                ++inked;
    // The band has 36 x 24 = 864 pixels. The low limit of 20 asks for visible text without
    // depending on the font in use.
    QVERIFY2(inked > 20, qPrintable(QString::number(inked)));
}

void TestOverlayButtonBar::iconStyleAndCache() {
    OverlayButtonBar bar(QStringLiteral("b"), nullptr, {Act::Undo});
    const QColor text(200, 30, 40);
    AppSettings::instance().setIconStyle(0);
    const QPixmap plain = bar.iconPixmap(Act::Undo, text);
    QVERIFY(!plain.isNull());
    // Equal cache keys mean both calls handed out the same pixmap; one rendered afresh would have
    // a key of its own, even with equal pixels.
    QCOMPARE(plain.cacheKey(), bar.iconPixmap(Act::Undo, text).cacheKey());
    AppSettings::instance().setIconStyle(1);
    const QPixmap tinted = bar.iconPixmap(Act::Undo, text);
    QVERIFY(tinted.cacheKey() != plain.cacheKey());
    QCOMPARE(tinted.cacheKey(), bar.iconPixmap(Act::Undo, text).cacheKey());
    // Another tint is another entry.
    QVERIFY(bar.iconPixmap(Act::Undo, Qt::green).cacheKey() != tinted.cacheKey());

    const QImage plainImg = plain.toImage();
    const QImage tintedImg = tinted.toImage();
    int opaque = 0;
    for (int y = 0; y < tintedImg.height(); ++y)
        for (int x = 0; x < tintedImg.width(); ++x) {
            const QRgb t = tintedImg.pixel(x, y);
            const QRgb p = plainImg.pixel(x, y);
            // Half-transparent edge pixels are skipped, since their colours are rounded when
            // stored premultiplied and needn't match exactly.
            if (qAlpha(t) < 255 || qAlpha(p) < 255)
                continue;
            ++opaque;
            // Tinted in the text colour; untinted in the SVG's own light grey.
            QCOMPARE(QColor(t), text);
            QCOMPARE(QColor(p), QColor(0xe0, 0xe0, 0xe0));
        }
    // Guards against a loop that skipped each pixel and so compared nothing.
    QVERIFY(opaque > 20);
}

QTEST_MAIN(TestOverlayButtonBar)
#include "test_overlay_button_bar.moc"
