// Open edits in the real main window under Xvfb: a Free Transform, a warp, a type edit, a lasso
// paint shape still being committed, floating pixels and a crop frame each land in the painting
// and the layer they began on, whatever command comes next (a layer command, undo, redo, a
// click in the other pane, a tab switch), and undo brings back the state from before the edit.
// The frame of a transform in one of two panes stays inside that pane. Every reader and
// switch of the painting (saves, the backup tick, recovery copies, exports, Copy Merged, a
// timelapse frame, tab and pane switches, closing, the start screen, a history jump) sees
// each open edit settled in its own layer, or waits while it is open.
#include "app/main_window_factory.h"
#include "canvas/canvas_widget.h"
#include "canvas/tool_type.h"
#include "document/document.h"
#include "document/history/history.h"
#include "document/history/undo_controller.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/selection/selection.h"
#include "document/tiles/tiled_canvas.h"
#include "io/document_io.h"
#include "io/image_exporter.h"
#include "io/psd_reader.h"
#include "settings/app_settings.h"
#include "support/test_settings.h"
#include "support/widget_events.h"
#include "timelapse/timelapse_recorder.h"
#include "ui/adjust/adjustment_dialog.h"
#include "ui/mainwindow/doc_tab_bar.h"
#include "ui/mainwindow/main_window.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <map>

using namespace vesk;

namespace {

using vesk::test::sendMouse;

constexpr int kWidth = 96;
constexpr int kHeight = 64;

QByteArray pixelsOf(const Layer& layer) {
    QByteArray bytes(kWidth * kHeight * 4, '\0');
    layer.pixels->readRect(0, 0, kWidth, kHeight, reinterpret_cast<uint8_t*>(bytes.data()), kWidth * 4);
    return bytes;
}

// Every pixel the same; a transparent pixel equals any other whatever colour it keeps.
bool samePixels(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i + 3 < a.size(); i += 4) {
        if (a[i + 3] == 0 && b[i + 3] == 0)
            continue;
        if (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2] || a[i + 3] != b[i + 3])
            return false;
    }
    return true;
}

// A layer as the checks compare it: name, text of a type layer, and every pixel.
struct LayerShot {
    std::string name;
    std::string text;
    QByteArray pixels;
    bool operator==(const LayerShot& o) const {
        return name == o.name && text == o.text && samePixels(pixels, o.pixels);
    }
};

LayerShot shotOf(const Layer& layer) {
    return LayerShot{layer.name, layer.isTypeLayer() ? layer.text.text : std::string(), pixelsOf(layer)};
}

std::vector<LayerShot> stackOf(const Document& doc) {
    std::vector<LayerShot> out;
    for (const LayerPtr& layer : doc.layers->layers)
        out.push_back(shotOf(*layer));
    return out;
}

void fillBlock(Layer& layer, int x0, int y0, int w, int h, Colour c) {
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x)
            layer.pixels->setPixel(x, y, c);
}

// "Background" with a green block and "ink" (active) with a red one, nothing recorded yet.
std::shared_ptr<Document> paintedDocument() {
    auto doc = MainWindow::makeBlankDocument(kWidth, kHeight);
    doc->layers->addLayer("ink");
    doc->layers->activeIndex = 1;
    fillBlock(*doc->layers->layerAt(0), 50, 30, 30, 25, Colour{0.1f, 0.7f, 0.2f, 1.0f});
    fillBlock(*doc->layers->layerAt(1), 10, 10, 30, 30, Colour{0.9f, 0.1f, 0.1f, 1.0f});
    return doc;
}

struct Window {
    test::ScopedSettingsStore store;
    QTemporaryDir home;
    QByteArray savedHome = qgetenv("HOME");
    std::unique_ptr<QWidget> widget;
    MainWindow* main = nullptr;
    CanvasWidget* canvas = nullptr;

    QTemporaryDir frames;

    // recording: every painting added is recorded, with the ticks in the test's hands.
    explicit Window(bool recording = false) {
        qputenv("HOME", home.path().toUtf8());
        if (recording) {
            AppSettings& settings = AppSettings::instance();
            settings.setRecordingEnabledDefault(true);
            settings.setRecordingIntervalSeconds(600);
            settings.setRecordingFramesDirectory(frames.path());
            settings.setRecordingCaptureFullCanvas(true);
            settings.setRecordingCaptureWindow(false);
            settings.setRecordingCaptureCanvasView(false);
        }
        widget = createMainWindow();
        main = qobject_cast<MainWindow*>(widget.get());
        main->setUnsavedPrompt(
            [](const QString&, const QString&) { return MainWindow::UnsavedAnswer::Nope; });
        // Wide enough that the tool options bar keeps every page on one row beside the docks: a
        // page that wraps would change the canvas's height between grabs.
        widget->resize(1700, 950);
        widget->show();
        canvas = main->canvasWidget();
    }
    ~Window() {
        widget.reset();
        qputenv("HOME", savedHome);
    }
    bool ready() {
        // A loaded machine may take a while to show a window and make its context.
        return main && QTest::qWaitForWindowExposed(widget.get(), 20000) &&
               QTest::qWaitFor([&] { return canvas->isGlInitialised(); }, 20000) &&
               QTest::qWaitFor([&] { return main->startupLayoutSettled(); }, 20000);
    }
    QAction* layerAction(const QString& text) const {
        for (QAction* a : main->commandMenuActions().layerMenu->actions())
            if (a->text() == text)
                return a;
        return nullptr;
    }
    void press(QPointF canvasPoint) {
        sendMouse(canvas, QEvent::MouseButtonPress, canvas->canvasToView(canvasPoint), Qt::LeftButton,
                  Qt::LeftButton);
    }
    void moveHeld(QPointF canvasPoint) {
        sendMouse(canvas, QEvent::MouseMove, canvas->canvasToView(canvasPoint), Qt::NoButton, Qt::LeftButton);
    }
    void release(QPointF canvasPoint) {
        sendMouse(canvas, QEvent::MouseButtonRelease, canvas->canvasToView(canvasPoint), Qt::LeftButton,
                  Qt::NoButton);
    }
};

