// The GPU dab pass against the CPU rasteriser: one seeded stroke per row, painted on the CPU
// and through the dab pass plus the read-back drain, compared tile by tile; the read-back
// ring's roads and bookkeeping; the brush textures the pass uploads.
#include "render_test_support.h"

#include "brush/brush_engine.h"
#include "brush/round_brush_tip.h"
#include "brush/square_brush_tip.h"
#include "brush/stamp_brush_tip.h"
#include "brush/stamp_texture.h"
#include "brush/texture_asset.h"
#include "brush/textured_brush_tip.h"
#include "document/tiles/tiled_canvas.h"
#include "support/image_compare.h"
#include "support/test_part.h"

#include <QTest>

#include <cmath>
#include <functional>
#include <memory>

using namespace vesk;
using namespace vesk::test;

namespace {

// With 64-pixel tiles, 150 by 110 gives three columns and two rows, and neither size is a multiple
// of 64. The last column holds 150 - 128 = 22 canvas pixels and the last row 110 - 64 = 46, so
// strokes near the right or bottom edge meet tiles that are only partly inside the canvas.
constexpr int kW = 150;
constexpr int kH = 110;
constexpr int kTile = 64;

// A stamp of side 64 with `levels` blur levels: a soft-edged off-centre blob whose blur
// grows with the level, and a tone plane of diagonal stripes.
std::shared_ptr<StampTexture> makeStamp(int levels, bool tone) {
    // Every level is a full 64 by 64 plane; only the width of the edge ramp changes between
    // levels, not the resolution.
    auto s = std::make_shared<StampTexture>();
    const int n = 64;
    s->size = n;
    s->contentWidth = n;
    s->contentHeight = n;
    for (int k = 0; k < levels; ++k) {
        std::vector<uint8_t> plane(size_t(n * n));
        for (int y = 0; y < n; ++y) {
            for (int x = 0; x < n; ++x) {
                const float dx = (x - 28.0f) / 30.0f, dy = (y - 34.0f) / 22.0f;
                const float d = std::sqrt(dx * dx + dy * dy);
                // The ramp width goes from 0.05 at level 0 to 0.41 at level 3. At d = 0.9 level 0
                // gives 0.1 / 0.05, clamped to 1, while level 3 gives 0.1 / 0.41, about 0.24.
                const float edge = 0.05f + 0.12f * float(k);
                const float v = std::clamp((1.0f - d) / edge, 0.0f, 1.0f);
                // The last factor lays a checker of 8-pixel cells over the blob, so its solid part
                // alternates between 153 and 255. A shifted, mirrored or rotated lookup therefore
                // changes the result even far from the rim.
                plane[size_t(y * n + x)] =
                    uint8_t(std::lround(v * 255.0f * (0.6f + 0.4f * float((x / 8 + y / 8) % 2))));
            }
        }
        s->levels.push_back(std::move(plane));
    }
    if (tone) {
        s->hasTone = true;
        // The tone rises by 2 for each pixel right or down and ends at (63 + 63) * 2 = 252 in the
        // far corner, so the modulo never wraps for this size.
        s->tone.resize(size_t(n * n));
        for (int i = 0; i < n * n; ++i)
            s->tone[size_t(i)] = uint8_t(((i % n) + (i / n)) * 2 % 256);
    }
    return s;
}

// A grey pattern of odd width (byte-aligned rows) and, when asked, a colour plane with
// varying alpha.
std::shared_ptr<TextureAsset> makePattern(int w, int h, bool colour) {
    auto a = std::make_shared<TextureAsset>();
    a->width = w;
    a->height = h;
    a->greyPixels.resize(size_t(w * h));
    // The product term keeps the pattern from being a plain ramp along either axis. At x = 2, y =
    // 3 the sum is 106 + 87 + 6 * 7 = 235. The grey plane is filled even when a colour plane is
    // asked for, so a colour asset can also serve as the grey one.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            a->greyPixels[size_t(y * w + x)] = uint8_t((x * 53 + y * 29 + (x * y) % 17 * 7) % 256);
    if (colour) {
        a->colourPixels.resize(size_t(w * h * 4));
        for (int i = 0; i < w * h; ++i) {
            a->colourPixels[size_t(i) * 4 + 0] = uint8_t(i * 7 % 256);
            a->colourPixels[size_t(i) * 4 + 1] = uint8_t(i * 13 % 256);
            // The modulo binds before the subtraction, so the value stays within 0 to 255. Alpha
            // on the next line runs from 96 to 255, so no texel of the colour plane is fully
            // transparent.
            a->colourPixels[size_t(i) * 4 + 2] = uint8_t(255 - i * 5 % 256);
            a->colourPixels[size_t(i) * 4 + 3] = uint8_t(96 + i * 11 % 160);
        }
    }
    return a;
}

// A painting with something on it: opaque, translucent and empty tiles.
void fillBackdrop(TiledCanvas& canvas) {
    // The zones are written in canvas pixels, not in tiles: opaque left of x = 64, alpha 0.45
    // right of it in the top 64 rows, and alpha 0 below that. With kTile they fall on tile
    // borders; a canvas with 16-pixel tiles gets the same picture, its gap then covering eight
    // tiles.
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            if (x >= 128 && y < 64)
                continue; // one tile stays missing
            const float a = (x < 64) ? 1.0f : (y < 64 ? 0.45f : 0.0f);
            canvas.setPixel(x, y, Colour{float(x) / kW, float(y) / kH, 0.6f, a});
        }
    }
}

