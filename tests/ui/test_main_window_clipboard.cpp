// The clipboard commands of the main window (Copy, Copy Merged, Cut, Paste, New from
// Clipboard) through the application clipboard, and the canvas-wide Flip Canvas Horizontal
// and Transform Again, on the offscreen platform.
#include "canvas/canvas_widget.h"
#include "document/document.h"
#include "document/history/history.h"
#include "document/layers/fill_data.h"
#include "document/layers/group_flatten.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/selection/selection.h"
#include "document/tiles/tiled_canvas.h"
#include "main_window_test_util.h"
#include "settings/app_settings.h"
#include "support/test_settings.h"
#include "ui/mainwindow/main_window.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QStatusBar>
#include <QtTest>

#include <cstring>

using namespace vesk;

namespace {

// Pairs a window with the one document added to it, so a test can run a command on the window and
// check the result in the document. The document is shared with the window, and the tests reach
// into its layers, selection and history directly. The window itself is not shown here; a test
// that depends on the view calls showAt first.
struct Fixture {
    std::unique_ptr<MainWindow> window = std::make_unique<MainWindow>();
    std::shared_ptr<Document> doc;

    // The document is made here and not fetched from the window, so f.doc still names the same
    // painting if a command were to switch documents. pasteAndNewRefusedWhileStroking compares the
    // two for that reason.
    explicit Fixture(int w = 256, int h = 256) {
        doc = MainWindow::makeBlankDocument(w, h);
        window->addDocument(doc, QString(), true);
    }
    // The canvas's pane laid out (without GL nothing does it on a resize) at a zoom centred
    // on a point.
    void showAt(float zoom, QPointF centre) {
        // The order matters: the panes are laid out from the new size, and the pan goes last so
        // that the point is centred at the final zoom.
        window->canvasWidget()->resize(400, 300);
        window->canvasWidget()->layoutPanes();
        window->canvasWidget()->setZoom(zoom);
        window->canvasWidget()->panToCanvasPoint(float(centre.x()), float(centre.y()));
    }
    // Looks the active layer up on each call, so after a paste it refers to the pasted layer and
    // no longer to the one painted before. The active layer must have pixels, as the pointer is
    // dereferenced unchecked.
    TiledCanvas& pixels() { return *doc->layers->activeLayer()->pixels; }
    // Reads the temporary message of the status bar. It stays until something replaces or clears
    // it, so a test that expects the same text twice has to clear it in between.
    QString status() const { return window->statusBar()->currentMessage(); }
};

// RGBA8888 keeps straight alpha, so a colour with alpha 0 fills the image with fully transparent
// pixels, which the quick mask test relies on.
QImage solidImage(int w, int h, QColor colour) {
    QImage image(w, h, QImage::Format_RGBA8888);
    image.fill(colour);
    return image;
}

// Converts whatever format the clipboard hands back, so that size and pixel checks do not depend
// on it. Tests that expect no image at all ask the clipboard directly.
QImage clipboardImage() {
    return QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGBA8888);
}

} // namespace

// Each slot builds its own Fixture and drives the window's command handlers directly, then checks
// three things in turn: the status message, the clipboard or layers, and the undo count. Refusals
// are held to the same standard: the message must appear and the rest must be unchanged. The slots
// share nothing but the application clipboard and the settings, which init resets before each test
// function and data row.
class TestMainWindowClipboard : public QObject {
    Q_OBJECT

private slots:
    // Windows come and go with every test, and without this the closing of the last one could ask
    // the application to quit in the middle of the run.
    void initTestCase() { QGuiApplication::setQuitOnLastWindowClosed(false); }
    // The clipboard belongs to the application and outlives a test. It is emptied here because the
    // refusal tests take a null clipboard image as proof that nothing was copied, and an image
    // left by an earlier test would break that.
    void init() {
        store_ = std::make_unique<test::ScopedSettingsStore>();
        AppSettings::instance().settings.clear();
        QGuiApplication::clipboard()->clear();
    }
    // Ends the store's scope before the next init. The assignment there builds the new store
    // before it destroys the old one, so without this reset the two scopes would overlap.
    void cleanup() { store_.reset(); }

