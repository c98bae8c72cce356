/*
 * Checks the document file format from both sides. Round-trip tests build documents, save them and
 * compare what is read back, field by field and tile by tile. The limit tests instead assemble
 * files byte by byte with the legacy writer, so that they can hold counts, sizes and streams a
 * normal save would not produce, and expect the reader to accept the largest allowed value and
 * refuse the next. Smaller tests take tile encoding, adjustment payloads and heat maps on their
 * own. The helpers that splice bytes depend on fixed offsets in the legacy layout, so they must
 * change along with it.
 */
#include "core/parallel_for.h"
#include "document/tiles/tile_save_snapshots.h"
#include "io/wip_format.h"
#include "io/wip_layer_codec.h"
#include "io/wip_side_blocks.h"
#include "wip_legacy_writer.h"
#include "wip_test_util.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>

using namespace vesk;
using namespace vesk::test;

namespace {

std::string utf8(const QString& s) {
    return s.toStdString();
}

// A document with a bit of everything the format stores.
std::shared_ptr<Document> richDocument() {
    auto doc = std::make_shared<Document>(300, 200, 64, 0, CanvasShape::Rectangle);
    LayerStack& stack = *doc->layers;
    LayerPtr bottom = stack.layerAt(0);
    paintPattern(*bottom->pixels, 0, 0, 300, 200, 1);
    bottom->pixels->tileAt(4, 3); // an all-zero tile
    // Different channels and numbers in the two arrays make a swap of channels, or of the two
    // arrays, visible.
    bottom->blendIf.thisLayer[1] = BlendIfRange{10, 20, 200, 250};
    bottom->blendIf.underlying[3] = BlendIfRange{1, 2, 3, 4};

    // The accented letters take two bytes each in UTF-8, so a name length counted in characters
    // would cut the name short.
    LayerPtr masked = stack.addLayer("Masked ünïcode");
    paintPattern(*masked->pixels, 70, 10, 100, 60, 2);
    masked->opacity = 0.5f;
    masked->blendMode = BlendMode::Screen;
    masked->hueBlend = 0.25f;
    masked->alphaLock = true;
    masked->locked = true;
    // Creates the mask, so it has to come before the painting that uses it.
    masked->ensureMask();
    // A mask on two tiles only: everything else reveals.
    paintPattern(*masked->mask, 0, 0, 64, 64, 3);
    // With 64-pixel tiles this rectangle lies wholly inside tile (2, 1), and the one before it
    // fills tile (0, 0).
    paintPattern(*masked->mask, 128, 64, 30, 30, 4);
    masked->maskEnabled = false;
    masked->editMask = false;

    // The count before the add is the index the new layer will get, which groupLayers needs.
    const int32_t first = stack.count();
    LayerPtr inGroup = stack.addLayer("In group");
    paintPattern(*inGroup->pixels, 200, 100, 40, 40, 5);
    inGroup->clipped = true;
    inGroup->visible = false;
    const int32_t folder = stack.groupLayers(first, 1, "Group A");
    stack.layerAt(folder)->groupOpen = false;
    // The folder is found by the index groupLayers returned, not by the old index of the layer it
    // now holds.
    stack.layerAt(folder)->passThrough = false;

    FillData fill;
    fill.kind = FillKind::Gradient;
    fill.source = GradientSource::Custom;
    fill.style = GradientStyle::Radial;
    fill.angle = 33.0f;
    fill.stops = {GradientStop{0.0f, Colour{1, 0, 0, 1}, 0.3f},
                  GradientStop{0.6f, Colour{0, 1, 0, 0.5f}, 0.5f},
                  GradientStop{1.0f, Colour{0, 0, 1, 1}, 0.7f}};
    fill.usePath = true;
    fill.path.nodes = {{1, 2, 0}, {30, 40, 1}, {100, 20, 0}};
    fill.path.wrap = 2;
    fill.path.band = 9.0f;
    fill.path.blur = false;
    stack.addFillLayer(fill, "Gradient");

    LayerPtr text = stack.addLayer("Type");
    text->isText = true;
    text->text.text = "Hello\nworld";
    text->text.fontFamily = "Serif";
    text->text.bold = true;
    text->text.alignment = 2;
    text->text.antialias = 0;
    text->text.transform = {1.0, 0.1, -0.1, 1.0, 5.5, -3.25};
    paintPattern(*text->pixels, 5, 5, 20, 20, 6);

    LayerPtr curves = stack.addAdjustmentLayer(AdjustmentType::Curves, "Curves");
    curves->adjustment.curves.master = {{0, 0.1f}, {0.5f, 0.6f}, {1, 0.9f}};
    curves->adjustment.curves.perChannel = true;
    curves->adjustment.curves.green = {{0, 0}, {0.3f, 0.7f}, {1, 1}};
    LayerPtr lookup = stack.addAdjustmentLayer(AdjustmentType::ColourLookup, "Lookup");
    auto lut = std::make_shared<Lut3D>();
    lut->size = 2;
    lut->name = "Tiny";
    // A table of size 2 has 2 * 2 * 2 entries of three values, which makes 24.
    for (int i = 0; i < 24; ++i)
        lut->data.push_back(float(i) / 24.0f);
    lookup->adjustment.colourLookup.lut = lut;
    lookup->adjustment.colourLookup.amount = 0.4f;
    LayerPtr map = stack.addAdjustmentLayer(AdjustmentType::GradientMap, "Map");
    map->adjustment.gradientMap.reverse = true;
    map->adjustment.gradientMap.luma = 1;
    LayerPtr sel = stack.addAdjustmentLayer(AdjustmentType::SelectiveColourPlus, "Sel");
    SelColourPlusEntry row;
    row.key = Colour{0.1f, 0.2f, 0.3f, 1.0f};
    row.hueShift = 12.0f;
    row.lab = true;
    // One row with values and one left at its defaults, so the row count and the step from one row
    // to the next are both exercised.
    sel->adjustment.selColourPlus = {row, SelColourPlusEntry{}};

    stack.setActiveIndex(1);
    doc->backgroundColour = Colour{0.2f, 0.3f, 0.4f, 1.0f};
    doc->viewBookmarks[2] = ViewBookmark{0.1f, 0.9f, 3.0f, 45.0f, true, true};
    doc->wrapAround = true;
    doc->wrapRepeatDim = 0.7f;
    doc->recording = false;
    doc->quantise.enabled = true;
    doc->quantise.bitsR = 3;
    doc->quantise.mode = 2;
    doc->quantise.greyBits = 4;
    doc->quantiseInitialised = true;
    doc->stats.undos = 17;
    doc->stats.selectionsMade = 3;
    doc->heatMap.cells[5] = 2.5f;
    doc->heatMap.painted = true;
    doc->selection->selectAll();
    // Stores the current selection under a name, so the selection has to be made first.
    doc->namedSelections.add("All of it", *doc->selection);
    return doc;
}

// Returns a description of the first difference, or an empty string when the layers match. Numbers
// are compared exactly, except for mask coverage. A property missing from these lists, such as
// editMask, can be lost in a file without a test noticing, so new stored fields belong here.
QString compareLayers(const Layer& a, const Layer& b) {
    const auto props = [](const Layer& l) {
        return std::make_tuple(l.name, l.opacity, int(l.blendMode), l.hueBlend, l.visible, l.locked,
                               l.alphaLock, l.clipped, int(l.kind), l.passThrough, l.groupOpen, l.isText,
                               l.maskEnabled, bool(l.mask));
    };
    if (props(a) != props(b))
        return "properties of " + QString::fromStdString(a.name);
    if (a.blendIf.thisLayer != b.blendIf.thisLayer || a.blendIf.underlying != b.blendIf.underlying)
        return "blend-if of " + QString::fromStdString(a.name);
    if (!(a.adjustment == b.adjustment))
        return "adjustment of " + QString::fromStdString(a.name);
    if (a.fill != b.fill)
        return "fill of " + QString::fromStdString(a.name);
    const TextSettings &ta = a.text, &tb = b.text;
    // Text settings count only on text layers; on others a difference is passed over.
    if (a.isText &&
        std::tie(ta.text, ta.fontFamily, ta.size, ta.bold, ta.italic, ta.underline, ta.tracking,
                 ta.lineSpacing, ta.alignment, ta.antialias, ta.boxed, ta.boxWidth, ta.boxHeight, ta.x, ta.y,
                 ta.transform) != std::tie(tb.text, tb.fontFamily, tb.size, tb.bold, tb.italic, tb.underline,
                                           tb.tracking, tb.lineSpacing, tb.alignment, tb.antialias, tb.boxed,
                                           tb.boxWidth, tb.boxHeight, tb.x, tb.y, tb.transform))
        return "text of " + QString::fromStdString(a.name);
    if (tileContent(*a.pixels) != tileContent(*b.pixels))
        return "pixels of " + QString::fromStdString(a.name);
    // The property check above has already made sure that both layers have a mask or neither has,
    // so b.mask needs no test of its own. The tolerance of 0.003 is less than one 8-bit step, 1 /
    // 255 or about 0.0039, so a mask value that is off by one still fails.
    if (a.mask) {
        // Stored masks keep luma only, and positions without a tile read as opaque white.
        for (int32_t y = 0; y < a.mask->height(); ++y)
            for (int32_t x = 0; x < a.mask->width(); ++x)
                if (std::abs(a.maskCoverageAt(x, y) - b.maskCoverageAt(x, y)) > 0.003f)
                    return QString("mask of %1 at %2,%3").arg(QString::fromStdString(a.name)).arg(x).arg(y);
    }
    return {};
}

// Works like compareLayers: the first difference in words, or an empty string. The checks run from
// the outside in, so a wrong size is reported as such and not as a pixel difference.
QString compareDocuments(const Document& a, const Document& b) {
    if (a.width() != b.width() || a.height() != b.height() || a.tileSize != b.tileSize ||
        a.canvasShape != b.canvasShape)
        return "geometry";
    // Has to come before the loop, which uses the count of `a` to index the layers of both.
    if (a.layers->count() != b.layers->count())
        return "layer count";
    for (int32_t i = 0; i < a.layers->count(); ++i) {
        const QString d = compareLayers(*a.layers->layerAt(i), *b.layers->layerAt(i));
        if (!d.isEmpty())
            return d;
    }
    if (a.layers->activeIndex != b.layers->activeIndex)
        return "active index";
    if (!(a.backgroundColour == b.backgroundColour) || a.viewBookmarks != b.viewBookmarks)
        return "background or bookmarks";
    if (a.wrapAround != b.wrapAround || a.wrapRepeatDim != b.wrapRepeatDim || a.recording != b.recording)
        return "wrap or recording";
    const QuantiseSettings &qa = a.quantise, &qb = b.quantise;
    if (std::tie(qa.enabled, qa.show, qa.bitsR, qa.bitsG, qa.bitsB, qa.mode, qa.engineRule, qa.greyBits,
                 qa.palette) != std::tie(qb.enabled, qb.show, qb.bitsR, qb.bitsG, qb.bitsB, qb.mode,
                                         qb.engineRule, qb.greyBits, qb.palette) ||
        a.quantiseInitialised != b.quantiseInitialised)
        return "quantise";
    if (a.stats.undos != b.stats.undos || a.stats.selectionsMade != b.stats.selectionsMade)
        return "statistics";
    if (a.heatMap.cells != b.heatMap.cells || a.heatMap.painted != b.heatMap.painted)
        return "heat map";
    // The sizes are known to be equal when the entries are read, and an empty list is never
    // indexed. Only the first name is compared, not the selected area.
    if (a.namedSelections.size() != b.namedSelections.size() ||
        (a.namedSelections.size() &&
         a.namedSelections.entries()[0].name != b.namedSelections.entries()[0].name))
        return "named selections";
    return {};
}

// Where the only layer's pixel tile count sits in a file of the default LegacyDocument: right
// after the adjustment type.
constexpr qsizetype kPixelTileCountAt = 28 + 4 + 120 + 16 + 4 + 5 + 4 + 4 + 4 + 4 * 4 + 4 + 4 + 4 + 32 + 4;

// The bytes that follow the pixel tile records of the only layer of `d` (mask flag, filters,
// type and fill flags, and the document's settings).
qsizetype recordTailSize(const LegacyDocument& d) {
    // The offset above adds up to 253. It includes a 4-byte name length and 5 bytes of name, so it
    // holds only while the layer's name is five bytes long and no variable part before the tiles
    // has grown.
    LegacyDocument none = d;
    none.layers[0].tiles.clear();
    // With the tiles cleared the record list is just its 4-byte count, so what follows that count
    // is the tail.
    return writeLegacy(none).size() - (kPixelTileCountAt + 4);
}

// `base` with one pixel tile record at (0, 0) of the given kind, raw size, payload and (when
// not negative) compressed size, laid out as the reader expects.
QByteArray withTilePayload(const LegacyDocument& base, int32_t kind, int32_t rawSize,
                           const QByteArray& payload, int32_t compSize) {
    // The tiles of `base` are dropped first, so the file has a zero count at the known offset. The
    // new record, led by its own count of 1, then replaces those four bytes and the rest of the
    // file moves back.
    LegacyDocument none = base;
    none.layers[0].tiles.clear();
    const QByteArray whole = writeLegacy(none);
    LegacyBytes record;
    record.i32(1);
    record.i32(0);
    record.i32(0);
    record.i32(kind);
    record.i32(rawSize);
    // A raw record has no compressed size, so the callers pass -1 to leave the field out
    // altogether. Zero would still be written.
    if (compSize >= 0)
        record.i32(compSize);
    record.out.append(payload);
    return whole.left(kPixelTileCountAt) + record.out + whole.mid(kPixelTileCountAt + 4);
}

// A qCompress-form stream of exactly `length` bytes that inflates to a tile of `raw` bytes:
// the deflate data of a tile, led by empty stored blocks (five bytes each) until the length
// is met. Tiles with a few more varied bytes are tried until the length can be met exactly.
QByteArray paddedStream(int raw, int length) {
    // The padding must be a multiple of five. For a length of 4096, deflate data of 40 bytes would
    // leave 4096 - 10 - 40 = 4046, which does not divide, while 41 bytes leave 4045, or 809
    // blocks. Varying a few bytes of the tile changes the deflate length until one fits.
    for (int varied = 0; varied < 64; ++varied) {
        std::vector<uint8_t> tile(static_cast<size_t>(raw), 200);
        for (int i = 0; i < varied && i < raw; ++i)
            tile[size_t(i)] = uint8_t(i * 37 + 11);
        const QByteArray packed = compressDelta(tile, 4); // prefix, zlib header, deflate, adler
        // Takes off the 4-byte length prefix and the 2-byte zlib header in front and the 4-byte
        // checksum at the end, ten bytes in all.
        const QByteArray deflate = packed.mid(6, packed.size() - 10);
        const qsizetype padding = length - 10 - deflate.size();
        if (padding < 0 || padding % 5 != 0)
            continue;
        QByteArray out = packed.left(6);
        // A stored block is a header byte, a zero length and that length's complement. It is not
        // marked as the last block and yields no output, so the checksum taken from the original
        // stream still matches.
        for (qsizetype i = 0; i < padding / 5; ++i)
            out.append("\x00\x00\x00\xff\xff", 5);
        out += deflate + packed.right(4);
        return out;
    }
    // An empty result means that no attempt fitted. Callers compare the size before using the
    // stream, since an empty one would make their rows test something else.
    return {};
}

// A name over the limit whose bytes hold the rest of a sound file: a reader that took the
// name as empty would read on from inside it, to a whole document.
QByteArray nameOverLimit(const LegacyDocument& base) {
    LegacyDocument unnamed = base;
    unnamed.layers[0].name.clear();
    const QByteArray whole = writeLegacy(unnamed);
    // The name's length field sits at 168, after the fixed header parts.
    const qsizetype nameAt = 28 + 4 + 120 + 16;
    QByteArray rest = whole.mid(nameAt + 4);
    // The rest of the file is used twice: at the start of the name, for a reader that skips only
    // the length, and again after it, for a reader that accepts all 4097 bytes. Either would reach
    // a whole document, so only the limit can fail the file. The fill needs a rest of no more than
    // 4097 bytes.
    QByteArray name = rest + QByteArray(4097 - rest.size(), 'n');
    LegacyBytes length;
    length.i32(4097);
    return whole.left(nameAt) + length.out + name + rest;
}

QByteArray curvesAdjustment(int32_t points) {
    LegacyBytes b;
    b.i32(2); // curves
    b.i32(points);
    for (int32_t i = 0; i < points; ++i) {
        // Positions rise evenly and stay below 1: with 1024 points the last is 1023 / 1024.
        // Nothing but their number can then make the curve unacceptable.
        b.f32(float(i) / float(points));
        b.f32(0.5f);
    }
    b.boolean(false);
    // The three channel curves still need their counts, even though they hold no points.
    for (int c = 0; c < 3; ++c)
        b.i32(0);
    return b.out;
}

// Writes as many entries and parameters as the counts announce, so a stack over a limit is still
// complete and is refused for its count alone.
QByteArray filterStack(int32_t entries, int32_t parameters) {
    LegacyBytes b;
    b.i32(entries);
    for (int32_t e = 0; e < entries; ++e) {
        b.boolean(true);
        b.string("blur");
        b.i32(parameters);
        for (int32_t k = 0; k < parameters; ++k) {
            b.string("p");
            b.f32(1.0f);
        }
        b.string("");
        b.boolean(true);
    }
    return b.out;
}

} // namespace

