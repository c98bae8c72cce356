// The main window on the offscreen platform: construction, documents and tabs, titles, the
// unsaved question, the menu tree with the view, selection, filter and pen reactions of its
// entries, the command guard and undo and redo from the menu. The canvas has no GL context
// here, so nothing is drawn; the GL test draws.
#include "settings/app_settings.h"
#include "canvas/canvas_document.h"
#include "canvas/canvas_widget.h"
#include "document/layers/adjustment_data.h"
#include "document/document.h"
#include "document/layers/layer_stack.h"
#include "filters/filter.h"
#include "main_window_test_util.h"
#include "platform/scripted_pen_driver.h"
#include "support/test_settings.h"
#include "ui/mainwindow/doc_tab_bar.h"
#include "ui/mainwindow/main_window.h"
#include "ui/mainwindow/main_window_undo.h"
#include "ui/mainwindow/shortcut_registry.h"
#include "ui/overlays/overlay_toast.h"

#include <QGridLayout>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QtTest>

#include <functional>

using namespace vesk;

namespace {

// Script for the unsaved question and a record of how it was asked. The window's prompt keeps a
// bare pointer to it, so a test declares it before the window: locals are destroyed in reverse
// order, and the window then goes first.
struct Prompted {
    // One entry for each time the question came up, in order, so the size tells how often the
    // window asked.
    QStringList texts;
    QList<MainWindow::UnsavedAnswer> answers; // consumed front to back; Cancel when empty
};

// Builds a window of its own for a test. With a Prompted the unsaved question is answered from its
// list instead of by a dialog; without one the window keeps the prompt it was built with, so such
// tests must not run into the question.
std::unique_ptr<MainWindow> makeWindow(Prompted* prompted = nullptr) {
    auto window = std::make_unique<MainWindow>();
    if (prompted)
        window->setUnsavedPrompt([prompted](const QString& title, const QString& text) {
            // Q_ASSERT is compiled out when QT_NO_DEBUG is defined, so the title is checked in
            // debug builds only.
            Q_ASSERT(title == QStringLiteral("Unsaved Changes"));
            prompted->texts << text;
            // A question the test did not plan for gets Cancel, which keeps the document open. An
            // extra question therefore shows up as a document too many and not as a silent
            // discard.
            return prompted->answers.isEmpty() ? MainWindow::UnsavedAnswer::Cancel
                                               : prompted->answers.takeFirst();
        });
    return window;
}

// A blank 256 x 256 painting. The path is only written into the document, so no file of that name
// has to exist; an empty path stands for a painting never saved.
std::shared_ptr<Document> smallDoc(const QByteArray& path = QByteArray()) {
    auto doc = MainWindow::makeBlankDocument(256, 256);
    doc->filePath = path;
    return doc;
}

} // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// and "_data". init() and cleanup() run round each row, so no row sees the settings another one
// changed, and each test builds its own window.
class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    // The store has to be in place before the test body, since the window built there may read
    // settings as it is constructed.
    void init() { store_ = std::make_unique<test::ScopedSettingsStore>(); }
    // Runs after the test's locals are gone, the window among them, so a window never outlives the
    // settings it used. Emptying the pointer here also ends the old store before init() builds the
    // next; a plain assignment would build the new one first.
    void cleanup() { store_.reset(); }

    void constructionStepsInOrder();
    void firstDocumentShowsCanvas();
    void titles_data();
    void titles();
    void tabBarShowsForTwoDocuments();
    void closingPicksNextDocument_data();
    void closingPicksNextDocument();
    void closeAllStopsAtCancel();
    void unsavedAnswers_data();
    void unsavedAnswers();
    void movingTabReordersDocuments();
    void galleryOverDocuments();
    void menuTree_data();
    void menuTree();
    void checkableEntries();
    void arrangeTwoUp_data();
    void arrangeTwoUp();
    void arrangeEntriesWithoutADocument();
    void transformSelectionNeedsSelection();
    void lastFilterLabels();
    void zoomSteps();
    void zoomRefusedByChallenge();
    void panCentresCanvasPoint_data();
    void panCentresCanvasPoint();
    void wrapAroundMarksModified_data();
    void wrapAroundMarksModified();
    void numberKeyMessage_data();
    void numberKeyMessage();
    void layerPickShowsLayerName();
    void penInputSwitch_data();
    void penInputSwitch();
    void hideSelectionEdgesWorksWithoutMenuBar();
    void brushModeActionIds();
    void keyedOpacityPercent_data();
    void keyedOpacityPercent();
    void documentActionsLockedWithoutDocument();
    void rebindingUpdatesMenuKey();
    void psdInspectorRule_data();
    void psdInspectorRule();
    void guardRefusesWhileStroking_data();
    void guardRefusesWhileStroking();
    void undoRedoFromMenuRestoresStroke();
    void clearHistoryBoxIsAWarningWithCancelFirst();

private:
    // Null between tests; set by init() and emptied by cleanup().
    std::unique_ptr<test::ScopedSettingsStore> store_;
};

// The hook is static, so setting it once, ahead of the first window, covers the windows of all
// later tests.
void TestMainWindow::initTestCase() {
    // No GL here: the canvas's one "can't render" box must not block the run.
    CanvasWidget::setMessageBoxHook([](const QString&, const QString&) {});
}

// The constructor logs its steps, and the whole list is compared, so a step that is added, dropped
// or moved fails here. The rest checks the state a fresh window is in: maximised, on the start
// screen, with no document.
void TestMainWindow::constructionStepsInOrder() {
    auto window = makeWindow();
    const QStringList expected = {"MainWindow ctor entered",
                                  "creating canvas widget",
                                  "canvas widget built",
                                  "tool options panel",
                                  "start screen + gallery",
                                  "building menus",
                                  "building dock panels",
                                  "dock panels built",
                                  "timelapse/help menus + status bar",
                                  "ctor complete - showing window"};
    QCOMPARE(window->bootSteps(), expected);
    // The time is right-aligned in five columns after one space: 7 gets four more spaces in front,
    // while 123456, with six digits, widens the line instead of being cut.
    QCOMPARE(MainWindow::bootLine(7, QStringLiteral("building menus")),
             QStringLiteral("[boot     7ms] building menus"));
    QCOMPARE(MainWindow::bootLine(123456, QStringLiteral("x")), QStringLiteral("[boot 123456ms] x"));

    // makeWindow() does not call show(), so the constructor itself must have shown the window.
    QVERIFY(window->isVisible());
    QVERIFY(window->windowState() & Qt::WindowMaximized);
    QCOMPARE(window->windowTitle(), QStringLiteral("Vesk Paint"));
    QCOMPARE(window->centralStack()->currentWidget(), window->startScreen());
    // The canvas is page 0 of the stack from the start, although the start screen is the page
    // shown. Opening a document only has to switch pages.
    QCOMPARE(window->centralStack()->widget(0), window->canvasWidget());
    QVERIFY(!window->tabBar()->isVisible());
    QVERIFY(!window->currentDocument());

    QStringList titles;
    for (QAction* a : window->menuBar()->actions())
        titles << a->text();
    // QAction::text() keeps the ampersands that mark the mnemonics, so they are part of the
    // comparison. "Fi&lter" takes the l because "&File" already has the F.
    QCOMPARE(titles, (QStringList{"&File", "&Edit", "&Select", "&Layer", "&Image", "Fi&lter", "&View",
                                  "&Window", "&Timelapse", "&Help"}));
}

void TestMainWindow::firstDocumentShowsCanvas() {
    auto window = makeWindow();
    auto doc = smallDoc();
    // addDocument() returns the index of the new document, 0 for the first one. It returns -1 for
    // a null document and adds nothing: the checks below still find one tab and the first document
    // current.
    QCOMPARE(window->addDocument(doc, QString(), true), 0);
    QCOMPARE(window->addDocument(nullptr, QStringLiteral("x"), true), -1);
    QCOMPARE(window->currentDocument(), doc);
    QCOMPARE(window->centralStack()->currentWidget(), window->canvasWidget());
    QVERIFY(window->canvasWidget()->document());
    // The canvas does not hold the Document directly but a view object of its own, with its own
    // width, whose source points back to the shared document.
    QCOMPARE(window->canvasWidget()->document()->source, doc);
    QCOMPARE(window->canvasWidget()->document()->width, 256);
    QCOMPARE(window->windowTitle(), QStringLiteral("Vesk Paint - Untitled"));
    QVERIFY(!window->tabBar()->isVisible());
    // The tab exists from the first document on; only the bar stays hidden until there is
    // something to switch between.
    QCOMPARE(window->tabBar()->count(), 1);
}