enum class Session {
    Transform,
    Warp,
    Type,
    LassoPending,
    Floating,
    SelectionTransform,
    Liquify,
    GradientPath,
    Stroke,
    Preview
};
enum class Command { NewLayer, DeleteLayer, SelectBelow, SelectAbove, Undo, Redo, TabSwitch };
enum class Reader {
    Save,
    SaveAs,
    AutosaveTick,
    BackupCopy,
    RecoveryCopy,
    ExportPng,
    ExportPsd,
    CopyMerged,
    TimelapseFrame,
    TabSwitch,
    PaneSwitch,
    Close,
    StartScreen,
    HistoryJump
};

// The painting a session starts on: an adjustment preview needs an adjustment layer (active)
// to preview into.
std::shared_ptr<Document> paintedDocument(Session session) {
    auto doc = paintedDocument();
    if (session == Session::Preview)
        doc->layers->addLayer("invert")->adjustment.type = AdjustmentType::Invert;
    return doc;
}

// What the painter sees of a painting: its layers and its selection.
struct PaintingShot {
    std::vector<LayerShot> layers;
    std::vector<uint8_t> selection;
    bool operator==(const PaintingShot& o) const { return layers == o.layers && selection == o.selection; }
};

PaintingShot paintingOf(const Document& doc) {
    return PaintingShot{stackOf(doc), doc.selection->mask()};
}

// The flattened picture of an exported or copied image, for comparing two of them.
QImage rgbaOf(const QImage& image) {
    return image.convertToFormat(QImage::Format_RGBA8888);
}

} // namespace

Q_DECLARE_METATYPE(Session)
Q_DECLARE_METATYPE(Command)
Q_DECLARE_METATYPE(Reader)

class TestMainWindowOpenEditsGl : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QGuiApplication::setQuitOnLastWindowClosed(false); }
    void cleanupTestCase() { table_.reset(); }
    void paneSwitchKeepsEachPaintingToItself_data();
    void paneSwitchKeepsEachPaintingToItself();
    void transformFrameStaysInItsPane();
    void openEditLandsOnItsOwnLayer_data();
    void openEditLandsOnItsOwnLayer();
    void readerSeesThePaintingSettled_data();
    void readerSeesThePaintingSettled();

private:
    // Opens the session on the current painting; false when it did not open.
    bool openSession(Window& w, Session session);
    // Whatever is still open after the command is finished by the user's own key or release.
    void finishSession(Window& w, Session session);
    // The painting after the session alone, finished without any command in between.
    PaintingShot sessionAlone(Window& w, Session session);
    std::vector<LayerShot> sessionAlone(Session session) { return sessionAlone(*table_, session).layers; }

    std::unique_ptr<Window> table_;
    std::unique_ptr<Window> readers_;
    std::map<std::pair<Window*, Session>, PaintingShot> alone_;
    // The modal editor of the preview session while it is open.
    std::unique_ptr<AdjustmentDialog> preview_;
};

