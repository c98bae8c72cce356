/*
 * Paints strokes through Document and BrushEngine and checks what they leave behind: tile bytes,
 * undo entries, counters and the stroke buffer. A stroke either lands its dabs straight on the
 * edit target or gathers them in a buffer that is merged at commit, and one table test pins that
 * choice without a document. The other tests build a fresh document and engine, prepare layers or
 * settings, send tablet samples, mostly through the harness's paintStroke, and compare tile
 * snapshots from before and after. Undo and redo run through an UndoController on a one-document
 * window, and cancelling is paintStroke with false as its last argument.
 */
#include <QTest>

#include "brush/brush_engine.h"
#include "brush/stroke_pass_plan.h"
#include "brush/texture_asset.h"
#include "document/tiles/tile_buffer_pool.h"
#include "stroke_harness.h"

#include <cmath>
#include <functional>
#include <memory>
#include <set>

using namespace vesk;
using test::ExactTiles;
using test::exactTiles;
using test::paintStroke;
using test::recordedPenStroke;
using test::sampleAt;

namespace {

// The canvas is not a whole number of tiles: 200 x 160 at 64 px gives 4 columns and 3 rows, the
// last column covering 8 px of canvas and the last row 32. Tile numbers expected further down
// follow from these sizes.
constexpr int32_t kW = 200;
constexpr int32_t kH = 160;
constexpr int32_t kTile = 64;

std::unique_ptr<Document> makeDocument() {
    return std::make_unique<Document>(kW, kH, kTile, uint8_t(TileFormat::Rgba8), CanvasShape::Rectangle);
}

// The seed is fixed so that each run paints the same dabs. With pressureSize off the radius stays
// at 8 px whatever the pen pressure, and the tests work out which pixels and tiles a stroke
// reaches from that radius.
std::unique_ptr<BrushEngine> makeEngine() {
    auto e = std::make_unique<BrushEngine>(1234u);
    e->settings.size = 16.0f;
    e->settings.spacing = 0.1f;
    e->settings.pressureSize = false;
    e->colour = Colour{0.8f, 0.1f, 0.1f, 1.0f};
    e->foregroundColour = e->colour;
    return e;
}

// Writes straight to the canvas, outside any stroke, so it serves to lay a ground before the
// snapshot is taken. It does no clipping itself; the rectangles passed in lie within the canvas.
void fillRect(TiledCanvas& canvas, int x0, int y0, int w, int h, Colour c) {
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x)
            canvas.setPixel(x, y, c);
}

std::shared_ptr<TextureAsset> stripes() {
    auto t = std::make_shared<TextureAsset>();
    t->width = 8;
    t->height = 8;
    t->greyPixels.resize(64);
    // i % 8 is the column, so columns 0 to 3 are bright and 4 to 7 dark in every row: i = 13 is
    // column 5 and gets 40. The pattern depends on x alone, so a horizontal stroke crosses both
    // values.
    for (int i = 0; i < 64; ++i)
        t->greyPixels[size_t(i)] = (i % 8) < 4 ? 255 : 40;
    return t;
}

// One kind of stroke: how the document and the brush are set up before it.
struct StrokeKind {
    const char* name;
    // Runs before the edit target is looked up and before the first snapshot, because some kinds
    // switch the target to a mask and others paint a ground that must count as the state before
    // the stroke.
    std::function<void(Document&, BrushEngine&)> setUp;
};

// The list is built on the first call and lives until the program ends, so indexes and names taken
// from it stay valid. Test rows carry an index into it: a new entry is automatically tested for
// undo, redo and cancel. Each kind has to change at least one byte of its target, or the tests
// that use it fail.
const std::vector<StrokeKind>& strokeKinds() {
    static const std::vector<StrokeKind> kinds = {
        {"plain opaque", [](Document&, BrushEngine&) {}},
        {"low opacity", [](Document&, BrushEngine& e) { e.settings.opacity = 0.5f; }},
        {"pressure opacity", [](Document&, BrushEngine& e) { e.settings.pressureOpacity = true; }},
        {"eraser direct over paint",
         [](Document& d, BrushEngine& e) {
             // The band covers y 40 to 119, around the recorded stroke at y = 80. An eraser over
             // an empty layer changes nothing, so without this ground there would be no change to
             // undo.
             fillRect(*d.layers->activeLayer()->pixels, 0, 40, 200, 80, Colour{0.1f, 0.3f, 0.9f, 1.0f});
             e.eraseMode = true;
         }},
        {"eraser buffered",
         [](Document& d, BrushEngine& e) {
             fillRect(*d.layers->activeLayer()->pixels, 0, 40, 200, 80, Colour{0.1f, 0.3f, 0.9f, 1.0f});
             e.eraseMode = true;
             // An opacity below the full-strength cut sends the eraser through the buffer; the
             // kind before it erases the layer directly.
             e.settings.opacity = 0.6f;
         }},
        {"wet edges",
         [](Document&, BrushEngine& e) {
             e.settings.wetEdges = true;
             e.settings.wetFill = 0.3f;
         }},
        {"texture pass",
         [](Document&, BrushEngine& e) {
             e.settings.texture.enabled = true;
             e.settings.texture.asset = stripes();
             e.settings.texture.eachTip = false;
             e.settings.texture.start = TextureStart::Canvas;
         }},
        {"second tip",
         [](Document&, BrushEngine& e) {
             e.settings.dual.enabled = true;
             e.settings.dual.size = 6.0f;
             e.settings.dual.scaleWithBrush = false;
             e.settings.dual.spacing = 1.5f;
         }},
        {"stroke blend multiply",
         [](Document& d, BrushEngine& e) {
             // Gives the multiply something to act on, since the layer starts without tiles.
             fillRect(*d.layers->activeLayer()->pixels, 0, 40, 200, 80, Colour{0.9f, 0.9f, 0.2f, 1.0f});
             e.settings.strokeBlendMode = uint8_t(BlendMode::Multiply);
         }},
        {"pickup direct",
         [](Document& d, BrushEngine& e) {
             // Paint ends at x = 99 while the stroke goes on to about x = 180, so the brush picks
             // up colour on the first part and runs over bare canvas on the rest. The blending
             // value below makes this a direct stroke.
             fillRect(*d.layers->activeLayer()->pixels, 0, 40, 100, 80, Colour{0.1f, 0.9f, 0.2f, 1.0f});
             e.settings.blending = 0.6f;
         }},
        {"layer mask",
         [](Document& d, BrushEngine& e) {
             // Creating the mask also makes it the edit target. A missing mask tile counts as
             // white, so the stroke is black to be sure of a visible change, and its opacity of
             // 0.7 takes the buffered way that an opaque mask stroke would not.
             d.layers->activeLayer()->ensureMask();
             e.colour = Colour{0.0f, 0.0f, 0.0f, 1.0f};
             e.settings.opacity = 0.7f;
         }},
        {"quick mask",
         [](Document& d, BrushEngine& e) {
             d.enterQuickMask();
             e.settings.opacity = 0.8f;
         }},
        {"alpha lock",
         [](Document& d, BrushEngine&) {
             // A locked layer without paint cannot change, so the ground is needed. It stops at x
             // = 99, which leaves the second half of the stroke over pixels whose alpha must stay
             // 0.
             fillRect(*d.layers->activeLayer()->pixels, 0, 40, 100, 80, Colour{0.1f, 0.3f, 0.9f, 1.0f});
             d.layers->activeLayer()->alphaLock = true;
         }},
        {"selection", [](Document& d, BrushEngine&) { d.selection->fillRect(0, 0, 90, 160, 255); }},
        {"wrap-around", [](Document& d, BrushEngine&) { d.wrapAround = true; }},
    };
    return kinds;
}

