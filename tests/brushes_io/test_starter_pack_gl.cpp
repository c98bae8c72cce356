// The starter brush pack the build writes beside the program: what it holds, and the real main
// window under Xvfb starting over an empty brush folder, which installs it once; each starter
// brush, chosen in its tile, paints a pen stroke of its own, and a second start installs
// nothing again. Screenshots go to the test's artefact folder.
#include "app/main_window_factory.h"
#include "settings/app_settings.h"
#include "app/theme.h"
#include "brush/brush_tip.h"
#include "canvas/canvas_widget.h"
#include "document/document.h"
#include "document/history/history.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/tiles/tiled_canvas.h"
#include "library/pack_io.h"
#include "panels/library_panels_fixture.h"
#include "support/image_compare.h"
#include "support/test_settings.h"
#include "ui/brushes/brush_panel.h"
#include "ui/brushes/brush_preset_widget.h"
#include "ui/library/library_flow_area.h"
#include "ui/library/library_group_section.h"
#include "ui/mainwindow/main_window.h"

#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QPointingDevice>
#include <QScreen>
#include <QScrollArea>
#include <QTabletEvent>
#include <QtTest>

#include <cmath>
#include <map>
#include <memory>

using namespace vesk;

namespace {

// The order counts as well as the names: the list is compared whole with the pack's brushes and
// with the tiles in the panel, so a moved brush fails both tests.
const QStringList kTable{"Pencil", "Inking Pen",     "Hard Round",    "Soft Airbrush",
                         "Square", "Textured Chalk", "Bristle Stamp", "Watercolour",
                         "Smudge", "Mixer Blender",  "Soft Eraser",   "Hard Eraser"};

// startWindow() empties this list and the message handler fills it. The handler is a plain
// function with no object to hold state, hence the static.
QStringList& starterLines() {
    static QStringList lines;
    return lines;
}

// The handler that was in place before startWindow() swapped in its own; null whenever no capture
// is running, which captureStarterLines() checks before passing a message on.
QtMessageHandler& previousHandler() {
    static QtMessageHandler handler = nullptr;
    return handler;
}

// Keeps the starter pack's lines and passes the rest on.
void captureStarterLines(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    // Only a warning gets "W "; every other type gets "D ". Comparing whole lines therefore also
    // checks that the message was not a warning.
    if (text.startsWith(QStringLiteral("starter pack:")))
        starterLines() << (type == QtWarningMsg ? QStringLiteral("W ") : QStringLiteral("D ")) + text;
    else if (previousHandler())
        previousHandler()(type, context, text);
}

// Builds the main window as the program does, with the starter pack's log lines captured.
std::unique_ptr<QWidget> startWindow() {
    // Drops the lines of an earlier start, so the list holds this start's alone. Only what is
    // logged while createMainWindow() runs is caught, as the old handler is back right after it.
    starterLines().clear();
    previousHandler() = qInstallMessageHandler(captureStarterLines);
    std::unique_ptr<QWidget> widget = createMainWindow();
    qInstallMessageHandler(previousHandler());
    previousHandler() = nullptr;
    return widget;
}

// One static device serves every event, so press, moves and release come from the same pen and the
// pointer stays valid after the call.
const QPointingDevice* pen() {
    static QPointingDevice device(
        "scripted pen", 4101, QInputDevice::DeviceType::Stylus, QPointingDevice::PointerType::Pen,
        QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 3);
    return &device;
}

// pos is in the widget's own coordinates. button is the one that changed, buttons those still
// held: a press has left in both, a move only in buttons, a release only in button.
void sendPen(QWidget* w, QEvent::Type type, QPointF pos, float pressure, Qt::MouseButton button,
             Qt::MouseButtons buttons) {
    QTabletEvent e(type, pen(), pos, w->mapToGlobal(pos), pressure, 0.0f, 0.0f, 0.0, 0.0, 0.0, Qt::NoModifier,
                   button, buttons);
    // The event starts out ignored, so it ends up accepted only if a receiver takes it.
    // sendEvent() returns after delivery, so an event on the stack is enough.
    e.setAccepted(false);
    QApplication::sendEvent(w, &e);
}

// A wavy pen stroke across the canvas whose pressure swells and fades, as a hand draws it.
void penStroke(CanvasWidget* canvas) {
    const int steps = 40;
    const auto at = [&](int i) {
        const double t = double(i) / steps;
        // The path is set in document pixels and turned into view positions. Step 0 is (30, 80),
        // step 10 about (75, 110) and step 40 about (210, 80), all inside the 240 x 160 document.
        return canvas->canvasToView(QPointF(30 + 180 * t, 80 + 30 * std::sin(t * 6.28)));
    };
    // Half a sine wave: 0.15 at the first step, 1.0 at step 20 and about 0.15 again at step 40.
    const auto pressure = [&](int i) { return float(0.15 + 0.85 * std::sin(3.14159 * double(i) / steps)); };
    sendPen(canvas, QEvent::TabletPress, at(0), pressure(0) + 0.05f, Qt::LeftButton, Qt::LeftButton);
    for (int i = 1; i <= steps; ++i)
        sendPen(canvas, QEvent::TabletMove, at(i), pressure(i) + 0.05f, Qt::NoButton, Qt::LeftButton);
    sendPen(canvas, QEvent::TabletRelease, at(steps), 0.0f, Qt::LeftButton, Qt::NoButton);
}

// Stripes of two colours under the whole stroke, so erasers, smudges and mixers have paint to
// work on.
std::shared_ptr<Document> stripedDocument() {
    auto doc = MainWindow::makeBlankDocument(240, 160);
    TiledCanvas& pixels = *doc->layers->activeLayer()->pixels;
    // Stripes are 16 px wide: x 0 to 15 is blue, 16 to 31 yellow, and so on. Each pixel is opaque,
    // so an eraser shows up as a loss of alpha.
    for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 240; ++x)
            pixels.setPixel(x, y,
                            (x / 16) % 2 ? Colour{0.9f, 0.75f, 0.2f, 1.0f} : Colour{0.2f, 0.45f, 0.8f, 1.0f});
    return doc;
}