class TestWipFormat : public QObject {
    Q_OBJECT

private slots:
    void roundTripOfARichDocument() {
        QTemporaryDir dir;
        const QString path = dir.filePath("rich.wip");
        auto doc = richDocument();
        const std::vector<WipFilterEntry> entries{
            WipFilterEntry{true, false, "blur", {{"Radius", 3.5f}}, "", false},
            WipFilterEntry{false, true, "", {}, "", true}};
        // Recognises the layer by its address, so only layer 1 gets entries. Both must then come
        // back attached to layer 1 of the new document, which is a different object.
        const WipFilterProvider filters = [&](const Layer& l) {
            return &l == doc->layers->layerAt(1).get() ? entries : std::vector<WipFilterEntry>{};
        };
        QVERIFY(DocumentIO::saveWip(*doc, utf8(path), &filters));
        QCOMPARE(liveSaveSnapshots(), 0);

        const WipReadResult read = DocumentIO::readWip(utf8(path));
        QVERIFY(read.document);
        const QString diff = compareDocuments(*doc, *read.document);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        QCOMPARE(read.document->filePath, QByteArray(utf8(path).c_str()));
        QVERIFY(!read.document->modified);
        // Tile paging is not switched on by the read itself.
        QVERIFY(!read.document->layers->tilePaging);
        // The all-zero tile came back as a tile.
        QVERIFY(read.document->layers->layerAt(0)->pixels->findTile(4, 3));
        // The entries of all layers come back in one flat list, in stored order, each with a
        // pointer to its layer.
        QCOMPARE(int(read.filters.size()), 2);
        QCOMPARE(read.filters[0].id, std::string("blur"));
        QCOMPARE(read.filters[0].parameters.size(), size_t(1));
        QCOMPARE(read.filters[0].parameters[0].value, 3.5f);
        QVERIFY(!read.filters[0].followsCanvasRotation);
        QVERIFY(read.filters[1].id.empty());
        QVERIFY(read.filters[1].enabled);
        QVERIFY(!read.filters[0].enabled);
        QCOMPARE(read.filters[0].layer.get(), read.document->layers->layerAt(1).get());

        // The probe has to agree with the document itself on size, layer count and background.
        const WipProbe probe = DocumentIO::probeWip(utf8(path));
        QVERIFY(probe.ok);
        QCOMPARE(probe.version, 28);
        QCOMPARE(probe.width, 300);
        QCOMPARE(probe.layerCount, doc->layers->count());
        QCOMPARE(probe.background, doc->backgroundColour);
    }

