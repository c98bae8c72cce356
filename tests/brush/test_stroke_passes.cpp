/*
 * Exercises the stroke passes and the commit step on small canvases held in memory. The helpers
 * write pixels straight into tiles, build pass states through the stateFor functions and read
 * bytes back, so a test paints by hand, runs a pass that changes its canvas in place, and compares
 * the result. The commit tests blend a stroke buffer into a layer or a quick mask, or work row by
 * row on plain byte arrays. Tests share no canvas, so their order does not matter. The heat map
 * test stands apart and stamps dabs on its own map.
 */
#include <QTest>

#include "brush/brush_settings.h"
#include "brush/stroke_pass.h"
#include "brush/stroke_pass_commit.h"
#include "brush/texture_asset.h"
#include "core/compositing.h"
#include "document/heat_map.h"
#include "document/tiles/tiled_canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

using namespace vesk;

namespace {

// Tile side in pixels. The default 96 x 64 canvas is therefore 3 x 2 tiles, and the coordinates
// chosen around x = 32 in the tests sit on a tile edge; changing this value would move that edge
// away from them.
constexpr int32_t kTile = 32;

// A new canvas holds no tiles at all; they appear when something is written. The commit test that
// counts tiles relies on this.
std::unique_ptr<TiledCanvas> canvas(int w = 96, int h = 64) {
    return std::make_unique<TiledCanvas>(w, h, kTile, uint8_t(TileFormat::Rgba8));
}

// Writes one pixel without any blending. tileAt creates the tile if there is none yet, and the
// offset is counted inside that tile: (40, 1) goes to tile (1, 0), local pixel (8, 1), byte (1 *
// 32 + 8) * 4 = 160.
void setRgba(TiledCanvas& c, int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    std::shared_ptr<Tile> t = c.tileAt(tileIndexOf(x, kTile), tileIndexOf(y, kTile));
    uint8_t* p =
        t->pixelsForWrite() + (size_t(y - t->ty() * kTile) * kTile + size_t(x - t->tx() * kTile)) * 4;
    p[0] = r;
    p[1] = g;
    p[2] = b;
    p[3] = a;
    t->recordWrite();
}

// Covers x0 to x0 + w - 1 and y0 to y0 + h - 1. The colour is fixed at (10, 200, 30), so a test
// can check that a pass changed alpha and left the colour as it was.
void fillAlpha(TiledCanvas& c, int x0, int y0, int w, int h, uint8_t a) {
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x)
            setRgba(c, x, y, 10, 200, 30, a);
}

// Looks the tile up without creating it, so reading never changes the tile count. The pointer
// leads into the tile's own storage and outlives the local shared_ptr, so use it only while the
// canvas still holds that tile.
const uint8_t* px(const TiledCanvas& c, int x, int y) {
    std::shared_ptr<Tile> t = c.findTile(tileIndexOf(x, kTile), tileIndexOf(y, kTile));
    if (!t)
        return nullptr;
    return t->pixelsForRead() + (size_t(y - t->ty() * kTile) * kTile + size_t(x - t->tx() * kTile)) * 4;
}

// A tile that does not exist reads as fully transparent, which lets tests probe places where
// nothing was painted.
uint8_t alpha(const TiledCanvas& c, int x, int y) {
    const uint8_t* p = px(c, x, y);
    return p ? p[3] : 0;
}

// One grey value everywhere, so the position or scale at which the pattern is sampled cannot
// affect a result. The 16 bytes must match width times height.
std::shared_ptr<TextureAsset> flatPattern(uint8_t grey) {
    auto t = std::make_shared<TextureAsset>();
    t->width = 4;
    t->height = 4;
    t->greyPixels.assign(16, grey);
    return t;
}