// A name is chosen in this order: the stored one, then the file name of the path, then "Untitled".
// The window title and the tab add " *" while the document is modified. The tooltip never has the
// star, and shows the full path when there is one, otherwise the name.
void TestMainWindow::titles_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<bool>("modified");
    QTest::addColumn<QString>("windowTitle");
    QTest::addColumn<QString>("tabText");
    QTest::addColumn<QString>("tooltip");
    QTest::newRow("file name") << QString() << QByteArray("/art/work/cat.psd") << false
                               << "Vesk Paint - cat.psd"
                               << "cat.psd"
                               << "/art/work/cat.psd";
    QTest::newRow("after a stroke") << QString() << QByteArray("/art/work/cat.psd") << true
                                    << "Vesk Paint - cat.psd *"
                                    << "cat.psd *"
                                    << "/art/work/cat.psd";
    QTest::newRow("named new") << "Sketch_2024-01-02-03-04" << QByteArray() << false
                               << "Vesk Paint - Sketch_2024-01-02-03-04"
                               << "Sketch_2024-01-02-03-04"
                               << "Sketch_2024-01-02-03-04";
    // The stored name only wins for the title and the tab: they read "Mine *", while the tooltip
    // still gives /a/b.wip, so the painter can tell where the file lies.
    QTest::newRow("stored beats path") << "Mine" << QByteArray("/a/b.wip") << true << "Vesk Paint - Mine *"
                                       << "Mine *"
                                       << "/a/b.wip";
    QTest::newRow("untitled") << QString() << QByteArray() << false << "Vesk Paint - Untitled"
                              << "Untitled"
                              << "Untitled";
}

void TestMainWindow::titles() {
    QFETCH(QString, stored);
    QFETCH(QByteArray, path);
    QFETCH(bool, modified);
    auto window = makeWindow();
    auto doc = smallDoc(path);
    window->addDocument(doc, stored, true);
    // The flag is written straight into the document after it was added, so nothing tells the
    // window. updateWindowTitle() has to be called to bring the star into the title and the tab.
    doc->modified = modified;
    window->updateWindowTitle();
    QTEST(window->windowTitle(), "windowTitle");
    QTEST(window->tabBar()->tabText(0), "tabText");
    QTEST(window->tabBar()->tabToolTip(0), "tooltip");
    // With no document the title is the program's name alone, with no dash after it.
    QCOMPARE(window->documents().titleFor(nullptr), QStringLiteral("Vesk Paint"));
}

// The row shows from the second document on and hides again once only one is left. Both the row
// and the bar inside it are checked, since a visible row alone would not prove that the tabs show.
void TestMainWindow::tabBarShowsForTwoDocuments() {
    auto window = makeWindow();
    window->addDocument(smallDoc(), QStringLiteral("A"), true);
    QVERIFY(!window->tabRow()->isVisible());
    window->addDocument(smallDoc(), QStringLiteral("B"), true);
    QVERIFY(window->tabRow()->isVisible());
    QVERIFY(window->tabBar()->isVisible());
    QCOMPARE(window->tabBar()->currentIndex(), 1);
    QVERIFY(window->closeDocumentAt(0, true));
    QVERIFY(!window->tabRow()->isVisible());
}

// Three documents A, B, C at 0, 1, 2. When the current one closes, its right neighbour slides into
// its index and becomes current: closing B at 1 leaves C at 1. The last one has no right
// neighbour, so closing C at 2 goes back to B at 1.
void TestMainWindow::closingPicksNextDocument_data() {
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("closed");
    QTest::addColumn<QString>("expectedCurrent");
    QTest::addColumn<QStringList>("remaining");
    QTest::newRow("current middle") << 1 << 1 << "C" << QStringList{"A", "C"};
    QTest::newRow("current last") << 2 << 2 << "B" << QStringList{"A", "B"};
    QTest::newRow("current first") << 0 << 0 << "B" << QStringList{"B", "C"};
    // Closing another document must not change the current one. C stays current although its index
    // drops from 2 to 1, so an index kept from before the close would be wrong.
    QTest::newRow("non-current") << 2 << 0 << "C" << QStringList{"B", "C"};
    // Index 3 is one past the last of three documents: nothing closes and B stays current.
    QTest::newRow("out of range") << 1 << 3 << "B" << QStringList{"A", "B", "C"};
}

// After the close the same answer is asked of the document list, the tab bar, the window title and
// the canvas. These are separate places that have to be brought into step on each close.
void TestMainWindow::closingPicksNextDocument() {
    QFETCH(int, current);
    QFETCH(int, closed);
    QFETCH(QString, expectedCurrent);
    QFETCH(QStringList, remaining);
    auto window = makeWindow();
    for (const char* name : {"A", "B", "C"})
        window->addDocument(smallDoc(), QString::fromLatin1(name), true);
    window->tabBar()->setCurrentIndex(current); // the user picks a tab
    // Checks the setup: the document added last was current until here, so the tab change must
    // have reached the window before the close means anything.
    QCOMPARE(window->currentDocument(), window->documents().at(current));
    window->closeDocumentAt(closed, true);

    QStringList names;
    for (const auto& d : window->documents().docs)
        names << window->documents().titleFor(d.get());
    QCOMPARE(names, remaining);
    QCOMPARE(window->documents().titleFor(window->currentDocument().get()), expectedCurrent);
    QCOMPARE(window->tabBar()->count(), remaining.size());
    QCOMPARE(window->tabBar()->tabText(window->tabBar()->currentIndex()), expectedCurrent);
    QCOMPARE(window->windowTitle(), QStringLiteral("Vesk Paint - ") + expectedCurrent);
    QCOMPARE(window->canvasWidget()->document()->source, window->currentDocument());
}

// Close All works from the first document on and stops at the first Cancel. A is unmodified and
// closes unasked, B is modified and gets the Cancel, and C is not reached, which leaves two
// documents. What has closed by then stays closed.
void TestMainWindow::closeAllStopsAtCancel() {
    Prompted prompted;
    auto window = makeWindow(&prompted);
    for (const char* name : {"A", "B", "C"})
        window->addDocument(smallDoc(), QString::fromLatin1(name), true);
    window->documents().at(1)->modified = true;
    // Only one answer is scripted. Should the window go on to ask again, Cancel would be given
    // again, but the list of texts would hold two entries and fail.
    prompted.answers = {MainWindow::UnsavedAnswer::Cancel};
    window->menuActions().closeAll->trigger();

    QCOMPARE(window->documents().count(), 2);
    QCOMPARE(prompted.texts, QStringList{QStringLiteral("Save changes to \"B\" before closing?")});
    // The question is asked over the document it is about.
    QCOMPARE(window->documents().titleFor(window->currentDocument().get()), QStringLiteral("B"));

    // Answering Nope the next time closes the rest.
    prompted.answers = {MainWindow::UnsavedAnswer::Nope};
    // B is still modified, so it is asked about once more and dropped, while C closes unasked. The
    // answer had to be filled in again because the first round took its only one from the list.
    window->onCloseAll();
    QVERIFY(window->documents().empty());
    QVERIFY(!window->currentDocument());
    // Once the last document has gone, the canvas must let go of its view as well, or it would
    // keep the closed painting alive and on show.
    QVERIFY(!window->canvasWidget()->document());
    QCOMPARE(window->windowTitle(), QStringLiteral("Vesk Paint"));
    QCOMPARE(window->centralStack()->currentWidget(), window->startScreen());
}

// The answer travels as an int, since a data column needs a type the meta-object system knows; the
// test casts it back to the enum.
void TestMainWindow::unsavedAnswers_data() {
    QTest::addColumn<bool>("modified");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<int>("prompts");
    // Cancel is scripted although no question is expected. If the window did ask, the document
    // would stay open and the row would fail on "closed" as well as on the count.
    QTest::newRow("unmodified closes unasked")
        << false << int(MainWindow::UnsavedAnswer::Cancel) << true << 0;
    QTest::newRow("nope discards") << true << int(MainWindow::UnsavedAnswer::Nope) << true << 1;
    QTest::newRow("cancel keeps") << true << int(MainWindow::UnsavedAnswer::Cancel) << false << 1;
    // Yes saves first (the file tests cover it).
}