    void statisticsAndHeatMapComeBackButNotTheChallenge() {
        QTemporaryDir dir;
        const QString path = dir.filePath("stats.wip");
        Document doc(300, 200, 64, 0, CanvasShape::Rectangle);
        // Every counter and real field a distinct value, every map an entry.
        QJsonObject all = PaintStats().toJson();
        double n = 1.0;
        // Goes through whatever numeric fields the class reports, so a new counter is covered
        // without a change here. The values run 2, 3, 4 and so on, which exposes swapped fields;
        // distancePx gets an extra 0.5 to show that its fraction survives. Texts, arrays and
        // objects are skipped and filled in below.
        for (auto it = all.begin(); it != all.end(); ++it)
            if (it.value().isDouble())
                *it = (n += 1.0) + 0.5 * double(it.key() == "distancePx");
        all.insert("firstStrokeDate", "2025-05-06");
        all.insert("brushStrokes", QJsonObject{{"Ink", 3}});
        all.insert("colourUses", QJsonObject{{"3968", 2}});
        all.insert("sizeBuckets", QJsonObject{{"-2", 1}});
        all.insert("dayLog", QJsonObject{{"2025-05-06", 1000}});
        all.insert("hourHistogram", QJsonArray{1, 2, 3});
        doc.stats.fromJson(all);
        // Makes sure that the made-up values were really taken in, since two sets of defaults
        // would also compare equal later.
        QCOMPARE(doc.stats.distancePx, doc.stats.toJson().value("distancePx").toDouble());
        // The centres run from (0, 0) to (285, 190), all on the 300 by 200 canvas, with a
        // different strength each.
        for (int i = 0; i < 20; ++i)
            doc.heatMap.stampDab(float(15 * i), float(10 * i), 12.0f, 1.0f + float(i), false);
        QVERIFY(doc.heatMap.painted);
        // Set only to show that they do not come back: the document that is read must have no
        // restriction and a used count of zero.
        doc.limits.limitStrokes = true;
        doc.limits.blockPan = true;
        doc.limits.strokesUsed = 3;
        QVERIFY(DocumentIO::saveWip(doc, utf8(path), nullptr));
        const WipReadResult read = DocumentIO::readWip(utf8(path));
        QVERIFY(read.document);
        QCOMPARE(read.document->stats.toJsonBytes(), doc.stats.toJsonBytes());
        QCOMPARE(read.document->stats.firstStrokeDate, QDate(2025, 5, 6));
        QCOMPARE(read.document->heatMap.width, doc.heatMap.width);
        QCOMPARE(read.document->heatMap.cells, doc.heatMap.cells);
        QVERIFY(read.document->heatMap.painted);
        QVERIFY(!read.document->limits.hasAnyRestriction());
        QCOMPARE(read.document->limits.strokesUsed, uint64_t(0));
    }

