// The screencast keys panel on a plain widget standing in for the canvas (offscreen platform):
// key, mouse and wheel events sent to a widget of the application, the panel's clock replaced so
// that holding and fading are stepped through without sleeping, and its commands from a registry
// of the test's own.
#include "support/test_settings.h"
#include "ui/mainwindow/shortcut_registry.h"
#include "ui/overlays/overlay_screencast.h"

#include <QAction>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSettings>
#include <QSpinBox>
#include <QWheelEvent>
#include <QtTest>

#include <memory>

using namespace vesk;

namespace {

// Five commands, each for a different case of the panel's lookup: one without an action, one to be
// bound, a canvas key, a key of another context and a sequence of two combinations. The first
// three are the ones that get into the lookup.
QList<ShortcutAction> commandTable() {
    const auto entry = [](const char* id, const char* label, const char* key, int kind, const char* context) {
        ShortcutAction a;
        a.id = QString::fromLatin1(id);
        a.label = QString::fromLatin1(label);
        a.category = QStringLiteral("Test");
        // Parsed from text; "Ctrl+K, Ctrl+L" yields one sequence holding two combinations.
        a.defaultKey = QKeySequence(QString::fromLatin1(key));
        a.kind = kind;
        a.context = QString::fromLatin1(context);
        return a;
    };
    return {
        entry("file.save", "Save", "Ctrl+S", ShortcutKind::Menu, "global"),
        entry("edit.undo", "Undo", "Ctrl+Z", ShortcutKind::Menu, "global"),
        entry("tool.brush", "Brush Tool", "B", ShortcutKind::CanvasKey, "global"),
        entry("liquify.expand", "Expand", "E", ShortcutKind::CanvasKey, "liquify"),
        entry("view.chord", "Two Keys", "Ctrl+K, Ctrl+L", ShortcutKind::Menu, "global"),
    };
}

// The panel shown on a shown stand-in canvas, with a child widget that receives the events, a
// registry of its own with one live action ("edit.undo") and a clock the test steps.
struct Fixture {
    // The order matters. The registry must exist before the panel that is given its pointer, and
    // the clock must be replaced before the panel is shown and starts recording.
    Fixture() {
        registry = std::make_unique<ShortcutRegistry>(
            std::make_unique<QSettings>(store.path() + QStringLiteral("/keys.ini"), QSettings::IniFormat),
            nullptr, commandTable());
        undo = new QAction(QStringLiteral("Undo"), &canvas);
        // Gives this one command a live QAction, so its runs can be counted. The others are known
        // to the panel by name alone.
        registry->bindAction(QStringLiteral("edit.undo"), undo);
        canvas.resize(800, 600);
        target = new QWidget(&canvas);
        target->setGeometry(100, 100, 200, 200);
        panel = new OverlayScreencast(QStringLiteral("screencast"), &canvas, registry.get());
        // Reads the member through this, so a test steps time by assigning to clock. The fixture
        // must therefore stay where it was built.
        panel->setClock([this] { return clock; });
        canvas.show();
        panel->show();
    }
    // The event goes to the target and not to the panel, which sees it through the event filter it
    // installs while shown.
    void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier, bool autoRepeat = false) {
        QKeyEvent e(QEvent::KeyPress, key, mods, QString(), autoRepeat);
        QApplication::sendEvent(target, &e);
    }
    void release(int key, Qt::KeyboardModifiers mods = Qt::NoModifier, bool autoRepeat = false) {
        QKeyEvent e(QEvent::KeyRelease, key, mods, QString(), autoRepeat);
        QApplication::sendEvent(target, &e);
    }
    // Press and release fall on the same clock value, so the row's fading is counted from that
    // moment.
    void tap(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        press(key, mods);
        release(key, mods);
    }
    void wheel(QPoint angle) {
        const QPointF at(20, 20);
        // The pixel delta stays empty; the angle alone describes the step.
        QWheelEvent e(at, target->mapToGlobal(at), QPoint(), angle, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        // As the application hands a wheel step nobody took on to the parents: one event, two
        // receivers.
        QApplication::sendEvent(target, &e);
        // The same event object again. Two separate events would be two steps, and the test could
        // not show that one step counts once.
        QApplication::sendEvent(&canvas, &e);
    }
    QStringList texts() const {
        QStringList out;
        for (const ScreencastEntry& row : panel->rows())
            out << row.text;
        return out;
    }

    // Members are destroyed in reverse order. The canvas goes first and takes its children, panel
    // and action, with it; then the registry the panel points to; and the store, whose directory
    // holds the registry's file, last.
    test::ScopedSettingsStore store;
    std::unique_ptr<ShortcutRegistry> registry;
    QWidget canvas;
    QWidget* target = nullptr;
    QAction* undo = nullptr;
    OverlayScreencast* panel = nullptr;
    // In milliseconds. It moves only when a test moves it, so limits can be hit exactly.
    int64_t clock = 1000;
};

// Counts the paints a widget receives.
class PaintCounter : public QObject {
public:
    // A filter sees the paints without subclassing the panel. Qt drops it by itself when the
    // counter is destroyed.
    explicit PaintCounter(QWidget* w) { w->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint)
            ++paints;
        // Lets the event through, so the panel still paints.
        return false;
    }
};

} // namespace