// Goes through stateFor as a real brush would. eachTip has to be false here, because stateFor
// gives a state that is off for a texture applied per dab.
stroketex::State textureState(uint8_t grey, TextureMode mode, float depth) {
    BrushSettings s;
    s.texture.enabled = true;
    s.texture.asset = flatPattern(grey);
    s.texture.eachTip = false;
    s.texture.mode = mode;
    s.texture.depth = depth;
    return stroketex::stateFor(s);
}

// With scaleWithBrush off, the size passed in is the size used, whatever the brush size. Multiply
// makes the outcome easy to read: over alpha 255 the result is the second tip's own value.
strokedual::State roundDual(float size, float hardness, bool cells) {
    BrushSettings s;
    s.dual.enabled = true;
    s.dual.size = size;
    s.dual.scaleWithBrush = false;
    s.dual.hardness = hardness;
    s.dual.cells = cells;
    s.dual.mode = TextureMode::Multiply;
    return strokedual::stateFor(s);
}

// Joins the bytes of the tiles that exist, row by row, and skips the rest. Two results are equal
// only if the same amount of tile data is present, so a pass that adds a tile is noticed as well
// as one that changes a byte.
std::vector<uint8_t> bytesOf(const TiledCanvas& c) {
    std::vector<uint8_t> out;
    for (int ty = 0; ty * kTile < c.height(); ++ty)
        for (int tx = 0; tx * kTile < c.width(); ++tx)
            if (std::shared_ptr<Tile> t = c.findTile(tx, ty)) {
                const uint8_t* p = t->pixelsForRead();
                out.insert(out.end(), p, p + t->byteSize());
            }
    return out;
}

} // namespace

class TestStrokePasses : public QObject {
    Q_OBJECT

private slots:
    void textureStateNeedsDepth();
    void textureBitesAtDepth_data();
    void textureBitesAtDepth();
    void dualStateScalesWithBrush();
    void dualCellsAndBuildUp();
    void wetFillOneKeepsEverything();
    void wetFillZeroKeepsExcess();
    void wetEdgesReadUnthinnedNeighbours();
    void passesLeaveTransparentPixels();
    void emptyTilesAreNotVisited();
    void commitRows_data();
    void commitRows();
    void normalCommitMatchesCompositePixel();
    void pixelCommitMakesNoTileForNothing();
    void quickMaskCommit();
    void heatMapStamp();
};

// The commit pass is on only with a depth above 0 and a texture that is not applied per dab; each
// condition is switched by itself.
void TestStrokePasses::textureStateNeedsDepth() {
    QVERIFY(textureState(128, TextureMode::Multiply, 0.5f).on);
    QVERIFY(!textureState(128, TextureMode::Multiply, 0.0f).on);
    BrushSettings s;
    s.texture.enabled = true;
    s.texture.asset = flatPattern(128);
    s.texture.eachTip = true; // restamped per dab: no commit pass
    QVERIFY(!stroketex::stateFor(s).on);
}

void TestStrokePasses::textureBitesAtDepth_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<float>("expected"); // for a = 200/255, t = 51/255, depth 0.5
    const float a = 200.0f / 255.0f, t = 51.0f / 255.0f;
    // With a = 200/255 and t = 0.2 the factor is 1 - 0.8 * 0.5 = 0.6, so alpha 200 becomes 120.
    QTest::newRow("multiply pulls t toward 1")
        << int(TextureMode::Multiply) << a * (1.0f + (t - 1.0f) * 0.5f);
    // 6 * 0.784 - 0.2 is about 4.5, so this row also shows the clamp: alpha ends at 255.
    QTest::newRow("height gains 6") << int(TextureMode::Height) << std::clamp(6.0f * a - t, 0.0f, 1.0f);
    // In bytes this is 200 - 51 * 0.5 = 174.5 before rounding. The max keeps a strong texture from
    // taking alpha below 0.
    QTest::newRow("subtract pulls t toward 0") << int(TextureMode::Subtract) << std::max(a - t * 0.5f, 0.0f);
}

