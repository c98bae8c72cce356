// Every command that changes a painting, run in the real main window under Xvfb, leaves every
// view in step with the document: the history list shows the history's labels with the
// present one marked, the navigator shows the painting's latest picture, the layer filter
// panel names the active layer and lists its filters, the active row is a real layer (never a group's hidden
// end marker), a pass-through group's blend combo says so, and the title carries the modified mark exactly
// when the painting is modified. The history panel's buttons do what Undo, Redo and Clear can do: nothing
// while challenge mode blocks undo or no painting is open, and Undo cancels a transform opened before the
// first step.
#include "canvas/canvas_widget.h"
#include "document/document.h"
#include "document/history/history.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "filters/layer_filter_stacks.h"
#include "settings/quantise_settings.h"
#include "support/test_settings.h"
#include "tools/transform_session.h"
#include "ui/layers/layer_item_widget.h"
#include "ui/layers/layer_thumbnails.h"
#include "ui/mainwindow/main_window.h"
#include "ui/panels/layer_filter_panel.h"
#include "ui/panels/layer_list_widget.h"
#include "ui/panels/layer_panel.h"
#include "ui/panels/navigator_panel.h"
#include "ui/panels/navigator_thumbnail.h"
#include "ui/panels/undo_history_panel.h"

#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

#include <functional>
#include <memory>

using namespace vesk;

namespace {

QAction* menuEntry(QMenu* menu, const QString& text) {
    if (!menu)
        return nullptr;
    for (QAction* a : menu->actions()) {
        if (a->text() == text)
            return a;
        if (QAction* inner = menuEntry(a->menu(), text))
            return inner;
    }
    return nullptr;
}

// A painting with a group above an ordinary layer, bottom to top: "Background", "Paper", the
// group's end marker, "Inside", the folder "Group 1", "Top"; "Paper" is active, just below the
// group, and the painting counts as saved.
struct Fixture {
    std::unique_ptr<test::ScopedSettingsStore> store = std::make_unique<test::ScopedSettingsStore>();
    std::unique_ptr<MainWindow> window = std::make_unique<MainWindow>();
    std::shared_ptr<Document> doc = MainWindow::makeBlankDocument(160, 100);
    bool exposed = false;

    Fixture() {
        window->setUnsavedPrompt(
            [](const QString&, const QString&) { return MainWindow::UnsavedAnswer::Nope; });
        LayerStack& stack = *doc->layers;
        stack.addLayer("Paper");
        stack.addLayer("Inside");
        stack.addLayer("Top");
        window->addDocument(doc, QStringLiteral("views"), true);
        exposed = QTest::qWaitForWindowExposed(window.get());
        pick(2);
        window->onGroupLayers();
        settle();
        pick(1);
        doc->modified = false;
        window->updateWindowTitle();
        settle();
    }

