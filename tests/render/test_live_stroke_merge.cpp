// The live stroke merge against a CPU composite of the stroke buffer over its layer with the
// same stroke-level passes (texture overlay, dual tip, wet edges, opacity, blend mode, alpha
// lock, erase), built from the brush engine's own formulas. The view maps one canvas pixel
// to one screen pixel, so the merge's screen-space passes sample the same pixels as the
// commit's canvas-space ones.
//
// Tolerance 1/255 on premultiplied and (where alpha is at least 0.05) straight colour: the
// scratch and layer textures are half floats and the dual coverage is R16F.
#include "render/canvas_renderer.h"

#include "brush/stamp_texture.h"
#include "brush/stroke_dual.h"
#include "brush/stroke_texture.h"
#include "brush/texture_asset.h"
#include "brush/texture_blend.h"
#include "core/compositing.h"
#include "document/layers/layer_stack.h"
#include "document/tiles/tiled_canvas.h"
#include "render_test_support.h"

#include <QTest>

#include <cmath>
#include <random>

using namespace vesk;
using vesk::test::GlTestContext;
using vesk::test::RenderTarget;

namespace {

// One size serves as canvas, viewport and render target, which keeps the one-to-one mapping. H is
// not a multiple of kTile (24 over 16), so the lower tiles reach past the canvas edge.
constexpr int W = 32;
constexpr int H = 24;
constexpr int kTile = 16;

// Bit flags, joined with | into the passes column and tested with &. Texture | Dual | Wet is 7,
// for example.
enum Pass : int { Texture = 1, Dual = 2, Wet = 4, AlphaLock = 8, Erase = 16 };

struct Case {
    int passes = 0;
    BlendMode mode = BlendMode::Normal;
    float opacity = 1.0f;
    float layerOpacity = 1.0f;
};

// Bottom is H and top is 0 in the projection, so canvas y runs downwards and canvas row 0 lands in
// the highest GL row. Readers of raw texels must flip rows. The transparent paper lets the layer's
// own alpha reach the composite, where it can be compared.
FrameView viewOf(GLuint framebuffer) {
    FrameView v;
    v.viewProjection.ortho(0, float(W), float(H), 0, -1, 1);
    v.viewportWidth = W;
    v.viewportHeight = H;
    v.visibleRect = {0, 0, W, H};
    v.paperColour = Colour{0, 0, 0, 0};
    v.targetFramebuffer = framebuffer;
    return v;
}

// Coordinates put texel centres at .5, so x = 10.5 gives tx = 10 and fx = 0, which returns texel
// 10 unblended.
float bilinearAlpha(const std::vector<float>& alpha, float x, float y) {
    // Texel-space sample with clamp to edge, as LINEAR filtering of the scratch does.
    const float tx = x - 0.5f;
    const float ty = y - 0.5f;
    // floor, not a plain cast, keeps the fraction in 0..1 left of the first centre: x = 0.2 gives
    // tx = -0.3, x0 = -1 and fx = 0.7, and the clamp in at() then turns column -1 into column 0.
    const int x0 = int(std::floor(tx));
    const int y0 = int(std::floor(ty));
    const float fx = tx - float(x0);
    const float fy = ty - float(y0);
    auto at = [&](int px, int py) {
        px = std::clamp(px, 0, W - 1);
        py = std::clamp(py, 0, H - 1);
        return alpha[size_t(py) * W + px];
    };
    const float top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * fx;
    const float bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * fx;
    return top + (bottom - top) * fy;
}

} // namespace