class TestOverlayScreencast : public QObject {
    Q_OBJECT
private slots:
    void modifierThenKeyIsOneChordRow();
    void chordAndModifierTexts_data();
    void chordAndModifierTexts();
    void shortcutTableHoldsSingleGlobalCombinations();
    void quickRepeatsMergeUntilFading();
    void rowsFadeAfterRelease_data();
    void rowsFadeAfterRelease();
    void boundCommandCountsTriggers();
    void keysTypedIntoAFieldNameNoCommand_data();
    void keysTypedIntoAFieldNameNoCommand();
    void heldKeyStaysOneRowAndIsReleasedAfterTenSeconds();
    void leavingTheApplicationReleasesRows();
    void atMostEightRows();
    void wheelStepsMergeVerticalOnly();
    void clickLongAfterPenShowsMouse();
    void pressureRepaintsThrottled();
    void pointerGlyphsDrawn();
    void hiddenPanelRecordsNothing();

private:
};

void TestOverlayScreencast::modifierThenKeyIsOneChordRow() {
    Fixture f;
    QCOMPARE(f.panel->title, QStringLiteral("Screencast Keys"));
    QVERIFY(f.panel->font().bold());
    f.press(Qt::Key_Control, Qt::ControlModifier);
    // A modifier alone already makes a row; the next key must turn that row into the chord and not
    // add another.
    QCOMPARE(f.texts(), QStringList{QStringLiteral("Ctrl")});
    QVERIFY(f.panel->rows()[0].modifierOnly);
    f.press(Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(f.texts(), QStringList{QStringLiteral("Ctrl+S")});
    const ScreencastEntry& row = f.panel->rows()[0];
    QCOMPARE(row.label, QStringLiteral("Save"));
    // The command is looked up by the pressed combination, though nothing is bound to it here: a
    // name needs no live action.
    QCOMPARE(row.commandId, QStringLiteral("file.save"));
    QVERIFY(row.held);
    // The panel fits the row and the pointer area below it.
    QCOMPARE(f.panel->width(), std::max(f.panel->minWidth(), row.width));
    // 40 px for the pointer area, then the row height plus a gap of 4 for each row.
    QCOMPARE(f.panel->height(), 40 + f.panel->rowHeight() + 4);

    f.clock = 1200;
    f.release(Qt::Key_S, Qt::ControlModifier);
    // S is up but Ctrl is still down, and a row counts as held until the last of its keys is
    // released.
    QVERIFY(f.panel->rows()[0].held);
    f.clock = 1300;
    f.release(Qt::Key_Control);
    QVERIFY(!f.panel->rows()[0].held);
    // The 1600 ms start with the release of Ctrl at 1300, giving 2900; counted from S at 1200 it
    // would be 2800.
    QCOMPARE(f.panel->rows()[0].expiry, int64_t(1300 + 1600));
}

void TestOverlayScreencast::chordAndModifierTexts_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("text");
    QTest::newRow("plain letter") << int(Qt::Key_B) << 0 << "B";
    QTest::newRow("shifted chord") << int(Qt::Key_S) << int(Qt::ControlModifier | Qt::ShiftModifier)
                                   << "Ctrl+Shift+S";
    // Qt marks keypad digits with a modifier of their own, which must not show up in the text.
    QTest::newRow("keypad bit dropped") << int(Qt::Key_5) << int(Qt::KeypadModifier) << "5";
    // The event carries no modifier flag, so the name has to come from the key itself.
    QTest::newRow("lone control") << int(Qt::Key_Control) << 0 << "Ctrl";
    // The pressed modifier is joined to those already held.
    QTest::newRow("alt held, shift pressed") << int(Qt::Key_Shift) << int(Qt::AltModifier) << "Alt+Shift";
    QTest::newRow("meta alone") << int(Qt::Key_Meta) << 0 << "Meta";
    QTest::newRow("meta chord grows the same name") << int(Qt::Key_S) << int(Qt::MetaModifier) << "Meta+S";
    // The order of names is fixed and does not depend on which modifier went down last.
    QTest::newRow("all four in order")
        << int(Qt::Key_Meta) << int(Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier)
        << "Ctrl+Alt+Shift+Meta";
}

