#include "document/tile_save_snapshots.h"
#include "io/wip_format.h"
#include "io/wip_layer_codec.h"
#include "io/wip_side_blocks.h"
#include "wip_legacy_writer.h"
#include "wip_test_util.h"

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
    bottom->blendIf.thisLayer[1] = BlendIfRange{10, 20, 200, 250};
    bottom->blendIf.underlying[3] = BlendIfRange{1, 2, 3, 4};

    LayerPtr masked = stack.addLayer("Masked ünïcode");
    paintPattern(*masked->pixels, 70, 10, 100, 60, 2);
    masked->opacity = 0.5f;
    masked->blendMode = BlendMode::Screen;
    masked->hueBlend = 0.25f;
    masked->alphaLock = true;
    masked->locked = true;
    masked->ensureMask();
    // A mask on two tiles only: everything else reveals.
    paintPattern(*masked->mask, 0, 0, 64, 64, 3);
    paintPattern(*masked->mask, 128, 64, 30, 30, 4);
    masked->maskEnabled = false;
    masked->editMask = false;

    const int32_t first = stack.count();
    LayerPtr inGroup = stack.addLayer("In group");
    paintPattern(*inGroup->pixels, 200, 100, 40, 40, 5);
    inGroup->clipped = true;
    inGroup->visible = false;
    const int32_t folder = stack.groupLayers(first, 1, "Group A");
    stack.layerAt(folder)->groupOpen = false;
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
    text->text.align = 2;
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
    doc->namedSelections.add("All of it", *doc->selection);
    return doc;
}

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
    if (a.isText &&
        std::tie(ta.text, ta.fontFamily, ta.size, ta.bold, ta.italic, ta.underline, ta.letterSpacing,
                 ta.lineHeight, ta.align, ta.antialias, ta.boxed, ta.boxWidth, ta.boxHeight, ta.x, ta.y,
                 ta.transform) != std::tie(tb.text, tb.fontFamily, tb.size, tb.bold, tb.italic, tb.underline,
                                           tb.letterSpacing, tb.lineHeight, tb.align, tb.antialias, tb.boxed,
                                           tb.boxWidth, tb.boxHeight, tb.x, tb.y, tb.transform))
        return "text of " + QString::fromStdString(a.name);
    if (tileContent(*a.pixels) != tileContent(*b.pixels))
        return "pixels of " + QString::fromStdString(a.name);
    if (a.mask) {
        // Stored masks keep luma only, and positions without a tile read as opaque white.
        for (int32_t y = 0; y < a.mask->height(); ++y)
            for (int32_t x = 0; x < a.mask->width(); ++x)
                if (std::abs(a.maskCoverageAt(x, y) - b.maskCoverageAt(x, y)) > 0.003f)
                    return QString("mask of %1 at %2,%3").arg(QString::fromStdString(a.name)).arg(x).arg(y);
    }
    return {};
}

