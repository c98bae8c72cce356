/*
 * Drives TransformSession against small documents held in memory, with a recording host in place
 * of the main window. A typical test paints known pixels, calls begin() to lift them off the
 * layer, changes the box corners or warp points, then commits or cancels and compares layer
 * images, history entries and the calls the host recorded. The session finds its document through
 * host.doc, which one test swaps to show a different painting. Calls such as rotate, flip and
 * transformAgain also work with nothing open, and then finish in a single step.
 */
#include "settings/app_settings.h"
#include "document/document.h"
#include "document/history/history.h"
#include "document/history/history_entry.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/selection/selection.h"
#include "document/tiles/tiled_canvas.h"
#include "document/history/undo_controller.h"
#include "document/history/document_undo.h"
#include "support/recording_tool_host.h"
#include "support/test_settings.h"
#include "tools/transform_session.h"

#include <QtTest>

#include <memory>

using namespace vesk;

// QTest::addColumn and QFETCH pass values through QVariant, which has to know the vector type. The
// macro must stand at global scope, so it comes before the anonymous namespace.
Q_DECLARE_METATYPE(std::vector<int32_t>)

namespace {

// 96 is three times the tile size of 32, so a block that crosses 32 or 64 touches more than one
// tile.
constexpr int32_t kSize = 96;
constexpr int32_t kTile = 32;

// The count includes the Background that a new Document already holds at index 0, which is why the
// loop starts at 1: makeDocument(3) adds two layers and gives indices 0 to 2.
std::unique_ptr<Document> makeDocument(int layers = 1, int32_t size = kSize, CanvasShape shape = CanvasShape::Rectangle) {
    auto doc = std::make_unique<Document>(size, size, kTile, 0, shape);
    for (int i = 1; i < layers; ++i)
        doc->layers->addLayer("Layer " + std::to_string(i));
    return doc;
}

// A block of colours that differ from pixel to pixel, so moves and turns show in the bytes.
void paintBlock(TiledCanvas& canvas, const Rect& r, uint8_t seed = 0) {
    // Right and bottom are exclusive, so Rect{10, 10, 8, 8} fills 10 to 17 both ways. Red steps by
    // 7, which shares no factor with 256, so it does not repeat within 256 columns. At (10, 10)
    // with seed 1 the bytes are 71, 110 and 21. Different seeds change red and blue, so a mix-up
    // between two layers shows as well.
    for (int32_t y = r.y; y < r.bottom(); ++y)
        for (int32_t x = r.x; x < r.right(); ++x)
            canvas.setPixel(x, y, Colour{float((x * 7 + seed) % 256) / 255.0f, float((y * 11) % 256) / 255.0f,
                                         float((x + y + seed) % 256) / 255.0f, 1.0f});
}

// Hands out the live canvas, not a snapshot: painting through it changes the layer at once and
// adds nothing to the history. The index must exist, as the layer is used without a check.
TiledCanvas& pixelsOf(Document& doc, int index) {
    return *doc.layers->layerAt(index)->pixels;
}

QImage imageOf(Document& doc, int index) {
    return pixelsOf(doc, index).toImage();
}

// Adding the same offset to all four corners is a pure move: sourceRect stays as it was, and the
// difference between the two is what a commit applies. The corners run clockwise from the top
// left, so index 1 is top right and 2 bottom right.
void moveCorners(TransformBox& box, double dx, double dy) {
    for (QPointF& c : box.corners)
        c += QPointF(dx, dy);
}

// The image with every pixel taken from (x - dx, y - dy), transparent where that is outside.
QImage shifted(const QImage& image, int dx, int dy) {
    // A QImage made from a size and format holds uninitialised memory, so it is cleared before the
    // loop, which skips pixels without a source.
    QImage out(image.size(), image.format());
    out.fill(0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // Works backwards from the destination. With dx = 7, column 17 reads column 10, while
            // column 3 would read -4 and stays transparent.
            const int sx = x - dx, sy = y - dy;
            if (sx >= 0 && sy >= 0 && sx < image.width() && sy < image.height())
                out.setPixel(x, y, image.pixel(sx, sy));
        }
    return out;
}

// The least an UndoController needs of a window: one fixed document. It keeps a reference, so the
// Document has to outlive it.
class OneDocumentWindow : public UndoWindow {
public:
    explicit OneDocumentWindow(Document& doc) : doc_(doc) {}
    UndoDocument* currentDocument() override { return &doc_.undoTarget(); }
    // Puts the text record back without drawing the layer again, so a test that undoes a type
    // layer step through this window would still have to call for the pixels.
    void restoreTypeLayerStep(const std::shared_ptr<Layer>& layer, const TextSettings& text) override {
        layer->text = text;
    }

private:
    Document& doc_;
};

// One press of the main window's Undo.
void undoOnce(Document& doc) {
    // The controller works on the window, so the window is declared first and destroyed last. A
    // single onUndo() takes back a whole group of entries, as the multi-layer test shows.
    OneDocumentWindow window(doc);
    UndoController undo(window);
    undo.onUndo();
}

// The order of the members matters. The settings store is in place before the host and session are
// built, and the session takes a reference to the host, so the host must come before it.
// Destruction runs the other way: session, host, document, store.
struct Fixture {
    test::ScopedSettingsStore store;
    std::unique_ptr<Document> doc;
    test::RecordingToolHost host;
    TransformSession session{host};