void TestStrokePasses::textureBitesAtDepth() {
    QFETCH(int, mode);
    QFETCH(float, expected);
    auto c = canvas();
    // 40 columns reach 8 pixels into the second tile, which is what the check at x = 35 needs.
    fillAlpha(*c, 0, 0, 40, 10, 200);
    strokepass::applyTexture(*c, textureState(51, TextureMode(mode), 0.5f));
    QCOMPARE(int(alpha(*c, 5, 5)), int(std::lround(expected * 255.0f)));
    QCOMPARE(int(alpha(*c, 35, 5)), int(std::lround(expected * 255.0f))); // the second tile too
    const uint8_t* p = px(*c, 5, 5);
    QCOMPARE(int(p[0]), 10); // colour kept
    QCOMPARE(int(p[1]), 200);
}

void TestStrokePasses::dualStateScalesWithBrush() {
    BrushSettings s;
    s.size = 40.0f;
    s.dual.enabled = true;
    s.dual.size = 10.0f;
    s.dual.referenceSize = 20.0f;
    s.dual.scaleWithBrush = true;
    // The size follows the brush in proportion to the reference size: 10 * 40 / 20 = 20.
    QCOMPARE(strokedual::stateFor(s).size, 20.0f);
    s.dual.scaleWithBrush = false;
    QCOMPARE(strokedual::stateFor(s).size, 10.0f);
    s.dual.tipType = DualTipType::Sampled; // no stamp loaded
    QVERIFY(!strokedual::stateFor(s).enabled);
}

// Compares one stamp with two identical ones at the same spot. With cells on, the strongest value
// wins, so a second copy changes nothing; with cells off, coverage builds up as 1 - (1 - v)^2.
void TestStrokePasses::dualCellsAndBuildUp() {
    // Multiply over full coverage gives the second tip's value itself.
    const strokedual::Stamp stamp{16.0f, 16.0f, 0.0f};
    // Starts from a fresh opaque tile each time, because applyDual changes the canvas it is given.
    // Hardness 0 gives a soft fall-off, so many different values of v get compared.
    auto run = [&](bool cells, int copies) {
        auto c = canvas();
        fillAlpha(*c, 0, 0, 32, 32, 255);
        strokepass::applyDual(*c, roundDual(20.0f, 0.0f, cells),
                              std::vector<strokedual::Stamp>(size_t(copies), stamp));
        return c;
    };
    auto single = run(false, 1);
    auto built = run(false, 2);
    auto strongest = run(true, 2);
    int compared = 0;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const float v = float(alpha(*single, x, y)) / 255.0f;
            QCOMPARE(alpha(*strongest, x, y), alpha(*single, x, y));
            const float expected = 1.0f - (1.0f - v) * (1.0f - v);
            // v was read back from a rounded byte and squaring can double that error, hence a
            // tolerance wider than half a step.
            QVERIFY2(std::fabs(float(alpha(*built, x, y)) / 255.0f - expected) <= 2.5f / 255.0f,
                     qPrintable(QString("%1,%2").arg(x).arg(y)));
            if (alpha(*single, x, y) >= 122 && alpha(*single, x, y) <= 133) { // about a half
                ++compared;
                QVERIFY(std::abs(int(alpha(*built, x, y)) - 191) <= 8); // two halves make 0.75
            }
        }
    }
    // Without a pixel near one half, the check inside the loop would never run and would pass
    // without testing anything.
    QVERIFY(compared > 0);
    // The stamp does not reach the far corner: Multiply by 0 leaves it transparent.
    QCOMPARE(alpha(*single, 31, 31), uint8_t(0));
}

void TestStrokePasses::wetFillOneKeepsEverything() {
    auto c = canvas();
    fillAlpha(*c, 10, 10, 30, 20, 180);
    // A copy has to be taken first, since the pass works in place.
    const std::vector<uint8_t> before = bytesOf(*c);
    strokepass::applyWetEdges(*c, 4.0f, 1.0f);
    QVERIFY(bytesOf(*c) == before);
}

