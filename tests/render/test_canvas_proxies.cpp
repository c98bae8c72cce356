// Canvas proxies: the factor and size rule, the block rule, full and incremental builds read
// back from their textures, the rebuild cut-off, warming and readiness, and a zoomed-out
// frame of a large canvas drawn from proxies.
#include "render/canvas_renderer.h"

#include "document/tiles/tiled_canvas.h"
#include "render/view_scale.h"
#include "render_test_support.h"

#include <QTest>

#include <cmath>
#include <random>

using namespace vesk;
using vesk::test::GlTestContext;
using vesk::test::RenderTarget;

namespace {

constexpr int kTile = 256;
// A warm-up budget that every build here fits in, on a loaded machine or under a sanitizer too.
constexpr long long kAmpleBudgetMs = 1000000;

uint32_t rgba(int r, int g, int b, int a) {
    return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24;
}

// Writes through the tile and logs the write, as painting does.
void paint(TiledCanvas& canvas, int x, int y, uint32_t value) {
    auto tile = canvas.tileAt(x / canvas.tileSize(), y / canvas.tileSize());
    tile->pixelsForWrite();
    tile->setPixel(x % canvas.tileSize(), y % canvas.tileSize(), value);
    tile->recordWrite();
}

void paintRandomly(TiledCanvas& canvas, std::mt19937& rng, int count) {
    std::uniform_int_distribution<int> xs(0, canvas.width() - 1), ys(0, canvas.height() - 1), byte(0, 255);
    for (int i = 0; i < count; ++i)
        paint(canvas, xs(rng), ys(rng), rgba(byte(rng), byte(rng), byte(rng), byte(rng)));
}

std::vector<uint8_t> readTexture(CanvasRenderer& r, GLuint texture, int width, int height, int level = 0) {
    std::vector<uint8_t> out(size_t(width) * size_t(height) * 4);
    r.glFinish();
    r.glBindTexture(GL_TEXTURE_2D, texture);
    r.glPixelStorei(GL_PACK_ALIGNMENT, 4);
    r.glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    r.glBindTexture(GL_TEXTURE_2D, 0);
    return out;
}

std::vector<uint8_t> cpuProxy(TiledCanvas& canvas, bool premultiplied = true) {
    const int f = CanvasRenderer::proxyFactorFor(canvas.width(), canvas.height());
    const int pw = CanvasRenderer::proxySideFor(canvas.width(), f);
    const int ph = CanvasRenderer::proxySideFor(canvas.height(), f);
    std::vector<uint8_t> out(size_t(pw) * size_t(ph) * 4);
    CanvasRenderer::downsampleCanvas(canvas, f, pw, ph, premultiplied, out.data());
    return out;
}

int largestDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size())
        return 1000;
    int worst = 0;
    for (size_t i = 0; i < a.size(); ++i)
        worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    return worst;
}

// One layer of a test stack: its canvas, an owner standing in for the layer, its record.
struct ProxyLayer {
    std::unique_ptr<TiledCanvas> pixels;
    std::unique_ptr<TiledCanvas> mask;
    std::shared_ptr<int> owner = std::make_shared<int>(0);
    RenderLayer info() const {
        RenderLayer r;
        r.identity = owner.get();
        r.owner = owner;
        r.pixels = pixels.get();
        r.mask = mask.get();
        r.maskEnabled = mask != nullptr;
        return r;
    }
};

RenderStack stackOf(const std::vector<ProxyLayer>& layers, int width, int height) {
    RenderStack stack;
    stack.width = width;
    stack.height = height;
    stack.tileSize = kTile;
    for (const ProxyLayer& l : layers)
        stack.layers.push_back(l.info());
    return stack;
}

// The canvas scaled by zoom from the viewport's top-left corner.
FrameView zoomedView(int viewW, int viewH, float zoom, int canvasW, int canvasH, GLuint framebuffer) {
    FrameView v;
    v.viewProjection.ortho(0, float(viewW), float(viewH), 0, -1, 1);
    v.viewProjection.scale(zoom, zoom);
    v.viewportWidth = viewW;
    v.viewportHeight = viewH;
    v.visibleRect = {0, 0, canvasW, canvasH};
    v.paperColour = {1.0f, 1.0f, 1.0f, 1.0f};
    v.targetFramebuffer = framebuffer;
    return v;
}

} // namespace

class TestCanvasProxies : public QObject {
    Q_OBJECT

private slots:
    // ------------------------------------------------------------ headless maths