// Resolves the current edit target, so it has to be called after any set-up that switches to a
// mask. The document must have an editable canvas: Q_ASSERT checks this in debug builds only. The
// canvas still belongs to the document.
TiledCanvas& targetOf(Document& doc) {
    TiledCanvas* c = doc.editTarget(doc.editTargetId());
    Q_ASSERT(c);
    return *c;
}

// Rounds rather than truncates, so that a byte which became a float comes back as itself: 200 /
// 255 * 255 may land just under 200, and a plain cast would then give 199.
uint8_t alphaAt(const TiledCanvas& c, int x, int y) {
    return uint8_t(std::lround(c.pixelAt(x, y).a * 255.0f));
}

} // namespace

// A slot whose name ends in _data supplies the rows for the slot without that ending. Each QFETCH
// must name a column and use the very type it was added with, or Qt Test aborts the run.
class TestDocumentStroke : public QObject {
    Q_OBJECT

private slots:
    void decisionTable_data();
    void decisionTable();
    void documentFollowsDecision_data();
    void documentFollowsDecision();
    void fiftySamplesOneEntry();
    void undoRecordsExactlyChangedTiles_data();
    void undoRecordsExactlyChangedTiles();
    void undoRedoRestoresTiles_data();
    void undoRedoRestoresTiles();
    void beforeImagesFromPooledBuffers_data();
    void beforeImagesFromPooledBuffers();
    void cancelLeavesImage_data();
    void cancelLeavesImage();
    void quickMaskWritesGrey();
    void unchangedStrokePushesNothing_data();
    void unchangedStrokePushesNothing();
    void layerMaskStartsWhite();
    void alphaLockHolds_data();
    void alphaLockHolds();
    void wrapAroundTouchesOppositeEdge();
    void selectionBoundsStroke();
    void cloneReadsAllLayers();
    void noEditCanvasNoStroke();
    void lastStrokeKeepsBuffer();
    void bufferFollowsDocumentSize();
    void passesShapeCommittedStroke();
};