void TestMainWindow::unsavedAnswers() {
    QFETCH(bool, modified);
    QFETCH(int, answer);
    Prompted prompted;
    auto window = makeWindow(&prompted);
    window->addDocument(smallDoc("/p/cat.wip"), QString(), true);
    window->documents().at(0)->modified = modified;
    prompted.answers = {MainWindow::UnsavedAnswer(answer)};
    window->menuActions().close->trigger();
    QTEST(window->documents().empty(), "closed");
    QTEST(int(prompted.texts.size()), "prompts");
    // The question names the file without its folder and without the star, even though the
    // document is modified: /p/cat.wip becomes "cat.wip".
    if (!prompted.texts.isEmpty())
        QCOMPARE(prompted.texts.front(), QStringLiteral("Save changes to \"cat.wip\" before closing?"));
}

// Dragging a tab must reorder the documents too, since tabs and documents are matched by index.
// Moving A from 0 to 2 shifts B and C one place left.
void TestMainWindow::movingTabReordersDocuments() {
    auto window = makeWindow();
    for (const char* name : {"A", "B", "C"})
        window->addDocument(smallDoc(), QString::fromLatin1(name), true);
    const auto current = window->currentDocument();
    window->tabBar()->moveTab(0, 2);
    QStringList names;
    for (const auto& d : window->documents().docs)
        names << window->documents().titleFor(d.get());
    QCOMPARE(names, (QStringList{"B", "C", "A"}));
    // The current document is kept by identity and not by index: C was current at 2 and is still
    // current at 1.
    QCOMPARE(window->currentDocument(), current);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(window->tabBar()->tabText(i), names[i]);
}

// The gallery can lie over open documents without closing them. While it does, the document
// commands are locked, and the tab is the way back to the painting.
void TestMainWindow::galleryOverDocuments() {
    auto window = makeWindow();
    window->addDocument(smallDoc(), QStringLiteral("A"), true);
    window->menuActions().gallery->trigger();
    QVERIFY(window->galleryOverDocuments());
    QCOMPARE(window->centralStack()->currentWidget(), window->startScreen());
    QCOMPARE(window->documents().count(), 1);
    QVERIFY(window->tabBar()->isVisible()); // one document shows its tab over the gallery
    QVERIFY(!window->menuActions().close->isEnabled());
    // Emitted by hand in place of a click. The tab is already the current one, so QTabBar sends no
    // currentChanged for it; the way back has to hang on tabBarClicked.
    emit window->tabBar()->tabBarClicked(0);
    QVERIFY(!window->galleryOverDocuments());
    QCOMPARE(window->centralStack()->currentWidget(), window->canvasWidget());
    QVERIFY(window->menuActions().close->isEnabled());
}

// Each row holds a whole menu as test::menuLines() writes it: "text|key" with nothing after the
// bar when there is no shortcut, "-" for a separator, "> " before a submenu and two spaces before
// each of its lines. Texts are compared with their ampersands, so a changed mnemonic fails too.
void TestMainWindow::menuTree_data() {
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QStringList>("lines");
    // The row runs with a fresh settings store, so Open Recent holds its placeholder line in place
    // of file names.
    QTest::newRow("File") << "&File"
                          << QStringList{"&New...|Ctrl+N",
                                         "&Open...|Ctrl+O",
                                         "New From Clip&board|",
                                         "&Close|Ctrl+W",
                                         "Close A&ll|Ctrl+Alt+W",
                                         "> Open &Recent",
                                         "  (No recent files)|",
                                         "  -",
                                         "  Clear Recent Items|",
                                         "&Gallery|",
                                         "-",
                                         "&Save|Ctrl+S",
                                         "Save as Ne&w Texture...|",
                                         "Save &As...|Ctrl+Shift+S",
                                         "Re&vert|F12",
                                         "-",
                                         "Export &PNG...|",
                                         "Export PNG (T&ransparent)...|",
                                         "Export &JPG...|",
                                         "Export &Layers as PNG...|",
                                         "Export PS&D...|",
                                         "PSD &Inspector...|",
                                         "-",
                                         "Export Heat&map...|",
                                         "Pain&ting Statistics...|Ctrl+Shift+P",
                                         "-",
                                         "E&xit|Ctrl+Q"};
    QTest::newRow("Edit") << "&Edit"
                          << QStringList{"&Undo|Ctrl+Z",
                                         "&Redo|Ctrl+Shift+Z",
                                         "-",
                                         "Cu&t|Ctrl+X",
                                         "&Copy|Ctrl+C",
                                         "Copy &Merged|Ctrl+Shift+C",
                                         "> Define &Texture from Selection",
                                         "  From Current &Layer|",
                                         "  From All &Visible Layers|",
                                         "&Paste|Ctrl+V",
                                         "-",
                                         "Free &Transform|Ctrl+T",
                                         "Transform &Again|Ctrl+Shift+T",
                                         "Transform Again Cop&ied|Ctrl+Alt+Shift+T",
                                         "&Fade Stroke...|Ctrl+Shift+F",
                                         "> Trans&form",
                                         "  Rotate 90 &CW|",
                                         "  Rotate &180|",
                                         "  Rotate 90 CC&W|",
                                         "  -",
                                         "  Flip &Horizontal|Ctrl+Alt+X",
                                         "  Flip &Vertical|",
                                         "  -",
                                         "  &Warp|",
                                         "-",
                                         "&Preferences...|Ctrl+K",
                                         "-",
                                         "Unlock Restrictions...|"};
    // The last two entries have a tab in their text. Qt draws what follows it in the key column,
    // but the action has no shortcut of its own, so the bar at the end stays empty.
    QTest::newRow("Select") << "&Select"
                            << QStringList{"Select &All|Ctrl+A",
                                           "&Deselect|Ctrl+D",
                                           "-",
                                           "&Inverse|Ctrl+Shift+I",
                                           "-",
                                           "&Transform Selection|",
                                           "-",
                                           "&Hide Selection Edges|Ctrl+H",
                                           "-",
                                           "&Quick Mask\tQ|",
                                           "Mask &Preview (greyscale)\tAlt+Q|"};
    // The adjustments here have no keys, while the Image menu gives Ctrl+L, Ctrl+M and Ctrl+U to
    // entries of the same names. Qt treats one key on two enabled actions of a window as ambiguous
    // and triggers neither, so only one of the menus can have them.
    QTest::newRow("Layer") << "&Layer"
                           << QStringList{"&New Layer|F2",
                                          "> New &Adjustment Layer",
                                          "  &Levels...|",
                                          "  &Curves...|",
                                          "  &Brightness/Contrast...|",
                                          "  &Hue/Saturation...|",
                                          "  &Vibrance...|",
                                          "  Colour &Balance...|",
                                          "  Old &Selective Colour...|",
                                          "  Selective Colour&+...|",
                                          "  &Threshold...|",
                                          "  &Posterise...|",
                                          "  &Invert|",
                                          "  Colour Loo&kup...|",
                                          "  Gradient &Map...|",
                                          "> New &Fill Layer",
                                          "  Solid &Colour...|",
                                          "  &Gradient...|",
                                          "&Edit Adjustment...|",
                                          "Edit &Fill Layer...|",
                                          "&Rasterise Fill Layer|",
                                          "&Duplicate Layer|Ctrl+J",
                                          "Extract &Stroke to New Layer|Shift+F",
                                          "-",
                                          "&Group Layers|Ctrl+G",
                                          "&Ungroup Layers|Ctrl+Shift+G",
                                          "-",
                                          "Merge &Down|Ctrl+E",
                                          "Merge &Selected|Ctrl+Shift+E",
                                          "Merge All to &New Layer|Ctrl+Alt+Shift+E",
                                          "-",
                                          "Create/Release &Clipping Mask|Ctrl+Alt+G",
                                          "-",
                                          "> Layer &Mask",
                                          "  &Add Mask|",
                                          "  Apply Layer &Mask|",
                                          "  Fill Mask &White|",
                                          "  Fill Mask &Black|",
                                          "  &Invert Mask|",
                                          "-",
                                          "Toggle Layer &Visibility|Ctrl+Alt+A",
                                          "Loc&k Transparency|",
                                          "-",
                                          "Select Layer &Above|Alt+]",
                                          "Select Layer &Below|Alt+[",
                                          "-",
                                          "Fill with &Foreground|Alt+Backspace",
                                          "Fill with &Background|Ctrl+Backspace",
                                          "Fill with Foreground, Preserve &Transparency|Alt+Shift+Backspace",
                                          "&Clear|Backspace",
                                          "Delete Layer|Del"};
    QTest::newRow("Image") << "&Image"
                           << QStringList{"Canvas &Size...|Ctrl+Alt+C",
                                          "Image &Size...|Ctrl+Alt+I",
                                          "-",
                                          "Flip Canvas &Horizontal|Ctrl+Alt+Shift+X",
                                          "-",
                                          "> Ad&justments",
                                          "  &Levels...|Ctrl+L",
                                          "  &Curves...|Ctrl+M",
                                          "  &Brightness/Contrast...|",
                                          "  &Hue/Saturation...|Ctrl+U",
                                          "  &Vibrance...|",
                                          "  Colour &Balance...|",
                                          "  Old &Selective Colour...|",
                                          "  Selective Colour&+...|",
                                          "  &Threshold...|",
                                          "  &Posterise...|",
                                          "  &Invert\tCtrl+I|",
                                          "  Colour Loo&kup...|",
                                          "  Gradient &Map...|"};
    // No filter has run in a fresh window, so the first entry has no filter name in brackets;
    // lastFilterLabels() covers the label with one.
    QTest::newRow("Filter") << "Fi&lter"
                            << QStringList{"&Last Filter|Ctrl+F",
                                           "Last Filter with &Settings...|Ctrl+Alt+F",
                                           "-",
                                           "Li&quify...|Ctrl+Shift+X",
                                           "-",
                                           "Gaussian Blur...|",
                                           "Sharpen...|",
                                           "Sobel Edges...|",
                                           "High Pass...|",
                                           "Mosaic...|",
                                           "Median...|",
                                           "Textured Blur...|",
                                           "Limited Palette...|"};
    // The two camera entries tell their keys in the text and have no shortcut, since by that text
    // the number keys mean a camera only in one of the number key modes.
    QTest::newRow("View") << "&View"
                          << QStringList{"&Fit to Window|Ctrl+Alt+1",
                                         "&Actual Pixels|Ctrl+1",
                                         "Zoom &In|Ctrl+=",
                                         "Zoom &Out|Ctrl+-",
                                         "-",
                                         "&Wrap Around (Tiling)|",
                                         "&Mirror View|Ctrl+Alt+Z",
                                         "Reset &Rotation|Esc",
                                         "-",
                                         "Cycle &Fullscreen Mode|F",
                                         "&Greyscale Proof|Ctrl+Y",
                                         "-",
                                         "&Giga Crosshair|Ctrl+Shift+H",
                                         "Screencast &Keys|",
                                         "-",
                                         "Save Camera (Alt+1..5, Camera number mode)|",
                                         "Recall Camera (1..5, Camera number mode)|"};
    // Canvas Overlays and Workspace are expected without nested lines, while Arrange lists its
    // own. A line that menuLines() returned for either of them would break the comparison.
    QTest::newRow("Window") << "&Window"
                            << QStringList{"&Brushes|",
                                           "&Textures|",
                                           "St&amps|",
                                           "Clo&ne Source|",
                                           "Selection Stora&ge|",
                                           "Brush &Settings|",
                                           "&Colour|",
                                           "&Layers|",
                                           "Layer &Filters|",
                                           "&History|",
                                           "&Navigator|",
                                           "&Tools|",
                                           "&Quick Bar|",
                                           "-",
                                           "> Canvas Overlays",
                                           "-",
                                           "> &Arrange",
                                           "  2-up &Vertical|",
                                           "  2-up &Horizontal|",
                                           "  &New Window for Current Document|",
                                           "  -",
                                           "  &Consolidate All to Tabs|",
                                           "-",
                                           "> &Workspace",
                                           "-",
                                           "&Next Document|Ctrl+Tab",
                                           "&Previous Document|Ctrl+Shift+Tab",
                                           "Next Sketchbook &Page|Ctrl+Right",
                                           "Previous Sketchbook Pa&ge|Ctrl+Left"};
    QTest::newRow("Timelapse") << "&Timelapse"
                               << QStringList{"(no recording)|",
                                              "-",
                                              "&Record This Piece|",
                                              "Resume After Problem..|",
                                              "-",
                                              "&Export Timelapse Video...|",
                                              "Open &Frames Folder|",
                                              "&Manage Recordings...|",
                                              "-",
                                              "Timelapse &Preferences...|"};
    QTest::newRow("Help") << "&Help"
                          << QStringList{"Check for &Updates...|",         "-", "> &Developer",
                                         "  Colour &Mixing Inspector...|", "-", "&About Vesk Paint|"};
}