    void copyWeighsAlphaByTheMask_data();
    void copyWeighsAlphaByTheMask();
    void copyWithoutSelectionTakesTheCanvas();
    void copyMergedOfAnAreaIsTheWholeFlattenThere();
    void copyOnFillLayerHasNoPixels();
    void cutRefusals_data();
    void cutRefusals();
    void cutClearsTheSelectedPixels();
    void pastePositions_data();
    void pastePositions();
    void pasteIntoGroupLandsAtItsTop();
    void pasteLargerThanCanvasIsClipped();
    void pasteIsOneUndoableStep();
    void pasteNamesPlaceholder();
    void pasteWithEmptyClipboardSaysWhy();
    void pasteAndNewRefusedWhileStroking();
    void pasteIntoQuickMaskRefusesTransparent();
    void newFromClipboardWithoutDocument();
    void copyThenPasteKeepsPixels();
    void flipCanvasTwiceRestores();
    void transformAgainSilentStops();

private:
    // Held from init to cleanup, so it spans the whole test function, including the Fixture's
    // window.
    std::unique_ptr<test::ScopedSettingsStore> store_;
};

void TestMainWindowClipboard::copyWeighsAlphaByTheMask_data() {
    QTest::addColumn<bool>("merged");
    QTest::newRow("layer") << false;
    QTest::newRow("merged") << true;
}

// Alpha 255 under a mask byte of 128 copies 128 on both paths; pixels outside the mask stay
// transparent even inside the bounds.
void TestMainWindowClipboard::copyWeighsAlphaByTheMask() {
    QFETCH(bool, merged);
    Fixture f;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            f.pixels().setPixel(x, y, Colour{0.2f, 0.6f, 1.0f, 1.0f});
    // The first rectangle covers x 10 to 17 and y 10 to 13; the single pixel below it at (10, 14)
    // stretches the bounds to 8x5. That leaves (11, 14) to (17, 14) inside the bounds but outside
    // the mask, which is what the zero alpha at (1, 4) of the copy checks.
    f.doc->selection->fillRect(10, 10, 8, 4, 128);
    f.doc->selection->fillRect(10, 14, 1, 1, 255);
    const QImage fromWindow = f.window->selectedPixelsImage(merged);
    merged ? f.window->onCopyMerged() : f.window->onCopy();
    QCOMPARE(f.status(), merged ? QStringLiteral("Copied merged 8x5") : QStringLiteral("Copied 8x5"));
    const QImage copied = clipboardImage();
    QCOMPARE(copied.size(), QSize(8, 5));
    QCOMPARE(fromWindow.format(), QImage::Format_RGBA8888);
    QCOMPARE(qAlpha(copied.pixel(0, 0)), 128);
    QCOMPARE(qAlpha(copied.pixel(7, 3)), 128);
    QCOMPARE(qAlpha(copied.pixel(0, 4)), 255);
    QCOMPARE(qAlpha(copied.pixel(1, 4)), 0);
    QCOMPARE(qAlpha(fromWindow.pixel(0, 0)), 128);
    // The colour must come through unweighted, since the image has straight alpha: blue stays 255
    // and green 0.6 * 255 = 153 although the alpha is halved to 128.
    QCOMPARE(qBlue(fromWindow.pixel(0, 0)), 255);
    QCOMPARE(qGreen(fromWindow.pixel(0, 0)), merged ? 153 : 153);
}

void TestMainWindowClipboard::copyWithoutSelectionTakesTheCanvas() {
    Fixture f(64, 48);
    // The last pixel of the canvas is the one painted, so a copy that is one column or row short,
    // or shifted, cannot pass.
    f.pixels().setPixel(63, 47, Colour{1.0f, 0.0f, 0.0f, 1.0f});
    f.window->onCopy();
    const QImage copied = clipboardImage();
    QCOMPARE(copied.size(), QSize(64, 48));
    QCOMPARE(copied.pixel(63, 47), qRgba(255, 0, 0, 255));
    QCOMPARE(qAlpha(copied.pixel(0, 0)), 0);
}

