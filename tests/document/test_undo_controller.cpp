/*
 * Drives UndoController against an in-memory document and window and checks what each undo, redo,
 * jump and clear does to pixels, step counts and messages. FakeDocument holds a real History and
 * real canvases, so tile steps are truly captured and restored, while FakeWindow mostly logs the
 * calls it gets and answers from plain flags. A test builds a Fixture, pushes steps, sets flags
 * for the mode it wants, calls the controller's on... methods and compares the recorded state.
 */
#include "document/undo_controller.h"

#include "document/tiled_canvas.h"
#include "history_test_helpers.h"

#include <QtTest>

#include <map>

using namespace vesk;
using namespace vesk::test;

namespace {

// A document of a few canvases addressed by edit-target code.
class FakeDocument : public UndoDocument {
public:
    // The history under test. Steps enter it through stroke() or a direct push, and leave or
    // change sides through the controller.
    History hist{1ull << 30};
    std::map<int32_t, std::unique_ptr<TiledCanvas>> canvases;
    bool blocked = false;
    bool timeUp = false;
    bool selection = false;
    int32_t selectionX = 0;
    int32_t selectionY = 0;
    int flattened = 0;
    int modified = 0;
    uint64_t undos = 0;
    uint64_t redos = 0;
    uint64_t longestChain = 0;
    int flips = 0;

    // Without compression a step's size follows from its tile count, which the megabyte figures in
    // clear() depend on.
    FakeDocument() { hist.setCompressionEnabled(false); }

    // Creates the canvas on first use, so tests can paint on any code. editTarget() below only
    // looks up: after canvases.erase(code) the controller gets null until a test calls
    // canvas(code) again.
    TiledCanvas& canvas(int32_t code) {
        // operator[] adds an empty slot for a new code, and the reference lets the next lines fill
        // that slot in place.
        auto& c = canvases[code];
        if (!c)
            c = std::make_unique<TiledCanvas>(128, 128, 64, kRgba8Format);
        return *c;
    }

    History& history() override { return hist; }
    TiledCanvas* editTarget(int32_t code) override {
        auto it = canvases.find(code);
        return it == canvases.end() ? nullptr : it->second.get();
    }
    void markModified() override { ++modified; }
    bool undoRedoBlocked() const override { return blocked; }
    bool timeLimitExhausted() const override { return timeUp; }
    bool hasSelection() const override { return selection; }
    void translateSelection(int32_t dx, int32_t dy) override {
        selectionX += dx;
        selectionY += dy;
    }
    void flattenQuickMaskToSelection() override { ++flattened; }
    void countUndo(uint64_t chain) override {
        ++undos;
        // The chain length is handed in by the caller; this keeps the maximum, so a later shorter
        // chain does not lower it.
        longestChain = std::max(longestChain, chain);
    }
    void countRedo() override { ++redos; }
    bool applyFlipStep(bool undo) override {
        // The step to apply is the top of the list being taken from: undo list for an undo, redo
        // list for a redo. A missing step or another kind is refused with false and nothing moves.
        HistoryEntry* top = undo ? hist.undoTop() : hist.redoTop();
        if (!top || top->kind != HistoryEntryKind::CanvasFlip)
            return false;
        // Only the entry changes lists; no pixels are flipped here, so tests check the flips count
        // and the lists.
        hist.moveNewest(undo);
        ++flips;
        return true;
    }

    // One stroke over the given tiles of a target, pushed as a tile step.
    void stroke(int32_t target, const std::vector<TileKey>& keys, uint32_t seed, uint32_t group = 0,
                const std::string& label = "Brush Stroke") {
        TiledCanvas& c = canvas(target);
        // The step must be captured before painting, because it has to hold the tiles as they
        // were. Capturing afterwards would make undo restore the new pixels.
        HistoryEntryPtr e = captureStep(label, target, c, keys, group);
        // The seed varies by tile, so tiles of one stroke differ: with seed 10, tile (0,0) gets 10
        // and tile (1,1) gets 10 + 3 + 1 = 14.
        for (const TileKey& k : keys)
            paintTile(c, k.tx, k.ty, seed + uint32_t(k.tx * 3 + k.ty));
        hist.push(std::move(e));
    }
};

class FakeWindow : public UndoWindow {
public:
    FakeDocument* doc = nullptr;
    bool stroking = false;
    bool liquify = false;
    bool freeTransform = false;
    bool filterEditorOpen = false;
    bool quickMask = false;
    int quickMaskBase = -1;
    bool answerYes = true;
    QStringList refusals;
    QStringList messages;
    QStringList toasts;
    QStringList calls;
    int refreshes = 0;
    std::vector<std::pair<int32_t, size_t>> dropped;
    LayerProperties lastProps;
    std::shared_ptr<TiledCanvas> lastMask;
    QString question;

