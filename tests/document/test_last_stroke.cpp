/*
 * Paints a known stroke by hand, records it with the tiles as they were before, and then fades it
 * or lifts it out into a layer of its own. StrokeScene supplies the document and the stroke;
 * captureBefore supplies the before-images, which must be taken before any painting. Since the
 * blend is done with plain formulas here, the expected pixels can be worked out independently. The
 * last tests cover strokes that must leave no record and the calculation that recovers a stroke's
 * colour from the pixels below and the result.
 */
#include "document/document.h"

#include "document_test_util.h"

#include <QtTest>

using namespace vesk;
using namespace vesk::test;

namespace {

constexpr uint8_t kRgba8 = uint8_t(TileFormat::Rgba8);
constexpr uint8_t kHalf = uint8_t(TileFormat::RgbaHalf);

// Gives one entry per key, in the order of the keys. A key without a tile still gets an entry,
// with no bytes and existed left unset, which tells "no tile" from "a tile of zeros". The bytes
// are copied, so later painting does not reach them.
std::vector<StrokeTileBefore> captureBefore(const TiledCanvas& canvas, const std::vector<TileKey>& keys) {
    std::vector<StrokeTileBefore> out;
    for (const TileKey& key : keys) {
        StrokeTileBefore b;
        b.key = key;
        if (const std::shared_ptr<Tile> tile = canvas.findTile(key.tx, key.ty)) {
            const uint8_t* p = tile->pixelsForRead();
            b.bytes.assign(p, p + tile->byteSize());
            b.existed = true;
        }
        out.push_back(std::move(b));
    }
    return out;
}

// A 64 x 64 document in tiles of 32 whose layer is opaque blue on its left half (tiles
// (0, 0) and (0, 1)); tile (1, 0) does not exist before the stroke.
struct StrokeScene {
    Document doc{64, 64, 32, kRgba8, CanvasShape::Rectangle};
    TiledCanvas* pixels = nullptr;
    // The stroke covers columns 10 to 49 in rows 4 to 9, which lies in exactly these two tiles.
    std::vector<TileKey> keys{{0, 0}, {1, 0}};

    StrokeScene() {
        pixels = doc.layers->activeLayer()->pixels.get();
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 32; ++x)
                setPacked(*pixels, x, y, packed(0, 0, 255, 255));
    }

    // Red at half coverage over rows 4..9 of columns 10..49: over the blue, and onto
    // transparent pixels where no tile was.
    void paintStroke(bool record = true, bool erase = false) {
        // Taken before the loop below, which overwrites these pixels and creates tile (1, 0).
        const std::vector<StrokeTileBefore> before = captureBefore(*pixels, keys);
        for (int y = 4; y < 10; ++y) {
            for (int x = 10; x < 50; ++x) {
                Colour c = pixels->pixelAt(x, y);
                const float a = 0.5f;
                // Source-over with straight colours. Over opaque blue it gives alpha 1 with red
                // and blue at 0.5; over a transparent pixel it gives alpha 0.5 with pure red. outA
                // is at least 0.5, so the divisions never meet zero.
                const float outA = a + c.a * (1.0f - a);
                Colour r{(1.0f * a + c.r * c.a * (1.0f - a)) / outA, (c.g * c.a * (1.0f - a)) / outA,
                         (c.b * c.a * (1.0f - a)) / outA, outA};
                pixels->setPixel(x, y, r);
            }
        }
        if (record)
            doc.recordLastStroke(0, before, erase, Colour{1.0f, 0.0f, 0.0f, 1.0f}, true, nullptr);
    }
};

} // namespace

class TestLastStroke : public QObject {
    Q_OBJECT

private slots:
    void recordKeepsBothStates() {
        StrokeScene s;
        s.paintStroke();
        QVERIFY(s.doc.lastStroke.valid);
        QCOMPARE(s.doc.lastStroke.tiles.size(), size_t(2));
        QVERIFY(s.doc.lastStroke.tiles[0].existed);
        QVERIFY(!s.doc.lastStroke.tiles[1].existed);
        QVERIFY(s.doc.lastStroke.tiles[1].before.empty());
        // The rectangle covers the two whole tiles, not the tighter bounds of the painted pixels.
        QCOMPARE(s.doc.lastStroke.rect, (Rect{0, 0, 64, 32}));
        QCOMPARE(s.doc.lastStrokeLayerIndex(), 0);
        QVERIFY(s.doc.lastStrokeStillValid());
        // Painting over the stroke makes it stale.
        setPacked(*s.pixels, 20, 5, packed(1, 2, 3, 255));
        QVERIFY(!s.doc.lastStrokeStillValid());
    }

