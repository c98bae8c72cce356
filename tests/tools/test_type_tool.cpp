// The type tool's text editing keys and its life on a painting: new and edited type layers,
// commit and cancel with their history entries and statistics, the style setters and the
// challenge refusals, driven through a recording tool host.

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QTest>

#include <memory>

#include "document/document.h"
#include "document/document_stats.h"
#include "document/history/history.h"
#include "document/history/history_entry.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/tiles/tiled_canvas.h"
#include "support/recording_tool_host.h"
#include "support/test_settings.h"
#include "tools/test_font.h"
#include "tools/text_edit_state.h"
#include "tools/type_tool.h"

using namespace vesk;

// Tests run at two levels. The table and two short tests send key events straight to a
// TextEditState and check the returned code, the text, the caret and anchor and, for the table,
// the clipboard. The others drive a TypeTool through press, key, drag and commit on a small
// document, then read the layer stack, history, statistics and the calls noted by the recording
// host. The fixture is rebuilt before each test, so counts of layers and undo entries start from
// the same known values.
Q_DECLARE_METATYPE(Qt::KeyboardModifiers)

namespace {

// Only key presses are made, no releases. The text is separate from the key code because typed
// characters are read from the text: a row may pass key 0 and still type something.
QKeyEvent keyEvent(int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = QString()) {
    return QKeyEvent(QEvent::KeyPress, key, mods, text);
}

// Builds an active edit with no tool or document behind it; layerIndex 0 only fills the field.
// Caret and anchor are byte offsets into the UTF-8 text and go in unchecked, so a row can start
// past the end or inside a character on purpose.
TextEditState editing(const std::string& text, int caret, int anchor) {
    TextEditState s;
    s.editing = true;
    s.layerIndex = 0;
    s.text = text;
    s.caret = caret;
    s.anchor = anchor;
    return s;
}

} // namespace

// Qt Test runs the private slots in the order declared. A slot ending in _data fills the table for
// the slot of the same name, and init and cleanup wrap each table row as well as each plain test.
class TestTypeTool : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void handleKey_data();
    void handleKey();
    void shiftLeftTwiceThenLeft();
    void handleKeyIgnoresKeysWhileIdle();
    void pressThenEscapeLeavesEverything();
    void blankNewLayerGoesWithoutAnEntry();
    void newLayerCommitRecordsAndCounts();
    void newLayerUnderAGroupFolderUndoesToTheFolder();
    void editingAnExistingLayer();
    void pressOnTheEditedTextMovesTheCaret();
    void cancelPutsTheRecordBack();
    void challengeRefusesNewLayers_data();
    void challengeRefusesNewLayers();
    void aDeletedLayerEndsTheEditQuietly();
    void theEditFollowsItsLayerAcrossTheStack();

private:
    // A painting of two plain layers with the second active.
    void makeDocument();
    void type(const QString& text);
    void key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier);

    // The order of these four matters: the tool refers to the host, the host points at the
    // document, and the settings store is in place before any of them. Members are destroyed in
    // reverse order, so each goes before what it uses.
    std::unique_ptr<test::ScopedSettingsStore> store_;
    std::unique_ptr<Document> doc_;
    std::unique_ptr<test::RecordingToolHost> host_;
    std::unique_ptr<TypeTool> tool_;
};

// Runs once for the whole program. A failure here makes Qt Test skip the tests, so a missing font
// shows up as one clear message instead of many wrong pixel bounds.
void TestTypeTool::initTestCase() {
    QVERIFY2(!test::loadTestFont().isEmpty(), VESK_TEST_FONT " did not load (fonts-dejavu-core)");
    TypeLayer::installRenderer();
}

void TestTypeTool::init() {
    store_ = std::make_unique<test::ScopedSettingsStore>();
    makeDocument();
}

// Resets in the reverse order of creation, so that the tool never outlives its host, nor the host
// its document.
void TestTypeTool::cleanup() {
    tool_.reset();
    host_.reset();
    doc_.reset();
    store_.reset();
}

// The layers go straight onto the stack, which records no history and counts no statistics: tests
// rely on undoCount starting at 0 and on the first commit giving layersCreated 1.
void TestTypeTool::makeDocument() {
    doc_ = std::make_unique<Document>(400, 200, 64, 0, CanvasShape::Rectangle);
    // Fills up to two layers however many a new document starts with, so the indexes used in the
    // tests hold.
    while (doc_->layers->count() < 2)
        doc_->layers->addLayer(std::string());
    // A new type layer goes above the active one, so with index 1 active the first press creates
    // index 2, the number many tests expect.
    doc_->layers->setActiveIndex(1);
    host_ = std::make_unique<test::RecordingToolHost>();
    host_->doc = doc_.get();
    host_->foreground = Colour{0.2f, 0.4f, 0.6f, 1.0f};
    tool_ = std::make_unique<TypeTool>(*host_);
    // A fixed font and size keep the ink bounds predictable. The size 30 is checked later, both in
    // the style sent to the host and in the "before" side of an edit entry.
    tool_->typeStyle.fontFamily = test::loadTestFont().toStdString();
    tool_->typeStyle.size = 30.0f;
}