// Copy Merged flattens only the selection's bounds: on a stack with a group, a clipped layer
// and an adjustment, its bytes are those of the whole canvas flattened, cut out and weighed
// by the mask.
void TestMainWindowClipboard::copyMergedOfAnAreaIsTheWholeFlattenThere() {
    Fixture f(300, 200);
    LayerStack& stack = *f.doc->layers;
    for (int i = 0; i < 3; ++i) {
        LayerPtr layer = i == 0 ? stack.activeLayer() : stack.addLayer("");
        // The steps of 3 and 2 leave transparent gaps between the painted pixels, so the flatten
        // meets covered, partly covered and empty places side by side.
        for (int y = 0; y < 200; y += 3)
            for (int x = 0; x < 300; x += 2)
                layer->pixels->setPixel(x, y,
                                        Colour{float((x * 7 + i * 50) % 256) / 255.0f,
                                               float((y * 5) % 256) / 255.0f, 0.4f, i == 1 ? 0.6f : 1.0f});
    }
    // Blend mode and clipping are set while 1 and 2 are still the indices of the added layers;
    // grouping puts the group's own entries into the stack and shifts them.
    stack.layers[1]->blendMode = BlendMode::Multiply;
    stack.layers[2]->clipped = true;
    const int32_t g = stack.groupLayers(1, 2, "");
    stack.layers[size_t(g)]->passThrough = false;
    stack.layers[size_t(g)]->opacity = 0.8f;
    // Makes the topmost entry active before the adjustment is added, so that it goes in above the
    // group and not inside it.
    stack.setActiveIndex(stack.count() - 1);
    stack.addAdjustmentLayer(AdjustmentType::Invert, "")->opacity = 0.5f;
    // A soft selection reaching the bottom-right corner.
    for (int y = 150; y < 200; ++y)
        for (int x = 230; x < 300; ++x)
            f.doc->selection->fillRect(x, y, 1, 1, uint8_t((x + y) % 256));
    // The mask values run from (230 + 150) % 256 = 124 to (299 + 199) % 256 = 242 and never reach
    // 0, so the bounds are the full 70x50 block at (230, 150).
    const Rect bounds = f.doc->selectionBounds();
    const QImage copied = f.window->selectedPixelsImage(true);
    QCOMPARE(copied.size(), QSize(bounds.width, bounds.height));
    // The reference is flattened over the whole canvas onto a transparent ground, so its rows are
    // 300 pixels long: canvas pixel (230, 150) starts at byte (150 * 300 + 230) * 4 = 180920.
    const PixelBytes whole = groupflat::flattenRegion(stack, 300, 200, -1, Colour{0, 0, 0, 0});
    for (int y = 0; y < bounds.height; ++y) {
        for (int x = 0; x < bounds.width; ++x) {
            const int cx = bounds.x + x;
            const int cy = bounds.y + y;
            const uint8_t* w = whole.data() + (size_t(cy) * 300 + cx) * 4;
            const uint32_t m = f.doc->selection->at(cx, cy);
            const uint8_t* got = copied.constScanLine(y) + x * 4;
            // The expected alpha is cut off, not rounded: 200 under a mask of 124 gives 24800 /
            // 255 = 97. Where the mask is 0 the colour bytes are zeroed too, since the comparison
            // covers all four bytes and not just the visible result.
            const uint8_t want[4] = {m ? w[0] : uint8_t(0), m ? w[1] : uint8_t(0), m ? w[2] : uint8_t(0),
                                     uint8_t(uint32_t(w[3]) * m / 255u)};
            if (std::memcmp(got, want, 4) != 0)
                QFAIL(qPrintable(QStringLiteral("(%1, %2) differs").arg(cx).arg(cy)));
        }
    }
}

