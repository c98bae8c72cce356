/*
 * Checks what documents saved in old format versions turn into when opened. The version tests
 * describe a document as a LegacyDocument, have writeLegacy lay it out for one version number and
 * read the bytes back in memory; the probe test goes through a file on disk, since probeWip takes
 * a path. The writer drops fields that its version did not have, so a value set in the test but
 * absent from the result shows the reader's default at work. The version numbers therefore matter:
 * they are chosen around the point where a field was introduced or changed its meaning.
 */
#include "io/wip_side_blocks.h"
#include "wip_legacy_writer.h"
#include "wip_test_util.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace vesk;
using namespace vesk::test;

namespace {

// Gives size x size pixels of one colour, four bytes each. For size 32 that is 4096 bytes, the
// length at which the tests expect a colour tile to be kept.
std::vector<uint8_t> solidTile(int32_t size, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    std::vector<uint8_t> t(size_t(size) * size_t(size) * 4);
    for (size_t i = 0; i < t.size(); i += 4) {
        t[i] = r;
        t[i + 1] = g;
        t[i + 2] = b;
        t[i + 3] = a;
    }
    return t;
}

// Keeps just the document of the read result. Tests that also look at the filters or the palette
// gamma call readBytes themselves. Check the pointer before using it.
std::shared_ptr<Document> load(const LegacyDocument& d) {
    return readBytes(writeLegacy(d)).document;
}

} // namespace

// Qt Test runs the private slots as tests and takes the rows for blendModeNumbering from the slot
// with the _data suffix. The tests share no members, so their order does not matter.
class TestWipVersions : public QObject {
    Q_OBJECT

private slots:
    void version1FillsEveryDefault() {
        LegacyDocument d;
        d.version = 1;
        d.shape = 1; // not stored before version 2
        // Under the numbering used before version 4, 2 means Screen.
        d.layers[0].blend = 2;
        // Tile positions count tiles, not pixels: with 32 pixel tiles, (1, 0) covers x 32 to 63
        // and y 0 to 31, so the pixel (40, 5) checked below lies in it.
        d.layers[0].tiles = {LegacyTile{1, 0, solidTile(32, 10, 20, 30, 255)}};
        LegacyLayer top;
        top.name = "Top";
        d.layers.push_back(top);
        const auto doc = load(d);
        QVERIFY(doc);
        QCOMPARE(doc->canvasShape, CanvasShape::Rectangle);
        QCOMPARE(doc->viewBookmarks[0], ViewBookmark{});
        // The LegacyDocument holds 0.25, 0.5, 0.75 here, but a background is written only from
        // version 11, so white can come only from the reader.
        QCOMPARE(doc->backgroundColour, (Colour{1, 1, 1, 1}));
        QCOMPARE(doc->layers->count(), 2);
        QCOMPARE(doc->layers->activeIndex, 1); // the top layer
        const Layer& l = *doc->layers->layerAt(0);
        QCOMPARE(l.blendMode, BlendMode::Screen);
        QVERIFY(l.blendIf.isDefault());
        QVERIFY(!l.mask);
        QVERIFY(!l.adjustment.isAdjustment());
        QCOMPARE(l.kind, LayerKind::Ordinary);
        QVERIFY(l.groupOpen && l.passThrough && !l.clipped);
        QCOMPARE(pixelOf(*l.pixels, 40, 5), packed(10, 20, 30, 255));
        QCOMPARE(doc->heatMap.width, 64);
        // The writer's own values for wrap-around and recording are on, yet these fields start at
        // versions 22 and 23. Finding them off or unset shows that nothing was read for them.
        QVERIFY(!doc->quantiseInitialised);
        QVERIFY(!doc->recording.has_value());
        QVERIFY(!doc->wrapAround);
    }

    // The column names and types must match the QFETCH calls in blendModeNumbering.
    void blendModeNumbering_data() {
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("mode");
        // Version 3 has its own short numbering, and a number outside it, such as 7, becomes
        // Normal.
        QTest::newRow("v3 1 multiply") << 3 << 1 << int(BlendMode::Multiply);
        QTest::newRow("v3 2 screen") << 3 << 2 << int(BlendMode::Screen);
        QTest::newRow("v3 3 overlay") << 3 << 3 << int(BlendMode::Overlay);
        QTest::newRow("v3 7 normal") << 3 << 7 << int(BlendMode::Normal);
        // From version 4 the stored number is the enum value itself: 2 no longer means Screen,
        // which is now 6. Values unknown to the enum, such as 200, still fall back to Normal.
        QTest::newRow("v4 2 is the value") << 4 << 2 << 2;
        QTest::newRow("v4 6 screen") << 4 << 6 << int(BlendMode::Screen);
        QTest::newRow("v28 41") << 28 << 41 << 41;
        QTest::newRow("v28 unknown 200") << 28 << 200 << int(BlendMode::Normal);
    }