bool TestMainWindowOpenEditsGl::openSession(Window& w, Session session) {
    CanvasWidget* canvas = w.canvas;
    Document& doc = *w.main->currentDocument();
    switch (session) {
    case Session::Transform:
    case Session::Warp:
        canvas->setTool(ToolType::Brush);
        w.main->menuActions().freeTransform->trigger();
        if (!canvas->transformState().isOpen())
            return false;
        if (session == Session::Transform) {
            QTest::keyClick(canvas, Qt::Key_Right, Qt::ShiftModifier);
            QTest::keyClick(canvas, Qt::Key_Down, Qt::ShiftModifier);
            return true;
        } else {
            canvas->setWarpMode(true);
            // An inner control point, dragged down.
            const std::vector<WarpHandle> handles = canvas->warpHandlesInCanvas();
            const auto inner = std::find_if(handles.begin(), handles.end(), [](const WarpHandle& h) {
                return h.kind == WarpHandleKind::Interior;
            });
            if (inner == handles.end())
                return false;
            const QPointF top = inner->canvas;
            w.press(top);
            w.moveHeld(top + QPointF(0, 6));
            w.moveHeld(top + QPointF(0, 12));
            w.release(top + QPointF(0, 12));
            return canvas->transformState().primary.hasWarp();
        }
    case Session::Type:
        canvas->setTool(ToolType::Type);
        w.press(QPointF(60, 20));
        w.release(QPointF(60, 20));
        if (!canvas->modalEdits().typeEdit)
            return false;
        QTest::keyClicks(canvas, QStringLiteral("Hi"));
        return doc.layers->activeLayer()->isTypeLayer() && doc.layers->activeLayer()->text.text == "Hi";
    case Session::LassoPending: {
        canvas->setTool(ToolType::LassoPaint);
        const QPointF c(30, 30);
        w.press(c + QPointF(22, 0));
        for (int i = 1; i <= 24; ++i) {
            const double a = 2.0 * M_PI * i / 24.0;
            w.moveHeld(c + QPointF(22 * std::cos(a), 18 * std::sin(a)));
        }
        w.release(c + QPointF(22, 0));
        return canvas->isLassoPaintCommitPending();
    }
    case Session::Floating:
        doc.selection->combineRect(10, 10, 30, 30, SelectionMode::Replace);
        canvas->setTool(ToolType::Move);
        w.press(QPointF(20, 20));
        w.moveHeld(QPointF(28, 24));
        w.moveHeld(QPointF(35, 27));
        return canvas->floatingSelection().active && canvas->isMoveDragging();
    case Session::SelectionTransform:
        doc.selection->combineRect(10, 10, 30, 30, SelectionMode::Replace);
        canvas->setTool(ToolType::Brush);
        w.main->commandMenuActions().transformSelection->trigger();
        if (!canvas->modalEdits().selectionTransform)
            return false;
        QTest::keyClick(canvas, Qt::Key_Right, Qt::ShiftModifier);
        QTest::keyClick(canvas, Qt::Key_Down, Qt::ShiftModifier);
        return true;
    case Session::Liquify:
        canvas->setTool(ToolType::Brush);
        w.main->commandMenuActions().liquify->trigger();
        if (!canvas->isLiquifyActive())
            return false;
        w.press(QPointF(18, 25));
        for (int i = 1; i <= 8; ++i)
            w.moveHeld(QPointF(18 + 3 * i, 25));
        w.release(QPointF(42, 25));
        return canvas->isLiquifyActive();
    case Session::GradientPath:
        canvas->setTool(ToolType::Gradient);
        canvas->setGradientPathShapeSelected(true);
        w.press(QPointF(4, 30));
        for (int i = 1; i <= 8; ++i)
            w.moveHeld(QPointF(4 + 10 * i, 30 + (i % 2) * 4));
        w.release(QPointF(84, 30));
        return canvas->gradientPathSession().active() &&
               canvas->gradientPathSession().path().nodes.size() >= 2;
    case Session::Stroke:
        canvas->setTool(ToolType::Brush);
        canvas->setBrushSmoothing(0.0f);
        w.press(QPointF(12, 50));
        for (int i = 1; i <= 10; ++i)
            w.moveHeld(QPointF(12 + 6 * i, 50 - i));
        return canvas->isStroking();
    case Session::Preview: {
        // A modal editor of the adjustment layer: the layer shows its preview until the editor
        // is closed.
        const LayerPtr adjustment = doc.layers->activeLayer();
        if (!adjustment->isAdjustmentLayer())
            return false;
        preview_ = std::make_unique<AdjustmentDialog>(adjustment.get(), canvas, &doc, w.main, true);
        preview_->setModal(true);
        preview_->show();
        return QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }, 5000) &&
               w.main->openEditsPending();
    }
    }
    return false;
}

void TestMainWindowOpenEditsGl::finishSession(Window& w, Session session) {
    CanvasWidget* canvas = w.canvas;
    switch (session) {
    case Session::Transform:
    case Session::Warp:
        if (canvas->transformState().isOpen())
            QTest::keyClick(canvas, Qt::Key_Return);
        break;
    case Session::Type:
        if (canvas->modalEdits().typeEdit)
            QTest::keyClick(canvas, Qt::Key_Enter);
        break;
    case Session::LassoPending:
        QTRY_VERIFY(!canvas->isLassoPaintCommitPending());
        break;
    case Session::Floating:
        w.release(QPointF(35, 27));
        break;
    case Session::SelectionTransform:
        if (canvas->modalEdits().selectionTransform)
            QTest::keyClick(canvas, Qt::Key_Return);
        break;
    case Session::Liquify:
        if (canvas->isLiquifyActive())
            QTest::keyClick(canvas, Qt::Key_Return);
        break;
    case Session::GradientPath:
        if (canvas->gradientPathSession().active())
            QTest::keyClick(canvas, Qt::Key_Return);
        canvas->setGradientPathShapeSelected(false);
        break;
    case Session::Stroke:
        w.release(QPointF(72, 40));
        break;
    case Session::Preview:
        if (preview_)
            preview_->accept();
        preview_.reset();
        break;
    }
}

PaintingShot TestMainWindowOpenEditsGl::sessionAlone(Window& w, Session session) {
    const auto found = alone_.find({&w, session});
    if (found != alone_.end())
        return found->second;
    auto doc = paintedDocument(session);
    const int tab = w.main->addDocument(doc, QStringLiteral("alone.wip"), true);
    QCoreApplication::processEvents(); // the first fit of a painting shown for the first time
    PaintingShot out;
    if (openSession(w, session)) {
        finishSession(w, session);
        out = paintingOf(*doc);
    }
    w.canvas->setTool(ToolType::Brush);
    w.main->closeDocumentAt(tab, false);
    alone_[{&w, session}] = out;
    return out;
}

// ---------------------------------------------------------------------------------------------
// Two panes

void TestMainWindowOpenEditsGl::paneSwitchKeepsEachPaintingToItself_data() {
    QTest::addColumn<QString>("edit");
    QTest::addColumn<bool>("byTab");
    QTest::addColumn<int>("key");
    for (const char* edit : {"transform", "crop", "floating"})
        for (const bool byTab : {false, true})
            for (const int key : {int(Qt::Key_Return), int(Qt::Key_Escape)}) {
                if (QByteArray(edit) == "floating" && !byTab)
                    continue; // the drag holds the button: only the tab can switch meanwhile
                QTest::addRow("%s, %s, %s", edit, byTab ? "tab" : "click",
                              key == Qt::Key_Return ? "Return" : "Escape")
                    << QString::fromLatin1(edit) << byTab << key;
            }
}