    void fileStartsWithTheMagicLetters() {
        QTemporaryDir dir;
        const QString path = dir.filePath("m.wip");
        Document doc(10, 10, 8, 0, CanvasShape::Rectangle);
        QVERIFY(DocumentIO::saveWip(doc, utf8(path), nullptr));
        const QByteArray bytes = readAll(path);
        QCOMPARE(bytes.left(4), QByteArray("RURO"));
        // The version follows the four letters as a 32-bit little-endian integer, whatever the
        // byte order of the machine.
        QCOMPARE(qFromLittleEndian<int32_t>(bytes.constData() + 4), 28);
    }

    void tileRecordForms() {
        // An empty layer writes count 0; an all-zero tile 12 bytes; a transparent tile with
        // colour bytes is not empty; noise that does not compress is raw and not delta-coded.
        Document doc(64, 32, 32, 0, CanvasShape::Rectangle);
        TiledCanvas& c = *doc.layers->layerAt(0)->pixels;
        // Asking for the tile creates it, and it stays all zero.
        c.tileAt(0, 0);
        uint8_t* p = c.tileAt(1, 0)->pixelsForWrite();
        uint32_t state = 12345;
        for (int i = 0; i < 32 * 32 * 4; ++i) {
            state = state * 1664525u + 1013904223u;
            p[i] = uint8_t(state >> 24);
        }
        // Copied because the encoder is tried on plain buffers here, apart from any canvas.
        const std::vector<uint8_t> noise(p, p + 32 * 32 * 4);
        std::vector<uint8_t> clear(32 * 32 * 4, 0);
        clear[0] = 7; // colour under alpha 0
        DocumentIO::EncodedTile e = DocumentIO::encodePixelTile(clear.data(), clear.size(), 0);
        // One nonzero byte is enough to keep the tile, even where alpha is 0 throughout. Treating
        // it as empty would lose the colour bytes.
        QCOMPARE(e.kind, int32_t(wip::TileKind::Compressed));
        e = DocumentIO::encodePixelTile(noise.data(), noise.size(), 0);
        QCOMPARE(e.kind, int32_t(wip::TileKind::Raw));
        QVERIFY(e.payload == noise);
        std::vector<uint8_t> zero(32 * 32 * 4, 0);
        QCOMPARE(DocumentIO::encodePixelTile(zero.data(), zero.size(), 0).kind,
                 int32_t(wip::TileKind::Empty));

        QTemporaryDir dir;
        const QString path = dir.filePath("t.wip");
        // A layer without tiles, which must come back with none and not with blank ones.
        doc.layers->addLayer("Empty");
        QVERIFY(DocumentIO::saveWip(doc, utf8(path), nullptr));
        const WipReadResult read = DocumentIO::readWip(utf8(path));
        QVERIFY(read.document);
        QCOMPARE(read.document->layers->layerAt(1)->pixels->tileCount(), size_t(0));
        QVERIFY(tileContent(*read.document->layers->layerAt(0)->pixels) == tileContent(c));
    }

