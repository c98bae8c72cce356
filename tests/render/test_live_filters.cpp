// The renderer's live layer filters: each program of the pass on small premultiplied
// half-float images against a CPU model of its own formula (within 1/255), the stack
// ping-pong, and the filters seen through the renderer at several zooms and rotations.
//
// The CPU filters compute blur, sharpen, high pass and the textured blur with box passes, the
// median over a round window and the mosaic from exact cell means, so the live view differs
// from the baked result there; textureBlurAgainstCpu logs how far on a test image.
#include "render/filter_compute_program.h"
#include "render/renderer_filter_pass.h"

#include "brush/texture_asset.h"
#include "document/document.h"
#include "document/layers/layer_stack.h"
#include "document/tiles/tiled_canvas.h"
#include "filters/filter.h"
#include "filters/layer_filter_stacks.h"
#include "filters/limited_palette_filter.h"
#include "render_test_support.h"
#include "support/test_settings.h"

#include <QFloat16>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <vector>

using namespace vesk;
using vesk::test::GlTestContext;
using vesk::test::MessageLog;
using vesk::test::RenderTarget;

namespace {

// Looks the id up in the kernel filter registry and sets the values by position, so their order
// must be the filter's own parameter order. A shorter list leaves the remaining parameters as
// create() made them: {1.5f} for "texblur" sets parameter 0 alone. An id that is not registered
// gives nullptr, and the callers here use the result without checking it.
std::unique_ptr<Filter> make(const QString& id, const QList<float>& values = {}) {
    for (const FilterEntry& entry : kernelFilterRegistry())
        if (entry.id == id) {
            std::unique_ptr<Filter> filter = entry.create();
            for (int i = 0; i < values.size(); ++i)
                filter->setParameter(int32_t(i), values[i]);
            return filter;
        }
    return nullptr;
}

// A filter no pass knows.
class UnknownFilter : public Filter {
public:
    QString name() const override { return QStringLiteral("Unknown"); }
    QString id() const override { return QStringLiteral("swirl"); }
    std::unique_ptr<Filter> clone() const override { return std::make_unique<UnknownFilter>(); }
    std::vector<FilterParam> parameters() const override { return {}; }
    void setParameter(int32_t, float) override {}
    void applyCpu(const QImage& source, QImage& destination) const override { destination = source; }
};

// A round trip through a 16-bit float gives a model value the same rounding as a value kept in an
// RGBA16F texture. Without it the models would carry more precision than the images they are
// compared with.
float half(float v) {
    return float(qfloat16(v));
}

// A premultiplied RGBA float image, row 0 first as the texture holds it.
struct Image {
    int w = 0, h = 0;
    std::vector<float> px;
    Image() = default;
    Image(int width, int height) : w(width), h(height), px(size_t(width) * size_t(height) * 4, 0.0f) {}
    // Texels are row-major with four floats each, and nothing checks the range. In an image 37
    // wide, channel 3 of texel (2, 1) is at (1 * 37 + 2) * 4 + 3 = 159. Code that may step over an
    // edge must go through clamped or straight instead.
    float& at(int x, int y, int c) { return px[(size_t(y) * size_t(w) + size_t(x)) * 4 + size_t(c)]; }
    float at(int x, int y, int c) const { return px[(size_t(y) * size_t(w) + size_t(x)) * 4 + size_t(c)]; }
    // Repeats the edge texels, so x = -1 reads column 0 and x = w reads column w - 1. The image
    // needs at least one texel, because std::clamp is undefined when its upper bound is below its
    // lower one.
    float clamped(int x, int y, int c) const {
        return at(std::clamp(x, 0, w - 1), std::clamp(y, 0, h - 1), c);
    }
    // Straight colour (alpha as it is), 0 where there is no coverage.
    float straight(int x, int y, int c) const {
        // The read is clamped, so the Sobel and median models can ask for neighbours outside the
        // image. Colour is divided by alpha only above 1e-4; below that the quotient would be
        // noise or a division by zero, and the texel counts as black.
        const float a = clamped(x, y, 3);
        if (c == 3)
            return a;
        return a > 1e-4f ? clamped(x, y, c) / a : 0.0f;
    }
    // Returns a rounded copy and leaves this image alone. Test sources go through it so that the
    // CPU models start from the values the uploaded half-float texture holds, not from more exact
    // ones.
    Image stored() const {
        Image out = *this;
        for (float& v : out.px)
            v = half(v);
        return out;
    }
};

// Random colours, a band of transparent texels and a band of partial alpha, and hard blocks.
Image randomImage(int w, int h, uint32_t seed) {
    // The generator is seeded by the caller, so the same size and seed give the same image in each
    // run. Changing the order or number of the draws below changes all the texels after that
    // point.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    Image image(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Blocks of 6 x 5 texels lie on every third diagonal: texel (13, 6) gives 2 + 1 = 3,
            // which is divisible by 3, so it is a block. The flat colour beside random texels
            // gives the filters hard edges as well as noise.
            const bool block = ((x / 6) + (y / 5)) % 3 == 0;
            // The bands use integer division. For w = 37 the columns 0 to 6 are transparent, 7 to
            // 17 have random alpha and 18 to 36 are opaque, so one image covers the three cases a
            // premultiplied formula has to handle.
            float a = x < w / 5 ? 0.0f : (x < w / 2 ? unit(rng) : 1.0f);
            // Multiplying by alpha keeps the image premultiplied: no colour exceeds its alpha, and
            // a transparent texel is zero in all four channels.
            for (int c = 0; c < 3; ++c)
                image.at(x, y, c) = (block ? (c == 1 ? 0.9f : 0.1f) : unit(rng)) * a;
            image.at(x, y, 3) = a;
        }
    return image.stored();
}

// The sampled Gaussian of the pass (R = max(1, ceil(3 sigma))), edges repeated, the middle
// image stored as half floats; below sigma 0.5 the image itself.
Image gaussianModel(const Image& in, float sigma) {
    // The caller passes sigma already multiplied by the scale, so a small radius in a zoomed-out
    // view ends here: radius 1 at scale 0.4 gives 0.4, and the result is the input unchanged.
    if (sigma < 0.5f)
        return in;
    // The radius comes from the same function the pass's header offers, so model and program
    // cannot drift apart on it. Sigma 3 gives 9 texels to each side, a window of 19.
    const int r = filtercompute::gaussianRadius(sigma);
    const float k = 1.0f / (2.0f * sigma * sigma);
    Image across(in.w, in.h), out(in.w, in.h);
    // Two passes replace a square window: the first reads the input along x into across, the
    // second reads across along y into out. The second must not start before the first has filled
    // the whole image, because it reads rows above and below.
    for (int axis = 0; axis < 2; ++axis) {
        const Image& from = axis == 0 ? in : across;
        Image& to = axis == 0 ? across : out;
        for (int y = 0; y < in.h; ++y)
            for (int x = 0; x < in.w; ++x)
                for (int c = 0; c < 4; ++c) {
                    float sum = 0.0f, weights = 0.0f;
                    for (int i = -r; i <= r; ++i) {
                        const float wi = std::exp(-float(i * i) * k);
                        sum += wi * (axis == 0 ? from.clamped(x + i, y, c) : from.clamped(x, y + i, c));
                        weights += wi;
                    }
                    // The cut-off Gaussian weights do not add up to one, so the sum is divided by
                    // their total; a flat area then keeps its value up to the edge. Both passes
                    // round to half floats, so the final image is rounded as well as the middle
                    // one.
                    to.at(x, y, c) = half(sum / weights);
                }
    }
    return out;
}

// rgb from the straight source and blurred colours, premultiplied by the source alpha.
Image combineModel(const Image& s, const Image& b, const std::function<float(float, float)>& f) {
    Image out(s.w, s.h);
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x) {
            const float a = s.at(x, y, 3);
            for (int c = 0; c < 3; ++c)
                out.at(x, y, c) = std::clamp(f(s.straight(x, y, c), b.straight(x, y, c)), 0.0f, 1.0f) * a;
            out.at(x, y, 3) = a;
        }
    return out;
}