// Values are streamed in the order in which the columns are added, so a new column needs a value
// at the same place in every row. Neighbouring rows mostly differ in one setting, to show which
// one tips the decision.
void TestDocumentStroke::decisionTable_data() {
    QTest::addColumn<int>("target"); // 0 pixels, 1 mask, 2 quick mask, 3 generated layer, 4 no layer
    QTest::addColumn<bool>("eraser");
    QTest::addColumn<float>("opacity");
    QTest::addColumn<float>("blending");
    QTest::addColumn<bool>("cloneStamp");
    QTest::addColumn<bool>("selection");
    QTest::addColumn<bool>("pressureOpacity");
    QTest::addColumn<bool>("wetEdges");
    QTest::addColumn<int>("strokeBlend");
    QTest::addColumn<bool>("buffered");

    // An ordinary brush stroke on layer pixels is buffered even at full opacity, whereas the
    // eraser in the next row goes direct with the same settings.
    QTest::newRow("pixels plain opaque")
        << 0 << false << 1.0f << 0.0f << false << false << false << false << 0 << true;
    QTest::newRow("pixels eraser opaque")
        << 0 << true << 1.0f << 0.0f << false << false << false << false << 0 << false;
    // This row and the next bracket the cut for full opacity: 0.995 still needs the buffer, 0.996
    // already counts as full. Moving the threshold past either value breaks one of them.
    QTest::newRow("pixels eraser 0.995")
        << 0 << true << 0.995f << 0.0f << false << false << false << false << 0 << true;
    QTest::newRow("pixels eraser 0.996 counts as full")
        << 0 << true << 0.996f << 0.0f << false << false << false << false << 0 << false;
    QTest::newRow("pixels pickup opaque")
        << 0 << false << 1.0f << 0.5f << false << false << false << false << 0 << false;
    // On layer pixels a selection does not force a buffer, neither here nor for the eraser below.
    // On a mask it does, as the row for a mask with a selection shows.
    QTest::newRow("pixels pickup with selection")
        << 0 << false << 1.0f << 0.5f << false << true << false << false << 0 << false;
    QTest::newRow("pixels eraser with selection")
        << 0 << true << 1.0f << 0.0f << false << true << false << false << 0 << false;
    // Pickup and the opaque eraser lose the direct way as soon as something must act on the stroke
    // as a whole: pressure opacity here, wet edges and a stroke blend mode in the two rows that
    // follow.
    QTest::newRow("pixels pickup pressure opacity")
        << 0 << false << 1.0f << 0.5f << false << false << true << false << 0 << true;
    QTest::newRow("pixels eraser wet edges")
        << 0 << true << 1.0f << 0.0f << false << false << false << true << 0 << true;
    QTest::newRow("pixels eraser stroke blend")
        << 0 << true << 1.0f << 0.0f << false << false << false << false << 2 << true;
    QTest::newRow("mask plain opaque")
        << 1 << false << 1.0f << 0.0f << false << false << false << false << 0 << false;
    QTest::newRow("mask low opacity")
        << 1 << false << 0.5f << 0.0f << false << false << false << false << 0 << true;
    // On a mask, low opacity alone asks for a buffer, but the eraser here and the clone stamp
    // below stay direct at the same 0.5. The quick mask eraser further down follows the same rule.
    QTest::newRow("mask eraser low opacity")
        << 1 << true << 0.5f << 0.0f << false << false << false << false << 0 << false;
    QTest::newRow("mask clone low opacity")
        << 1 << false << 0.5f << 0.0f << true << false << false << false << 0 << false;
    QTest::newRow("mask selection") << 1 << false << 1.0f << 0.0f << false << true << false << false << 0
                                    << true;
    // A stroke blend mode has no effect on a mask, so it must not cause buffering there, although
    // it does for the pixel eraser above.
    QTest::newRow("mask stroke blend only")
        << 1 << false << 1.0f << 0.0f << false << false << false << false << 2 << false;
    QTest::newRow("quick mask plain opaque")
        << 2 << false << 1.0f << 0.0f << false << false << false << false << 0 << false;
    QTest::newRow("quick mask wet edges")
        << 2 << false << 1.0f << 0.0f << false << false << false << true << 0 << true;
    QTest::newRow("quick mask eraser low")
        << 2 << true << 0.5f << 0.0f << false << false << false << false << 0 << false;
    // With nothing to paint on, the plan is unbuffered even at 0.5, an opacity that buffers a
    // stroke on an ordinary mask. The same holds with no layer in the last row.
    QTest::newRow("generated layer low")
        << 3 << false << 0.5f << 0.0f << false << false << false << false << 0 << false;
    QTest::newRow("no layer low") << 4 << false << 0.5f << 0.0f << false << false << false << false << 0
                                  << false;
}

// Calls the planning function directly with a hand-made target description, so a failure here
// points to the decision itself and not to the document code that carries it out.
void TestDocumentStroke::decisionTable() {
    QFETCH(int, target);
    QFETCH(bool, eraser);
    QFETCH(float, opacity);
    QFETCH(float, blending);
    QFETCH(bool, cloneStamp);
    QFETCH(bool, selection);
    QFETCH(bool, pressureOpacity);
    QFETCH(bool, wetEdges);
    QFETCH(int, strokeBlend);
    QFETCH(bool, buffered);

    BrushSettings s;
    s.opacity = opacity;
    s.blending = blending;
    s.cloneStamp = cloneStamp;
    s.pressureOpacity = pressureOpacity;
    s.wetEdges = wetEdges;
    s.strokeBlendMode = uint8_t(strokeBlend);
    strokepass::StrokeTarget t;
    t.layerPresent = target != 4;
    t.generatedLayer = target == 3;
    t.maskEdited = target == 1;
    t.quickMaskActive = target == 2;
    // A quick mask target needs both its flag and its canvas, so the two are set together.
    t.quickMaskCanvas = target == 2;
    t.hasSelection = selection;
    const strokepass::StrokePlan plan = strokepass::planStroke(s, eraser, t);
    QCOMPARE(plan.buffered, buffered);
    QCOMPARE(plan.maskTarget, target == 1);
    QCOMPARE(plan.quickMaskTarget, target == 2);
    QCOMPARE(plan.perDabOpacity, pressureOpacity);
    // Blending is planned for layer targets alone. With strokeBlend 2, target 0 expects true,
    // while target 1 expects false although the setting is the same.
    QCOMPARE(plan.blend, strokeBlend != 0 && target != 1 && target != 2);
}

void TestDocumentStroke::documentFollowsDecision_data() {
    QTest::addColumn<bool>("eraser");
    QTest::addColumn<float>("opacity");
    QTest::addColumn<bool>("buffered");
    QTest::newRow("plain") << false << 1.0f << true;
    QTest::newRow("eraser") << true << 1.0f << false;
    QTest::newRow("eraser 0.995") << true << 0.995f << true;
}

// Drives the stroke by hand instead of through paintStroke, because the buffer state has to be
// looked at between the first sample and the commit.
void TestDocumentStroke::documentFollowsDecision() {
    QFETCH(bool, eraser);
    QFETCH(float, opacity);
    QFETCH(bool, buffered);
    auto doc = makeDocument();
    auto e = makeEngine();
    e->eraseMode = eraser;
    e->settings.opacity = opacity;
    // The first sample already paints a dab, which is why paint at (50, 50) can be expected before
    // any further sample is sent.
    doc->beginStroke(*e, sampleAt(50, 50));
    QVERIFY(doc->strokeInProgress());
    QCOMPARE(doc->buffered, buffered);
    QCOMPARE(e->strokeHasBuffer, buffered);
    QCOMPARE(doc->bufferErase, buffered && eraser);
    if (buffered) {
        QVERIFY(doc->strokeBuffer);
        QCOMPARE(QString::fromStdString(doc->strokeBuffer->name), QStringLiteral("__stroke__"));
        QCOMPARE(doc->commitOpacity, opacity);
        // The dabs went into the buffer, not the layer.
        QVERIFY(alphaAt(*doc->strokeBuffer->pixels, 50, 50) > 0);
        // The document starts without tiles, so a single dab on the layer itself would show up as
        // a tile here.
        QCOMPARE(doc->layers->activeLayer()->pixels->tileCount(), size_t(0));
    }
    // The commit comes before endStroke, while the stroke is still in progress. It is also called
    // for the direct eraser row, so it has to accept a stroke that has no buffer.
    doc->commitStrokeBuffer();
    doc->endStroke(*e);
    QVERIFY(!doc->strokeInProgress());
    QVERIFY(!doc->buffered);
}