void TestMainWindowOpenEditsGl::paneSwitchKeepsEachPaintingToItself() {
    QFETCH(QString, edit);
    QFETCH(bool, byTab);
    QFETCH(int, key);
    Window w;
    auto right = paintedDocument();
    fillBlock(*right->layers->layerAt(1), 55, 5, 30, 20, Colour{0.1f, 0.2f, 0.9f, 1.0f});
    auto left = paintedDocument();
    w.main->addDocument(right, QStringLiteral("right.wip"), true);
    w.main->addDocument(left, QStringLiteral("left.wip"), true);
    QVERIFY(w.ready());
    QCoreApplication::processEvents();
    w.main->arrangeTwoUp(true);
    CanvasWidget* canvas = w.canvas;
    QCOMPARE(canvas->paneCount(), 2);
    QCOMPARE(canvas->activePaneIndex(), 0);
    QCOMPARE(canvas->document()->source.get(), left.get());
    QCOMPARE(canvas->pane(1).document->source.get(), right.get());
    const std::vector<LayerShot> rightBefore = stackOf(*right);
    const std::vector<LayerShot> leftBefore = stackOf(*left);

    // The left painting's edit, and what it gives on its own when finished in its own pane.
    std::vector<LayerShot> leftExpected = leftBefore;
    if (edit == "transform") {
        w.main->menuActions().freeTransform->trigger();
        QVERIFY(canvas->transformState().isOpen());
        QTest::keyClick(canvas, Qt::Key_Right, Qt::ShiftModifier);
        QTest::keyClick(canvas, Qt::Key_Right, Qt::ShiftModifier);
        // The red block 20 pixels to the right, its old place empty.
        auto moved = paintedDocument();
        Layer& ink = *moved->layers->layerAt(1);
        fillBlock(ink, 10, 10, 30, 30, Colour{0.0f, 0.0f, 0.0f, 0.0f});
        fillBlock(ink, 30, 10, 30, 30, Colour{0.9f, 0.1f, 0.1f, 1.0f});
        leftExpected = stackOf(*moved);
    } else if (edit == "crop") {
        canvas->setTool(ToolType::Crop);
        canvas->setCropFrame(10, 10, 30, 30);
    } else {
        left->selection->combineRect(10, 10, 30, 30, SelectionMode::Replace);
        canvas->setTool(ToolType::Move);
        w.press(QPointF(20, 20));
        w.moveHeld(QPointF(30, 20));
        w.moveHeld(QPointF(40, 20));
        QVERIFY(canvas->floatingSelection().active);
        auto moved = paintedDocument();
        Layer& ink = *moved->layers->layerAt(1);
        fillBlock(ink, 10, 10, 30, 30, Colour{0.0f, 0.0f, 0.0f, 0.0f});
        fillBlock(ink, 30, 10, 30, 30, Colour{0.9f, 0.1f, 0.1f, 1.0f});
        leftExpected = stackOf(*moved);
    }

    if (byTab) {
        w.main->tabBar()->setCurrentIndex(0); // the right painting's tab
    } else {
        const QPoint inRight = canvas->pane(1).rect.center();
        sendMouse(canvas, QEvent::MouseButtonPress, inRight, Qt::LeftButton, Qt::LeftButton);
        sendMouse(canvas, QEvent::MouseButtonRelease, inRight, Qt::LeftButton, Qt::NoButton);
    }
    QCOMPARE(canvas->activePaneIndex(), 1);
    QCOMPARE(w.main->currentDocument().get(), right.get());
    QVERIFY(!canvas->transformState().isOpen());
    QVERIFY(!canvas->floatingSelection().active);
    if (edit == "floating")
        w.release(QPointF(40, 20)); // the button comes up over the right painting
    QTest::keyClick(canvas, Qt::Key(key));

    QCOMPARE(right->width(), kWidth);
    QCOMPARE(right->height(), kHeight);
    QCOMPARE(left->width(), kWidth);
    QCOMPARE(left->height(), kHeight);
    QVERIFY2(stackOf(*right) == rightBefore, "the right painting changed through the left one's edit");
    QVERIFY2(stackOf(*left) == leftExpected, "the left painting is not what its own edit gives");
}