    // Two pixels are followed: column 15 lies over the blue and column 40 where no tile was.
    // Strength 0 must give the state before the stroke, and strength 1 the full stroke.
    void fadeAtTheEnds() {
        StrokeScene s;
        const uint32_t blueBefore = pixelOf(*s.pixels, 15, 5);
        s.paintStroke();
        const uint32_t strokeOverBlue = pixelOf(*s.pixels, 15, 5);
        const uint32_t strokeOverNothing = pixelOf(*s.pixels, 40, 5);
        QVERIFY(strokeOverBlue != blueBefore);

        std::vector<TileKey> touched;
        QVERIFY(s.doc.previewFade(0.0f, touched));
        QCOMPARE(touched.size(), size_t(2));
        QVERIFY(s.doc.modified);
        QCOMPARE(pixelOf(*s.pixels, 15, 5), blueBefore);
        QCOMPARE(pixelOf(*s.pixels, 40, 5), 0u); // fully transparent before: comes back as 0, 0, 0, 0
        // The preview at 0 has wiped the stroke from the tiles, so the full stroke can only come
        // back from the record. Each preview starts from the stored states and not from the last
        // preview.
        QVERIFY(s.doc.previewFade(1.0f, touched));
        QCOMPARE(pixelOf(*s.pixels, 15, 5), strokeOverBlue);
        QCOMPARE(pixelOf(*s.pixels, 40, 5), strokeOverNothing);
        QCOMPARE(s.doc.history->undoCount(), 0); // previews record nothing
        // A preview changes the tiles itself and must not be taken for foreign painting that makes
        // the record stale.
        QVERIFY(s.doc.lastStrokeStillValid());
    }

    void commitFadeAndUndoIt() {
        StrokeScene s;
        s.paintStroke();
        const uint32_t full = pixelOf(*s.pixels, 40, 5);
        std::vector<TileKey> touched;
        s.doc.previewFade(0.2f, touched); // a preview left in the tiles does not reach the undo step
        // Returns the index of the faded layer, here 0. Once the fade is committed the record is
        // used up, so a second commit returns -1.
        QCOMPARE(s.doc.commitFade(0.0f, touched), 0);
        QCOMPARE(pixelOf(*s.pixels, 40, 5), 0u);
        QVERIFY(!s.doc.lastStroke.valid);
        QCOMPARE(s.doc.history->undoCount(), 1);
        QCOMPARE(s.doc.history->undoTop()->label, std::string("Fade"));
        QCOMPARE(s.doc.history->undoTopTarget(), 0);
        // Undo must lead back to the full stroke and not to the preview at 0.2 that was in the
        // tiles when the fade was committed.
        QCOMPARE(s.doc.history->undoTileStep(*s.pixels, nullptr, nullptr), HistoryStepResult::Applied);
        QCOMPARE(pixelOf(*s.pixels, 40, 5), full);
        // Nothing left to fade.
        QCOMPARE(s.doc.commitFade(0.5f, touched), -1);
    }

    void fadeHalfwayInterpolatesPremultiplied() {
        StrokeScene s;
        s.paintStroke();
        std::vector<TileKey> touched;
        s.doc.previewFade(0.5f, touched);
        const Colour c = s.pixels->pixelAt(40, 5); // over nothing: alpha halves, colour stays red
        // The stroke has alpha 0.5, about 128 of 255, and half of that is 64. Blending straight
        // colours would also have pulled red halfway towards the empty pixel's 0.
        QCOMPARE(int(std::lround(c.a * 255)), 64);
        QCOMPARE(int(std::lround(c.r * 255)), 255);
    }