// Sends one press per QChar, as a keyboard would, so "Hi" is two keys and two renders. The key
// code is the same for all of them since the text alone says what to insert. A character outside
// the BMP would be split into two halves here; the table covers that case with a single event.
void TestTypeTool::type(const QString& text) {
    for (const QChar c : text) {
        const QKeyEvent e = keyEvent(Qt::Key_A, Qt::NoModifier, QString(c));
        tool_->key(e);
    }
}

// For keys that carry no text, such as Escape, End or Ctrl+Return.
void TestTypeTool::key(int k, Qt::KeyboardModifiers mods) {
    const QKeyEvent e = keyEvent(k, mods);
    tool_->key(e);
}

// Each row gives the state before, the key, and the state expected after. Offsets count UTF-8
// bytes, not characters, so an e-acute moves the caret by 2.
void TestTypeTool::handleKey_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("caret");
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("key");
    // addColumn and QFETCH need the type known to Qt's metatype system, hence the declaration at
    // the top of the file.
    QTest::addColumn<Qt::KeyboardModifiers>("mods");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("clipboardBefore");
    // The code that handleKey returns as an int: 0 when no edit is active, 1 when the key was
    // dealt with but the text is unchanged, 2 when the text changed, 3 to commit and 4 to cancel.
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("textAfter");
    QTest::addColumn<int>("caretAfter");
    QTest::addColumn<int>("anchorAfter");
    QTest::addColumn<QString>("clipboardAfter");
    // Typed constants, because a row value must have exactly the column's type: a bare
    // Qt::NoModifier is the enum, not the flags. The keypad row converts in place for the same
    // reason, and the keys are cast to int.
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    const QString e = QString();
    const QString eAcute = QStringLiteral("\u00E9"); // two bytes

    // Reads as: text "ab", caret 1, anchor 1, Escape, no modifiers, nothing typed, empty
    // clipboard; then result 4 with text, caret, anchor and clipboard as they were. Putting the
    // old text back is left to the tool.
    QTest::newRow("escape cancels") << "ab" << 1 << 1 << int(Qt::Key_Escape) << none << e << e << 4 << "ab"
                                    << 1 << 1 << e;
    QTest::newRow("ctrl+return commits")
        << "ab" << 1 << 1 << int(Qt::Key_Return) << ctrl << e << e << 3 << "ab" << 1 << 1 << e;
    // Enter on the keypad commits without Ctrl, while the main Return key alone inserts a line
    // feed.
    QTest::newRow("keypad enter commits")
        << "ab" << 1 << 1 << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier) << e << e << 3
        << "ab" << 1 << 1 << e;
    QTest::newRow("return inserts a line feed")
        << "ab" << 1 << 1 << int(Qt::Key_Return) << none << e << e << 2 << "a\nb" << 2 << 2 << e;
    QTest::newRow("return replaces the selection")
        << "abc" << 0 << 2 << int(Qt::Key_Return) << none << e << e << 2 << "\nc" << 1 << 1 << e;
    // At either end of the text the result is 1, not 2, as nothing was removed.
    QTest::newRow("backspace at 0 changes nothing")
        << "ab" << 0 << 0 << int(Qt::Key_Backspace) << none << e << e << 1 << "ab" << 0 << 0 << e;
    QTest::newRow("delete at the end changes nothing")
        << "ab" << 2 << 2 << int(Qt::Key_Delete) << none << e << e << 1 << "ab" << 2 << 2 << e;
    QTest::newRow("backspace") << "abc" << 2 << 2 << int(Qt::Key_Backspace) << none << e << e << 2 << "ac"
                               << 1 << 1 << e;
    // The e-acute fills bytes 1 and 2, so one Backspace takes the caret from 3 to 1. Removing a
    // single byte would leave broken UTF-8.
    QTest::newRow("backspace takes a whole character")
        << "a" + eAcute << 3 << 3 << int(Qt::Key_Backspace) << none << e << e << 2 << "a" << 1 << 1 << e;
    // Going back, the word goes but the space before it stays: 9 to 5 leaves "word ". Going
    // forward, as in the Ctrl+Delete row below, the space after the word goes too.
    QTest::newRow("ctrl+backspace takes the word")
        << "word word" << 9 << 9 << int(Qt::Key_Backspace) << ctrl << e << e << 2 << "word " << 5 << 5 << e;
    QTest::newRow("backspace deletes the selection")
        << "abcd" << 3 << 1 << int(Qt::Key_Backspace) << none << e << e << 2 << "ad" << 1 << 1 << e;
    QTest::newRow("delete takes a whole character")
        << eAcute + "b" << 0 << 0 << int(Qt::Key_Delete) << none << e << e << 2 << "b" << 0 << 0 << e;
    QTest::newRow("ctrl+delete takes the word and its space")
        << "one two" << 0 << 0 << int(Qt::Key_Delete) << ctrl << e << e << 2 << "two" << 0 << 0 << e;
    // Paragraphs end at line feeds. In "ab\ncd" the second one starts at byte 3, so Home from 5
    // gives 3 and not 0.
    QTest::newRow("home goes to the paragraph start")
        << "ab\ncd" << 5 << 5 << int(Qt::Key_Home) << none << e << e << 1 << "ab\ncd" << 3 << 3 << e;
    QTest::newRow("shift+end selects to the paragraph end")
        << "ab\ncd\nef" << 3 << 3 << int(Qt::Key_End) << shift << e << e << 1 << "ab\ncd\nef" << 5 << 3 << e;
    // With a selection, a plain arrow only drops it and lands on its near edge, without a further
    // step. Here the caret is at 3 and the anchor at 1, so Left gives 1.
    QTest::newRow("left collapses to the selection start")
        << "abc" << 3 << 1 << int(Qt::Key_Left) << none << e << e << 1 << "abc" << 1 << 1 << e;
    QTest::newRow("right collapses to the selection end")
        << "abc" << 1 << 3 << int(Qt::Key_Right) << none << e << e << 1 << "abc" << 3 << 3 << e;
    QTest::newRow("right steps over a whole character")
        << eAcute << 0 << 0 << int(Qt::Key_Right) << none << e << e << 1 << eAcute << 2 << 2 << e;
    QTest::newRow("ctrl+left goes to the word start")
        << "one two" << 7 << 7 << int(Qt::Key_Left) << ctrl << e << e << 1 << "one two" << 4 << 4 << e;
    QTest::newRow("ctrl+right goes past the space")
        << "one two" << 0 << 0 << int(Qt::Key_Right) << ctrl << e << e << 1 << "one two" << 4 << 4 << e;
    // Up in the first paragraph does not jump to the start of the text, and Down in the last does
    // not jump to its end.
    QTest::newRow("up from the first paragraph stays")
        << "ab\ncd" << 1 << 1 << int(Qt::Key_Up) << none << e << e << 1 << "ab\ncd" << 1 << 1 << e;
    QTest::newRow("down from the last paragraph stays")
        << "ab\ncd" << 4 << 4 << int(Qt::Key_Down) << none << e << e << 1 << "ab\ncd" << 4 << 4 << e;
    // The second paragraph spans bytes 8 to 10. Column 5 would be byte 13, so the caret stops at
    // its end, 10.
    QTest::newRow("down from column 5 into 2 bytes") << "abcdefg\nxy" << 5 << 5 << int(Qt::Key_Down) << none
                                                     << e << e << 1 << "abcdefg\nxy" << 10 << 10 << e;
    QTest::newRow("up keeps the column")
        << "abcdef\nxyz" << 9 << 9 << int(Qt::Key_Up) << none << e << e << 1 << "abcdef\nxyz" << 2 << 2 << e;
    // Column 3 in the second paragraph is byte 5 + 3 = 8, the middle of the second e-acute, which
    // fills bytes 7 and 8. The caret falls back to that character's start, 7.
    QTest::newRow("down never splits a character")
        << "abcd\n" + eAcute + eAcute << 3 << 3 << int(Qt::Key_Down) << none << e << e << 1
        << "abcd\n" + eAcute + eAcute << 7 << 7 << e;
    QTest::newRow("shift+down keeps the anchor")
        << "ab\ncd" << 1 << 1 << int(Qt::Key_Down) << shift << e << e << 1 << "ab\ncd" << 4 << 1 << e;
    QTest::newRow("ctrl+a selects everything")
        << "abc" << 1 << 1 << int(Qt::Key_A) << ctrl << e << e << 1 << "abc" << 3 << 0 << e;
    QTest::newRow("ctrl+c copies the selection")
        << "hello" << 1 << 3 << int(Qt::Key_C) << ctrl << e << "old" << 1 << "hello" << 1 << 3 << "el";
    // Copy and cut without a selection must leave the user's clipboard alone, so "old" is still
    // there afterwards.
    QTest::newRow("ctrl+c without a selection")
        << "hello" << 2 << 2 << int(Qt::Key_C) << ctrl << e << "old" << 1 << "hello" << 2 << 2 << "old";
    QTest::newRow("ctrl+x cuts") << "hello" << 3 << 1 << int(Qt::Key_X) << ctrl << e << "old" << 2 << "hlo"
                                 << 1 << 1 << "el";
    QTest::newRow("ctrl+x without a selection")
        << "hello" << 2 << 2 << int(Qt::Key_X) << ctrl << e << "old" << 1 << "hello" << 2 << 2 << "old";
    // Both "\r\n" and a lone "\r" become "\n", which makes the pasted text 7 bytes long and puts
    // the caret at 1 + 7 = 8. The clipboard itself keeps its own line ends.
    QTest::newRow("paste keeps only line feeds")
        << "[]" << 1 << 1 << int(Qt::Key_V) << ctrl << e << "a\r\nb\rc\nd" << 2 << "[a\nb\nc\nd]" << 8 << 8
        << "a\r\nb\rc\nd";
    QTest::newRow("paste replaces the selection")
        << "abc" << 0 << 2 << int(Qt::Key_V) << ctrl << e << QStringLiteral("\u65E5") << 2
        << QStringLiteral("\u65E5c") << 3 << 3 << QStringLiteral("\u65E5");
    // The selection stays too: pasting nothing must not act as a delete.
    QTest::newRow("an empty clipboard pastes nothing")
        << "abc" << 0 << 2 << int(Qt::Key_V) << ctrl << e << e << 1 << "abc" << 0 << 2 << e;
    QTest::newRow("typing inserts") << "ab" << 1 << 1 << int(Qt::Key_X) << none << "x" << e << 2 << "axb" << 2
                                    << 2 << e;
    QTest::newRow("typing replaces the selection")
        << "abc" << 0 << 3 << int(Qt::Key_Z) << shift << "Z" << e << 2 << "Z" << 1 << 1 << e;
    // One event carries the whole surrogate pair. It is stored as 4 bytes of UTF-8, so the caret
    // goes from 1 to 5.
    QTest::newRow("typing outside the BMP") << "ab" << 1 << 1 << 0 << none << QStringLiteral("\U0001F600")
                                            << e << 2 << QStringLiteral("a\U0001F600b") << 5 << 5 << e;
    // Ctrl with a letter can arrive with a control code as its text, so text being present is not
    // enough to insert it.
    QTest::newRow("a control character is not typed")
        << "ab" << 1 << 1 << int(Qt::Key_B) << ctrl << "\x02" << e << 1 << "ab" << 1 << 1 << e;
    QTest::newRow("a tab is not typed")
        << "ab" << 1 << 1 << int(Qt::Key_Tab) << none << "\t" << e << 1 << "ab" << 1 << 1 << e;
    // The key code is 0 here and in the next row, so only the kind of character can cause the
    // refusal.
    QTest::newRow("a format character is not typed")
        << "ab" << 1 << 1 << 0 << none << QStringLiteral("\u200E") << e << 1 << "ab" << 1 << 1 << e;
    QTest::newRow("a private-use character is not typed")
        << "ab" << 1 << 1 << 0 << none << QStringLiteral("\uE000") << e << 1 << "ab" << 1 << 1 << e;
    QTest::newRow("a key without text")
        << "ab" << 1 << 1 << int(Qt::Key_F5) << none << e << e << 1 << "ab" << 1 << 1 << e;
    // The caret is brought into range before the key acts: 40 becomes 2, and Left then gives 1.
    QTest::newRow("a caret past the end is clamped")
        << "ab" << 40 << 40 << int(Qt::Key_Left) << none << e << e << 1 << "ab" << 1 << 1 << e;
    // Byte 2 is inside the e-acute, so the caret is first moved to 1; Right then steps over the
    // whole character to 3.
    QTest::newRow("a caret inside a character moves to its start")
        << "a" + eAcute << 2 << 2 << int(Qt::Key_Right) << none << e << e << 1 << "a" + eAcute << 3 << 3 << e;
}