// Reads the active layer alone, not the composited view, so paper and screen scaling play no part
// in the comparisons.
QImage layerPixels(const Document& doc) {
    const TiledCanvas& c = *doc.layers->activeLayer()->pixels;
    return c.copyRectToImage(Rect{0, 0, c.width(), c.height()});
}

// Walks the size of a, so b must be at least as large. The threshold lets small rounding
// differences pass.
int differingPixels(const QImage& a, const QImage& b) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y);
            const QColor q = b.pixelColor(x, y);
            // The sum over the four channels is compared first, and the result adds 0 or 1. A
            // pixel off by 3 in each channel sums to 12 and is not counted; 13 is.
            n += std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) +
                     std::abs(p.blue() - q.blue()) + std::abs(p.alpha() - q.alpha()) >
                 12;
        }
    return n;
}

// Window id 0 means the whole screen, so the picture shows the window as displayed, GL canvas
// included.
QImage grabScreen(QWidget* window) {
    return window->screen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

// A section knows only its group id, so the name is looked up through the library. Gives the first
// match in panel order, or null when no group has that name.
LibraryGroupSection* sectionNamed(const BrushPanel& panel, const std::string& name) {
    const BrushPresetLibrary& lib = panel.library();
    for (LibraryGroupSection* s : panel.groupSections()) {
        const int32_t index = lib.indexOfGroup(s->groupId().toStdString());
        if (index >= 0 && lib.groups[size_t(index)].name == name)
            return s;
    }
    return nullptr;
}

} // namespace

// The first test reads the pack file without a window; the second installs it through the real
// program and paints with what arrived.
class TestStarterPackGl : public QObject {
    Q_OBJECT

private slots:
    void packFromTheBuild();
    void firstStartInstallsAndEveryBrushPaints();
};