void TestOverlayScreencast::chordAndModifierTexts() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, text);
    // chordText is static and works from the event alone, so no panel is needed.
    const QKeyEvent e(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers));
    QCOMPARE(OverlayScreencast::chordText(e), text);
    // An unknown key shows what it typed.
    const QKeyEvent unknown(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral(" \u00e9 "));
    QCOMPARE(OverlayScreencast::chordText(unknown), QStringLiteral("\u00e9"));
}

void TestOverlayScreencast::shortcutTableHoldsSingleGlobalCombinations() {
    Fixture f;
    const QHash<int, ScreencastShortcut>& table = f.panel->shortcutTable();
    // Key and modifiers packed into one int, the form in which the table is keyed. For a key
    // without modifiers this is the plain key code, as for B below.
    const int ctrlS = QKeySequence(QStringLiteral("Ctrl+S"))[0].toCombined();
    const int ctrlZ = QKeySequence(QStringLiteral("Ctrl+Z"))[0].toCombined();
    // Of the five commands, Expand drops out for its context and Two Keys because a single press
    // cannot match a sequence of two.
    QCOMPARE(table.size(), 3);
    // Tells the panel how to count: a command with an action counts its runs, one without counts
    // presses.
    QVERIFY(!table.value(ctrlS).hasAction);
    QVERIFY(table.value(ctrlZ).hasAction);
    QCOMPARE(table.value(int(Qt::Key_B)).label, QStringLiteral("Brush Tool"));
    QVERIFY(!table.contains(int(Qt::Key_E))); // another context

    // A new binding rebuilds the table while the panel shows.
    f.registry->setBinding(QStringLiteral("file.save"), QKeySequence(QStringLiteral("Ctrl+W")));
    QVERIFY(!f.panel->shortcutTable().contains(ctrlS));
    QCOMPARE(f.panel->shortcutTable().value(QKeySequence(QStringLiteral("Ctrl+W"))[0].toCombined()).commandId,
             QStringLiteral("file.save"));
}

void TestOverlayScreencast::quickRepeatsMergeUntilFading() {
    Fixture f;
    for (int i = 0; i < 5; ++i) {
        // Taps at 1100 to 1500, each well before the row of the previous one begins to fade.
        f.clock += 100;
        f.tap(Qt::Key_Q);
    }
    QCOMPARE(f.texts(), QStringList{QStringLiteral("Q")});
    QCOMPARE(f.panel->rows()[0].repeatCount, 5);
    QCOMPARE(f.panel->rows()[0].repeatText(), QStringLiteral("(x5)"));
    QVERIFY(f.panel->isTicking());

    // The last release was at 1500, so the row expires at 3100. At 3200 it is 100 ms into a fade
    // of 500 ms, an opacity of about 0.8.
    f.clock = f.panel->rows()[0].expiry + 100;
    f.panel->onTick();
    QVERIFY(f.panel->rows()[0].opacity < 1.0f);
    // A fading row takes no more repeats. The same key opens a second row after it, counting from
    // 1, while the old one goes on fading.
    f.tap(Qt::Key_Q);
    QCOMPARE(f.texts(), (QStringList{QStringLiteral("Q"), QStringLiteral("Q")}));
    QCOMPARE(f.panel->rows()[1].repeatCount, 1);
}