// A transform whose box reaches past its pane: grabbed with the box open and again once it is
// cancelled, the other pane's pixels are the same in both frames.
void TestMainWindowOpenEditsGl::transformFrameStaysInItsPane() {
    Window w;
    auto right = paintedDocument();
    auto left = paintedDocument();
    fillBlock(*left->layers->layerAt(1), 0, 0, kWidth, kHeight, Colour{0.9f, 0.1f, 0.1f, 1.0f});
    w.main->addDocument(right, QStringLiteral("right.wip"), true);
    w.main->addDocument(left, QStringLiteral("left.wip"), true);
    QVERIFY(w.ready());
    w.main->arrangeTwoUp(true);
    CanvasWidget* canvas = w.canvas;
    QCOMPARE(canvas->paneCount(), 2);
    canvas->setZoom(8.0f); // 768 x 512 pixels: the canvas runs past the divider
    const QRect leftPane = canvas->pane(0).rect;
    const QRect rightPane = canvas->pane(1).rect;
    QVERIFY(canvas->canvasToView(QPointF(kWidth, kHeight / 2)).x() > rightPane.left() + 40);
    QVERIFY(canvas->canvasToView(QPointF(0, kHeight / 2)).x() < leftPane.right() - 40);

    // Tiles reach the renderers over a few frames: both panes are drawn whole first.
    QImage settled = canvas->grabFramebuffer();
    for (int i = 0; i < 30; ++i) {
        QCoreApplication::processEvents();
        const QImage next = canvas->grabFramebuffer();
        const bool same = next == settled;
        settled = next;
        if (same)
            break;
    }

    w.main->menuActions().freeTransform->trigger();
    QVERIFY(canvas->transformState().isOpen());
    QCoreApplication::processEvents();
    const QImage open = canvas->grabFramebuffer();
    QTest::keyClick(canvas, Qt::Key_Escape);
    QVERIFY(!canvas->transformState().isOpen());
    QCoreApplication::processEvents();
    const QImage closed = canvas->grabFramebuffer();
    QCOMPARE(open.size(), closed.size());

    // The divider bar and the active pane's outline sit on the first two columns.
    const qreal dpr = open.devicePixelRatio();
    const int x0 = int(std::ceil((rightPane.left() + 2) * dpr));
    const int x1 = int(std::floor((rightPane.right() + 1) * dpr));
    int differing = 0;
    for (int y = 0; y < open.height(); ++y)
        for (int x = x0; x < x1; ++x)
            if (open.pixel(x, y) != closed.pixel(x, y))
                ++differing;
    if (differing > 0) {
        const QString dir = qEnvironmentVariable("VESK_TEST_ARTIFACTS", QDir::tempPath());
        QDir().mkpath(dir);
        open.save(dir + QStringLiteral("/transform-open.png"));
        closed.save(dir + QStringLiteral("/transform-closed.png"));
    }
    QCOMPARE(differing, 0);
    // The frame is drawn at all: its own pane shows it.
    int drawnInOwnPane = 0;
    for (int y = 0; y < open.height(); ++y)
        for (int x = 0; x < int(leftPane.right() * dpr) - 2; ++x)
            if (open.pixel(x, y) != closed.pixel(x, y))
                ++drawnInOwnPane;
    QVERIFY(drawnInOwnPane > 0);
}

// ---------------------------------------------------------------------------------------------
// Every open edit against every command that changes the stack, the history or the painting

void TestMainWindowOpenEditsGl::openEditLandsOnItsOwnLayer_data() {
    QTest::addColumn<Session>("session");
    QTest::addColumn<Command>("command");
    const std::pair<const char*, Session> sessions[] = {
        {"transform", Session::Transform},      {"warp", Session::Warp},
        {"type edit", Session::Type},           {"pending lasso paint", Session::LassoPending},
        {"floating pixels", Session::Floating}, {"gradient path", Session::GradientPath}};
    const std::pair<const char*, Command> commands[] = {
        {"F2", Command::NewLayer},         {"Delete", Command::DeleteLayer}, {"Alt+[", Command::SelectBelow},
        {"Alt+]", Command::SelectAbove},   {"Ctrl+Z", Command::Undo},        {"Edit > Redo", Command::Redo},
        {"tab switch", Command::TabSwitch}};
    for (const auto& [sname, s] : sessions)
        for (const auto& [cname, c] : commands)
            QTest::addRow("%s, %s", sname, cname) << s << c;
}

void TestMainWindowOpenEditsGl::openEditLandsOnItsOwnLayer() {
    QFETCH(Session, session);
    QFETCH(Command, command);
    if (!table_) {
        table_ = std::make_unique<Window>();
        // The painting the tab switch goes to and back from.
        table_->main->addDocument(MainWindow::makeBlankDocument(kWidth, kHeight), QStringLiteral("other.wip"),
                                  true);
        QVERIFY(table_->ready());
    }
    Window& w = *table_;
    const std::vector<LayerShot> expected = sessionAlone(session);
    QVERIFY2(!expected.empty(), "the session did not open on its own");

    auto doc = paintedDocument();
    const int tab = w.main->addDocument(doc, QStringLiteral("painting.wip"), true);
    QCoreApplication::processEvents();
    QCOMPARE(w.main->currentDocument().get(), doc.get());
    // A step to redo: a layer added and taken back.
    w.main->commandMenuActions().newLayer->trigger();
    w.main->menuActions().undo->trigger();
    QCOMPARE(doc->history->redoCount(), 1);
    const std::vector<LayerShot> before = stackOf(*doc);
    const int undoBefore = doc->history->undoCount();
    const std::vector<LayerPtr> layersBefore = doc->layers->layers;

    QVERIFY(openSession(w, session));
    // The layer the session works on, by identity.
    const LayerPtr own = doc->layers->activeLayer();
    const size_t ownPosition = size_t(doc->layers->indexOf(own.get()));

    switch (command) {
    case Command::NewLayer:
        w.main->commandMenuActions().newLayer->trigger();
        break;
    case Command::DeleteLayer:
        w.main->commandMenuActions().deleteLayer->trigger();
        break;
    case Command::SelectBelow:
        QVERIFY(w.layerAction(QStringLiteral("Select Layer &Below")));
        w.layerAction(QStringLiteral("Select Layer &Below"))->trigger();
        break;
    case Command::SelectAbove:
        QVERIFY(w.layerAction(QStringLiteral("Select Layer &Above")));
        w.layerAction(QStringLiteral("Select Layer &Above"))->trigger();
        break;
    case Command::Undo:
        w.main->menuActions().undo->trigger();
        break;
    case Command::Redo:
        w.main->menuActions().redo->trigger();
        break;
    case Command::TabSwitch:
        w.main->tabBar()->setCurrentIndex(0);
        QVERIFY(w.main->currentDocument().get() != doc.get());
        w.main->tabBar()->setCurrentIndex(tab);
        QCOMPARE(w.main->currentDocument().get(), doc.get());
        break;
    }
    finishSession(w, session);
    w.canvas->setTool(ToolType::Brush);

    if (command == Command::Undo && session != Session::Floating) {
        // Undo takes the session itself back (floating pixels refuse it mid-drag).
        QVERIFY2(stackOf(*doc) == before, "undo did not give back the state before the session");
    } else {
        // The session's pixels on its own layer, wherever the command left that layer.
        QVERIFY2(shotOf(*own) == expected[ownPosition], "the session's result is not on its own layer");
    }
    // No other layer changed.
    for (size_t i = 0; i < layersBefore.size(); ++i)
        if (layersBefore[i] != own)
            QVERIFY2(shotOf(*layersBefore[i]) == before[i],
                     qPrintable(QStringLiteral("layer %1 changed").arg(i)));

    // Undo brings back the state from before the session.
    QCOMPARE(w.main->currentDocument().get(), doc.get());
    const int steps = doc->history->undoCount() - undoBefore;
    QVERIFY(steps >= 0);
    for (int i = 0; i < steps; ++i)
        w.main->menuActions().undo->trigger();
    QVERIFY2(stackOf(*doc) == before, "undo did not give back the state before the session");
    w.main->closeDocumentAt(tab, false);
}