    void blendModeNumbering() {
        QFETCH(int, version);
        QFETCH(int, stored);
        QFETCH(int, mode);
        LegacyDocument d;
        d.version = version;
        d.layers[0].blend = stored;
        const auto doc = load(d);
        QVERIFY(doc);
        QCOMPARE(int(doc->layers->layerAt(0)->blendMode), mode);
        // Bookmarks are stored from version 3, so a row for an older version has to skip these
        // checks. The zoom of 2 is the writer's value for the first bookmark; the other four get
        // 1.
        if (version >= 3) {
            QCOMPARE(doc->viewBookmarks[0].zoom, 2.0f);
            QVERIFY(doc->viewBookmarks[0].set);
        }
    }

    void version13OldTileRecordsAndGroups() {
        LegacyDocument d;
        d.version = 13;
        LegacyLayer& l = d.layers[0];
        // The length field agrees with the 100 bytes, so the reader can step over the record and
        // still find the good tile after it.
        l.tiles = {LegacyTile{0, 0, std::vector<uint8_t>(100, 7)}, // wrong size: skipped
                   LegacyTile{1, 1, solidTile(32, 1, 2, 3, 4)}};
        l.hasMask = true;
        // Mask tiles take one byte per pixel, 1024 for a 32 pixel tile. The second record has
        // three and must be dropped too.
        l.maskTiles = {LegacyTile{0, 0, std::vector<uint8_t>(32 * 32, 128)}, LegacyTile{1, 0, {1, 2, 3}}};
        LegacyBytes curves;
        // Adjustment type 2 is Curves. Its payload follows without a length of its own, so the
        // fields must be complete and in order.
        curves.i32(2);
        curves.i32(2);
        for (float v : {0.0f, 0.2f, 1.0f, 0.8f})
            curves.f32(v);
        curves.boolean(true);
        for (int c = 0; c < 3; ++c) {
            curves.i32(1);
            curves.f32(0.5f);
            // The second float is 0, 0.25 and 0.5 in turn, so blue, the last channel, can be told
            // from the others by its 0.5.
            curves.f32(float(c) / 4);
        }
        l.adjustment = curves.out;
        LegacyBytes filters;
        filters.i32(1);
        filters.boolean(true);
        filters.string("blur");
        filters.i32(0);
        filters.string("");
        // In version 13 the next layer's name length follows directly, so leaving this flag out
        // would put every later field out of step.
        filters.boolean(false); // followsCanvasRotation, from version 10
        l.filters = filters.out;
        LegacyLayer end;
        end.kind = 2;
        LegacyLayer folder;
        folder.kind = 1;
        folder.groupOpen = false;
        folder.clipped = true;
        // Layers run from bottom to top: the end marker lies below the group's content and the
        // folder above it. The list copies l before the vector is overwritten; the assignment may
        // replace the storage l refers to, so l must not be used afterwards.
        d.layers = {l, end, LegacyLayer{}, folder};
        const WipReadResult read = readBytes(writeLegacy(d));
        QVERIFY(read.document);
        const Layer& first = *read.document->layers->layerAt(0);
        QVERIFY(!first.pixels->findTile(0, 0));
        QCOMPARE(pixelOf(*first.pixels, 33, 33), packed(1, 2, 3, 4));
        QVERIFY(first.mask);
        QVERIFY(first.maskEnabled);
        QVERIFY(!first.editMask);
        // One grey byte becomes three equal colour channels with full alpha.
        QCOMPARE(pixelOf(*first.mask, 3, 3), packed(128, 128, 128, 255));
        // No stored tile: the position reveals fully, as opaque white does, without a tile.
        QVERIFY(!first.mask->findTile(1, 0));
        QCOMPARE(first.maskCoverageAt(40, 3), 1.0f);
        QCOMPARE(first.adjustment.type, AdjustmentType::Curves);
        QVERIFY(first.adjustment.curves.perChannel);
        QCOMPARE(first.adjustment.curves.blue.size(), size_t(1));
        QCOMPARE(first.adjustment.curves.blue[0].y, 0.5f);
        QCOMPARE(read.document->backgroundColour, (Colour{0.25f, 0.5f, 0.75f, 1.0f}));
        QCOMPARE(read.filters.size(), size_t(1));
        QVERIFY(!read.filters[0].followsCanvasRotation);
        QCOMPARE(read.document->layers->layerAt(1)->kind, LayerKind::GroupEnd);
        QCOMPARE(read.document->layers->layerAt(3)->kind, LayerKind::GroupFolder);
        QVERIFY(!read.document->layers->layerAt(3)->groupOpen);
        QCOMPARE(read.document->layers->layerAt(0)->hueBlend, 0.0f);
    }