void TestMainWindowClipboard::copyOnFillLayerHasNoPixels() {
    Fixture f;
    FillData fill;
    fill.kind = FillKind::Solid;
    fill.colour = Colour{0.0f, 1.0f, 0.0f, 1.0f};
    // The fill layer's content is refreshed by hand so that Copy Merged further down has something
    // green to flatten.
    f.doc->layers->addFillLayer(fill, "Fill")->refreshFillContent();
    f.doc->layers->activeIndex = f.doc->layers->count() - 1;
    f.window->onCopy();
    QCOMPARE(f.status(), QStringLiteral("Nothing to copy - the active layer has no pixels"));
    QVERIFY(QGuiApplication::clipboard()->image().isNull());
    // Cut there copies nothing and so claims nothing.
    f.doc->selection->fillRect(0, 0, 10, 10, 255);
    // The flag is cleared so that the check after the cut can tell whether the cut set it. The
    // selection above it is needed as well, or Cut would stop at its own demand for a selection.
    f.doc->modified = false;
    const int steps = f.doc->history->undoCount();
    f.window->onCut();
    QCOMPARE(f.status(), QStringLiteral("Nothing to copy - the active layer has no pixels"));
    QCOMPARE(f.doc->history->undoCount(), steps);
    QVERIFY(!f.doc->modified);
    // With the selection gone, Copy Merged takes the whole canvas, hence 256x256. It works here
    // although the fill layer is active, because it reads the flattened stack and not the layer's
    // own pixels.
    f.doc->selection->clear();
    f.window->onCopyMerged();
    QCOMPARE(f.status(), QStringLiteral("Copied merged 256x256"));
    QCOMPARE(qGreen(clipboardImage().pixel(5, 5)), 255);
}

void TestMainWindowClipboard::cutRefusals_data() {
    QTest::addColumn<bool>("select");
    QTest::addColumn<bool>("alphaLock");
    QTest::addColumn<QString>("message");
    // Each row meets a single obstacle: the first has no selection on an unlocked layer, the
    // second a valid selection on a locked one, so each message can come from one cause only.
    QTest::newRow("no selection") << false << false << "Cut needs a selection - select an area first";
    QTest::newRow("alpha locked") << true << true
                                  << "Transparency is locked on this layer - unlock it to cut!";
}

void TestMainWindowClipboard::cutRefusals() {
    QFETCH(bool, select);
    QFETCH(bool, alphaLock);
    Fixture f;
    test::paintStrokeStep(*f.doc);
    if (select)
        f.doc->selection->fillRect(10, 10, 20, 20, 255);
    f.doc->layers->activeLayer()->alphaLock = alphaLock;
    const int steps = f.doc->history->undoCount();
    f.window->onCut();
    QTEST(f.status(), "message");
    QCOMPARE(f.doc->history->undoCount(), steps);
    // The paint at (15, 15) lies inside the selection used by the locked row. It must survive, and
    // the clipboard must stay empty: a refused cut does not copy first and fail afterwards.
    QCOMPARE(test::alphaAt(*f.doc, 15, 15), 1.0f);
    QVERIFY(QGuiApplication::clipboard()->image().isNull());
}

void TestMainWindowClipboard::cutClearsTheSelectedPixels() {
    Fixture f;
    test::paintStrokeStep(*f.doc, 10, 10, 30);
    f.doc->selection->fillRect(10, 10, 12, 6, 255);
    const int steps = f.doc->history->undoCount();
    f.window->onCut();
    QCOMPARE(f.status(), QStringLiteral("Cut 12x6"));
    // Copying and clearing together cost one undo step, and it carries the label of the clear. The
    // red clipboard pixel below shows that the copy was taken before the pixels were removed.
    QCOMPARE(f.doc->history->undoCount(), steps + 1);
    QCOMPARE(QString::fromStdString(f.doc->history->undoTop()->label), QStringLiteral("Clear Selection"));
    QCOMPARE(test::alphaAt(*f.doc, 12, 12), 0.0f);
    // Painted but outside the 12x6 selection, which ends at x 21 and y 15, so it must keep its
    // alpha.
    QCOMPARE(test::alphaAt(*f.doc, 30, 30), 1.0f);
    QVERIFY(f.doc->modified);
    QCOMPARE(clipboardImage().size(), QSize(12, 6));
    QCOMPARE(clipboardImage().pixel(0, 0), qRgba(255, 0, 0, 255));
}