// One brush configuration under test. The two flags have defaults, so a row can be written as its
// setup function alone and adds true or false only where it differs. The flags are read by
// compareRow and configure, not by the setup function.
struct Row {
    std::function<void(BrushEngine&)> setup;
    bool buffer = false; // paints an empty canvas
    bool wrap = false;
};

// The same stroke on both roads; both engines start from the same seed.
void paintStroke(BrushEngine& e, TiledCanvas& canvas, bool wrap, const std::function<void()>& afterSample) {
    // The path runs through all three alpha zones of fillBackdrop: (14, 20) and (40, 34) are
    // opaque, (70, 60) and (96, 44) translucent, (120, 80) and the last point transparent. A
    // wrapping row ends at x = 160, ten pixels past the right edge, so that it really crosses the
    // seam.
    const float pts[][3] = {{14, 20, 0.7f}, {40, 34, 1.0f},  {70, 60, 0.4f},
                            {96, 44, 0.9f}, {120, 80, 0.6f}, {wrap ? 160.0f : 140.0f, 98, 1.0f}};
    TabletInput in;
    in.x = pts[0][0];
    in.y = pts[0][1];
    in.pressure = pts[0][2];
    e.beginStroke(in, canvas);
    // The callback also runs after the first sample, so a stroke of six points calls it six times.
    // compareRow counts these calls to decide when to flush in mid-stroke.
    afterSample();
    for (size_t i = 1; i < sizeof pts / sizeof pts[0]; ++i) {
        in.x = pts[i][0];
        in.y = pts[i][1];
        in.pressure = pts[i][2];
        e.continueStroke(in, canvas);
        afterSample();
    }
}

QImage imageOf(TiledCanvas& canvas) {
    QImage image(kW, kH, QImage::Format_RGBA8888);
    // A new QImage holds uninitialised memory. Clearing it first means that pixels readRect might
    // leave alone are equal in both images.
    image.fill(Qt::transparent);
    canvas.readRect(0, 0, kW, kH, image.bits(), image.bytesPerLine());
    return image;
}

std::vector<uint8_t> selectionBytes() {
    // The mask is 0 left of x = 30 and then climbs by 3 per column and 1 per row until it stops at
    // 255. At the stroke's second point (40, 34) it is 10 * 3 + 34 = 64. The stroke starts at x =
    // 14, so it passes from unselected through partly selected pixels.
    std::vector<uint8_t> bytes(size_t(kW * kH));
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            bytes[size_t(y * kW + x)] = x < 30 ? 0 : uint8_t(std::min(255, (x - 30) * 3 + y));
    return bytes;
}

} // namespace

