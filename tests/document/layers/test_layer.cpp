/*
 * Checks a single layer and the canvas helpers beneath it with Qt Test slots that build their own
 * small objects, so the slots do not depend on one another. The one state that could leak between
 * them is the text renderer, which is set on the Layer class and must be taken off again by the
 * slot that sets it. Sizes are small enough to work out tile counts by hand: 40 pixels at tile
 * size 16 need 3 tiles. Colours are compared as packed 32-bit values with alpha in the top byte,
 * then blue, green and red, so 0xFF076464 is red 100, green 100, blue 7.
 */
#include <QtTest>

#include <cmath>
#include <limits>

#include "document/layers/layer.h"
#include "document/layers/layer_canvas_ops.h"
#include "document/unique_ids.h"

using namespace vesk;

namespace {
// The constructors below are handed the tile format as a uint8_t, so the enum value is cast once
// here.
constexpr uint8_t kRgba8 = uint8_t(TileFormat::Rgba8);
}

// Qt Test runs the private slots in the order of their declaration, and a body is run as a test
// because its slot is listed here.
class TestLayer : public QObject {
    Q_OBJECT

private slots:
    void newLayerDefaults();
    void duplicateIsIndependent();
    void copyTilesCopiesEveryTileWhole();
    void maskLifecycle();
    void maskFromSelection();
    void maskCoverage();
    void drawImageClipsAndCreatesTiles();
    void fillDataEquality();
    void refreshFillContent();
    void textDefaultsAndRendererHook();
    void canvasCopies();
    void uuidShape();
};

// passThrough, groupOpen and maskEnabled start true although the new layer is neither a folder nor
// masked, so these flags do not tell whether a group or a mask exists.
void TestLayer::newLayerDefaults() {
    Layer l("Layer 1", 100, 50, 64, kRgba8);
    QCOMPARE(l.name, std::string("Layer 1"));
    QCOMPARE(l.pixels->width(), 100);
    QCOMPARE(l.pixels->tileSize(), 64);
    QVERIFY(l.visible);
    QCOMPARE(l.opacity, 1.0f);
    QCOMPARE(l.blendMode, BlendMode::Normal);
    QCOMPARE(l.hueBlend, 0.0f);
    QVERIFY(!l.locked && !l.alphaLock && !l.clipped && !l.mask && !l.editMask && !l.isText);
    QVERIFY(l.passThrough && l.groupOpen && l.maskEnabled);
    QVERIFY(!l.colourTag.isValid());
    QCOMPARE(l.kind, LayerKind::Ordinary);
    QVERIFY(l.blendIf.isDefault());
    QVERIFY(!l.isAdjustmentLayer() && !l.isFillLayer() && !l.isTypeLayer());
    QCOMPARE(l.fill.kind, FillKind::None);
}

void TestLayer::copyTilesCopiesEveryTileWhole() {
    // Many tiles, each pixel its own value, copied on several workers into a canvas whose
    // tiles held something else: every tile ends byte for byte as its source, and a tile
    // that only the destination had keeps its bytes.
    TiledCanvas source(200, 150, 16, kRgba8);
    // A step of 3 still hits each 16 pixel wide tile, so all 13 by 10 tiles come into being. The
    // OR keeps alpha at 1 or more, so no painted pixel is fully transparent.
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 200; x += 3)
            source.setPixel(x, y, Colour::fromRgba8(uint32_t(x * 2654435761u ^ y * 40503u) | 0x01000000u));
    TiledCanvas destination(200, 150, 16, kRgba8);
    destination.setPixel(5, 5, Colour{0, 1, 0, 1});
    // Taken out after painting, so that tile (0, 0) exists in the destination alone, where (5, 5)
    // was set. 129 source tiles plus this one make the 130 expected after the copy.
    source.removeTile(TileKey{0, 0});
    copyTiles(source, destination);
    QCOMPARE(destination.tileCount(), source.tileCount() + 1);
    for (const auto& [key, tile] : source.tiles()) {
        const std::shared_ptr<Tile> copy = destination.findTile(key.tx, key.ty);
        // The pointers must differ while the bytes agree: a shared tile would pass the memcmp but
        // let later painting show in both canvases.
        QVERIFY(copy && copy != tile);
        QVERIFY(std::memcmp(copy->pixelsForRead(), tile->pixelsForRead(), size_t(tile->byteSize())) == 0);
    }
    QCOMPARE(destination.pixelAt(5, 5).toRgba8(), Colour(Colour{0, 1, 0, 1}).toRgba8());
}