    void recordsOfManyCanvasesDecodeTogether_data() {
        QTest::addColumn<bool>("oneThread");
        QTest::newRow("on the workers") << false;
        // A decode on one thread faults its new tile memory in ahead of the writes.
        QTest::newRow("on one thread") << true;
    }
    void recordsOfManyCanvasesDecodeTogether() {
        // More tile records than one decode batch holds, from three layers and a mask: the
        // first batch ends inside the mask, and each batch holds records of several canvases,
        // which must each land in their own canvas, in file order.
        QFETCH(bool, oneThread);
        Document doc(256, 256, 8, 0, CanvasShape::Rectangle);
        LayerStack& stack = *doc.layers;
        // Tiles of 8 pixels make 256 / 8 = 32 a side, and 32 * 32 = 1024. The counts below follow
        // in the same way.
        paintPattern(*stack.layerAt(0)->pixels, 0, 0, 256, 256, 1); // 1024 tiles
        LayerPtr second = stack.addLayer("Second");
        paintPattern(*second->pixels, 8, 8, 240, 240, 2); // 900 tiles
        second->ensureMask();
        second->editMask = false;
        paintPattern(*second->mask, 0, 0, 128, 256, 3); // 512 tiles
        LayerPtr third = stack.addLayer("Third");
        paintPattern(*third->pixels, 0, 0, 256, 200, 4); // 800 tiles
        // The batch size must lie between 1924 and 2436 records for the first batch to end inside
        // the mask. If the constant is changed this fails, and the canvas sizes above have to be
        // chosen again.
        QVERIFY(1024 + 900 < wip::kFlushEvery && wip::kFlushEvery < 1024 + 900 + 512);

        QTemporaryDir dir;
        const QString path = dir.filePath("many.wip");
        QVERIFY(DocumentIO::saveWip(doc, utf8(path), nullptr));
        WipReadResult read;
        if (oneThread) {
            // A loop started from inside a worker runs inline on it.
            parallel::forChunks(2, 2, 1, [&](int64_t begin, int64_t) {
                // Only one chunk reads, so `read` has a single writer, and the loop has ended
                // before the result is used.
                if (begin == 0)
                    read = DocumentIO::readWip(utf8(path));
            });
        } else {
            read = DocumentIO::readWip(utf8(path));
        }
        QVERIFY(read.document);
        QCOMPARE(read.document->layers->count(), stack.count());
        for (int32_t i = 0; i < stack.count(); ++i) {
            const QString diff = compareLayers(*stack.layerAt(i), *read.document->layers->layerAt(i));
            QVERIFY2(diff.isEmpty(), qPrintable(diff));
            QCOMPARE(read.document->layers->layerAt(i)->pixels->tileCount(),
                     stack.layerAt(i)->pixels->tileCount());
        }
        // Counted separately because compareLayers looks at mask coverage, where a lost tile that
        // was white would not show.
        QCOMPARE(read.document->layers->layerAt(1)->mask->tileCount(), second->mask->tileCount());
    }