    explicit Fixture(int layers = 1, int32_t size = kSize, CanvasShape shape = CanvasShape::Rectangle)
        : doc(makeDocument(layers, size, shape)) {
        // The host gets a plain pointer while doc keeps ownership. This runs after the session is
        // constructed, so the document is there from the first call a test makes, but not during
        // construction.
        host.doc = doc.get();
    }
};

} // namespace

// Qt Test calls the private slots one after another. A slot ending in _data fills a table for the
// slot of the same name, which then runs once per row. Tests build their own documents, so none
// depends on what another left behind.
class TestTransformSession : public QObject {
    Q_OBJECT

private slots:
    // --- Targets

    void targets_data() {
        // The column names and types have to match the QFETCH lines in targets(); a mismatch is
        // found only when the test runs.
        QTest::addColumn<std::vector<int32_t>>("picked");
        QTest::addColumn<std::vector<int32_t>>("expected");
        // Stack (bottom up): 0 Background, 1 end marker, 2 A, 3 B locked, 4 folder, 5 C, 6 D,
        // 7 type, 8 fill, 9 adjustment, 10 folder without an end marker; active 6.
        QTest::newRow("fewer than two picked") << std::vector<int32_t>{5} << std::vector<int32_t>{6};
        QTest::newRow("two plain layers, sorted") << std::vector<int32_t>{6, 5} << std::vector<int32_t>{5, 6};
        // Folder 4 covers the layers between itself and the end marker at 1, which are 2 and 3.
        // Layer 3 is locked, so 2 is left, and the folder's own index does not appear in the
        // result.
        QTest::newRow("group stands for its contents") << std::vector<int32_t>{4, 6}
                                                       << std::vector<int32_t>{2, 6};
        // Layer 2 arrives twice, once through folder 4 and once by itself, and 6 is picked twice.
        // Were they kept, the same pixels would be lifted more than once.
        QTest::newRow("duplicates removed") << std::vector<int32_t>{4, 2, 6, 6} << std::vector<int32_t>{2, 6};
        // With 3 dropped only 5 is left, and one layer is not a multi-layer transform. The answer
        // is then the active layer 6, not the 5 that was picked.
        QTest::newRow("locked one leaves one: the edit target") << std::vector<int32_t>{3, 5}
                                                                << std::vector<int32_t>{6};
        QTest::newRow("type, fill and adjustment layers left out")
            << std::vector<int32_t>{7, 8, 9, 5} << std::vector<int32_t>{6};
        // Were everything below an unclosed folder taken as its contents, 2 and 5 would be in the
        // result. The folder adds nothing instead, and 5 alone falls back to the active layer.
        QTest::newRow("folder without end marker is itself only")
            << std::vector<int32_t>{10, 5} << std::vector<int32_t>{6};
        QTest::newRow("indices outside the stack skipped") << std::vector<int32_t>{-1, 99, 2, 5}
                                                           << std::vector<int32_t>{2, 5};
    }
    void targets() {
        QFETCH(std::vector<int32_t>, picked);
        QFETCH(std::vector<int32_t>, expected);
        auto doc = makeDocument(11);
        LayerStack& s = *doc->layers;
        // Groups are stored flat. The end marker lies below the contents and the folder above
        // them, so 1 and 4 enclose 2 and 3.
        s.layerAt(1)->kind = LayerKind::GroupEnd;
        s.layerAt(3)->locked = true;
        s.layerAt(4)->kind = LayerKind::GroupFolder;
        s.layerAt(7)->isText = true;
        s.layerAt(8)->fill.kind = FillKind::Solid;
        s.layerAt(9)->adjustment.type = AdjustmentType::Invert;
        s.layerAt(10)->kind = LayerKind::GroupFolder;
        // Differs from the 5 in the fallback rows, so returning the picked layer by mistake would
        // fail them.
        s.activeIndex = 6;
        QCOMPARE(collectTransformTargets(doc.get(), picked), expected);
    }

    void targetsInQuickMaskOrMaskAreTheEditTarget() {
        auto doc = makeDocument(3);
        doc->layers->activeIndex = 2;
        // From here the quick mask is what gets edited, so it is returned alone even though two
        // ordinary layers are picked.
        doc->enterQuickMask();
        QCOMPARE(collectTransformTargets(doc.get(), {1, 2}), std::vector<int32_t>{kEditTargetQuickMask});
        // No document gives an empty list rather than a fallback target, so callers have to cope
        // with having no target at all.
        QCOMPARE(collectTransformTargets(nullptr, {1, 2}), std::vector<int32_t>{});
    }