Image sobelModel(const Image& s, float amount) {
    Image out(s.w, s.h);
    // Brightness is taken from straight colour with repeated edges, so the image border itself
    // makes no gradient. A transparent neighbour counts as black, which means the boundary of a
    // bright opaque shape does show up as an edge.
    const auto luma = [&](int x, int y) {
        return 0.2126f * s.straight(x, y, 0) + 0.7152f * s.straight(x, y, 1) + 0.0722f * s.straight(x, y, 2);
    };
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x) {
            const float tl = luma(x - 1, y - 1), tc = luma(x, y - 1), tr = luma(x + 1, y - 1);
            const float ml = luma(x - 1, y), mr = luma(x + 1, y);
            const float bl = luma(x - 1, y + 1), bc = luma(x, y + 1), br = luma(x + 1, y + 1);
            // The two gradients weigh the middle row or column twice. For a vertical step from 0
            // on the left and centre to 1 on the right, gx is 1 + 2 + 1 = 4 and gy cancels to 0;
            // the length 4 is then clamped to 1, a full edge.
            const float gx = -tl - 2 * ml - bl + tr + 2 * mr + br;
            const float gy = -tl - 2 * tc - tr + bl + 2 * bc + br;
            const float edge = std::clamp(std::sqrt(gx * gx + gy * gy), 0.0f, 1.0f);
            const float a = s.at(x, y, 3);
            // The amount blends from the source colour to the grey edge value. With amount 0.4, a
            // channel at 0.5 on a full edge becomes 0.5 + (1 - 0.5) * 0.4 = 0.7; amount 1 leaves
            // the edge image alone. The source alpha is kept.
            for (int c = 0; c < 3; ++c)
                out.at(x, y, c) = (s.straight(x, y, c) + (edge - s.straight(x, y, c)) * amount) * a;
            out.at(x, y, 3) = a;
        }
    return out;
}

// Maps texels to canvas points: the centre of texel (x, y) lies at origin + x * bX + y * bY. Whole
// numbers therefore mean texel centres, and origin is the canvas point of the centre of texel (0,
// 0), not of the image corner.
struct Basis {
    QPointF origin, bX, bY;
};

// Solves the 2 x 2 system of the basis by its determinant, so bX and bY must not be parallel or
// zero. With origin (0.25, 0.25) and steps of 0.5, canvas point (1.25, 0.75) gives d = (1, 0.5)
// and texel (2, 1).
QPointF inverseMap(const Basis& b, QPointF q) {
    const double det = b.bX.x() * b.bY.y() - b.bY.x() * b.bX.y();
    const QPointF d = q - b.origin;
    return QPointF((b.bY.y() * d.x() - b.bY.x() * d.y()) / det, (-b.bX.y() * d.x() + b.bX.x() * d.y()) / det);
}

// Finds the canvas cell under each texel, cuts it to the canvas and averages 8 x 8 nearest-texel
// samples spread over what is left. The cost is 64 reads per texel and channel, which suits only
// small test images. Texels of the same cell take the same samples and so get the same colour.
Image mosaicModel(const Image& s, const Basis& b, float cell, float offX, float offY, float cw, float ch) {
    Image out(s.w, s.h);
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x) {
            const QPointF cp = b.origin + x * b.bX + y * b.bY;
            // The floor, unlike a cast to int, also puts points before the offset in the right
            // cell. With cell 7 and offset 3, a point at 1.5 gives floor(-1.5 / 7) = -1, so its
            // cell runs from -4 to 3.
            double lo[2] = {std::floor((cp.x() - offX) / cell) * cell + offX,
                            std::floor((cp.y() - offY) / cell) * cell + offY};
            double hi[2] = {lo[0] + cell, lo[1] + cell};
            const double limit[2] = {cw, ch};
            double a[2], e[2];
            for (int k = 0; k < 2; ++k) {
                // Cuts the cell to the canvas: the cell from -4 to 3 becomes 0 to 3, and with a
                // limit of 29 the one from 24 to 31 becomes 24 to 29. The samples below then
                // spread over the shorter span and none falls off the canvas.
                a[k] = std::max(lo[k], 0.0);
                e[k] = std::min(hi[k], limit[k]);
                // A cell wholly off the canvas would leave an empty or reversed span: from 31 to
                // 38 with limit 29 gives a start of 31 and an end of 29. Such a cell keeps its
                // full extent, and its samples are held to the image further down.
                if (e[k] <= a[k]) {
                    a[k] = lo[k];
                    e[k] = hi[k];
                }
            }
            double sum[4] = {};
            for (int j = 0; j < 8; ++j)
                for (int i = 0; i < 8; ++i) {
                    // Samples sit at the middles of an 8 x 8 grid. In a cell of 8 texels aligned
                    // with the image they are 0.5, 1.5 and so on, so each texel is read once and
                    // the average is the exact mean.
                    const QPointF q(a[0] + (e[0] - a[0]) * (i + 0.5) / 8.0,
                                    a[1] + (e[1] - a[1]) * (j + 0.5) / 8.0);
                    const QPointF t = inverseMap(b, q);
                    // Adding 0.5 before the floor picks the nearest texel, as whole coordinates
                    // are centres. The clamp is needed because a cell on the canvas can still
                    // reach past the image, as it does in the turned test rows.
                    const int tx = std::clamp(int(std::floor(t.x() + 0.5)), 0, s.w - 1);
                    const int ty = std::clamp(int(std::floor(t.y() + 0.5)), 0, s.h - 1);
                    for (int c = 0; c < 4; ++c)
                        sum[c] += s.at(tx, ty, c);
                }
            // The premultiplied values are averaged, alpha included, so transparent texels lower
            // the coverage without pulling the colour towards black.
            for (int c = 0; c < 4; ++c)
                out.at(x, y, c) = float(sum[c] / 64.0);
        }
    return out;
}

// The separable median by bisection over 8-bit levels of straight colour and alpha.
Image medianModel(const Image& s, int r, float threshold) {
    Image across(s.w, s.h), out(s.w, s.h);
    for (int axis = 0; axis < 2; ++axis) {
        const Image& from = axis == 0 ? s : across;
        Image& to = axis == 0 ? across : out;
        for (int y = 0; y < s.h; ++y)
            for (int x = 0; x < s.w; ++x) {
                float o[4];
                for (int c = 0; c < 4; ++c) {
                    int lo = 0, hi = 255;
                    // Eight halvings take the 256 levels down to one, so lo and hi are equal at
                    // the end. Each step keeps the half that must hold the median.
                    for (int step = 0; step < 8; ++step) {
                        const int mid = (lo + hi) / 2;
                        int count = 0;
                        for (int i = -r; i <= r; ++i) {
                            const int sx = axis == 0 ? x + i : x;
                            const int sy = axis == 0 ? y : y + i;
                            const float v = std::clamp(
                                from.straight(std::clamp(sx, 0, s.w - 1), std::clamp(sy, 0, s.h - 1), c),
                                0.0f, 1.0f);
                            // Each neighbour is rounded to the nearest of the levels 0 to 255
                            // before the comparison, so the result is a whole level even when the
                            // source is not.
                            count += int(std::floor(v * 255.0f + 0.5f)) <= mid;
                        }
                        // The window holds 2r + 1 values, and the median is the lowest level with
                        // more than r of them at or below it. For r = 2 and the levels 10, 20, 30,
                        // 40, 50, level 29 counts 2 and is too low, while level 30 counts 3 and is
                        // kept.
                        if (count > r)
                            hi = mid;
                        else
                            lo = mid + 1;
                    }
                    o[c] = float(lo) / 255.0f;
                    // The threshold is applied once, after the second pass, and compares with the
                    // original image rather than the half-finished one. A channel that moved by no
                    // more than the threshold gets its source value back, without the rounding to
                    // levels. Alpha goes through this too, and before the colours are multiplied
                    // by it.
                    if (axis == 1 && threshold > 0.0f) {
                        const float src = std::clamp(s.straight(x, y, c), 0.0f, 1.0f);
                        if (std::abs(src - o[c]) <= threshold)
                            o[c] = src;
                    }
                }
                // Colours are multiplied by the median alpha, not the source alpha, so each pass
                // leaves a valid premultiplied image. The second pass depends on it, since
                // straight divides by that stored alpha again.
                for (int c = 0; c < 3; ++c)
                    to.at(x, y, c) = half(o[c] * o[3]);
                to.at(x, y, 3) = half(o[3]);
            }
    }
    return out;
}

