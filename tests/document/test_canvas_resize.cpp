/*
 * Puts canvas flips and canvas resizes through small documents and checks that pixels, masks,
 * selection, quick mask and heat map land where the arithmetic says. Most cases paint known or
 * seeded content, keep a copy, run the operation and compare against the copy or against
 * hand-worked coordinates. The history cases rely on order: the newest step is undone first,
 * through replayFlipStep for a flip and undoResizeStep for a resize, and each refuses or accepts
 * by what lies on top. The last part drives HeatMap alone, without a document around it. Stats
 * kept in StatsStore are shared by the whole process, so they are compared with a value read
 * beforehand.
 */
#include "document/canvas_anchor.h"
#include "document/canvas_flip.h"
#include "document/document.h"
#include "document/heat_map.h"

#include "document_test_util.h"
#include "document/layers/layer_test_util.h"

#include <QtTest>

#include <random>

using namespace vesk;
using namespace vesk::test;

namespace {

constexpr uint8_t kRgba8 = uint8_t(TileFormat::Rgba8);
constexpr uint8_t kHalf = uint8_t(TileFormat::RgbaHalf);

// A document of two layers with noise over the whole canvas, the upper one with a mask.
std::unique_ptr<Document> paintedDocument(int32_t w, int32_t h, int32_t tile) {
    // The two layers get different seeds, so a flip or resize that mixed the layers up would show
    // in the comparison.
    auto doc = std::make_unique<Document>(w, h, tile, kRgba8, CanvasShape::Rectangle);
    paintNoise(*doc->layers->layerAt(0)->pixels, 11);
    const LayerPtr top = doc->layers->addLayer("Top");
    paintNoise(*top->pixels, 23);
    top->ensureMask();
    paintMaskRamp(*top->mask, 0, w);
    return doc;
}

// Tile contents in layer order, pixels before mask. A layer without a mask adds no entry. Unlike
// toImage, this also sees tiles that lie beyond the canvas edge.
std::vector<TileContent> everyCanvas(const Document& doc) {
    std::vector<TileContent> out;
    for (const LayerPtr& layer : doc.layers->layers) {
        out.push_back(tileContent(*layer->pixels));
        if (layer->mask)
            out.push_back(tileContent(*layer->mask));
    }
    return out;
}

} // namespace