// Finds the menu by its full text, ampersand included, and compares it line by line. No document
// is open, so this is the tree as the constructor leaves it.
void TestMainWindow::menuTree() {
    QFETCH(QString, menu);
    QFETCH(QStringList, lines);
    auto window = makeWindow();
    const QMenu* found = nullptr;
    for (QAction* a : window->menuBar()->actions())
        if (a->text() == menu)
            found = a->menu();
    // A misspelt or renamed menu leaves the pointer null, and this stops the test before it is
    // used.
    QVERIFY(found);
    QCOMPARE(test::menuLines(found), lines);
}

// The partner is the next tab, wrapping at the end: (current + 1) % documents. One document gives
// 0 and is shown twice, the first of three gives 1, and the third gives (2 + 1) % 3 = 0.
void TestMainWindow::arrangeTwoUp_data() {
    QTest::addColumn<int>("documents");
    QTest::addColumn<int>("current");
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<int>("partner");
    QTest::newRow("one document: shown twice") << 1 << 0 << true << 0;
    QTest::newRow("two documents: the other one") << 2 << 0 << false << 1;
    QTest::newRow("three, first current: the second") << 3 << 0 << true << 1;
    QTest::newRow("three, third current: wraps to the first") << 3 << 2 << false << 0;
}

// Follows an arrangement through its life: from three panes to two, then the partner's tab chosen,
// the partner closed and everything put back into one pane.
void TestMainWindow::arrangeTwoUp() {
    QFETCH(int, documents);
    QFETCH(int, current);
    QFETCH(bool, vertical);
    QFETCH(int, partner);
    auto window = makeWindow();
    // The test holds its own references, so a document can still be compared with the panes after
    // the window has closed it.
    std::vector<std::shared_ptr<Document>> docs;
    for (int i = 0; i < documents; ++i) {
        docs.push_back(smallDoc());
        window->addDocument(docs.back(), QStringLiteral("doc %1").arg(i), true);
    }
    window->tabBar()->setCurrentIndex(current);
    QCOMPARE(window->currentDocument(), docs[size_t(current)]);
    CanvasWidget* canvas = window->canvasWidget();
    // An earlier split goes first: the arrangement always ends with two panes.
    window->openCurrentInNewPane();
    window->openCurrentInNewPane();
    // One pane is there from the start and each call added one; the arrangement below has to take
    // one away again.
    QCOMPARE(canvas->paneCount(), 3);
    window->arrangeTwoUp(vertical);
    QCOMPARE(canvas->paneCount(), 2);
    QCOMPARE(canvas->paneSplitOrientation(), vertical ? 1 : 2);
    QCOMPARE(canvas->pane(0).document->source, docs[size_t(current)]);
    QCOMPARE(canvas->pane(1).document->source, docs[size_t(partner)]);
    QCOMPARE(canvas->activePaneIndex(), 0);
    // With one document both panes show the same tab, so there is no partner to choose or to
    // close, and that row goes straight on to the consolidation.
    if (partner != current) {
        // Choosing the partner's tab brings its pane forward rather than replacing the first.
        window->tabBar()->setCurrentIndex(partner);
        QCOMPARE(canvas->activePaneIndex(), 1);
        QCOMPARE(canvas->pane(0).document->source, docs[size_t(current)]);
        // Closing it takes its pane away; the one pane left shows the tab now current.
        QVERIFY(window->closeDocumentAt(partner, false));
        QCOMPARE(canvas->paneCount(), 1);
        // Compared with the window's current document and not with docs[current]: with three
        // documents the tab that becomes current after the close need not be the one pane 0 was
        // showing.
        QCOMPARE(canvas->document()->source, window->currentDocument());
    }
    // The one-document row arrives here with two panes, the others with one already, and both must
    // end with a single pane at 100 percent.
    window->consolidateAllToTabs();
    QCOMPARE(canvas->paneCount(), 1);
    QCOMPARE(canvas->zoom(), 1.0f);
}

