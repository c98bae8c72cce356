// Overlay sets and Window > Canvas Overlays in the real main window (offscreen, a temporary
// store, dialogs answered by the window's hooks): saving a mode's arrangement under a name and
// coming back to it, the built-in "Default", the refusals, reset, and the menu as built.
#include "canvas/canvas_widget.h"
#include "support/test_settings.h"
#include "ui/mainwindow/main_window.h"
#include "ui/overlays/lane_sets.h"
#include "ui/overlays/overlay_manager.h"
#include "ui/overlays/overlay_sets.h"
#include "ui/overlays/overlay_toast.h"

#include <QMenu>
#include <QSettings>
#include <QtTest>

#include <memory>

using namespace vesk;
using A = OverlaySlider::Attr;
using Act = OverlayButtonBar::Action;

namespace {

// Each call makes a new QSettings on the same user-scope store. The return relies on C++17
// building the prvalue in place, since QSettings cannot be copied. Qt lets QSettings objects of
// one process on the same store see each other's changes at once, so a test can read what the
// window wrote without a sync.
QSettings appStore() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Quorrin Studios"),
                     QStringLiteral("Vesk Paint"));
}

// The keys stand in the window's own list order, so comparing them checks the order of the panels
// as well as which ones exist.
QStringList keysOf(const MainWindow& w) {
    QStringList keys;
    for (const OverlaySlider* s : w.overlaySliders())
        keys << s->key;
    return keys;
}

QStringList barKeysOf(const MainWindow& w) {
    QStringList keys;
    for (const OverlayButtonBar* b : w.overlayButtonBars())
        keys << b->key;
    return keys;
}

// Gives null when no slider has the key, which the tests use to check that a panel is gone. Look a
// slider up again after a set is applied or the layout reset: a pointer taken earlier may belong
// to a removed panel.
OverlaySlider* sliderOf(const MainWindow& w, const QString& key) {
    for (OverlaySlider* s : w.overlaySliders())
        if (s->key == key)
            return s;
    return nullptr;
}

// Delivers pending deleteLater() calls to all objects (the null receiver). The tests call the
// window directly without returning to an event loop, so removed panels could otherwise linger.
void settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The newest bubble's text.
QString lastToast(const MainWindow& w) {
    // An empty list gives an empty string, so a missing toast fails the comparison instead of
    // reading past the end.
    const auto& entries = w.toast()->entries();
    return entries.isEmpty() ? QString() : entries.last().text;
}

// Menu lines as the painter reads them: "[x] text" for checked entries, "[ ] text" for
// unchecked checkable ones, "== text" for section headers, "-" for plain separators.
QStringList menuLines(QMenu* menu, const QString& indent = QString()) {
    // Separators are tested first because a section header is a separator with text. A submenu is
    // written as its own line and then recursively, two spaces deeper, so one flat list pins down
    // the nesting too.
    QStringList lines;
    for (QAction* a : menu->actions()) {
        if (a->isSeparator())
            lines << indent + (a->text().isEmpty() ? QStringLiteral("-") : QStringLiteral("== ") + a->text());
        else if (a->menu()) {
            lines << indent + QStringLiteral("> ") + a->text();
            lines << menuLines(a->menu(), indent + QStringLiteral("  "));
        } else
            lines << indent +
                         (a->isCheckable()
                              ? (a->isChecked() ? QStringLiteral("[x] ") : QStringLiteral("[ ] "))
                              : QString()) +
                         a->text();
    }
    return lines;
}

// Walks a path of entry texts: "Overlay Sets|Delete Set|Wet" goes through two submenus and returns
// the action "Wet". It gives null when a step is missing or has no submenu to go on into.
// Separators are skipped, so a section header never matches. Where several entries share a text
// the last one wins, so repeated texts need another way in.
QAction* entry(QMenu* menu, const QString& path) {
    QMenu* m = menu;
    const QStringList parts = path.split(QLatin1Char('|'));
    for (int i = 0; i < parts.size(); ++i) {
        QAction* found = nullptr;
        for (QAction* a : m->actions())
            if (!a->isSeparator() && a->text() == parts[i])
                found = a;
        if (!found)
            return nullptr;
        if (i + 1 == parts.size())
            return found;
        m = found->menu();
        if (!m)
            return nullptr;
    }
    return nullptr;
}