class TestCanvasResize : public QObject {
    Q_OBJECT

private slots:
    // With tiles of 32, the aligned size is exactly 4 by 3 tiles. The ragged one is 117 = 3 * 32 +
    // 21 and 70 = 2 * 32 + 6, so the last column and row are only partly inside and a mirror has
    // to carry pixels across tile borders.
    void mirrorMatchesTheImageMirror_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("horizontal");
        QTest::newRow("aligned, horizontal") << 128 << 96 << true;
        QTest::newRow("aligned, vertical") << 128 << 96 << false;
        QTest::newRow("ragged, horizontal") << 117 << 70 << true;
        QTest::newRow("ragged, vertical") << 117 << 70 << false;
    }

    // The tile mirror against QImage::mirrored on random content, inside the canvas.
    void mirrorMatchesTheImageMirror() {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, horizontal);
        // The variable raises the number of random rounds for a longer comparison; without it
        // there are three.
        const int runs =
            qEnvironmentVariableIsSet("VESK_DIFF_RUNS") ? qEnvironmentVariableIntValue("VESK_DIFF_RUNS") : 3;
        for (int run = 0; run < runs; ++run) {
            TiledCanvas canvas(width, height, 32, kRgba8);
            paintNoise(canvas, uint32_t(100 + run));
            // Exactly one of the two flags is true. The expected image has to be taken before the
            // mirror, which changes the canvas in place.
            const QImage expected = canvas.toImage().mirrored(horizontal, !horizontal);
            // Even rounds pass 1 and odd rounds pass 0 as the last argument, so the default three
            // rounds cover both values, each with its own noise.
            canvasflip::mirror(canvas, horizontal, run % 2 == 0 ? 1 : 0);
            QCOMPARE(canvas.toImage(), expected);
        }
    }

    void flipTwiceIsIdentity_data() {
        QTest::addColumn<bool>("horizontal");
        QTest::newRow("horizontal") << true;
        QTest::newRow("vertical") << false;
    }

    void flipTwiceIsIdentity() {
        QFETCH(bool, horizontal);
        // Neither side is a multiple of 256 (1000 = 3 * 256 + 232, 800 = 3 * 256 + 32), so whole
        // tiles cannot simply swap places.
        auto doc = paintedDocument(1000, 800, 256);
        // Content beyond the edges survives too (a shrink leaves such tiles behind).
        setPacked(*doc->layers->layerAt(0)->pixels, 1100, -20, packed(1, 2, 3, 4));
        const std::vector<TileContent> before = everyCanvas(*doc);
        // The layers and the rest of the document flip through separate calls: flipAll mirrors the
        // layer stack, flipCanvas what the document holds beside it. Both are needed for a
        // complete flip.
        doc->layers->flipAll(horizontal);
        doc->flipCanvas(horizontal);
        // Without this check a flip that did nothing would pass as its own inverse. It would also
        // fail if flipCanvas mirrored the layers a second time, as the two mirrors would cancel
        // out.
        QVERIFY(everyCanvas(*doc) != before);
        doc->layers->flipAll(horizontal);
        doc->flipCanvas(horizontal);
        QVERIFY(everyCanvas(*doc) == before);
    }

    // Here only flipCanvas is called, so this covers the state outside the layer stack.
    void flipMovesSelectionQuickMaskAndHeatMap() {
        Document doc(100, 60, 32, kRgba8, CanvasShape::Rectangle);
        doc.selection->fillRect(0, 0, 10, 5, 255);
        // Cells are stored row by row; this one is column 3 of row 2. At this small size the grid
        // has one cell per canvas pixel.
        doc.heatMap.cells[size_t(2) * size_t(doc.heatMap.width) + 3] = 1.0f;
        doc.quickMaskCanvas = std::make_unique<TiledCanvas>(100, 60, 32, kRgba8);
        setPacked(*doc.quickMaskCanvas, 0, 0, packed(255, 255, 255, 255));
        // Kept to show that the flip counts as a change of the selection, so that whoever compares
        // revisions notices it.
        const uint64_t revision = doc.selection->revision();
        doc.flipCanvas(true);
        // x' = 99 - x turns the filled columns 0..9 into 90..99, so (99, 0) and (90, 4) are
        // opposite corners of the moved rectangle.
        QCOMPARE(doc.selection->at(99, 0), uint8_t(255));
        QCOMPARE(doc.selection->at(90, 4), uint8_t(255));
        QCOMPARE(doc.selection->at(0, 0), uint8_t(0));
        QVERIFY(doc.selection->revision() > revision);
        QCOMPARE(pixelOf(*doc.quickMaskCanvas, 99, 0), packed(255, 255, 255, 255));
        // The row stays at 2 while column 3 becomes the fourth from the right.
        QCOMPARE(doc.heatMap.cellAt(doc.heatMap.width - 1 - 3, 2), 1.0f);
        doc.flipCanvas(false);
        // The vertical flip works on the already mirrored state: row 0 becomes 59 and the columns
        // stay. The heat cell goes from row 2 to the third row from the bottom.
        QCOMPARE(doc.selection->at(99, 59), uint8_t(255));
        QCOMPARE(doc.heatMap.cellAt(doc.heatMap.width - 1 - 3, doc.heatMap.height - 1 - 2), 1.0f);
    }

    // A recorded last stroke refers to tiles at their positions before the flip. Once the pixels
    // have moved it no longer fits them, so it has to become invalid.
    void flipClearsTheLastStroke() {
        Document doc(64, 64, 32, kRgba8, CanvasShape::Rectangle);
        TiledCanvas& pixels = *doc.layers->activeLayer()->pixels;
        setPacked(pixels, 1, 1, packed(255, 0, 0, 255));
        doc.recordLastStroke(0, {StrokeTileBefore{{0, 0}, {}, false}}, false, Colour{1, 0, 0, 1}, true,
                             nullptr);
        QVERIFY(doc.lastStroke.valid);
        // This call both mirrors the document and adds the history step, so no separate flipAll or
        // flipCanvas is needed.
        doc.recordCanvasFlip(true, "Flip Canvas Horizontal");
        QVERIFY(!doc.lastStroke.valid);
        QVERIFY(doc.modified);
        QCOMPARE(doc.history->undoTop()->label, std::string("Flip Canvas Horizontal"));
        QVERIFY(doc.history->undoTop()->horizontal);
        // The step concerns the whole canvas, so its target is -1 and not the index of a layer.
        QCOMPARE(doc.history->undoTopTarget(), -1);
    }

    void halfFloatLayersSurviveAFlip() {
        Document doc(64, 32, 32, kHalf, CanvasShape::Rectangle);
        // The reference is used again after the flip, so the flip must mirror the contents of this
        // canvas object and not put a new one in the layer.
        TiledCanvas& pixels = *doc.layers->activeLayer()->pixels;
        // A pixel of this format takes 8 bytes, two for each channel. Eight different values show
        // up a swapped channel or a swapped byte within one.
        uint8_t* bytes = pixels.tileAt(0, 0)->pixelsForWrite();
        for (int i = 0; i < 8; ++i)
            bytes[i] = uint8_t(i + 1); // pixel (0, 0)
        doc.recordCanvasFlip(true, "Flip Canvas Horizontal");
        // x' = 63 - 0 = 63, which is column 31 of tile 1. The target tile did not have to exist
        // before, so the flip must create it or move the old one there.
        const std::shared_ptr<Tile> moved = pixels.findTile(1, 0);
        QVERIFY(moved);
        const uint8_t* out = moved->pixelsForRead() + size_t(31) * 8; // pixel (63, 0)
        for (int i = 0; i < 8; ++i)
            QCOMPARE(out[i], uint8_t(i + 1));
    }

    // A type layer has a text position beside its rendered pixels, and a flip must shift both by
    // the same distance or the next rendering would jump.
    void typeLayerTextBoxMoves() {
        Document doc(1000, 100, 256, kRgba8, CanvasShape::Rectangle);
        const LayerPtr type = doc.layers->addLayer("Type");
        type->isText = true;
        type->text.text = "Hello";
        // The text position lies 10 to the right of the rendered left edge at 100. That gap has to
        // be the same after the flip.
        type->text.x = 110.0f;
        // The rendered text covers x 100..299.
        for (int x = 100; x < 300; ++x)
            setPacked(*type->pixels, x, 10, packed(0, 0, 0, 255));
        doc.layers->flipAll(true);
        // x' = 1000 - 200 - 200 + text x: the box is drawn at 700.
        QCOMPARE(type->text.x, 710.0f);
        // Pixel 299 goes to 999 - 299 = 700, so the rendered box moves from 100 to 700. The text
        // moves by the same 600, from 110 to 710.
        QCOMPARE(type->pixels->opaqueBounds(), (Rect{700, 10, 200, 1}));

        // With the type tool's rasteriser installed, its box decides.
        LayerStack::setTextBoxProvider([](const Layer&, Rect& box) {
            box = Rect{0, 0, 50, 20};
            return true;
        });
        doc.layers->flipAll(true);
        // The provider's box starts at 0 and is 50 wide, so its mirrored left edge is 1000 - 0 -
        // 50 = 950 and the text moves by 950. Going by the pixels, now at 700, would have moved it
        // back by 600 to 110 instead.
        QCOMPARE(type->text.x, 710.0f + 950.0f);
        // The provider is static and so shared by all layer stacks; an empty one brings back the
        // measuring by pixels for the tests that follow.
        LayerStack::setTextBoxProvider({});
    }

    // replayFlipStep takes true for undo and false for redo. It answers false when the step next
    // in line is missing or is not a flip, and must then leave history and document alone.
    void replayFlipStepRefusesOtherSteps() {
        Document doc(32, 32, 32, kRgba8, CanvasShape::Rectangle);
        QVERIFY(!doc.replayFlipStep(true));
        QVERIFY(!doc.replayFlipStep(false));
        doc.selection->selectAll();
        // The mask of zeros stands for the empty selection from before selectAll. Because it
        // differs from the current one, a selection step really is recorded and lies on top.
        doc.commitSelectionChange("Select All", std::vector<uint8_t>(32 * 32, 0));
        QVERIFY(!doc.replayFlipStep(true));
        // The refused step is still there to be undone by its proper route.
        QCOMPARE(doc.history->undoCount(), 1);
        QVERIFY(!doc.modified);
    }

    // The shrink keeps what it cuts in tiles beyond the edge; a flip and its undo in between
    // must not lose it, or undoing the shrink cannot give it back.
    void shrinkFlipUndoUndoGivesBackTheOriginal_data() {
        QTest::addColumn<int>("anchor");
        QTest::addColumn<bool>("horizontal");
        // Anchors 0, 4 and 8 are top left, centre and bottom right. The shrink thus cuts at the
        // right and bottom, on all four sides, or at the left and top, which leaves tiles beyond
        // different edges.
        for (int anchor : {0, 4, 8})
            for (bool horizontal : {true, false})
                QTest::newRow(
                    qPrintable(QStringLiteral("anchor %1, %2").arg(anchor).arg(horizontal ? "h" : "v")))
                    << anchor << horizontal;
    }

    void shrinkFlipUndoUndoGivesBackTheOriginal() {
        QFETCH(int, anchor);
        QFETCH(bool, horizontal);
        auto doc = paintedDocument(300, 200, 64);
        // Two entries for each layer, with a null image where there is no mask, so the index used
        // below stays in step.
        const std::vector<QImage> before = [&] {
            std::vector<QImage> images;
            for (const LayerPtr& layer : doc->layers->layers) {
                images.push_back(layer->pixels->toImage());
                images.push_back(layer->mask ? layer->mask->toImage() : QImage());
            }
            return images;
        }();
        const int32_t nw = 150, nh = 120;
        // For the centre anchor the offset is (150 - 300) / 2 = -75 and (120 - 200) / 2 = -40; for
        // the bottom right one it is -150 and -80.
        const CanvasAnchorOffset at = canvasAnchorOffset(anchor, 300, 200, nw, nh);
        doc->applyCanvasResize(nw, nh, at.dx, at.dy, CanvasShape::Rectangle, "Canvas Size");
        doc->recordCanvasFlip(horizontal, "Flip Canvas Horizontal");
        // The flip is the newest step and has to be undone first. Undoing the resize needs the
        // tiles beyond the edge back at the places where the shrink left them.
        QVERIFY(doc->replayFlipStep(true));
        QVERIFY(doc->undoResizeStep());
        QCOMPARE(doc->width(), 300);
        QCOMPARE(doc->height(), 200);
        size_t i = 0;
        for (const LayerPtr& layer : doc->layers->layers) {
            // The index moves on once after the pixels and once after the mask slot, even when the
            // layer has no mask.
            QCOMPARE(layer->pixels->toImage(), before[i++]);
            if (layer->mask)
                QCOMPARE(layer->mask->toImage(), before[i]);
            ++i;
        }
    }

    void shrinkThenUndoRestoresCutPixels() {
        auto doc = paintedDocument(200, 150, 64);
        // The tile contents are kept beside the image because they also show leftovers outside the
        // canvas, which the image cannot.
        const TileContent base = tileContent(*doc->layers->layerAt(0)->pixels);
        const QImage image = doc->layers->layerAt(0)->pixels->toImage();
        doc->applyCanvasResize(100, 100, 0, 0, CanvasShape::Rectangle, "Canvas Size");
        // The document, the layer pixels and the mask each hold a size of their own, and the
        // resize has to change them together.
        QCOMPARE(doc->width(), 100);
        QCOMPARE(doc->layers->layerAt(0)->pixels->width(), 100);
        QCOMPARE(doc->layers->layerAt(1)->mask->height(), 100);
        QCOMPARE(doc->history->undoTop()->label, std::string("Canvas Size"));
        QVERIFY(doc->undoResizeStep());
        QCOMPARE(doc->layers->layerAt(0)->pixels->toImage(), image);
        QCOMPARE(tileContent(*doc->layers->layerAt(0)->pixels), base);
        // Undo moves the step to the redo side without dropping it, and the redo below moves it
        // back, leaving one step to undo.
        QCOMPARE(doc->history->redoCount(), 1);
        QVERIFY(doc->redoResizeStep());
        QCOMPARE(doc->width(), 100);
        QCOMPARE(doc->history->undoCount(), 1);
    }

    // The anchor counts row by row through a 3 by 3 grid: anchor % 3 is the column and anchor / 3
    // the row. The first column or row gives offset 0, the middle one half the change in size, the
    // last one all of it.
    void anchorOffsets_data() {
        QTest::addColumn<int>("anchor");
        QTest::addColumn<QSize>("oldSize");
        QTest::addColumn<QSize>("newSize");
        QTest::addColumn<QPoint>("offset");
        QTest::newRow("top left keeps the content") << 0 << QSize(100, 80) << QSize(200, 160) << QPoint(0, 0);
        QTest::newRow("top centre, odd growth truncates")
            << 1 << QSize(100, 80) << QSize(201, 90) << QPoint(50, 0);
        QTest::newRow("top right") << 2 << QSize(100, 80) << QSize(130, 90) << QPoint(30, 0);
        // The middle row takes half of 91 - 80 = 11, which truncates to 5. The left column gives 0
        // although the width grows by 30.
        QTest::newRow("middle left") << 3 << QSize(100, 80) << QSize(130, 91) << QPoint(0, 5);
        QTest::newRow("centre grows") << 4 << QSize(100, 100) << QSize(200, 300) << QPoint(50, 100);
        // Toward zero, not toward minus infinity: a shrink by 101 moves back 50, not 51.
        QTest::newRow("centre shrinks") << 4 << QSize(201, 101) << QSize(100, 100) << QPoint(-50, 0);
        // Half of an unchanged width is 0, while the bottom row takes the full 60 - 80 = -20.
        QTest::newRow("bottom centre") << 7 << QSize(100, 80) << QSize(100, 60) << QPoint(0, -20);
        QTest::newRow("bottom right") << 8 << QSize(100, 80) << QSize(40, 100) << QPoint(-60, 20);
    }

    void anchorOffsets() {
        QFETCH(int, anchor);
        QFETCH(QSize, oldSize);
        QFETCH(QSize, newSize);
        QFETCH(QPoint, offset);
        const CanvasAnchorOffset at =
            canvasAnchorOffset(anchor, oldSize.width(), oldSize.height(), newSize.width(), newSize.height());
        QCOMPARE(QPoint(at.dx, at.dy), offset);
    }

    // The offset is added to the old coordinates, for pixels and selection alike.
    void enlargingMovesContentByTheOffset() {
        Document doc(100, 100, 32, kRgba8, CanvasShape::Rectangle);
        setPacked(*doc.layers->activeLayer()->pixels, 10, 10, packed(9, 8, 7, 255));
        doc.selection->fillRect(10, 10, 1, 1, 255);
        doc.selection->fillRect(95, 0, 5, 1, 255);
        // (10, 10) moves to (60, 60), and the selected run at x 95..99 moves to 145..149 in row
        // 50.
        doc.applyCanvasResize(200, 200, 50, 50, CanvasShape::Rectangle, "Canvas Size");
        QCOMPARE(pixelOf(*doc.layers->activeLayer()->pixels, 60, 60), packed(9, 8, 7, 255));
        QCOMPARE(doc.selection->width(), 200);
        QCOMPARE(doc.selection->at(60, 60), uint8_t(255));
        QCOMPARE(doc.selection->at(145, 50), uint8_t(255));
        // Shrinking from the left cuts selection bytes off for good (the step keeps them).
        doc.applyCanvasResize(100, 100, -120, -40, CanvasShape::Rectangle, "Canvas Size");
        // The run at 145 lands at 145 - 120 = 25, row 50 - 40 = 10. The single byte at (60, 60)
        // would land at x -60 and is lost, so the bounds cover the run alone.
        QCOMPARE(doc.selection->at(25, 10), uint8_t(255));
        QCOMPARE(doc.selection->bounds(), (Rect{25, 10, 5, 1}));
        // Moving the remaining bytes back could not bring (60, 60) back; this works only because
        // the step holds the selection from before.
        QVERIFY(doc.undoResizeStep());
        QCOMPARE(doc.selection->at(60, 60), uint8_t(255));
        QCOMPARE(doc.selection->at(145, 50), uint8_t(255));
    }

    void unchangedResizeRecordsNothing() {
        Document doc(80, 60, 32, kRgba8, CanvasShape::Rectangle);
        // Other tests in this process resize documents too, so only the growth of the shared
        // counter means anything.
        const uint64_t lifetime = StatsStore::instance().aggregate.documentResizes;
        doc.applyCanvasResize(80, 60, 0, 0, CanvasShape::Rectangle, "Canvas Size");
        // White is already the paper colour, so passing it explicitly is no change either.
        doc.applyCanvasResize(80, 60, 0, 0, CanvasShape::Rectangle, "Paper Colour", Colour{1, 1, 1, 1});
        QCOMPARE(doc.history->undoCount(), 0);
        QCOMPARE(doc.stats.documentResizes, uint64_t(0));
        QVERIFY(!doc.modified);

        // A new paper colour alone, at the same size, offset and shape, is enough for a step. It
        // counts as a resize in both counters and is undone and redone through the resize
        // functions.
        doc.applyCanvasResize(80, 60, 0, 0, CanvasShape::Rectangle, "Paper Colour",
                              Colour{0.2f, 0.3f, 0.4f, 1});
        QCOMPARE(doc.history->undoCount(), 1);
        QCOMPARE(doc.history->undoTop()->label, std::string("Paper Colour"));
        QCOMPARE(doc.backgroundColour, (Colour{0.2f, 0.3f, 0.4f, 1}));
        QCOMPARE(doc.stats.documentResizes, uint64_t(1));
        QCOMPARE(StatsStore::instance().aggregate.documentResizes, lifetime + 1);
        QVERIFY(doc.modified);
        QVERIFY(doc.undoResizeStep());
        QCOMPARE(doc.backgroundColour, (Colour{1, 1, 1, 1}));
        QVERIFY(doc.redoResizeStep());
        QCOMPARE(doc.backgroundColour, (Colour{0.2f, 0.3f, 0.4f, 1}));
    }

    void shapeChangeInstallsTheClip() {
        Document doc(40, 40, 32, kRgba8, CanvasShape::Rectangle);
        doc.selection->selectAll();
        // Size and offset stay the same, so the new shape alone must be accepted as a change.
        doc.applyCanvasResize(40, 40, 0, 0, CanvasShape::Round, "Canvas Size");
        QCOMPARE(doc.canvasShape, CanvasShape::Round);
        QVERIFY(doc.selection->hasShapeClip());
        QVERIFY(doc.undoResizeStep());
        QCOMPARE(doc.canvasShape, CanvasShape::Rectangle);
        QVERIFY(!doc.selection->hasShapeClip());
        QCOMPARE(doc.selection->at(0, 0), uint8_t(255)); // the selection before came back
    }

    void fillLayersCoverTheNewSize() {
        Document doc(40, 40, 32, kRgba8, CanvasShape::Rectangle);
        FillData fill;
        fill.kind = FillKind::Solid;
        fill.colour = Colour{0, 1, 0, 1};
        const LayerPtr layer = doc.layers->addFillLayer(fill, "Fill");
        doc.applyCanvasResize(100, 70, 0, 0, CanvasShape::Rectangle, "Canvas Size");
        // The last pixel of the new area, well outside the old 40 by 40. Moving the old pixels
        // would leave it transparent, so the layer has to be filled anew for the new size.
        QCOMPARE(pixelOf(*layer->pixels, 99, 69), packed(0, 255, 0, 255));
    }

    void quickMaskFollowsOnlyWhileActive() {
        Document doc(64, 64, 32, kRgba8, CanvasShape::Rectangle);
        doc.selection->fillRect(0, 0, 4, 4, 255);
        // Entering turns the selection into opaque grey on the quick mask canvas, so coverage 255
        // becomes white there.
        doc.enterQuickMask();
        doc.applyCanvasResize(100, 100, 10, 0, CanvasShape::Rectangle, "Canvas Size");
        QVERIFY(doc.quickMaskCanvas);
        QCOMPARE(doc.quickMaskCanvas->width(), 100);
        // The mask content moves by the offset like the layers do: (0, 0) is now at (10, 0).
        QCOMPARE(pixelOf(*doc.quickMaskCanvas, 10, 0), packed(255, 255, 255, 255));
        // Only the flag is cleared here and the canvas still exists. The next resize drops it, so
        // no mask of the old size stays behind.
        doc.quickMaskActive = false;
        doc.applyCanvasResize(90, 90, 0, 0, CanvasShape::Rectangle, "Canvas Size");
        QVERIFY(!doc.quickMaskCanvas);
    }

    void roundCanvasClip() {
        Document rect(10, 10, 32, kRgba8, CanvasShape::Rectangle);
        // For a rectangle an empty vector stands for no clip at all, not for a clip of zeros.
        QVERIFY(rect.roundCanvasClip().empty());
        Document round(10, 10, 32, kRgba8, CanvasShape::Round);
        const std::vector<uint8_t> clip = round.roundCanvasClip();
        QCOMPARE(clip.size(), size_t(100));
        const std::vector<uint8_t> top(clip.begin(), clip.begin() + 10);
        const std::vector<uint8_t> second(clip.begin() + 10, clip.begin() + 20);
        // One byte of coverage per pixel, row by row. Values between 0 and 255 lie on the rim, and
        // each row reads the same from both ends. The exact bytes are pinned, so a change in how
        // the rim is smoothed fails here.
        QCOMPARE(top, (std::vector<uint8_t>{0, 0, 90, 195, 254, 254, 195, 90, 0, 0}));
        QCOMPARE(second, (std::vector<uint8_t>{0, 140, 255, 255, 255, 255, 255, 255, 140, 0}));
    }

    // The longer side is capped at 1024 cells and the other keeps the proportion: 2500 * 1024 /
    // 5000 = 512. Smaller canvases get one cell per pixel. For 3000 by 1 the short side would
    // round down to 0, so it is held at 1, but a side of 0 gives an empty grid.
    void heatMapGrid_data() {
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<int>("gw");
        QTest::addColumn<int>("gh");
        QTest::newRow("wide") << 5000 << 2500 << 1024 << 512;
        QTest::newRow("small") << 300 << 200 << 300 << 200;
        QTest::newRow("sliver") << 3000 << 1 << 1024 << 1;
        QTest::newRow("none") << 0 << 100 << 0 << 0;
    }

    void heatMapGrid() {
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(int, gw);
        QFETCH(int, gh);
        HeatMap map;
        map.reset(w, h);
        QCOMPARE(map.width, gw);
        QCOMPARE(map.height, gh);
        QCOMPARE(map.cells.size(), size_t(gw) * size_t(gh));
        QVERIFY(!map.painted);
        // The map remembers the real canvas width, 5000 in the wide case, and not just the capped
        // grid width.
        QCOMPARE(map.canvasWidth, w);
    }

    void heatMapFlipMapsColumnsExactly() {
        HeatMap map;
        map.reset(5000, 2500);
        // A fixed seed gives the same values in each run, so a failure can be repeated.
        std::mt19937 random(5);
        for (float& c : map.cells)
            c = float(random() % 1000) / 1000.0f;
        const HeatMap before = map;
        map.flipHorizontal(5000, 2500, 5000.0f);
        // The cells were written directly, which leaves the flag as reset set it; the flip itself
        // has to mark the map as painted.
        QVERIFY(map.painted);
        // The grid is 1024 by 512 here, with almost five canvas pixels to a cell. Column 0 must
        // still take exactly the value of column 1023, without blending neighbours. The samples
        // include the first and last row and column.
        for (int row : {0, 17, 511})
            for (int column : {0, 1, 500, 1023})
                QVERIFY(std::abs(map.cellAt(column, row) - before.cellAt(map.width - 1 - column, row)) <
                        1e-5f);
    }

    void heatMapResizeMovesValues() {
        HeatMap map;
        map.reset(300, 200);
        // Column 20 of row 10. Both sizes stay below the cap, so cells and pixels match and the
        // offset (30, 5) puts the value at (50, 15).
        map.cells[size_t(10) * 300 + 20] = 2.0f;
        map.resizeCanvas(400, 250, 30, 5);
        QCOMPARE(map.width, 400);
        QVERIFY(std::abs(map.cellAt(50, 15) - 2.0f) < 1e-5f);
        QVERIFY(map.painted);
        HeatMap empty;
        empty.resizeCanvas(50, 40, 0, 0); // never reset: reset to the new size
        QCOMPARE(empty.width, 50);
        QCOMPARE(empty.height, 40);
    }
};

QTEST_GUILESS_MAIN(TestCanvasResize)
#include "test_canvas_resize.moc"