// The file beside the program: its manifest, and every preset of the table with its assets
// carried inside the pack.
void TestStarterPackGl::packFromTheBuild() {
    const QString path = QStringLiteral(VESK_STARTER_PACK_FILE);
    QVERIFY2(QFileInfo::exists(path), qPrintable(path));
    QCOMPARE(QFileInfo(path).dir().dirName(), QStringLiteral("assets"));
    PackInfo info;
    QVERIFY(PackIO::peekManifest(path, info));
    QCOMPARE(info.packId, std::string("vesk-starter-brushes"));
    QCOMPARE(info.packVersion, 1);
    QCOMPARE(info.title, std::string("Starter Brushes"));

    const PackContents pack = PackIO::importPack(path);
    QVERIFY2(pack.ok, pack.error.c_str());
    // A skipped entry would not show in pack.ok, so it is checked by itself.
    QCOMPARE(pack.skipped, 0);
    QStringList names;
    // The pointers lead into pack.brushes, which is const and outlives the map.
    std::map<QString, const BrushPreset*> byName;
    for (const BrushPreset& preset : pack.brushes) {
        names << QString::fromStdString(preset.name);
        byName[names.back()] = &preset;
        QCOMPARE(preset.tipThumbnail.size(), BrushPreset::kTipThumbnailBytes);
    }
    // Has to pass before the lookups below: operator[] on a missing name would insert a null
    // pointer, and the next line would dereference it. A failed QCOMPARE leaves the test here.
    QCOMPARE(names, kTable);
    const BrushPreset& chalk = *byName["Textured Chalk"];
    QVERIFY(chalk.texture.enabled);
    QVERIFY(QString::fromStdString(chalk.texture.assetId).endsWith(QStringLiteral(".vtex")));
    // The asset id doubles as the key of the blob. Checking count() first gives a test failure
    // where at() would throw.
    QVERIFY(pack.blobs.count(chalk.texture.assetId));
    QCOMPARE(PackIO::vtexId(pack.blobs.at(chalk.texture.assetId)), std::string("starter-chalk-grain"));
    const BrushPreset& bristle = *byName["Bristle Stamp"];
    QCOMPARE(bristle.tipKind, int32_t(BrushTip::Stamp));
    QVERIFY(pack.blobs.count(bristle.stampName));
    QImage tip;
    QVERIFY(tip.loadFromData(pack.blobs.at(bristle.stampName).data(),
                             int(pack.blobs.at(bristle.stampName).size())));
    QCOMPARE(tip.size(), QSize(96, 96));
    // The chalk grain and the bristle tip, and nothing else.
    QCOMPARE(pack.blobs.size(), size_t(2));
    QCOMPARE(byName["Square"]->tipKind, int32_t(BrushTip::Square));
    QVERIFY(byName["Watercolour"]->wetEdges);
    QCOMPARE(byName["Smudge"]->brushType, BrushType::Smudge);
    QCOMPARE(byName["Mixer Blender"]->blendMethod, BlendMethod::Mixer);
    QCOMPARE(byName["Soft Eraser"]->brushType, BrushType::Eraser);
    QCOMPARE(byName["Hard Eraser"]->brushType, BrushType::Eraser);
    QVERIFY(byName["Pencil"]->pressureSize && byName["Inking Pen"]->pressureSize);
    QVERIFY(byName["Soft Airbrush"]->pressureFlow && !byName["Soft Airbrush"]->pressureSize);
}