void TestTypeTool::handleKey() {
    QFETCH(QString, text);
    QFETCH(int, caret);
    QFETCH(int, anchor);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, mods);
    QFETCH(QString, typed);
    QFETCH(QString, clipboardBefore);
    QClipboard* clipboard = QGuiApplication::clipboard();
    QVERIFY(clipboard);
    // The clipboard is shared by the whole run, so it is set for each row, even to empty;
    // otherwise text copied by one row would reach the next.
    clipboard->setText(clipboardBefore);
    TextEditState s = editing(text.toStdString(), caret, anchor);
    const QKeyEvent e = keyEvent(key, mods, typed);
    // The key must be handled first: the lines below read the state and clipboard it leaves
    // behind.
    QTEST(int(s.handleKey(e)), "result");
    QTEST(QString::fromStdString(s.text), "textAfter");
    QTEST(s.caret, "caretAfter");
    QTEST(s.anchor, "anchorAfter");
    QTEST(clipboard->text(), "clipboardAfter");
}

// Shift moves only the caret, 3 to 2 to 1, while the anchor holds at 3. The plain Left then
// collapses to the start of the selection; a step on from there would have given 0.
void TestTypeTool::shiftLeftTwiceThenLeft() {
    TextEditState s = editing("abc", 3, 3);
    QCOMPARE(int(s.handleKey(keyEvent(Qt::Key_Left, Qt::ShiftModifier))), 1);
    QCOMPARE(int(s.handleKey(keyEvent(Qt::Key_Left, Qt::ShiftModifier))), 1);
    QCOMPARE(s.caret, 1);
    QCOMPARE(s.anchor, 3); // the last two letters
    QCOMPARE(int(s.handleKey(keyEvent(Qt::Key_Left))), 1);
    QCOMPARE(s.caret, 1);
    QCOMPARE(s.anchor, 1);
}