void TestOverlayScreencast::rowsFadeAfterRelease_data() {
    QTest::addColumn<int>("afterRelease");
    QTest::addColumn<float>("opacity"); // -1 for gone
    QTest::newRow("held back") << 1599 << 1.0f;
    // At the expiry itself the fade has run for 0 ms, so the row is still fully opaque.
    QTest::newRow("fading starts") << 1600 << 1.0f;
    // 250 of the 500 ms of fading have passed: 1 - 250 / 500 = 0.5.
    QTest::newRow("half way") << 1850 << 0.5f;
    // 1600 ms of holding and 500 ms of fading are over, and the row is removed instead of staying
    // with opacity 0.
    QTest::newRow("gone") << 2100 << -1.0f;
}

void TestOverlayScreencast::rowsFadeAfterRelease() {
    QFETCH(int, afterRelease);
    QFETCH(float, opacity);
    Fixture f;
    f.tap(Qt::Key_A);
    f.clock += afterRelease;
    // Opacity and removal are worked out on a tick; moving the clock alone changes no row.
    f.panel->onTick();
    if (opacity < 0.0f) {
        QVERIFY(f.panel->rows().isEmpty());
        // With no rows left the timer has nothing to do, and the panel shrinks back to the pointer
        // area.
        QVERIFY(!f.panel->isTicking());
        QCOMPARE(f.panel->height(), 40);
    } else {
        QCOMPARE(f.panel->rows().size(), 1);
        QCOMPARE(f.panel->rows()[0].opacity, opacity);
    }
}

void TestOverlayScreencast::boundCommandCountsTriggers() {
    Fixture f;
    // The key event is sent straight to the target and does not run the command, which leaves
    // press and run to be tested apart.
    f.press(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(f.texts(), QStringList{QStringLiteral("Ctrl+Z")});
    QCOMPARE(f.panel->rows()[0].label, QStringLiteral("Undo"));
    // Nothing ran yet.
    QCOMPARE(f.panel->rows()[0].repeatCount, 0);
    // The count comes from the action's own signal, so a run is counted whatever set it off.
    f.undo->trigger();
    QCOMPARE(f.panel->rows()[0].repeatCount, 1);
    f.release(Qt::Key_Z, Qt::ControlModifier);
    // Pressed again while fully visible: the press itself adds nothing, the command's run does.
    f.press(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(f.panel->rows().size(), 1);
    QCOMPARE(f.panel->rows()[0].repeatCount, 1);
    f.undo->trigger();
    QCOMPARE(f.panel->rows()[0].repeatCount, 2);
    QCOMPARE(f.panel->rows()[0].repeatText(), QStringLiteral("(x2)"));
    const int width = f.panel->rows()[0].width;
    f.undo->trigger();
    // The width follows the counter's text and must not shrink as the number grows.
    QVERIFY(f.panel->rows()[0].width >= width);
    QCOMPARE(f.panel->rows()[0].repeatCount, 3);
}

void TestOverlayScreencast::keysTypedIntoAFieldNameNoCommand_data() {
    QTest::addColumn<QString>("receiver");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("label");
    // An empty label means that no command is named: in a field that takes text, B is a letter.
    QTest::newRow("a line edit") << "line edit" << int(Qt::NoModifier) << QString();
    QTest::newRow("a spin box") << "spin box" << int(Qt::NoModifier) << QString();
    QTest::newRow("a text box") << "text box" << int(Qt::NoModifier) << QString();
    // A field that accepts no typing leaves B to the canvas, so the command is named again.
    QTest::newRow("a read-only line edit") << "read-only line edit" << int(Qt::NoModifier) << "Brush Tool";
    QTest::newRow("the canvas") << "canvas" << int(Qt::NoModifier) << "Brush Tool";
    // A command key with Ctrl is still the command, typed into a field or not.
    QTest::newRow("Ctrl+S in a line edit") << "line edit" << int(Qt::ControlModifier) << "Save";
}

void TestOverlayScreencast::keysTypedIntoAFieldNameNoCommand() {
    QFETCH(QString, receiver);
    QFETCH(int, modifiers);
    QFETCH(QString, label);
    Fixture f;
    QWidget* to = f.target;
    if (receiver == QLatin1String("line edit") || receiver == QLatin1String("read-only line edit")) {
        auto* edit = new QLineEdit(&f.canvas);
        // True for the read-only receiver; both kinds share this branch.
        edit->setReadOnly(receiver != QLatin1String("line edit"));
        to = edit;
    } else if (receiver == QLatin1String("spin box")) {
        to = new QSpinBox(&f.canvas);
    } else if (receiver == QLatin1String("text box")) {
        to = new QPlainTextEdit(&f.canvas);
    }
    const bool ctrl = modifiers & Qt::ControlModifier;
    const int key = ctrl ? Qt::Key_S : Qt::Key_B;
    // The text is what a keyboard would deliver along with the key: a control character for
    // Ctrl+S, the letter itself for B.
    QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers),
                    ctrl ? QStringLiteral("\x13") : QStringLiteral("b"));
    QApplication::sendEvent(to, &press);
    // The key is shown whoever receives it; the receiver decides only whether a command is named.
    QCOMPARE(f.texts(), QStringList{ctrl ? QStringLiteral("Ctrl+S") : QStringLiteral("B")});
    QCOMPARE(f.panel->rows()[0].label, label);
}