// One GL context and one renderer serve every test, since Qt runs the slots in order on the same
// object. A test must therefore leave the renderer with no pending read-backs and no tiles of its
// own canvas, and must leave ctx_ current.
class TestGpuDabs : public QObject {
    Q_OBJECT

    GlTestContext ctx_;
    bool haveGl_ = false;
    std::unique_ptr<CanvasRenderer> renderer_;
    std::vector<uint8_t> sel_ = selectionBytes();
    // Starts without bytes; initTestCase points it at sel_. It holds a raw pointer, so sel_ must
    // not be resized after that, and the selection rows hand the engine a pointer to this member
    // rather than a copy.
    CoverageMask mask_{nullptr, kW, kH};

    // Called once for each road, so both engines get identical settings. The order matters: the
    // row's setup runs after the common values and may replace them, as the long tile list test
    // does with size and spacing, while wrapAround is written last and comes only from the row's
    // flag.
    void configure(BrushEngine& e, const Row& row) {
        e.settings.size = 26.0f;
        e.settings.spacing = 0.12f;
        e.colour = Colour{0.9f, 0.3f, 0.1f, 0.85f};
        e.settings.setTipEdgeWidth(1.5f);
        row.setup(e);
        e.wrapAround = row.wrap;
    }

    // Paints the row on both roads; returns false with a message when they differ.
    void compareRow(const Row& row, bool batched, int flushEvery, int tileSize = kTile) {
        // The choice stays on the shared renderer after this function returns, so tests that flush
        // without coming through here run with whichever program was set last.
        renderer_->setDabBatching(batched);
        TiledCanvas cpu(kW, kH, tileSize, 0);
        TiledCanvas gpu(kW, kH, tileSize, 0);
        if (!row.buffer) {
            fillBackdrop(cpu);
            fillBackdrop(gpu);
        }
        {
            // Each road gets a fresh engine with the same seed and makes the same calls in the
            // same order. Jitter, scatter and other random choices then agree; an extra random
            // draw on one road would move all later dabs and the images would no longer be
            // comparable.
            BrushEngine e(1234u);
            configure(e, row);
            e.setRasterPath(BrushEngine::RasterPath::Reference);
            paintStroke(e, cpu, row.wrap, [] {});
        }
        {
            BrushEngine e(1234u);
            configure(e, row);
            // Asked after configure, because the answer depends on the engine's settings. A row
            // the dab pass does not serve must fail here instead of passing without having tested
            // the GPU.
            QVERIFY(CanvasRenderer::dabPassServes(e));
            e.setGpuDabPassAvailable(true);
            e.gpuAll = true;
            int samples = 0;
            // A flushEvery of 0 means one flush after the stroke, and the test for it also keeps
            // the modulo from dividing by zero. With 2, the six samples flush after the second,
            // fourth and sixth; the flush after the stroke takes whatever is still queued.
            paintStroke(e, gpu, row.wrap, [&] {
                if (flushEvery > 0 && ++samples % flushEvery == 0)
                    renderer_->flushGpuDabs(e, gpu, 3);
            });
            renderer_->flushGpuDabs(e, gpu, 3);
            QVERIFY(e.gpuQueue().empty());
            // The comparison below reads the canvas's own bytes, which receive the GPU's result
            // only through the read-backs. Without the drain the image could still show tiles as
            // they were before the stroke.
            renderer_->drainReadbacks();
            QVERIFY(renderer_->pendingReadbacks().empty());
        }
        QString message;
        // The road is part of the name because one row is compared twice, and the two results must
        // not share a name.
        const QString name = QStringLiteral("gpu_dabs_%1_%2")
                                 .arg(QTest::currentDataTag())
                                 .arg(batched ? "batched" : "per_dab");
        // Each dab rounds to bytes on both roads; where many soft rims overlap, a last-bit
        // difference of one dab may carry a rare pixel one step further.
        QVERIFY2(compareImages(imageOf(gpu), imageOf(cpu), 1, 4, name, &message), qPrintable(message));
        // Every tile the CPU painted exists on the GPU road too (which also makes the
        // untouched tiles of each dab's box, as the engine fetches them for the queue).
        cpu.forEachTile([&](const std::shared_ptr<Tile>& t) { QVERIFY(gpu.findTile(t->tx(), t->ty())); });
        // Both canvases end with this call while the renderer lives on. Dropping its tiles here
        // keeps the next comparison from meeting anything cached for this one.
        renderer_->invalidateAllTiles();
    }

private slots:
    // Qt runs this before the tests and runs none of them if it fails or skips, so the tests use
    // renderer_ without checking it for null. Whether a missing GL context is a failure or a skip
    // is decided by glMustExist.
    void initTestCase() {
        QString why;
        haveGl_ = ctx_.create(&why);
        if (!haveGl_) {
            if (glMustExist())
                QFAIL(qPrintable(why));
            QSKIP(qPrintable(why));
        }
        renderer_ = std::make_unique<CanvasRenderer>();
        renderer_->initialise();
        QVERIFY(renderer_->gpuBrushAvailable());
        mask_.bytes = sel_.data();
    }
    void cleanupTestCase() {
        // Qt calls this even when initTestCase stopped early, and renderer_ is then still null.
        // Otherwise the GL objects are released first, while ctx_ still exists, and only then is
        // the renderer destroyed.
        if (renderer_)
            renderer_->releaseGlResources();
        renderer_.reset();
    }