void TestStrokePasses::wetFillZeroKeepsExcess() {
    auto c = canvas();
    fillAlpha(*c, 10, 10, 40, 30, 180); // crosses the tile edge at x = 32
    strokepass::applyWetEdges(*c, 3.0f, 0.0f);
    // Both points lie within 3 pixels of the tile edge but at least 14 from the border of the
    // painted area. If a tile treated its neighbour as empty, a false rim would leave alpha here.
    QCOMPARE(alpha(*c, 30, 25), uint8_t(0)); // deep inside: no excess over the mean
    QCOMPARE(alpha(*c, 33, 25), uint8_t(0));
    QVERIFY(alpha(*c, 10, 25) > 0); // the rim stays
    QVERIFY(alpha(*c, 10, 25) <= 180);
    QCOMPARE(alpha(*c, 5, 25), uint8_t(0)); // outside stays outside
}

void TestStrokePasses::wetEdgesReadUnthinnedNeighbours() {
    // A band symmetric about the tile edge must come out symmetric: if the right tile read the
    // left one after it was thinned, the two sides would differ.
    auto c = canvas();
    // Columns 24 to 39 put 8 on each side of the edge at x = 32. The loop below pairs them
    // outwards, from 31 with 32 to 24 with 39.
    fillAlpha(*c, 24, 8, 16, 16, 200);
    strokepass::applyWetEdges(*c, 2.0f, 0.2f);
    for (int y = 8; y < 24; ++y)
        for (int d = 0; d < 8; ++d)
            QCOMPARE(alpha(*c, 31 - d, y), alpha(*c, 32 + d, y));
}

// A transparent pixel can still carry colour bytes, and no pass may alter them. The pixel at (25,
// 5) is outside the fill but in the same tile, so the passes do come across it.
void TestStrokePasses::passesLeaveTransparentPixels() {
    auto c = canvas();
    fillAlpha(*c, 0, 0, 20, 20, 120);
    setRgba(*c, 25, 5, 90, 80, 70, 0); // colour under zero alpha
    strokepass::applyTexture(*c, textureState(0, TextureMode::Subtract, 1.0f));
    // The stamp is centred on the transparent pixel itself, where the second tip has its effect.
    strokepass::applyDual(*c, roundDual(8.0f, 0.5f, false), {{25.0f, 5.0f, 0.0f}});
    strokepass::applyWetEdges(*c, 2.0f, 0.0f);
    const uint8_t* p = px(*c, 25, 5);
    QCOMPARE(int(p[0]), 90);
    QCOMPARE(int(p[1]), 80);
    QCOMPARE(int(p[2]), 70);
    QCOMPARE(int(p[3]), 0);
}

void TestStrokePasses::emptyTilesAreNotVisited() {
    auto c = canvas();
    c->tileAt(1, 1); // present but all zero
    fillAlpha(*c, 0, 0, 4, 4, 255);
    // Only the tile holding paint is listed, although two exist: being allocated is not enough to
    // count as painted.
    const auto tiles = strokepass::paintedTiles(*c);
    QCOMPARE(tiles.size(), size_t(1));
    // An unchanged revision shows that the tile was not written to, which comparing its zero bytes
    // could not tell.
    const int64_t revision = c->findTile(1, 1)->revision();
    strokepass::applyWetEdges(*c, 2.0f, 0.0f);
    QCOMPARE(c->findTile(1, 1)->revision(), revision);
}