// Result 0 tells the caller that the key was not used. Even Escape gives 0 rather than 4 when
// there is no edit to cancel.
void TestTypeTool::handleKeyIgnoresKeysWhileIdle() {
    TextEditState s = editing("abc", 1, 1);
    s.editing = false;
    QCOMPARE(int(s.handleKey(keyEvent(Qt::Key_Escape))), 0);
    QCOMPARE(int(s.handleKey(keyEvent(Qt::Key_X, Qt::NoModifier, QStringLiteral("x")))), 0);
    QCOMPARE(s.text, std::string("abc"));
}

// A new layer joins the stack at the press, before there is any history entry. Escape must
// therefore take it out again and restore the active index by itself, with no undo step to lean
// on.
void TestTypeTool::pressThenEscapeLeavesEverything() {
    const int layers = doc_->layers->count();
    const int undo = doc_->history->undoCount();
    tool_->press(QPointF(50, 80), Qt::NoModifier);
    QVERIFY(tool_->isEditing());
    QCOMPARE(doc_->layers->count(), layers + 1);
    // Holding the pointer keeps the layer readable while the test goes on.
    const LayerPtr made = doc_->layers->activeLayer();
    QCOMPARE(made->name, std::string("Type Layer"));
    QVERIFY(made->isTypeLayer());
    QCOMPARE(doc_->layers->activeIndex, 2); // above the active layer
    QCOMPARE(made->text.x, 50.0f);
    QCOMPARE(made->text.y, 80.0f);
    QCOMPARE(made->text.colour, host_->foreground);
    QCOMPARE(host_->focusRequests, 1);
    QCOMPARE(host_->textStyles.size(), size_t(1));
    QCOMPARE(host_->textStyles[0].size, 30.0);
    // Adding a layer shifts the indexes above it, so the press drops the caches of all layers
    // once. Typing must not add to this count, which is checked again below.
    QCOMPARE(host_->allLayerCacheDrops, 1); // a layer came
    type(QStringLiteral("Hi"));
    QVERIFY(made->pixels->tileCount() > 0); // re-rendered as it is typed
    // Each key drops the caches of the edited layer only.
    QCOMPARE(host_->layerCacheDrops, (std::vector<int32_t>{2, 2}));
    QCOMPARE(host_->allLayerCacheDrops, 1);
    key(Qt::Key_Escape);
    QVERIFY(!tool_->isEditing());
    QCOMPARE(doc_->layers->count(), layers);
    QCOMPARE(doc_->layers->activeIndex, 1);
    QCOMPARE(doc_->history->undoCount(), undo);
    QCOMPARE(host_->typeEditsFinished, 1);
    // A cancelled layer is not counted; statistics change on commit.
    QCOMPARE(doc_->stats.textLayers, uint64_t(0));
}