// Starts the window twice on the same folders. The first start must install the pack and each tile
// must paint its own stroke; the second must leave the library as it was.
void TestStarterPackGl::firstStartInstallsAndEveryBrushPaints() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("Needs an X display: the strokes are painted by the real canvas");
    // The first window is destroyed halfway through, and as the last one open it could otherwise
    // make the application quit.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    // Both live until the test ends, so the second start finds what the first installed. Declared
    // ahead of the window, they are also destroyed after it.
    test::ScopedSettingsStore store;
    test::ScopedHome home;
    applyTheme(AppSettings::instance().uiTheme());
    QVERIFY(QFileInfo::exists(QCoreApplication::applicationDirPath() +
                              QStringLiteral("/assets/starter_brushes.vpack")));

    std::unique_ptr<QWidget> widget = startWindow();
    auto* window = qobject_cast<MainWindow*>(widget.get());
    QVERIFY(window);
    QCOMPARE(starterLines(), QStringList({"D starter pack: 12 brushes, 1 textures imported"}));
    // The painted documents hold unsaved changes; a fixed answer keeps a prompt from waiting for a
    // user.
    window->setUnsavedPrompt([](const QString&, const QString&) { return MainWindow::UnsavedAnswer::Nope; });
    widget->setGeometry(QRect(20, 20, 1400, 960));
    widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(widget.get()));

    BrushPanel* panel = window->dockPanels().brushPanel;
    QVERIFY(panel);
    const QString folder = QString::fromStdString(panel->library().folder.string());
    // Proves that the install went to the test's own home and not to the folder of whoever runs
    // it.
    QVERIFY(folder.startsWith(home.path()));
    QVERIFY(QFileInfo::exists(folder + QStringLiteral("/starter_pack.dat")));
    LibraryGroupSection* section = sectionNamed(*panel, "Starter Brushes");
    QVERIFY(section);
    std::vector<BrushPresetWidget*> tiles;
    QStringList names;
    // The panel lists tiles of all groups, so only those lying in the starter section's flow area
    // are kept.
    for (BrushPresetWidget* tile : panel->tiles())
        if (tile->parentWidget() == section->flowArea()) {
            tiles.push_back(tile);
            names << tile->name;
        }
    QCOMPARE(names, kTable);
    QVERIFY(window->dockPanels().texturesPanel);
    QVERIFY(panel->textureLibrary()->find("starter-chalk-grain"));

    CanvasWidget* canvas = window->canvasWidget();
    std::vector<QImage> strokes;
    // Every stripedDocument() has the same pixels, so this one copy is the "before" picture for
    // each brush.
    const QImage untouched = layerPixels(*stripedDocument());
    for (BrushPresetWidget* tile : tiles) {
        auto doc = stripedDocument();
        window->addDocument(doc, tile->name, true);
        QVERIFY(QTest::qWaitFor([&] { return canvas->isGlInitialised(); }, 5000));
        // A click needs the tile on screen, and with twelve tiles some may lie outside the scroll
        // area.
        panel->presetScroll()->ensureWidgetVisible(tile);
        QTRY_VERIFY(tile->isVisible());
        QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
        QTRY_COMPARE(panel->currentUuid(), QString::fromStdString(tile->uuid));
        // A preset leaves the size in hand alone: each paints at the size it was made for.
        panel->tipControls().size->setValue(double(panel->currentPresetSize()));
        // Taken before the stroke: a higher count afterwards tells that the stroke was committed,
        // and only then are the pixels read.
        const int undo = doc->history->undoCount();
        penStroke(canvas);
        QTRY_VERIFY(doc->history->undoCount() > undo);
        QApplication::processEvents();
        strokes.push_back(layerPixels(*doc));
        QVERIFY2(differingPixels(strokes.back(), untouched) > 100,
                 qPrintable(tile->name + " painted nothing"));
        if (tile->name == QLatin1String("Bristle Stamp") || tile->name == QLatin1String("Soft Eraser")) {
            QTest::qWait(150);
            grabScreen(widget.get())
                .save(test::artifactDir() + QStringLiteral("/starter_") +
                      QString(tile->name).replace(QLatin1Char(' '), QLatin1Char('_')) +
                      QStringLiteral(".png"));
        }
    }
    // Each pair once, 66 for twelve brushes. The strokes share path, pressure and stripes, so a
    // difference comes from the brush and its size.
    for (size_t i = 0; i < strokes.size(); ++i)
        for (size_t j = i + 1; j < strokes.size(); ++j)
            QVERIFY2(differingPixels(strokes[i], strokes[j]) > 100,
                     qPrintable(tiles[i]->name + " and " + tiles[j]->name + " painted alike"));
    const size_t presets = panel->library().presets.size();
    // Assigning the new window directly would build it while the old one still lived. From here on
    // panel, section, canvas and tiles must not be used.
    widget.reset();

    // A second start on the same folders: the marker says the pack is in.
    widget = startWindow();
    window = qobject_cast<MainWindow*>(widget.get());
    QVERIFY(window);
    window->setUnsavedPrompt([](const QString&, const QString&) { return MainWindow::UnsavedAnswer::Nope; });
    QCOMPARE(starterLines(),
             QStringList({"D starter pack: already installed (pack vesk-starter-brushes v1)"}));
    const BrushPresetLibrary& again = window->dockPanels().brushPanel->library();
    QCOMPARE(again.presets.size(), presets);
    // A second install could add another group of the same name, which the preset count alone
    // would not name as the cause.
    QCOMPARE(std::count_if(again.groups.begin(), again.groups.end(),
                           [](const LibraryGroup& g) { return g.name == "Starter Brushes"; }),
             1);
    widget.reset();
}

// The Q_OBJECT class is defined in a .cpp, so its moc output has to be included below it.
QTEST_MAIN(TestStarterPackGl)
#include "test_starter_pack_gl.moc"
