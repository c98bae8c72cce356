// The read-back ring that brings GPU-painted tiles home, and the brush textures of the dab
// pass.
#include "render_test_support.h"

#include "brush/brush_engine.h"
#include "brush/pickup_cache.h"
#include "brush/square_brush_tip.h"
#include "brush/stamp_brush_tip.h"
#include "brush/stamp_texture.h"
#include "brush/texture_asset.h"
#include "document/tiles/tile.h"
#include "document/tiles/tile_save_snapshots.h"
#include "document/tiles/tiled_canvas.h"

#include <QTest>

#include <memory>

using namespace vesk;
using namespace vesk::test;

namespace {

// Paints through the engine's dab queue: a test pushes GpuDabs, flushGpuDabs draws them into tile
// textures, and a later flush, completeReadback or drainReadbacks moves the pixels into the tiles
// of the TiledCanvas. The tests then look at both ends, the tile's bytes and revision and the
// texture cache's entry and upload count. Further tests read uploaded brush textures back from GL
// or query tips and a PickupCache on the CPU alone. GL tests declare the context before the
// renderer and call releaseGlResources at the end, so the renderer's objects go while their
// context still exists.
GpuDab dabAt(float x, float y, float radius, float r, float g, float b) {
    GpuDab d;
    d.x = x;
    d.y = y;
    d.radius = radius;
    d.colour[0] = r;
    d.colour[1] = g;
    d.colour[2] = b;
    d.colour[3] = 1.0f;
    return d;
}

// The tile's pixel as 0xRRGGBBAA, read straight from its bytes.
uint32_t pixelOf(Tile& tile, int x, int y) {
    // Rows lie one after another with four bytes per pixel: in a 64-px tile, pixel (22, 6) starts
    // at byte (6 * 64 + 22) * 4 = 1624. The coordinates are local to the tile and not
    // range-checked.
    const uint8_t* p = tile.pixelsForRead() + (size_t(y) * size_t(tile.size()) + size_t(x)) * 4;
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Keeps the context alive for as long as the test's local variable. The reason for a failure is
// printed only where GL must exist; elsewhere the test is merely skipped.
struct GlFixture {
    GlTestContext ctx;
    bool ok = false;
    bool create() {
        QString why;
        ok = ctx.create(&why);
        if (!ok && glMustExist())
            qWarning("%s", qPrintable(why));
        return ok;
    }
};

} // namespace

// A macro because QFAIL and QSKIP return from the function they are expanded in: inside a helper
// they would end the helper and the test would run on without a context.
#define REQUIRE_GL(f)                                                                                        \
    do {                                                                                                     \
        if (!(f).create()) {                                                                                 \
            if (glMustExist())                                                                               \
                QFAIL("no OpenGL 4.5 core context");                                                         \
            QSKIP("no OpenGL 4.5 core context");                                                             \
        }                                                                                                    \
    } while (false)

class TestReadbackRing : public QObject {
    Q_OBJECT

private slots:
    // The rows agree with 64 MiB per slot: a 256-px tile takes 256 KiB, so 256 fit; a 1024-px tile
    // takes 4 MiB, so 16 fit; a 4096-px tile fills it alone, and an 8192-px tile needs 256 MiB and
    // gets 0.
    void slotPacking_data() {
        QTest::addColumn<int>("side");
        QTest::addColumn<int>("perSlot");
        QTest::newRow("256") << 256 << 256;
        QTest::newRow("1024") << 1024 << 16;
        QTest::newRow("4096") << 4096 << 1;
        QTest::newRow("8192 never packed") << 8192 << 0;
    }
    void slotPacking() {
        QFETCH(int, side);
        QFETCH(int, perSlot);
        QCOMPARE(CanvasRenderer::tilesPerReadbackSlot(uint64_t(side) * uint64_t(side) * 4), perSlot);
    }