void TestMainWindowClipboard::pastePositions_data() {
    QTest::addColumn<QRect>("selection"); // empty: none
    QTest::addColumn<QSize>("image");
    QTest::addColumn<bool>("zoomedCorner");
    QTest::addColumn<bool>("visibleCentre"); // the expected spot is worked out from the view
    QTest::addColumn<QPoint>("expected");
    // The centre of the selection is 20 + 41 / 2 = 40 and 30 + 21 / 2 = 40 in whole numbers; less
    // half the image, 5 and 3, that gives (35, 37).
    QTest::newRow("centred on selection")
        << QRect(20, 30, 41, 21) << QSize(10, 7) << false << false << QPoint(35, 37);
    // An image of exactly the canvas size goes to the origin even though the view is zoomed into a
    // corner, so this row would fail if the visible centre were used.
    QTest::newRow("canvas size at origin") << QRect() << QSize(256, 256) << true << false << QPoint(0, 0);
    QTest::newRow("visible centre") << QRect() << QSize(30, 20) << true << true << QPoint();
    // The image has the canvas size, but the selection decides: 100 + 5 - 128 = -23 on both axes.
    // Negative corners are allowed.
    QTest::newRow("selection wins over size")
        << QRect(100, 100, 10, 10) << QSize(256, 256) << false << false << QPoint(-23, -23);
}

void TestMainWindowClipboard::pastePositions() {
    QFETCH(QRect, selection);
    QFETCH(QSize, image);
    QFETCH(bool, zoomedCorner);
    QFETCH(bool, visibleCentre);
    QFETCH(QPoint, expected);
    Fixture f;
    if (zoomedCorner)
        f.showAt(8.0f, QPointF(20, 20));
    if (!selection.isEmpty())
        f.doc->selection->fillRect(selection.x(), selection.y(), selection.width(), selection.height(), 255);
    if (visibleCentre) {
        const QRectF r = f.window->canvasWidget()->visibleCanvasRect();
        // At zoom 8 a pane 400 pixels wide spans about 50 canvas pixels. The upper bound makes
        // sure the zoom took hold; with the whole canvas in view the row would not tell the
        // visible centre from the canvas centre.
        QVERIFY(r.width() > 0 && r.width() < 200);
        expected = QPoint(int(r.x() + r.width() * 0.5) - image.width() / 2,
                          int(r.y() + r.height() * 0.5) - image.height() / 2);
    }
    QGuiApplication::clipboard()->setImage(solidImage(image.width(), image.height(), QColor(0, 0, 255)));
    const int layers = f.doc->layers->count();
    f.window->onPaste();
    QCOMPARE(f.doc->layers->count(), layers + 1);
    QCOMPARE(f.status(), QStringLiteral("Pasted %1x%2 image at (%3, %4)")
                             .arg(image.width())
                             .arg(image.height())
                             .arg(expected.x())
                             .arg(expected.y()));
    const TiledCanvas& pasted = *f.doc->layers->activeLayer()->pixels;
    // A negative corner lies off the canvas, so the probe moves to the first pixel on it: (-23,
    // -23) is checked at (0, 0).
    const QPoint inside(std::max(0, expected.x()), std::max(0, expected.y()));
    QCOMPARE(pasted.pixelAt(inside.x(), inside.y()).a, 1.0f);
    // The pixel just left of the image must be empty, which pins its left edge. At x 0 or below
    // there is no canvas column to look at.
    if (expected.x() > 0)
        QCOMPARE(pasted.pixelAt(expected.x() - 1, inside.y()).a, 0.0f);
}