    // Each row breaks one limit in a file that is otherwise whole: with the check gone, the
    // reader would find everything it needs and load the file, so only the check fails it.
    void limits_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qint64>("holeAt"); // a run of zero bytes this long is left out of
        QTest::addColumn<qint64>("hole");   // `bytes` at holeAt (a sparse file costs no memory)
        QTest::addColumn<bool>("loads");
        // The hole arguments default to zero, which means the bytes are written as they are.
        const auto row = [](const char* name, const QByteArray& bytes, bool loads, qint64 holeAt = 0,
                            qint64 hole = 0) { QTest::newRow(name) << bytes << holeAt << hole << loads; };
        // Each row starts again from this document and changes it, so the row that loads it
        // unchanged proves that the base itself is not what fails the others.
        LegacyDocument base;
        row("sound", writeLegacy(base), true);
        LegacyDocument d = base;
        d.magic[3] = 'X';
        row("bad magic", writeLegacy(d), false);
        d = base;
        d.version = 29;
        row("version 29", writeLegacy(d), false);
        d = base;
        d.version = 0; // laid out as version 1
        row("version 0", writeLegacy(d), false);
        d = base;
        d.layers.assign(1000, LegacyLayer{});
        // Limits are tested in pairs where possible: the largest allowed value must load and the
        // next must not, which catches a comparison that is off by one.
        row("1000 layers", writeLegacy(d), true);
        d.layers.assign(1001, LegacyLayer{});
        row("1001 layers", writeLegacy(d), false);
        d = base;
        d.tileSize = 0;
        row("tile size 0", writeLegacy(d), false);
        d = base;
        d.tileSize = 4097;
        row("tile size 4097", writeLegacy(d), false);
        d = base;
        d.width = 65537;
        row("width 65537", writeLegacy(d), false);
        d = base;
        d.height = 65537;
        row("height 65537", writeLegacy(d), false);
        d = base;
        d.width = 65536;
        d.height = 65536;
        // With tiles of 4096 pixels this canvas has only 65536 / 4096 = 16 tiles a side.
        d.tileSize = 4096;
        row("65536 x 65536", writeLegacy(d), true);
        d = base;
        d.layers[0].name = std::string(4096, 'n');
        row("name 4096", writeLegacy(d), true);
        row("name 4097", nameOverLimit(base), false);