// Script and record of the dialogs for one test. The hooks hold a reference to it, so names, reply
// and asked can be changed between steps and the next dialog sees the new values.
struct Answers {
    QStringList names; // handed to the text dialogs in turn
    QMessageBox::StandardButton reply = QMessageBox::Yes;
    QStringList asked; // "title|text" of every box shown
};

// Routes both kinds of dialog into the same asked list, so its order is the order in which the
// window asked: a save that meets a problem leaves the name prompt first and the message box
// second.
void hookDialogs(MainWindow& w, Answers& answers) {
    w.setTextInputHook([&answers](const QString& title, const QString& label, QString& text) {
        answers.asked << title + QLatin1Char('|') + label;
        // With no name left the hook returns false and leaves the text as it was; the prompt has
        // been recorded by then.
        if (answers.names.isEmpty())
            return false;
        text = answers.names.takeFirst();
        return true;
    });
    // Every message box gets the same reply, whatever buttons it offers, so a test sets
    // answers.reply before the step that asks.
    w.setMessageHook([&answers](QMessageBox::Icon, const QString& title, const QString& text,
                                QMessageBox::StandardButtons, QMessageBox::StandardButton) {
        answers.asked << title + QLatin1Char('|') + text;
        return answers.reply;
    });
}

} // namespace

// Each test builds its own MainWindow on a fresh settings store, drives it through its public
// calls or its menu actions, and then checks the live panels, the toast, the recorded dialogs or
// the stored keys.
class TestMainWindowOverlaySets : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before every test function and every data row, so the store is in place
    // before the window is constructed and no row sees the sets of another.
    void init() { store_ = std::make_unique<test::ScopedSettingsStore>(); }
    // Runs after the test body, when its window is already destroyed. The reset also ends the old
    // store before the next init() makes one; assigning over it there would build the new store
    // first and destroy the old one after.
    void cleanup() { store_.reset(); }

    void savedSetComesBack();
    void refusedNames_data();
    void refusedNames();
    void overwriteAsks_data();
    void overwriteAsks();
    void builtInLayout_data();
    void builtInLayout();
    void setsLeaveOtherModesAlone_data();
    void setsLeaveOtherModesAlone();
    void unknownSetChangesNothing();
    void resetKeepsSetsDropsLaneSets();
    void menuListsPanelsAndSets();
    void menuShowsAndHidesPanels();
    void deletingCurrentSetChecksDefault();

private:
    std::unique_ptr<test::ScopedSettingsStore> store_;
};

// Saves an arrangement of one built-in and one added slider, disturbs both, and applies the set.
// Lanes and layouts must come back equal to the copies taken before the save.
void TestMainWindowOverlaySets::savedSetComesBack() {
    MainWindow window;
    Answers answers;
    hookDialogs(window, answers);
    OverlaySlider* a = sliderOf(window, QStringLiteral("sliderA"));
    a->setLaneSet({A::Size, A::Hardness});
    a->snapToEdge(OverlayPanel::Right);
    OverlaySlider* extra = window.addOverlaySlider();
    extra->setLaneSet({A::Blend});
    extra->snapToEdge(OverlayPanel::Bottom);
    // Copies, not references: the panels are moved and removed below, and these values are what
    // the restored ones are compared with.
    const OverlayPanel::OverlayLayout aLayout = a->layout;
    const OverlayPanel::OverlayLayout extraLayout = extra->layout;

    // The padding is deliberate: the toast, the list of names and the current name below must all
    // show the trimmed "Inking".
    answers.names = {QStringLiteral("  Inking  ")};
    window.saveOverlaySetAs(OverlayPanel::BrushMode);
    QCOMPARE(answers.asked.first(), QStringLiteral("Save Brush Overlay Set|Set name:"));
    QCOMPARE(lastToast(window), QStringLiteral("Saved Brush overlays: Inking"));
    QCOMPARE(overlaySetNames(OverlayPanel::BrushMode), QStringList{"Inking"});
    QCOMPARE(currentOverlaySetName(OverlayPanel::BrushMode), QStringLiteral("Inking"));

    // Moved, changed and removed afterwards...
    a->setLaneSet({A::Flow});
    a->snapToEdge(OverlayPanel::Top);
    window.removeOverlaySlider(extra);
    settle();
    // "slider0" is the key the added slider was given; the lookup after the set is applied expects
    // the same key again.
    QVERIFY(!sliderOf(window, QStringLiteral("slider0")));

    // ... and back as saved.
    window.applyOverlaySet(OverlayPanel::BrushMode, QStringLiteral("Inking"));
    QCOMPARE(lastToast(window), QStringLiteral("Brush overlays: Inking"));
    // Both pointers are fetched again because the set may bring panels back as new objects, and
    // the old extra was removed above.
    a = sliderOf(window, QStringLiteral("sliderA"));
    extra = sliderOf(window, QStringLiteral("slider0"));
    QVERIFY(a && extra);
    QCOMPARE(a->laneAttrs(), (QList<A>{A::Size, A::Hardness}));
    QVERIFY(a->layout == aLayout);
    QCOMPARE(extra->laneAttrs(), QList<A>{A::Blend});
    QVERIFY(extra->layout == extraLayout);
    // The colour slider and the bar serve both modes: never in a set, still there.
    QVERIFY(sliderOf(window, QStringLiteral("sliderColour")));
    QCOMPARE(barKeysOf(window), QStringList{"buttons"});
    // The stored list of ids must match the live sliders in content and order, not only the panels
    // on screen.
    QCOMPARE(appStore().value(QStringLiteral("overlay/sliderIds")).toStringList(), keysOf(window));
}