void TestTypeTool::blankNewLayerGoesWithoutAnEntry() {
    const int layers = doc_->layers->count();
    tool_->press(QPointF(50, 80), Qt::NoModifier);
    // Spaces are text but leave no ink, so the layer counts as blank although two keys were typed.
    type(QStringLiteral("  "));
    // The layer is blank, so the press elsewhere misses it: it goes, and a new one starts.
    tool_->press(QPointF(200, 150), Qt::NoModifier);
    QVERIFY(tool_->isEditing());
    // One more layer than at the start, not two: the blank one has been removed before its
    // successor is counted.
    QCOMPARE(doc_->layers->count(), layers + 1);
    QCOMPARE(doc_->history->undoCount(), 0);
    const LayerPtr made = doc_->layers->activeLayer();
    QCOMPARE(made->text.x, 200.0f);
    QCOMPARE(doc_->layers->activeIndex, 2);
    QVERIFY(doc_->modified);
    // The dropped blank edit is reported to the host as finished; the new edit is still open.
    QCOMPARE(host_->typeEditsFinished, 1);
}

void TestTypeTool::newLayerCommitRecordsAndCounts() {
    // Lifetime totals are compared with the value read here, so the test does not depend on them
    // starting at zero.
    const uint64_t lifetimeText = StatsStore::instance().aggregate.textLayers;
    tool_->press(QPointF(40, 90), Qt::NoModifier);
    type(QStringLiteral("Hello"));
    key(Qt::Key_Return, Qt::ControlModifier);
    QVERIFY(!tool_->isEditing());
    QCOMPARE(doc_->history->undoCount(), 1);
    const HistoryEntry* e = doc_->history->undoTop();
    QCOMPARE(e->label, std::string("New Type Layer"));
    QCOMPARE(e->kind, HistoryEntryKind::Structure);
    // The entry keeps the new layer's place and the active index on both sides, 1 and 2, which is
    // what undo and redo need to put the selection back.
    QCOMPARE(e->index, 2);
    QCOMPARE(e->activeBefore, 1);
    QCOMPARE(e->activeAfter, 2);
    QCOMPARE(doc_->stats.layersCreated, uint64_t(1));
    QCOMPARE(doc_->stats.textLayers, uint64_t(1));
    QCOMPARE(StatsStore::instance().aggregate.textLayers, lifetimeText + 1);
    const LayerPtr layer = doc_->layers->layerAt(2);
    QCOMPARE(layer->text.text, std::string("Hello"));
    QVERIFY(!layer->pixels->opaqueBounds().isEmpty());
    // The style of the next layer follows the committed one.
    QCOMPARE(tool_->typeStyle, layer->text);
    QVERIFY(doc_->modified);

    // The layer is found again by its pixels.
    const Rect ink = layer->pixels->opaqueBounds();
    // The first letter is an H, whose stem is the left edge of the ink, so half a pixel in at
    // mid-height is on the letter. Three pixels outside the corner finds nothing, reported as -1.
    QCOMPARE(tool_->typeLayerAt(QPointF(ink.x + 0.5, ink.y + ink.height / 2 + 0.5)) >= 0, true);
    QCOMPARE(tool_->typeLayerAt(QPointF(ink.x - 3, ink.y - 3)), -1);
    // A hidden layer is not found, even at a point within its ink bounds.
    layer->visible = false;
    QCOMPARE(tool_->typeLayerAt(QPointF(ink.x + ink.width / 2, ink.y + ink.height / 2)), -1);
}