void TestMainWindowClipboard::pasteIntoGroupLandsAtItsTop() {
    Fixture f;
    LayerStack& stack = *f.doc->layers;
    stack.addLayer("A");
    const int folder = stack.groupLayers(0, 2, "G"); // </group> L A [G]
    QVERIFY(folder >= 0);
    // With the folder itself active, the paste must go inside it. The folder sits at index 3 above
    // its members, so the new layer takes index 3 and pushes the folder to 4; that is why the
    // active index still equals the old folder index below.
    stack.activeIndex = folder;
    const int before = stack.count();
    QGuiApplication::clipboard()->setImage(solidImage(8, 8, Qt::red));
    f.window->onPaste();
    QCOMPARE(stack.count(), before + 1);
    QCOMPARE(stack.activeIndex, folder);
    QCOMPARE(QString::fromStdString(stack.activeLayer()->name), QStringLiteral("Pasted"));
    QVERIFY(stack.layers[size_t(folder + 1)]->isGroupFolder());
    QCOMPARE(stack.groupFolderOf(folder), folder + 1);
}

void TestMainWindowClipboard::pasteLargerThanCanvasIsClipped() {
    Fixture f(64, 64);
    f.showAt(1.0f, QPointF(32, 32));
    QGuiApplication::clipboard()->setImage(solidImage(100, 80, Qt::green));
    f.window->onPaste();
    // Centred on a view that shows the whole canvas: the message keeps the full size and the
    // negative corner, the layer only what falls on the canvas.
    const QRectF r = f.window->canvasWidget()->visibleCanvasRect();
    // With the view centred on (32, 32) the corner comes out near (-18, -8).
    const QPoint at(int(r.x() + r.width() * 0.5) - 50, int(r.y() + r.height() * 0.5) - 40);
    QVERIFY(at.x() < 0);
    QCOMPARE(f.status(), QStringLiteral("Pasted 100x80 image at (%1, %2)").arg(at.x()).arg(at.y()));
    const TiledCanvas& pasted = *f.doc->layers->activeLayer()->pixels;
    QCOMPARE(pasted.pixelAt(0, 0).a, 1.0f);
    QCOMPARE(pasted.pixelAt(63, 63).a, 1.0f);
    // The pasted image reaches past x 64, so an empty pixel there shows that it was cut at the
    // canvas edge.
    QCOMPARE(pasted.pixelAt(64, 10).a, 0.0f);
}

void TestMainWindowClipboard::pasteIsOneUndoableStep() {
    Fixture f;
    const uint64_t pastes = f.doc->stats.pastes;
    const uint64_t created = f.doc->stats.layersCreated;
    // As large as the canvas, so that the image covers (100, 100), the pixel read after the redo,
    // wherever the view is.
    QGuiApplication::clipboard()->setImage(solidImage(256, 256, Qt::red));
    const int steps = f.doc->history->undoCount();
    f.window->onPaste();
    QCOMPARE(f.doc->history->undoCount(), steps + 1);
    QCOMPARE(QString::fromStdString(f.doc->history->undoTop()->label), QStringLiteral("Paste"));
    QCOMPARE(f.doc->stats.pastes, pastes + 1);
    QCOMPARE(f.doc->stats.layersCreated, created + 1);
    QVERIFY(f.doc->modified);
    f.window->onUndo();
    QCOMPARE(f.doc->layers->count(), 1);
    f.window->onRedo();
    QCOMPARE(f.doc->layers->count(), 2);
    QCOMPARE(f.doc->layers->activeLayer()->pixels->pixelAt(100, 100).a, 1.0f);
}

void TestMainWindowClipboard::pasteNamesPlaceholder() {
    Fixture f;
    // The injected reader stands in for the clipboard. Its three values are the image, a note and
    // the placeholder flag; with the flag set, paste still adds a layer but gives it a fixed name
    // and shows the note in place of the usual size and position.
    f.window->setClipboardReader([] {
        return ClipboardImage{solidImage(4, 4, Qt::white), QStringLiteral("a placeholder note"), true};
    });
    f.window->onPaste();
    QCOMPARE(QString::fromStdString(f.doc->layers->activeLayer()->name),
             QStringLiteral("Clipboard placeholder"));
    QCOMPARE(f.status(), QStringLiteral("a placeholder note"));
    // A new painting from a placeholder is refused with the note.
    f.window->onNewFromClipboard();
    QCOMPARE(f.window->documents().count(), 1);
    QCOMPARE(f.status(), QStringLiteral("a placeholder note"));
}