    void extractASingleColourStroke() {
        StrokeScene s;
        const TileContent before = tileContent(*s.pixels);
        s.paintStroke();
        std::vector<TileKey> touched;
        int32_t index = -2;
        const LayerPtr stroke = s.doc.extractLastStroke(touched, index);
        QVERIFY(stroke);
        QCOMPARE(index, 0);
        QCOMPARE(stroke->name, std::string("Stroke"));
        QCOMPARE(touched.size(), size_t(2));
        // Columns 12 and 25 lie over blue and column 40 over nothing, yet all three must give the
        // same red at half coverage. One step of tolerance allows for 8-bit rounding.
        for (int x : {12, 25, 40}) {
            const Colour c = stroke->pixels->pixelAt(x, 6);
            QCOMPARE(int(std::lround(c.r * 255)), 255);
            QCOMPARE(int(std::lround(c.g * 255)), 0);
            QVERIFY2(std::abs(int(std::lround(c.a * 255)) - 128) <= 1,
                     qPrintable(QString::number(c.a * 255)));
        }
        // This pixel is in a touched tile but outside the stroke, so nothing may be extracted
        // there.
        QCOMPARE(stroke->pixels->pixelAt(5, 5).a, 0.0f);
        // The painted layer shows its pixels before the stroke; the new tile is cleared.
        QCOMPARE(tileContent(*s.pixels), before);
        QCOMPARE(s.doc.history->undoTop()->label, std::string("Extract Stroke"));
        QVERIFY(!s.doc.lastStroke.valid);
        // One undo brings the stroke back into the layer.
        s.doc.history->undoTileStep(*s.pixels, nullptr, nullptr);
        QVERIFY(pixelOf(*s.pixels, 40, 5) != 0u);
    }

    void extractFromTheStrokeBuffer() {
        StrokeScene s;
        auto buffer = std::make_unique<Layer>("__stroke__", 64, 64, 32, kRgba8);
        setPacked(*buffer->pixels, 3, 3, packed(0, 255, 0, 200));
        buffer->pixels->tileAt(1, 1); // an all-zero buffer tile is skipped
        const std::vector<StrokeTileBefore> before = captureBefore(*s.pixels, {{0, 0}});
        // This colour matches neither the buffer nor a red stroke. The result below has to come
        // from the buffer, not from comparing the layer before and after.
        setPacked(*s.pixels, 3, 3, packed(0, 128, 128, 255));
        // The record takes ownership of the buffer, so buffer is empty after this call.
        s.doc.recordLastStroke(0, before, false, Colour{0, 1, 0, 1}, false, std::move(buffer));
        s.doc.lastStroke.strokeOpacity = 0.5f;
        std::vector<TileKey> touched;
        int32_t index = -1;
        const LayerPtr stroke = s.doc.extractLastStroke(touched, index);
        QVERIFY(stroke);
        // The buffer's alpha of 200 is scaled by the stroke opacity of 0.5, giving 100; the colour
        // is unchanged.
        QCOMPARE(pixelOf(*stroke->pixels, 3, 3), packed(0, 255, 0, 100));
        QCOMPARE(stroke->pixels->tileCount(), size_t(1));
        QCOMPARE(pixelOf(*s.pixels, 3, 3), packed(0, 0, 255, 255));
    }

    void nothingToExtract() {
        {
            StrokeScene s;
            s.paintStroke(true, true); // eraser
            std::vector<TileKey> touched;
            int32_t index = -2;
            QVERIFY(!s.doc.extractLastStroke(touched, index));
            // The layer is found and reported even though an eraser stroke has no paint to lift
            // out.
            QCOMPARE(index, 0);
            QVERIFY(s.doc.lastStroke.valid); // Fade still works on it
        }
        {
            StrokeScene s;
            s.doc.layers->addLayer("Top");
            // The scene paints into layer 0 and records it as the target, so that layer is made
            // the active one again.
            s.doc.layers->setActiveIndex(0);
            s.paintStroke();
            // "Top" moves down to index 0. The lookup must still answer -1, so the record has to
            // follow the layer itself and not its position.
            s.doc.layers->removeLayer(0);
            std::vector<TileKey> touched;
            int32_t index = 7;
            QVERIFY(!s.doc.extractLastStroke(touched, index));
            QCOMPARE(index, -1);
            QCOMPARE(s.doc.lastStrokeLayerIndex(), -1);
            QVERIFY(!s.doc.lastStrokeStillValid());
            QVERIFY(!s.doc.previewFade(0.5f, touched));
        }
    }