    UndoDocument* currentDocument() override { return doc; }
    bool refuseWhileStroking(const QString& text) override {
        // The text is logged only when the action is really refused, so refusals lists exactly the
        // blocked commands.
        if (stroking)
            refusals << text;
        return stroking;
    }
    bool liquifyActive() const override { return liquify; }
    void undoLiquifyStroke() override { calls << "undoLiquify"; }
    void redoLiquifyStroke() override { calls << "redoLiquify"; }
    bool hasPendingFreeTransform() const override { return freeTransform; }
    void cancelFreeTransform() override {
        calls << "cancelFreeTransform";
        // Cancelling ends the mode, so the next undo is no longer caught by the transform.
        freeTransform = false;
    }
    bool closeFilterEditor() override {
        // Reports whether an editor was open before this call. A second call returns false, which
        // lets the following undo reach the history.
        const bool was = filterEditorOpen;
        filterEditorOpen = false;
        return was;
    }
    bool quickMaskActive() const override { return quickMask; }
    int quickMaskUndoBase() const override { return quickMaskBase; }
    void showMessage(const QString& text, int) override { messages << text; }
    void showToast(const QString& text, int) override { toasts << text; }
    bool confirmClearHistory(int steps, const QString& mb) override {
        // Joins the controller's own question and detail texts, so a test can check wording, step
        // count and size in one string. An empty question means the user was never asked.
        question =
            UndoController::clearHistoryQuestion(steps) + " | " + UndoController::clearHistoryDetail(mb);
        return answerYes;
    }
    void refreshLayerUi() override { ++refreshes; }
    void dropCachedTiles(int32_t target, const std::vector<TileKey>& keys) override {
        // Keeps the target and the number of tiles, not the keys themselves.
        dropped.emplace_back(target, keys.size());
    }
    void refreshWholeCanvas() override { calls << "refreshWholeCanvas"; }
    void restoreLayerPropsStep(const std::shared_ptr<Layer>&, const LayerProperties& props) override {
        lastProps = props;
        calls << "props";
    }
    void restoreLayerMaskStep(const std::shared_ptr<Layer>&, const std::shared_ptr<TiledCanvas>& mask,
                              bool editMask) override {
        lastMask = mask;
        // Logs the flag as 0 or 1, giving "mask 0" or "mask 1".
        calls << QStringLiteral("mask %1").arg(editMask);
    }
};

struct Fixture {
    FakeDocument doc;
    FakeWindow window;
    // Declared after window because members are built in declaration order and the controller is
    // constructed with it. The document pointer is set afterwards, in the constructor body.
    UndoController undo{window};
    Fixture() { window.doc = &doc; }
};

} // namespace

class TestUndoController : public QObject {
    Q_OBJECT

private slots:
    void undoRedoUndoRestoresPixels();
    void refusalsAndTemporaryModes();
    void filterEditorClosesFirst();
    void quickMaskBoundary();
    void groupUndoneAsOneCommand();
    void selectionMovesWithTheStep();
    void unresolvedTargets();
    void unreadableStepIsDroppedWithOlder();
    void statistics();
    void jump();
    void clear();
    void movedEntries();
    void challengeModeBlocks();
};