void TestStrokePasses::commitRows_data() {
    QTest::addColumn<bool>("erase");
    QTest::addColumn<bool>("alphaLock");
    QTest::addColumn<QByteArray>("src"); // r g b a
    QTest::addColumn<QByteArray>("dst");
    QTest::addColumn<float>("opacity");
    QTest::addColumn<QByteArray>("expected");
    // The length is passed explicitly because many of these pixels contain zero bytes, which would
    // otherwise end the string early.
    auto b = [](int r, int g, int bl, int a) {
        const char bytes[4] = {char(r), char(g), char(bl), char(a)};
        return QByteArray(bytes, 4);
    };
    // 255 * 0.5 = 127.5 gives alpha 128, while the colour stays full red: it is not premultiplied.
    QTest::newRow("normal over transparent")
        << false << false << b(255, 0, 0, 255) << b(0, 0, 0, 0) << 0.5f << b(255, 0, 0, 128);
    // Erasing scales alpha by 1 - 0.5, from 200 to 100, and ignores the source colour.
    QTest::newRow("erase half") << true << false << b(0, 0, 0, 255) << b(10, 20, 30, 200) << 0.5f
                                << b(10, 20, 30, 100);
    QTest::newRow("erase to nothing is transparent black")
        << true << false << b(0, 0, 0, 255) << b(10, 20, 30, 200) << 1.0f << b(0, 0, 0, 0);
    // Red and blue meet halfway at 127.5, rounded to 128, and the target's alpha of 100 does not
    // enter the mix.
    QTest::newRow("alpha lock keeps alpha")
        << false << true << b(255, 0, 0, 255) << b(0, 0, 255, 100) << 0.5f << b(128, 0, 128, 100);
    QTest::newRow("alpha lock leaves transparent")
        << false << true << b(255, 0, 0, 255) << b(9, 9, 9, 0) << 1.0f << b(9, 9, 9, 0);
    QTest::newRow("zero source alpha untouched")
        << false << false << b(255, 0, 0, 0) << b(1, 2, 3, 4) << 1.0f << b(1, 2, 3, 4);
}

void TestStrokePasses::commitRows() {
    QFETCH(bool, erase);
    QFETCH(bool, alphaLock);
    QFETCH(QByteArray, src);
    QFETCH(QByteArray, dst);
    QFETCH(float, opacity);
    QFETCH(QByteArray, expected);
    const int size = 2;
    std::vector<uint8_t> s(size * size * 4, 0), d(size * size * 4, 0);
    // Byte 4 is pixel (1, 0) of the 2 x 2 block. The other three stay zero in source and target,
    // so wrote depends on this pixel alone.
    std::memcpy(s.data() + 4, src.constData(), 4);
    std::memcpy(d.data() + 4, dst.constData(), 4);
    strokepass::CommitJob job;
    job.source = s.data();
    job.target = d.data();
    job.x0 = 0;
    job.y0 = 0;
    job.x1 = size;
    job.y1 = size;
    strokepass::CommitParams params;
    params.opacity = opacity;
    params.erase = erase;
    params.alphaLock = alphaLock;
    strokepass::commitStrokeRows(job, size, params);
    for (int i = 0; i < 4; ++i)
        QVERIFY2(std::abs(int(d[size_t(4 + i)]) - int(uint8_t(expected[i]))) <= 1,
                 qPrintable(QString("channel %1: %2").arg(i).arg(d[size_t(4 + i)])));
    // wrote must report a real change of bytes, not merely that the job ran: the rows whose
    // expected pixel equals the target want false.
    QCOMPARE(job.wrote, expected != dst);
}