// Each slot makes its own GL context and renderer, so no cached texture or live stroke carries
// over between tests. The context is declared before the renderer and therefore outlives it.
class TestLiveStrokeMerge : public QObject {
    Q_OBJECT

private slots:
    // Brush textures are copies of an object's planes: a short stamp plane is never read, a
    // change the object announces (its generation) makes a new copy, and a dropped copy goes.
    void brushTexturesFollowTheirObjects() {
        GlTestContext ctx;
        VESK_RENDER_REQUIRE_GL(ctx);
        CanvasRenderer renderer;
        renderer.initialise();
        // Leaves the queried texture bound to GL_TEXTURE_2D, as texel() below does; the binding is
        // cleared before the resources are released.
        auto heightOf = [&](GLuint texture) {
            GLint h = 0;
            renderer.glBindTexture(GL_TEXTURE_2D, texture);
            renderer.glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
            return h;
        };
        auto stamp = std::make_shared<StampTexture>();
        stamp->size = 8;
        // A size of 8 needs 64 bytes per level. The second level has 10, so the upload must stop
        // after one level and the texture must be 8 rows high.
        stamp->levels = {std::vector<uint8_t>(64, 200), std::vector<uint8_t>(10, 50)}; // second is short
        int levels = 0;
        const GLuint first = renderer.stampLevelsTexture(stamp, &levels);
        QVERIFY(first != 0);
        QCOMPARE(levels, 1);
        QCOMPARE(heightOf(first), 8);
        QCOMPARE(renderer.stampLevelsTexture(stamp, &levels), first); // cached
        // The plane is now long enough, but without markChanged() the renderer has to keep
        // returning the old texture name.
        stamp->levels[1].assign(64, 50);
        QCOMPARE(renderer.stampLevelsTexture(stamp, &levels), first); // not announced: the copy stands
        stamp->markChanged();
        const GLuint second = renderer.stampLevelsTexture(stamp, &levels);
        QCOMPARE(levels, 2);
        // Levels share one texture, stacked by rows: two levels of 8 make a height of 16.
        QCOMPARE(heightOf(second), 16);
        auto empty = std::make_shared<StampTexture>();
        empty->size = 8;
        // One byte short in the very first level leaves nothing to upload. levels still holds 2
        // from the call before, so the check for 0 also proves that the count is written when no
        // texture is returned.
        empty->levels = {std::vector<uint8_t>(63, 1)};
        QCOMPARE(renderer.stampLevelsTexture(empty, &levels), 0u);
        QCOMPARE(levels, 0);

        auto asset = std::make_shared<TextureAsset>();
        asset->width = asset->height = 2;
        asset->greyPixels = {10, 10, 10, 10};
        auto texel = [&](GLuint texture) {
            uint8_t out[4] = {0, 0, 0, 0};
            renderer.glBindTexture(GL_TEXTURE_2D, texture);
            // The 2 by 2 red image fills out exactly only when rows are packed tightly. With the
            // default alignment of 4, the second row would start at byte 4, past the end of the
            // array.
            renderer.glPixelStorei(GL_PACK_ALIGNMENT, 1);
            renderer.glGetTexImage(GL_TEXTURE_2D, 0, GL_RED, GL_UNSIGNED_BYTE, out);
            return int(out[0]);
        };
        QCOMPARE(texel(renderer.textureAssetTexture(asset)), 10);
        asset->greyPixels.assign(4, 90);
        asset->markChanged();
        QCOMPARE(texel(renderer.textureAssetTexture(asset)), 90);
        // Dropped, the copy goes at once, and the next use uploads the planes as they stand.
        const GLuint dropped = renderer.textureAssetTexture(asset);
        // The asset has a second, separately requested grey texture, and one drop has to delete
        // both.
        const GLuint grey = renderer.textureAssetGreyTexture(asset);
        // Changed without markChanged() on purpose: the 140 read back after the drop can then come
        // only from the drop itself, not from a new generation.
        asset->greyPixels.assign(4, 140);
        renderer.dropTextureAsset(asset.get());
        QVERIFY(!renderer.glIsTexture(dropped));
        QVERIFY(!renderer.glIsTexture(grey));
        QCOMPARE(texel(renderer.textureAssetTexture(asset)), 140);
        renderer.glBindTexture(GL_TEXTURE_2D, 0);
        renderer.releaseGlResources();
    }