// ---------------------------------------------------------------------------------------------
// Every open edit against every reader and switch of the painting

void TestMainWindowOpenEditsGl::readerSeesThePaintingSettled_data() {
    QTest::addColumn<Session>("session");
    QTest::addColumn<Reader>("reader");
    const std::pair<const char*, Session> sessions[] = {{"transform", Session::Transform},
                                                        {"warp", Session::Warp},
                                                        {"selection transform", Session::SelectionTransform},
                                                        {"floating pixels", Session::Floating},
                                                        {"liquify", Session::Liquify},
                                                        {"pending lasso paint", Session::LassoPending},
                                                        {"gradient path", Session::GradientPath},
                                                        {"type edit", Session::Type},
                                                        {"stroke with the button down", Session::Stroke},
                                                        {"adjustment preview", Session::Preview}};
    const std::pair<const char*, Reader> readers[] = {{"Save", Reader::Save},
                                                      {"Save As", Reader::SaveAs},
                                                      {"autosave tick", Reader::AutosaveTick},
                                                      {"backup copy", Reader::BackupCopy},
                                                      {"recovery copy", Reader::RecoveryCopy},
                                                      {"Export PNG", Reader::ExportPng},
                                                      {"Export PSD", Reader::ExportPsd},
                                                      {"Copy Merged", Reader::CopyMerged},
                                                      {"timelapse frame", Reader::TimelapseFrame},
                                                      {"tab switch", Reader::TabSwitch},
                                                      {"pane switch", Reader::PaneSwitch},
                                                      {"close", Reader::Close},
                                                      {"start screen", Reader::StartScreen},
                                                      {"history jump", Reader::HistoryJump}};
    for (const auto& [sname, s] : sessions)
        for (const auto& [rname, r] : readers) {
            // A button held on the canvas leaves no press for another pane.
            if ((s == Session::Floating || s == Session::Stroke) && r == Reader::PaneSwitch)
                continue;
            // A modal editor lets nothing but the timers reach the painting.
            const bool timer = r == Reader::AutosaveTick || r == Reader::BackupCopy ||
                               r == Reader::RecoveryCopy || r == Reader::TimelapseFrame;
            if (s == Session::Preview && !timer)
                continue;
            QTest::addRow("%s, %s", sname, rname) << s << r;
        }
}