    void version14CompressedTilesAndCornerMask() {
        LegacyDocument d;
        d.version = 14;
        d.width = 96;
        d.height = 64;
        LegacyLayer& l = d.layers[0];
        // From version 14 a tile record carries a kind, the fourth member here: one tile is
        // compressed, one empty, and one raw with 10 bytes instead of 4096.
        l.tiles = {LegacyTile{0, 0, solidTile(32, 9, 8, 7, 255), 1}, LegacyTile{2, 1, {}, 2},
                   LegacyTile{1, 1, std::vector<uint8_t>(10, 1), 0}};
        l.hasMask = true;
        std::vector<uint8_t> grey(32 * 32);
        // The values wrap after 255, so with stride 1 each stored difference is 1, also from 255
        // to 0. Pixel (1, 0) reads 1, and its neighbours come out right only if the reader sums
        // the differences modulo 256.
        for (size_t i = 0; i < grey.size(); ++i)
            grey[i] = uint8_t(i);
        l.maskTiles = {LegacyTile{0, 0, grey, 1}};
        const auto doc = load(d);
        QVERIFY(doc);
        const Layer& layer = *doc->layers->layerAt(0);
        QCOMPARE(pixelOf(*layer.pixels, 5, 5), packed(9, 8, 7, 255));
        // An empty record and a raw one of the wrong size: transparent, as no tile is.
        QVERIFY(!layer.pixels->findTile(2, 1));
        QVERIFY(!layer.pixels->findTile(1, 1));
        QCOMPARE(pixelOf(*layer.pixels, 40, 40), 0u);
        QCOMPARE(pixelOf(*layer.pixels, 70, 40), 0u);
        QVERIFY(layer.maskEnabled); // not stored before 16
        QCOMPARE(pixelOf(*layer.mask, 1, 0), packed(1, 1, 1, 255));
        // Every other position reveals fully and costs no tile.
        QCOMPARE(layer.mask->tileCount(), size_t(1));
        // A 96 x 64 canvas has 3 x 2 tiles. The five without a stored mask tile are each sampled
        // at a pixel inside them.
        for (int tx = 0; tx < 3; ++tx)
            for (int ty = 0; ty < 2; ++ty)
                if (tx || ty)
                    QCOMPARE(layer.maskCoverageAt(tx * 32 + 3, ty * 32 + 3), 1.0f);
        QCOMPARE(doc->stats.undos, uint64_t(0));
        QCOMPARE(doc->namedSelections.size(), size_t(0));
    }