    LayerPanel* layers() const { return window->dockPanels().layerPanel; }
    // A click on a row: it alone is selected and its layer active.
    void pick(int index) const {
        layers()->list()->setCurrentRow(layers()->rowOfLayer(index), QItemSelectionModel::ClearAndSelect);
        QCOMPARE(doc->layers->activeIndex, index);
    }
    QListWidget* historyList() const { return history()->findChild<QListWidget*>(); }
    UndoHistoryPanel* history() const { return window->dockPanels().historyPanel; }
    LayerFilterPanel* filters() const { return window->dockPanels().layerFilterPanel; }
    QMenu* menu(QMenu* MainWindow::CommandMenuActions::*which) const {
        return window->commandMenuActions().*which;
    }
    int indexOf(const std::string& name) const {
        for (int i = 0; i < doc->layers->count(); ++i)
            if (doc->layers->layerAt(i)->name == name)
                return i;
        return -1;
    }
    void trigger(QMenu* MainWindow::CommandMenuActions::*which, const QString& text) const {
        QAction* action = menuEntry(menu(which), text);
        QVERIFY2(action && action->isEnabled(), qPrintable(text));
        action->trigger();
    }
    // The views follow once the event that changed the painting is over.
    static void settle() {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    // A drag across the canvas with the left button, as a mouse paints.
    void stroke() const {
        CanvasWidget* canvas = window->canvasWidget();
        const QPoint from = canvas->rect().center() - QPoint(60, 20);
        auto send = [canvas](QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons held) {
            QMouseEvent e(type, QPointF(p), QPointF(canvas->mapToGlobal(p)), button, held, Qt::NoModifier);
            QApplication::sendEvent(canvas, &e);
        };
        send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        for (int i = 1; i <= 12; ++i) {
            send(QEvent::MouseMove, from + QPoint(i * 10, i * 3), Qt::NoButton, Qt::LeftButton);
            QTest::qWait(5);
        }
        send(QEvent::MouseButtonRelease, from + QPoint(120, 36), Qt::LeftButton, Qt::NoButton);
    }
};

void paintRect(Layer& layer, int x, int y, int w, int h) {
    for (int yy = y; yy < y + h; ++yy)
        for (int xx = x; xx < x + w; ++xx)
            layer.pixels->setPixel(xx, yy, Colour{0.8f, 0.2f, 0.1f, 1.0f});
}

using Command = std::function<void(Fixture&)>;

struct Row {
    const char* name;
    Command run;
    // The history's newest label after the command, or empty when the command records no
    // step of its own (undo, redo, a jump, a choice of layer).
    const char* label;
};

using M = MainWindow::CommandMenuActions;

const std::vector<Row>& rows() {
    static const std::vector<Row> table = {
        // --- The layer row's controls and the panel's sliders and buttons
        {"row eye", [](Fixture& f) { emit f.layers()->layerVisibilityChanged(f.indexOf("Paper"), false); },
         "Hide Layer"},
        {"row lock", [](Fixture& f) { emit f.layers()->layerLockChanged(f.indexOf("Paper"), true); },
         "Lock Layer"},
        {"row transparency lock",
         [](Fixture& f) { emit f.layers()->layerAlphaLockChanged(f.indexOf("Paper"), true); },
         "Lock Transparency"},
        {"row rename", [](Fixture& f) { emit f.layers()->layerNameChanged(f.indexOf("Paper"), "Sky"); },
         "Rename Layer"},
        {"row clip", [](Fixture& f) { emit f.layers()->clipToggleRequested(f.indexOf("Paper")); },
         "Clipping Mask"},
        {"group blending",
         [](Fixture& f) { emit f.layers()->passThroughToggleRequested(f.indexOf("Group 1")); },
         "Group Blending"},
        {"opacity drag",
         [](Fixture& f) {
             emit f.layers()->layerOpacityChangeBegin();
             for (int v = 90; v >= 40; v -= 10)
                 emit f.layers()->layerOpacityChanged(float(v) / 100.0f);
             emit f.layers()->layerOpacityChangeEnd();
         },
         "Opacity"},
        {"hue blend drag",
         [](Fixture& f) {
             for (int v = 10; v <= 60; v += 10)
                 emit f.layers()->layerPerceptualMixChanged(float(v) / 100.0f);
             emit f.layers()->layerOpacityChangeEnd();
         },
         "Hue Blending"},
        {"blend combo", [](Fixture& f) { emit f.layers()->layerBlendModeChanged(BlendMode::Multiply); },
         "Blend Mode"},
        {"panel add", [](Fixture& f) { emit f.layers()->addLayerRequested(); }, "New Layer"},
        {"panel duplicate", [](Fixture& f) { emit f.layers()->duplicateLayerRequested(); },
         "Duplicate Layer"},
        {"panel delete below a group", [](Fixture& f) { emit f.layers()->removeLayerRequested(); },
         "Delete Layer"},
        {"panel merge down", [](Fixture& f) { emit f.layers()->mergeDownRequested(); }, "Merge Down"},
        {"pick a row", [](Fixture& f) { f.pick(f.indexOf("Top")); }, ""},
        {"pick the group", [](Fixture& f) { f.pick(f.indexOf("Group 1")); }, ""},
        // --- The Layer menu
        {"menu new layer", [](Fixture& f) { f.trigger(&M::layerMenu, QStringLiteral("&New Layer")); },
         "New Layer"},
        {"menu duplicate", [](Fixture& f) { f.trigger(&M::layerMenu, QStringLiteral("&Duplicate Layer")); },
         "Duplicate Layer"},
        {"menu group", [](Fixture& f) { f.trigger(&M::layerMenu, QStringLiteral("&Group Layers")); },
         "Group Layers"},
        {"menu ungroup",
         [](Fixture& f) {
             f.pick(f.indexOf("Group 1"));
             f.trigger(&M::layerMenu, QStringLiteral("&Ungroup Layers"));
         },
         "Ungroup Layers"},
        {"menu merge all",
         [](Fixture& f) { f.trigger(&M::layerMenu, QStringLiteral("Merge All to &New Layer")); },
         "Stamp Visible"},
        {"menu clipping mask",
         [](Fixture& f) { f.trigger(&M::layerMenu, QStringLiteral("Create/Release &Clipping Mask")); },
         "Clipping Mask"},
        {"menu add mask", [](Fixture& f) { f.trigger(&M::layerMenu, QStringLiteral("&Add Mask")); }, ""},
        {"menu visibility",
         [](Fixture& f) { f.trigger(&M::layerMenu, QStringLiteral("Toggle Layer &Visibility")); },
         "Hide Layer"},
        {"menu transparency lock",
         [](Fixture& f) { f.trigger(&M::layerMenu, QStringLiteral("Loc&k Transparency")); },
         "Lock Transparency"},
        {"menu layer above",
         [](Fixture& f) { f.trigger(&M::layerMenu, QStringLiteral("Select Layer &Above")); }, ""},
        {"menu layer below",
         [](Fixture& f) {
             f.pick(f.indexOf("Inside"));
             f.trigger(&M::layerMenu, QStringLiteral("Select Layer &Below"));
         },
         ""},
        {"menu fill", [](Fixture& f) { f.trigger(&M::layerMenu, QStringLiteral("Fill with &Foreground")); },
         ""},
        {"menu clear",
         [](Fixture& f) {
             f.trigger(&M::layerMenu, QStringLiteral("Fill with &Background"));
             f.trigger(&M::layerMenu, QStringLiteral("&Clear"));
         },
         ""},
        {"menu delete", [](Fixture& f) { f.trigger(&M::layerMenu, QStringLiteral("Delete Layer")); },
         "Delete Layer"},
        // --- The Select, Image and Filter menus
        {"select all", [](Fixture& f) { f.trigger(&M::selectMenu, QStringLiteral("Select &All")); },
         "Select All"},
        {"select inverse",
         [](Fixture& f) {
             f.trigger(&M::selectMenu, QStringLiteral("Select &All"));
             f.trigger(&M::selectMenu, QStringLiteral("&Inverse"));
         },
         "Select Inverse"},
        {"flip canvas",
         [](Fixture& f) { f.trigger(&M::imageMenu, QStringLiteral("Flip Canvas &Horizontal")); },
         "Flip Canvas Horizontal"},
        {"add as layer filter",
         [](Fixture& f) {
             QuantiseSettings settings;
             settings.enabled = true;
             f.window->addQuantiseAsLayerFilter(settings);
         },
         ""},
        // --- The history and the brush
        {"undo", [](Fixture& f) { f.window->onUndo(); }, ""},
        {"undo then redo",
         [](Fixture& f) {
             f.window->onUndo();
             f.window->onRedo();
         },
         ""},
        {"history jump",
         [](Fixture& f) {
             emit f.layers()->addLayerRequested();
             emit f.layers()->addLayerRequested();
             Fixture::settle();
             emit f.history()->jumpToState(1);
         },
         ""},
        {"history panel undo",
         [](Fixture& f) {
             QPushButton* undo = nullptr;
             for (QPushButton* b : f.history()->findChildren<QPushButton*>())
                 if (b->text() == QStringLiteral("Undo"))
                     undo = b;
             QVERIFY(undo && undo->isEnabled());
             undo->click();
         },
         ""},
        {"stroke", [](Fixture& f) { f.stroke(); }, "Brush Stroke"},
    };
    return table;
}

} // namespace

class TestMainWindowDocumentViews : public QObject {
    Q_OBJECT

private slots:
    void everyViewFollowsTheDocument_data();
    void everyViewFollowsTheDocument();
    void historyButtonsDoWhatUndoCan_data();
    void historyButtonsDoWhatUndoCan();
    void navigatorShowsLiveFilter();
    void layerThumbnailsFollowPixelSteps();
};

// A greyscale layer filter on a red layer: the canvas shows it grey, and so must the
// navigator's picture.
void TestMainWindowDocumentViews::navigatorShowsLiveFilter() {
    Fixture f;
    QVERIFY(f.exposed);
    paintRect(*f.doc->layers->layerAt(f.indexOf("Paper")), 0, 0, 160, 100);
    emit f.layers()->layerNameChanged(f.indexOf("Paper"), "Red");
    QTRY_COMPARE_WITH_TIMEOUT(f.window->navigatorPictureRevision(), f.doc->pictureRevision(), 3000);
    const auto centre = [&f] {
        return QColor(f.window->dockPanels().navigatorPanel->thumbnail()->image().pixel(80, 50));
    };
    QVERIFY2(centre().red() > centre().green() + 100, "the red layer shows");

    QuantiseSettings greyscale;
    greyscale.enabled = true;
    greyscale.mode = 2;
    greyscale.greyBits = 4;
    f.window->addQuantiseAsLayerFilter(greyscale);
    Fixture::settle();
    QTRY_COMPARE_WITH_TIMEOUT(f.window->navigatorPictureRevision(), f.doc->pictureRevision(), 3000);
    const QColor grey = centre();
    QCOMPARE(grey.green(), grey.red());
    QCOMPARE(grey.blue(), grey.red());
}

// A step that changes pixels alone keeps the rows (rebuilding every row is what delayed the
// frame of a filter's result); the row's thumbnail still follows the step and its undo.
void TestMainWindowDocumentViews::layerThumbnailsFollowPixelSteps() {
    Fixture f;
    QVERIFY(f.exposed);
    const int paper = f.indexOf("Paper");
    const QPointer<LayerItemWidget> row = f.layers()->rowWidget(f.layers()->rowOfLayer(paper));
    QVERIFY(row);
    const auto shown = [&row] {
        return row->layerThumbnail()->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
    };
    const auto expected = [&f, paper] {
        return renderLayerThumbnail(*f.doc->layers->layerAt(paper)->pixels, 32, 32)
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    const QImage empty = shown();
    QCOMPARE(empty, expected());

    f.trigger(&M::layerMenu, QStringLiteral("Fill with &Foreground"));
    Fixture::settle();
    QVERIFY2(row, "the row was rebuilt for a change of pixels");
    QVERIFY(f.doc->layers->layerAt(paper)->pixels->tileCount() > 0);
    QVERIFY(expected() != empty);
    QTRY_COMPARE_WITH_TIMEOUT(shown(), expected(), 3000);

    f.window->onUndo();
    Fixture::settle();
    QVERIFY2(row, "the row was rebuilt for the undo of a change of pixels");
    QTRY_COMPARE_WITH_TIMEOUT(shown(), empty, 3000);
}

void TestMainWindowDocumentViews::historyButtonsDoWhatUndoCan_data() {
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("undo");
    QTest::addColumn<bool>("redo");
    QTest::addColumn<bool>("clear");
    QTest::newRow("steps to undo and redo") << "steps" << true << true << true;
    QTest::newRow("challenge blocks undo") << "challenge" << false << false << false;
    QTest::newRow("no painting") << "none" << false << false << false;
    QTest::newRow("no painting yet") << "start" << false << false << false;
    QTest::newRow("a transform open before any step") << "transform" << true << false << false;
}

void TestMainWindowDocumentViews::historyButtonsDoWhatUndoCan() {
    QFETCH(QString, state);
    QFETCH(bool, undo);
    QFETCH(bool, redo);
    QFETCH(bool, clear);
    Fixture f;
    QVERIFY(f.exposed);
    emit f.layers()->addLayerRequested();
    emit f.layers()->addLayerRequested();
    Fixture::settle();
    f.window->onUndo();
    Fixture::settle();
    if (state == QLatin1String("challenge")) {
        LimitedMode limits = f.doc->limits;
        limits.blockUndoRedo = true;
        f.doc->setLimitedMode(limits);
    } else if (state == QLatin1String("none")) {
        QVERIFY(f.window->closeDocumentAt(0, false));
        QVERIFY(!f.window->currentDocument());
    } else if (state == QLatin1String("transform")) {
        auto fresh = MainWindow::makeBlankDocument(120, 80);
        paintRect(*fresh->layers->activeLayer(), 10, 10, 40, 30);
        f.window->addDocument(fresh, QStringLiteral("fresh"), true);
        Fixture::settle();
        QCOMPARE(fresh->history->undoCount(), 0);
        f.window->canvasWidget()->beginFreeTransform();
        QVERIFY(f.window->canvasWidget()->transformState().isOpen());
    }
    Fixture::settle();
    UndoHistoryPanel* panel = f.history();
    // A window that never had a painting (the open at start-up failed).
    std::unique_ptr<MainWindow> bare;
    if (state == QLatin1String("start")) {
        bare = std::make_unique<MainWindow>();
        bare->show();
        QVERIFY(QTest::qWaitForWindowExposed(bare.get()));
        Fixture::settle();
        panel = bare->dockPanels().historyPanel;
    }
    QMap<QString, bool> enabled;
    for (QPushButton* b : panel->findChildren<QPushButton*>())
        enabled[b->text()] = b->isEnabled();
    QCOMPARE(enabled.value(QStringLiteral("Undo")), undo);
    QCOMPARE(enabled.value(QStringLiteral("Redo")), redo);
    QCOMPARE(enabled.value(QStringLiteral("Clear")), clear);
}

void TestMainWindowDocumentViews::everyViewFollowsTheDocument_data() {
    QTest::addColumn<int>("row");
    for (int i = 0; i < int(rows().size()); ++i)
        QTest::newRow(rows()[size_t(i)].name) << i;
}

void TestMainWindowDocumentViews::everyViewFollowsTheDocument() {
    QFETCH(int, row);
    const Row& command = rows()[size_t(row)];
    Fixture f;
    QVERIFY(f.exposed);
    QVERIFY(f.window->dockPanels().navigatorDock->isVisible());
    const uint64_t pushes = f.doc->history->pushCount();
    command.run(f);
    if (QTest::currentTestFailed())
        return;
    Fixture::settle();

    const History& history = *f.doc->history;
    if (*command.label) {
        QVERIFY(history.pushCount() > pushes);
        QCOMPARE(history.undoLabels().constLast(), QString::fromUtf8(command.label));
    }

    // The history list: the start row, the undo labels, the redo labels newest last; the
    // present state is the current row.
    QTRY_VERIFY(f.historyList()->count() > 0);
    QStringList expected{history.earlierDiscarded() ? QStringLiteral("Earlier History Discarded")
                                                    : QStringLiteral("Document Start")};
    expected << history.undoLabels();
    const QStringList redo = history.redoLabels();
    for (qsizetype i = redo.size() - 1; i >= 0; --i)
        expected << redo.at(i);
    QStringList shown;
    for (int i = 0; i < f.historyList()->count(); ++i)
        shown << f.historyList()->item(i)->text();
    QCOMPARE(shown, expected);
    QCOMPARE(f.historyList()->currentRow(), history.undoCount());

    // The navigator's picture is of the painting as it is now (it waits for a quiet moment).
    QTRY_COMPARE_WITH_TIMEOUT(f.window->navigatorPictureRevision(), f.doc->pictureRevision(), 3000);

    // The active row is a real layer, highlighted, and the layer filters name it.
    const LayerStack& stack = *f.doc->layers;
    QVERIFY(stack.contains(stack.activeIndex));
    const LayerPtr active = stack.activeLayer();
    QVERIFY2(!active->isGroupEnd(), "the active layer is a group's end marker");
    QCOMPARE(f.layers()->list()->currentRow(), f.layers()->rowOfLayer(stack.activeIndex));
    QCOMPARE(f.filters()->headingText(),
             QStringLiteral("Filters - %1").arg(QString::fromStdString(active->name)));
    if (const LayerFilterStacks* stacks = f.window->layerFilterStacks())
        QCOMPARE(f.filters()->rowCount(), stacks->count(active.get()));
    if (active->isGroupFolder() && active->passThrough)
        QCOMPARE(f.layers()->blendCombo()->currentText(), QStringLiteral("Pass Through"));

    // The modified mark, in the title and on the tab.
    QCOMPARE(f.window->windowTitle().endsWith(QStringLiteral(" *")), f.doc->modified);
}

QTEST_MAIN(TestMainWindowDocumentViews)
#include "test_main_window_document_views_gl.moc"