void TestUndoController::undoRedoUndoRestoresPixels() {
    Fixture f;
    // The reference stays valid through later strokes, since the map owns each canvas through a
    // pointer and this test erases none.
    TiledCanvas& c = f.doc.canvas(0);
    paintTile(c, 0, 0, 1);
    const QByteArray start = canvasFingerprint(c);
    f.doc.stroke(0, {TileKey{0, 0}, TileKey{1, 1}}, 10);
    const QByteArray painted = canvasFingerprint(c);
    f.undo.onUndo();
    QCOMPARE(canvasFingerprint(c), start);
    // Holds the number of undo steps there were before the last undo, here 1. An undo that was
    // refused or stopped leaves -1.
    QCOMPARE(f.undo.undoCountBefore(), 1);
    f.undo.onRedo();
    QCOMPARE(canvasFingerprint(c), painted);
    // The second undo shows that the redo put back a step that can be undone again, not just the
    // pixels.
    f.undo.onUndo();
    QCOMPARE(canvasFingerprint(c), start);
    // Undo, redo, undo: three commands, each dropping the two tiles of the stroke from the
    // window's cache.
    QCOMPARE(f.window.dropped.size(), size_t(3));
    QCOMPARE(f.window.dropped[0].first, 0);
    QCOMPARE(f.window.dropped[0].second, size_t(2));
    QVERIFY(f.window.refreshes >= 3);
    QCOMPARE(f.doc.modified, 3);
}

void TestUndoController::refusalsAndTemporaryModes() {
    Fixture f;
    f.doc.stroke(0, {TileKey{0, 0}}, 1);
    f.window.stroking = true;
    f.undo.onUndo();
    f.undo.onRedo();
    f.undo.onJumpToHistoryState(0);
    f.undo.onClearHistory();
    QCOMPARE(f.window.refusals,
             (QStringList{"Can't undo", "Can't redo", "Can't jump through history", "Can't clear history"}));
    // Four refused commands later the single step is still there.
    QCOMPARE(f.doc.hist.undoCount(), 1);
    QCOMPARE(f.undo.undoCountBefore(), -1);
    f.window.stroking = false;

    // A pending transform: undo cancels it, redo refuses.
    f.window.freeTransform = true;
    f.undo.onRedo();
    QCOMPARE(f.window.messages, QStringList{"Finish or cancel the transform before redoing."});
    QCOMPARE(f.window.toasts, QStringList{"Finish or cancel the transform before redoing."});
    // This undo is used up by cancelling the transform, so the stroke stays in the history.
    f.undo.onUndo();
    QCOMPARE(f.window.calls, QStringList{"cancelFreeTransform"});
    QCOMPARE(f.doc.hist.undoCount(), 1);

    // While liquify is active both commands go to the window's own liquify strokes and leave the
    // document's history alone.
    f.window.liquify = true;
    f.undo.onUndo();
    f.undo.onRedo();
    QCOMPARE(f.window.calls, (QStringList{"cancelFreeTransform", "undoLiquify", "redoLiquify"}));
    QCOMPARE(f.doc.hist.undoCount(), 1);
    f.window.liquify = false;

    // No document: nothing at all.
    f.window.doc = nullptr;
    f.undo.onUndo();
    f.undo.onRedo();
    f.undo.onJumpToHistoryState(0);
    f.undo.onClearHistory();
    QCOMPARE(f.doc.hist.undoCount(), 1);
}

void TestUndoController::filterEditorClosesFirst() {
    Fixture f;
    f.doc.stroke(0, {TileKey{0, 0}}, 1);
    f.window.filterEditorOpen = true;
    // The first undo only closes the editor and the second removes the stroke, so the count goes
    // 1, 1, 0.
    f.undo.onUndo();
    QCOMPARE(f.doc.hist.undoCount(), 1);
    f.undo.onUndo();
    QCOMPARE(f.doc.hist.undoCount(), 0);
}

void TestUndoController::quickMaskBoundary() {
    Fixture f;
    for (int i = 0; i < 5; ++i)
        f.doc.stroke(0, {TileKey{0, 0}}, uint32_t(i));
    f.window.quickMask = true;
    // Undo may not go below this many steps while quick mask is on. The five strokes above came
    // before the mode; the two below bring the count to 7, so two undos succeed and a third stops
    // at 5.
    f.window.quickMaskBase = 5;
    f.doc.canvas(kEditTargetQuickMask);
    f.doc.stroke(kEditTargetQuickMask, {TileKey{0, 0}}, 50, 0, "Quickmask Stroke");
    f.doc.stroke(kEditTargetQuickMask, {TileKey{1, 0}}, 60, 0, "Quickmask Stroke");
    f.undo.onUndo();
    f.undo.onUndo();
    QCOMPARE(f.doc.hist.undoCount(), 5);
    QCOMPARE(f.doc.flattened, 0); // quick mask mode is still on
    f.undo.onUndo();
    QCOMPARE(f.doc.hist.undoCount(), 5);
    QCOMPARE(f.undo.undoCountBefore(), -1);
    // Outside quick mask mode, a quick-mask step copies the coverage back into the selection.
    f.window.quickMask = false;
    f.undo.onRedo();
    QCOMPARE(f.doc.flattened, 1);
}