    void liquifyBoundsUniteTheTargets() {
        auto doc = makeDocument(3);
        paintBlock(pixelsOf(*doc, 1), Rect{4, 5, 6, 7});
        paintBlock(pixelsOf(*doc, 2), Rect{40, 50, 2, 3});
        // The first block ends at (10, 12) and the second at (42, 53), so their union starts at
        // (4, 5) and is 38 by 48. Indices -3 and 77 are skipped. The extra parentheses keep the
        // commas inside the braces from splitting the macro's arguments.
        QCOMPARE(liquifyTargetBounds(doc.get(), {1, 2, -3, 77}), (Rect{4, 5, 38, 48}));
        // The Background was not painted, and a target without pixels gives an empty rectangle.
        QCOMPARE(liquifyTargetBounds(doc.get(), {0}), Rect{});
    }

    // --- Opening, commit, cancel

    void multiLayerTransformCommitsOneGroup() {
        // 0 Background, 1 end marker, 2 A, 3 folder, 4 B locked, 5 C, 6 folder without end.
        Fixture f(7);
        LayerStack& s = *f.doc->layers;
        s.layerAt(1)->kind = LayerKind::GroupEnd;
        s.layerAt(3)->kind = LayerKind::GroupFolder;
        s.layerAt(4)->locked = true;
        s.layerAt(6)->kind = LayerKind::GroupFolder;
        s.activeIndex = 5;
        paintBlock(pixelsOf(*f.doc, 0), Rect{10, 10, 8, 8}, 1);
        paintBlock(pixelsOf(*f.doc, 2), Rect{12, 14, 8, 8}, 2);
        paintBlock(pixelsOf(*f.doc, 5), Rect{20, 20, 5, 5}, 3);
        const QImage before0 = imageOf(*f.doc, 0), before2 = imageOf(*f.doc, 2), before5 = imageOf(*f.doc, 5);
        // Picked out of order on purpose. Folder 3 brings in layer 2, folder 6 has no end marker
        // and adds nothing, and 4 is locked, which leaves 0, 2 and 5: one primary and two extras.
        f.session.multiTargetLayers = {5, 0, 3, 6, 4};
        QVERIFY(f.session.begin());
        QCOMPARE(f.session.primary.targetId, 0); // the lowest eligible layer
        QCOMPARE(int(f.session.extraStates.size()), 2);
        QCOMPARE(f.host.messages.last(), QStringLiteral("Free Transform - 3 layers"));
        // Every layer is lifted; the box covers their union.
        QCOMPARE(f.session.primary.box.sourceRect, QRectF(10, 10, 15, 15));
        QVERIFY(pixelsOf(*f.doc, 5).opaqueBounds().isEmpty());

        // Only the primary's box is moved; the extra layers must follow it, as the comparisons for
        // 5 and 2 show.
        moveCorners(f.session.primary.box, 7, 3);
        const int before = f.doc->history->undoCount();
        QVERIFY(f.session.commit());
        QCOMPARE(f.doc->history->undoCount(), before + 3);
        const auto& list = f.doc->history->undoList();
        const uint32_t group = list.back()->groupId;
        QVERIFY(group != 0);
        // The subtraction is unsigned and would wrap on a shorter list. The count check above
        // returns from the test on failure, so at least three entries exist here.
        for (size_t i = list.size() - 3; i < list.size(); ++i) {
            QCOMPARE(list[i]->groupId, group);
            QCOMPARE(list[i]->label, std::string("Free Transform"));
        }
        // A move by whole pixels must not resample, so the images are compared exactly.
        QCOMPARE(imageOf(*f.doc, 5), shifted(before5, 7, 3));
        QCOMPARE(imageOf(*f.doc, 2), shifted(before2, 7, 3));
        QCOMPARE(f.host.transformModes, (std::vector<bool>{true, false}));
        QCOMPARE(f.host.strokesCompleted, 1);
        QVERIFY(f.doc->modified);

        // One undo takes back the three entries because they share a group id; the count returns
        // to where it stood before the commit.
        undoOnce(*f.doc);
        QCOMPARE(imageOf(*f.doc, 0), before0);
        QCOMPARE(imageOf(*f.doc, 2), before2);
        QCOMPARE(imageOf(*f.doc, 5), before5);
        QCOMPARE(f.doc->history->undoCount(), before);
    }

    void selectionLiftedThroughFollowsAfterThePixelEntries() {
        Fixture f(2);
        f.doc->layers->activeIndex = 1;
        paintBlock(pixelsOf(*f.doc, 1), Rect{0, 0, 40, 40});
        // The selection lies wholly inside the painted block, so pixels on both sides of its edge
        // can be checked while the transform is open.
        f.doc->selection->fillRect(8, 8, 10, 10, 255);
        const std::vector<uint8_t> maskBefore = f.doc->selection->snapshot();
        QVERIFY(f.session.begin());
        QVERIFY(f.session.primary.liftedThroughSelection);
        QCOMPARE(f.session.primary.box.sourceRect, QRectF(8, 8, 10, 10));
        // Outside the selection the layer keeps its pixels while the transform is open.
        QCOMPARE(qAlpha(imageOf(*f.doc, 1).pixel(30, 30)), 255);
        QCOMPARE(qAlpha(imageOf(*f.doc, 1).pixel(10, 10)), 0);
        moveCorners(f.session.primary.box, 20, 5);
        QVERIFY(f.session.commit());
        const auto& list = f.doc->history->undoList();
        // The selection entry comes after the tile entry, so undo meets it first. Swapping the two
        // would change the order in which mask and pixels are restored.
        QCOMPARE(list.back()->kind, HistoryEntryKind::Selection);
        QCOMPARE(list[list.size() - 2]->kind, HistoryEntryKind::TileStep);
        // The mask moved with the pixels by (20, 5), from (8, 8) to (28, 13), and kept its size.
        QCOMPARE(f.doc->selection->bounds(), (Rect{28, 13, 10, 10}));
        QVERIFY(f.host.selectionChanges > 0);
        QVERIFY(f.doc->selection->snapshot() != maskBefore);
    }