// Both commands do nothing without a document. The count stays 1 and not 0, since the canvas keeps
// one pane even when it has nothing to show.
void TestMainWindow::arrangeEntriesWithoutADocument() {
    auto window = makeWindow();
    window->arrangeTwoUp(true);
    window->openCurrentInNewPane();
    QCOMPARE(window->canvasWidget()->paneCount(), 1);
}

// Collects each checkable entry of all menus in menu order together with its state, so a new
// toggle or a changed default fails here. The later part checks hints, live commands and the
// fullscreen cycle.
void TestMainWindow::checkableEntries() {
    auto window = makeWindow();
    QStringList checkable;
    // A std::function, because the lambda calls itself by name. An entry with a submenu is walked
    // into and not listed itself.
    std::function<void(const QMenu*)> walk = [&](const QMenu* menu) {
        for (const QAction* a : menu->actions()) {
            if (a->menu())
                walk(a->menu());
            else if (a->isCheckable())
                checkable << a->text() + (a->isChecked() ? "|on" : "|off");
        }
    };
    for (QAction* a : window->menuBar()->actions())
        walk(a->menu());
    // The Window menu's dock entries are on while their docks show.
    QCOMPARE(checkable, (QStringList{"&Warp|off",
                                     "&Hide Selection Edges|off",
                                     "Loc&k Transparency|off",
                                     "&Wrap Around (Tiling)|off",
                                     "&Mirror View|off",
                                     "&Greyscale Proof|off",
                                     "&Giga Crosshair|off",
                                     "Screencast &Keys|off",
                                     "&Brushes|on",
                                     "&Textures|on",
                                     "St&amps|on",
                                     "Clo&ne Source|on",
                                     "Selection Stora&ge|on",
                                     "Brush &Settings|on",
                                     "&Colour|on",
                                     "&Layers|on",
                                     "Layer &Filters|on",
                                     "&History|on",
                                     "&Navigator|on",
                                     "&Tools|on",
                                     "&Quick Bar|off",
                                     "&Record This Piece|off"}));
    const MainWindow::CommandMenuActions& c = window->commandMenuActions();
    QCOMPARE(c.transformSelection->statusTip(),
             QStringLiteral("Scale, rotate or move the selection itself, not touching the image"));
    QCOMPARE(
        c.flipCanvasHorizontal->toolTip(),
        QStringLiteral("Mirror the whole painting left-to-right - every layer, masks, and the selection"));
    QVERIFY(c.wrapAround->statusTip().startsWith(
        QStringLiteral("Paint this document as a seamless tiling image")));
    // Live commands, and the adjustment list the quick-mask refresh walks; with a painting,
    // so that the lock of the window without one holds none of them.
    window->addDocument(smallDoc(), QString(), true);
    // An entry counts as live only if it is enabled and also not marked as pending, so that
    // neither test alone can hide a command that does nothing yet.
    for (QAction* a : {c.fitWindow, c.actualPixels, c.zoomIn, c.zoomOut, c.mirrorView, c.resetRotation,
                       c.hideSelectionEdges, c.checkForUpdates, c.about, c.invert, c.newLayer, c.liquify,
                       c.canvasSize, c.imageSize, c.screenMode, c.mixInspector})
        QVERIFY2(a->isEnabled() && !window->isPendingCommand(a), qPrintable(a->text()));
    // The menu's Adjustments submenu has thirteen lines and this list twelve entries; Levels and
    // Gradient Map stand at its ends, as they do in the menu.
    QCOMPARE(window->adjustmentEntries().size(), size_t(12));
    QCOMPARE(window->adjustmentEntries().front().second, AdjustmentType::Levels);
    QCOMPARE(window->adjustmentEntries().back().second, AdjustmentType::GradientMap);
    // Added to the window itself, so their keys work while the menu bar is hidden.
    for (QAction* a : {c.hideSelectionEdges, c.screenMode, c.gigaCrosshair})
        QVERIFY2(window->actions().contains(a), qPrintable(a->text()));
    // Cycle Fullscreen Mode strips the window to the canvas and back.
    c.screenMode->trigger();
    // The mode runs 0, 1, 2 and back to 0. In mode 2 the menu bar is hidden, and then only the
    // keys of actions added to the window itself still work, which is why the check above matters:
    // without it there would be no way back.
    QCOMPARE(window->screenMode(), 1);
    c.screenMode->trigger();
    QCOMPARE(window->screenMode(), 2);
    QVERIFY(window->menuBar()->isHidden());
    c.screenMode->trigger();
    QCOMPARE(window->screenMode(), 0);
    QVERIFY(!window->menuBar()->isHidden());
}

// The entry needs a document with something selected. Three states are tried in turn: no document,
// a document with an empty selection, and one with a filled square.
void TestMainWindow::transformSelectionNeedsSelection() {
    auto window = makeWindow();
    QVERIFY(!window->transformSelectionApplies());
    auto doc = smallDoc();
    window->addDocument(doc, QString(), true);
    // The entry's state is brought up to date as the menu opens. No menu is opened here, so the
    // signal is emitted by hand, and again after the selection has changed.
    emit window->commandMenuActions().selectMenu->aboutToShow();
    QVERIFY(!window->transformSelectionApplies());
    QVERIFY(!window->commandMenuActions().transformSelection->isEnabled());
    // Selects a square of 20 x 20 at full strength, written straight into the selection, so the
    // window hears nothing of it until the menu opens.
    doc->selection->fillRect(10, 10, 20, 20, 255);
    emit window->commandMenuActions().selectMenu->aboutToShow();
    QVERIFY(window->transformSelectionApplies());
    QVERIFY(window->commandMenuActions().transformSelection->isEnabled());
}

void TestMainWindow::lastFilterLabels() {
    auto window = makeWindow();
    const MainWindow::CommandMenuActions& c = window->commandMenuActions();
    QCOMPARE(c.lastFilter->text(), QStringLiteral("&Last Filter"));
    QVERIFY(!c.lastFilter->isEnabled());
    QVERIFY(!c.lastFilterSettings->isEnabled());
    // The first filter of the registry is Gaussian Blur. Its name goes into the brackets without
    // the dots that its own menu entry has.
    window->setLastFilter(kernelFilterRegistry().front().create());
    QCOMPARE(c.lastFilter->text(), QStringLiteral("&Last Filter (Gaussian Blur)"));
    // Null takes the name away again, so the label must be rebuilt from the plain text and not
    // added to.
    window->setLastFilter(nullptr);
    QCOMPARE(c.lastFilter->text(), QStringLiteral("&Last Filter"));
}

void TestMainWindow::zoomSteps() {
    auto window = makeWindow();
    window->addDocument(smallDoc(), QString(), true);
    CanvasWidget* canvas = window->canvasWidget();
    canvas->setZoom(1.0f);
    for (int i = 0; i < 5; ++i)
        window->commandMenuActions().zoomIn->trigger();
    // One step is a factor of 1.25, and 1.25 to the fifth is 3.0517578125. The value is an exact
    // binary fraction, 3125/1024, so the float steps lose nothing. One step out divides again and
    // gives 1.25 to the fourth, 2.44140625.
    QCOMPARE(double(canvas->zoom()) * 100.0, 305.17578125);
    window->commandMenuActions().zoomOut->trigger();
    QCOMPARE(canvas->zoom(), 2.44140625f);
    canvas->setZoom(60.0f);
    // 60 x 1.25 would be 75, so the step stops at the upper limit of 64, and a further one stays
    // there.
    window->commandMenuActions().zoomIn->trigger();
    QCOMPARE(canvas->zoom(), 64.0f);
    window->commandMenuActions().zoomIn->trigger();
    QCOMPARE(canvas->zoom(), 64.0f);
    // The lower limit is 0.01. It holds for a zoom set directly as well, not just for the menu
    // steps.
    canvas->setZoom(0.0001f);
    QCOMPARE(canvas->zoom(), 0.01f);
}