void TestUndoController::groupUndoneAsOneCommand() {
    Fixture f;
    // Each canvas starts with different pixels, so restoring the wrong target would show up in the
    // fingerprints.
    for (int32_t t = 0; t < 3; ++t)
        paintTile(f.doc.canvas(t), 0, 0, uint32_t(t));
    f.doc.stroke(0, {TileKey{0, 0}}, 5); // a step of its own below the group
    QByteArray before[3], after[3];
    for (int32_t t = 0; t < 3; ++t)
        before[t] = canvasFingerprint(f.doc.canvas(t));
    // One id is taken for all three strokes; the shared id is what makes the controller treat them
    // as a single command.
    const uint32_t group = f.doc.hist.nextGroupId();
    for (int32_t t = 0; t < 3; ++t)
        f.doc.stroke(t, {TileKey{0, 0}, TileKey{1, 0}}, 100 + uint32_t(t), group, "Free Transform");
    for (int32_t t = 0; t < 3; ++t)
        after[t] = canvasFingerprint(f.doc.canvas(t));
    f.undo.onUndo();
    // Four entries were pushed. One undo moves the three grouped ones to the redo list and leaves
    // the separate step below them.
    QCOMPARE(f.doc.hist.undoCount(), 1);
    QCOMPARE(f.doc.hist.redoCount(), 3);
    for (int32_t t = 0; t < 3; ++t)
        QCOMPARE(canvasFingerprint(f.doc.canvas(t)), before[t]);
    f.undo.onRedo();
    QCOMPARE(f.doc.hist.undoCount(), 4);
    for (int32_t t = 0; t < 3; ++t)
        QCOMPARE(canvasFingerprint(f.doc.canvas(t)), after[t]);
    QCOMPARE(f.doc.undos, uint64_t(1)); // one command, one count
    QCOMPARE(f.doc.redos, uint64_t(1));
}

void TestUndoController::selectionMovesWithTheStep() {
    Fixture f;
    // The selection offset is tested with a selection present. The step is captured but nothing is
    // painted, so the offset is what matters here.
    f.doc.selection = true;
    auto e = captureStep("Move Selection", 0, f.doc.canvas(0), {TileKey{0, 0}});
    e->selectionDx = 7;
    e->selectionDy = -3;
    f.doc.hist.push(std::move(e));
    f.undo.onUndo();
    // Undo applies the offset negated, (7, -3) becoming (-7, 3), and redo adds (7, -3) again,
    // which returns the total to zero.
    QCOMPARE(f.doc.selectionX, -7);
    QCOMPARE(f.doc.selectionY, 3);
    f.undo.onRedo();
    QCOMPARE(f.doc.selectionX, 0);
    QCOMPARE(f.doc.selectionY, 0);
}

void TestUndoController::unresolvedTargets() {
    Fixture f;
    f.doc.stroke(0, {TileKey{0, 0}}, 1);
    f.doc.stroke(3, {TileKey{0, 0}}, 2);
    f.doc.canvases.erase(3); // its layer went
    // The expected warning has to be announced before the call that prints it. QtTest also fails
    // the test if it never arrives.
    QTest::ignoreMessage(QtWarningMsg, "undo: dropping a tile step whose target layer 3 no longer resolves");
    f.undo.onUndo();
    QCOMPARE(f.doc.hist.undoCount(), 1);
    QCOMPARE(f.doc.undos, uint64_t(1)); // a dropped step shortens the list and counts
    // Redo of a step whose target does not resolve leaves it in place without a word.
    f.undo.onUndo();
    // The remaining step was undone while its canvas still existed, so it now waits in the redo
    // list with no target to apply to.
    f.doc.canvases.erase(0);
    f.undo.onRedo();
    QCOMPARE(f.doc.hist.redoCount(), 1);
    // A step of a kind nobody handles is discarded.
    f.doc.canvas(0);
    auto odd = captureStep("?", 0, f.doc.canvas(0), {TileKey{0, 0}});
    // A value outside the handled kinds, set on an otherwise normal step, so the kind alone causes
    // the discard.
    odd->kind = HistoryEntryKind(77);
    f.doc.hist.push(std::move(odd));
    QTest::ignoreMessage(QtWarningMsg, "undo: no handler for history step kind 77 - discarding it");
    f.undo.onUndo();
    QCOMPARE(f.doc.hist.undoCount(), 0);
}