    void gpuMatchesCpu_data() {
        QTest::addColumn<int>("row");
        // The position of a name is its index into the rows built in gpuMatchesCpu, so both lists
        // must keep the same order. The first 39 names belong to the initial list and the last
        // five to the clone rows appended after it. A name without a row fails the bounds check
        // there, but two swapped entries would only put results under the wrong name.
        const char* names[] = {"round_soft",
                               "round_hard",
                               "falloff",
                               "square",
                               "stamp",
                               "textured_tone",
                               "roundness_angle_flips",
                               "eraser",
                               "buffer_eraser",
                               "ceiling",
                               "alpha_lock",
                               "soft_selection",
                               "selection_cap",
                               "round_clip",
                               "dither",
                               "noise",
                               "wrap",
                               "texture_multiply",
                               "texture_subtract",
                               "texture_darken",
                               "texture_overlay",
                               "texture_colour_dodge",
                               "texture_colour_burn",
                               "texture_linear_burn",
                               "texture_hard_mix",
                               "texture_linear_height",
                               "texture_height",
                               "texture_canvas_rotated_wrap",
                               "texture_depth_jitter_adjusted",
                               "colourise_colour_plane",
                               "colourise_grey_hsl",
                               "colourise_textured_tone",
                               "texture_buffer_eraser",
                               "dual_round",
                               "dual_round_cells_scatter",
                               "dual_sampled_build_up",
                               "dual_sampled_cells_angle",
                               "dual_height_modes",
                               "dual_and_texture",
                               "clone",
                               "clone_fit",
                               "clone_opaque_squashed",
                               "clone_fit_textured_eraser",
                               "clone_ceiling"};
        // The rows are spread over several ctest entries (tests/render/CMakeLists.txt).
        for (int i = 0; i < int(sizeof names / sizeof names[0]); ++i)
            if (rowInThisPart(i))
                QTest::newRow(names[i]) << i;
    }
    void gpuMatchesCpu() {
        QFETCH(int, row);
        const CoverageMask* mask = &mask_;
        auto stamp = makeStamp(4, true);
        auto grey = makePattern(37, 29, false);
        auto colour = makePattern(23, 31, true);
        // Returns a setup function with the common texture settings and the given mode. Rows that
        // need more call it first and then change single fields, so their own values win. The
        // assets are captured as shared pointers by value, which lets the stored functions keep
        // them alive.
        auto texture = [grey](TextureMode mode) {
            return [grey, mode](BrushEngine& e) {
                e.settings.setTipHardness(0.4f);
                BrushTextureSettings& t = e.settings.texture;
                t.enabled = true;
                t.asset = grey;
                t.mode = mode;
                t.depth = 0.8f;
                t.scale = 0.8f;
                t.eachTip = true;
                t.pin = TexturePin::Tip;
            };
        };
        // Works like the texture helper, for the second tip. The stamp is set for round tips too,
        // so a row can switch to the sampled type without further setup.
        auto dual = [stamp](DualTipType type, bool cells, TextureMode mode) {
            return [stamp, type, cells, mode](BrushEngine& e) {
                e.settings.setTipHardness(0.5f);
                DualBrushSettings& d = e.settings.dual;
                d.enabled = true;
                d.tipType = type;
                d.stamp = stamp;
                d.size = 9.0f;
                d.referenceSize = 20.0f;
                d.spacing = 0.4f;
                d.cells = cells;
                d.mode = mode;
                d.hardness = 0.3f;
            };
        };
        std::vector<Row> rows = {
            {[](BrushEngine& e) { e.settings.setTipHardness(0.2f); }},
            {[](BrushEngine& e) { e.settings.setTipHardness(1.0f); }},
            {[](BrushEngine& e) {
                e.settings.setTipHardness(0.3f);
                // The cast is unchecked and relies on a new engine starting with a round tip. If
                // that default changed, this row would need to set its tip first.
                static_cast<RoundBrushTip*>(e.settings.tip.get())->setFalloff(0.7f);
            }},
            {[](BrushEngine& e) {
                // configure has already set the edge width, but on the tip this line replaces, so
                // it is given again once the new tip is in place.
                e.settings.tip = makeSquareBrushTip();
                e.settings.setTipEdgeWidth(1.5f);
                e.settings.setTipHardness(0.5f);
            }},
            {[stamp](BrushEngine& e) {
                auto tip = makeStampBrushTip();
                tip->stamp = stamp;
                tip->hardness = 0.6f;
                e.settings.tip = tip;
                e.settings.rotationOffset = 20.0f;
            }},
            {[stamp](BrushEngine& e) {
                auto tip = makeTexturedBrushTip();
                tip->stamp = stamp;
                tip->hardness = 0.35f;
                e.settings.tip = tip;
                e.settings.textureStrength = 0.8f;
            }},
            {[](BrushEngine& e) {
                e.settings.setTipHardness(0.4f);
                e.settings.roundness = 0.35f;
                e.settings.angleJitter = 0.4f;
                e.settings.flipX = true;
                e.settings.flipY = true;
            }},
            {[](BrushEngine& e) {
                e.settings.setTipHardness(0.5f);
                e.eraseMode = true;
            }},
            {[](BrushEngine& e) {
                 e.settings.setTipHardness(0.5f);
                 e.eraseMode = true;
                 e.bufferErase = true;
             },
             true},
            {[](BrushEngine& e) {
                 e.settings.setTipHardness(0.3f);
                 e.settings.opacity = 0.7f;
                 e.settings.flow = 0.4f;
                 e.ceilingMode = true;
             },
             true},
            {[](BrushEngine& e) {
                // This row keeps the backdrop because its three zones let the stroke meet full,
                // partial and zero alpha; an empty canvas would offer only the last.
                e.settings.setTipHardness(0.5f);
                e.alphaLockTint = true;
            }},
            {[mask](BrushEngine& e) {
                e.settings.setTipHardness(0.5f);
                e.selection = mask;
            }},
            {[mask](BrushEngine& e) {
                 e.settings.setTipHardness(0.5f);
                 e.selection = mask;
                 e.selectionCeiling = true;
             },
             true},
            {[](BrushEngine& e) {
                e.roundClip = RoundCanvasClip{true, kW * 0.5f, kH * 0.5f, kW * 0.5f, kH * 0.45f};
            }},
            {[](BrushEngine& e) {
                e.settings.setTipHardness(0.0f);
                e.settings.dither = true;
                e.settings.flow = 0.3f;
            }},
            {[](BrushEngine& e) {
                e.settings.setTipHardness(0.1f);
                e.settings.noise = true;
            }},
            {[](BrushEngine& e) { e.settings.setTipHardness(0.6f); }, false, true},
            {texture(TextureMode::Multiply)},
            {texture(TextureMode::Subtract)},
            {texture(TextureMode::Darken)},
            {texture(TextureMode::Overlay)},
            {texture(TextureMode::ColourDodge)},
            {texture(TextureMode::ColourBurn)},
            {texture(TextureMode::LinearBurn)},
            {texture(TextureMode::HardMix)},
            {texture(TextureMode::LinearHeight)},
            {texture(TextureMode::Height)},
            {[texture](BrushEngine& e) {
                 // Called for its common values, several of which are replaced below: eachTip and
                 // pin change, and scale goes from 0.8 to 1.3. The wrap flag is on as well, so a
                 // canvas-pinned, rotated pattern is also compared across the seam.
                 texture(TextureMode::Multiply)(e);
                 BrushTextureSettings& t = e.settings.texture;
                 t.eachTip = false;
                 t.pin = TexturePin::Canvas;
                 t.rotation = 33.0f;
                 t.offsetX = 5.5f;
                 t.offsetY = -3.0f;
                 t.scale = 1.3f;
             },
             false, true},
            {[texture](BrushEngine& e) {
                texture(TextureMode::Overlay)(e);
                BrushTextureSettings& t = e.settings.texture;
                t.depthJitter = 0.6f;
                t.minDepth = 0.2f;
                t.brightness = 0.2f;
                t.contrast = 0.4f;
                t.invert = true;
                t.start = TextureStart::Aligned;
            }},
            {[texture, colour](BrushEngine& e) {
                texture(TextureMode::Multiply)(e);
                BrushTextureSettings& t = e.settings.texture;
                t.colourise = true;
                t.colourAsset = colour;
                t.colourAmount = 0.8f;
                t.colourScale = 1.4f;
                t.colourEachTip = true;
                t.colourPin = TexturePin::Tip;
                t.colourBlend = 10; // soft light
            }},
            {[texture](BrushEngine& e) {
                texture(TextureMode::Darken)(e);
                BrushTextureSettings& t = e.settings.texture;
                t.colourise = true;
                t.colourAmount = 0.9f;
                t.colourInvert = true;
                t.colourBrightness = 0.1f;
                t.colourContrast = 0.3f;
                t.colourHue = 40.0f;
                t.colourSaturation = 0.5f;
                t.colourBlend = 2; // multiply
                t.rotation = -20.0f;
            }},
            {[stamp, colour](BrushEngine& e) {
                auto tip = makeTexturedBrushTip();
                tip->stamp = stamp;
                tip->hardness = 0.5f;
                e.settings.tip = tip;
                e.settings.textureStrength = 0.6f;
                // Built without the texture helper, so depth, scale and pin keep the engine's
                // defaults. The asset is the one with a colour plane, given as the main texture
                // with no separate colourAsset.
                BrushTextureSettings& t = e.settings.texture;
                t.enabled = true;
                t.asset = colour;
                t.modulateAlpha = false;
                t.colourise = true;
                t.colourAmount = 0.7f;
                t.colourBlend = 0;
            }},
            {[texture](BrushEngine& e) {
                 texture(TextureMode::Multiply)(e);
                 e.settings.texture.colourise = true;
                 e.settings.texture.colourBlend = 6; // screen: black would turn grey
                 e.eraseMode = true;
                 e.bufferErase = true;
             },
             true},
            {dual(DualTipType::Round, false, TextureMode::Multiply)},
            {[dual](BrushEngine& e) {
                dual(DualTipType::Round, true, TextureMode::Overlay)(e);
                DualBrushSettings& d = e.settings.dual;
                d.scatter = 0.6f;
                d.count = 3;
                d.bothAxes = true;
            }},
            {dual(DualTipType::Sampled, false, TextureMode::ColourBurn)},
            {[dual](BrushEngine& e) {
                dual(DualTipType::Sampled, true, TextureMode::Multiply)(e);
                DualBrushSettings& d = e.settings.dual;
                d.randomAngle = true;
                d.scatter = 0.3f;
                d.count = 2;
            }},
            {[dual](BrushEngine& e) {
                dual(DualTipType::Round, false, TextureMode::LinearHeight)(e);
                e.settings.dual.scaleWithBrush = false;
                e.settings.dual.size = 14.0f;
            }},
            {[dual, texture](BrushEngine& e) {
                // Both helpers set the tip hardness, so the later call decides: 0.4 from texture,
                // then 0.5 from dual.
                texture(TextureMode::Subtract)(e);
                dual(DualTipType::Round, false, TextureMode::Height)(e);
                e.settings.noise = true;
            }},
        };
        // The source point (66, 58) lies close to (64, 64), where the opaque, translucent and
        // transparent zones meet, so the copied pixels vary in alpha as well as in colour. Every
        // clone row keeps the backdrop, since an empty canvas would give it nothing to copy.
        auto clone = [](bool fit, bool sourceAlpha) {
            return [fit, sourceAlpha](BrushEngine& e) {
                e.settings.setTipHardness(0.5f);
                e.settings.cloneStamp = true;
                e.cloneSourceSet = true;
                e.cloneSource = Point2D{66.0f, 58.0f};
                e.cloneFit = fit;
                e.cloneSourceAlpha = sourceAlpha;
            };
        };
        rows.push_back({[clone](BrushEngine& e) {
            clone(false, true)(e);
            e.settings.dither = true;
            e.settings.flow = 0.6f;
        }});
        rows.push_back({clone(true, true)});
        rows.push_back({[clone](BrushEngine& e) {
            clone(false, false)(e);
            e.settings.roundness = 0.45f;
            e.settings.rotationOffset = 35.0f;
            e.settings.flipX = true;
        }});
        rows.push_back({[clone, texture](BrushEngine& e) {
            texture(TextureMode::Overlay)(e);
            clone(true, true)(e);
            e.settings.angleJitter = 0.5f;
            e.eraseMode = true;
        }});
        // Unlike the plain ceiling row this one does not start from an empty canvas, because the
        // clone takes its colours from the backdrop.
        rows.push_back({[clone](BrushEngine& e) {
            clone(false, true)(e);
            e.settings.opacity = 0.6f;
            e.settings.flow = 0.5f;
            e.ceilingMode = true;
        }});
        QVERIFY(size_t(row) < rows.size());
        const Row& r = rows[size_t(row)];
        // Each row runs through both programs against a newly painted CPU reference. A failed
        // check inside compareRow returns only from that call, so the second program is still
        // tried when the first one differs.
        compareRow(r, true, 0);
        compareRow(r, false, 0);
    }