void TestTypeTool::newLayerUnderAGroupFolderUndoesToTheFolder() {
    LayerStack& stack = *doc_->layers;
    // The folder sits above its member, so grouping layer 1 puts the folder at index 2.
    const int32_t folder = stack.groupLayers(1, 1, "Group");
    QVERIFY(folder >= 0);
    QVERIFY(stack.layerAt(folder)->isGroupFolder());
    stack.setActiveIndex(folder);
    tool_->press(QPointF(40, 90), Qt::NoModifier);
    // Just below the folder: the group's top member.
    QCOMPARE(stack.activeIndex, folder);
    QVERIFY(stack.layerAt(folder)->isTypeLayer());
    QVERIFY(stack.layerAt(folder + 1)->isGroupFolder());
    QCOMPARE(stack.groupFolderOf(folder), folder + 1);
    type(QStringLiteral("In"));
    tool_->commit();
    const HistoryEntry* e = doc_->history->undoTop();
    QVERIFY(e);
    // Must be the folder's index before the insertion, not its shifted place, since undo runs on a
    // stack where the new layer is gone.
    QCOMPARE(e->activeBefore, folder);

    QCOMPARE(doc_->history->undoStructureStep(stack, nullptr), HistoryStepResult::Applied);
    QCOMPARE(stack.count(), folder + 1);
    QCOMPARE(stack.activeIndex, folder);
    QVERIFY(stack.layerAt(stack.activeIndex)->isGroupFolder()); // the folder, as before
    QCOMPARE(doc_->history->redoStructureStep(stack), HistoryStepResult::Applied);
    QCOMPARE(stack.activeIndex, folder);
    QVERIFY(stack.layerAt(folder)->isTypeLayer());
    QCOMPARE(stack.layerAt(folder)->text.text, std::string("In"));
}