void TestUndoController::unreadableStepIsDroppedWithOlder() {
    QTemporaryDir dir;
    Fixture f;
    f.doc.hist.setScratchFolder(dir.path());
    // Three steps on the same tile. Older ones can only be applied on top of the pixels the newer
    // ones restore, so losing the newest makes them useless.
    for (int i = 0; i < 3; ++i)
        f.doc.stroke(0, {TileKey{0, 0}}, uint32_t(i));
    const QByteArray now = canvasFingerprint(f.doc.canvas(0));
    HistoryEntry* newest = f.doc.hist.undoTop();
    QVERIFY(f.doc.hist.spillToScratch(newest) > 0);
    QFile file(QString::fromStdString(newest->scratchPath));
    // Cutting the scratch file to 10 bytes makes reading the step back fail, while the entry in
    // memory still points to it.
    QVERIFY(file.resize(10));
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("history: the scratch file .* could not be read back.*"));
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("undo: the step \"Brush Stroke\" could not be read back; "
                                            "dropped it and 2 step\\(s\\) that depend on it"));
    f.undo.onUndo();
    // Said so, and did not pretend: the pixels are untouched and the steps are gone.
    QCOMPARE(canvasFingerprint(f.doc.canvas(0)), now);
    QCOMPARE(f.window.messages, QStringList{UndoController::unreadableStepMessage()});
    QCOMPARE(f.window.toasts, QStringList{UndoController::unreadableStepMessage()});
    // The unreadable step and the 2 older ones are all gone, 3 in total, and the history reports
    // that earlier steps were discarded.
    QCOMPARE(f.doc.hist.undoCount(), 0);
    QVERIFY(f.doc.hist.earlierDiscarded());
    // Dropping the step must also remove its scratch file.
    QVERIFY(QDir(dir.path()).isEmpty());
}

void TestUndoController::statistics() {
    Fixture f;
    for (int i = 0; i < 4; ++i)
        f.doc.stroke(0, {TileKey{0, 0}}, uint32_t(i));
    // Three separate undos in a row form one chain of length 3.
    for (int i = 0; i < 3; ++i)
        f.undo.onUndo();
    QCOMPARE(f.doc.undoChainLength, uint64_t(3));
    QCOMPARE(f.doc.longestChain, uint64_t(3));
    QCOMPARE(f.doc.undos, uint64_t(3));
    f.undo.onRedo(); // a redo ends the chain
    QCOMPARE(f.doc.undoChainLength, uint64_t(0));
    QCOMPARE(f.doc.redos, uint64_t(1));
    f.doc.stroke(0, {TileKey{1, 0}}, 9); // a push starts a new chain
    f.undo.onUndo();
    QCOMPARE(f.doc.undoChainLength, uint64_t(1));
    // The new chain is only 1 long, so the record of 3 stands.
    QCOMPARE(f.doc.longestChain, uint64_t(3));
    // Redo of an empty redo list counts nothing; one that cannot be applied still counts.
    f.undo.onRedo();
    // The stroke above emptied the redo list, so after one undo there was a single step to redo.
    // The first redo takes the count from 1 to 2 and this one finds nothing.
    f.undo.onRedo();
    QCOMPARE(f.doc.redos, uint64_t(2));
    f.undo.onUndo();
    // With the canvas gone the next redo has a step but can't apply it, and it is still counted.
    f.doc.canvases.erase(0);
    f.undo.onRedo();
    QCOMPARE(f.doc.redos, uint64_t(3));
}