void TestDocumentStroke::fiftySamplesOneEntry() {
    auto doc = makeDocument();
    auto e = makeEngine();
    // Pressure now varies the dab size, so the light start is thinner than the middle. The
    // recorded lastStrokeSize is still expected to be 16, the size in the settings.
    e->settings.pressureSize = true;
    const std::vector<TabletInput> samples = recordedPenStroke();
    QCOMPARE(samples.size(), size_t(50));
    paintStroke(*doc, *e, samples);

    QCOMPARE(doc->history->undoCount(), 1);
    QCOMPARE(doc->history->undoLabels(), QStringList{QStringLiteral("Brush Stroke")});
    // Target 0 is the pixels of layer 0; a stroke on that layer's mask would carry
    // kEditTargetMaskBit as well.
    QCOMPARE(doc->history->undoTopTarget(), 0);
    QVERIFY(doc->modified);
    QCOMPARE(doc->limits.strokesUsed, uint64_t(1));
    QCOMPARE(doc->unsavedStrokes, uint64_t(1));
    QCOMPARE(doc->lastStrokeSize, 16.0f);
    QVERIFY(doc->heatMap.painted);
    // Both per-stroke tile lists must be empty once the stroke is over, or tiles of this stroke
    // would leak into the record of the next one.
    QVERIFY(doc->strokeTiles.empty());
    QVERIFY(doc->touchedTiles.empty());
    const TiledCanvas& pixels = *doc->layers->activeLayer()->pixels;
    QVERIFY(alphaAt(pixels, 20, 80) > 0);    // the light start
    QVERIFY(alphaAt(pixels, 100, 80) > 200); // full pressure in the middle
    QVERIFY(alphaAt(pixels, 180, 80) > 0);
    QCOMPARE(alphaAt(pixels, 100, 5), uint8_t(0));
    // Only the tiles that changed are recorded.
    const HistoryEntry* entry = doc->history->undoTop();
    QVERIFY(entry);
    for (const TileRecord& r : entry->tiles)
        QVERIFY(pixels.findTile(r.key.tx, r.key.ty));
}

// Over a painted layer, the undo step of a stroke holds exactly the tiles whose bytes changed:
// the row of tiles below the stroke lies inside the rectangle it touched (its before-images
// are taken) but receives no paint, and is left out. Buffered and direct strokes alike.
void TestDocumentStroke::undoRecordsExactlyChangedTiles_data() {
    QTest::addColumn<float>("opacity");
    QTest::addColumn<bool>("eraser");
    QTest::newRow("buffered, half opacity") << 0.5f << false;
    QTest::newRow("buffered, opaque") << 1.0f << false;
    QTest::newRow("buffered eraser") << 0.6f << true;
    QTest::newRow("direct eraser") << 1.0f << true;
}

void TestDocumentStroke::undoRecordsExactlyChangedTiles() {
    QFETCH(float, opacity);
    QFETCH(bool, eraser);
    auto doc = makeDocument();
    TiledCanvas& pixels = *doc->layers->activeLayer()->pixels;
    // Filling the whole canvas makes every tile exist beforehand, so a tile counts as changed by
    // its bytes and not merely because the stroke created it.
    pixels.fill(Colour{0.2f, 0.5f, 0.7f, 1.0f}, false);
    auto e = makeEngine();
    e->settings.opacity = opacity;
    e->eraseMode = eraser;
    // Dabs of radius 8 at y = 55 stop above y = 64; the touched rectangle (radius 9) reaches it.
    std::vector<TabletInput> samples;
    for (float x = 20.0f; x <= 150.0f; x += 5.0f)
        samples.push_back(sampleAt(x, 55.0f));
    const ExactTiles before = exactTiles(pixels);
    paintStroke(*doc, *e, samples);
    const ExactTiles after = exactTiles(pixels);

    // A tile counts as changed if it is new or if any of its bytes differ, worked out from the
    // snapshots alone and independently of what the history claims.
    std::set<std::pair<int32_t, int32_t>> changed;
    for (const auto& [key, bytes] : after) {
        const auto old = before.find(key);
        if (old == before.end() || old->second != bytes)
            changed.insert(key);
    }
    // Proves that the geometry is as intended. The samples run from x = 20 to 150, which are tile
    // columns 0 to 2. Downwards, 55 + 8 = 63 is still row 0, while the touched rectangle ends at
    // 55 + 9 = 64, in row 1.
    QVERIFY(changed.count({0, 0}) && changed.count({2, 0}));
    QVERIFY(!changed.count({0, 1}) && !changed.count({1, 1}));
    QCOMPARE(doc->history->undoCount(), 1);
    std::set<std::pair<int32_t, int32_t>> recorded;
    for (const TileRecord& r : doc->history->undoTop()->tiles)
        recorded.insert({r.key.tx, r.key.ty});
    // Comparing whole sets catches both errors: a changed tile missing from the entry, which undo
    // could not restore, and an unchanged tile that wastes history memory.
    QCOMPARE(recorded, changed);

    test::OneDocumentWindow window(*doc);
    UndoController undo(window);
    undo.onUndo();
    QVERIFY(exactTiles(pixels) == before);
    undo.onRedo();
    QVERIFY(exactTiles(pixels) == after);
}