// Each row is a name the save must turn down, with the warning expected. Together the first three
// rows require the check for "Default" to ignore both case and surrounding spaces.
void TestMainWindowOverlaySets::refusedNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("warning"); // empty: nothing shown
    const QString reserved =
        QStringLiteral("\"Default\" is reserved for the built-in layout. Pick another name.");
    const QString separator = QStringLiteral("An overlay set name cannot contain \"/\" or \"\\\".");
    QTest::newRow("default") << "default" << reserved;
    QTest::newRow("DEFAULT") << "DEFAULT" << reserved;
    QTest::newRow("padded Default") << " Default " << reserved;
    QTest::newRow("slash") << "Inking/Wide" << separator;
    QTest::newRow("backslash") << "Inking\\Wide" << separator;
    // A name of spaces only is dropped without a message, so its expected warning is empty.
    QTest::newRow("blank") << "   " << QString();
}

void TestMainWindowOverlaySets::refusedNames() {
    QFETCH(QString, name);
    QFETCH(QString, warning);
    MainWindow window;
    Answers answers;
    hookDialogs(window, answers);
    answers.names = {name};
    QSettings s = appStore();
    s.sync();
    window.saveOverlaySetAs(OverlayPanel::BrushMode);
    // The name prompt always counts as one entry. A refused name adds the warning box, making two;
    // the blank name stays at one.
    QCOMPARE(answers.asked.size(), warning.isEmpty() ? 1 : 2);
    if (!warning.isEmpty())
        QCOMPARE(answers.asked.last(), QStringLiteral("Save Overlay Set|") + warning);
    // The group holds the saved sets and also the current-set keys such as current_brush, so an
    // empty group shows that a refused name was neither stored nor made current.
    QSettings after = appStore();
    after.beginGroup(QStringLiteral("overlayModeSets"));
    QVERIFY(after.allKeys().isEmpty());
}

// The stored column is what sliderA's entry in the set must hold after the second save: the new
// single lane after Yes, the three lanes a new window starts with after No.
void TestMainWindowOverlaySets::overwriteAsks_data() {
    QTest::addColumn<int>("reply");
    QTest::addColumn<QList<A>>("stored");
    QTest::newRow("yes replaces") << int(QMessageBox::Yes) << QList<A>{A::Opacity};
    QTest::newRow("no keeps") << int(QMessageBox::No) << QList<A>{A::Size, A::Opacity, A::Flow};
}