void TestUndoController::jump() {
    Fixture f;
    TiledCanvas& c = f.doc.canvas(0);
    const QByteArray start = canvasFingerprint(c);
    // Tiles 0 and 1 alternate, so each later step depends on an earlier one for the same tile, and
    // a jump must go through them in order.
    for (int i = 0; i < 7; ++i)
        f.doc.stroke(0, {TileKey{i % 2, 0}}, uint32_t(i));
    const QByteArray end = canvasFingerprint(c);
    // A history state is named by the number of steps left on the undo list: 0 is before the first
    // stroke, 7 is after the last.
    f.undo.onJumpToHistoryState(7); // the current row: nothing
    QCOMPARE(f.doc.undos, uint64_t(0));
    f.undo.onJumpToHistoryState(8); // past the end: nothing
    f.undo.onJumpToHistoryState(-1);
    QCOMPARE(f.doc.hist.undoCount(), 7);
    f.undo.onJumpToHistoryState(0);
    QCOMPARE(f.doc.hist.undoCount(), 0);
    // A jump is made of ordinary undos, and each one is counted.
    QCOMPARE(f.doc.undos, uint64_t(7));
    QCOMPARE(canvasFingerprint(c), start);
    // The flag must be down again once the jump has returned.
    QVERIFY(!f.undo.jumpingHistory());
    f.undo.onJumpToHistoryState(7);
    QCOMPARE(f.doc.hist.undoCount(), 7);
    QCOMPARE(canvasFingerprint(c), end);
    // A jump stops at the first undo that changes nothing.
    f.window.quickMask = true;
    f.window.quickMaskBase = 4;
    // Asked to go from 7 to 1, the jump undoes three steps and halts at the quick mask base of 4.
    f.undo.onJumpToHistoryState(1);
    QCOMPARE(f.doc.hist.undoCount(), 4);
    // Liquify: silently nothing.
    f.window.quickMask = false;
    f.window.liquify = true;
    f.undo.onJumpToHistoryState(0);
    QCOMPARE(f.doc.hist.undoCount(), 4);
}

void TestUndoController::clear() {
    QCOMPARE(UndoController::clearHistoryQuestion(1), QString("Discard all 1 history step?"));
    QCOMPARE(UndoController::clearHistoryQuestion(12), QString("Discard all 12 history steps?"));
    Fixture f;
    f.undo.onClearHistory(); // nothing to clear: no question
    QVERIFY(f.window.question.isEmpty());
    f.doc.stroke(0, {TileKey{0, 0}}, 1);
    f.window.liquify = true;
    f.undo.onClearHistory();
    QVERIFY(f.window.question.isEmpty());
    f.window.liquify = false;
    f.doc.timeUp = true;
    // An exhausted time limit stops the command before the user is asked, just as liquify does
    // above.
    f.undo.onClearHistory();
    QVERIFY(f.window.question.isEmpty());
    f.doc.timeUp = false;
    f.window.answerYes = false;
    f.undo.onClearHistory();
    // The one step holds a single 64 by 64 tile of 4 bytes a pixel, at most 16 KiB of pixels,
    // which rounds to 0.0 MB.
    QCOMPARE(f.window.question, QString("Discard all 1 history step? | This frees around 0.0 MB of memory.\n"
                                        "Careful - you can't undo this change!"));
    QCOMPARE(f.doc.hist.undoCount(), 1);
    f.window.answerYes = true;
    for (int i = 0; i < 70; ++i)
        f.doc.stroke(0, {TileKey{0, 0}, TileKey{1, 0}, TileKey{0, 1}}, uint32_t(i)); // 48 KiB a step
    // Puts one step on the redo list, to show that the question counts both lists: 70 to undo and
    // 1 to redo make 71.
    f.undo.onUndo();
    f.undo.onClearHistory();
    // 70 steps of 48 KiB and one of 16 KiB come to 3376 KiB, about 3.3 MB.
    QVERIFY(f.window.question.startsWith("Discard all 71 history steps? | This frees around 3.3 MB"));
    QCOMPARE(f.doc.hist.undoCount() + f.doc.hist.redoCount(), 0);
    QCOMPARE(f.window.toasts, QStringList{"History cleared - 3.3 MB freed"});
    QVERIFY(f.doc.hist.earlierDiscarded());
}