// Sets fields to values other than their defaults before copying, since a field that duplicate()
// forgot would otherwise look right by chance.
void TestLayer::duplicateIsIndependent() {
    Layer l("Paint", 40, 40, 16, kRgba8);
    l.pixels->setPixel(3, 3, Colour{1, 0, 0, 1});
    // Falls in tile (2, 1), while (3, 3) is in tile (0, 0), so more than one tile has to be
    // copied.
    l.pixels->setPixel(35, 20, Colour{0, 1, 0, 1});
    l.ensureMask();
    l.mask->setPixel(3, 3, Colour{0.5f, 0.5f, 0.5f, 1});
    l.opacity = 0.4f;
    l.blendMode = BlendMode::Screen;
    l.blendIf.custom.push_back(
        CustomBlendIfChannel{"c", Colour{1, 0, 0, 1}, BlendIfRange{1, 2, 3, 4}, BlendIfRange{}});
    l.colourTag = QColor(Qt::red);
    l.text.text = "hello";
    l.isText = true;
    l.kind = LayerKind::GroupFolder;
    l.passThrough = false;
    l.pageable = true;

    const LayerPtr copy = l.duplicate();
    QCOMPARE(copy->name, l.name);
    QCOMPARE(copy->opacity, 0.4f);
    QCOMPARE(copy->blendMode, BlendMode::Screen);
    QVERIFY(copy->blendIf == l.blendIf);
    QCOMPARE(copy->colourTag, l.colourTag);
    QCOMPARE(copy->text.text, std::string("hello"));
    QCOMPARE(copy->kind, LayerKind::GroupFolder);
    QVERIFY(!copy->passThrough);
    // The paging flag is the exception: it is set on the original but does not travel with the
    // copy.
    QVERIFY(!copy->pageable);
    // ensureMask() turned mask editing on in the original, and the copy takes that over.
    QVERIFY(copy->editMask);
    QVERIFY(copy->pixels.get() != l.pixels.get());
    QVERIFY(copy->mask && copy->mask.get() != l.mask.get());
    QCOMPARE(copy->pixels->pixelAt(3, 3).toRgba8(), l.pixels->pixelAt(3, 3).toRgba8());
    QCOMPARE(copy->pixels->pixelAt(35, 20).toRgba8(), l.pixels->pixelAt(35, 20).toRgba8());
    QCOMPARE(copy->mask->pixelAt(3, 3).toRgba8(), l.mask->pixelAt(3, 3).toRgba8());
    QCOMPARE(copy->pixels->tileCount(), l.pixels->tileCount());
    for (const auto& [key, tile] : copy->pixels->tiles()) {
        QVERIFY(tile != l.pixels->findTile(key.tx, key.ty)); // no shared tiles
        // Copied tiles start out dirty, so code that looks at the flag treats them as changed.
        QVERIFY(tile->isDirty());
    }

    // Painting the copy leaves the original as it was, and the other way round.
    copy->pixels->setPixel(3, 3, Colour{0, 0, 1, 1});
    copy->mask->setPixel(3, 3, Colour{0, 0, 0, 1});
    copy->blendIf.custom.clear();
    QCOMPARE(l.pixels->pixelAt(3, 3).toRgba8(), Colour(Colour{1, 0, 0, 1}).toRgba8());
    QCOMPARE(l.mask->pixelAt(3, 3).toRgba8(), Colour(Colour{0.5f, 0.5f, 0.5f, 1}).toRgba8());
    QCOMPARE(l.blendIf.custom.size(), size_t(1));
    // Clearing the original's pixel is the other direction of the check: the copy must stay green.
    l.pixels->setPixel(35, 20, Colour{});
    QCOMPARE(copy->pixels->pixelAt(35, 20).toRgba8(), Colour(Colour{0, 1, 0, 1}).toRgba8());
}