// The Normal commit has its own loop: on random tiles it gives the bytes compositePixel gives,
// for every opacity, over transparent, partial and opaque pixels. The flat tiles are drawn
// from a few pixels only, so that the same four source and destination pixels recur side by
// side (where the loop reuses what it computed) next to groups that differ in one of them.
void TestStrokePasses::normalCommitMatchesCompositePixel() {
    const int size = 64;
    // The environment variable can ask for a longer run. If it is unset, not a number, zero or
    // negative, 4 is used.
    const int runs = qEnvironmentVariableIntValue("VESK_DIFF_RUNS") > 0
                         ? qEnvironmentVariableIntValue("VESK_DIFF_RUNS")
                         : 4;
    // A fixed seed makes a failure repeat with the same bytes.
    std::mt19937 rng(1234);
    auto byteOf = [](float v) { return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    // Even runs are random and odd ones flat, so the default of 4 makes 8 runs, each with four
    // opacities.
    for (int run = 0; run < 2 * runs; ++run) {
        const bool flat = run % 2 == 1;
        // 0.004 is about one step of 255, so many pixels round back to what they were.
        for (const float opacity : {1.0f, 0.73f, 0.5f, 0.004f}) {
            std::vector<uint8_t> src(size * size * 4), dst(size * size * 4);
            for (size_t i = 0; i < src.size(); ++i) {
                src[i] = uint8_t(rng());
                dst[i] = uint8_t(rng());
            }
            if (flat) {
                // Two source and two destination pixels, mostly the first of each.
                uint8_t palette[4][4];
                for (auto& pixel : palette)
                    for (uint8_t& channel : pixel)
                        channel = uint8_t(rng());
                for (size_t i = 0; i < src.size(); i += 4) {
                    // About one pixel in 16 takes the other colour, in source and target
                    // independently.
                    std::memcpy(src.data() + i, palette[rng() % 16 == 0 ? 1 : 0], 4);
                    std::memcpy(dst.data() + i, palette[rng() % 16 == 0 ? 3 : 2], 4);
                }
            }
            // Plenty of the alpha values that take the edge paths.
            for (size_t i = 3; i < src.size() && !flat; i += 4) {
                // Half of the pixels get one of the four special alphas; the other half keep their
                // random ones.
                const uint32_t pick = rng() % 8;
                if (pick == 0)
                    src[i] = 0;
                if (pick == 1)
                    dst[i] = 0;
                if (pick == 2)
                    dst[i] = 255;
                if (pick == 3)
                    src[i] = 255;
            }
            std::vector<uint8_t> expected = dst;
            for (size_t i = 0; i < expected.size(); i += 4) {
                // A transparent source pixel must leave the target bytes exactly as they are,
                // including colour under zero alpha.
                if (src[i + 3] == 0)
                    continue;
                const auto u = [](uint8_t b) { return float(b) * (1.0f / 255.0f); };
                const Colour out = compositePixel(
                    BlendMode::Normal, Colour{u(src[i]), u(src[i + 1]), u(src[i + 2]), u(src[i + 3])},
                    Colour{u(dst[i]), u(dst[i + 1]), u(dst[i + 2]), u(dst[i + 3])}, opacity, 0.0f, 0.04f);
                expected[i] = byteOf(out.r);
                expected[i + 1] = byteOf(out.g);
                expected[i + 2] = byteOf(out.b);
                expected[i + 3] = byteOf(out.a);
            }
            strokepass::CommitJob job;
            job.source = src.data();
            job.target = dst.data();
            // An odd start and 61 columns, which do not divide into whole groups of four, make the
            // loop deal with left-over pixels. The last five rows must stay untouched.
            job.x0 = 3;
            job.y0 = 0;
            job.x1 = size;
            job.y1 = size - 5;
            // Outside the job's columns and rows nothing changes.
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x)
                    if (x < job.x0 || y >= job.y1)
                        std::memcpy(expected.data() + (size_t(y) * size + size_t(x)) * 4,
                                    dst.data() + (size_t(y) * size + size_t(x)) * 4, 4);
            strokepass::CommitParams params;
            params.opacity = opacity;
            // Worked out before the commit, because the job writes into dst itself.
            const bool changes = expected != dst;
            strokepass::commitStrokeRows(job, size, params);
            QCOMPARE(job.wrote, changes);
            for (size_t i = 0; i < dst.size(); ++i)
                QVERIFY2(dst[i] == expected[i], qPrintable(QString("byte %1 at opacity %2: %3, not %4")
                                                               .arg(i)
                                                               .arg(opacity)
                                                               .arg(dst[i])
                                                               .arg(expected[i])));
        }
    }
}

