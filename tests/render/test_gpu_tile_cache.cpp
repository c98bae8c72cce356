// The GPU tile cache: uploads only on a new serial or revision, trimming, the invalidations.
#include "render/canvas_renderer.h"

#include "document/tiles/tiled_canvas.h"
#include "render_test_support.h"

#include <QTest>

using namespace vesk;
using vesk::test::GlTestContext;

namespace {

// A 128 x 128 canvas of 64-px tiles with every tile painted.
std::unique_ptr<TiledCanvas> paintedCanvas(uint32_t rgba) {
    // Two by two tiles. Format 0 takes 4 bytes a pixel, which the byte counts in the tests below
    // rely on.
    auto canvas = std::make_unique<TiledCanvas>(128, 128, 64, uint8_t(0));
    // One pixel in each tile is set, at tile-local (1, 2). On the canvas that is (1, 2), (65, 2),
    // (1, 66) and (65, 66); the pick-up test reads the second of these.
    for (int ty = 0; ty < 2; ++ty)
        for (int tx = 0; tx < 2; ++tx)
            canvas->tileAt(tx, ty)->setPixel(1, 2, rgba);
    return canvas;
}

// Stands in for one layer's part of a frame. The slot goes to the cache first because sync() gets
// only the tile: column and row come from the tile, the slot from the cache. The slot stays set
// after the return.
void syncAll(CanvasRenderer& renderer, TiledCanvas& canvas, int slot) {
    renderer.tileCache().setCurrentSlot(slot);
    canvas.forEachTile([&](const std::shared_ptr<Tile>& tile) { renderer.tileCache().sync(tile); });
}

} // namespace

// Tests that need a cache build their own renderer, so no entry, budget or frame count passes from
// one test to the next. The GL context is declared before the renderer and therefore destroyed
// after it.
class TestGpuTileCache : public QObject {
    Q_OBJECT

private slots:
    void keyPacksSlotColumnAndRow() {
        // Row in bits 0 to 23, column in bits 24 to 47, slot from bit 48 up.
        QCOMPARE(tileCacheKey(3, 1, 2), (3ull << 48) | (1ull << 24) | 2ull);
        // The mask bit is worth 32768, so the mask of slot 3 is slot 32771 and must come back out
        // of the key as a positive number, not sign-extended.
        QCOMPARE(tileCacheSlotOf(tileCacheKey(3 | kMaskSlotBit, 5, 6)), 32771);
        // Only the low 24 bits of a column or row count.
        QCOMPARE(tileCacheKey(1, 0x1000005, -1), tileCacheKey(1, 5, 0xFFFFFF));
        // The slot is cut to 16 bits: 0x12345 and 0x2345 give the same key, so slots must stay
        // below 65536 to be distinct.
        QCOMPARE(tileCacheKey(0x12345, 0, 0), tileCacheKey(0x2345, 0, 0));
    }