void TestMainWindowOverlaySets::overwriteAsks() {
    QFETCH(int, reply);
    QFETCH(QList<A>, stored);
    MainWindow window;
    Answers answers;
    hookDialogs(window, answers);
    // One name for each of the two saves; the repeat is what raises the overwrite question.
    answers.names = {QStringLiteral("Mine"), QStringLiteral("Mine")};
    window.saveOverlaySetAs(OverlayPanel::BrushMode);
    // Changing the lanes between the saves makes the two outcomes differ: the first save stored
    // Size, Opacity and Flow, the second would store Opacity alone.
    sliderOf(window, QStringLiteral("sliderA"))->setLaneSet({A::Opacity});
    answers.reply = QMessageBox::StandardButton(reply);
    // Dropping the first save's prompt puts the second save's prompt at index 0 and the overwrite
    // question at index 1.
    answers.asked.clear();
    window.saveOverlaySetAs(OverlayPanel::BrushMode);
    // value(1) gives an empty string if no question was asked, so the comparison fails cleanly
    // where an index would assert.
    QCOMPARE(answers.asked.value(1),
             QStringLiteral(
                 "Save Overlay Set|An overlay set named \"Mine\" already exists for Brush. Overwrite it?"));
    // Reads the lanes straight from the store, at overlayModeSets, then mode, set name, panels and
    // panel key, so the live slider cannot hide a wrong save.
    const QString attrs =
        appStore().value(QStringLiteral("overlayModeSets/brush/Mine/panels/sliderA/attrs")).toString();
    QCOMPARE(parseOverlaySliderAttrs(attrs), stored);
}

// The built-in layout answers to "Default" in any case and to an empty name; the toast says
// "Default" for all of them.
void TestMainWindowOverlaySets::builtInLayout_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("toast");
    QTest::newRow("default") << 0 << "default"
                             << "Brush overlays: Default";
    QTest::newRow("DEFAULT") << 0 << "DEFAULT"
                             << "Brush overlays: Default";
    QTest::newRow("empty") << 0 << ""
                           << "Brush overlays: Default";
    QTest::newRow("lasso default") << 1 << "Default"
                                   << "Lasso Paint overlays: Default";
}

// Changes panels of both modes, then applies the built-in layout to one. That mode must lose its
// own extra panels and get its lanes back, while the other mode keeps its changes.
void TestMainWindowOverlaySets::builtInLayout() {
    QFETCH(int, mode);
    QFETCH(QString, name);
    QFETCH(QString, toast);
    MainWindow window;
    // The painter's own panels of both modes, and the built-in ones moved away.
    window.createOverlaySlider(QStringLiteral("own"), {A::Size}, OverlayPanel::Bottom, 0.2f);
    window.createOverlaySlider(QStringLiteral("ownLasso"), {A::LassoFade}, OverlayPanel::Bottom, 0.2f);
    OverlaySlider* a = sliderOf(window, QStringLiteral("sliderA"));
    a->setLaneSet({A::Opacity});
    sliderOf(window, QStringLiteral("sliderLassoA"))->setLaneSet({A::LassoBevel});
    // A current name is planted first so that the check for an empty one proves it was cleared; an
    // empty current name stands for the built-in layout.
    setCurrentOverlaySetName(mode, QStringLiteral("Something"));

    window.applyOverlaySet(mode, name);
    QCOMPARE(lastToast(window), toast);
    QCOMPARE(currentOverlaySetName(mode), QString());
    const QList<A> brushLanes = sliderOf(window, QStringLiteral("sliderA"))->laneAttrs();
    const QList<A> lassoLanes = sliderOf(window, QStringLiteral("sliderLassoA"))->laneAttrs();
    if (mode == 0) {
        // The order starts as sliderA, sliderColour, sliderLassoA, own, ownLasso. Applying the
        // brush default takes out sliderA and own, and sliderA returns at the end of the list.
        QCOMPARE(keysOf(window), (QStringList{"sliderColour", "sliderLassoA", "ownLasso", "sliderA"}));
        QCOMPARE(brushLanes, (QList<A>{A::Size, A::Opacity, A::Flow}));
        QCOMPARE(lassoLanes, QList<A>{A::LassoBevel});
    } else {
        // The same for lasso paint: sliderLassoA and ownLasso go, then sliderLassoA is added back
        // last. The brush slider "own" and the changed lane of sliderA stay.
        QCOMPARE(keysOf(window), (QStringList{"sliderA", "sliderColour", "own", "sliderLassoA"}));
        QCOMPARE(brushLanes, QList<A>{A::Opacity});
        QCOMPARE(lassoLanes,
                 (QList<A>{A::LassoOpacity, A::LassoFade, A::LassoStrength, A::LassoPressureMin}));
    }
    QCOMPARE(sliderOf(window, QStringLiteral("sliderA"))->layout.edge, int(OverlayPanel::Left));
}

void TestMainWindowOverlaySets::setsLeaveOtherModesAlone_data() {
    QTest::addColumn<int>("mode");
    QTest::newRow("brush set") << 0;
    QTest::newRow("lasso paint set") << 1;
}