// Creates a texture with one level of fixed size and lets GL convert the floats to half floats.
// The caller owns the returned name and has to delete it; px must hold w * h * 4 values, as the
// Image constructor makes it.
GLuint upload(QOpenGLFunctions_4_5_Core& gl, const Image& image) {
    GLuint texture = 0;
    gl.glCreateTextures(GL_TEXTURE_2D, 1, &texture);
    gl.glTextureStorage2D(texture, 1, GL_RGBA16F, image.w, image.h);
    gl.glTextureSubImage2D(texture, 0, 0, 0, image.w, image.h, GL_RGBA, GL_FLOAT, image.px.data());
    return texture;
}

Image download(QOpenGLFunctions_4_5_Core& gl, GLuint texture, int w, int h) {
    Image out(w, h);
    // Compute shaders write through image stores, which GL does not order with later reads by
    // itself. Without this barrier the read-back below could return texels from before the
    // dispatch.
    gl.glMemoryBarrier(GL_TEXTURE_UPDATE_BARRIER_BIT);
    // The size handed over is that of the buffer, so w and h must be those of the texture. If the
    // buffer is too small, GL raises an error and writes nothing, and the zeros from the
    // constructor would be compared instead.
    gl.glGetTextureImage(texture, 0, GL_RGBA, GL_FLOAT, GLsizei(out.px.size() * sizeof(float)),
                         out.px.data());
    return out;
}

// Both images must have the same size, since the loop runs over a and indexes b alike. The text in
// where is written only when some difference is found, so it stays empty for equal images. Index
// 159 in an image 37 wide is reported as texel 2, 1 channel 3.
float worstDifference(const Image& a, const Image& b, QString* where = nullptr) {
    float worst = 0.0f;
    for (size_t i = 0; i < a.px.size(); ++i) {
        const float d = std::abs(a.px[i] - b.px[i]);
        // A NaN compares false with everything and would slip past d > worst, letting a broken
        // shader pass. It is turned into 1e9, which fails the limits used here and stays the worst
        // value for the rest of the loop.
        if (d > worst || std::isnan(d)) {
            worst = std::isnan(d) ? 1e9f : d;
            if (where)
                *where = QString("texel %1, %2 channel %3: %4 against %5")
                             .arg((i / 4) % size_t(a.w))
                             .arg((i / 4) / size_t(a.w))
                             .arg(i % 4)
                             .arg(double(a.px[i]))
                             .arg(double(b.px[i]));
        }
    }
    return worst;
}

// Fills the public mapping fields directly, so a test can choose a basis without a view matrix.
// The forward and inverse parts must agree, as the pass holds both; setViewMapping is the way the
// fields are filled from a view.
void setBasis(RendererFilterPass& pass, const Basis& b, float scale, float cw, float ch) {
    pass.scale = scale;
    pass.origin = b.origin;
    pass.bX = b.bX;
    pass.bY = b.bY;
    const double det = b.bX.x() * b.bY.y() - b.bY.x() * b.bX.y();
    // iX and iY are the rows of the inverse: their dot products with a canvas point minus origin
    // give texel x and y, the same sums as in inverseMap. For a scale of 2, bX is (0.5, 0) and iX
    // is (2, 0).
    pass.iX = QPointF(b.bY.y() / det, -b.bY.x() / det);
    pass.iY = QPointF(-b.bX.y() / det, b.bX.x() / det);
    pass.canvasWidth = cw;
    pass.canvasHeight = ch;
}

// A view of the canvas centred in the viewport, zoomed and turned about its centre.
FrameView turnedView(int vw, int vh, int cw, int ch, float zoom, float degrees, GLuint framebuffer) {
    FrameView v = vesk::test::viewOf(vw, vh, framebuffer, Colour{1.0f, 1.0f, 1.0f, 1.0f});
    // QMatrix4x4 applies the call made last to the point first. A canvas point is therefore moved
    // so that the canvas centre is at zero, scaled, turned, moved to the viewport centre and at
    // last projected. Another order would turn the canvas about a corner.
    v.viewProjection.translate(vw / 2.0f, vh / 2.0f);
    v.viewProjection.rotate(degrees, 0.0f, 0.0f, 1.0f);
    v.viewProjection.scale(zoom, zoom);
    v.viewProjection.translate(-cw / 2.0f, -ch / 2.0f);
    v.visibleRect = {0, 0, cw, ch};
    return v;
}

// The document of the renderer tests: a black square in the middle of a transparent layer.
void paintSquare(Document& doc, int x0, int y0, int size) {
    // Writes straight into the pixels of layer 0, so the document needs that layer. The far edges
    // are excluded: a square at 17 of size 14 covers 17 to 30.
    TiledCanvas& canvas = *doc.layers->layerAt(0)->pixels;
    for (int y = y0; y < y0 + size; ++y)
        for (int x = x0; x < x0 + size; ++x)
            canvas.setPixel(x, y, Colour{0.0f, 0.0f, 0.0f, 1.0f});
}

float compositeRed(const std::vector<Colour>& frame, int w, int x, int y) {
    return frame[size_t(y) * size_t(w) + size_t(x)].r;
}

} // namespace

// Qt Test runs each private slot as a test and calls the slot with the same name and the ending
// _data first to get its rows. The tests that draw create their own context before the pass or
// renderer and release the GL objects at the end, while that context still exists.
class TestLiveFilters : public QObject {
    Q_OBJECT

private slots:
    void everyProgramBuilds() {
        GlTestContext ctx;
        VESK_RENDER_REQUIRE_GL(ctx);
        // The log has to exist before the build, so that warnings given while the programs compile
        // are caught and can fail the test further down.
        MessageLog log;
        RendererFilterPass pass;
        QVERIFY(pass.build(24, 16));
        // Counting up to LiveFilterProgram::Count includes a newly added program without a change
        // here. The canvas clip program has its own accessor and is checked separately.
        for (int p = 0; p < int(LiveFilterProgram::Count); ++p)
            QVERIFY2(pass.program(LiveFilterProgram(p)) != 0, qPrintable(QString("program %1").arg(p)));
        QVERIFY(pass.canvasClipProgram() != 0);
        // The level images are made by the first textured blur.
        QCOMPARE(pass.levelTexture(0), 0u);
        QVERIFY2(log.warnings.isEmpty(), qPrintable(log.warnings.join('\n')));
        pass.release();
    }