void TestMainWindowClipboard::pasteWithEmptyClipboardSaysWhy() {
    Fixture f;
    f.window->setClipboardReader([] {
        return ClipboardImage{QImage(), QStringLiteral("no image formats"), false};
    });
    f.window->onPaste();
    // Paste puts its own words before the reader's note, while New from Clipboard shows the note
    // alone.
    QCOMPARE(f.status(), QStringLiteral("Nothing to paste - no image formats"));
    QCOMPARE(f.doc->layers->count(), 1);
    f.window->onNewFromClipboard();
    QCOMPARE(f.status(), QStringLiteral("no image formats"));
    // Neither image nor note: the command falls back to its own wording, so the status is not left
    // blank.
    f.window->setClipboardReader([] { return ClipboardImage{}; });
    f.window->onNewFromClipboard();
    QCOMPARE(f.status(), QStringLiteral("Clipboard has no image"));
    QCOMPARE(f.window->documents().count(), 1);
}

void TestMainWindowClipboard::pasteAndNewRefusedWhileStroking() {
    Fixture f;
    QGuiApplication::clipboard()->setImage(solidImage(8, 8, Qt::red));
    // The probe tells the window that a stroke is under way, so no real mouse input is needed.
    f.window->setInteractionProbe([] { return true; });
    const int steps = f.doc->history->undoCount();
    f.window->onPaste();
    QCOMPARE(f.status(), QStringLiteral("Can't paste - finish the stroke first."));
    QCOMPARE(f.doc->layers->count(), 1);
    QCOMPARE(f.doc->history->undoCount(), steps);
    // Both commands refuse with the same words. Without clearing, the message left by the paste
    // would satisfy the second check.
    f.window->statusBar()->clearMessage();
    f.window->onNewFromClipboard();
    QCOMPARE(f.status(), QStringLiteral("Can't paste - finish the stroke first."));
    QCOMPARE(f.window->documents().count(), 1);
    QCOMPARE(f.window->currentDocument(), f.doc);
}

void TestMainWindowClipboard::pasteIntoQuickMaskRefusesTransparent() {
    Fixture f;
    f.window->canvasWidget()->toggleQuickMask();
    QVERIFY(f.window->canvasWidget()->isQuickMaskActive());
    QGuiApplication::clipboard()->setImage(solidImage(16, 16, QColor(0, 0, 0, 0)));
    const int layers = f.doc->layers->count();
    f.window->onPaste();
    QCOMPARE(f.status(), QStringLiteral("Nothing pasted - the clipboard image is fully transparent !"));
    // The transparent image must be turned down before a transform is opened, otherwise the user
    // would be left placing something invisible.
    QVERIFY(!f.window->canvasWidget()->transformState().isOpen());
    QCOMPARE(f.doc->layers->count(), layers);

    QGuiApplication::clipboard()->setImage(solidImage(16, 16, QColor(255, 0, 0)));
    f.window->onPaste();
    // In quick mask mode a paste opens a transform to be placed and adds no layer, so the layer
    // count is the same in both halves of the test.
    QVERIFY(f.window->canvasWidget()->transformState().isOpen());
    QVERIFY(f.status().startsWith(QStringLiteral("Pasted 16x16 into the quick mask")));
    QCOMPARE(f.doc->layers->count(), layers);
}

void TestMainWindowClipboard::newFromClipboardWithoutDocument() {
    // A bare window in place of the Fixture, since the command has to work with no document open.
    MainWindow window;
    QGuiApplication::clipboard()->setImage(solidImage(40, 30, QColor(10, 20, 30)));
    window.onNewFromClipboard();
    QCOMPARE(window.documents().count(), 1);
    const auto& doc = window.currentDocument();
    QVERIFY(doc);
    QCOMPARE(doc->width(), 40);
    QCOMPARE(doc->height(), 30);
    QVERIFY(doc->modified);
    QCOMPARE(window.documents().titleFor(doc.get()), QStringLiteral("Clipboard"));
    QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("New 40x30 document from clipboard"));
}