// A set saved for one mode must not touch panels outside that mode, even ones created after the
// save and so unknown to the set.
void TestMainWindowOverlaySets::setsLeaveOtherModesAlone() {
    QFETCH(int, mode);
    MainWindow window;
    Answers answers;
    hookDialogs(window, answers);
    answers.names = {QStringLiteral("Plain")};
    window.saveOverlaySetAs(mode);
    // After the save: a panel of both modes and one of the other mode, both new.
    OverlaySlider* both =
        window.createOverlaySlider(QStringLiteral("both"), {A::Hue}, OverlayPanel::Right, 0.7f);
    // A lane that belongs to the mode not being tested. The Hue lane above serves both modes, so
    // neither slider may be removed by applying "Plain".
    const A otherLane = mode == 0 ? A::LassoFade : A::Size;
    window.createOverlaySlider(QStringLiteral("other"), {otherLane}, OverlayPanel::Right, 0.2f);
    both->layout.along = 0.65f;
    // The position was written straight into the layout field, so it is saved explicitly before
    // the set is applied. 0.65 differs from the 0.7 given at creation, which shows that the later
    // value is the one kept.
    window.overlayManager()->save();
    window.applyOverlaySet(mode, QStringLiteral("Plain"));
    OverlaySlider* bothAfter = sliderOf(window, QStringLiteral("both"));
    QVERIFY(bothAfter);
    QCOMPARE(bothAfter->layout.along, 0.65f);
    QVERIFY(sliderOf(window, QStringLiteral("other")));
    QCOMPARE(sliderOf(window, QStringLiteral("other"))->laneAttrs(), QList<A>{otherLane});
}

// An unknown name must fail before anything is altered: only the toast appears, the panels stay,
// and no current set is recorded for the mode.
void TestMainWindowOverlaySets::unknownSetChangesNothing() {
    MainWindow window;
    const QStringList sliders = keysOf(window);
    const QStringList bars = barKeysOf(window);
    window.applyOverlaySet(OverlayPanel::BrushMode, QStringLiteral("Nowhere"));
    QCOMPARE(lastToast(window), QStringLiteral("No such overlay set: Nowhere"));
    QCOMPARE(keysOf(window), sliders);
    QCOMPARE(barKeysOf(window), bars);
    QVERIFY(!appStore().contains(QStringLiteral("overlayModeSets/current_brush")));
}

// Reset restores the built-in panels and forgets the lane sets and the current set names, but the
// saved overlay sets of both modes survive it.
void TestMainWindowOverlaySets::resetKeepsSetsDropsLaneSets() {
    MainWindow window;
    Answers answers;
    hookDialogs(window, answers);
    answers.names = {QStringLiteral("Kept"), QStringLiteral("KeptToo")};
    window.saveOverlaySetAs(OverlayPanel::BrushMode);
    window.saveOverlaySetAs(OverlayPanel::LassoPaintMode);
    writeLaneSet(sliderOf(window, QStringLiteral("sliderA")), QStringLiteral("My Lanes"));
    QVERIFY(laneSetExists(QStringLiteral("My Lanes")));
    // The extra bar and the changed lane give the reset something to undo; without them the checks
    // on bars and lanes would pass even if it did nothing.
    window.addOverlayButtonBar();
    sliderOf(window, QStringLiteral("sliderA"))->setLaneSet({A::Blend});

    window.resetOverlayLayout();
    settle();
    QVERIFY(!laneSetExists(QStringLiteral("My Lanes")));
    QCOMPARE(overlaySetNames(OverlayPanel::BrushMode), QStringList{"Kept"});
    QCOMPARE(overlaySetNames(OverlayPanel::LassoPaintMode), QStringList{"KeptToo"});
    QCOMPARE(currentOverlaySetName(OverlayPanel::BrushMode), QString());
    QCOMPARE(currentOverlaySetName(OverlayPanel::LassoPaintMode), QString());
    QCOMPARE(keysOf(window), (QStringList{"sliderA", "sliderColour", "sliderLassoA"}));
    QCOMPARE(barKeysOf(window), QStringList{"buttons"});
    QCOMPARE(sliderOf(window, QStringLiteral("sliderA"))->laneAttrs(),
             (QList<A>{A::Size, A::Opacity, A::Flow}));
    // The stored bar ids must shrink as well, or the removed bar could be read back from them
    // later.
    QCOMPARE(appStore().value(QStringLiteral("overlay/buttonBarIds")).toStringList(), QStringList{"buttons"});
}