    void cancelRestoresEveryByteAndRecordsNothing() {
        Fixture f(3);
        f.doc->layers->activeIndex = 1;
        paintBlock(pixelsOf(*f.doc, 1), Rect{3, 4, 30, 20});
        paintBlock(pixelsOf(*f.doc, 2), Rect{50, 40, 30, 30}, 9);
        f.session.multiTargetLayers = {1, 2};
        const QImage before1 = imageOf(*f.doc, 1), before2 = imageOf(*f.doc, 2);
        const size_t tiles1 = pixelsOf(*f.doc, 1).tiles().size();
        const int count = f.doc->history->undoCount();
        QVERIFY(f.session.begin());
        QCOMPARE(int(f.session.extraStates.size()), 1);
        // Move, quarter turn and warp are all applied before cancelling, because each changes
        // session state that must not reach the layers.
        moveCorners(f.session.primary.box, 33, -10);
        f.session.rotate(1);
        f.session.primary.warp.points[5] += QPointF(0.2, 0.1);
        f.session.cancel();
        QVERIFY(!f.session.isOpen());
        QVERIFY(f.session.extraStates.empty());
        QCOMPARE(imageOf(*f.doc, 1), before1);
        QCOMPARE(imageOf(*f.doc, 2), before2);
        // The block spans columns 3 to 32 and so crosses a tile border. Blank tiles left behind
        // would not show in the image comparison, but they would change this count.
        QCOMPARE(pixelsOf(*f.doc, 1).tiles().size(), tiles1);
        QCOMPARE(f.doc->history->undoCount(), count);
        QCOMPARE(f.doc->stats.transforms, uint64_t(0));
        QCOMPARE(f.host.strokesCompleted, 0);
        QCOMPARE(f.host.transformModes, (std::vector<bool>{true, false}));
    }

    void refusalsOpenNothing_data() {
        // The setup string picks a branch in the test below. An empty message means that the
        // refusal is silent.
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("message");
        QTest::newRow("locked layer") << "locked" << QString();
        QTest::newRow("empty layer") << "empty" << QString();
        QTest::newRow("time is up") << "timeUp" << QString();
        QTest::newRow("type layer") << "type" << QStringLiteral("Can't transform a type or fill layer.");
        QTest::newRow("fill layer") << "fill" << QStringLiteral("Can't transform a type or fill layer.");
    }
    void refusalsOpenNothing() {
        QFETCH(QString, setup);
        QFETCH(QString, message);
        Fixture f(2);
        f.doc->layers->activeIndex = 1;
        Layer& layer = *f.doc->layers->layerAt(1);
        if (setup != "empty")
            paintBlock(*layer.pixels, Rect{2, 2, 10, 10});
        if (setup == "locked")
            layer.locked = true;
        else if (setup == "type")
            layer.isText = true;
        else if (setup == "fill")
            layer.fill.kind = FillKind::Solid;
        else if (setup == "timeUp") {
            f.doc->limits.limitTime = true;
            f.doc->limits.timeLimitSeconds = 1;
            // The start lies 100,000 seconds before the clock's zero, so the limit of one second
            // has run out at any clock reading from zero up.
            f.doc->limits.timerStartMs = -100000000;
        }
        const QImage before = layer.pixels->toImage();
        QVERIFY(!f.session.begin());
        QVERIFY(!f.session.isOpen());
        // The host must not hear of a transform that did not open, or it would switch its
        // interface into transform mode with nothing to end it.
        QVERIFY(f.host.transformModes.empty());
        QCOMPARE(layer.pixels->toImage(), before);
        // last() on an empty list is not allowed, so the case without messages is turned into an
        // empty string first.
        QCOMPARE(f.host.messages.isEmpty() ? QString() : f.host.messages.last(), message);
    }