QString compareDocuments(const Document& a, const Document& b) {
    if (a.width() != b.width() || a.height() != b.height() || a.tileSize != b.tileSize ||
        a.canvasShape != b.canvasShape)
        return "geometry";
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
    if (a.namedSelections.size() != b.namedSelections.size() ||
        (a.namedSelections.size() &&
         a.namedSelections.entries()[0].name != b.namedSelections.entries()[0].name))
        return "named selections";
    return {};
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
        QVERIFY(!read.document->layers->tilePaging);
        // The all-zero tile came back as a tile.
        QVERIFY(read.document->layers->layerAt(0)->pixels->findTile(4, 3));
        QCOMPARE(int(read.filters.size()), 2);
        QCOMPARE(read.filters[0].id, std::string("blur"));
        QCOMPARE(read.filters[0].parameters.size(), size_t(1));
        QCOMPARE(read.filters[0].parameters[0].value, 3.5f);
        QVERIFY(!read.filters[0].followsCanvasRotation);
        QVERIFY(read.filters[1].id.empty());
        QVERIFY(read.filters[1].enabled);
        QVERIFY(!read.filters[0].enabled);
        QCOMPARE(read.filters[0].layer.get(), read.document->layers->layerAt(1).get());

        const WipProbe probe = DocumentIO::probeWip(utf8(path));
        QVERIFY(probe.ok);
        QCOMPARE(probe.version, 28);
        QCOMPARE(probe.width, 300);
        QCOMPARE(probe.layerCount, doc->layers->count());
        QCOMPARE(probe.background, doc->backgroundColour);
    }

    void fileStartsWithTheMagicLetters() {
        QTemporaryDir dir;
        const QString path = dir.filePath("m.wip");
        Document doc(10, 10, 8, 0, CanvasShape::Rectangle);
        QVERIFY(DocumentIO::saveWip(doc, utf8(path), nullptr));
        const QByteArray bytes = readAll(path);
        QCOMPARE(bytes.left(4), QByteArray("RURO"));
        QCOMPARE(qFromLittleEndian<int32_t>(bytes.constData() + 4), 28);
    }

    void tileRecordForms() {
        // An empty layer writes count 0; an all-zero tile 12 bytes; a transparent tile with
        // colour bytes is not empty; noise that does not compress is raw and not delta-coded.
        Document doc(64, 32, 32, 0, CanvasShape::Rectangle);
        TiledCanvas& c = *doc.layers->layerAt(0)->pixels;
        c.tileAt(0, 0);
        uint8_t* p = c.tileAt(1, 0)->pixelsForWrite();
        uint32_t state = 12345;
        for (int i = 0; i < 32 * 32 * 4; ++i) {
            state = state * 1664525u + 1013904223u;
            p[i] = uint8_t(state >> 24);
        }
        const std::vector<uint8_t> noise(p, p + 32 * 32 * 4);
        std::vector<uint8_t> clear(32 * 32 * 4, 0);
        clear[0] = 7; // colour under alpha 0
        DocumentIO::EncodedTile e = DocumentIO::encodePixelTile(clear.data(), clear.size(), 0);
        QCOMPARE(e.kind, int32_t(wip::TileKind::Compressed));
        e = DocumentIO::encodePixelTile(noise.data(), noise.size(), 0);
        QCOMPARE(e.kind, int32_t(wip::TileKind::Raw));
        QVERIFY(e.payload == noise);
        std::vector<uint8_t> zero(32 * 32 * 4, 0);
        QCOMPARE(DocumentIO::encodePixelTile(zero.data(), zero.size(), 0).kind,
                 int32_t(wip::TileKind::Empty));

        QTemporaryDir dir;
        const QString path = dir.filePath("t.wip");
        doc.layers->addLayer("Empty");
        QVERIFY(DocumentIO::saveWip(doc, utf8(path), nullptr));
        const WipReadResult read = DocumentIO::readWip(utf8(path));
        QVERIFY(read.document);
        QCOMPARE(read.document->layers->layerAt(1)->pixels->tileCount(), size_t(0));
        QVERIFY(tileContent(*read.document->layers->layerAt(0)->pixels) == tileContent(c));
    }

    void limits_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("loads");
        LegacyDocument base;
        QTest::newRow("sound") << writeLegacy(base) << true;
        LegacyDocument d = base;
        d.magic[3] = 'X';
        QTest::newRow("bad magic") << writeLegacy(d) << false;
        d = base;
        d.version = 29;
        QTest::newRow("version 29") << writeLegacy(d) << false;
        d = base;
        d.version = 0;
        QTest::newRow("version 0") << writeLegacy(d) << false;
        d = base;
        d.layerCountOverride = 1001;
        QTest::newRow("1001 layers") << writeLegacy(d) << false;
        d = base;
        d.tileSize = 0;
        QTest::newRow("tile size 0") << writeLegacy(d) << false;
        d = base;
        d.tileSize = 4097;
        QTest::newRow("tile size 4097") << writeLegacy(d) << false;
        d = base;
        d.width = 65537;
        QTest::newRow("width 65537") << writeLegacy(d) << false;
        d = base;
        d.width = 65536;
        d.height = 1;
        d.tileSize = 4096;
        QTest::newRow("width 65536") << writeLegacy(d) << true;
        d = base;
        d.layers[0].name = std::string(4096, 'n');
        QTest::newRow("name 4096") << writeLegacy(d) << true;
        d.layers[0].name = std::string(4097, 'n');
        QTest::newRow("name 4097") << writeLegacy(d) << false;

        const std::vector<uint8_t> pixels(32 * 32 * 4, 9);
        d = base;
        d.layers[0].tiles = {LegacyTile{0, 0, pixels, 1}};
        const QByteArray compressed = writeLegacy(d);
        QTest::newRow("compressed tile") << compressed << true;
        // Cut inside the payload of the tile: nothing half-loaded.
        QTest::newRow("truncated in payload") << compressed.left(compressed.size() - 120) << false;
        d.layers[0].tiles = {LegacyTile{0, 0, std::vector<uint8_t>(32 * 32 * 4 - 4, 9), 1, 32 * 32 * 4}};
        QTest::newRow("inflates to another size") << writeLegacy(d) << false;
        // The prefix claims far more than the tile; it must fail before anything is inflated.
        {
            LegacyDocument big = base;
            big.layers[0].tiles = {LegacyTile{0, 0, pixels, 1}};
            QByteArray bytes = writeLegacy(big);
            const QByteArray c = compressDelta(pixels, 4);
            const qsizetype at = bytes.indexOf(c);
            QVERIFY(at > 0);
            qToBigEndian<quint32>(0x7fffffff, bytes.data() + at);
            QTest::newRow("length prefix lies") << bytes << false;
        }
        d.layers[0].tiles = {LegacyTile{0, 0, pixels, 3}};
        QTest::newRow("tile kind 3") << writeLegacy(d) << false;
        d.layers[0].tiles = {LegacyTile{0, 0, pixels, 1, -1, 32 * 32 * 4 + 1025}};
        QTest::newRow("comp size over raw + 1024") << writeLegacy(d) << false;
        d.layers[0].tiles = {LegacyTile{0, 0, pixels, 0, (256 << 20) + 1}};
        QTest::newRow("raw size over limit") << writeLegacy(d) << false;
        {
            LegacyDocument many = base;
            LegacyBytes tiles;
            tiles.i32(1000001);
            many.layers[0].tiles.clear();
            QByteArray bytes = writeLegacy(many);
            // The pixel tile count sits right after the adjustment type of the only layer.
            const qsizetype countAt = 28 + 4 + 120 + 16 + 4 + 5 + 4 + 4 + 4 + 4 * 4 + 4 + 4 + 4 + 32 + 4;
            QCOMPARE(qFromLittleEndian<int32_t>(bytes.constData() + countAt), 0);
            qToLittleEndian<int32_t>(1000001, bytes.data() + countAt);
            QTest::newRow("1000001 tiles") << bytes << false;
            qToLittleEndian<int32_t>(999999, bytes.data() + countAt);
            QTest::newRow("tile count beyond the bytes") << bytes << false;
        }
        d = base;
        LegacyBytes curve;
        curve.i32(2);
        curve.i32(1025);
        d.layers[0].adjustment = curve.out;
        QTest::newRow("1025 curve points") << writeLegacy(d) << false;
        d = base;
        LegacyBytes rows;
        rows.i32(11);
        rows.i32(0x7fffffff);
        d.layers[0].adjustment = rows.out;
        QTest::newRow("selective rows beyond the bytes") << writeLegacy(d) << false;
        d = base;
        LegacyBytes filters;
        filters.i32(1025);
        d.layers[0].filters = filters.out;
        QTest::newRow("1025 filters") << writeLegacy(d) << false;
        d = base;
        QByteArray cut = writeLegacy(d);
        QTest::newRow("truncated settings") << cut.left(cut.size() - 2) << false;
        QTest::newRow("extra bytes after") << cut + QByteArray(100, 'z') << true;
    }

    void limits() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, loads);
        const WipReadResult read = readBytes(bytes);
        QCOMPARE(bool(read.document), loads);
        if (!loads)
            QVERIFY(read.filters.empty());
    }

    // Every kind's payload reads back field for field and writes the same bytes again; the
    // layout is the stored one (type, then the kind's values in order, flags as 32-bit).
    void adjustmentPayloadsRoundTrip_data() {
        QTest::addColumn<int>("kind");
        for (int k = 1; k <= 13; ++k)
            QTest::newRow(adjustmentTypeName(AdjustmentType(k))) << k;
    }
    void adjustmentPayloadsRoundTrip() {
        QFETCH(int, kind);
        AdjustmentData a;
        a.type = AdjustmentType(kind);
        a.levels = {0.1f, 0.9f, 1.7f, 0.2f, 0.8f};
        a.curves.master = {{0, 0.1f}, {1, 0.9f}};
        a.curves.perChannel = true;
        a.curves.red = {{0, 0.3f}, {1, 1}};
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
        QCOMPARE(in.remaining(), size_t(0));
        std::vector<uint8_t> again;
        wip::ByteWriter out2(again);
        wipcodec::writeAdjustment(out2, back);
        QVERIFY(again == bytes);
        // Only the active kind's block is stored; the rest read back at their defaults.
        AdjustmentData expected;
        expected.type = a.type;
        switch (a.type) {
        case AdjustmentType::Levels:
            expected.levels = a.levels;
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
            QCOMPARE(bytes.size(), size_t(4 + 36 * 4 + 4));
            break;
        case AdjustmentType::SelectiveColourPlus:
            expected.selColourPlus = a.selColourPlus;
            QCOMPARE(bytes.size(), size_t(4 + 4 + 2 * 52));
            break;
        case AdjustmentType::ColourLookup:
            expected.colourLookup = a.colourLookup;
            break;
        case AdjustmentType::GradientMap:
            expected.gradientMap = a.gradientMap;
            break;
        default:
            break;
        }
        QVERIFY(back == expected);
    }

    void heatMapIsResampledOntoTheCanvas() {
        HeatMap stored;
        stored.reset(2000, 1000);
        stored.cells[10] = 1.0f;
        LegacyDocument d;
        d.width = 4000;
        d.height = 2000;
        d.tileSize = 512;
        d.heat = wipblocks::serialiseHeatMap(stored);
        const WipReadResult read = readBytes(writeLegacy(d));
        QVERIFY(read.document);
        QCOMPARE(read.document->heatMap.width, 1024);
        QCOMPARE(read.document->heatMap.height, 512);
        QCOMPARE(read.document->heatMap.canvasWidth, 4000);
    }

    void heatMapWithALyingPrefixIsRejected() {
        HeatMap map;
        map.reset(100, 100);
        QByteArray block = wipblocks::serialiseHeatMap(map);
        // The cells' array is last: its u32 length, then the qCompress prefix.
        const qsizetype prefixAt = 24 + 4;
        qToBigEndian<quint32>(0x7ffffff0, block.data() + prefixAt);
        HeatMap target;
        QVERIFY(!wipblocks::deserialiseHeatMap(target, block));
        QVERIFY(target.cells.empty());
    }
};

QTEST_MAIN(TestWipFormat)
#include "test_wip_format.moc"