    // Many small flushes (the paint cycle flushes once per repaint) against one.
    void manyFlushesMatchOne() {
        // At flow 0.5 a pixel's result depends on the dabs already under it, so a flush that did
        // not continue from the previous one's pixels would show. The flush counts are not
        // compared with each other directly: each must match the CPU, as the single flush does in
        // gpuMatchesCpu.
        const Row row{[](BrushEngine& e) {
            e.settings.setTipHardness(0.2f);
            e.settings.flow = 0.5f;
        }};
        compareRow(row, true, 1);
        compareRow(row, false, 2);
    }

    // A small brush at a tiny spacing lays hundreds of dabs on one tile in one flush: the
    // batched program takes them in several chunks, each seeing the one before.
    void longTileListsTakeSeveralChunks() {
        const Row row{[](BrushEngine& e) {
            e.settings.size = 7.0f;
            e.settings.spacing = 0.04f;
            e.settings.count = 3; // three dabs a step: several hundred on a tile
            e.settings.scatter = 0.4f;
            e.settings.setTipHardness(0.3f);
            e.settings.flow = 0.3f;
        }};
        compareRow(row, true, 0);
    }

    // Small tiles: the drain's reads hold dozens of tiles, copied on several threads.
    void threadedCopiesMatchTheCpu() {
        const Row row{[](BrushEngine& e) { e.settings.setTipHardness(0.4f); }};
        // With 16-pixel tiles the canvas has 10 by 7 tiles instead of 3 by 2, which gives a single
        // drain many small tiles to copy.
        compareRow(row, true, 0, 16);
    }