    void resultTooLargeKeepsTheTransformOpen_data() {
        QTest::addColumn<bool>("warped");
        QTest::newRow("plain") << false;
        QTest::newRow("warped") << true;
    }
    void resultTooLargeKeepsTheTransformOpen() {
        QFETCH(bool, warped);
        // The working area of a 12000 px canvas is 36000 px a side: past what one render makes.
        Fixture f(1, 12000);
        paintBlock(pixelsOf(*f.doc, 0), Rect{0, 0, 16, 16});
        // Only the corner that holds the block is copied. A full image of 12000 by 12000 pixels at
        // 4 bytes each would take 576 MB.
        const QImage before = pixelsOf(*f.doc, 0).copyRectToImage(Rect{0, 0, 64, 64});
        QVERIFY(f.session.begin());
        if (warped)
            f.session.primary.warp.points[9] += QPointF(0.05, 0);
        // Taken after the lift, so it shows the layer with its hole. A refused commit has to leave
        // exactly this state, while the cancel at the end has to bring back the earlier one.
        const QImage lifted = pixelsOf(*f.doc, 0).copyRectToImage(Rect{0, 0, 64, 64});
        // The box is 50000 px a side and reaches past the working area in every direction, so
        // clipping to that area does not make the result small enough.
        f.session.primary.box.corners = {QPointF(-20000, -20000), QPointF(30000, -20000), QPointF(30000, 30000),
                                         QPointF(-20000, 30000)};
        const int count = f.doc->history->undoCount();
        QVERIFY(!f.session.commit());
        QVERIFY(f.session.isOpen());
        QCOMPARE(f.doc->history->undoCount(), count);
        QCOMPARE(f.host.messages.last(), QStringLiteral("The transformed result is too large to place."));
        QCOMPARE(pixelsOf(*f.doc, 0).copyRectToImage(Rect{0, 0, 64, 64}), lifted);
        QCOMPARE(f.doc->stats.transforms, uint64_t(0));
        f.session.cancel();
        QCOMPARE(pixelsOf(*f.doc, 0).copyRectToImage(Rect{0, 0, 64, 64}), before);
    }

    void warpedCommitIsLabelledWarp() {
        Fixture f;
        paintBlock(pixelsOf(*f.doc, 0), Rect{10, 10, 30, 30});
        QVERIFY(f.session.begin());
        // Shifting one warp point is enough to make the commit a warp; the box itself is
        // untouched.
        f.session.primary.warp.points[5] += QPointF(0.1, 0.1);
        QVERIFY(f.session.commit());
        QCOMPARE(f.doc->history->undoList().back()->label, std::string("Warp"));
        // A warp is not repeated.
        QVERIFY(!f.session.repeat.available());
    }

    // --- One-shot transforms and Transform Again

    void rotateWithNothingOpenTurnsAboutTheBoundsCentre() {
        Fixture f;
        const Rect block{20, 30, 10, 4};
        paintBlock(pixelsOf(*f.doc, 0), block);
        const QImage start = imageOf(*f.doc, 0);
        // No begin() came before, so this call lifts, turns and commits by itself, and isOpen() is
        // false afterwards.
        f.session.rotate(1);
        QVERIFY(!f.session.isOpen());
        QCOMPARE(f.doc->history->undoList().back()->label, std::string("Rotate 90 CW"));
        // Centre (25, 32): the 10 x 4 block becomes 4 x 10 about it.
        QCOMPARE(pixelsOf(*f.doc, 0).opaqueBounds(), (Rect{23, 27, 4, 10}));
        const QImage once = imageOf(*f.doc, 0);
        // Top-left of the block lands at the top-right of the turned block.
        QCOMPARE(once.pixel(26, 27), start.pixel(20, 30));
        // The host hears that a repeat is available.
        QCOMPARE(f.host.repeatStates.back(), true);
        // The second turn is again about the centre of the bounds, so the 4 x 10 block becomes 10
        // x 4 in its first place. The pixel from the top left, (20, 30), is now at the bottom
        // right, (29, 33).
        f.session.transformAgain();
        QCOMPARE(f.doc->history->undoList().back()->label, std::string("Rotate 90 CW"));
        QCOMPARE(pixelsOf(*f.doc, 0).opaqueBounds(), block);
        // Two quarter turns: the block upside down.
        QCOMPARE(imageOf(*f.doc, 0).pixel(29, 33), start.pixel(20, 30));
    }

    void committedMoveRepeatsOnAnotherLayer() {
        Fixture f(2);
        paintBlock(pixelsOf(*f.doc, 0), Rect{5, 5, 8, 8});
        paintBlock(pixelsOf(*f.doc, 1), Rect{40, 40, 6, 6}, 4);
        f.doc->layers->activeIndex = 0;
        QVERIFY(f.session.begin());
        moveCorners(f.session.primary.box, 10, 0);
        QVERIFY(f.session.commit());
        QCOMPARE(f.session.repeat.kind, uint8_t(TransformRepeat::Matrix));
        QCOMPARE(f.session.repeat.label, QStringLiteral("Free Transform"));
        // The repeat record is not tied to the layer it came from. It holds the movement and not
        // the destination, so the block at x = 40 goes to 50 and not to 15.
        f.doc->layers->activeIndex = 1;
        const QImage other = imageOf(*f.doc, 1);
        f.session.transformAgain();
        // A repeated matrix gets a label of its own, whereas a repeated quarter turn keeps "Rotate
        // 90 CW".
        QCOMPARE(f.doc->history->undoList().back()->label, std::string("Transform Again"));
        QCOMPARE(imageOf(*f.doc, 1), shifted(other, 10, 0));
    }