void TestStrokePasses::pixelCommitMakesNoTileForNothing() {
    auto buffer = canvas();
    auto layer = canvas();
    fillAlpha(*buffer, 0, 0, 8, 8, 255);
    strokepass::CommitParams erase;
    erase.erase = true;
    // Erasing where the layer has nothing can change nothing, so the list of changed tiles is
    // empty and no tile is allocated for it.
    QVERIFY(strokepass::commitToPixels(*buffer, *layer, erase).empty());
    QCOMPARE(layer->tileCount(), size_t(0));
    strokepass::CommitParams paint;
    // Default parameters paint at full opacity, as the alpha of 255 below requires.
    const std::vector<TileKey> changed = strokepass::commitToPixels(*buffer, *layer, paint);
    QCOMPARE(changed.size(), size_t(1));
    QCOMPARE(alpha(*layer, 3, 3), uint8_t(255));
    QVERIFY(layer->findTile(0, 0)->inChangeLog());
}

void TestStrokePasses::quickMaskCommit() {
    auto buffer = canvas();
    auto mask = canvas();
    setRgba(*mask, 1, 1, 200, 200, 200, 255); // existing grey 200
    setRgba(*mask, 2, 1, 50, 60, 70, 255);    // under a zero-alpha buffer pixel
    setRgba(*buffer, 1, 1, 255, 0, 0, 255);   // red: luma 0.2126
    setRgba(*buffer, 2, 1, 255, 255, 255, 0);
    setRgba(*buffer, 40, 1, 255, 255, 255, 255); // a new mask tile
    // Two tiles change: the first through the red pixel and the second through the white one at x
    // = 40.
    const std::vector<TileKey> changed = strokepass::commitToQuickMask(*buffer, *mask, 0.5f);
    QCOMPARE(changed.size(), size_t(2));
    const uint8_t* p = px(*mask, 1, 1);
    const float m = 200.0f / 255.0f;
    // 0.784 moves halfway to 0.2126, about 0.498, which is byte 127.
    const int expected = int((m + (0.2126f - m) * 0.5f) * 255.0f + 0.5f);
    QVERIFY(std::abs(int(p[0]) - expected) <= 1);
    QCOMPARE(p[0], p[1]);
    QCOMPARE(p[1], p[2]);
    QCOMPARE(int(p[3]), 255);
    // Its three channels differ, so even turning the pixel into a plain grey would be noticed.
    const uint8_t* q = px(*mask, 2, 1);
    QCOMPARE(int(q[0]), 50); // untouched
    QCOMPARE(int(q[2]), 70);
    const uint8_t* n = px(*mask, 40, 1);
    QVERIFY(std::abs(int(n[0]) - 128) <= 1); // from 0 halfway to white
    QCOMPARE(int(n[3]), 255);
    QCOMPARE(int(alpha(*mask, 41, 1)), 0); // the rest of a new tile gets nothing
}

void TestStrokePasses::heatMapStamp() {
    HeatMap map;
    map.reset(100, 50);
    QCOMPARE(map.width, 100);
    map.stampDab(50.0f, 25.0f, 10.0f, 0.5f, false);
    QVERIFY(map.painted);
    QCOMPARE(map.cellAt(50, 25), 0.5f);                              // the core gets the full weight
    // (58, 25) is 8 cells from the centre, inside the radius of 10; (70, 25) is 20 away.
    QVERIFY(map.cellAt(58, 25) > 0.0f && map.cellAt(58, 25) < 0.5f); // the rim less
    QCOMPARE(map.cellAt(70, 25), 0.0f);
    map.stampDab(50.0f, 25.0f, 10.0f, 2.0f, true);
    QCOMPARE(map.cellAt(50, 25), 0.0f); // erasing never goes below 0
    QCOMPARE(map.cellAt(58, 25), 0.0f);
    // A map that was never given a size accepts a dab without effect and does not become painted.
    HeatMap empty;
    empty.stampDab(1.0f, 1.0f, 5.0f, 1.0f, false);
    QVERIFY(!empty.painted);
}

QTEST_MAIN(TestStrokePasses)
#include "test_stroke_passes.moc"