    // A painted tile comes home with a new revision, and the cache entry follows it so the
    // texture is not uploaded again.
    void drainBringsTilesHomeWithTheirBookkeeping_data() {
        QTest::addColumn<int>("fault");
        QTest::newRow("ring") << int(ReadbackFault::None);
        QTest::newRow("mapping fails") << int(ReadbackFault::MapFailure);
        QTest::newRow("wait fails") << int(ReadbackFault::WaitFailure);
    }
    // The end state must be the same for every row: pixels home, cache entries in step, nothing
    // pending. A fault may change only the way there and the pboReadbackEnabled answer.
    void drainBringsTilesHomeWithTheirBookkeeping() {
        QFETCH(int, fault);
        GlFixture f;
        REQUIRE_GL(f);
        MessageLog log;
        CanvasRenderer renderer;
        renderer.initialise();
        renderer.setReadbackFault(ReadbackFault(fault));
        TiledCanvas canvas(200, 100, 64, 0);
        BrushEngine engine(1u);
        // Two flushes: the first one's tile is then read by the service step in flight.
        engine.gpuQueue().push_back(dabAt(20, 20, 6, 1, 0, 0));
        renderer.flushGpuDabs(engine, canvas, 0);
        // Taken after the paint but before the drain, so the later comparison shows that the
        // read-back itself raises the revision.
        const int64_t revision = canvas.findTile(0, 0)->revision();
        // Lands in another tile: 150 - 2 * 64 = 22 and 70 - 64 = 6, so it is pixel (22, 6) of tile
        // (2, 1), the position checked below.
        engine.gpuQueue().push_back(dabAt(150, 70, 6, 0, 0, 1));
        renderer.flushGpuDabs(engine, canvas, 0);
        // Counted once both flushes are over, so only an upload caused by the drain or by the sync
        // below could change the number.
        const uint64_t uploads = renderer.tileCache().uploadCount();
        if (ReadbackFault(fault) == ReadbackFault::None)
            QVERIFY(renderer.readbacksInFlight());
        renderer.drainReadbacks();
        QVERIFY(renderer.pendingReadbacks().empty());
        QVERIFY(!renderer.readbacksInFlight());
        QVERIFY(renderer.takeReadbackDrained());
        // Either fault switches the buffer road off for good in this renderer, yet the checks
        // below still expect both tiles to be home.
        QCOMPARE(renderer.pboReadbackEnabled(), ReadbackFault(fault) == ReadbackFault::None);
        if (ReadbackFault(fault) == ReadbackFault::MapFailure)
            QVERIFY(log.debugs.contains(QStringLiteral("[perf] pbo readback unavailable - using sync fallback")));
        for (auto [tx, ty, x, y, colour] : {std::tuple{0, 0, 20, 20, 0xFF0000FFu}, std::tuple{2, 1, 22, 6, 0x0000FFFFu}}) {
            std::shared_ptr<Tile> tile = canvas.findTile(tx, ty);
            QVERIFY(tile);
            QCOMPARE(pixelOf(*tile, x, y), colour);
            const TileTextureEntry* entry = renderer.tileCache().find(tileCacheKey(0, tx, ty));
            QVERIFY(entry);
            // Equal revisions are what lets the sync further down return false; a tile with a
            // newer revision than its entry would be uploaded again.
            QCOMPARE(entry->revision, tile->revision());
            QVERIFY(!tile->isDirty());
        }
        QVERIFY(canvas.findTile(0, 0)->revision() > revision);
        // The read-back pixels are not uploaded again.
        TileTextureEntry* entry = nullptr;
        QVERIFY(!renderer.tileCache().sync(canvas.findTile(0, 0), &entry));
        QCOMPARE(renderer.tileCache().uploadCount(), uploads);
        renderer.releaseGlResources();
    }

    // A drain with nothing pending still reports itself as drained, so code that waits for that
    // report is not left waiting.
    void emptyDrainReturnsAtOnce() {
        GlFixture f;
        REQUIRE_GL(f);
        CanvasRenderer renderer;
        renderer.initialise();
        renderer.drainReadbacks();
        QVERIFY(renderer.takeReadbackDrained());
        QCOMPARE(renderer.readbackSlot(0).buffer, 0u); // nothing was made for it
        renderer.releaseGlResources();
    }