void TestMainWindowOpenEditsGl::readerSeesThePaintingSettled() {
    QFETCH(Session, session);
    QFETCH(Reader, reader);
    if (!readers_) {
        readers_ = std::make_unique<Window>(true);
        readers_->main->addDocument(MainWindow::makeBlankDocument(kWidth, kHeight),
                                    QStringLiteral("other.wip"), true);
        readers_->main->setMessageHook([](QMessageBox::Icon, const QString&, const QString&,
                                          QMessageBox::StandardButtons,
                                          QMessageBox::StandardButton) { return QMessageBox::Ok; });
        QVERIFY(readers_->ready());
    }
    Window& w = *readers_;
    MainWindow* main = w.main;
    CanvasWidget* canvas = w.canvas;
    const PaintingShot expected = sessionAlone(w, session);
    QVERIFY2(!expected.layers.empty(), "the session did not open on its own");

    QTemporaryDir files;
    QString answer; // what the file dialogs are answered with
    main->setFileDialogHook(
        [&answer](MainWindow::FileDialog, const QString&, const QString&, const QString&) { return answer; });
    int asked = 0;
    main->setUnsavedPrompt([&asked](const QString&, const QString&) {
        ++asked;
        return MainWindow::UnsavedAnswer::Nope;
    });

    const bool tick =
        reader == Reader::AutosaveTick || reader == Reader::BackupCopy || reader == Reader::RecoveryCopy;
    const bool waits = tick || reader == Reader::TimelapseFrame;
    // Held buttons refuse a history jump; the edit lands when they come up. While liquify is
    // open the History panel lists its own strokes, and a jump through the painting's steps
    // waits for its end.
    const bool refused =
        reader == Reader::HistoryJump &&
        (session == Session::Stroke || session == Session::Floating || session == Session::Liquify);
    // A selection is not part of the painting's content.
    const bool changes = session != Session::SelectionTransform;

    auto doc = paintedDocument(session);
    const QString ownFile = files.filePath(QStringLiteral("painting.wip"));
    if (reader != Reader::RecoveryCopy)
        doc->filePath = ownFile.toUtf8();
    // The ticks copy a changed painting; the close asks only about one changed since.
    doc->modified = tick;
    const int tab = main->addDocument(doc, QStringLiteral("painting.wip"), true);
    QCoreApplication::processEvents();
    QCOMPARE(main->currentDocument().get(), doc.get());
    if (reader == Reader::PaneSwitch) {
        main->arrangeTwoUp(true);
        QCOMPARE(canvas->paneCount(), 2);
        QCOMPARE(canvas->activePaneIndex(), 0);
        canvas->zoomToFit(); // the painting inside its own pane, where the session's points go
        QCoreApplication::processEvents();
    }
    // A step before the edit for the jump to go back to.
    PaintingShot beforeStep;
    if (reader == Reader::HistoryJump) {
        beforeStep = paintingOf(*doc);
        main->commandMenuActions().newLayer->trigger();
        QVERIFY(w.layerAction(QStringLiteral("Select Layer &Below")));
        w.layerAction(QStringLiteral("Select Layer &Below"))->trigger();
        QCOMPARE(doc->layers->activeIndex, 1);
    }
    const PaintingShot before = paintingOf(*doc);
    const int undoBefore = doc->history->undoCount();
    const std::vector<LayerPtr> layersBefore = doc->layers->layers;
    TimelapseRecorder* recorder = main->recorder();
    QVERIFY(recorder);
    QVERIFY(recorder->isCapturing());
    recorder->settleFrames();
    const int framesBefore = recorder->session().frames;

    QVERIFY(openSession(w, session));
    const LayerPtr own = doc->layers->activeLayer();
    const size_t ownPosition = size_t(doc->layers->indexOf(own.get()));
    QVERIFY(ownPosition < expected.layers.size());

    QString written; // the file the reader wrote
    QImage picture;  // the image it made
    switch (reader) {
    case Reader::Save:
        main->menuActions().save->trigger();
        main->waitForAllSaveJobs();
        written = ownFile;
        break;
    case Reader::SaveAs:
        answer = files.filePath(QStringLiteral("saved-as.wip"));
        main->menuActions().saveAs->trigger();
        main->waitForAllSaveJobs();
        written = answer;
        break;
    case Reader::AutosaveTick:
    case Reader::BackupCopy:
    case Reader::RecoveryCopy:
        main->performAutoBackup();
        main->waitForAllSaveJobs();
        QVERIFY2(!QFileInfo::exists(ownFile), "the tick wrote the painting's file with an edit open");
        QVERIFY2(QDir(files.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty(),
                 "the tick wrote a backup copy with an edit open");
        QVERIFY2(doc->backupPath.isEmpty(), "the tick wrote a recovery copy with an edit open");
        QVERIFY(doc->modified);
        if (reader != Reader::RecoveryCopy)
            QVERIFY2(main->backupPending(doc.get()), "the postponed tick does not owe the painting its copy");
        break;
    case Reader::ExportPng:
        answer = files.filePath(QStringLiteral("export.png"));
        main->onExportPNG();
        QVERIFY(picture.load(answer));
        break;
    case Reader::ExportPsd:
        answer = files.filePath(QStringLiteral("export.psd"));
        main->onExportPSD();
        written = answer;
        break;
    case Reader::CopyMerged: {
        main->onCopyMerged();
        const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
        QVERIFY(mime);
        picture = mime->hasImage() ? qvariant_cast<QImage>(mime->imageData())
                                   : QImage::fromData(mime->data(QStringLiteral("image/png")));
        QVERIFY(!picture.isNull());
        break;
    }
    case Reader::TimelapseFrame:
        recorder->noteStrokeCompleted();
        recorder->onTick();
        QCOMPARE(recorder->session().frames, framesBefore); // waits for the edit
        QTest::qWait(300);                                  // and goes on waiting while it is open
        QVERIFY2(!main->openEditsPending() || recorder->session().frames == framesBefore,
                 "a frame was taken with an edit open");
        break;
    case Reader::TabSwitch:
        main->tabBar()->setCurrentIndex(0);
        QVERIFY(main->currentDocument().get() != doc.get());
        main->tabBar()->setCurrentIndex(tab);
        break;
    case Reader::PaneSwitch: {
        const QPoint inRight = canvas->pane(1).rect.center();
        sendMouse(canvas, QEvent::MouseButtonPress, inRight, Qt::LeftButton, Qt::LeftButton);
        sendMouse(canvas, QEvent::MouseButtonRelease, inRight, Qt::LeftButton, Qt::NoButton);
        QCOMPARE(canvas->activePaneIndex(), 1);
        QVERIFY(main->currentDocument().get() != doc.get());
        main->tabBar()->setCurrentIndex(tab);
        QCOMPARE(canvas->activePaneIndex(), 0);
        break;
    }
    case Reader::Close:
        QVERIFY(main->closeDocumentAt(tab, true));
        QCOMPARE(asked, changes ? 1 : 0); // the settled edit counts as a change
        break;
    case Reader::StartScreen:
        main->showGallery();
        QVERIFY(main->galleryOverDocuments());
        main->refreshForCurrentDocument(tab);
        break;
    case Reader::HistoryJump: {
        const int steps = doc->history->undoCount();
        main->undoController().onJumpToHistoryState(undoBefore - 1);
        if (refused) {
            QCOMPARE(doc->history->undoCount(), steps);
            break;
        }
        QVERIFY2(paintingOf(*doc).layers == beforeStep.layers,
                 "the jump did not reach the step the painter picked");
        // Forward again: the settled edit is a step of its own.
        for (int i = 0; i < 8 && doc->history->redoCount() > 0; ++i)
            main->menuActions().redo->trigger();
        break;
    }
    }
    if (reader != Reader::Close)
        QCOMPARE(main->currentDocument().get(), doc.get());

    if (waits || refused) {
        // The edit is still open, whole (a lasso paint commit ends by itself); the painter ends
        // it and the reader runs again.
        QVERIFY(refused || session == Session::Preview || session == Session::LassoPending ||
                canvas->hasOpenEdits());
        finishSession(w, session);
        canvas->setTool(ToolType::Brush);
        if (tick) {
            main->performAutoBackup();
            main->waitForAllSaveJobs();
            if (reader == Reader::AutosaveTick)
                written = ownFile;
            else if (reader == Reader::RecoveryCopy)
                written = QString::fromUtf8(doc->backupPath);
            else {
                const QStringList copies =
                    QDir(main->backupFolderOf(*doc)).entryList({QStringLiteral("*.wip")}, QDir::Files);
                QCOMPARE(copies.size(), 1);
                written = QDir(main->backupFolderOf(*doc)).filePath(copies.front());
            }
        } else if (reader == Reader::TimelapseFrame) {
            QTRY_VERIFY_WITH_TIMEOUT(recorder->session().frames == framesBefore + 1, 5000);
        }
    } else {
        QVERIFY2(!canvas->hasOpenEdits(), "the reader left the edit open");
        QVERIFY2(!canvas->isStroking(), "the stroke goes on after the reader");
        // A pen still held comes up; nothing more is drawn.
        finishSession(w, session);
        canvas->setTool(ToolType::Brush);
    }

    // The painting holds the edit on its own layer, as the painter saw it, and nothing else
    // changed.
    QVERIFY2(shotOf(*own) == expected.layers[ownPosition], "the edit is not on its own layer");
    for (size_t i = 0; i < layersBefore.size(); ++i)
        if (layersBefore[i] != own && i < before.layers.size())
            QVERIFY2(shotOf(*layersBefore[i]) == before.layers[i],
                     qPrintable(QStringLiteral("layer %1 changed").arg(i)));
    if (reader != Reader::HistoryJump)
        QVERIFY2(doc->selection->mask() == expected.selection, "the selection is not where the edit left it");

    // What the reader wrote or made is that painting.
    if (!written.isEmpty() && reader != Reader::ExportPsd) {
        const std::shared_ptr<Document> read = DocumentIO::openWip(written.toStdString()).document;
        QVERIFY2(read, qPrintable(written));
        QVERIFY2(stackOf(*read) == stackOf(*doc), "the file does not hold the settled painting");
    }
    if (reader == Reader::ExportPsd) {
        const std::shared_ptr<Document> read = PsdReader::read(written.toStdString());
        QVERIFY(read);
        QCOMPARE(read->layers->count(), doc->layers->count());
        for (int32_t i = 0; i < doc->layers->count(); ++i)
            QVERIFY2(samePixels(pixelsOf(*read->layers->layerAt(i)), pixelsOf(*doc->layers->layerAt(i))),
                     qPrintable(QStringLiteral("the PSD's layer %1 is not the settled one").arg(i)));
    }
    if (reader == Reader::ExportPng) {
        const QString settled = files.filePath(QStringLiteral("settled.png"));
        QVERIFY(ImageExporter::exportPng(*doc, settled.toStdString(), false));
        QVERIFY2(rgbaOf(picture) == rgbaOf(QImage(settled)), "the PNG is not the settled painting");
    }
    if (reader == Reader::CopyMerged)
        QVERIFY2(rgbaOf(picture) == rgbaOf(main->selectedPixelsImage(true)),
                 "the copy is not the settled painting");

    // Changed, unless a save has just written it; the title says so too.
    const bool saved = reader == Reader::Save || reader == Reader::SaveAs || reader == Reader::AutosaveTick ||
                       reader == Reader::BackupCopy;
    const bool modified = !saved && (changes || tick || reader == Reader::HistoryJump);
    QCOMPARE(doc->modified, modified);
    // (The test runs the preview's editor itself, outside the road that tells the window.)
    if (reader != Reader::Close && session != Session::Preview)
        QCOMPARE(main->windowTitle().endsWith(QStringLiteral(" *")), modified);

    // Undo gives back the painting from before the edit.
    if (reader != Reader::Close) {
        const int steps = doc->history->undoCount() - undoBefore;
        QVERIFY(steps >= 0);
        for (int i = 0; i < steps; ++i)
            main->menuActions().undo->trigger();
        QVERIFY2(paintingOf(*doc).layers == before.layers,
                 "undo did not give back the state before the edit");
        if (reader == Reader::PaneSwitch)
            canvas->unsplitView();
        main->closeDocumentAt(main->documents().indexOf(doc.get()), false);
    }
    main->setFileDialogHook({});
    main->setUnsavedPrompt([](const QString&, const QString&) { return MainWindow::UnsavedAnswer::Nope; });
}

QTEST_MAIN(TestMainWindowOpenEditsGl)
#include "test_main_window_open_edits_gl.moc"