    // Each program against its own formula on the CPU; scale and basis as a caller sets them.
    void programsAgainstModels_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QList<float>>("values");
        QTest::addColumn<float>("scale");
        // The values follow each filter's parameter order, and the radius is multiplied by the
        // scale. Here 1 * 0.4 = 0.4 is under the 0.5 limit, so the pass must copy; the next row
        // gives 1.5 * 2 = 3, a real blur.
        QTest::newRow("blur 1 at scale 0.4 copies") << "blur" << QList<float>{1.0f} << 0.4f;
        QTest::newRow("blur 1.5 at scale 2") << "blur" << QList<float>{1.5f} << 2.0f;
        QTest::newRow("sharpen 1.5, 1") << "sharpen" << QList<float>{1.5f, 1.0f} << 1.0f;
        QTest::newRow("sharpen 0.7, 1 at scale 2.5") << "sharpen" << QList<float>{0.7f, 1.0f} << 2.5f;
        QTest::newRow("high pass 2") << "highpass" << QList<float>{2.0f} << 1.0f;
        QTest::newRow("high pass 1 at scale 3") << "highpass" << QList<float>{1.0f} << 3.0f;
        QTest::newRow("sobel 1") << "sobel" << QList<float>{1.0f} << 1.0f;
        QTest::newRow("sobel 0.4") << "sobel" << QList<float>{0.4f} << 1.0f;
        // The first median value is the radius and the third the threshold in 8-bit levels; the
        // second is not used by the model. A threshold of 40 becomes 40 / 255, about 0.157, on the
        // 0 to 1 scale.
        QTest::newRow("median 2, threshold 0") << "median" << QList<float>{2.0f, 1.0f, 0.0f} << 1.0f;
        QTest::newRow("median 2, threshold 40") << "median" << QList<float>{2.0f, 1.0f, 40.0f} << 1.0f;
        QTest::newRow("median 2, threshold 255 keeps the source")
            << "median" << QList<float>{2.0f, 1.0f, 255.0f} << 1.0f;
        // 1 * 0.3 rounds to 0, which would leave a window of one texel and no filtering; the lower
        // limit makes it 1. The row below tests the other end, where 50 * 2 = 100 is held to 40.
        QTest::newRow("median 1 at scale 0.3 uses r 1") << "median" << QList<float>{1.0f, 1.0f, 0.0f} << 0.3f;
        QTest::newRow("median 50 at scale 2 stops at r 40")
            << "median" << QList<float>{50.0f, 1.0f, 0.0f} << 2.0f;
    }

    void programsAgainstModels() {
        QFETCH(QString, id);
        QFETCH(QList<float>, values);
        QFETCH(float, scale);
        GlTestContext ctx;
        VESK_RENDER_REQUIRE_GL(ctx);
        QOpenGLFunctions_4_5_Core gl;
        QVERIFY(gl.initializeOpenGLFunctions());
        // Wide enough that a median window of 100 differs from one of 40; partial work groups.
        const int w = id == "median" ? 120 : 37, h = id == "median" ? 9 : 27;
        const Image source = randomImage(w, h, 11);
        const std::unique_ptr<Filter> filter = make(id, values);
        RendererFilterPass pass;
        QVERIFY(pass.build(w, h));
        // The image is a view of the canvas at this scale, so texel steps are 1 / scale canvas
        // pixels and the first centre lies half a step in. At scale 2 the origin is (0.25, 0.25)
        // and the step 0.5.
        setBasis(pass, {QPointF(0.5, 0.5) / scale, QPointF(1.0 / scale, 0), QPointF(0, 1.0 / scale)}, scale,
                 float(w), float(h));
        const GLuint input = upload(gl, source);
        QVERIFY(pass.run(*filter, input, pass.textureA()));
        const Image gpu = download(gl, pass.textureA(), w, h);

        Image expected;
        if (id == "blur") {
            expected = gaussianModel(source, values[0] * scale);
        } else if (id == "sharpen") {
            // Sharpen takes its amount first and its radius second, unlike blur and high pass,
            // whose first value is the radius. Swapping them would still run, but with the wrong
            // sigma.
            const float amount = values[0];
            expected = combineModel(source, gaussianModel(source, values[1] * scale),
                                    [amount](float s, float b) { return s + amount * (s - b); });
        } else if (id == "highpass") {
            expected = combineModel(source, gaussianModel(source, values[0] * scale),
                                    [](float s, float b) { return s - b + 0.5f; });
        } else if (id == "sobel") {
            expected = sobelModel(source, values[0]);
        } else {
            const int r = std::clamp(int(std::lround(values[0] * scale)), 1, 40);
            expected = medianModel(source, r, values[2] / 255.0f);
        }
        QString where;
        const float worst = worstDifference(gpu, expected, &where);
        QVERIFY2(worst <= 1.0f / 255.0f, qPrintable(QString("worst %1 at %2").arg(double(worst)).arg(where)));
        // These two rows must give the input back, so they get a limit about four times tighter
        // than the general one. It is not zero, since the median still divides by alpha and
        // multiplies by it again in half-float precision.
        if (QTest::currentDataTag() == QByteArray("blur 1 at scale 0.4 copies") ||
            QTest::currentDataTag() == QByteArray("median 2, threshold 255 keeps the source"))
            QVERIFY2(worstDifference(gpu, source) <= 1.0f / 1024.0f, "not the source");
        gl.glDeleteTextures(1, &input);
        pass.release();
    }

    // Cells laid out in canvas pixels through the basis; a cell over the canvas edge averages
    // only its part on the canvas; a mosaic that does not follow the rotation keeps its cells
    // upright on screen.
    void mosaicCells_data() {
        QTest::addColumn<float>("degrees");
        QTest::addColumn<float>("scale");
        QTest::addColumn<bool>("follows");
        QTest::newRow("upright") << 0.0f << 1.0f << true;
        QTest::newRow("zoom 1.5, turned 30") << 30.0f << 1.5f << true;
        QTest::newRow("zoom 1.5, turned 30, kept upright") << 30.0f << 1.5f << false;
        QTest::newRow("zoom 0.8, turned 200, kept upright") << 200.0f << 0.8f << false;
    }

    void mosaicCells() {
        QFETCH(float, degrees);
        QFETCH(float, scale);
        QFETCH(bool, follows);
        GlTestContext ctx;
        VESK_RENDER_REQUIRE_GL(ctx);
        QOpenGLFunctions_4_5_Core gl;
        QVERIFY(gl.initializeOpenGLFunctions());
        const int w = 41, h = 33;
        const float cw = 29.0f, ch = 22.0f; // the canvas ends inside the image on both axes
        const Image source = randomImage(w, h, 23);
        const std::unique_ptr<Filter> filter = make("mosaic", {7.0f, 3.0f, -2.0f});
        // The pass is given the turned basis in both cases; the flag alone tells it to lay the
        // cells out upright. The test works out the upright basis for the model itself below.
        filter->setFollowsCanvasRotation(follows);
        const double t = degrees * M_PI / 180.0;
        const Basis turned{QPointF(-6.3, 4.1), QPointF(std::cos(t), std::sin(t)) / scale,
                           QPointF(-std::sin(t), std::cos(t)) / scale};
        RendererFilterPass pass;
        QVERIFY(pass.build(w, h));
        setBasis(pass, turned, scale, cw, ch);
        const GLuint input = upload(gl, source);
        QVERIFY(pass.run(*filter, input, pass.textureA()));
        const Image gpu = download(gl, pass.textureA(), w, h);

        Basis model = turned;
        if (!follows) {
            // The upright basis keeps the length and the direction sign of each step but drops the
            // turn; the origin stays. At zoom 0.8 turned 200 degrees the steps are 1.25 long and
            // the cosine is negative, so the model uses (-1.25, 0) and (0, -1.25).
            const double lx = std::hypot(turned.bX.x(), turned.bX.y());
            const double ly = std::hypot(turned.bY.x(), turned.bY.y());
            model.bX = QPointF(turned.bX.x() < 0 ? -lx : lx, 0.0);
            model.bY = QPointF(0.0, turned.bY.y() < 0 ? -ly : ly);
        }
        const Image expected = mosaicModel(source, model, 7.0f, 3.0f, -2.0f, cw, ch);
        QString where;
        const float worst = worstDifference(gpu, expected, &where);
        QVERIFY2(worst <= 1.0f / 255.0f, qPrintable(QString("worst %1 at %2").arg(double(worst)).arg(where)));
        gl.glDeleteTextures(1, &input);
        pass.release();
    }

    // The pattern picks between the source and four blurs of it.
    void texturedBlurLevels_data() {
        QTest::addColumn<float>("degrees");
        QTest::addColumn<float>("brightness");
        QTest::addColumn<float>("contrast");
        QTest::newRow("plain") << 0.0f << 0.0f << 0.0f;
        QTest::newRow("turned 90") << 90.0f << 0.0f << 0.0f;
        QTest::newRow("brighter, flatter") << 0.0f << 0.2f << -0.4f;
        QTest::newRow("darker, steeper") << 0.0f << -0.1f << 0.5f;
    }

    void texturedBlurLevels() {
        QFETCH(float, degrees);
        QFETCH(float, brightness);
        QFETCH(float, contrast);
        GlTestContext ctx;
        VESK_RENDER_REQUIRE_GL(ctx);
        QOpenGLFunctions_4_5_Core gl;
        QVERIFY(gl.initializeOpenGLFunctions());
        // A pattern of 7 x 5 texels is much smaller than the image and shares no factor with both
        // its sides, so it has to wrap many times and a mix-up of width and height shows.
        const int w = 34, h = 26, tw = 7, th = 5;
        // Half a texel of offset puts every sample on a texel's centre, where the pattern's
        // filtering cannot round.
        const float offX = 0.5f / tw, offY = 0.5f / th;
        const Image source = randomImage(w, h, 31);
        auto asset = std::make_shared<TextureAsset>();
        asset->width = tw;
        asset->height = th;
        std::mt19937 rng(4);
        for (int i = 0; i < tw * th; ++i)
            asset->greyPixels.push_back(uint8_t(rng() % 256));
        const std::unique_ptr<Filter> filter =
            make("texblur", {6.0f, 1.0f, degrees, offX, offY, brightness, contrast});
        filter->setTexture(asset, "pattern.png");
        RendererFilterPass pass;
        QVERIFY(pass.build(w, h));
        setBasis(pass, {QPointF(0.5, 0.5), QPointF(1, 0), QPointF(0, 1)}, 1.0f, float(w), float(h));
        const GLuint input = upload(gl, source);
        QVERIFY(pass.run(*filter, input, pass.textureA()));
        const Image gpu = download(gl, pass.textureA(), w, h);

        // The four blurs are at a quarter, a half, three quarters and the whole of the radius 6.
        // Each is made from the source and not from the level before it, which would add the
        // sigmas up to stronger blurs.
        Image levels[5] = {source, gaussianModel(source, 1.5f), gaussianModel(source, 3.0f),
                           gaussianModel(source, 4.5f), gaussianModel(source, 6.0f)};
        const double t = degrees * M_PI / 180.0;
        // Negative contrast flattens and positive contrast steepens: -0.4 gives 0.6, 0.5 gives 2
        // and 0 gives 1. Contrast must stay below 1, where the divisor reaches zero.
        const float m = contrast <= 0.0f ? contrast + 1.0f : 1.0f / (1.0f - contrast);
        // Brightness grows with the slope only when the slope is above 1. Brightness -0.1 with
        // slope 2 shifts by -0.2, while 0.2 with slope 0.6 stays 0.2.
        const float lift = std::max(m, 1.0f) * brightness;
        Image expected(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // The pattern sits by pixel index, as the baked filter places it.
                const double dx = x - w / 2.0, dy = y - h / 2.0;
                const double rx = std::cos(t) * dx - std::sin(t) * dy + w / 2.0;
                const double ry = std::sin(t) * dx + std::cos(t) * dy + h / 2.0;
                const auto grey = [&](int gx, int gy) {
                    // The remainder is taken twice because it keeps the sign in C++: -1 % 7 is -1,
                    // and adding 7 gives column 6. Turned samples do reach negative positions,
                    // which would otherwise index outside the pattern.
                    return asset->greyPixels[size_t(((gy % th + th) % th) * tw + (gx % tw + tw) % tw)] /
                           255.0f;
                };
                const double u = tw * (rx / tw + offX) - 0.5, v = th * (ry / th + offY) - 0.5;
                const int u0 = int(std::floor(u)), v0 = int(std::floor(v));
                const float fu = float(u - u0), fv = float(v - v0);
                const float top = grey(u0, v0) + (grey(u0 + 1, v0) - grey(u0, v0)) * fu;
                const float bottom = grey(u0, v0 + 1) + (grey(u0 + 1, v0 + 1) - grey(u0, v0 + 1)) * fu;
                const float g = top + (bottom - top) * fv;
                // With g = 0.7, contrast 0.5 and brightness -0.1 this is 4 * (0.2 * 2 + 0.5 - 0.2)
                // = 2.8. The texel then takes level 2 (sigma 3) and goes 0.8 of the way to level 3
                // (sigma 4.5).
                const float f = 4.0f * std::clamp((g - 0.5f) * m + 0.5f + lift, 0.0f, 1.0f);
                // White in the pattern can give exactly 4, where both level and next become 4.
                // Without the two limits the blend would read past the fifth image.
                const int level = std::min(int(f), 4);
                const int next = std::min(level + 1, 4);
                for (int c = 0; c < 4; ++c)
                    expected.at(x, y, c) =
                        levels[level].at(x, y, c) +
                        (levels[next].at(x, y, c) - levels[level].at(x, y, c)) * (f - level);
            }
        QString where;
        const float worst = worstDifference(gpu, expected, &where);
        QVERIFY2(worst <= 1.0f / 255.0f, qPrintable(QString("worst %1 at %2").arg(double(worst)).arg(where)));

        // The levels and the pattern are kept while neither the size nor the pattern changes.
        const GLuint level1 = pass.levelTexture(0);
        QCOMPARE(pass.patternUploads(), 1);
        QVERIFY(pass.run(*filter, input, pass.textureA()));
        QCOMPARE(pass.patternUploads(), 1);
        QCOMPARE(pass.levelTexture(0), level1);
        asset->greyPixels[0] ^= 0xff;
        asset->markChanged();
        QVERIFY(pass.run(*filter, input, pass.textureA()));
        QCOMPARE(pass.patternUploads(), 2);
        // A new size lets the levels go and keeps the pattern.
        QVERIFY(pass.build(w + 3, h));
        QCOMPARE(pass.levelTexture(0), 0u);
        QVERIFY(pass.patternTexture() != 0);
        gl.glDeleteTextures(1, &input);
        pass.release();
    }

    // Without a texture the textured blur is the Gaussian of its radius.
    void texturedBlurWithoutTexture() {
        GlTestContext ctx;
        VESK_RENDER_REQUIRE_GL(ctx);
        QOpenGLFunctions_4_5_Core gl;
        QVERIFY(gl.initializeOpenGLFunctions());
        const int w = 30, h = 20;
        const Image source = randomImage(w, h, 5);
        // Only the radius is set and setTexture is not called. The result has to be one plain blur
        // with sigma 1.5, and no pattern texture may be made for it.
        const std::unique_ptr<Filter> filter = make("texblur", {1.5f});
        RendererFilterPass pass;
        QVERIFY(pass.build(w, h));
        setBasis(pass, {QPointF(0.5, 0.5), QPointF(1, 0), QPointF(0, 1)}, 1.0f, float(w), float(h));
        const GLuint input = upload(gl, source);
        QVERIFY(pass.run(*filter, input, pass.textureA()));
        QVERIFY(worstDifference(download(gl, pass.textureA(), w, h), gaussianModel(source, 1.5f)) <=
                1.0f / 255.0f);
        QCOMPARE(pass.patternTexture(), 0u);
        gl.glDeleteTextures(1, &input);
        pass.release();
    }

    // The limited palette through the dispatch is the palette pass itself, in each mode (the
    // pass is held to the CPU filter byte for byte by the filter-runner tests); a filter that
    // only calls itself "limitedpal" does not run.
    void limitedPaletteThroughRun_data() {
        QTest::addColumn<float>("mode");
        QTest::newRow("bit depth") << 0.0f;
        QTest::newRow("palette") << 1.0f;
        QTest::newRow("greyscale") << 2.0f;
    }

    void limitedPaletteThroughRun() {
        QFETCH(float, mode);
        GlTestContext ctx;
        VESK_RENDER_REQUIRE_GL(ctx);
        QOpenGLFunctions_4_5_Core gl;
        QVERIFY(gl.initializeOpenGLFunctions());
        const int w = 33, h = 17;
        const Image source = randomImage(w, h, 13);
        const std::unique_ptr<Filter> filter =
            make("limitedpal", {0.0f, 0.95f, mode, 3.0f, 4.0f, 2.0f, 2.0f});
        RendererFilterPass pass;
        QVERIFY(pass.build(w, h));
        const GLuint input = upload(gl, source);
        QVERIFY(pass.run(*filter, input, pass.textureA()));
        const Image viaRun = download(gl, pass.textureA(), w, h);
        // The second target starts as zeros and is a texture of its own, so a palette pass that
        // writes nothing cannot match the first result by leftover content.
        const GLuint direct = upload(gl, Image(w, h));
        QVERIFY(pass.runPalettePass(static_cast<const LimitedPaletteFilter&>(*filter), input, direct));
        // The same program on the same input must agree to the last bit, so no tolerance is
        // allowed. The check after it makes sure that two untouched copies would not pass.
        QCOMPARE(worstDifference(viaRun, download(gl, direct, w, h)), 0.0f);
        QVERIFY(worstDifference(viaRun, source) > 1.0f / 255.0f); // it did change the image

        // The id matches but the type does not. The run must refuse it, because the palette pass
        // takes a LimitedPaletteFilter and casting another class to that type would read members
        // that do not exist.
        class Impostor : public UnknownFilter {
        public:
            QString id() const override { return QStringLiteral("limitedpal"); }
        };
        QVERIFY(!pass.run(Impostor(), input, pass.textureA()));
        gl.glDeleteTextures(1, &input);
        gl.glDeleteTextures(1, &direct);
        pass.release();
    }

    // The live passes against the filters' own CPU results on one 8-bit test image, compared
    // premultiplied in 8-bit levels. The mosaic with whole cells of 8 texels samples every pixel
    // of a cell once, so it matches the exact cell means, and Sobel is the CPU's own formula; the
    // others are computed differently (see the top of this file) and their largest difference
    // is logged.
    void againstBakedFilters_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QList<float>>("values");
        QTest::addColumn<int>("bound"); // levels; -1: logged only
        QTest::newRow("sobel") << "sobel" << QList<float>{1.0f} << 1;
        // The offsets 16 and -8 are multiples of the cell size and 64 x 48 divides evenly by 8, so
        // there are 8 x 6 whole cells and none is cut by the edge.
        QTest::newRow("mosaic 8, whole cells") << "mosaic" << QList<float>{8.0f, 16.0f, -8.0f} << 1;
        // Cells cut by the image edge: 8 x 8 samples over fewer texels weigh them unevenly.
        QTest::newRow("mosaic 8, offset 3, 5") << "mosaic" << QList<float>{8.0f, 3.0f, 5.0f} << -1;
        QTest::newRow("blur 2.5") << "blur" << QList<float>{2.5f} << -1;
        QTest::newRow("sharpen 1, 1") << "sharpen" << QList<float>{1.0f, 1.0f} << -1;
        QTest::newRow("high pass 3") << "highpass" << QList<float>{3.0f} << -1;
        QTest::newRow("median 2") << "median" << QList<float>{2.0f, 1.0f, 0.0f} << -1;
        QTest::newRow("textured blur 8") << "texblur" << QList<float>{8.0f} << -1;
    }

    void againstBakedFilters() {
        QFETCH(QString, id);
        QFETCH(QList<float>, values);
        QFETCH(int, bound);
        GlTestContext ctx;
        VESK_RENDER_REQUIRE_GL(ctx);
        QOpenGLFunctions_4_5_Core gl;
        QVERIFY(gl.initializeOpenGLFunctions());
        const int w = 64, h = 48;
        // This format stores straight, not premultiplied, colour. It is what applyCpu gets, while
        // the live pass gets the same pixels premultiplied in the float image built below.
        QImage bytes(w, h, QImage::Format_RGBA8888);
        std::mt19937 rng(21);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uchar* p = bytes.scanLine(y) + 4 * x;
                const bool block = ((x / 7) + (y / 6)) % 2 == 0;
                // The block colour is 40, 190 and 340, and 340 wraps to 84 in the uchar. Blocks
                // are thus a flat (40, 190, 84) between random pixels.
                for (int c = 0; c < 3; ++c)
                    p[c] = uchar(block ? 40 + 150 * c : int(rng() % 256));
                p[3] = uchar(x < 10 ? 0 : (x < 30 ? int(rng() % 256) : 255));
                // The layer texture holds premultiplied colour: what a transparent pixel
                // stores never reaches the live pass, while the CPU Sobel would read it.
                if (p[3] == 0)
                    p[0] = p[1] = p[2] = 0;
            }
        Image source(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uchar* p = bytes.constScanLine(y) + 4 * x;
                const float a = p[3] / 255.0f;
                for (int c = 0; c < 3; ++c)
                    source.at(x, y, c) = p[c] / 255.0f * a;
                source.at(x, y, 3) = a;
            }
        source = source.stored();
        const std::unique_ptr<Filter> filter = make(id, values);
        if (id == "texblur") {
            auto asset = std::make_shared<TextureAsset>();
            asset->width = 16;
            asset->height = 16;
            // Each row of the pattern is a ramp from 0 to 240 in steps of 16, so the blur strength
            // changes from column to column and drops back at each repeat.
            for (int i = 0; i < 256; ++i)
                asset->greyPixels.push_back(uint8_t((i % 16) * 16));
            filter->setTexture(asset, "stripes.png");
        }
        RendererFilterPass pass;
        QVERIFY(pass.build(w, h));
        setBasis(pass, {QPointF(0.5, 0.5), QPointF(1, 0), QPointF(0, 1)}, 1.0f, float(w), float(h));
        const GLuint input = upload(gl, source);
        QVERIFY(pass.run(*filter, input, pass.textureA()));
        const Image gpu = download(gl, pass.textureA(), w, h);
        QImage baked(w, h, QImage::Format_RGBA8888);
        filter->applyCpu(bytes, baked);
        int worst = 0;
        QString where;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uchar* p = baked.constScanLine(y) + 4 * x;
                for (int c = 0; c < 4; ++c) {
                    // The baked pixel is straight and has to be premultiplied to compare with the
                    // live one. A colour of 200 at alpha 51 becomes 0.157, or 40 levels, so
                    // differences in nearly transparent pixels weigh as little as they show.
                    const float cpu = c == 3 ? p[3] / 255.0f : p[c] / 255.0f * (p[3] / 255.0f);
                    // The difference is rounded to whole levels, so a bound of 1 accepts anything
                    // under 1.5 levels.
                    const int d = int(std::lround(std::abs(gpu.at(x, y, c) - cpu) * 255.0f));
                    if (d > worst)
                        where = QString("at %1, %2 channel %3").arg(x).arg(y).arg(c);
                    worst = std::max(worst, d);
                }
            }
        qInfo("%s: largest premultiplied difference of the live pass to the baked filter: %d levels %s",
              QTest::currentDataTag(), worst, qPrintable(where));
        if (bound >= 0)
            QVERIFY2(worst <= bound, qPrintable(QString("%1 levels").arg(worst)));
        gl.glDeleteTextures(1, &input);
        pass.release();
    }

    // The second filter of a stack reads texture A: its blur still gets a scratch image of its
    // own, so a sharpen there equals the same sharpen first; unknown ids are skipped, leaving
    // the image for the next filter.
    void stackPingPong() {
        GlTestContext ctx;
        VESK_RENDER_REQUIRE_GL(ctx);
        QOpenGLFunctions_4_5_Core gl;
        QVERIFY(gl.initializeOpenGLFunctions());
        const int w = 35, h = 24;
        const Image source = randomImage(w, h, 9);
        RendererFilterPass pass;
        QVERIFY(pass.build(w, h));
        setBasis(pass, {QPointF(0.5, 0.5), QPointF(1, 0), QPointF(0, 1)}, 1.0f, float(w), float(h));
        // Takes ownership of the filters and marks each entry enabled; a test that needs a
        // disabled one changes the entry afterwards.
        const auto stackOf = [](std::vector<std::unique_ptr<Filter>> filters) {
            std::vector<LayerFilterEntry> entries;
            for (auto& f : filters)
                entries.push_back({std::move(f), true});
            return entries;
        };
        // runStack leaves its result in the working texture it was given, so each run gets a fresh
        // upload of the source. Reusing one texture would filter an already filtered image.
        const auto runOn = [&](const std::vector<LayerFilterEntry>& entries, int* applied) {
            const GLuint working = upload(gl, source);
            *applied = pass.runStack(entries, working, w, h);
            const Image out = download(gl, working, w, h);
            gl.glDeleteTextures(1, &working);
            return out;
        };
        std::vector<std::unique_ptr<Filter>> first;
        first.push_back(make("sharpen", {1.2f, 1.5f}));
        int applied = 0;
        const Image alone = runOn(stackOf(std::move(first)), &applied);
        QCOMPARE(applied, 1);
        const Image model = combineModel(source, gaussianModel(source, 1.5f),
                                         [](float s, float b) { return s + 1.2f * (s - b); });
        QVERIFY(worstDifference(alone, model) <= 1.0f / 255.0f);

        // A copying blur first: the sharpen then reads texture A and writes the working image.
        std::vector<std::unique_ptr<Filter>> second;
        // Sigma 0.2 is below the copy limit, so this blur changes no values and only moves the
        // image to the other texture. Any difference in the sharpen after it must come from where
        // it reads and writes.
        second.push_back(make("blur", {0.2f}));
        second.push_back(make("sharpen", {1.2f, 1.5f}));
        const Image after = runOn(stackOf(std::move(second)), &applied);
        QCOMPARE(applied, 2);
        QCOMPARE(worstDifference(after, alone), 0.0f);

        // Three filters end in texture A and are copied back; the unknown one in the middle is
        // skipped and the disabled one does not run.
        std::vector<std::unique_ptr<Filter>> three;
        three.push_back(make("blur", {0.2f}));
        three.push_back(std::make_unique<UnknownFilter>());
        three.push_back(make("sharpen", {1.2f, 1.5f}));
        three.push_back(make("sobel", {1.0f}));
        three.push_back(make("blur", {0.2f}));
        std::vector<LayerFilterEntry> entries = stackOf(std::move(three));
        // Entry 3 is the Sobel, which would change the image plainly if it ran. Of five entries
        // the unknown and the disabled one drop out, which leaves the applied count at 3, an odd
        // number that ends in texture A.
        entries[3].enabled = false;
        const Image skipped = runOn(entries, &applied);
        QCOMPARE(applied, 3);
        QCOMPARE(worstDifference(skipped, alone), 0.0f);
        pass.release();
    }

    // Through the renderer: a layer whose stack holds only unknown ids composites exactly as
    // without filters, and so does one whose pass does not build (with the driver's log).
    void unusableFiltersCompositeAsNone_data() {
        QTest::addColumn<bool>("brokenProgram");
        QTest::newRow("unknown ids") << false;
        QTest::newRow("a program that does not compile") << true;
    }

    void unusableFiltersCompositeAsNone() {
        QFETCH(bool, brokenProgram);
        GlTestContext ctx;
        VESK_RENDER_REQUIRE_GL(ctx);
        vesk::test::ScopedSettingsStore settings;
        const int size = 40;
        Document doc(size, size, 64, 0, CanvasShape::Rectangle);
        paintSquare(doc, 12, 10, 14);
        // A blend mode keeps both frames on the composite road.
        doc.layers->layerAt(0)->blendMode = BlendMode::Multiply;
        // The stacks are looked up by the address of the layer, so the document has to keep this
        // layer alive while they are in use.
        const Layer* layer = doc.layers->layerAt(0).get();
        CanvasRenderer renderer;
        renderer.initialise();
        RenderTarget target(size, size);
        target.bind();
        const FrameView view = vesk::test::viewOf(size, size, target.framebuffer(), Colour{1, 1, 1, 1});
        // The reference frame is drawn before any stack is set, with the same renderer and view,
        // so the later frame can be compared exactly.
        renderer.render(*doc.layers, view);
        QCOMPARE(renderer.lastFrameRoad(), FrameRoad::Composite);
        const std::vector<Colour> plain = vesk::test::readComposite(renderer, size, size);

        LayerFilterStacks stacks;
        if (brokenProgram) {
            // The broken source belongs to Sobel while the layer uses a blur. The programs are
            // built as one pass, so a single failure must switch off the blur as well instead of
            // leaving half the filters working.
            renderer.filterPass().shaderSources().setOverride("live_sobel.comp",
                                                              "#version 450 core\nnope(\n");
            stacks.add(layer, make("blur", {3.0f}));
        } else {
            stacks.add(layer, std::make_unique<UnknownFilter>());
            stacks.add(layer, std::make_unique<UnknownFilter>());
        }
        renderer.setLayerFilterStacks(&stacks);
        MessageLog log;
        renderer.render(*doc.layers, view);
        const std::vector<Colour> filtered = vesk::test::readComposite(renderer, size, size);
        for (size_t i = 0; i < plain.size(); ++i) {
            QCOMPARE(filtered[i].r, plain[i].r);
            QCOMPARE(filtered[i].a, plain[i].a);
        }
        // Checks both directions: the compile warning must appear for the broken program and must
        // not appear for unknown ids, which are skipped without one.
        QCOMPARE(log.anyWarningContains("renderer filter shader compile failed:\n"), brokenProgram);
        renderer.releaseGlResources();
    }

    // A live blur through the view: sigma is the radius in device pixels, whatever the
    // rotation, and turning the view turns the blurred image.
    void liveBlurThroughTheView() {
        GlTestContext ctx;
        VESK_RENDER_REQUIRE_GL(ctx);
        vesk::test::ScopedSettingsStore settings;
        const int cs = 48, vs = 150;
        const float radius = 2.0f, zoom = 2.0f;
        Document doc(cs, cs, 64, 0, CanvasShape::Rectangle);
        paintSquare(doc, 17, 17, 14);
        // Black multiplied over white paper shows as it would in Normal mode, and keeps the
        // frames without filters on the composite road, whose image is read here.
        doc.layers->layerAt(0)->blendMode = BlendMode::Multiply;
        CanvasRenderer renderer;
        renderer.initialise();
        RenderTarget target(vs, vs);
        target.bind();
        const auto frame = [&](float z, float degrees) {
            renderer.render(*doc.layers, turnedView(vs, vs, cs, cs, z, degrees, target.framebuffer()));
            return vesk::test::readComposite(renderer, vs, vs);
        };
        const std::vector<Colour> sharp = frame(zoom, 0.0f);
        LayerFilterStacks stacks;
        stacks.add(doc.layers->layerAt(0).get(), make("blur", {radius}));
        renderer.setLayerFilterStacks(&stacks);

        // Zoom 1 and 2: the blur of the unfiltered frame's coverage with sigma = radius x zoom.
        for (float z : {1.0f, zoom}) {
            // Takes the stack off, draws the frame at this zoom and puts the stack back. Without
            // the last step the frame meant to be blurred would be drawn sharp.
            const std::vector<Colour> unfiltered = [&] {
                renderer.setLayerFilterStacks(nullptr);
                std::vector<Colour> f = frame(z, 0.0f);
                renderer.setLayerFilterStacks(&stacks);
                return f;
            }();
            const std::vector<Colour> blurred = frame(z, 0.0f);
            QCOMPARE(renderer.lastFrameRoad(), FrameRoad::Composite);
            Image coverage(vs, vs);
            for (int y = 0; y < vs; ++y)
                for (int x = 0; x < vs; ++x) {
                    const Colour c = unfiltered[size_t(y * vs + x)];
                    // On white paper a black layer of coverage c shows red 1 - c, so the coverage
                    // can be read back from the frame. Texels without alpha are off the canvas and
                    // count as empty, although their red is 0 too.
                    coverage.at(x, y, 3) = c.a > 0.5f ? 1.0f - c.r : 0.0f;
                }
            const Image model = gaussianModel(coverage, radius * z);
            float worst = 0.0f;
            QString where;
            for (int y = 0; y < vs; ++y)
                for (int x = 0; x < vs; ++x) {
                    if (unfiltered[size_t(y * vs + x)].a < 0.5f)
                        continue;
                    // The blurred coverage is turned back into the red seen on white paper. Only
                    // texels on the canvas are compared, as there is no paper outside.
                    const float d = std::abs(compositeRed(blurred, vs, x, y) - (1.0f - model.at(x, y, 3)));
                    if (d > worst)
                        where = QString("at %1, %2: %3 against %4")
                                    .arg(x)
                                    .arg(y)
                                    .arg(double(compositeRed(blurred, vs, x, y)))
                                    .arg(double(1.0f - model.at(x, y, 3)));
                    worst = std::max(worst, d);
                }
            QVERIFY2(
                worst <= 2.0f / 255.0f,
                qPrintable(QString("zoom %1: worst %2 %3").arg(double(z)).arg(double(worst)).arg(where)));
        }
        // The blurred square differs from the sharp one, or the check above proves nothing.
        const std::vector<Colour> upright = frame(zoom, 0.0f);
        // At zoom 2 the square starts at 75 + (17 - 24) * 2 = 61, which is vs / 2 - 14. That texel
        // is black in the sharp frame and about half grey in the blurred one, so it shows the blur
        // most clearly.
        QVERIFY(std::abs(compositeRed(upright, vs, vs / 2 - 14, vs / 2) -
                         compositeRed(sharp, vs, vs / 2 - 14, vs / 2)) > 0.1f);

        // Turned frames against the upright one turned, sampled bilinearly, inside the canvas.
        for (float degrees : {45.0f, 90.0f}) {
            const std::vector<Colour> turned = frame(zoom, degrees);
            // The angle is negated because each texel of the turned frame is taken back to the
            // place in the upright frame that it came from.
            const double t = -degrees * M_PI / 180.0;
            float worst = 0.0f;
            for (int y = 0; y < vs; ++y)
                for (int x = 0; x < vs; ++x) {
                    const double dx = x + 0.5 - vs / 2.0, dy = y + 0.5 - vs / 2.0;
                    const double ux = std::cos(t) * dx - std::sin(t) * dy + vs / 2.0 - 0.5;
                    const double uy = std::sin(t) * dx + std::cos(t) * dy + vs / 2.0 - 0.5;
                    // Well inside the canvas in both frames.
                    const double margin = cs * zoom / 2.0 - 6.0;
                    if (std::abs(ux - vs / 2.0) > margin || std::abs(uy - vs / 2.0) > margin)
                        continue;
                    const int x0 = int(std::floor(ux)), y0 = int(std::floor(uy));
                    const float fx = float(ux - x0), fy = float(uy - y0);
                    const float top = compositeRed(upright, vs, x0, y0) * (1 - fx) +
                                      compositeRed(upright, vs, x0 + 1, y0) * fx;
                    const float bottom = compositeRed(upright, vs, x0, y0 + 1) * (1 - fx) +
                                         compositeRed(upright, vs, x0 + 1, y0 + 1) * fx;
                    worst = std::max(worst,
                                     std::abs(compositeRed(turned, vs, x, y) - (top + (bottom - top) * fy)));
                }
            // The limit is wider than for the upright frames because the interpolation of the
            // upright frame smooths it a little and adds an error of its own.
            QVERIFY2(worst <= 6.0f / 255.0f,
                     qPrintable(QString("%1 degrees: worst %2").arg(double(degrees)).arg(double(worst))));
        }
        renderer.releaseGlResources();
    }

    // What a blur spreads past the canvas edge is cleared: the workspace around the canvas
    // (and outside a round canvas's ellipse) shows no colour of the layer.
    void filtersStayOnTheCanvas_data() {
        QTest::addColumn<float>("degrees");
        QTest::addColumn<bool>("round");
        QTest::newRow("upright") << 0.0f << false;
        QTest::newRow("turned 30") << 30.0f << false;
        QTest::newRow("round") << 0.0f << true;
    }

    void filtersStayOnTheCanvas() {
        QFETCH(float, degrees);
        QFETCH(bool, round);
        GlTestContext ctx;
        VESK_RENDER_REQUIRE_GL(ctx);
        vesk::test::ScopedSettingsStore settings;
        const int cw = 40, ch = 30, vs = 90;
        Document doc(cw, ch, 64, 0, round ? CanvasShape::Round : CanvasShape::Rectangle);
        // The whole canvas is painted so that the blur has full colour to spread over each edge.
        // Sigma is 3 * 1.5 = 4.5 here, so it reaches up to 14 texels outside.
        for (int y = 0; y < ch; ++y)
            for (int x = 0; x < cw; ++x)
                doc.layers->layerAt(0)->pixels->setPixel(x, y, Colour{1.0f, 0.0f, 0.0f, 1.0f});
        LayerFilterStacks stacks;
        stacks.add(doc.layers->layerAt(0).get(), make("blur", {3.0f}));
        CanvasRenderer renderer;
        renderer.initialise();
        renderer.setLayerFilterStacks(&stacks);
        RenderTarget target(vs, vs);
        target.bind();
        FrameView view = turnedView(vs, vs, cw, ch, 1.5f, degrees, target.framebuffer());
        // turnedView does not set the shape, so the view is told here; it has to match the shape
        // the document was made with.
        view.shape = round ? CanvasShape::Round : CanvasShape::Rectangle;
        renderer.render(*doc.layers, view);
        QCOMPARE(renderer.lastFrameRoad(), FrameRoad::Composite);
        const std::vector<Colour> frame = vesk::test::readComposite(renderer, vs, vs);
        const QMatrix4x4 toCanvas = view.viewProjection.inverted();
        int outside = 0;
        for (int y = 0; y < vs; ++y)
            for (int x = 0; x < vs; ++x) {
                // readComposite gives the top row first; NDC y grows upwards.
                const QVector3D c = toCanvas.map(
                    QVector3D((x + 0.5f) / vs * 2.0f - 1.0f, 1.0f - (y + 0.5f) / vs * 2.0f, 0.0f));
                double qx = c.x(), qy = c.y();
                bool in = qx >= 0 && qy >= 0 && qx < cw && qy < ch;
                if (round) {
                    const double ex = (qx - cw / 2.0) / (cw / 2.0), ey = (qy - ch / 2.0) / (ch / 2.0);
                    in = ex * ex + ey * ey <= 1.0;
                }
                // A texel within a hair of the edge may go either way.
                const double margin = 0.05;
                const bool clearlyOut =
                    round ? !in && std::hypot((qx - cw / 2.0) / (cw / 2.0), (qy - ch / 2.0) / (ch / 2.0)) >
                                       1.0 + margin
                          : (qx < -margin || qy < -margin || qx > cw + margin || qy > ch + margin);
                if (clearlyOut) {
                    ++outside;
                    QVERIFY2(frame[size_t(y * vs + x)].a == 0.0f,
                             qPrintable(QString("texel %1, %2 (canvas %3, %4) holds alpha %5")
                                            .arg(x)
                                            .arg(y)
                                            .arg(qx)
                                            .arg(qy)
                                            .arg(double(frame[size_t(y * vs + x)].a))));
                }
            }
        // Guards the loop itself: with a wrong mapping no texel might count as outside, and the
        // alpha check would pass without having looked at any.
        QVERIFY(outside > 100);
        // The middle of the canvas is still the opaque red layer.
        const Colour middle = frame[size_t((vs / 2) * vs + vs / 2)];
        // The centre is 22.5 texels from the nearest canvas edge, farther than the 14 the blur
        // reaches, so clearing the outside must not have changed it. It also rules out an empty
        // frame, which would pass the check above.
        QVERIFY(std::abs(middle.r - 1.0f) < 1e-3f && std::abs(middle.a - 1.0f) < 1e-3f);
        renderer.releaseGlResources();
    }

    // The mapping handed to the filters: the zoom whatever the rotation, and a basis that
    // takes texel centres to their canvas points.
    void viewMapping_data() {
        QTest::addColumn<float>("zoom");
        QTest::addColumn<float>("degrees");
        QTest::newRow("zoom 1") << 1.0f << 0.0f;
        QTest::newRow("zoom 2, 45") << 2.0f << 45.0f;
        QTest::newRow("zoom 3, 90") << 3.0f << 90.0f;
        QTest::newRow("zoom 0.5, 180") << 0.5f << 180.0f;
    }

    void viewMapping() {
        QFETCH(float, zoom);
        QFETCH(float, degrees);
        const int vw = 200, vh = 120, cw = 64, ch = 48;
        // Framebuffer 0 is enough because nothing is drawn: the mapping is plain arithmetic, and
        // this test needs no GL context.
        const FrameView view = turnedView(vw, vh, cw, ch, zoom, degrees, 0);
        RendererFilterPass pass;
        pass.setViewMapping(view.viewProjection, vw, vh, float(cw), float(ch));
        QVERIFY(std::abs(pass.scale - zoom) < 1e-4f * zoom);
        QCOMPARE(pass.canvasWidth, float(cw));
        QCOMPARE(pass.canvasHeight, float(ch));
        // One texel step covers 1 / zoom canvas pixels in any rotation, so its length times the
        // zoom must be 1.
        QVERIFY(std::abs(std::hypot(pass.bX.x(), pass.bX.y()) * zoom - 1.0) < 1e-4);
        // A canvas point maps to the texel whose centre shows it.
        const QPointF canvasPoint(10.0, 7.0);
        const QVector3D ndc =
            view.viewProjection.map(QVector3D(float(canvasPoint.x()), float(canvasPoint.y()), 0.0f));
        // NDC runs from -1 to 1 over the viewport; the 0.5 is taken off because whole texel
        // numbers are centres. The inverse basis must give this texel for the canvas point, and
        // the forward basis must lead from it back to the point.
        const QPointF texel((ndc.x() + 1.0) / 2.0 * vw - 0.5, (ndc.y() + 1.0) / 2.0 * vh - 0.5);
        const QPointF d = canvasPoint - pass.origin;
        QVERIFY(std::abs(pass.iX.x() * d.x() + pass.iX.y() * d.y() - texel.x()) < 1e-2);
        QVERIFY(std::abs(pass.iY.x() * d.x() + pass.iY.y() * d.y() - texel.y()) < 1e-2);
        const QPointF back = pass.origin + texel.x() * pass.bX + texel.y() * pass.bY;
        QVERIFY(std::abs(back.x() - canvasPoint.x()) < 1e-2 && std::abs(back.y() - canvasPoint.y()) < 1e-2);

        // A view that cannot be inverted: an upright basis of 1 / scale.
        QMatrix4x4 flat;
        // Scaling by zero makes the matrix singular. The same pass is used again, so the values of
        // the view before must be replaced by the fallback: scale 1, a step of one pixel, and the
        // viewport width in place of the canvas width of 0.
        flat.scale(0.0f, 0.0f);
        pass.setViewMapping(flat, vw, vh, 0.0f, 0.0f);
        QCOMPARE(pass.scale, 1.0f);
        QCOMPARE(pass.bX, QPointF(1.0, 0.0));
        QCOMPARE(pass.canvasWidth, float(vw));
    }
};

// Supplies main with a Qt application and runs the slots. The class is declared in a source file,
// so its moc output has to be included after it.
QTEST_MAIN(TestLiveFilters)
#include "test_live_filters.moc"