void TestTypeTool::editingAnExistingLayer() {
    tool_->press(QPointF(40, 90), Qt::NoModifier);
    type(QStringLiteral("Hello"));
    tool_->commit();
    const LayerPtr layer = doc_->layers->layerAt(2);
    const Rect ink = layer->pixels->opaqueBounds();
    const QPointF onText(ink.x + 2, ink.y + ink.height / 2);
    QCOMPARE(tool_->typeLayerAt(onText), 2);
    // Makes another layer active, so the test can show that pressing on the text activates its
    // layer.
    doc_->layers->setActiveIndex(0);

    // Unchanged: nothing recorded.
    tool_->press(onText, Qt::NoModifier);
    QVERIFY(tool_->isEditing());
    QCOMPARE(doc_->layers->activeIndex, 2);
    QCOMPARE(tool_->state().layerIndex, 2);
    QVERIFY(!tool_->state().isNew);
    QVERIFY(tool_->isDragging());
    QVERIFY(tool_->state().caret <= 1); // at the first letters
    // Committed with the drag still open. The record is the same as when the edit began, so no
    // entry is added and the count stays at 1.
    tool_->commit();
    QCOMPARE(doc_->history->undoCount(), 1);

    // A size change from the tool options: one "Edit Type".
    tool_->press(onText, Qt::NoModifier);
    // Read after the press and before the size change, so a difference can only come from setSize.
    const int tilesBefore = int(layer->pixels->tileCount());
    const Rect inkBefore = layer->pixels->opaqueBounds();
    tool_->setSize(60.0f);
    QCOMPARE(layer->text.size, 60.0f);
    QVERIFY(layer->pixels->opaqueBounds().height > inkBefore.height); // re-rendered at once
    QVERIFY(int(layer->pixels->tileCount()) >= tilesBefore);
    tool_->commit();
    QCOMPARE(doc_->history->undoCount(), 2);
    const HistoryEntry* e = doc_->history->undoTop();
    QCOMPARE(e->label, std::string("Edit Type"));
    QCOMPARE(e->kind, HistoryEntryKind::TypeLayer);
    // Old and new settings are both in the entry: 30 from the fixture's style, 60 from the change
    // above.
    QCOMPARE(e->textBefore.size, 30.0f);
    QCOMPARE(e->textAfter.size, 60.0f);
    QCOMPARE(e->target, 2);
    QCOMPARE(doc_->stats.textLayers, uint64_t(1)); // an edit is not a new layer
}

void TestTypeTool::pressOnTheEditedTextMovesTheCaret() {
    tool_->press(QPointF(40, 90), Qt::NoModifier);
    type(QStringLiteral("Hello world"));
    const LayerPtr layer = doc_->layers->activeLayer();
    const Rect ink = layer->pixels->opaqueBounds();
    const int before = doc_->layers->count();
    // On the text: the caret moves there, no new layer; Shift extends instead.
    tool_->press(QPointF(ink.x + 1, ink.y + ink.height / 2), Qt::NoModifier);
    QCOMPARE(doc_->layers->count(), before);
    // Typing left the caret at 11, so 0 shows that the press moved it.
    QCOMPARE(tool_->state().caret, 0);
    QCOMPARE(tool_->state().anchor, 0);
    // A point beyond the right edge goes to the end of the line, byte 11. The anchor stays where
    // the press put it, which makes the whole text the selection.
    tool_->drag(QPointF(ink.right() + 20, ink.y + ink.height / 2));
    QCOMPARE(tool_->state().caret, 11);
    QCOMPARE(tool_->state().anchor, 0);
    QVERIFY(!tool_->selectionRects().empty());
    tool_->endDrag();
    // If the drag were still active, this point at the left edge would take the caret back to 0.
    tool_->drag(QPointF(ink.x, ink.y)); // no longer dragging
    QCOMPARE(tool_->state().caret, 11);
    tool_->press(QPointF(ink.right() - 1, ink.y + ink.height / 2), Qt::NoModifier);
    tool_->endDrag();
    QCOMPARE(tool_->state().anchor, 11);
    // With Shift the anchor stays at 11 from the press before, and only the caret goes to 0.
    tool_->press(QPointF(ink.x + 1, ink.y + ink.height / 2), Qt::ShiftModifier);
    QCOMPARE(tool_->state().caret, 0);
    QCOMPARE(tool_->state().anchor, 11);
    QPointF top, bottom;
    QVERIFY(tool_->caretSegment(&top, &bottom));
    QVERIFY(bottom.y() > top.y());
}

void TestTypeTool::cancelPutsTheRecordBack() {
    tool_->press(QPointF(40, 90), Qt::NoModifier);
    type(QStringLiteral("Keep"));
    tool_->commit();
    const LayerPtr layer = doc_->layers->layerAt(2);
    // A copy by value, as the layer's own record changes with the keys below.
    const TextSettings committed = layer->text;
    const Rect ink = layer->pixels->opaqueBounds();
    tool_->press(QPointF(ink.x + 2, ink.y + ink.height / 2), Qt::NoModifier);
    // The press put the caret near the first letter; End moves it so that the new words follow
    // "Keep" and widen the ink.
    key(Qt::Key_End);
    type(QStringLiteral(" this longer"));
    tool_->setBold(true);
    QVERIFY(layer->text.bold);
    QVERIFY(layer->pixels->opaqueBounds().width > ink.width);
    key(Qt::Key_Escape);
    QCOMPARE(layer->text, committed);
    // The record alone is not enough: equal bounds show that the pixels went back with it.
    QCOMPARE(layer->pixels->opaqueBounds(), ink);
    QCOMPARE(doc_->history->undoCount(), 1);
    QCOMPARE(doc_->layers->count(), 3);
}