        const std::vector<uint8_t> pixels(32 * 32 * 4, 9);
        d = base;
        d.layers[0].tiles = {LegacyTile{0, 0, pixels, 1}};
        const QByteArray compressed = writeLegacy(d);
        row("compressed tile", compressed, true);
        // Cut inside the payload of the tile: nothing half-loaded.
        row("truncated in payload", compressed.left(compressed.size() - 120), false);
        // The stream itself is intact but holds 4092 bytes, while the record announces 4096. Its
        // real output has to be compared with the announced size.
        d.layers[0].tiles = {LegacyTile{0, 0, std::vector<uint8_t>(32 * 32 * 4 - 4, 9), 1, 32 * 32 * 4}};
        row("inflates to another size", writeLegacy(d), false);
        // The prefix claims far more than the tile; it must fail before anything is inflated.
        {
            QByteArray bytes = compressed;
            // Compressing the same pixels again gives the same bytes, which locates the stream
            // inside the file. Its first four bytes are the qCompress length prefix, which is
            // big-endian, unlike the other integers patched here.
            const qsizetype at = bytes.indexOf(compressDelta(pixels, 4));
            QVERIFY(at > 0);
            qToBigEndian<quint32>(0x7fffffff, bytes.data() + at);
            row("length prefix lies", bytes, false);
        }
        // A kind the format does not have, followed by what a compressed record would hold.
        const QByteArray exact = paddedStream(4096, 4096);
        const QByteArray slack = paddedStream(4096, 4096 + 1024);
        const QByteArray over = paddedStream(4096, 4096 + 1025);
        // Guards against the empty stream paddedStream returns when it finds no fit.
        QCOMPARE(exact.size(), 4096);
        QCOMPARE(slack.size(), 4096 + 1024);
        QCOMPARE(over.size(), 4096 + 1025);
        // The payload is as long as the raw size says, 4096 bytes, so a reader that treated the
        // unknown kind as raw would end at the right place and carry on.
        row("tile kind 3", withTilePayload(base, 3, 4096, exact, -1), false);
        // The margin over the raw size is 1024 bytes, so 5120 is the largest compressed size for
        // this tile and 5121 is refused.
        row("comp size raw + 1024", withTilePayload(base, 1, 4096, slack, 4096 + 1024), true);
        row("comp size over raw + 1024", withTilePayload(base, 1, 4096, over, 4096 + 1025), false);
        {
            // A raw record of the wrong size loads as a transparent tile, so the whole file
            // reads once the limit is gone: its 256 MiB payload is a hole in a sparse file.
            const int64_t raw = (256ll << 20) + 1;
            // The record is built without its payload, so only the small parts around the gap are
            // held in memory.
            const QByteArray bytes = withTilePayload(base, 0, int32_t(raw), QByteArray(), -1);
            // The hole starts right after the raw size field, where the payload would be: the end
            // of the bytes less the tail that follows the records.
            row("raw size over limit", bytes, false, bytes.size() - recordTailSize(base), raw);
        }
        {
            d = base;
            // Empty records carry no payload, so a million of them stay small at 12 bytes each.
            // They all name the same position, which the reader has to accept.
            d.layers[0].tiles.assign(1000000, LegacyTile{0, 0, {}, 2});
            row("1000000 tiles", writeLegacy(d), true);
            d.layers[0].tiles.push_back(LegacyTile{0, 0, {}, 2});
            row("1000001 tiles", writeLegacy(d), false);
            QByteArray bytes = writeLegacy(base);
            // The count is below the limit of 1000000, so it can be refused only by setting it
            // against the bytes that are left.
            qToLittleEndian<int32_t>(999999, bytes.data() + kPixelTileCountAt);
            row("tile count beyond the bytes", bytes, false);
        }
        d = base;
        d.layers[0].adjustment = curvesAdjustment(1024);
        row("1024 curve points", writeLegacy(d), true);
        d.layers[0].adjustment = curvesAdjustment(1025);
        row("1025 curve points", writeLegacy(d), false);
        d = base;
        LegacyBytes rows;
        rows.i32(11);
        // The largest positive count, with no rows behind it. At 52 bytes a row it would stand for
        // over 100 GB, so it must not be used to reserve memory first.
        rows.i32(0x7fffffff);
        d.layers[0].adjustment = rows.out;
        row("selective rows beyond the bytes", writeLegacy(d), false);
        d = base;
        d.layers[0].filters = filterStack(1024, 0);
        row("1024 filters", writeLegacy(d), true);
        d.layers[0].filters = filterStack(1025, 0);
        row("1025 filters", writeLegacy(d), false);
        // A single filter, so the parameter limit is tested apart from the limit on entries.
        d.layers[0].filters = filterStack(1, 256);
        row("256 parameters", writeLegacy(d), true);
        d.layers[0].filters = filterStack(1, 257);
        row("257 parameters", writeLegacy(d), false);
        d = base;
        QByteArray cut = writeLegacy(d);
        // Two bytes short at the very end: a document whose layers are all readable is still
        // refused when its settings are incomplete.
        row("truncated settings", cut.left(cut.size() - 2), false);
        // Bytes after the last setting are ignored, not treated as an error.
        row("extra bytes after", cut + QByteArray(100, 'z'), true);
    }

    void limits() {
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, holeAt);
        QFETCH(qint64, hole);
        QFETCH(bool, loads);
        // Through a real file, mapped as the program reads it.
        QTemporaryDir dir;
        const QString path = dir.filePath("limit.wip");
        {
            // The inner block closes the file, and so flushes it, before it is read.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Without a hole the first write covers everything. With one, the bytes before holeAt
            // are written, the position jumps ahead by the length of the hole, and the rest
            // follows; the skipped range reads as zeros.
            const qint64 split = hole > 0 ? holeAt : bytes.size();
            QCOMPARE(f.write(bytes.constData(), split), split);
            if (hole > 0) {
                QVERIFY(f.seek(split + hole));
                QCOMPARE(f.write(bytes.constData() + split, bytes.size() - split), bytes.size() - split);
            }
        }
        const WipReadResult read = DocumentIO::readWip(utf8(path));
        QCOMPARE(bool(read.document), loads);
        // A failed read must not hand out filters of a document that was given up.
        if (!loads)
            QVERIFY(read.filters.empty());
    }

    // Every kind's payload reads back field for field and writes the same bytes again; the
    // layout is the stored one (type, then the kind's values in order, flags as 32-bit).
    void adjustmentPayloadsRoundTrip_data() {
        QTest::addColumn<int>("kind");
        // Type 0 is left out; the other thirteen each become a row under their own name.
        for (int k = 1; k <= 13; ++k)
            QTest::newRow(adjustmentTypeName(AdjustmentType(k))) << k;
    }
    void adjustmentPayloadsRoundTrip() {
        QFETCH(int, kind);
        AdjustmentData a;
        // The blocks of all kinds are filled in every row and only the type changes. A writer that
        // stored another kind's values would therefore be noticed.
        a.type = AdjustmentType(kind);
        a.levels = {0.1f, 0.9f, 1.7f, 0.2f, 0.8f};
        a.curves.master = {{0, 0.1f}, {1, 0.9f}};
        a.curves.perChannel = true;
        a.curves.red = {{0, 0.3f}, {1, 1}};
        // A single point here and two in each of the other curves, so a count applied to the wrong
        // channel shows.
        a.curves.green = {{0.5f, 0.5f}};
        a.curves.blue = {{0, 1}, {1, 0}};
        a.brightnessContrast.brightness = -0.3f;
        a.brightnessContrast.contrast = 0.6f;
        a.invert = {true, false, true, false, true, true};
        a.posteriseLevels = 7;
        a.hueSaturation = {-30.0f, 20.0f, -10.0f, 1};
        a.vibrance.vibrance = 40.0f;
        a.vibrance.saturation = -5.0f;
        a.threshold = {0.3f, 0.05f, 0.1f};
        a.colourBalance = {1, 2, 3, 4, 5, false};
        // Nine ranges of four values each, the 36 numbers counted in the size check below.
        for (int r = 0; r < 9; ++r)
            a.selectiveColour.ranges[size_t(r)] = {float(r), -float(r), 2.0f * r, 0.5f};
        a.selectiveColour.absolute = true;
        SelColourPlusEntry e;
        e.key = Colour{0.3f, 0.4f, 0.5f, 1.0f};
        e.lab = true;
        e.enabled = false;
        a.selColourPlus = {e, SelColourPlusEntry{}};
        auto lut = std::make_shared<Lut3D>();
        lut->size = 2;
        lut->name = "two";
        for (int i = 0; i < 24; ++i)
            lut->data.push_back(float(i) / 23.0f);
        a.colourLookup = {lut, 0.6f};
        a.gradientMap.stops = {GradientStop{0.0f, Colour{1, 0, 0, 1}, 0.3f},
                               GradientStop{1.0f, Colour{0, 0, 1, 0.5f}, 0.5f}};
        a.gradientMap.reverse = true;
        a.gradientMap.dither = true;
        a.gradientMap.transparency = false;
        a.gradientMap.luma = 1;

        std::vector<uint8_t> bytes;
        wip::ByteWriter out(bytes);
        wipcodec::writeAdjustment(out, a);
        WipByteReader in(bytes.data(), bytes.size());
        AdjustmentData back;
        QVERIFY(wipcodec::readAdjustment(in, wip::kVersion, back));
        // The reader must use up exactly what the writer produced. In a file, a leftover byte
        // would shift everything that follows.
        QCOMPARE(in.remaining(), size_t(0));
        std::vector<uint8_t> again;
        wip::ByteWriter out2(again);
        wipcodec::writeAdjustment(out2, back);
        // Equal bytes alone would not reveal a value that the writer leaves out, because it would
        // be missing both times. The field comparison at the end covers that.
        QVERIFY(again == bytes);
        // Only the active kind's block is stored; the rest read back at their defaults.
        AdjustmentData expected;
        expected.type = a.type;
        switch (a.type) {
        case AdjustmentType::Levels:
            expected.levels = a.levels;
            // The sizes include four bytes for the type: five 32-bit values bring this one to 24.
            QCOMPARE(bytes.size(), size_t(4 + 5 * 4));
            break;
        case AdjustmentType::Curves:
            expected.curves = a.curves;
            break;
        case AdjustmentType::BrightnessContrast:
            expected.brightnessContrast = a.brightnessContrast; // "legacy" is not stored
            break;
        case AdjustmentType::Invert:
            expected.invert = a.invert;
            QCOMPARE(bytes.size(), size_t(4 + 6 * 4));
            break;
        case AdjustmentType::Posterise:
            expected.posteriseLevels = 7;
            break;
        case AdjustmentType::HueSaturation:
            expected.hueSaturation = a.hueSaturation;
            QCOMPARE(bytes.size(), size_t(4 + 4 * 4));
            QCOMPARE(int(bytes.back()), 0); // the space as a 32-bit integer, 1 little-endian
            QCOMPARE(int(bytes[bytes.size() - 4]), 1);
            break;
        case AdjustmentType::Vibrance:
            expected.vibrance = a.vibrance; // "ignore skin" is not stored
            break;
        case AdjustmentType::Threshold:
            expected.threshold = a.threshold;
            break;
        case AdjustmentType::ColourBalance:
            expected.colourBalance = a.colourBalance;
            break;
        case AdjustmentType::OldSelectiveColour:
            expected.selectiveColour = a.selectiveColour;
            // Type, 36 values and the flag: 4 + 144 + 4 = 152 bytes.
            QCOMPARE(bytes.size(), size_t(4 + 36 * 4 + 4));
            break;
        case AdjustmentType::SelectiveColourPlus:
            expected.selColourPlus = a.selColourPlus;
            // Type, row count and two rows of 52 bytes: 112 in all.
            QCOMPARE(bytes.size(), size_t(4 + 4 + 2 * 52));
            break;
        case AdjustmentType::ColourLookup:
            expected.colourLookup = a.colourLookup;
            break;
        case AdjustmentType::GradientMap:
            expected.gradientMap = a.gradientMap;
            break;
        // A kind without a case here is expected to have defaults, so adding one that stores
        // values needs a case as well.
        default:
            break;
        }
        QVERIFY(back == expected);
    }

    void heatMapIsResampledOntoTheCanvas() {
        HeatMap stored;
        // This map was made for a canvas half as wide and half as high as the one in the file
        // below.
        stored.reset(2000, 1000);
        stored.cells[10] = 1.0f;
        LegacyDocument d;
        d.width = 4000;
        d.height = 2000;
        d.tileSize = 512;
        d.heat = stored.serialise();
        const WipReadResult read = readBytes(writeLegacy(d));
        QVERIFY(read.document);
        // The new map takes its shape from the 4000 by 2000 canvas: 1024 to 512 is the same ratio
        // of two to one. Its canvas width is that of the file, not the 2000 it was stored with.
        QCOMPARE(read.document->heatMap.width, 1024);
        QCOMPARE(read.document->heatMap.height, 512);
        QCOMPARE(read.document->heatMap.canvasWidth, 4000);
    }

    void heatMapWithALyingPrefixIsRejected() {
        HeatMap map;
        map.reset(100, 100);
        QByteArray block = map.serialise();
        // The cells' array is last: its u32 length, then the qCompress prefix.
        const qsizetype prefixAt = 24 + 4;
        // Claims almost 2 GiB for the cells of a 100 by 100 canvas. The claim has to be refused
        // before memory is set aside for it.
        qToBigEndian<quint32>(0x7ffffff0, block.data() + prefixAt);
        HeatMap target;
        QVERIFY(!target.readBlock(block));
        // A refused block leaves the target without cells, so no half-read map remains.
        QVERIFY(target.cells.empty());
    }
};

QTEST_MAIN(TestWipFormat)
#include "test_wip_format.moc"