void TestOverlayScreencast::heldKeyStaysOneRowAndIsReleasedAfterTenSeconds() {
    Fixture f;
    f.press(Qt::Key_A);
    for (int i = 0; i < 30; ++i) {
        // 30 steps of 300 ms bring the clock to 10000, 9 seconds after the press and still within
        // the limit.
        f.clock += 300;
        f.press(Qt::Key_A, Qt::NoModifier, true);
        // Auto-repeat sends releases as well. Taken at face value they would end the hold and
        // start a new count.
        f.release(Qt::Key_A, Qt::NoModifier, true);
        f.panel->onTick();
    }
    QCOMPARE(f.texts(), QStringList{QStringLiteral("A")});
    QVERIFY(f.panel->rows()[0].held);
    QCOMPARE(f.panel->rows()[0].opacity, 1.0f);
    // 10001 ms after the first press, but only 1001 ms after the last repeat: repeats do not
    // extend the limit. It exists for keys whose release never arrives.
    f.clock = 1000 + 10001;
    f.panel->onTick();
    QVERIFY(!f.panel->rows()[0].held);
    // Holding and fading are counted from the forced release, after which the row goes like any
    // other.
    f.clock += 1600 + 500;
    f.panel->onTick();
    QVERIFY(f.panel->rows().isEmpty());
}

void TestOverlayScreencast::leavingTheApplicationReleasesRows() {
    Fixture f;
    f.press(Qt::Key_A);
    f.press(Qt::Key_Control, Qt::ControlModifier);
    QTest::mousePress(f.target, Qt::LeftButton);
    // The pen's side is reported through direct calls, unlike keys and mouse buttons, which arrive
    // as events.
    f.panel->noteBarrel(true);
    QCOMPARE(f.panel->mouseButtons(), int(Qt::LeftButton));
    // Later than the presses, so an expiry of 6600 shows that the rows were released on leaving.
    f.clock = 5000;
    // Releases made while another application is in front are not delivered here. Without this
    // step keys and buttons would look held until they timed out.
    QApplicationStateChangeEvent inactive(Qt::ApplicationInactive);
    QCoreApplication::sendEvent(qApp, &inactive);
    for (const ScreencastEntry& row : f.panel->rows()) {
        QVERIFY(!row.held);
        QVERIFY(row.heldKeys.isEmpty());
        QCOMPARE(row.expiry, int64_t(5000 + 1600));
    }
    QCOMPARE(f.panel->mouseButtons(), 0);
    QVERIFY(!f.panel->barrelDown());
}