void TestMainWindowOverlaySets::menuListsPanelsAndSets() {
    MainWindow window;
    QMenu* menu = window.overlayMenu();
    QVERIFY(menu && menu->menuAction()->isEnabled());
    window.buildOverlayMenu(menu);
    const QStringList brushLines = menuLines(menu);
    // The whole menu is compared, so adding, renaming or moving an entry means updating this list
    // and the positions 7, 8, 10 and 16 used below. A slider that serves both modes carries no
    // mode suffix; one that belongs only to the other mode names it.
    QCOMPARE(brushLines, (QStringList{"[x] Enabled",
                                      "-",
                                      "[x] Toasts",
                                      "[x] Quick Bar",
                                      "[x] Tiling",
                                      "[ ] Screencast Keys",
                                      "[x] Properties",
                                      "[x] Slider",
                                      "[x] Slider",
                                      "[x] Buttons",
                                      "[x] Slider  (Lasso Paint)",
                                      "-",
                                      "Add Slider",
                                      "Add Button Bar",
                                      "Reset Overlay Layout",
                                      "-",
                                      "> Overlay Sets",
                                      "  == Brush  (current tool)",
                                      "  [x] Default",
                                      "  Save Brush Layout as Set...",
                                      "  == Lasso Paint",
                                      "  [x] Default",
                                      "  Save Lasso Paint Layout as Set..."}));

    // With the lasso paint tool the brush slider is the one of another mode; with sets saved,
    // each is listed and "Delete Set" appears.
    Answers answers;
    hookDialogs(window, answers);
    // Two brush sets and one lasso paint set. The last one saved in a mode is its current set, so
    // "G" is checked rather than "b".
    answers.names = {QStringLiteral("b"), QStringLiteral("G"), QStringLiteral("Wet")};
    window.saveOverlaySetAs(OverlayPanel::BrushMode);
    window.saveOverlaySetAs(OverlayPanel::BrushMode);
    window.saveOverlaySetAs(OverlayPanel::LassoPaintMode);
    window.onToolChanged(ToolType::LassoPaint);
    // The menu is built again because the suffixes and the "(current tool)" mark depend on the
    // tool at the time of building.
    window.buildOverlayMenu(menu);
    const QStringList lines = menuLines(menu);
    // Positions 7 to 10 are the panel entries. With lasso paint current the suffix has moved from
    // the lasso slider to the brush slider.
    QCOMPARE(lines.mid(7, 4),
             (QStringList{"[x] Slider  (Brush)", "[x] Slider", "[x] Buttons", "[x] Slider"}));
    // From position 16 on come the sets. "b" stands before "G", which plain character-code order
    // would reverse, and "Delete Set" lists the saved names without the built-in "Default".
    QCOMPARE(lines.mid(16), (QStringList{"> Overlay Sets", "  == Brush", "  [ ] Default", "  [ ] b",
                                         "  [x] G", "  Save Brush Layout as Set...",
                                         "  == Lasso Paint  (current tool)", "  [ ] Default", "  [x] Wet",
                                         "  Save Lasso Paint Layout as Set...", "  -", "  > Delete Set",
                                         "    == Brush", "    b", "    G", "    == Lasso Paint", "    Wet"}));

    // The entries run their commands.
    entry(menu, QStringLiteral("Overlay Sets|b"))->trigger();
    QCOMPARE(currentOverlaySetName(OverlayPanel::BrushMode), QStringLiteral("b"));
    QCOMPARE(lastToast(window), QStringLiteral("Brush overlays: b"));
    window.buildOverlayMenu(menu);
    // Counted just before the trigger, since applying set "b" above may itself have changed the
    // sliders.
    const int before = int(window.overlaySliders().size());
    entry(menu, QStringLiteral("Add Slider"))->trigger();
    QCOMPARE(int(window.overlaySliders().size()), before + 1);
    answers.reply = QMessageBox::Yes;
    answers.asked.clear();
    entry(menu, QStringLiteral("Overlay Sets|Delete Set|Wet"))->trigger();
    QCOMPARE(answers.asked, QStringList{"Delete Overlay Set|Delete the Lasso Paint overlay set \"Wet\"?"});
    QCOMPARE(lastToast(window), QStringLiteral("Deleted overlay set: Wet"));
    QVERIFY(overlaySetNames(OverlayPanel::LassoPaintMode).isEmpty());
}