void TestLayer::maskLifecycle() {
    Layer l("L", 32, 32, 16, kRgba8);
    // Mask editing cannot be switched on without a mask; the request is dropped rather than
    // remembered for later.
    l.setEditMask(true);
    QVERIFY(!l.editMask); // no mask
    l.ensureMask();
    QVERIFY(l.mask && l.editMask && l.maskEnabled);
    TiledCanvas* first = l.mask.get();
    // A second call must keep the existing canvas, or painted mask content would be lost.
    l.ensureMask();
    QCOMPARE(l.mask.get(), first);
    l.mask->setPixel(1, 1, Colour{0.2f, 0.2f, 0.2f, 1});
    const std::shared_ptr<TiledCanvas> saved = l.snapshotMask();
    QVERIFY(saved && saved.get() != l.mask.get());
    // Set to false first so that the reset to true by dropMask() can be seen.
    l.maskEnabled = false;
    l.dropMask();
    QVERIFY(!l.mask && !l.editMask && l.maskEnabled);
    // Without a mask the snapshot is null, a value that restoreMask() also accepts.
    QVERIFY(!l.snapshotMask());
    l.maskEnabled = false;
    l.restoreMask(saved, false);
    QVERIFY(l.mask && !l.editMask && !l.maskEnabled);
    QCOMPARE(l.mask->pixelAt(1, 1).toRgba8(), saved->pixelAt(1, 1).toRgba8());
    l.mask->setPixel(1, 1, Colour{1, 1, 1, 1});
    QVERIFY(saved->pixelAt(1, 1).r < 0.5f); // the restore copied, it did not share
    // Restoring a null snapshot removes the mask, and editMask ends up false even though true is
    // passed.
    l.restoreMask(nullptr, true);
    QVERIFY(!l.mask && !l.editMask);
}

void TestLayer::maskFromSelection() {
    Layer l("L", 40, 40, 16, kRgba8);
    std::vector<uint8_t> bytes(40 * 40, 0);
    // The mask struct points into the vector's storage, so later writes to bytes are seen through
    // it. The vector must not be resized while it is in use.
    CoverageMask none{bytes.data(), 40, 40};
    l.setMaskFromSelection(none, Rect{});
    QVERIFY(!l.mask); // nothing selected
    // Null coverage data is refused even though the bounds are not empty.
    l.setMaskFromSelection(CoverageMask{nullptr, 40, 40}, Rect{0, 0, 1, 1});
    QVERIFY(!l.mask);

    // Row 20 times width 40 plus column 17 is index 817, the pixel (17, 20). Its coverage 200 is
    // 0xC8, which becomes an opaque grey with all three channels at C8.
    bytes[20 * 40 + 17] = 200;
    l.setMaskFromSelection(none, Rect{17, 20, 1, 1});
    QVERIFY(l.mask && l.editMask);
    const Colour inside = l.mask->pixelAt(17, 20);
    QCOMPARE(Colour(inside).toRgba8(), 0xFFC8C8C8u);
    QCOMPARE(l.mask->pixelAt(0, 0).toRgba8(), 0xFF000000u);
    // This pixel is in tile (2, 2), far from the selected one in tile (1, 1). A missing mask tile
    // would reveal the layer, so the unselected area has to be written as opaque black.
    QCOMPARE(l.mask->pixelAt(39, 39).toRgba8(), 0xFF000000u);
    QCOMPARE(l.mask->pixelAt(18, 20).toRgba8(), 0xFF000000u);
    // A mask exists now: a second call changes nothing.
    bytes[0] = 255;
    l.setMaskFromSelection(none, Rect{0, 0, 1, 1});
    QCOMPARE(l.mask->pixelAt(0, 0).toRgba8(), 0xFF000000u);
}

// Coverage is the luma of the mask pixel, and 1 wherever there is no mask, no tile or a disabled
// mask. Pure red therefore gives 0.299, the red weight.
void TestLayer::maskCoverage() {
    Layer l("L", 40, 40, 16, kRgba8);
    QCOMPARE(l.maskCoverageAt(5, 5), 1.0f);
    l.ensureMask();
    QCOMPARE(l.maskCoverageAt(5, 5), 1.0f);     // no tile: reveals
    l.mask->setPixel(5, 5, Colour{1, 0, 0, 0}); // alpha ignored
    QCOMPARE(l.maskCoverageAt(5, 5), 0.299f);
    QCOMPARE(l.maskCoverageAt(6, 5), 0.0f);  // a zeroed pixel of an existing tile hides
    // The tile index has to round down: -3 / 16 truncated would be tile 0, which exists and would
    // hide the point.
    QCOMPARE(l.maskCoverageAt(-3, 5), 1.0f); // tile -1 does not exist
    l.maskEnabled = false;
    QCOMPARE(l.maskCoverageAt(6, 5), 1.0f);
}