void TestDocumentStroke::undoRedoRestoresTiles_data() {
    QTest::addColumn<int>("kind");
    for (size_t i = 0; i < strokeKinds().size(); ++i)
        QTest::newRow(strokeKinds()[i].name) << int(i);
}

void TestDocumentStroke::undoRedoRestoresTiles() {
    QFETCH(int, kind);
    auto doc = makeDocument();
    auto e = makeEngine();
    strokeKinds()[size_t(kind)].setUp(*doc, *e);
    // Read after the set-up, which may have switched to a mask or the quick mask. The id is kept
    // so that the same canvas can be looked up again after undo and redo.
    const int32_t target = doc->editTargetId();
    const ExactTiles before = exactTiles(targetOf(*doc));
    // The count is taken as a base instead of assuming zero, so a set-up that adds a history entry
    // of its own does not upset the comparison.
    const int undoBefore = doc->history->undoCount();
    paintStroke(*doc, *e, recordedPenStroke());
    const ExactTiles after = exactTiles(targetOf(*doc));
    // Without this check a stroke that painted nothing would pass the undo comparison below for
    // the wrong reason.
    QVERIFY(after != before);
    QCOMPARE(doc->history->undoCount(), undoBefore + 1);
    QCOMPARE(doc->history->undoTopTarget(), target);

    test::OneDocumentWindow window(*doc);
    UndoController undo(window);
    undo.onUndo();
    QCOMPARE(doc->history->undoCount(), undoBefore);
    QVERIFY(exactTiles(*doc->editTarget(target)) == before);
    undo.onRedo();
    QCOMPARE(doc->history->undoCount(), undoBefore + 1);
    QVERIFY(exactTiles(*doc->editTarget(target)) == after);
}

void TestDocumentStroke::beforeImagesFromPooledBuffers_data() {
    QTest::addColumn<int>("tileSize");
    QTest::addColumn<bool>("commit");
    QTest::newRow("256 px tiles, undone") << 256 << true;
    QTest::newRow("512 px tiles, undone") << 512 << true;
    QTest::newRow("256 px tiles, cancelled") << 256 << false;
}

// Before-images are copied into pooled buffers that held other bytes: the copy must cover
// the whole tile, or undo and cancel bring back those bytes.
void TestDocumentStroke::beforeImagesFromPooledBuffers() {
    QFETCH(int, tileSize);
    QFETCH(bool, commit);
    Document doc(600, 300, tileSize, uint8_t(TileFormat::Rgba8), CanvasShape::Rectangle);
    auto e = makeEngine();
    e->settings.size = 40.0f;
    // Painted where the stroke starts; the stroke also runs on where no tile is yet.
    fillRect(*doc.layers->layerAt(0)->pixels, 0, 40, 60, 90, Colour{0.2f, 0.6f, 0.3f, 0.7f});
    const ExactTiles before = exactTiles(*doc.layers->layerAt(0)->pixels);
    // Emptying the pool first leaves just the eight prepared buffers in it. Their bytes are not
    // zero, because zeros left over from a partial copy could pass unnoticed in the bare parts of
    // a tile.
    tilebuffers::clear();
    for (int i = 0; i < 8; ++i)
        tilebuffers::give(PixelBytes(size_t(Tile::byteSizeFor(tileSize, 0)), 0xA7));
    paintStroke(doc, *e, recordedPenStroke(20.0f, 80.0f, 400.0f), commit);
    const ExactTiles after = exactTiles(*doc.layers->layerAt(0)->pixels);
    // A cancelled stroke leaves no entry to undo: the before-images are used up by the cancel
    // itself, so the comparison ends here.
    if (!commit) {
        QVERIFY(after == before);
        return;
    }
    QVERIFY(after != before);
    test::OneDocumentWindow window(doc);
    UndoController undo(window);
    undo.onUndo();
    QVERIFY(exactTiles(*doc.layers->layerAt(0)->pixels) == before);
    undo.onRedo();
    QVERIFY(exactTiles(*doc.layers->layerAt(0)->pixels) == after);
    tilebuffers::clear();
}

void TestDocumentStroke::cancelLeavesImage_data() {
    undoRedoRestoresTiles_data();
}

void TestDocumentStroke::cancelLeavesImage() {
    QFETCH(int, kind);
    auto doc = makeDocument();
    auto e = makeEngine();
    strokeKinds()[size_t(kind)].setUp(*doc, *e);
    // Taken after the set-up, so that it refers to the mask for the kinds that edit one. The same
    // canvas is used through the cancel and the second stroke.
    TiledCanvas& target = targetOf(*doc);
    const ExactTiles before = exactTiles(target);
    const int undoBefore = doc->history->undoCount();

    paintStroke(*doc, *e, recordedPenStroke(), false);
    // Compares the set of tiles as well as their bytes, so an empty tile left behind by the
    // cancelled stroke also fails.
    QVERIFY(exactTiles(target) == before);
    QCOMPARE(doc->history->undoCount(), undoBefore);
    // Document and engine each keep their own stroke state, and both have to be idle before the
    // next stroke can begin.
    QVERIFY(!doc->strokeInProgress());
    QVERIFY(!doc->buffered);
    QVERIFY(!e->strokeActive());

    // The same stroke committed afterwards still lands.
    paintStroke(*doc, *e, recordedPenStroke(), true);
    QVERIFY(exactTiles(target) != before);
    QCOMPARE(doc->history->undoCount(), undoBefore + 1);
}