void TestOverlayScreencast::atMostEightRows() {
    Fixture f;
    QStringList typed;
    for (int key = Qt::Key_A; key <= Qt::Key_I; ++key) {
        f.tap(key);
        typed << QKeySequence(key).toString();
    }
    QCOMPARE(typed.size(), 9);
    QCOMPARE(f.texts(), typed.mid(1));
    QCOMPARE(f.panel->height(), 40 + 8 * (f.panel->rowHeight() + 4));
}

void TestOverlayScreencast::wheelStepsMergeVerticalOnly() {
    Fixture f;
    f.wheel(QPoint(120, 0));
    f.wheel(QPoint(-120, 0));
    // Sideways steps leave neither a row nor a lit wheel.
    QVERIFY(f.panel->rows().isEmpty());
    QCOMPARE(f.panel->wheelDirection(), 0);
    // Each step reaches the stand-in widget and its parent: it still counts once.
    for (int i = 0; i < 3; ++i)
        f.wheel(QPoint(0, 120));
    QCOMPARE(f.texts(), QStringList{QStringLiteral("Wheel Up")});
    QCOMPARE(f.panel->rows()[0].repeatText(), QStringLiteral("(x3)"));
    QCOMPARE(f.panel->wheelDirection(), 1);
    f.wheel(QPoint(0, -120));
    // Turning the other way starts a row of its own, although the previous one is still fully
    // visible.
    QCOMPARE(f.texts(), (QStringList{QStringLiteral("Wheel Up"), QStringLiteral("Wheel Down")}));
    QCOMPARE(f.panel->wheelDirection(), -1);
    // The flash on the mouse glyph ends after 220 ms.
    f.clock += 221;
    f.panel->onTick();
    QCOMPARE(f.panel->wheelDirection(), 0);
}

void TestOverlayScreencast::clickLongAfterPenShowsMouse() {
    Fixture f;
    // The width with the mouse glyph. The pen needs more room for its pressure track.
    const int mouseWidth = f.panel->width();
    f.panel->noteProximity(true);
    QVERIFY(f.panel->penShown());
    QVERIFY(f.panel->width() > mouseWidth);
    // Exactly 1000 ms after the pen was noted a click is still put down to the pen and does not
    // bring the mouse back.
    f.clock += 1000;
    QTest::mouseClick(f.target, Qt::LeftButton);
    QVERIFY(f.panel->penShown());
    // Now 2001 ms since the pen was noted and 1001 ms since the click before, so this one is taken
    // for a real mouse.
    f.clock += 1001;
    QTest::mouseClick(f.target, Qt::LeftButton);
    QVERIFY(!f.panel->penShown());
    QCOMPARE(f.panel->width(), mouseWidth);

    // A hovering pen (0) or a mouse (1) never shows the pen; a pressure in between does.
    f.panel->notePressure(0.0f);
    f.panel->notePressure(1.0f);
    QVERIFY(!f.panel->penShown());
    f.panel->notePressure(0.4f);
    QVERIFY(f.panel->penShown());
    QCOMPARE(f.panel->pressure(), 0.4f);
    // Values above 1 are clamped once the pen is shown.
    f.panel->notePressure(7.0f);
    QCOMPARE(f.panel->pressure(), 1.0f);
    // A pen leaving brings the mouse glyph back and clears the pressure, so no old value is left
    // for its return.
    f.panel->noteProximity(false);
    QVERIFY(!f.panel->penShown());
    QCOMPARE(f.panel->pressure(), 0.0f);
}