    // sync() returns true only when it refreshes a texture that already exists; uploadCount()
    // counts both kinds of upload. The test reads the two together to tell a miss, a hit and a
    // refresh apart.
    void uploadsOnlyWhenTheTileChanged() {
        GlTestContext ctx;
        VESK_RENDER_REQUIRE_GL(ctx);
        CanvasRenderer renderer;
        renderer.initialise();
        auto canvas = paintedCanvas(0xff0000ffu);
        auto tile = canvas->findTile(0, 0);
        // Painting left the tile dirty; the first sync below has to clear that flag.
        QVERIFY(tile->isDirty());
        GpuTileCache& cache = renderer.tileCache();
        cache.setCurrentSlot(0);

        QVERIFY(!cache.sync(tile)); // a miss uploads through the new texture, not a refresh
        QCOMPARE(cache.uploadCount(), 1ull);
        QVERIFY(!tile->isDirty());
        // Tile width times height times 4 bytes: 16384.
        QCOMPARE(cache.bytesHeld(), 64ull * 64 * 4);
        cache.advanceFrame();
        QVERIFY(!cache.sync(tile));
        QCOMPARE(cache.uploadCount(), 1ull); // unchanged: once

        // Changes the tile behind the cache's back. Only the raised revision tells the next sync
        // that its texture is out of date.
        tile->setPixel(3, 3, 0xff00ff00u); // a new revision
        QVERIFY(cache.sync(tile));
        QCOMPARE(cache.uploadCount(), 2ull);
        QCOMPARE(cache.size(), size_t(1));
        // The pixel value is packed as 0xAABBGGRR, so 0xff00ff00 is opaque green and g reads 1.0.
        // This proves that the new content arrived, not just that a counter moved.
        QCOMPARE(renderer.samplePickupPixel(*canvas, 3, 3).g, 1.0f);

        // Another Tile object at the same place with the same revision: a new serial.
        auto other = std::make_shared<Tile>(0, 0, 64, uint8_t(0));
        // Each markDirty() raises the revision, so the loop ends once the two tiles agree. With
        // equal revisions a cache comparing revisions alone would keep showing the old tile's
        // pixels.
        while (other->revision() < tile->revision())
            other->markDirty(true);
        QCOMPARE(other->revision(), tile->revision());
        // True, because slot, column and row are unchanged: the existing entry is refreshed and no
        // second texture appears.
        QVERIFY(cache.sync(other));
        QCOMPARE(cache.uploadCount(), 3ull);

        // The same tile under another slot (the mask slot) is a second texture.
        cache.setCurrentSlot(kMaskSlotBit);
        // The slot is part of the key, so this is a miss even though the tile itself has been
        // uploaded before.
        QVERIFY(!cache.sync(tile));
        QCOMPARE(cache.size(), size_t(2));
        // Releasing has to empty the byte count along with the entries, or later trims would work
        // from a wrong total.
        renderer.releaseGlResources();
        QCOMPARE(cache.size(), size_t(0));
        QCOMPARE(cache.bytesHeld(), 0ull);
    }