    void factorAndSize_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("factor");
        QTest::addColumn<int>("proxyWidth");
        QTest::addColumn<int>("proxyHeight");
        QTest::newRow("10000 x 3000") << 10000 << 3000 << 4 << 2500 << 750;
        QTest::newRow("4096 square needs none") << 4096 << 4096 << 1 << 4096 << 4096;
        QTest::newRow("one pixel past 4096") << 4097 << 100 << 2 << 2049 << 50;
        QTest::newRow("40000 x 10") << 40000 << 10 << 16 << 2500 << 1;
        QTest::newRow("capped at 256") << 2000000 << 3 << 256 << 7813 << 1;
    }
    void factorAndSize() {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, factor);
        QFETCH(int, proxyWidth);
        QFETCH(int, proxyHeight);
        const int f = CanvasRenderer::proxyFactorFor(width, height);
        QCOMPARE(f, factor);
        QCOMPARE(CanvasRenderer::proxySideFor(width, f), proxyWidth);
        QCOMPARE(CanvasRenderer::proxySideFor(height, f), proxyHeight);
        if (width == 10000)
            QCOMPARE(kTile / f, 64); // texels a tile
    }

    void blockRule_data() {
        QTest::addColumn<bool>("premultiplied");
        QTest::addColumn<int>("canvasSide");
        QTest::addColumn<uint32_t>("expected");
        // One opaque red pixel and three clear ones in a 2 x 2 block.
        QTest::newRow("premultiplied mean") << true << 8 << rgba(64, 0, 0, 64);
        QTest::newRow("straight mean") << false << 8 << rgba(255, 0, 0, 64);
        // The same block cut by the canvas edge after its first column and row: the three
        // pixels outside are red too, but count as clear.
        QTest::newRow("edge counted clear") << true << 1 << rgba(64, 0, 0, 64);
    }
    void blockRule() {
        QFETCH(bool, premultiplied);
        QFETCH(int, canvasSide);
        QFETCH(uint32_t, expected);
        Tile tile(0, 0, 4, 0);
        tile.pixelsForWrite();
        tile.setPixel(0, 0, rgba(255, 0, 0, 255));
        if (canvasSide < 4) {
            tile.setPixel(1, 0, rgba(255, 0, 0, 255));
            tile.setPixel(0, 1, rgba(255, 0, 0, 255));
            tile.setPixel(1, 1, rgba(255, 0, 0, 255));
        }
        uint8_t out[2 * 2 * 4];
        CanvasRenderer::downsampleTileBlock(tile, 2, canvasSide, canvasSide, premultiplied, out);
        uint32_t got = 0;
        std::memcpy(&got, out, 4);
        QCOMPARE(QString::number(got, 16), QString::number(expected, 16));
        for (int i = 4; i < 16; ++i)
            QCOMPARE(int(out[i]), 0); // the other blocks are empty
    }

    void blockRuleRoundsExactly_data() {
        QTest::addColumn<int>("factor");
        QTest::addColumn<bool>("premultiplied");
        for (int f : {1, 2, 4, 16, 256})
            for (bool pre : {true, false})
                QTest::addRow("factor %d %s", f, pre ? "premultiplied" : "straight") << f << pre;
    }
    void blockRuleRoundsExactly() {
        // Every texel against the plain integer form of the rule: round(sum / count), halves up.
        QFETCH(int, factor);
        QFETCH(bool, premultiplied);
        std::mt19937 rng(uint32_t(factor) * 2 + premultiplied);
        std::uniform_int_distribution<int> byte(0, 255);
        Tile tile(0, 0, kTile, 0);
        uint8_t* px = tile.pixelsForWrite();
        for (int i = 0; i < kTile * kTile * 4; ++i)
            px[i] = uint8_t(byte(rng));
        for (int i = 3; i < kTile * kTile * 4; i += 4 * 97)
            px[i] = 255; // some opaque pixels: the largest sums
        if (factor == 1) {
            // Every colour byte under every alpha: pixel (x, y) has alpha y and colours x,
            // 255 - x and x ^ 0x5A; rows 0 and 255 are steps of all clear and all opaque.
            for (int y = 0; y < kTile; ++y) {
                for (int x = 0; x < kTile; ++x) {
                    uint8_t* p = px + (size_t(y) * kTile + size_t(x)) * 4;
                    p[0] = uint8_t(x);
                    p[1] = uint8_t(255 - x);
                    p[2] = uint8_t(x ^ 0x5A);
                    p[3] = uint8_t(y);
                }
            }
        }
        const int s = kTile / factor;
        std::vector<uint8_t> out(size_t(s) * size_t(s) * 4);
        CanvasRenderer::downsampleTileBlock(tile, factor, kTile, kTile, premultiplied, out.data());
        const uint64_t area = uint64_t(factor) * uint64_t(factor);
        auto rounded = [](uint64_t num, uint64_t den) {
            return std::min<uint64_t>((2 * num + den) / (2 * den), 255);
        };
        for (int oy = 0; oy < s; ++oy) {
            for (int ox = 0; ox < s; ++ox) {
                uint64_t sum[4] = {0, 0, 0, 0};
                for (int y = oy * factor; y < oy * factor + factor; ++y) {
                    for (int x = ox * factor; x < ox * factor + factor; ++x) {
                        const uint8_t* p = px + (size_t(y) * kTile + size_t(x)) * 4;
                        for (int c = 0; c < 3; ++c)
                            sum[c] += uint64_t(p[c]) * p[3];
                        sum[3] += p[3];
                    }
                }
                const uint8_t* o = out.data() + (size_t(oy) * size_t(s) + size_t(ox)) * 4;
                for (int c = 0; c < 3; ++c) {
                    const uint64_t want = sum[3] == 0     ? 0
                                          : premultiplied ? rounded(sum[c], 255 * area)
                                                          : rounded(sum[c], sum[3]);
                    QCOMPARE(uint64_t(o[c]), want);
                }
                QCOMPARE(uint64_t(o[3]), rounded(sum[3], area));
            }
        }
    }

    void canvasDownsampleMatchesTheRule_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("tileSize");
        QTest::addColumn<int>("factor");
        QTest::addColumn<bool>("premultiplied");
        QTest::addColumn<int>("threads"); // 0: every hardware thread
        // Whether the proxy buffer is aligned as proxyBuffer's are, which lets the kernels
        // stream their stores past the cache; otherwise its rows start off the alignment.
        QTest::addColumn<bool>("aligned");
        // Whole tiles take the vector roads, cut ones (canvas or proxy edge) the general loop;
        // 20-pixel tiles leave a remainder after the eight-texel steps of the halving kernel
        // and are shorter than its look-ahead into the following tile.
        for (bool pre : {true, false}) {
            const char* p = pre ? "premultiplied" : "straight";
            QTest::addRow("1000 x 700, tiles 256, factor 2, %s", p)
                << 1000 << 700 << 256 << 2 << pre << 0 << false;
            QTest::addRow("999 x 301, tiles 20, factor 2, %s", p)
                << 999 << 301 << 20 << 2 << pre << 0 << false;
            // Rows of 260 texels: the halving kernel's spans of 128 and a remainder of four.
            QTest::addRow("1100 x 530, tiles 520, factor 2, %s", p)
                << 1100 << 530 << 520 << 2 << pre << 0 << false;
            QTest::addRow("1031 x 517, tiles 64, factor 4, %s", p)
                << 1031 << 517 << 64 << 4 << pre << 0 << false;
            QTest::addRow("700 x 300, tiles 64, factor 16, %s", p)
                << 700 << 300 << 64 << 16 << pre << 0 << false;
            // Factor 1, the proxy of canvases up to 4096 a side: eight-pixel steps, then four,
            // then single pixels (a 22-pixel tile), and tiles cut by the canvas's sides.
            QTest::addRow("1000 x 700, tiles 256, factor 1, %s", p)
                << 1000 << 700 << 256 << 1 << pre << 0 << false;
            QTest::addRow("999 x 301, tiles 22, factor 1, %s", p)
                << 999 << 301 << 22 << 1 << pre << 0 << false;
        }
        // One worker and two: every block still written once when a worker claims its next
        // tiles ahead of the ones it works on (the last claim finds nothing left), and the
        // whole tiles of a claim go to the kernel together, beside cut and missing ones.
        for (int threads : {1, 2}) {
            QTest::addRow("1000 x 700, tiles 256, factor 2, %d thread(s)", threads)
                << 1000 << 700 << 256 << 2 << true << threads << false;
            QTest::addRow("999 x 301, tiles 20, factor 2, %d thread(s)", threads)
                << 999 << 301 << 20 << 2 << true << threads << false;
        }
        // The streamed stores: proxy rows of a multiple of eight texels. With 20- and 520-pixel
        // tiles only some blocks start aligned, so a pair of tiles can mix both kinds of store.
        for (int threads : {1, 0}) {
            QTest::addRow("1024 x 700, tiles 256, factor 2, aligned, %d thread(s)", threads)
                << 1024 << 700 << 256 << 2 << true << threads << true;
            QTest::addRow("992 x 301, tiles 20, factor 2, aligned, %d thread(s)", threads)
                << 992 << 301 << 20 << 2 << true << threads << true;
        }
        QTest::addRow("1104 x 530, tiles 520, factor 2, aligned")
            << 1104 << 530 << 520 << 2 << true << 0 << true;
        QTest::addRow("1000 x 700, tiles 256, factor 1, aligned")
            << 1000 << 700 << 256 << 1 << true << 0 << true;
    }
    void canvasDownsampleMatchesTheRule() {
        // The whole-canvas downsample (vector kernels, blocks written in place by the
        // workers, missing tiles cleared) against the rule in plain integers, texel by texel.
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, tileSize);
        QFETCH(int, factor);
        QFETCH(bool, premultiplied);
        QFETCH(int, threads);
        QFETCH(bool, aligned);
        const int runs = std::max(1, qEnvironmentVariableIntValue("VESK_DIFFERENTIAL_RUNS"));
        for (int run = 0; run < runs; ++run) {
            std::mt19937 rng(uint32_t(width * 31 + tileSize * 7 + factor + run * 1000003));
            std::uniform_int_distribution<int> byte(0, 255), kindOf(0, 7);
            TiledCanvas canvas(width, height, tileSize, uint8_t(0));
            const int columns = (width + tileSize - 1) / tileSize;
            const int rows = (height + tileSize - 1) / tileSize;
            for (int ty = 0; ty < rows; ++ty) {
                for (int tx = 0; tx < columns; ++tx) {
                    const int kind = kindOf(rng);
                    if (kind == 0)
                        continue; // no tile: its block must come out clear
                    uint8_t* px = canvas.tileAt(tx, ty)->pixelsForWrite();
                    for (int i = 0; i < tileSize * tileSize; ++i, px += 4) {
                        for (int c = 0; c < 3; ++c)
                            px[c] = uint8_t(byte(rng));
                        // Clear, opaque (the largest sums) and anything between; and runs of
                        // eight pixels of one kind on two rows, so that steps of all clear,
                        // all opaque and mixed pixels lie side by side in one tile; or on one
                        // row, so that a clear or opaque step lies over one of another kind.
                        const int run = kind == 6 ? ((i % tileSize) / 8 + i / tileSize / 2) % 3
                                                  : ((i % tileSize) / 8 + i / tileSize) % 3;
                        px[3] = kind == 1   ? 0
                                : kind == 2 ? 255
                                : kind >= 6 ? (run == 0   ? 0
                                               : run == 1 ? 255
                                                          : uint8_t(byte(rng)))
                                            : uint8_t(byte(rng));
                    }
                }
            }
            const int pw = CanvasRenderer::proxySideFor(width, factor);
            const int ph = CanvasRenderer::proxySideFor(height, factor);
            // 16 bytes on from an aligned start: no row of the proxy is 32-byte aligned.
            const size_t bytes = size_t(pw) * size_t(ph) * 4;
            const auto buffer = CanvasRenderer::proxyBuffer(pw, ph + 1);
            uint8_t* const proxy = buffer.get() + (aligned ? 0 : 16);
            std::memset(proxy, 0xCD, bytes); // every texel must be written
            CanvasRenderer::downsampleCanvas(canvas, factor, pw, ph, premultiplied, proxy, threads);
            const std::vector<uint8_t> out(proxy, proxy + bytes);
            const uint64_t area = uint64_t(factor) * uint64_t(factor);
            auto rounded = [](uint64_t num, uint64_t den) {
                return std::min<uint64_t>((2 * num + den) / (2 * den), 255);
            };
            for (int oy = 0; oy < ph; ++oy) {
                for (int ox = 0; ox < pw; ++ox) {
                    uint64_t sum[4] = {0, 0, 0, 0};
                    for (int y = oy * factor; y < std::min(oy * factor + factor, height); ++y) {
                        for (int x = ox * factor; x < std::min(ox * factor + factor, width); ++x) {
                            const auto tile = canvas.findTile(x / tileSize, y / tileSize);
                            if (!tile)
                                continue;
                            const uint8_t* p = tile->residentPixels() +
                                               (size_t(y % tileSize) * tileSize + size_t(x % tileSize)) * 4;
                            for (int c = 0; c < 3; ++c)
                                sum[c] += uint64_t(p[c]) * p[3];
                            sum[3] += p[3];
                        }
                    }
                    const uint8_t* o = out.data() + (size_t(oy) * size_t(pw) + size_t(ox)) * 4;
                    for (int c = 0; c < 4; ++c) {
                        uint64_t want = 0;
                        if (sum[3] != 0)
                            want = c == 3          ? rounded(sum[3], area)
                                   : premultiplied ? rounded(sum[c], 255 * area)
                                                   : rounded(sum[c], sum[3]);
                        if (uint64_t(o[c]) != want)
                            QFAIL(qPrintable(QStringLiteral("texel (%1, %2) channel %3: %4, want %5")
                                                 .arg(ox)
                                                 .arg(oy)
                                                 .arg(c)
                                                 .arg(o[c])
                                                 .arg(want)));
                    }
                }
            }
        }
    }

    void frameZoomIgnoresRotation_data() {
        QTest::addColumn<float>("angle");
        QTest::newRow("0 degrees") << 0.0f;
        QTest::newRow("90 degrees") << 90.0f;
        QTest::newRow("37 degrees") << 37.0f;
    }
    void frameZoomIgnoresRotation() {
        QFETCH(float, angle);
        // A 16:9 pane at zoom 0.3: the canvas x axis spans 0.3 device pixels a canvas pixel
        // whichever way it points.
        const int w = 1600, h = 900;
        QMatrix4x4 m;
        m.ortho(0, float(w), float(h), 0, -1, 1);
        m.translate(800, 450);
        m.rotate(angle, 0, 0, 1);
        m.scale(0.3f, 0.3f);
        QVERIFY(std::abs(canvasAxisDevicePixels(m, w, h) - 0.3f) < 1e-5f);
        // The frame reads its zoom the same way: a small 16:9 pane, rotated the same.
        GlTestContext ctx;
        VESK_RENDER_REQUIRE_GL(ctx);
        CanvasRenderer renderer;
        renderer.initialise();
        RenderTarget target(160, 90);
        FrameView view = zoomedView(160, 90, 1.0f, 100, 100, target.framebuffer());
        view.viewProjection = QMatrix4x4();
        view.viewProjection.ortho(0, 160, 90, 0, -1, 1);
        view.viewProjection.translate(80, 45);
        view.viewProjection.rotate(angle, 0, 0, 1);
        view.viewProjection.scale(0.3f, 0.3f);
        RenderStack empty;
        empty.width = 5000;
        empty.height = 100;
        renderer.render(empty, view);
        QVERIFY(std::abs(renderer.lastFrameZoom() - 0.3f) < 1e-5f);
        QVERIFY(renderer.lastFrameWantedProxies()); // factor 2, zoom 0.3: read right at any angle
        renderer.releaseGlResources();
    }

    // ------------------------------------------------------------ on the GPU

    void fullBuildEqualsCpuDownsample() {
        // Level 0 against the CPU downsample, and the mip chain against its rule.
        GlTestContext ctx;
        VESK_RENDER_REQUIRE_GL(ctx);
        CanvasRenderer renderer;
        renderer.initialise();
        ProxyLayer layer;
        layer.pixels = std::make_unique<TiledCanvas>(4608, 700, kTile, uint8_t(0));
        std::mt19937 rng(7);
        paintRandomly(*layer.pixels, rng, 4000);
        // The last column of tiles reaches past the canvas: its outside pixels stay out.
        for (int y = 0; y < 700; y += 3)
            layer.pixels->tileAt(4608 / kTile, y / kTile)->setPixel(5, y % kTile, rgba(0, 255, 0, 255));
        renderer.updateLayerProxy(layer.owner, layer.pixels.get(), nullptr, 0);
        const LayerProxy& proxy = renderer.proxies().at(layer.owner.get());
        QCOMPARE(proxy.factor, 2);
        QCOMPARE(proxy.proxyWidth, 2304);
        QCOMPARE(proxy.proxyHeight, 350);
        QCOMPARE(proxy.bytes, uint64_t(2304) * 350 * 16 / 3);
        QVERIFY(!proxy.stale);
        std::vector<uint8_t> above = readTexture(renderer, proxy.colourTexture, 2304, 350);
        QCOMPARE(largestDifference(above, cpuProxy(*layer.pixels)), 0);
        // Every mip level down to 1 x 1 (odd sides from 175 rows on, sides of one texel from
        // 9 x 1 on) the rounded 2 x 2 mean of the level above, in plain integers.
        int w = 2304, h = 350;
        for (int level = 1; w > 1 || h > 1; ++level) {
            const int lw = std::max(1, w / 2), lh = std::max(1, h / 2);
            std::vector<uint8_t> want(size_t(lw) * size_t(lh) * 4);
            for (int y = 0; y < lh; ++y) {
                for (int x = 0; x < lw; ++x) {
                    for (int c = 0; c < 4; ++c) {
                        unsigned sum = 0;
                        for (int dy = 0; dy < 2; ++dy)
                            for (int dx = 0; dx < 2; ++dx)
                                sum += above[(size_t(std::min(2 * y + dy, h - 1)) * size_t(w) +
                                              size_t(std::min(2 * x + dx, w - 1))) *
                                                 4 +
                                             size_t(c)];
                        want[(size_t(y) * size_t(lw) + size_t(x)) * 4 + size_t(c)] = uint8_t((sum + 2) / 4);
                    }
                }
            }
            const std::vector<uint8_t> got = readTexture(renderer, proxy.colourTexture, lw, lh, level);
            if (largestDifference(got, want) != 0)
                QFAIL(qPrintable(QStringLiteral("mip level %1 (%2 x %3)").arg(level).arg(lw).arg(lh)));
            above = got;
            w = lw;
            h = lh;
        }
        renderer.releaseGlResources();
    }

    void incrementalUpdateEqualsFreshBuild_data() {
        QTest::addColumn<bool>("tilesOnGpu");
        QTest::newRow("CPU road") << false;
        QTest::newRow("GPU road") << true;
    }
    void incrementalUpdateEqualsFreshBuild() {
        QFETCH(bool, tilesOnGpu);
        GlTestContext ctx;
        VESK_RENDER_REQUIRE_GL(ctx);
        CanvasRenderer renderer;
        renderer.initialise();
        ProxyLayer layer;
        layer.pixels = std::make_unique<TiledCanvas>(5000, 900, kTile, uint8_t(0));
        std::mt19937 rng(11);
        paintRandomly(*layer.pixels, rng, 3000);
        layer.mask = std::make_unique<TiledCanvas>(5000, 900, kTile, uint8_t(0));
        paintRandomly(*layer.mask, rng, 500);
        const int slot = 3;
        renderer.updateLayerProxy(layer.owner, layer.pixels.get(), layer.mask.get(), slot);
        const uint64_t builtFrom = renderer.gpuProxyBlocks();
        const int rebuilt = renderer.proxiesRebuiltThisFrame();

        paintRandomly(*layer.pixels, rng, 400);
        paintRandomly(*layer.mask, rng, 100);
        // Whole tiles erased: their blocks must come back clear.
        QVERIFY(layer.pixels->removeTile(TileKey{1, 1}));
        QVERIFY(layer.pixels->removeTile(TileKey{18, 3}));
        if (tilesOnGpu) {
            renderer.tileCache().setCurrentSlot(slot);
            for (const auto& [key, tile] : layer.pixels->tiles())
                renderer.tileCache().ensure(tile);
            // Painted after the upload: the cache entries are stale and must be refreshed.
            paintRandomly(*layer.pixels, rng, 200);
        }
        renderer.updateLayerProxy(layer.owner, layer.pixels.get(), layer.mask.get(), slot);
        const LayerProxy& proxy = renderer.proxies().at(layer.owner.get());
        QCOMPARE(renderer.proxiesRebuiltThisFrame(), rebuilt); // incremental, no rebuild
        if (tilesOnGpu)
            QVERIFY(renderer.gpuProxyBlocks() > builtFrom);
        else
            QCOMPARE(renderer.gpuProxyBlocks(), builtFrom);
        QVERIFY(proxy.colourMipsDirty);
        const int tolerance = tilesOnGpu ? 1 : 0; // the GPU rounds its own way
        QVERIFY(
            largestDifference(readTexture(renderer, proxy.colourTexture, proxy.proxyWidth, proxy.proxyHeight),
                              cpuProxy(*layer.pixels)) <= tolerance);
        QCOMPARE(
            largestDifference(readTexture(renderer, proxy.maskTexture, proxy.proxyWidth, proxy.proxyHeight),
                              cpuProxy(*layer.mask, false)),
            0);
        renderer.releaseGlResources();
    }

    void trimmedChangeLogFallsBackToFullBuild() {
        GlTestContext ctx;
        VESK_RENDER_REQUIRE_GL(ctx);
        CanvasRenderer renderer;
        renderer.initialise();
        ProxyLayer layer;
        layer.pixels = std::make_unique<TiledCanvas>(4600, 300, kTile, uint8_t(0));
        paint(*layer.pixels, 10, 10, rgba(255, 255, 255, 255));
        renderer.updateLayerProxy(layer.owner, layer.pixels.get(), nullptr, 0);
        // A change the proxy must show, then enough log traffic that its entry is dropped.
        auto tile = layer.pixels->tileAt(5, 0);
        tile->pixelsForWrite();
        for (int x = 0; x < kTile; ++x)
            tile->setPixel(x, 7, rgba(0, 0, 255, 255));
        for (size_t i = 0; i < TileChangeLog::kTrimThreshold + 2; ++i) {
            tile->recordWrite();
            tile->clearInChangeLog();
        }
        layer.pixels->trimChangeLog();
        QVERIFY(layer.pixels->changeLogBase() > renderer.changeCursors().at(layer.pixels.get()));
        renderer.updateLayerProxy(layer.owner, layer.pixels.get(), nullptr, 0);
        const LayerProxy& proxy = renderer.proxies().at(layer.owner.get());
        QCOMPARE(
            largestDifference(readTexture(renderer, proxy.colourTexture, proxy.proxyWidth, proxy.proxyHeight),
                              cpuProxy(*layer.pixels)),
            0);
        QCOMPARE(renderer.changeCursors().at(layer.pixels.get()), layer.pixels->changeLogEnd());
        renderer.releaseGlResources();
    }

    void layerAtTheSameAddressGetsANewProxy() {
        GlTestContext ctx;
        VESK_RENDER_REQUIRE_GL(ctx);
        CanvasRenderer renderer;
        renderer.initialise();
        auto first = std::make_shared<int>(1);
        const void* address = first.get();
        TiledCanvas red(4200, 256, kTile, 0), green(4200, 256, kTile, 0);
        red.fill(Colour{1, 0, 0, 1}, false);
        green.fill(Colour{0, 1, 0, 1}, false);
        renderer.updateLayerProxy(first, &red, nullptr, 0);
        first.reset();
        // Another layer at the freed address (the aliasing pointer stands in for the allocator
        // handing the address out again), whose canvas is new but of the same size.
        auto second = std::make_shared<int>(2);
        const std::shared_ptr<const void> atSameAddress(second, address);
        renderer.updateLayerProxy(atSameAddress, &green, nullptr, 0);
        const LayerProxy& proxy = renderer.proxies().at(address);
        QCOMPARE(proxy.pixels, &green);
        const std::vector<uint8_t> texels =
            readTexture(renderer, proxy.colourTexture, proxy.proxyWidth, proxy.proxyHeight);
        QCOMPARE(int(texels[0]), 0);
        QCOMPARE(int(texels[1]), 255);
        renderer.releaseGlResources();
    }

    void rebuildsAreCutOffAfter39Ms_data() {
        QTest::addColumn<int>("msPerBuild");
        QTest::addColumn<bool>("deferred");
        QTest::newRow("39 ms: built") << 39 << false;
        QTest::newRow("40 ms: deferred") << 40 << true;
    }
    void rebuildsAreCutOffAfter39Ms() {
        QFETCH(int, msPerBuild);
        QFETCH(bool, deferred);
        GlTestContext ctx;
        VESK_RENDER_REQUIRE_GL(ctx);
        CanvasRenderer renderer;
        renderer.initialise();
        // Every reading of the clock is msPerBuild later than the one before.
        int64_t now = 1000;
        renderer.setProxyClock([&] {
            const int64_t t = now;
            now += msPerBuild;
            return t;
        });
        std::vector<ProxyLayer> layers(2);
        for (ProxyLayer& l : layers) {
            l.pixels = std::make_unique<TiledCanvas>(4600, 300, kTile, uint8_t(0));
            paint(*l.pixels, 3, 3, rgba(0, 0, 0, 255));
        }
        const RenderStack stack = stackOf(layers, 4600, 300);
        RenderTarget target(256, 64);
        target.clear(0, 0, 0, 1);
        renderer.render(stack, zoomedView(256, 64, 0.05f, 4600, 300, target.framebuffer()));
        QVERIFY(renderer.lastFrameWantedProxies());
        const LayerProxy& second = renderer.proxies().at(layers[1].owner.get());
        QCOMPARE(renderer.proxyWorkPending(), deferred);
        QCOMPARE(second.stale, deferred);
        QCOMPARE(second.colourTexture == 0, deferred);
        QCOMPARE(renderer.proxiesRebuiltThisFrame(), deferred ? 1 : 2);
        // Deferred, never dropped: the next frame builds it first.
        renderer.render(stack, zoomedView(256, 64, 0.05f, 4600, 300, target.framebuffer()));
        QVERIFY(!renderer.proxyWorkPending());
        QVERIFY(renderer.layerStackProxiesReady(stack));
        renderer.releaseGlResources();
    }

    void resizedProxyComesCoarseFirst_data() {
        QTest::addColumn<float>("zoom");
        QTest::addColumn<bool>("coarse");
        QTest::addColumn<bool>("paintedBetween");
        QTest::newRow("zoom 0.25: coarse, whole next frame") << 0.25f << true << false;
        QTest::newRow("zoom 0.25, painted: whole at the change") << 0.25f << true << true;
        QTest::newRow("zoom 0.45: whole at once") << 0.45f << false << false;
    }
    // After a resize, a frame too far out to read a proxy's full-size level builds the levels
    // from the first halving down; the frame looks as it would with the whole proxy, and the
    // whole one follows in the next frame, or at once when the canvas changes.
    void resizedProxyComesCoarseFirst() {
        QFETCH(float, zoom);
        QFETCH(bool, coarse);
        QFETCH(bool, paintedBetween);
        GlTestContext ctx;
        VESK_RENDER_REQUIRE_GL(ctx);
        CanvasRenderer renderer;
        renderer.initialise();
        renderer.setFilterMode(1); // trilinear over the mip chain
        std::vector<ProxyLayer> layers(1);
        layers[0].pixels = std::make_unique<TiledCanvas>(2048, 1536, kTile, uint8_t(0));
        std::mt19937 rng(11);
        paintRandomly(*layers[0].pixels, rng, 3000);
        QVERIFY(!renderer.warmLayerStackProxies(stackOf(layers, 2048, 1536), kAmpleBudgetMs));
        // The canvas resampled to a smaller size, as Image Size leaves it.
        QImage smaller(1536, 1152, QImage::Format_RGBA8888);
        for (int y = 0; y < smaller.height(); ++y)
            for (int x = 0; x < smaller.width(); ++x)
                smaller.setPixel(x, y,
                                 qRgba((x * 7) & 255, (y * 5) & 255, (x ^ y) & 255, 128 + ((x + y) & 127)));
        layers[0].pixels->loadFromImage(smaller);
        renderer.setCanvasSize(1536, 1152);
        const RenderStack stack = stackOf(layers, 1536, 1152);
        const LayerProxy& proxy = renderer.proxies().at(layers[0].owner.get());
        RenderTarget target(512, 512);
        const auto frame = [&] {
            target.clear(0, 0, 0, 1);
            renderer.render(stack, zoomedView(512, 512, zoom, 1536, 1152, target.framebuffer()));
            return target.read();
        };
        const QImage first = frame();
        QVERIFY(renderer.lastFrameWantedProxies());
        QCOMPARE(proxy.coarse, coarse);
        QCOMPARE(renderer.proxyWorkPending(), coarse);
        QCOMPARE(renderer.layerStackProxiesReady(stack), !coarse);
        if (coarse) {
            QCOMPARE(proxy.bytes, uint64_t(768) * 576 * 16 / 3);
            const std::vector<uint8_t> base = readTexture(renderer, proxy.colourTexture, 768, 576);
            std::vector<uint8_t> half(size_t(768) * 576 * 4);
            CanvasRenderer::halveMipLevel(cpuProxy(*layers[0].pixels).data(), 1536, 1152, half.data());
            QCOMPARE(largestDifference(base, half), 0);
        }
        if (paintedBetween)
            paint(*layers[0].pixels, 700, 500, rgba(255, 0, 0, 255));
        const QImage second = frame();
        QVERIFY(!proxy.coarse);
        QVERIFY(!renderer.proxyWorkPending());
        QVERIFY(renderer.layerStackProxiesReady(stack));
        QCOMPARE(renderer.proxiesRebuiltThisFrame(), coarse ? 1 : 0);
        QCOMPARE(largestDifference(readTexture(renderer, proxy.colourTexture, 1536, 1152),
                                   cpuProxy(*layers[0].pixels)),
                 0);
        // The coarse frame showed what the whole proxy shows.
        if (!paintedBetween)
            QCOMPARE(first, second);
        renderer.releaseGlResources();
    }

    // One coarse build a frame: the frame after a resize comes soon, and the layers still
    // waiting show their old textures stretched over the new size until their turn.
    void resizedLayersComeCoarseOneAFrame() {
        GlTestContext ctx;
        VESK_RENDER_REQUIRE_GL(ctx);
        CanvasRenderer renderer;
        renderer.initialise();
        renderer.setFilterMode(1);
        int64_t now = 1000; // a clock that never moves: only the coarse rule cuts the frame off
        renderer.setProxyClock([&] { return now; });
        std::vector<ProxyLayer> layers(3);
        for (ProxyLayer& l : layers) {
            l.pixels = std::make_unique<TiledCanvas>(2048, 1024, kTile, uint8_t(0));
            paint(*l.pixels, 3, 3, rgba(10, 20, 30, 255));
        }
        QVERIFY(!renderer.warmLayerStackProxies(stackOf(layers, 2048, 1024), kAmpleBudgetMs));
        std::vector<GLuint> old;
        for (ProxyLayer& l : layers) {
            old.push_back(renderer.proxies().at(l.owner.get()).colourTexture);
            l.pixels->setSize(1536, 768);
        }
        renderer.setCanvasSize(1536, 768);
        const RenderStack stack = stackOf(layers, 1536, 768);
        RenderTarget target(256, 256);
        const auto frame = [&] {
            target.clear(0, 0, 0, 1);
            renderer.render(stack, zoomedView(256, 256, 0.125f, 1536, 768, target.framebuffer()));
        };
        for (int f = 0; f < 3; ++f) {
            frame();
            QCOMPARE(renderer.proxiesRebuiltThisFrame(), 1);
            QVERIFY(renderer.proxyWorkPending());
            for (int i = 0; i < 3; ++i) {
                const LayerProxy& p = renderer.proxies().at(layers[size_t(i)].owner.get());
                QCOMPARE(p.coarse, i <= f);
                QCOMPARE(p.stale, i > f);
                if (i > f)
                    QCOMPARE(p.colourTexture, old[size_t(i)]); // drawn stretched meanwhile
            }
        }
        // Then the whole proxies, within the walk's cut-off (the clock stands still: all at once).
        frame();
        QVERIFY(!renderer.proxyWorkPending());
        QVERIFY(renderer.layerStackProxiesReady(stack));
        renderer.releaseGlResources();
    }

    void warmingWithinABudget() {
        GlTestContext ctx;
        VESK_RENDER_REQUIRE_GL(ctx);
        CanvasRenderer renderer;
        renderer.initialise();
        renderer.setProxyClock([] { return int64_t(500); });
        std::vector<ProxyLayer> layers(2);
        for (ProxyLayer& l : layers) {
            l.pixels = std::make_unique<TiledCanvas>(4600, 300, kTile, uint8_t(0));
            paint(*l.pixels, 3, 3, rgba(0, 0, 0, 255));
        }
        const RenderStack stack = stackOf(layers, 4600, 300);
        QVERIFY(!renderer.layerStackProxiesReady(stack));
        // Budget 0 runs out before the first build.
        QVERIFY(renderer.warmLayerStackProxies(stack, 0));
        for (const auto& [key, proxy] : renderer.proxies())
            QCOMPARE(proxy.colourTexture, GLuint(0));
        QVERIFY(!renderer.layerStackProxiesReady(stack));
        QVERIFY(!renderer.warmLayerStackProxies(stack, kAmpleBudgetMs));
        QVERIFY(renderer.layerStackProxiesReady(stack));
        QCOMPARE(renderer.proxies().at(layers[0].owner.get()).lastProxyFrame, uint64_t(0));
        // Nothing left to do: nothing rebuilt, and no time needed.
        const GLuint texture = renderer.proxies().at(layers[0].owner.get()).colourTexture;
        QVERIFY(!renderer.warmLayerStackProxies(stack, 0));
        QCOMPARE(renderer.proxies().at(layers[0].owner.get()).colourTexture, texture);
        renderer.releaseGlResources();
    }

    void readinessFailsOnEachCondition_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("stale") << "stale";
        QTest::newRow("no colour texture") << "texture";
        QTest::newRow("entry missing") << "missing";
        QTest::newRow("canvas grown") << "size";
        QTest::newRow("mask switched on") << "mask";
        QTest::newRow("layer gone from the address") << "expired";
        QTest::newRow("hidden layer does not count") << "hidden";
    }
    void readinessFailsOnEachCondition() {
        QFETCH(QString, change);
        GlTestContext ctx;
        VESK_RENDER_REQUIRE_GL(ctx);
        CanvasRenderer renderer;
        renderer.initialise();
        std::vector<ProxyLayer> layers(2);
        for (ProxyLayer& l : layers) {
            l.pixels = std::make_unique<TiledCanvas>(4600, 300, kTile, uint8_t(0));
            paint(*l.pixels, 3, 3, rgba(0, 0, 0, 255));
        }
        RenderStack stack = stackOf(layers, 4600, 300);
        QVERIFY(!renderer.warmLayerStackProxies(stack, kAmpleBudgetMs));
        QVERIFY(renderer.layerStackProxiesReady(stack));
        LayerProxy& proxy = renderer.proxies().at(layers[1].owner.get());
        bool ready = false;
        if (change == "stale") {
            proxy.stale = true;
        } else if (change == "texture") {
            renderer.glDeleteTextures(1, &proxy.colourTexture);
            proxy.colourTexture = 0;
        } else if (change == "missing") {
            renderer.glDeleteTextures(1, &proxy.colourTexture);
            renderer.proxies().erase(layers[1].owner.get());
        } else if (change == "size") {
            layers[1].pixels->setSize(4800, 300);
        } else if (change == "mask") {
            layers[1].mask = std::make_unique<TiledCanvas>(4600, 300, kTile, uint8_t(0));
            stack = stackOf(layers, 4600, 300);
        } else if (change == "expired") {
            proxy.layer.reset();
        } else if (change == "hidden") {
            renderer.glDeleteTextures(1, &proxy.colourTexture);
            proxy.colourTexture = 0;
            stack.layers[1].effectivelyVisible = false;
            ready = true;
        }
        QCOMPARE(renderer.layerStackProxiesReady(stack), ready);
        renderer.releaseGlResources();
    }

    // A layer without tiles is drawn from its (no) tiles: warming, readiness and the frame's
    // walk make it no proxy, a first tile painted into it makes one, and a layer emptied
    // again loses its proxy rather than showing what it held.
    void emptyLayersHaveNoProxy() {
        GlTestContext ctx;
        VESK_RENDER_REQUIRE_GL(ctx);
        CanvasRenderer renderer;
        renderer.initialise();
        renderer.workspace().shadow = false;
        std::vector<ProxyLayer> layers(4);
        for (ProxyLayer& l : layers)
            l.pixels = std::make_unique<TiledCanvas>(4600, 300, kTile, uint8_t(0));
        layers[0].pixels->fill(Colour{1, 0, 0, 1}, false);
        const RenderStack stack = stackOf(layers, 4600, 300);
        QVERIFY(!renderer.warmLayerStackProxies(stack, kAmpleBudgetMs));
        QCOMPARE(renderer.proxies().size(), size_t(1));
        QVERIFY(renderer.proxies().count(layers[0].owner.get()));
        QVERIFY(renderer.layerStackProxiesReady(stack));

        RenderTarget target(256, 64);
        const auto frame = [&] {
            target.clear(0, 0, 0, 1);
            renderer.render(stack, zoomedView(256, 64, 0.05f, 4600, 300, target.framebuffer()));
            return target.read();
        };
        QCOMPARE(frame().pixelColor(100, 7), QColor(255, 0, 0));
        QVERIFY(renderer.lastFrameWantedProxies());
        QCOMPARE(renderer.proxies().size(), size_t(1));

        // Paint lands on an empty layer above: the next frame builds its proxy and shows it.
        auto tile = layers[2].pixels->tileAt(0, 0);
        tile->pixelsForWrite();
        for (int y = 0; y < kTile; ++y)
            for (int x = 0; x < kTile; ++x)
                tile->setPixel(x, y, rgba(0, 0, 255, 255));
        tile->recordWrite();
        QCOMPARE(frame().pixelColor(5, 5), QColor(0, 0, 255));
        QCOMPARE(renderer.proxies().size(), size_t(2));
        QVERIFY(renderer.proxies().at(layers[2].owner.get()).colourTexture != 0);

        // The red layer emptied: its proxy goes, and the paper shows where it was.
        layers[0].pixels->clear();
        QCOMPARE(frame().pixelColor(100, 7), QColor(255, 255, 255));
        QVERIFY(!renderer.proxies().count(layers[0].owner.get()));
        QCOMPARE(renderer.proxies().size(), size_t(1));
        renderer.releaseGlResources();
    }

    void halfFloatStackNeverUsesProxies() {
        QVERIFY(!CanvasRenderer::proxiesWanted(2, 0.1f, true, 1));
        QVERIFY(CanvasRenderer::proxiesWanted(2, 0.5f, false, 0));
        QVERIFY(!CanvasRenderer::proxiesWanted(2, 0.51f, true, 0));
        QVERIFY(CanvasRenderer::proxiesWanted(1, 0.9f, true, 0));
        QVERIFY(!CanvasRenderer::proxiesWanted(1, 0.9f, false, 0));
    }

    void zoomedOutLargeCanvasIsDrawnFromProxies() {
        GlTestContext ctx;
        VESK_RENDER_REQUIRE_GL(ctx);
        CanvasRenderer renderer;
        renderer.initialise();
        renderer.setFilterMode(0); // nearest: each device pixel samples one texel of one mip level
        renderer.workspace().shadow = false;
        const int side = 8192;
        std::vector<ProxyLayer> layers(2);
        layers[0].pixels = std::make_unique<TiledCanvas>(side, side, kTile, uint8_t(0));
        layers[1].pixels = std::make_unique<TiledCanvas>(side, side, kTile, uint8_t(0));
        // Smooth colour over a 2048-pixel block, and a half-transparent band above it.
        for (int ty = 0; ty < 8; ++ty) {
            for (int tx = 0; tx < 8; ++tx) {
                auto a = layers[0].pixels->tileAt(tx + 4, ty + 4);
                auto b = layers[1].pixels->tileAt(tx + 6, ty + 2);
                a->pixelsForWrite();
                b->pixelsForWrite();
                for (int y = 0; y < kTile; ++y) {
                    for (int x = 0; x < kTile; ++x) {
                        const int gx = tx * kTile + x, gy = ty * kTile + y;
                        a->setPixel(x, y, rgba(gx / 8, gy / 8, 128, 255));
                        b->setPixel(x, y, rgba(30, 200, gx / 16, 128));
                    }
                }
                a->recordWrite();
                b->recordWrite();
            }
        }
        const RenderStack stack = stackOf(layers, side, side);
        // Built ahead of the frame, as the window does when the painting becomes current.
        QVERIFY(!renderer.warmLayerStackProxies(stack, kAmpleBudgetMs));
        // Zoom 1/8 on a 1024 viewport: mip level 2 of the 4096 proxies, one texel a pixel.
        const int view = 1024;
        RenderTarget target(view, view);
        target.clear(0, 0, 0, 1);
        renderer.render(stack, zoomedView(view, view, 0.125f, side, side, target.framebuffer()));
        QVERIFY(renderer.lastFrameWantedProxies());
        QCOMPARE(renderer.lastFrameRoad(), FrameRoad::Direct);
        QCOMPARE(renderer.proxies().size(), size_t(2));
        QCOMPARE(renderer.tileCache().size(), size_t(0)); // not one tile uploaded
        const QImage image = target.read();
        // The CPU flatten over white paper, box-averaged over 8 x 8 canvas pixels.
        int worst = 0;
        for (int py = 0; py < view; py += 7) {
            for (int px = 0; px < view; px += 7) {
                double sum[3] = {0, 0, 0};
                for (int y = 0; y < 8; ++y) {
                    for (int x = 0; x < 8; ++x) {
                        double c[3] = {1, 1, 1};
                        for (const ProxyLayer& l : layers) {
                            const Colour s = l.pixels->pixelAt(px * 8 + x, py * 8 + y);
                            c[0] = s.r * s.a + c[0] * (1 - s.a);
                            c[1] = s.g * s.a + c[1] * (1 - s.a);
                            c[2] = s.b * s.a + c[2] * (1 - s.a);
                        }
                        for (int k = 0; k < 3; ++k)
                            sum[k] += c[k] / 64.0;
                    }
                }
                const QRgb got = image.pixel(px, py);
                const int d[3] = {std::abs(qRed(got) - int(std::lround(sum[0] * 255))),
                                  std::abs(qGreen(got) - int(std::lround(sum[1] * 255))),
                                  std::abs(qBlue(got) - int(std::lround(sum[2] * 255)))};
                worst = std::max({worst, d[0], d[1], d[2]});
            }
        }
        QVERIFY2(worst <= 2, qPrintable(QStringLiteral("largest difference %1").arg(worst)));
        renderer.releaseGlResources();
    }
};

QTEST_MAIN(TestCanvasProxies)
#include "test_canvas_proxies.moc"