void TestUndoController::movedEntries() {
    Fixture f;
    TiledCanvas& c = f.doc.canvas(2);
    paintTile(c, 0, 0, 4);
    // Moving creates empty tiles on the way: compare what the canvas shows.
    const QImage start = c.toImage();
    // Pushing a step does not carry it out, so the canvas is moved by hand first and the entry
    // then describes that move.
    c.translate(30, -10);
    const QImage moved = c.toImage();
    QVERIFY(moved != start);
    auto move = std::make_unique<HistoryEntry>();
    move->kind = HistoryEntryKind::LayerMoved;
    move->label = "Move Layer";
    move->target = 2;
    // A move step stores just the offset and no tiles. Undo shifts the canvas by (-30, 10) and
    // redo by (30, -10).
    move->dx = 30;
    move->dy = -10;
    f.doc.hist.push(std::move(move));
    f.undo.onUndo();
    QCOMPARE(c.toImage(), start);
    QCOMPARE(f.doc.hist.redoCount(), 1);
    f.undo.onRedo();
    QCOMPARE(c.toImage(), moved);

    auto props = std::make_unique<HistoryEntry>();
    props->kind = HistoryEntryKind::LayerProperties;
    props->label = "Opacity";
    // Undo hands the window propsBefore and redo propsAfter; two different values show which one
    // arrived.
    props->propsBefore.opacity = 0.25f;
    props->propsAfter.opacity = 0.75f;
    f.doc.hist.push(std::move(props));
    f.undo.onUndo();
    QCOMPARE(f.window.lastProps.opacity, 0.25f);
    f.undo.onRedo();
    QCOMPARE(f.window.lastProps.opacity, 0.75f);

    auto mask = std::make_unique<HistoryEntry>();
    mask->kind = HistoryEntryKind::MaskChange;
    mask->label = "Add Mask";
    mask->maskAfter = std::make_shared<TiledCanvas>(128, 128, 64, kRgba8Format);
    mask->editMaskAfter = true;
    // Keeps a second owner of the mask, because the entry is moved into the history and can't be
    // read through this pointer afterwards.
    auto maskCanvas = mask->maskAfter;
    f.doc.hist.push(std::move(mask));
    // Removes the entries logged by the property steps, so the list below holds the mask calls
    // alone.
    f.window.calls.clear();
    f.undo.onUndo();
    // maskBefore was never set, so undoing the added mask passes a null canvas, meaning no mask.
    QVERIFY(!f.window.lastMask);
    f.undo.onRedo();
    QCOMPARE(f.window.lastMask, maskCanvas);
    QCOMPARE(f.window.calls, (QStringList{"mask 0", "mask 1"}));

    auto flip = std::make_unique<HistoryEntry>();
    flip->kind = HistoryEntryKind::CanvasFlip;
    flip->label = "Flip Canvas Horizontal";
    f.doc.hist.push(std::move(flip));
    f.undo.onUndo();
    f.undo.onRedo();
    QCOMPARE(f.doc.flips, 2);
    // Undo and redo moved the flip step out and back, so it is the newest on the undo list again.
    QCOMPARE(f.doc.hist.undoLabels().last(), QString("Flip Canvas Horizontal"));
}

void TestUndoController::challengeModeBlocks() {
    Fixture f;
    f.doc.stroke(0, {TileKey{0, 0}}, 1);
    f.doc.blocked = true;
    f.undo.onUndo();
    QCOMPARE(f.doc.hist.undoCount(), 1);
    // The block is lifted for one undo, so that there is a step on the redo list for the blocked
    // redo to leave alone.
    f.doc.blocked = false;
    f.undo.onUndo();
    f.doc.blocked = true;
    f.undo.onRedo();
    QCOMPARE(f.doc.hist.redoCount(), 1);
    QCOMPARE(f.doc.redos, uint64_t(0));
    // Blocking is silent: neither command shows a message, and the blocked redo is not counted.
    QVERIFY(f.window.messages.isEmpty());
}

QTEST_GUILESS_MAIN(TestUndoController)
#include "test_undo_controller.moc"
