// The layer commands in the main window: the Layer menu's entries run them on the current
// document, the menu's state follows as it opens, and a pending opacity drag is recorded on
// the document it was made on when the tab changes or the document closes.
#include "canvas/canvas_widget.h"
#include "commands/layer_commands.h"
#include "document/document.h"
#include "document/layers/layer_stack.h"
#include "support/test_settings.h"
#include "ui/mainwindow/main_window.h"

#include <QAction>
#include <QMenu>
#include <QStatusBar>
#include <QtTest>

using namespace vesk;

namespace {

// Runs the layer commands through a real MainWindow and reads the result back from the document.
// Each test builds its own window, hands it one or two documents from twoLayers or
// makeBlankDocument, then triggers an action, emits a menu signal or calls a slot. The checks look
// at the layer count, the undo labels and the pending opacity edit, so both the stack and its
// history have to agree. A settings store is made before each test or data row and dropped after
// it.
QAction* entry(QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

// Adding to the stack directly records no undo step, so the history is still empty when a test
// starts; refusedWhileStroking relies on that with its undo count of 0.
std::shared_ptr<Document> twoLayers() {
    auto doc = MainWindow::makeBlankDocument(128, 96);
    doc->layers->addLayer("Top");
    return doc;
}

} // namespace

class TestLayerMenu : public QObject {
    Q_OBJECT

private slots:
    // The hook does nothing, so a message cannot open a modal box and stall the run. It is static
    // and needs setting only once.
    void initTestCase() { CanvasWidget::setMessageBoxHook([](const QString&, const QString&) {}); }
    void init() { store_ = std::make_unique<test::ScopedSettingsStore>(); }
    void cleanup() { store_.reset(); }

    void entriesRunTheirCommands_data();
    void entriesRunTheirCommands();
    void menuStateFollowsDocument();
    void refusedWhileStroking();
    void opacityDragRecordedOnItsDocument_data();
    void opacityDragRecordedOnItsDocument();

private:
    std::unique_ptr<test::ScopedSettingsStore> store_;
};

// The column names and types must match the QFETCH lines. Each count is what remains from a start
// of two layers: merging down gives 1, grouping gives 4. Texts keep their ampersands because
// QAction::text() returns them.
void TestLayerMenu::entriesRunTheirCommands_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("label");
    QTest::newRow("new") << "&New Layer" << 3 << "New Layer";
    QTest::newRow("duplicate") << "&Duplicate Layer" << 3 << "Duplicate Layer";
    QTest::newRow("group") << "&Group Layers" << 4 << "Group Layers";
    QTest::newRow("merge down") << "Merge &Down" << 1 << "Merge Down";
    QTest::newRow("stamp") << "Merge All to &New Layer" << 3 << "Stamp Visible";
    QTest::newRow("delete") << "Delete Layer" << 1 << "Delete Layer";
    // The count stays at 2 here, so only the undo label and the modified flag show that the
    // command ran.
    QTest::newRow("clipping") << "Create/Release &Clipping Mask" << 2 << "Clipping Mask";
}

void TestLayerMenu::entriesRunTheirCommands() {
    QFETCH(QString, text);
    QFETCH(int, count);
    QFETCH(QString, label);
    MainWindow window;
    auto doc = twoLayers();
    window.addDocument(doc, QStringLiteral("Two"), true);
    QAction* a = entry(window.commandMenuActions().layerMenu, text);
    QVERIFY(a);
    // Checked before the trigger, so a disabled or pending entry is reported here and not later as
    // a wrong layer count.
    QVERIFY(a->isEnabled() && !window.isPendingCommand(a));
    a->trigger();
    QCOMPARE(doc->layers->count(), count);
    QCOMPARE(doc->history->undoLabels().last(), label);
    QVERIFY(doc->modified);
}

// The document is changed behind the window's back, and emitting aboutToShow stands in for opening
// the menu, which is when the entries are refreshed.
void TestLayerMenu::menuStateFollowsDocument() {
    MainWindow window;
    auto doc = MainWindow::makeBlankDocument(128, 96);
    window.addDocument(doc, QStringLiteral("One"), true);
    const MainWindow::CommandMenuActions& c = window.commandMenuActions();
    doc->layers->activeLayer()->alphaLock = true;
    emit c.layerMenu->aboutToShow();
    QVERIFY(c.lockTransparency->isChecked());
    QCOMPARE(c.deleteLayer->text(), QStringLiteral("Clear Layer"));
    doc->selection->fillRect(0, 0, 10, 10, 255);
    emit c.layerMenu->aboutToShow();
    QCOMPARE(c.deleteLayer->text(), QStringLiteral("Cut Selection"));
    doc->selection->clear();
    // The new layer becomes the active one and has no alpha lock, so the tick goes away although
    // the first layer is still locked.
    doc->layers->addLayer("Second");
    emit c.layerMenu->aboutToShow();
    QVERIFY(!c.lockTransparency->isChecked());
    QCOMPARE(c.deleteLayer->text(), QStringLiteral("Delete Layer"));
}

void TestLayerMenu::refusedWhileStroking() {
    MainWindow window;
    auto doc = twoLayers();
    window.addDocument(doc, QStringLiteral("Two"), true);
    // The probe makes the window believe a stroke is under way, so the command must leave both
    // stack and history alone.
    window.setInteractionProbe([] { return true; });
    window.onAddLayer();
    QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("Can't add a layer - finish the stroke first."));
    QCOMPARE(doc->layers->count(), 2);
    QCOMPARE(doc->history->undoCount(), 0);
}

void TestLayerMenu::opacityDragRecordedOnItsDocument_data() {
    QTest::addColumn<bool>("close"); // else switch tabs
    QTest::newRow("tab switch") << false;
    QTest::newRow("close") << true;
}

void TestLayerMenu::opacityDragRecordedOnItsDocument() {
    QFETCH(bool, close);
    MainWindow window;
    auto first = twoLayers();
    auto other = twoLayers();
    window.addDocument(first, QStringLiteral("First"), true);
    // Passing false leaves First current, so the opacity change below lands on it.
    window.addDocument(other, QStringLiteral("Other"), false);
    first->layers->setActiveIndex(1);
    window.onLayerOpacityChanged(0.3f);
    QVERIFY(window.layerCommands().opacityEditPending());
    if (close) {
        first->modified = false; // no question on closing
        window.closeDocumentAt(0, false);
    } else {
        window.refreshForCurrentDocument(1);
    }
    QVERIFY(!window.layerCommands().opacityEditPending());
    // The local shared_ptr keeps First alive after its tab is closed, so its history can still be
    // read. Comparing the whole list also proves that the drag was recorded once.
    QCOMPARE(first->history->undoLabels(), QStringList{"Opacity"});
    QCOMPARE(first->history->undoTop()->target, 1);
    QCOMPARE(other->history->undoCount(), 0);
}

QTEST_MAIN(TestLayerMenu)
#include "test_layer_menu.moc"