// A document's limited mode can forbid zooming and panning. Both ways in are tried, the menu
// entries and the canvas's own functions, since a check in the menu alone would let the other
// callers through.
void TestMainWindow::zoomRefusedByChallenge() {
    auto window = makeWindow();
    auto doc = smallDoc();
    LimitedMode limits;
    limits.blockZoom = true;
    limits.blockPan = true;
    // Set before the document is added, so the limits are already in force when the canvas takes
    // it over.
    doc->setLimitedMode(limits);
    window->addDocument(doc, QString(), true);
    CanvasWidget* canvas = window->canvasWidget();
    const float before = canvas->zoom();
    const double panX = canvas->panX();
    window->commandMenuActions().zoomIn->trigger();
    window->commandMenuActions().zoomOut->trigger();
    // Zooming in and then out would end where it began, so this jump to three times the zoom is
    // what makes the comparison below tell.
    canvas->setZoom(before * 3.0f);
    canvas->panToCanvasPoint(5.0f, 5.0f);
    QCOMPARE(canvas->zoom(), before);
    QCOMPARE(canvas->panX(), panX);
}

// The later rows put a mirror and a turn into the view, so the pan has to go through the whole
// transform. A pan worked out from the zoom alone would pass the first row only.
void TestMainWindow::panCentresCanvasPoint_data() {
    QTest::addColumn<bool>("mirrored");
    QTest::addColumn<float>("angle");
    QTest::newRow("plain") << false << 0.0f;
    QTest::newRow("mirrored") << true << 0.0f;
    QTest::newRow("mirrored and turned") << true << 30.0f;
}

void TestMainWindow::panCentresCanvasPoint() {
    QFETCH(bool, mirrored);
    QFETCH(float, angle);
    auto window = makeWindow();
    window->addDocument(smallDoc(), QString(), true);
    CanvasWidget* canvas = window->canvasWidget();
    // Without GL nothing lays the panes out on a resize.
    canvas->layoutPanes();
    canvas->setZoom(2.0f);
    canvas->setMirrored(mirrored);
    canvas->setRotation(angle);
    const QRect pane = canvas->pane(canvas->activePaneIndex()).rect;
    // An empty pane would have its centre at its corner and prove nothing, so the layout call
    // above must have given it a size.
    QVERIFY(!pane.isEmpty());
    // The spy starts after zoom, mirror and rotation are set, so it counts just the signal of the
    // pan. Exactly one is expected, which spares listeners a second refresh.
    QSignalSpy changed(canvas, &CanvasWidget::viewChanged);
    canvas->panToCanvasPoint(40.0f, 200.0f);
    QCOMPARE(changed.count(), 1);
    const QPointF at = canvas->canvasToView(QPointF(40.0, 200.0));
    // Worked out in floating point, since QRect::center() rounds to whole pixels: a pane from 0
    // with a width of 800 has its centre at 400, but center() gives 399, far outside the tolerance
    // of 0.01.
    const QPointF centre(pane.left() + pane.width() * 0.5, pane.top() + pane.height() * 0.5);
    QVERIFY2(std::abs(at.x() - centre.x()) < 0.01 && std::abs(at.y() - centre.y()) < 0.01,
             qPrintable(QStringLiteral("%1,%2").arg(at.x()).arg(at.y())));
    // Zooming keeps the pane centre where it was.
    canvas->setZoom(5.0f);
    // The canvas point lies at the pane's centre by now, so it stays put only if the zoom from 2
    // to 5 is anchored there; any other anchor would move it.
    const QPointF still = canvas->canvasToView(QPointF(40.0, 200.0));
    QVERIFY(std::abs(still.x() - centre.x()) < 0.01 && std::abs(still.y() - centre.y()) < 0.01);
}

void TestMainWindow::wrapAroundMarksModified_data() {
    QTest::addColumn<bool>("on");
    QTest::addColumn<QString>("message");
    QTest::newRow("on")
        << true
        << "Wrap around on - strokes tile across the edges. Zoom out to see the repeats, and use "
           "the Tiling slider to dim them.";
    QTest::newRow("off") << false << "Wrap around off";
}

// Switching the tiling has to reach the document, its modified flag, the title, the canvas's view,
// the status bar and a toast. The test follows the change through all of them, once for each
// direction.
void TestMainWindow::wrapAroundMarksModified() {
    QFETCH(bool, on);
    QFETCH(QString, message);
    auto window = makeWindow();
    QAction* wrap = window->commandMenuActions().wrapAround;
    QVERIFY(!wrap->isEnabled());
    auto doc = smallDoc();
    // The document starts in the opposite state, so the switch below is a real change in both
    // rows.
    doc->wrapAround = !on;
    window->addDocument(doc, QStringLiteral("Tile"), true);
    // Opening the menu copies the document's state into the check mark. This has to come before
    // setChecked(), because QAction sends toggled() only when the value changes; a mark already at
    // the wanted value would switch nothing.
    emit window->commandMenuActions().viewMenu->aboutToShow();
    QVERIFY(wrap->isEnabled());
    QCOMPARE(wrap->isChecked(), !on);
    // Cleared first, so that the flag and the star found further down can only come from the
    // switch.
    doc->modified = false;
    window->updateWindowTitle();
    QVERIFY(!window->windowTitle().contains(QLatin1Char('*')));
    // A clock standing still at 1000 makes the expiry exact: the toast lasts 4000, so it ends at
    // 5000.
    window->toast()->setClock([] { return int64_t(1000); });
    wrap->setChecked(on);
    QCOMPARE(doc->wrapAround, on);
    QVERIFY(doc->modified);
    QVERIFY(window->windowTitle().contains(QLatin1Char('*')));
    // The canvas's view has a seamless flag of its own beside the document's, and the two must
    // agree, or strokes and display would follow different rules.
    QCOMPARE(window->canvasViewOf(doc)->seamless, on);
    QCOMPARE(window->statusBar()->currentMessage(), message);
    QCOMPARE(window->toast()->entries().size(), 1);
    QCOMPARE(window->toast()->entries().first().text, message);
    QCOMPARE(window->toast()->entries().first().expiry, int64_t(1000 + 4000));
    // Asking for the state it has changes nothing.
    doc->modified = false;
    // Called directly, because setChecked() with an unchanged value would send no signal and never
    // reach the window's own check.
    window->setWrapAround(on);
    QVERIFY(!doc->modified);
}

void TestMainWindow::numberKeyMessage_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("message");
    QTest::newRow("camera") << 2 << "Number keys: Camera";
    QTest::newRow("brushes") << 1 << "Number keys: Brushes";
    QTest::newRow("opacity") << 0 << "Number keys: Opacity";
}

void TestMainWindow::numberKeyMessage() {
    QFETCH(int, mode);
    auto window = makeWindow();
    window->toast()->setClock([] { return int64_t(0); });
    // Moves the setting to some other mode first, 1 for mode 0 and 0 for the others, so that the
    // next call is a change whatever was stored before.
    AppSettings::instance().setNumberKeyMode2(mode == 0 ? 1 : 0);
    AppSettings::instance().setNumberKeyMode2(mode);
    QTEST(window->statusBar()->currentMessage(), "message");
    // A passing note: the status bar only.
    QVERIFY(window->toast()->entries().isEmpty());
}