void TestDocumentStroke::quickMaskWritesGrey() {
    auto doc = makeDocument();
    auto e = makeEngine();
    // Has to come before enterQuickMask, which takes the selection over into the mask canvas.
    doc->selection->fillRect(0, 0, 60, 160, 255); // the quick mask starts from this
    doc->enterQuickMask();
    QVERIFY(doc->quickMaskCanvas);
    e->colour = Colour{1.0f, 0.0f, 0.0f, 1.0f}; // not grey: the commit makes it grey
    e->settings.opacity = 0.6f;
    const ExactTiles before = exactTiles(*doc->quickMaskCanvas);
    const ExactTiles layerBefore = exactTiles(*doc->layers->activeLayer()->pixels);
    paintStroke(*doc, *e, recordedPenStroke());

    QCOMPARE(doc->history->undoLabels().back(), QStringLiteral("Quickmask Stroke"));
    QCOMPARE(doc->history->undoTopTarget(), kEditTargetQuickMask);
    QVERIFY(!doc->quickMaskChanged.empty());
    // The layer is compared too: while the quick mask is active, a stroke must not reach the
    // pixels beneath it.
    QVERIFY(exactTiles(*doc->layers->activeLayer()->pixels) == layerBefore);
    const ExactTiles after = exactTiles(*doc->quickMaskCanvas);
    QVERIFY(after != before);
    int changedPixels = 0;
    for (const auto& [key, bytes] : after) {
        const auto old = before.find(key);
        for (size_t i = 0; i < bytes.size(); i += 4) {
            // A pixel is skipped if its four bytes are as before, or if its tile is new and its
            // alpha is still 0. What remains was written by the stroke and has to be opaque with
            // equal red, green and blue.
            const bool same =
                old != before.end() && std::equal(bytes.begin() + long(i), bytes.begin() + long(i) + 4,
                                                  old->second.begin() + long(i));
            const bool untouchedNew = old == before.end() && bytes[i + 3] == 0;
            if (same || untouchedNew)
                continue;
            ++changedPixels;
            QCOMPARE(bytes[i + 3], uint8_t(255));
            QCOMPARE(bytes[i], bytes[i + 1]);
            QCOMPARE(bytes[i + 1], bytes[i + 2]);
        }
    }
    // Keeps the loop from passing on nothing: if every pixel were skipped, none of the comparisons
    // above would have run.
    QVERIFY(changedPixels > 100);
}

void TestDocumentStroke::unchangedStrokePushesNothing_data() {
    QTest::addColumn<int>("scenario");
    QTest::newRow("eraser over an empty layer") << 0;
    QTest::newRow("stroke beyond the canvas") << 1;
    QTest::newRow("alpha-locked empty layer") << 2;
    QTest::newRow("buffered eraser over an empty layer") << 3;
}

void TestDocumentStroke::unchangedStrokePushesNothing() {
    QFETCH(int, scenario);
    auto doc = makeDocument();
    auto e = makeEngine();
    std::vector<TabletInput> samples = recordedPenStroke();
    switch (scenario) {
    case 0:
        e->eraseMode = true;
        break;
    case 1:
        // The recorded stroke spans about x = 20 to 180, so the shift puts it at about -380 to
        // -220, far outside even with the dab radius.
        for (TabletInput& s : samples)
            s.x -= 400.0f;
        break;
    case 2:
        // On an empty layer every alpha is 0 and the lock keeps it there, so no paint can show.
        doc->layers->activeLayer()->alphaLock = true;
        break;
    case 3:
        e->eraseMode = true;
        // Half opacity sends the eraser through the buffer, to check that merging a buffer also
        // leaves an empty layer alone. Scenario 0 covers the direct eraser.
        e->settings.opacity = 0.5f;
        break;
    }
    const TiledCanvas& pixels = *doc->layers->activeLayer()->pixels;
    paintStroke(*doc, *e, samples);
    QCOMPARE(doc->history->undoCount(), 0);
    QCOMPARE(pixels.tileCount(), size_t(0)); // not even empty tiles are left behind
    QVERIFY(!doc->modified);
    // It still counts as a stroke.
    QCOMPARE(doc->limits.strokesUsed, uint64_t(1));
    QCOMPARE(doc->unsavedStrokes, uint64_t(1));
}

void TestDocumentStroke::layerMaskStartsWhite() {
    auto doc = makeDocument();
    auto e = makeEngine();
    Layer& layer = *doc->layers->activeLayer();
    layer.ensureMask();
    QVERIFY(layer.editMask);
    e->colour = Colour{0.0f, 0.0f, 0.0f, 1.0f};
    e->settings.opacity = 0.5f;
    // With radius 8 the two dabs cover about x 22 to 42 and y 22 to 38, all inside tile (0, 0).
    // The probes at (60, 60) and (2, 2) lie in that same tile but outside the paint.
    paintStroke(*doc, *e, {sampleAt(30, 30), sampleAt(34, 30)});
    QCOMPARE(doc->history->undoTopTarget(), 0 | kEditTargetMaskBit);
    const TiledCanvas& mask = *layer.mask;
    QCOMPARE(layer.pixels->tileCount(), size_t(0));
    QVERIFY(mask.findTile(0, 0));
    // Away from the stroke the new mask tile reveals fully, as the missing tile did.
    QCOMPARE(mask.pixelAt(60, 60).toRgba8(), 0xFFFFFFFFu);
    QCOMPARE(mask.pixelAt(2, 2).toRgba8(), 0xFFFFFFFFu);
    // Under the stroke it darkens by the opacity and stays opaque.
    const uint32_t centre = mask.pixelAt(32, 30).toRgba8();
    QCOMPARE(centre >> 24, 0xFFu);
    // Black at half opacity over white gives 255 * 0.5 = 127.5; the margin of 2 leaves room for
    // rounding and dithering. The low byte is red and the top byte alpha.
    QVERIFY(qAbs(int(centre & 0xFF) - 128) <= 2);
    QCOMPARE(layer.maskCoverageAt(60, 60), 1.0f);

    test::OneDocumentWindow window(*doc);
    UndoController undo(window);
    undo.onUndo();
    // Undo has to remove the tile again and not leave a white one, even though both would reveal
    // the layer equally.
    QCOMPARE(mask.tileCount(), size_t(0));
}