    void strokesThatLeaveNoRecord_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("mask") << "mask";
        QTest::newRow("quick mask") << "quick";
        QTest::newRow("adjustment layer") << "adjustment";
        QTest::newRow("type layer") << "type";
        QTest::newRow("no before-images") << "empty";
    }

    void strokesThatLeaveNoRecord() {
        QFETCH(QString, kind);
        StrokeScene s;
        // A valid record from before is reset, not kept.
        s.paintStroke();
        QVERIFY(s.doc.lastStroke.valid);
        int32_t target = 0;
        // These before-images are usable, so in every row but the last the refusal can only come
        // from the target or the kind of layer.
        std::vector<StrokeTileBefore> before = captureBefore(*s.pixels, s.keys);
        if (kind == "mask")
            target = 0 | kEditTargetMaskBit;
        else if (kind == "quick")
            target = kEditTargetQuickMask;
        else if (kind == "adjustment")
            s.doc.layers->activeLayer()->adjustment.type = AdjustmentType::Invert;
        else if (kind == "type")
            s.doc.layers->activeLayer()->isText = true;
        else
            before.clear();
        s.doc.recordLastStroke(target, before, false, Colour{1, 0, 0, 1}, true, nullptr);
        QVERIFY(!s.doc.lastStroke.valid);
    }

    void halfFloatCanvasLeavesNoRecord() {
        Document doc(32, 32, 32, kHalf, CanvasShape::Rectangle);
        // Creates the tile so that there is a real before-image; the pixel format is then the only
        // reason to refuse the record.
        doc.layers->activeLayer()->pixels->tileAt(0, 0);
        const std::vector<StrokeTileBefore> before =
            captureBefore(*doc.layers->activeLayer()->pixels, {{0, 0}});
        doc.recordLastStroke(0, before, false, Colour{1, 0, 0, 1}, true, nullptr);
        QVERIFY(!doc.lastStroke.valid);
    }

    void unblendSolvesSourceOver() {
        Document doc(8, 8, 8, kRgba8, CanvasShape::Rectangle);
        // General case: a translucent green stroke at coverage 0.4 over half-transparent grey.
        const Colour b{0.5f, 0.5f, 0.5f, 0.5f};
        const Colour k{0.0f, 1.0f, 0.0f, 1.0f};
        const float c = 0.4f;
        // With these numbers fa is 0.4 + 0.5 * 0.6 = 0.7. The coverage follows from the alphas
        // alone: (0.7 - 0.5) / (1 - 0.5) = 0.4.
        const float fa = c + b.a * (1 - c);
        const Colour f{(k.r * c + b.r * b.a * (1 - c)) / fa, (k.g * c + b.g * b.a * (1 - c)) / fa,
                       (k.b * c + b.b * b.a * (1 - c)) / fa, fa};
        const Colour u = doc.unblendStrokePixel(b, f);
        QVERIFY(std::abs(u.a - c) < 1e-5f);
        QVERIFY(std::abs(u.g - 1.0f) < 1e-5f);
        QVERIFY(std::abs(u.r) < 1e-5f);
        // Over an opaque pixel coverage cannot be told apart: alpha is taken as 1.
        QCOMPARE(doc.unblendStrokePixel(Colour{0, 0, 1, 1}, Colour{0.5f, 0, 0.5f, 1}).a, 1.0f);
        // Single colour: the best-conditioned channel gives the coverage.
        doc.lastStroke.singleColour = true;
        doc.lastStroke.colour = Colour{1, 0, 0, 1};
        // Red went from 0 to 0.5 on its way to 1, which gives a coverage of 0.5. Green is 0 in all
        // three colours and says nothing, so the channel has to be chosen by how far the stroke
        // colour is from the pixel below.
        const Colour s = doc.unblendStrokePixel(Colour{0, 0, 1, 1}, Colour{0.5f, 0, 0.5f, 1});
        QCOMPARE(s.r, 1.0f);
        QVERIFY(std::abs(s.a - 0.5f) < 1e-5f);
    }
};

QTEST_GUILESS_MAIN(TestLastStroke)
#include "test_last_stroke.moc"