// A layer picked on the canvas becomes active and its name shows in the status bar. The signal is
// emitted in the canvas's place, with one valid index and then two outside the stack.
void TestMainWindow::layerPickShowsLayerName() {
    auto window = makeWindow();
    auto doc = smallDoc();
    doc->layers->addLayer("Ink");
    // Makes the layer below "Ink" active, so that the pick of index 1 has something to change.
    doc->layers->setActiveIndex(0);
    window->addDocument(doc, QString(), true);
    window->toast()->setClock([] { return int64_t(0); });
    emit window->canvasWidget()->selectLayerForMoveRequested(1);
    QCOMPARE(doc->layers->activeIndex, 1);
    QCOMPARE(window->statusBar()->currentMessage(), QStringLiteral("Layer: Ink"));
    QVERIFY(window->toast()->entries().isEmpty());
    // Emptied so that the last check can tell a pick that was ignored from one that wrote its
    // message again. Neither 7 nor -1 names a layer, and both must leave the active index and the
    // bar alone.
    window->statusBar()->clearMessage();
    emit window->canvasWidget()->selectLayerForMoveRequested(7);
    emit window->canvasWidget()->selectLayerForMoveRequested(-1);
    QCOMPARE(doc->layers->activeIndex, 1);
    QVERIFY(window->statusBar()->currentMessage().isEmpty());
}

// Mode 2 is the ink-only one, so going to it closes the open context and leaving it opens one. The
// opens are those after the switch; the closes are counted over the whole run. Without a driver
// neither happens.
void TestMainWindow::penInputSwitch_data() {
    QTest::addColumn<bool>("driver");
    QTest::addColumn<int>("startApi");
    QTest::addColumn<int>("newApi");
    QTest::addColumn<bool>("contextAfter");
    QTest::addColumn<int>("opens");
    QTest::addColumn<int>("closes");
    QTest::newRow("ink only closes the open context") << true << 0 << 2 << false << 0 << 1;
    QTest::newRow("back to Wintab opens one") << true << 2 << 1 << true << 1 << 0;
    QTest::newRow("no driver opens nothing") << false << 2 << 0 << false << 0 << 0;
}

// Changes the pen setting under a living window and reads from a scripted driver what was opened
// and closed. The order matters: loader and starting mode first, then the window, then the switch.
void TestMainWindow::penInputSwitch() {
    QFETCH(bool, driver);
    QFETCH(int, startApi);
    QFETCH(int, newApi);
    auto* scripted = driver ? new platform::ScriptedPenDriver : nullptr;
    // The loader hands the driver over to a unique_ptr, and the test keeps a bare pointer for
    // reading its counts. It must run once at most, since a second call would give the same object
    // a second owner. With no driver the pointer is null and the window finds none.
    platform::setPenDriverLoaderForTests(
        [scripted](const char*) { return std::unique_ptr<platform::PenDriver>(scripted); });
    AppSettings::instance().setPenApi(startApi);
    auto window = makeWindow();
    // Taken back as soon as the window is built, so nothing built later can ask this loader for
    // the driver again.
    platform::setPenDriverLoaderForTests({});
    TabletManager& tablet = window->canvasWidget()->tabletManager();
    QCOMPARE(tablet.loaded, driver);
    // Opens a context for the starting modes that allow one, so that the switch has something to
    // close. In mode 2 nothing is opened, as the switch itself is to do it.
    if (driver && startApi != 2)
        QVERIFY(tablet.open(uintptr_t(window->winId())));
    // Counted after the opening above, so that only an open caused by the switch makes a
    // difference.
    const int opensBefore = scripted ? scripted->callCount("open") : 0;
    AppSettings::instance().setPenApi(newApi);
    QTEST(tablet.context != 0, "contextAfter");
    if (scripted) {
        QTEST(scripted->callCount("open") - opensBefore, "opens");
        QTEST(scripted->callCount("close"), "closes");
        if (tablet.context)
            QCOMPARE(scripted->openedWindow, uintptr_t(window->winId()));
    }
    // The window goes before the mode is put back, so that this last change is not one more switch
    // for it. From here on the references and pointers into the window, tablet among them, must
    // not be used.
    window.reset();
    AppSettings::instance().setPenApi(0);
}

// The entry's mark is the reverse of what the canvas reports: checked means the outline is not
// shown. It must work both ways while the menu bar is hidden.
void TestMainWindow::hideSelectionEdgesWorksWithoutMenuBar() {
    auto window = makeWindow();
    window->addDocument(smallDoc(), QString(), true); // without one the entry is locked
    QAction* hide = window->commandMenuActions().hideSelectionEdges;
    CanvasWidget* canvas = window->canvasWidget();
    QVERIFY(canvas->selectionOutlineShown());
    window->menuBar()->hide();
    hide->trigger();
    QVERIFY(hide->isChecked());
    QVERIFY(!canvas->selectionOutlineShown());
    hide->trigger();
    QVERIFY(canvas->selectionOutlineShown());
}

// A static mapping, so no window is needed. A mode it does not know, here 7, falls back to the
// plain brush and does not give an empty id.
void TestMainWindow::brushModeActionIds() {
    QCOMPARE(MainWindow::brushModeActionId(0), QStringLiteral("tool.brush"));
    QCOMPARE(MainWindow::brushModeActionId(1), QStringLiteral("paint.selectEraserBrush"));
    QCOMPARE(MainWindow::brushModeActionId(2), QStringLiteral("paint.selectSmudgeBrush"));
    QCOMPARE(MainWindow::brushModeActionId(7), QStringLiteral("tool.brush"));
}

// The opacity is rounded to a whole percent and held within 0 to 100. 0.504 is 50.4 and gives 50;
// 0.995 is 99.5 and gives 100, where cutting off would give 99. 1.2 and -0.3 stop at the ends.
void TestMainWindow::keyedOpacityPercent_data() {
    QTest::addColumn<float>("opacity");
    QTest::addColumn<int>("percent");
    QTest::newRow("0.504") << 0.504f << 50;
    QTest::newRow("1.2") << 1.2f << 100;
    QTest::newRow("0.995") << 0.995f << 100;
    QTest::newRow("negative") << -0.3f << 0;
}

void TestMainWindow::keyedOpacityPercent() {
    QFETCH(float, opacity);
    QTEST(MainWindow::keyedOpacityPercent(opacity), "percent");
}

// Follows the locks through a whole round: a document opened and closed, the commands locked, then
// a new document made from the menu and the commands back.
void TestMainWindow::documentActionsLockedWithoutDocument() {
    auto window = makeWindow();
    // A document is added and closed again, so the commands have to be locked anew. A window that
    // never had one would show only the state it was built with.
    window->addDocument(smallDoc(), QString(), true);
    window->closeDocumentAt(0, false);
    for (QAction* a : window->documentActions())
        QVERIFY2(!a->isEnabled(), qPrintable(a->text()));
    QVERIFY(!window->menuActions().undo->isEnabled());
    // These three need no painting and must stay live, or the painter could not get from the empty
    // window to a new document.
    for (QAction* a :
         {window->menuActions().newDocument, window->menuActions().gallery, window->menuActions().exit})
        QVERIFY2(a->isEnabled(), qPrintable(a->text()));
    // This entry is hidden and not merely disabled, so its visibility is what is checked.
    QVERIFY(!window->menuActions().saveAsNewTexture->isVisible());
    QVERIFY(!window->menuActions().transformAgain->isEnabled());
    QVERIFY(!window->menuActions().transformAgainCopy->isEnabled());

    // With a document the working commands come back; those not built yet stay disabled.
    window->setNewCanvasPrompt([](NewCanvasForm&) { return true; });
    // The prompt above stands in for the dialog and accepts the form untouched, so the document is
    // made from the form's own starting values.
    window->menuActions().newDocument->trigger();
    QCOMPARE(window->documents().count(), 1);
    // Undo and redo are enabled although the new document has no history: their state follows the
    // document and not the number of steps, so triggering them with nothing to do has to be
    // harmless.
    for (QAction* a : {window->menuActions().close, window->menuActions().closeAll,
                       window->menuActions().undo, window->menuActions().redo})
        QVERIFY2(a->isEnabled(), qPrintable(a->text()));
    for (QAction* a : {window->menuActions().save, window->menuActions().saveAs, window->menuActions().revert,
                       window->menuActions().open})
        QVERIFY2(a->isEnabled(), qPrintable(a->text()));
    for (QAction* a : {window->menuActions().cut, window->menuActions().copy, window->menuActions().paste})
        QVERIFY2(a->isEnabled() && !window->isPendingCommand(a), qPrintable(a->text()));
    // An ordinary painting is no texture: the entry is live but stays out of the menu.
    QVERIFY(!window->isPendingCommand(window->menuActions().saveAsNewTexture));
    QVERIFY(!window->menuActions().saveAsNewTexture->isVisible());
}