void TestLayer::drawImageClipsAndCreatesTiles() {
    Layer l("L", 64, 64, 16, kRgba8);
    QImage image(20, 20, QImage::Format_RGBA8888);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            image.setPixelColor(x, y, QColor(x * 10, y * 10, 7, 255));
    // Canvas pixel (x, y) takes image pixel (x + 10, y + 10), so just the lower right 10 by 10
    // quarter lands on the canvas, all of it in tile (0, 0). Canvas (9, 9) gets image (19, 19),
    // whose 190 is 0xBE.
    l.drawImage(image, -10, -10);
    QCOMPARE(l.pixels->pixelAt(0, 0).toRgba8(), 0xFF076464u); // image pixel (10, 10)
    QCOMPARE(l.pixels->pixelAt(9, 9).toRgba8(), 0xFF07BEBEu);
    QCOMPARE(l.pixels->pixelAt(10, 10).a, 0.0f);
    QCOMPARE(l.pixels->tileCount(), size_t(1));

    QImage clear(40, 20, QImage::Format_RGBA8888);
    clear.fill(Qt::transparent);
    const uint32_t before = l.pixels->pixelAt(5, 5).toRgba8();
    l.drawImage(clear, 0, 0);
    QCOMPARE(l.pixels->pixelAt(5, 5).toRgba8(), before); // transparent pixels write nothing
    // 40 by 20 pixels from the origin cover 3 by 2 tiles of size 16.
    QCOMPARE(l.pixels->tileCount(), size_t(6));          // but every covered tile exists
    l.drawImage(image, 100, 100);                        // wholly outside
    QCOMPARE(l.pixels->tileCount(), size_t(6));
}

// Equality goes by value and not by bytes: -0.0 equals 0.0, and a NaN angle makes a fill unequal
// even to itself. Code that compares to detect a change will then see one each time.
void TestLayer::fillDataEquality() {
    FillData a;
    FillData b;
    QVERIFY(a == b);
    a.path.nodes.push_back(GradientPathNode{1, 2, 0});
    b.path.nodes.push_back(GradientPathNode{1, 2, 1});
    QVERIFY(a != b); // only the corner flag differs
    b.path.nodes[0].corner = 0;
    QVERIFY(a == b);
    a.angle = -0.0f;
    b.angle = 0.0f;
    QVERIFY(a == b);
    a.angle = std::numeric_limits<float>::quiet_NaN();
    QVERIFY(!(a == a));
    FillData c;
    // A default fill already has at least two stops, so index 1 exists.
    c.stops[1].midpoint = 0.25f;
    QVERIFY(c != FillData{});
    FillData d;
    d.path.blur = false;
    QVERIFY(d != FillData{});
    FillData e = c; // copy keeps stops and path
    QVERIFY(e == c);
}

void TestLayer::refreshFillContent() {
    Layer l("Fill", 40, 20, 16, kRgba8);
    l.fill.kind = FillKind::Solid;
    l.fill.colour = Colour{0, 0.5f, 1, 1};
    QVERIFY(l.isFillLayer());
    // Setting the fill fields does not touch the pixels; this call renders them, and it has to be
    // repeated after a change, as with reverse below.
    l.refreshFillContent();
    QCOMPARE(l.pixels->tileCount(), size_t(3 * 2));
    QCOMPARE(l.pixels->pixelAt(39, 19).toRgba8(), l.fill.colour.toRgba8());

    Layer g("Gradient", 64, 8, 16, kRgba8);
    g.fill.kind = FillKind::Gradient;
    g.fill.angle = 0.0f; // left to right, black to white
    g.fill.dither = false;
    g.refreshFillContent();
    QVERIFY(g.pixels->pixelAt(0, 4).r < 0.05f);
    QVERIFY(g.pixels->pixelAt(63, 4).r > 0.95f);
    QVERIFY(g.pixels->pixelAt(20, 4).r < g.pixels->pixelAt(40, 4).r);
    g.fill.reverse = true;
    g.refreshFillContent();
    QVERIFY(g.pixels->pixelAt(0, 4).r > 0.95f);

    // Resets the whole fill description to its defaults, not just the kind.
    l.clearFill();
    QVERIFY(l.fill == FillData{});
    QVERIFY(!l.isFillLayer());
}