    void transformAgainOnAnOpenTransformMovesTheBox() {
        Fixture f;
        paintBlock(pixelsOf(*f.doc, 0), Rect{5, 5, 8, 8});
        f.session.flip(true); // a one-shot flip is the repeat record now
        QCOMPARE(f.session.repeat.kind, uint8_t(TransformRepeat::FlipHorizontal));
        QVERIFY(f.session.begin());
        // A copy, since the box is about to change under the session.
        const auto corners = f.session.primary.box.corners;
        const int count = f.doc->history->undoCount();
        f.session.transformAgain();
        QVERIFY(f.session.isOpen());
        QCOMPARE(f.doc->history->undoCount(), count);
        // A horizontal flip swaps left and right, so corner 0 goes from (5, 5) to where corner 1
        // was, at (13, 5). The change stays in the box and the history count does not move.
        QCOMPARE(f.session.primary.box.corners[0], corners[1]);
    }

    void oneShotFlipOnGeneratedLayerDoesNothing_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("fill") << 0;
        QTest::newRow("type") << 1;
        QTest::newRow("adjustment") << 2;
    }
    void oneShotFlipOnGeneratedLayerDoesNothing() {
        QFETCH(int, kind);
        Fixture f(2);
        f.doc->layers->activeIndex = 1;
        Layer& layer = *f.doc->layers->layerAt(1);
        // The colours are not symmetric, so a flip or a half turn that did go through would show
        // in the bytes.
        paintBlock(*layer.pixels, Rect{2, 2, 10, 6});
        if (kind == 0)
            layer.fill.kind = FillKind::Solid;
        else if (kind == 1)
            layer.isText = true;
        else
            layer.adjustment.type = AdjustmentType::Invert;
        const QImage before = layer.pixels->toImage();
        f.session.flip(true);
        f.session.rotate(2);
        QCOMPARE(layer.pixels->toImage(), before);
        // Painting straight onto the canvas records nothing, so any entry here would come from the
        // flip or the turn.
        QCOMPARE(f.doc->history->undoCount(), 0);
        QVERIFY(!f.session.repeat.available());
    }

    // --- Paste into the quick mask

    void pasteForcesAsMaskUntilTheEnd_data() {
        QTest::addColumn<bool>("commit");
        QTest::newRow("commit") << true;
        QTest::newRow("cancel") << false;
    }
    void pasteForcesAsMaskUntilTheEnd() {
        QFETCH(bool, commit);
        Fixture f;
        f.doc->enterQuickMask();
        AppSettings& settings = f.host.settings();
        // Switched off first, so that the paste has to force it on and the end of the session has
        // to put the old value back.
        settings.setQuickMaskTransformAsMask(false);
        QImage picture(8, 8, QImage::Format_RGBA8888);
        picture.fill(QColor(255, 255, 255));
        QVERIFY(f.session.pasteIntoQuickMask(picture, 4, 4));
        QVERIFY(f.session.quickMaskFloatActive);
        QVERIFY(settings.quickMaskTransformAsMask());
        QVERIFY(!f.session.quickMaskFloatImage.isNull());
        QCOMPARE(f.host.floatBlendStates.back(), std::make_pair(true, 0));
        // Both arms of the conditional must have the same type, so the bool from commit() is cast
        // to void to match cancel().
        commit ? void(f.session.commit()) : f.session.cancel();
        QVERIFY(!settings.quickMaskTransformAsMask());
        QCOMPARE(f.host.floatBlendStates.back(), std::make_pair(false, 0));
    }

    void warpedPasteKeepsItsLabel() {
        Fixture f;
        f.doc->enterQuickMask();
        QImage picture(8, 8, QImage::Format_RGBA8888);
        picture.fill(QColor(255, 255, 255));
        QVERIFY(f.session.pasteIntoQuickMask(picture, 10, 10));
        // A warp would name an ordinary commit "Warp"; a paste keeps the label it started with.
        f.session.primary.warp.points[5] += QPointF(0.1, 0.0);
        QVERIFY(f.session.commit());
        QCOMPARE(f.doc->history->undoList().back()->label, std::string("Paste into Quick Mask"));
    }

    void pasteRefusedOutsideQuickMask() {
        Fixture f;
        QImage picture(4, 4, QImage::Format_RGBA8888);
        picture.fill(Qt::white);
        QVERIFY(!f.session.pasteIntoQuickMask(picture, 0, 0));
        f.doc->enterQuickMask();
        // In quick mask mode the remaining reason to refuse is the null image.
        QVERIFY(!f.session.pasteIntoQuickMask(QImage(), 0, 0));
        QVERIFY(!f.session.isOpen());
    }

    void quickMaskCommitLeavesTheSelection() {
        Fixture f;
        f.doc->enterQuickMask();
        // One byte per pixel, all zero, so that the square painted next is the only coverage.
        f.doc->setQuickMaskCoverage(std::vector<uint8_t>(size_t(kSize * kSize), 0));
        for (int32_t y = 10; y < 30; ++y)
            for (int32_t x = 10; x < 30; ++x)
                f.doc->quickMaskCanvas->setPixel(x, y, Colour{1, 1, 1, 1});
        // Overlaps the painted square, so a commit that treated the selection as it does for a
        // layer would move it by (9, 9) and change the snapshot.
        f.doc->selection->fillRect(12, 12, 6, 6, 255);
        const std::vector<uint8_t> mask = f.doc->selection->snapshot();
        QVERIFY(f.session.begin());
        QCOMPARE(f.session.primary.targetId, kEditTargetQuickMask);
        moveCorners(f.session.primary.box, 9, 9);
        QVERIFY(f.session.commit());
        QCOMPARE(f.doc->selection->snapshot(), mask);
        QCOMPARE(f.doc->history->undoList().back()->kind, HistoryEntryKind::TileStep);
    }

    // --- Warp mode

    void warpRefusedInQuickMask() {
        Fixture f;
        f.doc->enterQuickMask();
        for (int32_t y = 10; y < 30; ++y)
            for (int32_t x = 10; x < 30; ++x)
                f.doc->quickMaskCanvas->setPixel(x, y, Colour{1, 1, 1, 1});
        f.session.setWarpMode(true);
        QVERIFY(f.session.isOpen()); // the transform opened, the warp did not
        QVERIFY(!f.session.warpMode());
        QCOMPARE(f.host.messages.last(), QStringLiteral("Warp isn't available while editing a quick mask"));
        // The refusal is still announced, so that a warp button already pressed in the interface
        // can spring back.
        QCOMPARE(f.host.warpModes, std::vector<bool>{false});
    }

    void warpModeOpensATransformAndAnnouncesStrength() {
        Fixture f;
        paintBlock(pixelsOf(*f.doc, 0), Rect{10, 10, 20, 20});
        f.session.setWarpMode(true);
        QVERIFY(f.session.warpMode());
        QCOMPARE(f.host.warpModes, std::vector<bool>{true});
        // The host is told percent, while warp.strength holds a fraction: 40 is stored as 0.4.
        QCOMPARE(f.host.warpStates, std::vector<double>{100.0});
        QCOMPARE(int(f.session.warpHandlesInCanvas().size()), 16);
        // Handles sit on the box in canvas pixels.
        QCOMPARE(f.session.warpHandlesInCanvas().front().canvas, QPointF(10, 10));
        f.session.setWarpStrength(40);
        QCOMPARE(f.session.primary.warp.strength, 0.4);
        // Reset also returns the strength to full, so a lowered strength does not carry over into
        // the next warp.
        f.session.resetWarp();
        QCOMPARE(f.host.warpStates.back(), 100.0);
        QCOMPARE(f.session.primary.warp.strength, 1.0);
        f.session.cancel();
        QCOMPARE(f.host.warpModes.back(), false);
        QVERIFY(f.session.warpHandlesInCanvas().empty());
    }

    void warpAtStrengthZeroCommitsThePlainBox() {
        // Builds a fresh document for each run, so the two differ in nothing but the warp steps.
        // The half-pixel move forces resampling, which makes equal bytes a stricter test than a
        // whole-pixel move would.
        const auto run = [](bool warp) {
            Fixture f;
            paintBlock(pixelsOf(*f.doc, 0), Rect{10, 10, 20, 20});
            f.session.begin();
            f.session.primary.box.rotateQuarterTurns(1);
            moveCorners(f.session.primary.box, 3.5, 2.0);
            if (warp) {
                f.session.setWarpMode(true);
                f.session.primary.warp.points[5] += QPointF(0.3, 0.2);
                f.session.setWarpStrength(0);
            }
            f.session.commit();
            // make_pair copies the label, which matters because the fixture and its history are
            // destroyed on return.
            return std::make_pair(imageOf(*f.doc, 0), f.doc->history->undoList().back()->label);
        };
        const auto plain = run(false);
        const auto warped = run(true);
        QCOMPARE(warped.first, plain.first);
        QCOMPARE(warped.second, std::string("Free Transform"));
    }

    void warpDragThroughThePointer() {
        Fixture f;
        paintBlock(pixelsOf(*f.doc, 0), Rect{10, 10, 30, 30});
        f.session.setWarpMode(true);
        // The top-left corner handle follows the pointer.
        f.session.press(QPointF(11, 11));
        // The press was one pixel right of and below the corner at (10, 10). That grab offset is
        // kept, so a pointer at (5, 8) puts the corner at (4, 7).
        f.session.move(QPointF(5, 8));
        f.session.release(QPointF(5, 8));
        QVERIFY(f.session.primary.hasWarp());
        // evaluate(0, 0) gives the warped top-left corner in the box's own coordinates; the
        // transform carries it to canvas pixels.
        const QPointF tl = f.session.primary.toQTransform().map(f.session.primary.warp.evaluate(0, 0));
        QVERIFY(qAbs(tl.x() - 4) < 1e-6 && qAbs(tl.y() - 7) < 1e-6);
        // The box itself did not move.
        QCOMPARE(f.session.primary.box.corners[0], QPointF(10, 10));
    }

    // --- Pointer and keys

    void pointerDragsMoveTheBoxAndReleaseNeverCommits() {
        Fixture f;
        paintBlock(pixelsOf(*f.doc, 0), Rect{10, 10, 40, 40});
        QVERIFY(f.session.begin());
        // Inside, more than 9 px from the pivot and every handle.
        f.session.press(QPointF(18, 40));
        // The drag is (10, 5), so corner 0 goes from (10, 10) to (20, 15). The nudge then takes
        // corner 2 from (60, 55) to (50, 56).
        f.session.move(QPointF(28, 45));
        f.session.release(QPointF(28, 45));
        QVERIFY(f.session.isOpen());
        QCOMPARE(f.session.primary.box.corners[0], QPointF(20, 15));
        f.session.nudge(-10, 1);
        QCOMPARE(f.session.primary.box.corners[2], QPointF(50, 56));
    }

    void altHoversThePivotOffTheHandles() {
        Fixture f;
        paintBlock(pixelsOf(*f.doc, 0), Rect{10, 10, 40, 40});
        QVERIFY(f.session.begin());
        f.session.move(QPointF(20, 40));
        QVERIFY(!f.session.hoversPivot);
        f.host.mods = Qt::AltModifier;
        // A modifier can change without the pointer moving, so the hover is worked out again from
        // the last position. (20, 40) is about 14 px from the pivot, which is why it takes Alt to
        // pick it there.
        f.session.updateHoverHandle();
        QVERIFY(f.session.hoversPivot);
        f.host.mods = Qt::NoModifier;
        f.session.updateHoverHandle();
        QVERIFY(!f.session.hoversPivot);
        f.session.move(QPointF(31, 29)); // within 9 px of the pivot at (30, 30)
        QVERIFY(f.session.hoversPivot);
    }

    // --- The transform stays with the canvas it was opened on

    // A layer added below while the transform is open moves its target up the stack: the
    // commit follows the layer, not its old index, and undo puts that same layer back.
    void commitFollowsItsLayerAcrossAStackChange() {
        Fixture f(2);
        f.doc->layers->activeIndex = 1;
        paintBlock(pixelsOf(*f.doc, 1), Rect{10, 10, 12, 12}, 4);
        const QImage before = imageOf(*f.doc, 1);
        // Holding the layer itself gives the test an identity that survives the change of index.
        const LayerPtr own = f.doc->layers->layerAt(1);
        QVERIFY(f.session.begin());
        moveCorners(f.session.primary.box, 6, 0);
        f.doc->layers->insertLayer(0, "below");
        QCOMPARE(f.doc->layers->indexOf(own.get()), 2);
        QVERIFY(f.session.commit());
        QCOMPARE(own->pixels->toImage(), shifted(before, 6, 0));
        QVERIFY(f.doc->layers->layerAt(0)->pixels->opaqueBounds().isEmpty());
        QVERIFY(f.doc->layers->layerAt(1)->pixels->opaqueBounds().isEmpty());
        // The entry records the index at the time of the commit. The index from begin() would
        // point undo at the old Background.
        QCOMPARE(f.doc->history->undoList().back()->target, 2);
        undoOnce(*f.doc);
        QCOMPARE(own->pixels->toImage(), before);
    }

    // Shown another painting, the transform writes into neither: commit and cancel are
    // refused there, and back on its own painting the cancel restores it exactly.
    void anotherPaintingIsNeverWrittenInto() {
        Fixture f(2);
        f.doc->layers->activeIndex = 1;
        paintBlock(pixelsOf(*f.doc, 1), Rect{10, 10, 12, 12}, 5);
        const QImage before = imageOf(*f.doc, 1);
        auto other = makeDocument(2);
        paintBlock(pixelsOf(*other, 1), Rect{40, 40, 20, 20}, 6);
        const QImage otherBefore = imageOf(*other, 1);
        QVERIFY(f.session.begin());
        moveCorners(f.session.primary.box, 6, 0);
        const QImage lifted = imageOf(*f.doc, 1);
        // Stands for the user switching to another painting while the transform is still open.
        f.host.doc = other.get();
        QVERIFY(!f.session.commit());
        QVERIFY(f.session.isOpen());
        // cancel() has no result to check, so the refusal shows in the session staying open and
        // the first painting keeping its hole.
        f.session.cancel();
        QVERIFY(f.session.isOpen());
        QCOMPARE(imageOf(*other, 1), otherBefore);
        QCOMPARE(other->history->undoCount(), 0);
        QCOMPARE(imageOf(*f.doc, 1), lifted);
        f.host.doc = f.doc.get();
        f.session.cancel();
        QVERIFY(!f.session.isOpen());
        QCOMPARE(imageOf(*f.doc, 1), before);
    }
};

// These tests need images but no fonts or windows, so a core application without a GUI is enough.
QTEST_GUILESS_MAIN(TestTransformSession)
#include "test_transform_session.moc"