void TestDocumentStroke::alphaLockHolds_data() {
    QTest::addColumn<float>("opacity");
    QTest::addColumn<float>("blending");
    QTest::newRow("buffered opaque") << 1.0f << 0.0f;
    QTest::newRow("buffered low opacity") << 0.4f << 0.0f;
    QTest::newRow("direct pickup") << 1.0f << 0.5f;
}

void TestDocumentStroke::alphaLockHolds() {
    QFETCH(float, opacity);
    QFETCH(float, blending);
    auto doc = makeDocument();
    auto e = makeEngine();
    Layer& layer = *doc->layers->activeLayer();
    // Paint covers x 0 to 99, which is tile columns 0 and 1, at half alpha. The stroke runs on
    // into column 2, where nothing may appear.
    fillRect(*layer.pixels, 0, 0, 100, 160, Colour{0.1f, 0.3f, 0.9f, 0.5f});
    layer.alphaLock = true;
    e->settings.opacity = opacity;
    e->settings.blending = blending;
    const ExactTiles before = exactTiles(*layer.pixels);
    paintStroke(*doc, *e, recordedPenStroke());
    const ExactTiles after = exactTiles(*layer.pixels);
    // Comes before the byte comparison because the lookup of each old tile by key relies on no new
    // tiles having been made.
    QCOMPARE(after.size(), before.size());
    bool colourMoved = false;
    for (const auto& [key, bytes] : after) {
        const std::vector<uint8_t>& old = before.at(key);
        for (size_t i = 0; i < bytes.size(); i += 4) {
            // The lock is checked to the byte, so a rounding error of one step in alpha fails.
            // Where alpha is 0, the red byte must stay the same too.
            QCOMPARE(bytes[i + 3], old[i + 3]);
            if (old[i + 3] == 0)
                QCOMPARE(bytes[i], old[i]);
            colourMoved = colourMoved || bytes[i] != old[i];
        }
    }
    // A stroke that did nothing would also keep every alpha, so at least one red byte has to have
    // moved.
    QVERIFY(colourMoved);
}

void TestDocumentStroke::wrapAroundTouchesOppositeEdge() {
    auto doc = makeDocument();
    auto e = makeEngine();
    doc->wrapAround = true;
    const TiledCanvas& pixels = *doc->layers->activeLayer()->pixels;
    // Near the right edge: the dab's copy lands at the left edge.
    paintStroke(*doc, *e, {sampleAt(kW - 3, 100), sampleAt(kW - 3, 104)});
    // The dab centre is x = 197 with radius 8, so it reaches 205 and the part past 200 wraps to x
    // 0 to 5. The probe at x = 2 stands for 202, 5 px from the centre and well inside the dab.
    QVERIFY(alphaAt(pixels, kW - 3, 102) > 200);
    QVERIFY(alphaAt(pixels, 2, 102) > 200);
    const HistoryEntry* entry = doc->history->undoTop();
    QVERIFY(entry);
    std::set<int32_t> columns;
    for (const TileRecord& r : entry->tiles)
        columns.insert(r.key.tx);
    // The entry must hold tiles from both edges: column 0 and (200 - 1) / 64 = 3. If the wrapped
    // copy were left out, undo would restore one edge and leave paint on the other.
    QVERIFY(columns.count(0));
    QVERIFY(columns.count((kW - 1) / kTile));

    test::OneDocumentWindow window(*doc);
    UndoController undo(window);
    undo.onUndo();
    QCOMPARE(pixels.tileCount(), size_t(0));
}

void TestDocumentStroke::selectionBoundsStroke() {
    auto doc = makeDocument();
    auto e = makeEngine();
    doc->selection->fillRect(0, 0, 100, 160, 255);
    QVERIFY(doc->hasSelection());
    // The selection ends at x = 99 and the stroke runs from 60 to 140, so it crosses the boundary
    // and one row of pixels shows both sides.
    paintStroke(*doc, *e, {sampleAt(60, 80), sampleAt(140, 80)});
    const TiledCanvas& pixels = *doc->layers->activeLayer()->pixels;
    QVERIFY(alphaAt(pixels, 80, 80) > 200);
    for (int x = 100; x < kW; ++x)
        QCOMPARE(alphaAt(pixels, x, 80), uint8_t(0));
    QVERIFY(e->selection == nullptr); // the engine no longer points into the document
}

void TestDocumentStroke::cloneReadsAllLayers() {
    auto doc = makeDocument();
    auto e = makeEngine();
    // The source is on the bottom layer; the stroke paints the (empty) top one.
    fillRect(*doc->layers->layerAt(0)->pixels, 10, 10, 40, 40, Colour{0.0f, 1.0f, 0.0f, 1.0f});
    doc->layers->addLayer("Top");
    doc->layers->setActiveIndex(1);
    e->settings.cloneStamp = true;
    // The first dab at x = 130 reads 100 px to its left. With radius 8 it samples x 22 to 38,
    // inside the green square that spans 10 to 49, so the result is pure green.
    e->cloneSource = Point2D{30.0f, 30.0f};
    e->cloneSourceSet = true;
    // The active top layer is empty, so sampling it alone would copy nothing; the green can come
    // only from the layer below.
    e->sampleAllLayers = true;
    paintStroke(*doc, *e, {sampleAt(130, 30), sampleAt(131, 30)});
    const Colour c = doc->layers->layerAt(1)->pixels->pixelAt(130, 30);
    QVERIFY(c.a > 0.9f);
    QVERIFY(c.g > 0.9f && c.r < 0.1f);
    QVERIFY(!e->sampleStack);
    // The request to sample all layers lasts for one stroke. A caller has to set it again before
    // the next one.
    QVERIFY(!e->sampleAllLayers);
}