// Follows real visibility, so the window has to be shown: a child widget reports isVisible() as
// false while its window is hidden.
void TestMainWindowOverlaySets::menuShowsAndHidesPanels() {
    MainWindow window;
    window.addDocument(MainWindow::makeBlankDocument(300, 200), QString(), true);
    window.resize(1200, 800);
    window.show();
    QTRY_VERIFY(window.canvasWidget()->isVisible());
    OverlaySlider* colour = sliderOf(window, QStringLiteral("sliderColour"));
    OverlaySlider* lasso = sliderOf(window, QStringLiteral("sliderLassoA"));
    QMenu* menu = window.overlayMenu();
    window.buildOverlayMenu(menu);
    const QList<QAction*> actions = menu->actions();
    // Taken by position because several entries read "Slider" and entry() would return the last of
    // them. Position 8 is the colour slider and 10 the lasso paint one, in the order checked in
    // menuListsPanelsAndSets().
    QAction* colourEntry = actions.at(8);
    QAction* lassoEntry = actions.at(10);
    QCOMPARE(colourEntry->text(), QStringLiteral("Slider"));

    colourEntry->toggle();
    QVERIFY(!colour->isVisible());
    // The painter's choice is written to the store at once, under the panel's own key.
    QCOMPARE(appStore().value(QStringLiteral("overlay/sliderColour/visible")).toBool(), false);
    colourEntry->toggle();
    QVERIFY(colour->isVisible());
    // Hidden by the painter, a panel of the other mode shows only in its own mode.
    lassoEntry->toggle();
    // Two toggles bring the entry back to checked. The panel still stays hidden, because the brush
    // is the current tool; switching to lasso paint below is what shows it.
    lassoEntry->toggle();
    QVERIFY(!lasso->isVisible());
    window.onToolChanged(ToolType::LassoPaint);
    QVERIFY(lasso->isVisible());
    // With overlays off nothing shows, and "Enabled" says so.
    window.buildOverlayMenu(menu);
    // Position 0 is "Enabled". The menu is built again after the toggle so that its check mark is
    // read from the overlay state and not from the action just toggled.
    menu->actions().at(0)->toggle();
    QVERIFY(!window.overlayManager()->enabled());
    QVERIFY(!lasso->isVisible() && !colour->isVisible());
    window.buildOverlayMenu(menu);
    QVERIFY(!menu->actions().at(0)->isChecked());
    // The panels offer to hide themselves now that the menu can bring them back.
    std::unique_ptr<QMenu> own(colour->buildContextMenu(QPoint(10, 10)));
    // The context menu is built for the caller, so the unique_ptr frees it when the test ends.
    QVERIFY(entry(own.get(), QStringLiteral("Hide Slider")));
}

// Deleting the current set leaves the panels as they are and makes "Default" the checked entry,
// and with no set left the "Delete Set" submenu goes too.
void TestMainWindowOverlaySets::deletingCurrentSetChecksDefault() {
    MainWindow window;
    Answers answers;
    hookDialogs(window, answers);
    answers.names = {QStringLiteral("Gone")};
    window.saveOverlaySetAs(OverlayPanel::BrushMode);
    const QStringList before = keysOf(window);
    // The reply is still the initial Yes here, so the set is deleted; the second half of the test
    // answers No.
    window.deleteOverlaySet(OverlayPanel::BrushMode, QStringLiteral("Gone"));
    QCOMPARE(keysOf(window), before);
    QMenu* menu = window.overlayMenu();
    window.buildOverlayMenu(menu);
    QVERIFY(entry(menu, QStringLiteral("Overlay Sets|Default"))->isChecked());
    QVERIFY(!entry(menu, QStringLiteral("Overlay Sets|Delete Set")));
    // A No keeps the set.
    answers.names = {QStringLiteral("Stays")};
    window.saveOverlaySetAs(OverlayPanel::BrushMode);
    answers.reply = QMessageBox::No;
    window.deleteOverlaySet(OverlayPanel::BrushMode, QStringLiteral("Stays"));
    QCOMPARE(overlaySetNames(OverlayPanel::BrushMode), QStringList{"Stays"});
}

// Supplies main() with a QApplication, which the widgets need. The moc include after it is
// required because the Q_OBJECT class is declared in a source file, not a header.
QTEST_MAIN(TestMainWindowOverlaySets)
#include "test_main_window_overlay_sets.moc"