void TestOverlayScreencast::pressureRepaintsThrottled() {
    Fixture f;
    // A window that is not exposed receives no paint events, and every count below would be 0.
    QVERIFY(QTest::qWaitForWindowExposed(&f.canvas));
    // This first pressure also switches to the pen and widens the panel. Those paints are worked
    // off before the counter is attached.
    f.panel->notePressure(0.5f);
    QCoreApplication::processEvents();
    PaintCounter counter(f.panel);
    // Sets the time, reports one pressure and returns how many paints that caused. Updates are
    // only posted, so events have to be processed before counting.
    const auto paintsAfter = [&](int64_t at, float pressure) {
        f.clock = at;
        const int before = counter.paints;
        f.panel->notePressure(pressure);
        QCoreApplication::processEvents();
        return counter.paints - before;
    };
    f.clock = 2000;
    QCOMPARE(paintsAfter(2000, 0.6f), 1); // long since the last repaint
    QCOMPARE(paintsAfter(2010, 0.7f), 0);
    // 30 ms after the repaint at 2000 is still too soon.
    QCOMPARE(paintsAfter(2030, 0.8f), 0);
    // Going to 0 skips the wait, or the track might keep showing pressure after the pen is lifted.
    QCOMPARE(paintsAfter(2031, 0.0f), 1); // lifted: at once
    // Leaving 0 skips it too, just 4 ms after the last repaint.
    QCOMPARE(paintsAfter(2035, 0.3f), 1); // touched down: at once
    QCOMPARE(paintsAfter(2060, 0.4f), 0);
    // 33 ms after the repaint at 2035 the next one is allowed; at 25 ms it was not.
    QCOMPARE(paintsAfter(2068, 0.5f), 1);
}

void TestOverlayScreencast::pointerGlyphsDrawn() {
    Fixture f;
    // Taken from the panel's palette at run time, because the colour depends on the style.
    const QColor highlight = f.panel->palette().color(QPalette::Highlight);
    const auto isHighlight = [&](const QImage& img, QPoint p) {
        const QColor c = img.pixelColor(p);
        // A tolerance of 7 per channel absorbs small differences from blending and conversion.
        return qAbs(c.red() - highlight.red()) < 8 && qAbs(c.green() - highlight.green()) < 8 &&
               qAbs(c.blue() - highlight.blue()) < 8;
    };
    // Mouse glyph box at (12, 6), 20 x 28: the left button lights the upper left quarter.
    QImage img = f.panel->grab().toImage();
    // Checked before the press as well, so the colour found later must come from the button.
    QVERIFY(!isHighlight(img, QPoint(17, 15)));
    QTest::mousePress(f.target, Qt::LeftButton);
    img = f.panel->grab().toImage();
    QVERIFY(isHighlight(img, QPoint(17, 15)));
    // The mirrored point in the right half stays unlit.
    QVERIFY(!isHighlight(img, QPoint(27, 15)));
    QTest::mouseRelease(f.target, Qt::LeftButton);

    // Pen at half pressure: the track from x 42, 74 px long, filled half way.
    f.panel->notePressure(0.5f);
    img = f.panel->grab().toImage();
    // Half of 74 px fills the track from 42 to about 79, so x 62 lies inside the filled part and x
    // 102 beyond it.
    QVERIFY(isHighlight(img, QPoint(42 + 20, 20)));
    QVERIFY(!isHighlight(img, QPoint(42 + 60, 20)));
}

void TestOverlayScreencast::hiddenPanelRecordsNothing() {
    Fixture f;
    QVERIFY(f.panel->isFilterInstalled());
    f.tap(Qt::Key_A);
    QCOMPARE(f.panel->rows().size(), 1);
    // Hiding undoes everything showing set up: filter, rows, lookup table and timer.
    f.panel->hide();
    QVERIFY(!f.panel->isFilterInstalled());
    QVERIFY(f.panel->rows().isEmpty());
    QVERIFY(f.panel->shortcutTable().isEmpty());
    QVERIFY(!f.panel->isTicking());
    f.tap(Qt::Key_B);
    QVERIFY(f.panel->rows().isEmpty());
    // These calls do not pass through the event filter, so the panel has to turn them away itself
    // while hidden.
    f.panel->notePressure(0.5f);
    f.panel->noteProximity(true);
    QVERIFY(!f.panel->penShown());
    // The command connections went with the table.
    f.panel->show();
    f.press(Qt::Key_Z, Qt::ControlModifier);
    f.panel->hide();
    // Were the connection still in place, this run would reach a panel that has already dropped
    // its rows.
    f.undo->trigger();
    f.panel->show();
    QVERIFY(f.panel->rows().isEmpty());
    QVERIFY(f.panel->isFilterInstalled());
}

// Supplies main with a QApplication, the object through which the panel watches events meant for
// other widgets.
QTEST_MAIN(TestOverlayScreencast)
#include "test_overlay_screencast.moc"