    void halfFloatTilesKeepTheirFormat() {
        GlTestContext ctx;
        VESK_RENDER_REQUIRE_GL(ctx);
        CanvasRenderer renderer;
        renderer.initialise();
        TiledCanvas canvas(64, 64, 64, uint8_t(TileFormat::RgbaHalf));
        auto tile = canvas.tileAt(0, 0);
        // No slot is set here: a new cache starts at slot 0, which the lookup below depends on.
        renderer.tileCache().sync(tile);
        const TileTextureEntry* entry = renderer.tileCache().find(tileCacheKey(0, 0, 0));
        QVERIFY(entry);
        // Four channels of two bytes each: 8 bytes a pixel, twice the size of a format 0 tile.
        QCOMPARE(entry->bytes, 64u * 64 * 8);
        GLint format = 0;
        // Asks GL itself, since the entry's byte count alone would not show a texture created in
        // the wrong format.
        renderer.glGetTextureLevelParameteriv(entry->texture, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
        QCOMPARE(format, GLint(GL_RGBA16F));
        renderer.releaseGlResources();
    }

    void samplePickupPixelReadsTheCachedCopyOnly() {
        GlTestContext ctx;
        VESK_RENDER_REQUIRE_GL(ctx);
        CanvasRenderer renderer;
        renderer.initialise();
        // Packed as 0xAABBGGRR: alpha 0x80, blue 0x40, green 0x20, red 0x10. Four different values
        // expose swapped channels.
        auto canvas = paintedCanvas(0x80402010u);
        QCOMPARE(renderer.samplePickupPixel(*canvas, 1, 2), Colour{}); // no entry yet
        syncAll(renderer, *canvas, 0);
        // Canvas x 65 is column 1, local x 1: the painted pixel of tile (1, 0).
        const Colour c = renderer.samplePickupPixel(*canvas, 65, 2);
        QCOMPARE(c.r, 0x10 / 255.0f);
        QCOMPARE(c.a, 0x80 / 255.0f);
        // Changes the CPU tile only. The sample must still give the old red, as it reads the
        // texture and does not sync by itself.
        canvas->findTile(1, 0)->setPixel(1, 2, 0xffffffffu);
        QCOMPARE(renderer.samplePickupPixel(*canvas, 65, 2).r, 0x10 / 255.0f); // not synced
        // One pixel outside either side of the 128-pixel canvas gives an empty colour instead of a
        // neighbour's or a wrapped pixel.
        QCOMPARE(renderer.samplePickupPixel(*canvas, -1, 2), Colour{});
        QCOMPARE(renderer.samplePickupPixel(*canvas, 128, 2), Colour{});
        renderer.releaseGlResources();
    }

    void trimFreesTheOldestDownToNinetyPercent() {
        GlTestContext ctx;
        VESK_RENDER_REQUIRE_GL(ctx);
        CanvasRenderer renderer;
        renderer.initialise();
        GpuTileCache& cache = renderer.tileCache();
        const uint64_t tileBytes = 64 * 64 * 4;
        // Ten tiles, each synced in its own frame: tile i last used in frame i + 2.
        TiledCanvas canvas(640, 64, 64, uint8_t(0));
        cache.setCurrentSlot(0);
        // The frame advances before each sync, so the tiles have ten different ages and the order
        // of freeing is fully determined.
        for (int i = 0; i < 10; ++i) {
            cache.advanceFrame();
            cache.sync(canvas.tileAt(i, 0));
        }
        QCOMPARE(cache.bytesHeld(), 10 * tileBytes);
        cache.setBudget(6 * tileBytes);
        // Over budget: entries not used in this frame or the last are freed, oldest first.
        cache.advanceFrame();
        // An entry in this map, even an empty one, marks the tile as waiting for a read-back and
        // keeps its texture from being freed. Tile 0 is chosen because it is the oldest and would
        // otherwise go first.
        renderer.pendingReadbacks()[tileCacheKey(0, 0, 0)] = {};
        renderer.trimTileCache();
        // 90 % of six tiles is 5.4 tiles: five remain. Tile 0 is pinned by its read-back, so
        // tiles 1 to 5 go.
        QCOMPARE(cache.bytesHeld(), 5 * tileBytes);
        QVERIFY(cache.find(tileCacheKey(0, 0, 0)));
        // With tile 0 pinned, trimming moves on to the next oldest rather than stopping there.
        for (int i = 1; i <= 5; ++i)
            QVERIFY(!cache.find(tileCacheKey(0, i, 0)));
        for (int i = 6; i < 10; ++i)
            QVERIFY(cache.find(tileCacheKey(0, i, 0)));
        renderer.pendingReadbacks().clear();
        renderer.releaseGlResources();
    }

    void trimKeepsWhatTheLastTwoFramesUsed() {
        GlTestContext ctx;
        VESK_RENDER_REQUIRE_GL(ctx);
        CanvasRenderer renderer;
        renderer.initialise();
        GpuTileCache& cache = renderer.tileCache();
        auto canvas = paintedCanvas(0xffffffffu);
        syncAll(renderer, *canvas, 0);
        cache.advanceFrame();
        // A budget of one byte asks for everything to go, so whatever survives was kept by its age
        // alone.
        cache.setBudget(1);
        renderer.trimTileCache();
        QCOMPARE(cache.size(), size_t(4)); // used in the previous frame
        // Now the last use lies two frames back and the protection ends.
        cache.advanceFrame();
        renderer.trimTileCache();
        QCOMPARE(cache.size(), size_t(0));
        QCOMPARE(cache.bytesHeld(), 0ull);
        renderer.releaseGlResources();
    }

    void invalidateLayerDropsOneSlot() {
        GlTestContext ctx;
        VESK_RENDER_REQUIRE_GL(ctx);
        CanvasRenderer renderer;
        renderer.initialise();
        auto pixels = paintedCanvas(0xff0000ffu);
        auto mask = paintedCanvas(0xffffffffu);
        // Three slots of four tiles make twelve entries. Slots 2 and 3 hold the same tiles, which
        // shows that dropping goes by slot and not by tile.
        syncAll(renderer, *pixels, 2);
        syncAll(renderer, *mask, 2 | kMaskSlotBit);
        syncAll(renderer, *pixels, 3);
        renderer.pendingReadbacks()[tileCacheKey(2, 0, 0)] = {};
        renderer.pendingReadbacks()[tileCacheKey(3, 0, 0)] = {};
        const uint64_t before = renderer.tileCache().uploadCount();
        renderer.invalidateLayer(2);
        QCOMPARE(renderer.tileCache().size(), size_t(8));
        QVERIFY(!renderer.tileCache().find(tileCacheKey(2, 0, 0)));
        // 32770 is 2 plus the mask bit: the layer's mask counts as a slot of its own and survives.
        QVERIFY(renderer.tileCache().find(tileCacheKey(32770, 0, 0)));
        // The read-back queued for slot 2 went with its textures; the one for slot 3 is left.
        QCOMPARE(renderer.pendingReadbacks().size(), size_t(1));
        QCOMPARE(renderer.tileCache().bytesHeld(), 8ull * 64 * 64 * 4);
        // The next frame uploads the layer's pixels again, the mask stays cached.
        syncAll(renderer, *pixels, 2);
        syncAll(renderer, *mask, 2 | kMaskSlotBit);
        // Four pixel tiles miss and upload; the four mask tiles are hits and add nothing.
        QCOMPARE(renderer.tileCache().uploadCount(), before + 4);
        renderer.releaseGlResources();
    }

    void invalidateTilesDropsTheListedOnes() {
        GlTestContext ctx;
        VESK_RENDER_REQUIRE_GL(ctx);
        CanvasRenderer renderer;
        renderer.initialise();
        auto canvas = paintedCanvas(0xff0000ffu);
        syncAll(renderer, *canvas, kQuickMaskSlot);
        renderer.pendingReadbacks()[tileCacheKey(kQuickMaskSlot, 1, 1)] = {};
        // An empty list means no tiles, not the whole slot.
        renderer.invalidateTiles(kQuickMaskSlot, {});
        QCOMPARE(renderer.tileCache().size(), size_t(4));
        renderer.invalidateTiles(0, {{1, 1}}); // another slot: nothing
        QCOMPARE(renderer.tileCache().size(), size_t(4));
        // (7, 7) has no entry and is passed over, so only two of the three listed tiles reduce the
        // count.
        renderer.invalidateTiles(kQuickMaskSlot, {{1, 1}, {0, 1}, {7, 7}});
        QCOMPARE(renderer.tileCache().size(), size_t(2));
        QVERIFY(!renderer.tileCache().find(tileCacheKey(kQuickMaskSlot, 1, 1)));
        // Pairs are column first: (0, 1) was listed and (1, 0) was not, so swapping the two would
        // fail here.
        QVERIFY(renderer.tileCache().find(tileCacheKey(kQuickMaskSlot, 1, 0)));
        QVERIFY(renderer.pendingReadbacks().empty());
        renderer.releaseGlResources();
    }

    void invalidationsOfProxiesAndCanvas() {
        GlTestContext ctx;
        VESK_RENDER_REQUIRE_GL(ctx);
        CanvasRenderer renderer;
        renderer.initialise();
        auto canvas = paintedCanvas(0xff0000ffu);
        auto layer = std::make_shared<int>(1);
        // Proxies are keyed by the layer's address, change cursors by the canvas's address. The
        // two invalidation calls below search by these different pointers.
        LayerProxy& proxy = renderer.proxies()[layer.get()];
        proxy.layer = layer;
        proxy.pixels = canvas.get();
        proxy.stale = false;
        proxy.canvasWidth = 128;
        renderer.changeCursors()[canvas.get()] = 5;
        syncAll(renderer, *canvas, 0);

        renderer.invalidateCanvas(nullptr);
        renderer.invalidateCanvasRefs(nullptr);
        renderer.invalidateCanvas(&proxy); // no entry under that address
        QVERIFY(!proxy.stale);
        // Finds the proxy by its key, the layer address.
        renderer.invalidateCanvas(layer.get());
        QVERIFY(proxy.stale);
        proxy.stale = false;
        // Finds the proxy by the canvas its pixels member points to.
        renderer.invalidateCanvasRefs(canvas.get());
        QVERIFY(proxy.stale);

        // Only entries holding a texture take a new size.
        renderer.setCanvasSize(0, 50);
        // This proxy never got a texture, so its width stays 128 and it is not flagged as resized.
        renderer.setCanvasSize(300, 200);
        QCOMPARE(proxy.canvasWidth, 128);
        QVERIFY(!proxy.resized);

        // invalidateAll drops tiles and keeps proxies as they are.
        proxy.stale = false;
        renderer.invalidateAll();
        QCOMPARE(renderer.tileCache().size(), size_t(0));
        QCOMPARE(renderer.tileCache().bytesHeld(), 0ull);
        QVERIFY(!proxy.stale);
        QCOMPARE(renderer.changeCursors().size(), size_t(1));
        // invalidateAllTiles also forces every proxy to be rebuilt from scratch.
        renderer.invalidateAllTiles();
        QVERIFY(proxy.stale);
        QVERIFY(renderer.changeCursors().empty());
        renderer.releaseGlResources();
    }

    void proxyBudget_data() {
        QTest::addColumn<qlonglong>("videoMB");
        QTest::addColumn<qulonglong>("budgetMB");
        // The budget is an eighth of video memory: 8192 / 8 = 1024.
        QTest::newRow("8 GiB") << 8192ll << 1024ull;
        QTest::newRow("24 GiB") << 24576ll << 3072ull;
        // An eighth would be 128, so the lower limit of 256 applies.
        QTest::newRow("1 GiB") << 1024ll << 256ull;
        // An eighth would be 8192, so the upper limit of 4096 applies.
        QTest::newRow("64 GiB") << 65536ll << 4096ull;
        // Zero and negative sizes count as unknown and get a fixed 512.
        QTest::newRow("unknown") << 0ll << 512ull;
        QTest::newRow("negative") << -5ll << 512ull;
    }
    void proxyBudget() {
        QFETCH(qlonglong, videoMB);
        QFETCH(qulonglong, budgetMB);
        QCOMPARE(CanvasRenderer::proxyBudgetBytes(videoMB), budgetMB * 1048576ull);
    }

    void pruningRemovesProxiesOfDeletedLayers() {
        CanvasRenderer renderer; // no textures: no GL needed
        auto alive = std::make_shared<int>(1);
        TiledCanvas canvas(64, 64, 64, uint8_t(0));
        {
            // The layer dies at the end of this block while its proxy entry stays, keyed by an
            // address that no longer belongs to a live object. Pruning must go by the expired
            // layer reference and not follow the key.
            auto gone = std::make_shared<int>(2);
            renderer.proxies()[gone.get()].layer = gone;
            renderer.proxies()[gone.get()].pixels = &canvas;
            renderer.changeCursors()[&canvas] = 1;
        }
        renderer.proxies()[alive.get()].layer = alive;
        renderer.pruneTextures();
        QCOMPARE(renderer.proxies().size(), size_t(1));
        QVERIFY(renderer.proxies().count(alive.get()));
        // The canvas is still alive, but its cursor goes as well: the proxy that pointed to it is
        // gone.
        QVERIFY(renderer.changeCursors().empty());
    }

    void filterModeIsClampedAndRefiltersTheCache() {
        GlTestContext ctx;
        VESK_RENDER_REQUIRE_GL(ctx);
        CanvasRenderer renderer;
        renderer.initialise();
        auto canvas = paintedCanvas(0xff0000ffu);
        syncAll(renderer, *canvas, 0);
        // The texture name is kept across the mode changes, so the checks see whether textures
        // already cached get the new filter without a fresh upload.
        const GLuint texture = renderer.tileCache().find(tileCacheKey(0, 0, 0))->texture;
        auto filter = [&] {
            GLint value = 0;
            renderer.glGetTextureParameteriv(texture, GL_TEXTURE_MAG_FILTER, &value);
            return value;
        };
        QCOMPARE(filter(), GLint(GL_LINEAR));
        // Values below the range become 0, nearest; values above it become 1, linear.
        renderer.setFilterMode(-3);
        QCOMPARE(renderer.filterMode(), 0);
        QCOMPARE(filter(), GLint(GL_NEAREST));
        renderer.setFilterMode(5);
        QCOMPARE(renderer.filterMode(), 1);
        QCOMPARE(filter(), GLint(GL_LINEAR));
        renderer.releaseGlResources();
    }
};

QTEST_MAIN(TestGpuTileCache)
#include "test_gpu_tile_cache.moc"