void TestDocumentStroke::noEditCanvasNoStroke() {
    auto doc = makeDocument();
    auto e = makeEngine();
    // An adjustment layer has no pixels of its own to paint on, so once it is active the document
    // offers no edit target.
    doc->layers->addAdjustmentLayer(AdjustmentType::Levels, "Levels");
    doc->layers->setActiveIndex(1);
    QVERIFY(!doc->editTargetCanvas());
    paintStroke(*doc, *e, recordedPenStroke());
    QVERIFY(!doc->strokeInProgress());
    QCOMPARE(doc->history->undoCount(), 0);
    // A stroke that cannot begin is not counted, unlike one that begins and changes nothing, which
    // unchangedStrokePushesNothing expects to count as 1.
    QCOMPARE(doc->limits.strokesUsed, uint64_t(0));
    QCOMPARE(doc->layers->layerAt(0)->pixels->tileCount(), size_t(0));
}

void TestDocumentStroke::lastStrokeKeepsBuffer() {
    auto doc = makeDocument();
    auto e = makeEngine();
    e->settings.opacity = 0.5f;
    paintStroke(*doc, *e, recordedPenStroke());
    QVERIFY(doc->lastStroke.valid);
    QVERIFY(doc->lastStroke.strokeLayer);
    QCOMPARE(doc->lastStroke.strokeOpacity, 0.5f);
    QVERIFY(doc->lastStroke.singleColour);
    QVERIFY(!doc->lastStrokeLayer);
    QCOMPARE(doc->lastStrokeLayerIndex(), 0);
    // The buffer went to the record: the next stroke makes a new one.
    QVERIFY(!doc->strokeBuffer);
    // Painting again right away shows that the document can do without the buffer it gave to the
    // record, and that each stroke gets its own undo entry.
    paintStroke(*doc, *e, {sampleAt(50, 20), sampleAt(60, 20)});
    QVERIFY(doc->lastStroke.valid);
    QCOMPARE(doc->history->undoCount(), 2);
}

void TestDocumentStroke::bufferFollowsDocumentSize() {
    auto doc = makeDocument();
    auto e = makeEngine();
    e->eraseMode = true;
    e->settings.opacity = 0.5f; // an erasing buffer is kept for the next stroke
    fillRect(*doc->layers->activeLayer()->pixels, 0, 0, 200, 160, Colour{0.5f, 0.5f, 0.5f, 1.0f});
    paintStroke(*doc, *e, {sampleAt(50, 50), sampleAt(60, 50)});
    QVERIFY(doc->strokeBuffer);
    // Kept just to compare identity with the buffer after the second stroke. It is not used after
    // the resize, when the old buffer may be gone.
    const Layer* kept = doc->strokeBuffer.get();
    // The buffer is kept but emptied; tiles left in it would be erased from the layer a second
    // time by the next stroke.
    QCOMPARE(doc->strokeBuffer->pixels->tileCount(), size_t(0));
    paintStroke(*doc, *e, {sampleAt(50, 70), sampleAt(60, 70)});
    QCOMPARE(doc->strokeBuffer.get(), kept);
    doc->resizeCanvas(300, 160, 0, 0, CanvasShape::Rectangle);
    // These samples lie beyond the old width of 200, so a buffer still sized for the old canvas
    // could not hold them.
    paintStroke(*doc, *e, {sampleAt(250, 70), sampleAt(260, 70)});
    QVERIFY(doc->strokeBuffer);
    QCOMPARE(doc->strokeBuffer->pixels->width(), 300);
    QCOMPARE(doc->strokeBuffer->pixels->height(), 160);
}

void TestDocumentStroke::passesShapeCommittedStroke() {
    // One straight stroke along y = 80, shared by the three blocks. Each block has its own
    // document and engine, so that a single pass shapes the result.
    auto line = [] { return std::vector<TabletInput>{sampleAt(40, 80), sampleAt(120, 80)}; };
    {
        auto doc = makeDocument();
        auto e = makeEngine();
        e->settings.texture.enabled = true;
        e->settings.texture.asset = stripes();
        e->settings.texture.start = TextureStart::Canvas;
        paintStroke(*doc, *e, line());
        const TiledCanvas& pixels = *doc->layers->activeLayer()->pixels;
        // With the texture anchored to the canvas at one texel per pixel, 81 % 8 = 1 falls in the
        // bright half of the pattern and 85 % 8 = 5 in the dark half.
        QVERIFY(alphaAt(pixels, 81, 80) > 200); // a bright stripe
        QVERIFY(alphaAt(pixels, 85, 80) < 60);  // a dark one bites
    }
    {
        auto doc = makeDocument();
        auto e = makeEngine();
        e->settings.size = 30.0f;
        e->settings.wetEdges = true;
        e->settings.wetFill = 0.2f;
        paintStroke(*doc, *e, line());
        const TiledCanvas& pixels = *doc->layers->activeLayer()->pixels;
        QVERIFY(alphaAt(pixels, 80, 80) < 100);                     // the middle is thinned
        // With size 30 the radius is 15, so the pixel at y = 67 lies about 12.5 px from the centre
        // line, just inside the rim.
        QVERIFY(alphaAt(pixels, 80, 67) > alphaAt(pixels, 80, 80)); // the rim stays denser
    }
    {
        auto doc = makeDocument();
        auto e = makeEngine();
        e->settings.dual.enabled = true;
        e->settings.dual.size = 5.0f;
        e->settings.dual.scaleWithBrush = false;
        e->settings.dual.spacing = 3.0f;
        paintStroke(*doc, *e, line());
        const TiledCanvas& pixels = *doc->layers->activeLayer()->pixels;
        // Counts thin pixels along the centre line from x = 50 to 109, clear of the stroke's ends
        // at 40 and 120. Counting avoids relying on exactly where the second tip's stamps fall.
        int bitten = 0;
        for (int x = 50; x < 110; ++x)
            bitten += alphaAt(pixels, x, 80) < 128 ? 1 : 0;
        QVERIFY(bitten > 5); // gaps between the second-tip stamps
    }
}

// The .moc file is included after the class because Q_OBJECT is used in a .cpp file: its generated
// code needs the full class definition in the same translation unit.
QTEST_MAIN(TestDocumentStroke)
#include "test_document_stroke.moc"