    // A tile painted again while its read is in flight ends with the newer pixels.
    void repaintDuringReadKeepsTheNewerPixels() {
        GlFixture f;
        REQUIRE_GL(f);
        CanvasRenderer renderer;
        renderer.initialise();
        TiledCanvas canvas(200, 100, 64, 0);
        BrushEngine engine(1u);
        engine.gpuQueue().push_back(dabAt(20, 20, 6, 1, 0, 0));
        renderer.flushGpuDabs(engine, canvas, 0);
        // This dab touches only tile (2, 1). Its purpose is to bring about a second flush, which
        // claims the read of the tile painted before.
        engine.gpuQueue().push_back(dabAt(150, 70, 6, 0, 1, 0));
        renderer.flushGpuDabs(engine, canvas, 0); // starts the read of tile (0, 0)
        const uint64_t key = tileCacheKey(0, 0, 0);
        QVERIFY(renderer.pendingReadbacks().at(key).claimed);
        engine.gpuQueue().push_back(dabAt(20, 20, 6, 0, 0, 1));
        renderer.flushGpuDabs(engine, canvas, 0); // paints it again while the read runs
        // Finishes whichever slot holds the read, so the test does not depend on the order in
        // which slots are handed out.
        for (int i = 0; i < kReadbackSlotCount; ++i)
            renderer.completeReadback(i, true);
        // The finished read was stale (red): the tile stays pending and its bytes were not
        // touched.
        QVERIFY(renderer.pendingReadbacks().count(key));
        // The claim has to be dropped together with the stale result, or the drain below would
        // take the tile for one still being read.
        QVERIFY(!renderer.pendingReadbacks().at(key).claimed);
        // Still transparent: the red bytes were thrown away and the blue ones exist only in the
        // texture until the drain.
        QCOMPARE(pixelOf(*canvas.findTile(0, 0), 20, 20), 0u);
        renderer.drainReadbacks();
        QCOMPARE(pixelOf(*canvas.findTile(0, 0), 20, 20), 0x0000FFFFu);
        renderer.releaseGlResources();
    }

    // A save snapshot that still needs the old pixels gets them handed off first.
    void readDuringSaveHandsOffFirst() {
        GlFixture f;
        REQUIRE_GL(f);
        CanvasRenderer renderer;
        renderer.initialise();
        TiledCanvas canvas(64, 64, 64, 0);
        // The green pixel exists in the tile's bytes before the red dab covers it in the texture;
        // the snapshot must deliver this green.
        canvas.setPixel(5, 5, Colour{0, 1, 0, 1});
        BrushEngine engine(1u);
        engine.gpuQueue().push_back(dabAt(5, 5, 4, 1, 0, 0));
        renderer.flushGpuDabs(engine, canvas, 0);
        std::shared_ptr<Tile> tile = canvas.findTile(0, 0);
        // The snapshot has to be entered before the drain, since the drain is the step that
        // overwrites the tile's bytes. Afterwards the live tile reads red while readForSave still
        // hands out green.
        enterSaveSnapshotMode();
        tile->enterSaveSnapshot();
        renderer.drainReadbacks();
        QCOMPARE(pixelOf(*tile, 5, 5), 0xFF0000FFu);
        uint32_t saved = 0;
        tile->readForSave([&](const uint8_t* bytes, size_t) {
            const uint8_t* p = bytes + (5 * 64 + 5) * 4;
            saved = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
        });
        tile->leaveSaveSnapshot();
        leaveSaveSnapshotMode();
        QCOMPARE(saved, 0x00FF00FFu);
        renderer.releaseGlResources();
    }

    // --- brush textures