    void version20ActiveIndexAndBlocks() {
        LegacyDocument d;
        d.version = 20;
        LegacyLayer end;
        end.kind = 2;
        LegacyLayer folder;
        folder.kind = 1;
        folder.hueBlend = 0.75f;
        d.layers = {LegacyLayer{}, end, LegacyLayer{}, folder};
        d.activeIndex = 1; // the end marker: the top layer stays active
        // The nine-counter block files were written with before the whole record: the rest reads 0.
        d.stats =
            R"({"documentResizes":1,"longestUndoChain":2,"longestUnsavedMs":3,"longestUnsavedStrokes":5,)"
            R"("quickMasksMade":6,"redos":4,"saves":7,"selectionsMade":8,"undos":9})";
        // The canvas and tile size equal the LegacyDocument defaults, so the selections serialised
        // here fit the file they are put into.
        Document source(64, 64, 32, 0, CanvasShape::Rectangle);
        source.selection->selectAll();
        source.namedSelections.add("Kept", *source.selection);
        d.selections = source.namedSelections.serialise();
        LegacyBytes lut;
        // Type 12 is the colour lookup: amount, table size, a string and then the table. Size 2
        // needs 2 x 2 x 2 entries of three floats, 24 in all, the last being 23.
        lut.i32(12);
        lut.f32(0.5f);
        lut.i32(2);
        lut.string("T");
        for (int i = 0; i < 24; ++i)
            lut.f32(float(i));
        d.layers[2].adjustment = lut.out;
        const auto doc = load(d);
        QVERIFY(doc);
        QCOMPARE(doc->layers->activeIndex, 3);
        QCOMPARE(doc->layers->layerAt(3)->hueBlend, 0.75f);
        QCOMPARE(doc->stats.redos, uint64_t(4));
        QCOMPARE(doc->stats.longestUnsavedStrokes, uint64_t(5));
        QCOMPARE(doc->stats.undos, uint64_t(9));
        QCOMPARE(doc->stats.strokes, uint64_t(0));
        QVERIFY(doc->stats.firstStrokeDate.isNull());
        QCOMPARE(doc->namedSelections.size(), size_t(1));
        const ColourLookupData& p = doc->layers->layerAt(2)->adjustment.colourLookup;
        QVERIFY(p.lut);
        QCOMPARE(p.lut->size, 2);
        QCOMPARE(p.lut->data[23], 23.0f);
        QCOMPARE(p.amount, 0.5f);
        QVERIFY(!doc->layers->layerAt(0)->alphaLock);
        QVERIFY(!doc->wrapAround); // from 22

        // The counter-check: 2 is an ordinary layer and is taken as stored, so the 3 above came
        // from refusing the end marker and not from ignoring the field.
        d.activeIndex = 2;
        QCOMPARE(load(d)->layers->activeIndex, 2);
    }

    void version27QuantiseAndNoGradientMapPayload() {
        LegacyDocument d;
        d.version = 27;
        LegacyBytes map;
        // The tile list follows at once, so a reader expecting a payload would consume the tile
        // count.
        map.i32(13); // gradient map: its payload arrived with version 28
        d.layers[0].adjustment = map.out;
        const WipReadResult read = readBytes(writeLegacy(d));
        QVERIFY(read.document);
        const Document& doc = *read.document;
        QVERIFY(doc.quantiseInitialised);
        QVERIFY(doc.quantise.enabled);
        QCOMPARE(doc.quantise.bitsR, 5);
        QCOMPARE(doc.quantise.bitsB, 3);
        QCOMPARE(int(doc.quantise.mode), 2);
        QCOMPARE(int(doc.quantise.engineRule), 1);
        QCOMPARE(doc.quantise.greyBits, 3);
        // value_or turns a missing gamma into a failed comparison.
        QCOMPARE(read.paletteGamma.value_or(0.0f), 0.75f);
        QVERIFY(doc.wrapAround);
        QCOMPARE(doc.wrapRepeatDim, 0.5f);
        QCOMPARE(doc.recording, std::optional<bool>(true));
        const AdjustmentData& a = doc.layers->layerAt(0)->adjustment;
        QCOMPARE(a.type, AdjustmentType::GradientMap);
        // Only the type may differ from a fresh AdjustmentData.
        AdjustmentData untouched;
        untouched.type = AdjustmentType::GradientMap;
        QVERIFY(a == untouched);

        d.version = 26; // grey bits arrived with 27
        QCOMPARE(load(d)->quantise.greyBits, 1);
    }

    void probeOfAVersion5FileKeepsTheWhiteDefault() {
        QTemporaryDir dir;
        LegacyDocument d;
        d.version = 5;
        d.shape = 1;
        const QString path = dir.filePath("p.wip");
        QVERIFY(writeAll(path, writeLegacy(d)));
        const WipProbe probe = DocumentIO::probeWip(path.toStdString());
        QVERIFY(probe.ok);
        QCOMPARE(probe.version, 5);
        QCOMPARE(int(probe.shape), 1);
        QCOMPARE(probe.background, (Colour{1, 1, 1, 1}));
        // Only the count in the header changes, one layer is still written. The probe must refuse
        // 1001.
        d.layerCountOverride = 1001;
        QVERIFY(writeAll(path, writeLegacy(d)));
        QVERIFY(!DocumentIO::probeWip(path.toStdString()).ok);
    }
};

// The class is declared in a .cpp file, so the moc output has to be included below it.
QTEST_MAIN(TestWipVersions)
#include "test_wip_versions.moc"