    void emptyQueueAndMissingProgramChangeNothing() {
        TiledCanvas canvas(kW, kH, kTile, 0);
        BrushEngine e(7u);
        // The generation counter shows whether a flush did any work. An empty queue must neither
        // advance it nor create tiles in the canvas.
        const uint64_t before = renderer_->flushGeneration();
        renderer_->flushGpuDabs(e, canvas, 0);
        QCOMPARE(renderer_->flushGeneration(), before);
        QCOMPARE(canvas.tileCount(), size_t(0));

        // A renderer whose brush program failed keeps the queue for the CPU.
        CanvasRenderer broken;
        // The override has to be in place before initialise, which builds the programs. The body
        // does not compile, so gpuBrushAvailable must then report false.
        broken.shaderSources().setOverride(QStringLiteral("brush.comp"),
                                           QByteArray("#version 450 core\nvoid main() { nonsense }\n"));
        broken.initialise();
        QVERIFY(!broken.gpuBrushAvailable());
        e.gpuQueue().push_back(GpuDab{});
        broken.flushGpuDabs(e, canvas, 0);
        QCOMPARE(e.gpuQueue().size(), size_t(1));
        broken.releaseGlResources();
        // The later tests go on using renderer_, so the shared context is made current again after
        // the second renderer has released its objects.
        ctx_.makeCurrent();
    }