    void textureAssetsUploadByTheirPlanes() {
        GlFixture f;
        REQUIRE_GL(f);
        QOpenGLFunctions_4_5_Core gl;
        gl.initializeOpenGLFunctions();
        CanvasRenderer renderer;
        renderer.initialise();
        auto grey = std::make_shared<TextureAsset>();
        grey->width = 5; // odd: rows are not four-byte aligned
        grey->height = 3;
        grey->greyPixels = {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140};
        const GLuint g = renderer.textureAssetTexture(grey);
        QVERIFY(g);
        GLint format = 0;
        gl.glGetTextureLevelParameteriv(g, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
        QCOMPARE(format, GLint(GL_R8));
        std::vector<uint8_t> back(15);
        // With the default alignment of 4, GL would pad each 5-byte row to 8 and write 8 + 8 + 5 =
        // 21 bytes into the 15-byte vector. The default is put back because the renderer shares
        // this context.
        gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
        gl.glGetTextureImage(g, 0, GL_RED, GL_UNSIGNED_BYTE, GLsizei(back.size()), back.data());
        gl.glPixelStorei(GL_PACK_ALIGNMENT, 4);
        QCOMPARE(back, grey->greyPixels);
        QCOMPARE(renderer.textureAssetTexture(grey), g); // cached
        // Edited in place: uploaded again.
        grey->greyPixels[0] = 200;
        // The asset's address is the same as before, so the cache can learn of the edit only
        // through this call.
        grey->markChanged();
        const GLuint g2 = renderer.textureAssetTexture(grey);
        QVERIFY(g2);
        gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
        gl.glGetTextureImage(g2, 0, GL_RED, GL_UNSIGNED_BYTE, GLsizei(back.size()), back.data());
        gl.glPixelStorei(GL_PACK_ALIGNMENT, 4);
        QCOMPARE(int(back[0]), 200);

        // Both planes are filled here, and the RGBA8 format shows that the colour plane takes
        // precedence over the grey one.
        auto colour = std::make_shared<TextureAsset>();
        colour->width = 2;
        colour->height = 2;
        colour->greyPixels.assign(4, 0);
        colour->colourPixels.assign(16, 128);
        const GLuint c = renderer.textureAssetTexture(colour);
        gl.glGetTextureLevelParameteriv(c, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
        QCOMPARE(format, GLint(GL_RGBA8));

        auto empty = std::make_shared<TextureAsset>();
        QCOMPARE(renderer.textureAssetTexture(empty), 0u);
        QCOMPARE(renderer.textureAssetTexture(nullptr), 0u);
        renderer.releaseGlResources();
    }

    void stampLevelsStackTopToBottom() {
        GlFixture f;
        REQUIRE_GL(f);
        QOpenGLFunctions_4_5_Core gl;
        gl.initializeOpenGLFunctions();
        CanvasRenderer renderer;
        renderer.initialise();
        auto stamp = std::make_shared<StampTexture>();
        stamp->size = 256;
        // Each level has a grey of its own (0, 40, 80, 120, 160, 200), so a single texel tells
        // which level it came from.
        for (int k = 0; k < 6; ++k)
            stamp->levels.emplace_back(size_t(256 * 256), uint8_t(k * 40));
        int levels = 0;
        const GLuint t = renderer.stampLevelsTexture(stamp, &levels);
        QCOMPARE(levels, 6);
        GLint w = 0, h = 0;
        gl.glGetTextureLevelParameteriv(t, 0, GL_TEXTURE_WIDTH, &w);
        gl.glGetTextureLevelParameteriv(t, 0, GL_TEXTURE_HEIGHT, &h);
        QCOMPARE(w, 256);
        // Six levels of 256 rows below one another. Level 3 begins at row 768, so the texel
        // checked below lies at index 256 * 768 + 7.
        QCOMPARE(h, 1536);
        std::vector<uint8_t> back(size_t(256 * 1536));
        gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
        gl.glGetTextureImage(t, 0, GL_RED, GL_UNSIGNED_BYTE, GLsizei(back.size()), back.data());
        gl.glPixelStorei(GL_PACK_ALIGNMENT, 4);
        QCOMPARE(int(back[size_t(256 * 256 * 3 + 7)]), 120); // level 3's rows
        auto none = std::make_shared<StampTexture>();
        // The count still holds 6 from the call above; a stamp without levels must set it back to
        // 0 and not leave it alone.
        QCOMPARE(renderer.stampLevelsTexture(none, &levels), 0u);
        QCOMPARE(levels, 0);
        renderer.releaseGlResources();
    }

    void tipQueriesReachTheShader() {
        BrushEngine engine(1u);
        auto square = makeSquareBrushTip();
        square->setFalloff(0.4f);
        square->setEdgeWidth(1.5f);
        engine.settings.tip = square;
        QCOMPARE(engine.tipFalloffSetting(), 0.4f);
        QCOMPARE(engine.tipEdgeWidth(), 1.5f);
        engine.settings.tip = makeStampBrushTip();
        QCOMPARE(engine.tipFalloffSetting(), 0.0f);
        QCOMPARE(engine.tipEdgeWidth(), 0.0f);
    }

    // The adjusted copy is chosen only while a hue shift is set and its size equals that of the
    // source pixels. Addresses are compared, since equal contents would not tell which buffer was
    // returned.
    void cloneSourcePixelsFollowColourAt() {
        PickupCache cache;
        cache.width = 2;
        cache.height = 1;
        cache.pixels = {1, 2, 3, 4, 5, 6, 7, 8};
        cache.hueShift = 30.0f;
        cache.adjusted = {9, 9, 9, 9, 9, 9, 9, 9};
        QCOMPARE(&cache.activePixels(), &cache.adjusted);
        cache.adjusted.resize(4); // stale after the rectangle was resized
        QCOMPARE(&cache.activePixels(), &cache.pixels);
        cache.adjusted.resize(8);
        cache.hueShift = 0.0f;
        QCOMPARE(&cache.activePixels(), &cache.pixels);
    }
};

// Creates a GUI application object, which Qt needs before an OpenGL context can be made.
QTEST_MAIN(TestReadbackRing)
#include "test_readback_ring.moc"