void TestLayer::textDefaultsAndRendererHook() {
    TextSettings t;
    QCOMPARE(int(t.antialias), 4);
    QVERIFY(t.rendersAntialiased());
    QCOMPARE(t.fontFamily, std::string("Sans Serif"));
    QCOMPARE(t.size, 48.0f);
    QCOMPARE(t.transform[0], 1.0);
    QCOMPARE(t.transform[3], 1.0);

    Layer l("Type", 16, 16, 16, kRgba8);
    l.isText = true;
    l.rerenderText(); // without a renderer: nothing happens
    QCOMPARE(l.pixels->tileCount(), size_t(0));
    int calls = 0;
    // The renderer belongs to the class and not to one layer. The lambda holds a reference to the
    // local counter, so it must be removed before this slot returns.
    Layer::setTextRenderer([&](Layer& layer) {
        ++calls;
        layer.pixels->setPixel(0, 0, layer.text.colour);
    });
    l.rerenderText();
    Layer::setTextRenderer(nullptr);
    QCOMPARE(calls, 1);
    // The default text colour is opaque black.
    QCOMPARE(l.pixels->pixelAt(0, 0).toRgba8(), 0xFF000000u);
}

void TestLayer::canvasCopies() {
    TiledCanvas src(40, 24, 16, kRgba8);
    src.setPixel(1, 1, Colour{1, 0, 0, 1});
    src.setPixel(39, 23, Colour{0, 1, 0, 1});
    src.setPixel(100, 100, Colour{0, 0, 1, 1}); // outside the grid
    TiledCanvas dst(8, 8, 16, kRgba8);
    // Outside the 8 by 8 canvas but inside the 40 by 24 one it becomes, so a tile left over from
    // before the copy would show up at this place.
    dst.setPixel(20, 4, Colour{1, 1, 1, 1});
    copyCanvasContent(src, dst);
    QCOMPARE(dst.width(), 40);
    QCOMPARE(dst.height(), 24);
    QCOMPARE(dst.tileCount(), src.tileCount());
    QCOMPARE(dst.pixelAt(20, 4).a, 0.0f); // the old content is gone
    QCOMPARE(dst.pixelAt(39, 23).toRgba8(), src.pixelAt(39, 23).toRgba8());

    TiledCanvas other(40, 24, 8, kRgba8); // another tile size: sizes differ, nothing copied
    // Tiles of 16 and 8 pixels have different byte sizes and cannot be copied whole, so the call
    // leaves the destination alone.
    copyTiles(src, other);
    QCOMPARE(other.pixelAt(1, 1).a, 0.0f);

    // The snapshot has one record per grid position, present or not, row by row. With 3 columns,
    // record 5 is tile (2, 1), which holds pixel (39, 23). The write at (100, 100) adds no record.
    const std::vector<TileRecord> records = snapshotTiles(src);
    QCOMPARE(records.size(), size_t(3 * 2));
    QCOMPARE(records[0].key, (TileKey{0, 0}));
    QCOMPARE(records[1].key, (TileKey{1, 0})); // columns inner
    QVERIFY(records[0].present);
    QCOMPARE(records[0].data.size(), size_t(16 * 16 * 4));
    QVERIFY(!records[1].present && records[1].data.empty());
    QVERIFY(records[5].present);
}

// Checks the text form of a version 4 UUID: 32 lowercase hex digits and 4 dashes, the version
// digit at index 14, and the variant at index 19, whose two top bits are 10 and so allow 8, 9, a
// or b.
void TestLayer::uuidShape() {
    const std::string a = makeUuidV4();
    const std::string b = makeUuidV4();
    QVERIFY(a != b);
    for (const std::string& id : {a, b}) {
        QCOMPARE(id.size(), size_t(36));
        for (int i = 0; i < 36; ++i) {
            if (i == 8 || i == 13 || i == 18 || i == 23)
                QCOMPARE(id[size_t(i)], '-');
            else
                QVERIFY(std::string("0123456789abcdef").find(id[size_t(i)]) != std::string::npos);
        }
        QCOMPARE(id[14], '4');
        QVERIFY(std::string("89ab").find(id[19]) != std::string::npos);
    }
}

// Supplies main() with a core application and no GUI, which is enough for QImage and QColor. The
// moc file has to be included after it because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestLayer)
#include "test_layer.moc"