// A key changed in the registry must reach the menu entry of a window that is already open. An
// empty sequence takes the key away altogether.
void TestMainWindow::rebindingUpdatesMenuKey() {
    auto window = makeWindow();
    ShortcutRegistry& registry = ShortcutRegistry::instance();
    registry.setBinding(QStringLiteral("file.save"), QKeySequence(QStringLiteral("Ctrl+Alt+S")));
    QCOMPARE(window->menuActions().save->shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+S")));
    registry.setBinding(QStringLiteral("file.save"), QKeySequence());
    QVERIFY(window->menuActions().save->shortcut().isEmpty());
    // The registry is shared by the whole process, so the usual key is put back for the tests that
    // follow.
    registry.setBinding(QStringLiteral("file.save"), QKeySequence(QStringLiteral("Ctrl+S")));
    // Keys reach the window itself, so they work with the menu bar hidden.
    QVERIFY(window->actions().contains(window->menuActions().undo));
}

// The entry applies to a document whose path ends in psd or psb, in capitals or not. An empty path
// never matches, and with the gallery on top even a psd file does not count, as no document is on
// show then.
void TestMainWindow::psdInspectorRule_data() {
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<bool>("gallery");
    QTest::addColumn<bool>("applies");
    QTest::newRow("psd") << QByteArray("/a/cat.psd") << false << true;
    QTest::newRow("PSB in capitals") << QByteArray("/a/CAT.PSB") << false << true;
    QTest::newRow("wip") << QByteArray("/a/cat.wip") << false << false;
    QTest::newRow("never saved") << QByteArray() << false << false;
    QTest::newRow("gallery over it") << QByteArray("/a/cat.psd") << true << false;
}

void TestMainWindow::psdInspectorRule() {
    QFETCH(QByteArray, path);
    QFETCH(bool, gallery);
    auto window = makeWindow();
    // Asked before there is any document, so the rule must answer false and not reach for a path.
    QVERIFY(!window->psdInspectorApplies());
    window->addDocument(smallDoc(path), QString(), true);
    if (gallery)
        window->showGallery();
    QTEST(window->psdInspectorApplies(), "applies");
}

void TestMainWindow::guardRefusesWhileStroking_data() {
    QTest::addColumn<bool>("undo");
    QTest::addColumn<QString>("message");
    QTest::newRow("undo") << true << "Can't undo - finish the stroke first.";
    QTest::newRow("redo") << false << "Can't redo - finish the stroke first.";
}

// While a stroke is under way undo and redo must do nothing but say why. The history counts and a
// painted pixel are taken before and compared after, so a step that only half ran would show as
// well.
void TestMainWindow::guardRefusesWhileStroking() {
    QFETCH(bool, undo);
    auto window = makeWindow();
    auto doc = smallDoc();
    window->addDocument(doc, QString(), true);
    test::paintStrokeStep(*doc);
    // Redo needs a step that was undone, or unchanged counts would prove nothing: undo is refused
    // with 1 step done and 0 undone, redo with 0 and 1. It has to happen before the probe is set,
    // which would refuse this call too.
    if (!undo)
        window->onUndo();
    const int undoCount = doc->history->undoCount();
    const int redoCount = doc->history->redoCount();
    const float alpha = test::alphaAt(*doc, 20, 20);

    bool stroking = true;
    // The probe reads the local by reference, so setting stroking to false further down ends the
    // stroke without a second call.
    window->setInteractionProbe([&stroking] { return stroking; });
    (undo ? window->menuActions().undo : window->menuActions().redo)->trigger();
    QTEST(window->statusBar()->currentMessage(), "message");
    QCOMPARE(doc->history->undoCount(), undoCount);
    QCOMPARE(doc->history->redoCount(), redoCount);
    QCOMPARE(test::alphaAt(*doc, 20, 20), alpha);

    // The guard alone, as every document command calls it.
    QVERIFY(window->refuseWhileStroking(QStringLiteral("Can't crop")));
    QCOMPARE(window->statusBar()->currentMessage(), QStringLiteral("Can't crop - finish the stroke first."));
    stroking = false;
    window->statusBar()->clearMessage();
    QVERIFY(!window->refuseWhileStroking(QStringLiteral("Can't crop")));
    QVERIFY(window->statusBar()->currentMessage().isEmpty());
    // Without the probe the canvas widget decides: no pen is down here.
    window->setInteractionProbe({});
    QVERIFY(!window->refuseWhileStroking(QStringLiteral("Can't crop")));
}

// One stroke is taken back and brought again, with the pixel at 20, 20 and both counts checked at
// each stop. The undo and redo counts run 1 and 0, then 0 and 1, then 1 and 0 again.
void TestMainWindow::undoRedoFromMenuRestoresStroke() {
    auto window = makeWindow();
    auto doc = smallDoc();
    window->addDocument(doc, QString(), true);
    QCOMPARE(test::alphaAt(*doc, 20, 20), 0.0f);
    test::paintStrokeStep(*doc);
    // The helper paints on the document alone, so the window is told by hand that a stroke has
    // ended; that is what puts the star into the title.
    window->onStrokeCompleted();
    QCOMPARE(window->windowTitle(), QStringLiteral("Vesk Paint - Untitled *"));
    QCOMPARE(doc->history->undoCount(), 1);

    window->menuActions().undo->trigger();
    QCOMPARE(test::alphaAt(*doc, 20, 20), 0.0f);
    QCOMPARE(doc->history->undoCount(), 0);
    QCOMPARE(doc->history->redoCount(), 1);

    window->menuActions().redo->trigger();
    QCOMPARE(test::alphaAt(*doc, 20, 20), 1.0f);
    QCOMPARE(doc->history->undoCount(), 1);
    QCOMPARE(doc->history->redoCount(), 0);

    // Nothing more to redo: the history stays as it is.
    window->menuActions().redo->trigger();
    QCOMPARE(doc->history->undoCount(), 1);
}

// The box is built but never shown, so the test cannot block. The number of steps goes in as a
// count, the size as finished text, and the parent may be null.
void TestMainWindow::clearHistoryBoxIsAWarningWithCancelFirst() {
    const std::unique_ptr<QMessageBox> box = clearHistoryBox(3, QStringLiteral("12.5"), nullptr);
    QCOMPARE(box->icon(), QMessageBox::Warning);
    QCOMPARE(box->windowTitle(), QStringLiteral("Clear History"));
    QCOMPARE(box->text(), QStringLiteral("Discard all 3 history steps?"));
    QCOMPARE(box->informativeText(),
             QStringLiteral("This frees around 12.5 MB of memory.\nCareful - you can't undo this change!"));
    QCOMPARE(box->standardButtons(), QMessageBox::Yes | QMessageBox::Cancel);
    // Cancel is the default, so a hasty Enter keeps the history. The cast is needed because
    // defaultButton() returns a QPushButton and button() a QAbstractButton, and QCOMPARE wants one
    // type on both sides.
    QCOMPARE(static_cast<QAbstractButton*>(box->defaultButton()), box->button(QMessageBox::Cancel));
    // QMessageBox lays itself out in a grid, but hands it out as a plain QLayout. If it were some
    // other layout, the cast would give null and the next line would stop the test.
    auto* grid = qobject_cast<QGridLayout*>(box->layout());
    QVERIFY(grid);
    // The spacer sits alone in the last row, across every column.
    QLayoutItem* last = nullptr;
    for (int i = 0; i < grid->count(); ++i) {
        int row, column, rows, columns;
        grid->getItemPosition(i, &row, &column, &rows, &columns);
        if (row == grid->rowCount() - 1) {
            // A second item in the last row fails here, so the spacer cannot share its row with
            // the buttons or a text.
            QVERIFY(!last);
            last = grid->itemAt(i);
            QCOMPARE(columns, grid->columnCount());
        }
    }
    // spacerItem() is null for an item that holds a widget or a layout, so this also proves that
    // the last row is empty space.
    QVERIFY(last && last->spacerItem());
    // The box takes its size from its layout, so a spacer 300 wide across all the columns keeps it
    // from being narrower than that.
    QCOMPARE(last->spacerItem()->sizeHint().width(), 300);
}

// Makes the main() with a QApplication, which the windows need. As Q_OBJECT stands in a .cpp, the
// moc output is included below, after the class it describes.
QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