void TestTypeTool::challengeRefusesNewLayers_data() {
    QTest::addColumn<bool>("blockNewLayers");
    QTest::addColumn<int>("secondsAgo"); // the time limit's start; -1: no time limit
    QTest::addColumn<bool>("refused");
    QTest::newRow("no challenge") << false << -1 << false;
    QTest::newRow("new layers blocked") << true << -1 << true;
    QTest::newRow("time left") << false << 10 << false;
    // The limit set below is 60 seconds. A start 61 seconds ago is past it, while 10 seconds ago
    // leaves 50 to spare, so a slow run does not change the outcome.
    QTest::newRow("time used up") << false << 61 << true;
}

void TestTypeTool::challengeRefusesNewLayers() {
    QFETCH(bool, blockNewLayers);
    QFETCH(int, secondsAgo);
    QFETCH(bool, refused);
    doc_->limits.blockNewLayers = blockNewLayers;
    if (secondsAgo >= 0) {
        doc_->limits.limitTime = true;
        doc_->limits.timeLimitSeconds = 60;
        // The start is placed in the past on the challenge's own clock, which saves waiting. For
        // 61 it is 61000 ms before now.
        doc_->limits.timerStartMs = challengeClockMs() - int64_t(secondsAgo) * 1000;
    }
    const int layers = doc_->layers->count();
    tool_->press(QPointF(40, 90), Qt::NoModifier);
    QCOMPARE(tool_->isEditing(), !refused);
    QCOMPARE(doc_->layers->count(), layers + (refused ? 0 : 1));
    // A refused press shows the user no message; it simply does nothing.
    QVERIFY(host_->messages.isEmpty()); // silent
}

void TestTypeTool::aDeletedLayerEndsTheEditQuietly() {
    tool_->press(QPointF(40, 90), Qt::NoModifier);
    type(QStringLiteral("Gone"));
    // Takes the layer from the stack behind the tool's back. The key, the size change and the
    // commit that follow must all cope with an edit whose layer is gone.
    doc_->layers->removeLayer(2);
    QCOMPARE(doc_->layers->count(), 2);
    type(QStringLiteral("x")); // nothing to render into
    tool_->setSize(80.0f);
    tool_->commit();
    QVERIFY(!tool_->isEditing());
    QCOMPARE(doc_->history->undoCount(), 0);
    QCOMPARE(doc_->layers->count(), 2);
    // Unlike Escape or a dropped blank layer, this end of the edit is not reported to the host.
    QCOMPARE(host_->typeEditsFinished, 0);
}

// A layer comes in below the one being edited: the next key and the commit reach the edited
// layer at its new place, and the other type layer keeps its text.
void TestTypeTool::theEditFollowsItsLayerAcrossTheStack() {
    tool_->press(QPointF(40, 90), Qt::NoModifier);
    type(QStringLiteral("Mine"));
    key(Qt::Key_Return, Qt::ControlModifier);
    // Away from the first text, so this press starts a second layer. It goes above the active
    // index 2, at 3.
    tool_->press(QPointF(200, 40), Qt::NoModifier);
    type(QStringLiteral("Edit"));
    const LayerPtr edited = doc_->layers->activeLayer();
    const LayerPtr first = doc_->layers->layerAt(2);
    QCOMPARE(first->text.text, std::string("Mine"));
    QCOMPARE(doc_->layers->indexOf(edited.get()), 3);
    // Both type layers move up by one: "Mine" to 3 and the edited one to 4. A tool still using the
    // old index 3 would write "Edited" into "Mine".
    doc_->layers->insertLayer(0, "below");
    type(QStringLiteral("ed"));
    key(Qt::Key_Return, Qt::ControlModifier);
    QVERIFY(!tool_->isEditing());
    QCOMPARE(edited->text.text, std::string("Edited"));
    QCOMPARE(first->text.text, std::string("Mine"));
    const HistoryEntry* e = doc_->history->undoTop();
    QCOMPARE(e->label, std::string("New Type Layer"));
    // The entry must hold the place at commit, 4, not the 3 where the layer was created, or undo
    // would remove the wrong layer.
    QCOMPARE(e->index, 4);
}

// Supplies main and the application object that the clipboard needs. The moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestTypeTool)
#include "test_type_tool.moc"