    void mergeMatchesTheCpuComposite_data() {
        // QtTest checks the type of each value against its column, so the enum values are cast to
        // int and fetched as int. A mode of 0 is the plain case that the isolation check and the
        // direct road check below look for.
        QTest::addColumn<int>("passes");
        QTest::addColumn<int>("mode");
        QTest::addColumn<float>("opacity");
        QTest::addColumn<float>("layerOpacity");
        QTest::newRow("texture, Color Burn 50 %")
            << int(Texture) << int(BlendMode::ColorBurn) << 0.5f << 1.0f;
        QTest::newRow("dual tip") << int(Dual) << 0 << 0.8f << 1.0f;
        QTest::newRow("wet edges") << int(Wet) << 0 << 1.0f << 1.0f;
        QTest::newRow("texture, dual tip, wet edges, Color Burn 50 %")
            << int(Texture | Dual | Wet) << int(BlendMode::ColorBurn) << 0.5f << 1.0f;
        QTest::newRow("alpha lock with every pass")
            << int(Texture | Dual | Wet | AlphaLock) << int(BlendMode::ColorBurn) << 0.5f << 1.0f;
        QTest::newRow("erase with wet edges") << int(Wet | Erase) << 0 << 0.9f << 1.0f;
        QTest::newRow("One Coat with texture") << int(Texture) << int(BlendMode::OneCoat) << 0.7f << 1.0f;
        QTest::newRow("Normal 40 %, no pass") << 0 << 0 << 0.4f << 1.0f;
        QTest::newRow("under a 60 % layer") << int(Texture) << int(BlendMode::Multiply) << 0.9f << 0.6f;
    }
    void mergeMatchesTheCpuComposite() {
        QFETCH(int, passes);
        QFETCH(int, mode);
        QFETCH(float, opacity);
        QFETCH(float, layerOpacity);

        // The generator restarts from the same seed for each data row, so rows differ in their
        // stroke settings and not in layer or pattern.
        std::mt19937 rng(77);
        std::uniform_int_distribution<int> byte(0, 255);
        LayerStack stack(W, H, kTile, 0);
        LayerPtr layer = stack.addLayer("target");
        layer->opacity = layerOpacity;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                // Some transparent pixels, so alpha lock and the backdrop gate show.
                const int a = x < 4 ? 0 : byte(rng);
                layer->pixels->setPixel(x, y,
                                        Colour::fromRgba8(uint32_t(byte(rng)) | uint32_t(byte(rng)) << 8 |
                                                          uint32_t(byte(rng)) << 16 | uint32_t(a) << 24));
            }
        // The stroke buffer: a soft blob of one colour.
        TiledCanvas buffer(W, H, kTile, 0);
        const Colour paint{0.85f, 0.55f, 0.35f, 1.0f};
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                // Coverage is full within 2.2 pixels of (15, 12) and reaches zero at 13.2. The
                // blob therefore still has alpha on the top and bottom rows, so the wet edge taps
                // there depend on clamping at the edge.
                const float d = std::hypot(float(x) + 0.5f - 15.0f, float(y) + 0.5f - 12.0f) / 11.0f;
                const float a = std::clamp(1.2f - d, 0.0f, 1.0f);
                if (a > 0.0f)
                    buffer.setPixel(x, y, Colour::fromRgba8(Colour{paint.r, paint.g, paint.b, a}.toRgba8()));
            }
        // An 8 pixel pattern with an 8 pixel tile gives one texel per canvas pixel, which is why
        // the CPU side can look it up with a plain modulo and no filtering.
        auto pattern = std::make_shared<TextureAsset>();
        pattern->width = 8;
        pattern->height = 8;
        pattern->greyPixels.resize(64);
        for (uint8_t& g : pattern->greyPixels)
            g = uint8_t(byte(rng));
        // Triples of centre x, centre y and angle in radians, in canvas pixels.
        const std::vector<float> dualDabs = {10.0f, 10.0f, 0.0f, 16.0f, 13.0f, 0.7f, 21.0f, 11.0f, 2.0f};

        LiveStroke st;
        // Points at the local buffer, which has to stay alive and unchanged through every render
        // below.
        st.canvas = &buffer;
        st.targetLayer = 0;
        st.opacity = opacity;
        st.blendMode = BlendMode(mode);
        st.erase = passes & Erase;
        st.alphaLock = passes & AlphaLock;
        st.wetEdges = passes & Wet;
        st.wetRimRadius = 2.0f;
        st.wetFill = 0.3f;
        st.texture.on = passes & Texture;
        st.texture.asset = pattern;
        st.texture.tileX = 8.0f;
        st.texture.tileY = 8.0f;
        st.texture.brightness = 0.1f;
        st.texture.contrast = 0.3f;
        st.texture.mode = uint8_t(TextureMode::Subtract);
        st.texture.depth = 0.8f;
        st.dual.on = passes & Dual;
        st.dual.hardness = 0.5f;
        st.dual.size = 10.0f;
        st.dual.mode = uint8_t(TextureMode::Multiply);
        st.dual.dabs = dualDabs;

        // ---- CPU: the passes over the buffer, then the buffer over the layer.
        std::vector<float> rawAlpha(size_t(W) * H, 0.0f);
        // Alpha is read back from the buffer instead of recomputed, so the 8-bit rounding done
        // when it was filled is in the expected values too. This copy stays unshaped, because the
        // wet edges need the raw coverage after a has changed.
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                rawAlpha[size_t(y) * W + x] = buffer.pixelAt(x, y).a;
        std::vector<Colour> want(size_t(W) * H);
        int reshaped = 0; // pixels whose coverage the passes changed markedly
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) {
                // a runs through texture, dual tip and wet edges in that order, each pass taking
                // the result of the one before. Swapping them changes the expected picture.
                float a = rawAlpha[size_t(y) * W + x];
                const float px = float(x) + 0.5f;
                const float py = float(y) + 0.5f;
                if (st.texture.on && a > 0.0f) {
                    const uint8_t g = pattern->greyPixels[size_t(y % 8) * 8 + size_t(x % 8)];
                    // The grey byte is scaled to 0..1 and shaped by brightness and contrast before
                    // it is blended with the coverage.
                    const float t = stroketex::adjustValue(float(g) / 255.0f, st.texture.brightness,
                                                           st.texture.contrast, st.texture.invert);
                    a = std::clamp(strokepass::textureBlend(a, t, TextureMode::Subtract, st.texture.depth),
                                   0.0f, 1.0f);
                }
                if (st.dual.on && a > 0.0f) {
                    // keep is the product of what each dab leaves uncovered, so overlapping dabs
                    // build up without passing 1: two dabs of 0.5 leave 0.25 and cover 0.75.
                    float keep = 1.0f;
                    for (size_t k = 0; k < dualDabs.size(); k += 3) {
                        const float c = std::cos(dualDabs[k + 2]);
                        const float s = std::sin(dualDabs[k + 2]);
                        const float ox = px - dualDabs[k];
                        const float oy = py - dualDabs[k + 1];
                        // The offset is turned into the dab's own frame and divided by 5, half of
                        // st.dual.size, so the dab's rim lies at distance 1. A different size
                        // needs a different divisor here.
                        const float lx = (c * ox + s * oy) / 5.0f;
                        const float ly = (-s * ox + c * oy) / 5.0f;
                        const float d = std::hypot(lx, ly);
                        float v = 0.0f;
                        // Full inside the hardness radius, then a straight ramp down to 0 at the
                        // rim. With hardness 0.5, a distance of 0.75 gives 1 - 0.25 / 0.5 = 0.5.
                        // The divisor requires a hardness below 1.
                        if (std::max(std::fabs(lx), std::fabs(ly)) <= 1.0f && d <= 1.0f)
                            v = d < st.dual.hardness
                                    ? 1.0f
                                    : std::clamp(1.0f - (d - st.dual.hardness) / (1.0f - st.dual.hardness),
                                                 0.0f, 1.0f);
                        keep *= 1.0f - v;
                    }
                    a = std::clamp(strokedual::combine(a, 1.0f - keep, TextureMode::Multiply), 0.0f, 1.0f);
                }
                if (st.wetEdges) {
                    const float raw = rawAlpha[size_t(y) * W + x];
                    // Needs both coverages: a is a divisor below, and a pixel with no raw paint
                    // must not gain a rim.
                    if (a > 0.0f && raw > 0.0f) {
                        static const float taps[12][2] = {{1, 0},     {0.5f, 0.87f},    {-0.5f, 0.87f},
                                                          {-1, 0},    {-0.5f, -0.87f},  {0.5f, -0.87f},
                                                          {0.5f, 0},  {0.25f, 0.43f},   {-0.25f, 0.43f},
                                                          {-0.5f, 0}, {-0.25f, -0.43f}, {0.25f, -0.43f}};
                        // The rim compares the coverage reshaped so far with the blurred raw
                        // buffer, as the merge samples its unshaped scratch.
                        float sum = a;
                        // Offsets are rounded to whole pixels, so the taps hit texel centres. With
                        // radius 2, {0.5, 0.87} becomes (1, 2) and {0.25, 0.43} becomes (1, 1),
                        // since lround takes 0.5 away from zero. y is subtracted because the taps
                        // count it upwards and the canvas downwards.
                        for (const auto& t : taps)
                            sum += bilinearAlpha(rawAlpha, px + float(std::lround(t[0] * st.wetRimRadius)),
                                                 py - float(std::lround(t[1] * st.wetRimRadius)));
                        const float blurred = sum / 13.0f;
                        // Where the surroundings are as dense as the pixel, edge is 0 and only
                        // wetFill (0.3) of the paint stays; thinner surroundings keep more. With a
                        // = 0.8 and blurred = 0.6, edge is 0.25, keepWet 0.475 and the result
                        // 0.38.
                        const float edge = std::clamp((a - blurred) / a, 0.0f, 1.0f);
                        const float keepWet = st.wetFill + (1.0f - st.wetFill) * edge;
                        a = std::clamp(a * keepWet, 0.0f, a);
                    } else {
                        a = 0.0f;
                    }
                }
                // Counted before opacity is applied, so a faint stroke alone does not pass for a
                // reshaped one.
                reshaped += std::fabs(a - rawAlpha[size_t(y) * W + x]) > 0.05f ? 1 : 0;
                a *= opacity;
                const Colour dst = layer->pixels->pixelAt(x, y);
                Colour merged;
                // Erase is tested before alpha lock and the blend mode, and it lowers only alpha:
                // 0.8 under an eraser coverage of 0.5 becomes 0.4, with the colour kept.
                if (st.erase) {
                    merged = Colour{dst.r, dst.g, dst.b, dst.a * (1.0f - a)};
                } else if (st.alphaLock) {
                    // Colour moves toward the paint by its alpha; the layer's alpha stays.
                    merged = Colour{dst.r + (paint.r - dst.r) * a, dst.g + (paint.g - dst.g) * a,
                                    dst.b + (paint.b - dst.b) * a, dst.a};
                } else {
                    // The stroke opacity is already in a, so it goes in as the paint's alpha.
                    merged = compositePixel(st.blendMode, Colour{paint.r, paint.g, paint.b, a}, dst, 1.0f,
                                            0.0f, st.oneCoatBand);
                }
                // The layer at its opacity over transparent paper.
                want[size_t(y) * W + x] = Colour{merged.r, merged.g, merged.b, merged.a * layerOpacity};
            }
        }

        // Guards against an empty pass: if a pass changed nothing on either side, the two pictures
        // would still agree. At least 41 of the 768 pixels must have moved by more than 0.05.
        if (passes & (Texture | Dual | Wet))
            QVERIFY2(reshaped > 40, qPrintable(QString::number(reshaped)));

        // ---- GPU
        GlTestContext ctx;
        VESK_RENDER_REQUIRE_GL(ctx);
        CanvasRenderer renderer;
        renderer.initialise();
        renderer.workspace().shadow = false;
        renderer.workspace().greyscaleProof = true; // the composite road for every case
        renderer.setLiveStroke(st);
        RenderTarget target(W, H, GL_RGBA16F);
        target.bind();
        renderer.render(stack, viewOf(target.framebuffer()));
        QCOMPARE(renderer.lastFrameRoad(), FrameRoad::Composite);
        // Only the row with no pass and mode 0 may merge without isolation.
        QCOMPARE(renderer.lastMergeIsolated(), passes != 0 || mode != 0);
        std::vector<float> texels(size_t(W) * H * 4);
        renderer.glFinish();
        // Reads the composite itself as floats, so the comparison is not blurred by rounding to
        // bytes. The size is given in bytes: 3072 floats, 12288 bytes.
        renderer.glGetTextureImage(renderer.compositeTexture(), 0, GL_RGBA, GL_FLOAT,
                                   GLsizei(texels.size() * sizeof(float)), texels.data());
        float worst = 0.0f;
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) {
                // Texel rows start at the bottom, so canvas row 0 is read from row 23.
                const float* g = &texels[(size_t(H - 1 - y) * W + x) * 4];
                const Colour& w = want[size_t(y) * W + x];
                float d = std::fabs(g[3] - w.a);
                const float wc[3] = {w.r, w.g, w.b};
                for (int c = 0; c < 3; ++c) {
                    // The texture is premultiplied while want is straight, hence the factor w.a.
                    d = std::max(d, std::fabs(g[c] - wc[c] * w.a));
                    // Dividing by alpha magnifies errors, twentyfold at 0.05, so fainter pixels
                    // are judged on premultiplied values alone. The test on g[3] prevents a
                    // division by zero.
                    if (w.a >= 0.05f && g[3] > 0.0f)
                        d = std::max(d, std::fabs(g[c] / g[3] - wc[c]));
                }
                worst = std::max(worst, d);
                if (d > 1.0f / 255.0f)
                    QFAIL(qPrintable(
                        QStringLiteral("pixel %1,%2: GPU (%3 %4 %5 %6) premultiplied, CPU (%7 %8 %9 %10)")
                            .arg(x)
                            .arg(y)
                            .arg(g[0])
                            .arg(g[1])
                            .arg(g[2])
                            .arg(g[3])
                            .arg(w.r)
                            .arg(w.g)
                            .arg(w.b)
                            .arg(w.a)));
            }
        }
        qInfo("largest difference %.3f/255", double(worst * 255.0f));
        if (passes == 0 && mode == 0 && layerOpacity >= 1.0f) {
            // A plain Normal stroke is merged on the direct road too, straight into the frame.
            renderer.workspace().greyscaleProof = false;
            // The target still holds the frame from the composite road; without clearing, old
            // pixels could stand in for what the direct road draws.
            target.clear(0, 0, 0, 0);
            renderer.render(stack, viewOf(target.framebuffer()));
            QCOMPARE(renderer.lastFrameRoad(), FrameRoad::Direct);
            QVERIFY(!renderer.lastMergeIsolated());
            const QImage image = target.read(); // premultiplied bytes
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) {
                    const Colour& w = want[size_t(y) * W + x];
                    const QRgb g = image.pixel(x, y);
                    // The expected colour is premultiplied and rounded to a byte before comparing:
                    // 0.5 at alpha 0.4 gives 51. A difference of one step is allowed. Rows are not
                    // flipped here, unlike the raw texels above.
                    const int d = std::max({std::abs(qRed(g) - int(std::lround(w.r * w.a * 255.0f))),
                                            std::abs(qGreen(g) - int(std::lround(w.g * w.a * 255.0f))),
                                            std::abs(qBlue(g) - int(std::lround(w.b * w.a * 255.0f))),
                                            std::abs(qAlpha(g) - int(std::lround(w.a * 255.0f)))});
                    QVERIFY2(d <= 1, qPrintable(QStringLiteral("%1,%2: %3").arg(x).arg(y).arg(d)));
                }
        }
        // Detaches the stroke, and with it the pointer to the local buffer, before the GL
        // resources go.
        renderer.resetStrokeOverlay();
        QVERIFY(!renderer.liveStroke().canvas);
        renderer.releaseGlResources();
    }
};

// The moc include below is needed because the Q_OBJECT class is defined in a source file; without
// it the class's meta-object code would not be compiled in.
QTEST_MAIN(TestLiveStrokeMerge)
#include "test_live_stroke_merge.moc"