void TestMainWindowClipboard::copyThenPasteKeepsPixels() {
    Fixture f(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            f.pixels().setPixel(x, y, Colour{x / 63.0f, y / 63.0f, 0.5f, (x + y) % 3 == 0 ? 0.0f : 1.0f});
    const QImage before = f.window->selectedPixelsImage(false);
    f.window->onCopy();
    f.window->onPaste();
    QCOMPARE(f.doc->layers->count(), 2);
    QCOMPARE(f.status(), QStringLiteral("Pasted 64x64 image at (0, 0)"));
    // Paste makes the new layer active, so this second read comes from the pasted layer and not
    // from the original.
    QCOMPARE(f.window->selectedPixelsImage(false), before);
}

void TestMainWindowClipboard::flipCanvasTwiceRestores() {
    Fixture f(64, 32);
    f.pixels().setPixel(3, 5, Colour{1.0f, 0.0f, 0.0f, 1.0f});
    f.doc->selection->fillRect(0, 0, 10, 4, 255);
    const int steps = f.doc->history->undoCount();
    f.window->onFlipCanvasHorizontal();
    QCOMPARE(f.status(), QStringLiteral("Canvas flipped horizontally"));
    // On a canvas 64 wide, x goes to 63 - x: the pixel at 3 moves to 60, and the selected columns
    // 0 to 9 move to 54 to 63. The selection has to travel with the pixels.
    QCOMPARE(test::alphaAt(*f.doc, 3, 5), 0.0f);
    QCOMPARE(test::alphaAt(*f.doc, 60, 5), 1.0f);
    QCOMPARE(f.doc->selection->at(63, 0), uint8_t(255));
    QCOMPARE(f.doc->selection->at(0, 0), uint8_t(0));
    QVERIFY(f.doc->modified);
    f.window->onFlipCanvasHorizontal();
    QCOMPARE(f.doc->history->undoCount(), steps + 2);
    QCOMPARE(QString::fromStdString(f.doc->history->undoTop()->label),
             QStringLiteral("Flip Canvas Horizontal"));
    QCOMPARE(test::alphaAt(*f.doc, 3, 5), 1.0f);
    QCOMPARE(f.doc->selection->at(0, 0), uint8_t(255));
    // Undoes only the second flip, so the picture is back in its once-flipped state with the pixel
    // at 60. The refusal below is checked against that state.
    f.window->onUndo();
    QCOMPARE(test::alphaAt(*f.doc, 60, 5), 1.0f);
    // Refused mid-stroke, with nothing changed.
    f.window->setInteractionProbe([] { return true; });
    f.window->onFlipCanvasHorizontal();
    QCOMPARE(f.status(), QStringLiteral("Can't flip the canvas - finish the stroke first."));
    QCOMPARE(test::alphaAt(*f.doc, 60, 5), 1.0f);
}

void TestMainWindowClipboard::transformAgainSilentStops() {
    Fixture f;
    test::paintStrokeStep(*f.doc);
    CanvasWidget& canvas = *f.window->canvasWidget();
    canvas.flipTransform(true); // an immediate flip of the layer, which can be repeated
    QVERIFY(canvas.transformState().repeat.available());
    const int steps = f.doc->history->undoCount();
    f.window->statusBar()->clearMessage();
    // A selection stops both forms of the command. They must do so without a step, a layer or a
    // message, which is why the status was cleared just before.
    f.doc->selection->fillRect(0, 0, 5, 5, 255);
    f.window->onTransformAgain(false);
    f.window->onTransformAgain(true);
    QCOMPARE(f.doc->history->undoCount(), steps);
    QCOMPARE(f.doc->layers->count(), 1);
    QVERIFY(f.status().isEmpty());
    f.doc->selection->clear();
    // With the selection gone the same call goes through. Passing true is the form that works on a
    // copy, so the layer count rises from 1 to 2.
    f.window->onTransformAgain(true);
    QCOMPARE(f.doc->layers->count(), 2);
    QVERIFY(f.doc->history->undoCount() >= steps + 2);
}

QTEST_MAIN(TestMainWindowClipboard)
#include "test_main_window_clipboard.moc"