    void dabsOutsideTheCanvasTouchNoTile() {
        TiledCanvas canvas(kW, kH, kTile, 0);
        BrushEngine e(7u);
        GpuDab far;
        // With radius 10 the dab reaches only to x = -90, while its y is inside the canvas, so x
        // alone rules it out. The queue must still be emptied: a dab that hits nothing counts as
        // handled, unlike one that meets a renderer without a brush program.
        far.x = -100.0f;
        far.y = 40.0f;
        far.radius = 10.0f;
        e.gpuQueue().push_back(far);
        renderer_->flushGpuDabs(e, canvas, 0);
        QVERIFY(e.gpuQueue().empty());
        QVERIFY(renderer_->pendingReadbacks().empty());
        QCOMPARE(canvas.tileCount(), size_t(0));
    }

    // An edge tile is painted only inside the canvas; no tile beyond the edge is made.
    void edgeTilesStayInsideTheCanvas() {
        TiledCanvas canvas(kW, kH, kTile, 0);
        BrushEngine e(7u);
        GpuDab d;
        // The centre is (148, 108) and the radius 12, so the dab spans x 136 to 160 and y 96 to
        // 120. It crosses both canvas edges but stays inside tile (2, 1), which covers x 128 to
        // 191 and y 64 to 127.
        d.x = float(kW) - 2.0f;
        d.y = float(kH) - 2.0f;
        d.radius = 12.0f;
        e.gpuQueue().push_back(d);
        renderer_->flushGpuDabs(e, canvas, 0);
        renderer_->drainReadbacks();
        QCOMPARE(canvas.tileCount(), size_t(1));
        std::shared_ptr<Tile> tile = canvas.findTile(2, 1);
        QVERIFY(tile);
        const uint8_t* px = tile->pixelsForRead();
        // These are 22 and 46 in tile coordinates. The three checks read alpha at canvas pixels
        // (149, 109), (150, 109) and (149, 110). All three lie well within the dab's radius, so
        // only the canvas edge can account for the two zeros.
        const int lx = kW - 2 * kTile, ly = kH - kTile; // first column and row past the edge
        QCOMPARE(int(px[(size_t(ly - 1) * kTile + size_t(lx - 1)) * 4 + 3]), 255);
        QCOMPARE(int(px[(size_t(ly - 1) * kTile + size_t(lx)) * 4 + 3]), 0);
        QCOMPARE(int(px[(size_t(ly) * kTile + size_t(lx - 1)) * 4 + 3]), 0);
        renderer_->invalidateAllTiles();
    }
};

// The class with Q_OBJECT is declared in this source file and not in a header, so the generated
// moc code has to be included after it.
QTEST_MAIN(TestGpuDabs)
#include "test_gpu_dabs.moc"
