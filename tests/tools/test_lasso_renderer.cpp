/*
 * Renders whole lasso thumbnails and checks the returned RGBA bytes for size, colour, coverage and
 * repeatability. render() fixes the colours and the image size, so most tests differ just in the
 * settings and textures they pass; the refusals call the renderer directly with odd sizes. Most
 * expectations are relative, one render against another, so that a fallback must match the plain
 * look byte for byte. The golden test instead turns the bytes into an image and compares it with a
 * stored file, which it can also write.
 */
#include "tools/lasso_paint_renderer.h"

#include "brush/texture_asset.h"
#include "support/image_compare.h"
#include "tools/lasso_paint_geometry.h"

#include <QDir>
#include <QtTest>

#include <cmath>
#include <memory>

using namespace vesk;

namespace {

constexpr int kW = 208;
constexpr int kH = 124;
// The two colours must differ clearly in green: pressureToBackground divides by that difference,
// which is 0.451 - 0.925 = -0.474.
const Colour kForeground{0.729f, 0.451f, 0.224f, 1.0f};
const Colour kBackground{0.957f, 0.925f, 0.886f, 1.0f};

// Expects tightly packed rows of w * 4 bytes, at least h of them. Rows are copied one by one
// because the image decides its own stride.
QImage toImage(const std::vector<uint8_t>& bytes, int w, int h) {
    QImage image(w, h, QImage::Format_RGBA8888);
    for (int y = 0; y < h; ++y)
        std::memcpy(image.scanLine(y), bytes.data() + size_t(y) * w * 4, size_t(w) * 4);
    return image;
}

// A small coloured, half-transparent pattern: diagonal stripes over a soft checker.
std::shared_ptr<TextureAsset> stripes() {
    QImage image(32, 32, QImage::Format_RGBA8888);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // The bands are 4 px wide and repeat every 8, the checker repeats every 16, and both
            // divide 32, so the pattern tiles without a seam. At (3, 2) the sum 5 gives band 1,
            // which is the opaque yellow; the checker changes only the alpha of the blue bands.
            const bool stripe = ((x + y) / 4) % 2 == 0;
            const bool check = ((x / 8) + (y / 8)) % 2 == 0;
            image.setPixelColor(x, y,
                                stripe ? QColor(40, 90, 200, check ? 255 : 160) : QColor(240, 220, 90, 255));
        }
    return makeTextureAsset(image, true);
}

std::vector<uint8_t> render(const LassoPaintSettings& s, const LassoTextures& t = {}) {
    return renderLassoPaint(s, t, kForeground, kBackground, kW, kH);
}

// Counts pixels with any alpha at all, faint edge pixels included. The index starts at 3 because
// alpha is the fourth byte of each pixel.
int paintedPixels(const std::vector<uint8_t>& bytes) {
    int n = 0;
    for (size_t i = 3; i < bytes.size(); i += 4)
        n += bytes[i] != 0;
    return n;
}

} // namespace

class TestLassoRenderer : public QObject {
    Q_OBJECT
private slots:
    void sizesAndRefusals() {
        // A width or height of 0 gives an empty vector, which a caller can tell from a valid but
        // transparent image of full size.
        QVERIFY(renderLassoPaint({}, {}, kForeground, kBackground, 0, 124).empty());
        QVERIFY(renderLassoPaint({}, {}, kForeground, kBackground, 208, 0).empty());
        const std::vector<uint8_t> flat = render({});
        QCOMPARE(flat.size(), size_t(kW * kH * 4));
        QVERIFY(paintedPixels(flat) > kW * kH / 3);
        // The pixels outside the working rectangle stay 0, 0, 0, 0.
        QCOMPARE(flat[0] + flat[1] + flat[2] + flat[3], 0);

        LassoPaintSettings off;
        // With neither fill nor stroke the result keeps its full size and each byte is 0, unlike
        // the refusals above.
        off.fillShape = false;
        off.strokeShape = false;
        const std::vector<uint8_t> none = render(off);
        QCOMPARE(none.size(), size_t(kW * kH * 4));
        QVERIFY(std::all_of(none.begin(), none.end(), [](uint8_t b) { return b == 0; }));
        // A tiny image has no room for the shape's margins: transparent, never a crash.
        const std::vector<uint8_t> tiny = renderLassoPaint({}, {}, kForeground, kBackground, 3, 2);
        QCOMPARE(tiny.size(), size_t(3 * 2 * 4));
    }

    void flatFillIsForegroundWithCoverageAlpha() {
        LassoPaintSettings s;
        s.pressure = 0;
        Colour translucent = kForeground;
        translucent.a = 0.3f;
        const std::vector<uint8_t> a = renderLassoPaint(s, {}, kForeground, kBackground, kW, kH);
        const std::vector<uint8_t> b = renderLassoPaint(s, {}, translucent, kBackground, kW, kH);
        QCOMPARE(a, b); // the colour's own alpha never enters the result
        // The packed colour holds red in its lowest byte. The colour bytes are not multiplied by
        // alpha, so a half-covered edge pixel carries the full foreground colour too and differs
        // only in its alpha.
        const uint32_t fg = kForeground.toRgba8();
        for (size_t i = 0; i < a.size(); i += 4) {
            if (a[i + 3] == 0)
                continue;
            QCOMPARE(a[i], uint8_t(fg & 0xff));
            QCOMPARE(a[i + 1], uint8_t((fg >> 8) & 0xff));
            QCOMPARE(a[i + 2], uint8_t((fg >> 16) & 0xff));
        }
        // Deep inside the shape the coverage is full.
        QCOMPARE(int(a[(size_t(60) * kW + 100) * 4 + 3]), 255);
    }

    // A texture fill without a texture, or with an asset that holds no pixels, must look exactly
    // like the flat fill. The renderer works from the pointers in LassoTextures, not from the
    // uuid.
    void missingTexturesFallBack() {
        LassoPaintSettings flat;
        LassoPaintSettings textured;
        textured.fill = 1;
        textured.textureUuid = "gone";
        const TextureAsset empty;
        QCOMPARE(render(textured), render(flat));
        QCOMPARE(render(textured, {&empty, nullptr}), render(flat));

        LassoPaintSettings noise;
        noise.fill = 2;
        // Fan sources 1 and 2 take their strands from a texture; without one they fall back to the
        // look of the default source.
        for (uint8_t source : {uint8_t(1), uint8_t(2)}) {
            LassoPaintSettings fan = noise;
            fan.fanSource = source;
            QCOMPARE(render(fan), render(noise));
        }
        // LassoTextures takes raw pointers, so this shared pointer has to live as long as the
        // renders that use it.
        const auto tex = stripes();
        LassoPaintSettings slice = noise;
        slice.fanSource = 1;
        // Shows that the equalities above come from the fallback and not from fanSource being
        // ignored. The next check does the same for the texture fill, with the uuid cleared.
        QVERIFY(render(slice, {tex.get(), nullptr}) != render(noise));
        textured.textureUuid.clear();
        QVERIFY(render(textured, {tex.get(), nullptr}) != render(flat));
    }

    // Turns on several effects at once, random rotation among them, so that anything carried over
    // from one call to the next would change the bytes.
    void repeatedCallsAreIdentical() {
        const auto tex = stripes();
        LassoPaintSettings s;
        s.fill = 2;
        s.fanSource = 2;
        s.fade = 0.4f;
        s.bevel = 0.6f;
        s.fillHue = 20.0f;
        s.textureRandomRotate = true;
        const std::vector<uint8_t> first = render(s, {tex.get(), tex.get()});
        for (int k = 0; k < 3; ++k)
            QCOMPARE(render(s, {tex.get(), tex.get()}), first);
    }

    // Pressure toward the background colour: near the foreground where the stroke starts (full
    // pressure, lower left), toward the background at its end, never past pressureFloor's mix.
    void pressureToBackground() {
        LassoPaintSettings s;
        s.pressure = 3;
        const std::vector<uint8_t> img = render(s);
        // Solves colour = background + t * (foreground - background) for t from the green byte:
        // 115 gives about 1, and 206 gives about 0.247.
        auto mixAt = [&](size_t i) {
            return (img[i + 1] / 255.0 - kBackground.g) / (kForeground.g - kBackground.g);
        };
        for (size_t i = 0; i < img.size(); i += 4) {
            if (img[i + 3] == 0)
                continue;
            const double t = mixAt(i);
            // The lower bound is the default pressureFloor of 0.25. One step of the green byte
            // moves t by about 0.008, so the margin of 0.01 covers rounding.
            QVERIFY2(t > 0.25 - 0.01 && t < 1.0 + 0.01, qPrintable(QString::number(t)));
        }
        const std::vector<Point2D> pts = lassoPaint::previewStroke(kW, kH);
        // The offsets move from an end point of the stroke to a pixel inside the shape.
        const auto pixel = [&](Point2D p, float dx, float dy) {
            return (size_t(p.y + dy) * kW + size_t(p.x + dx)) * 4;
        };
        const size_t start = pixel(pts.front(), 4, -6);
        const size_t end = pixel(pts.back(), -6, -4);
        // Needed before the mixes are read: an unpainted pixel is all 0, and its green would give
        // t = 0.925 / 0.474, about 1.95, which would pass the check at the start.
        QVERIFY(img[start + 3] > 0 && img[end + 3] > 0);
        QVERIFY2(mixAt(start) > 0.9, qPrintable(QString::number(mixAt(start))));
        QVERIFY2(mixAt(end) < 0.5, qPrintable(QString::number(mixAt(end))));
    }

    // Thumbnails of representative settings against stored images. Set VESK_WRITE_LASSO_FIXTURES
    // to write them afresh after a deliberate change of the look.
    void goldenThumbnails_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("flat") << "flat";
        QTest::newRow("stroke") << "stroke";
        QTest::newRow("texture") << "texture";
        QTest::newRow("fan") << "fan";
        QTest::newRow("bevel") << "bevel";
        // The value column, not the row's label, selects the settings below and names the stored
        // file. "flat" has no branch of its own and runs with the defaults.
        QTest::newRow("pressure 3") << "pressure_bg";
    }
    void goldenThumbnails() {
        QFETCH(QString, name);
        const auto tex = stripes();
        LassoPaintSettings s;
        LassoTextures textures;
        if (name == "stroke") {
            s.fillShape = false;
            s.strokeShape = true;
            s.strokeWidth = 6.0f;
        } else if (name == "texture") {
            s.fill = 1;
            s.fade = 0.3f;
            s.textureAlpha = 2;
            s.textureAlphaAmount = 0.5f;
            textures.fill = tex.get();
        } else if (name == "fan") {
            s.fill = 2;
            s.fanPivot = 1;
        } else if (name == "bevel") {
            s.bevel = 0.8f;
            s.bevelSize = 0.5f;
            s.fillShapeHue = 25.0f;
            s.fillShade = 0.3f;
            s.fillPatch = 20.0f;
        } else if (name == "pressure_bg") {
            s.pressure = 3;
            s.strokeShape = true;
            s.strokeWidth = 4.0f;
        }
        const QImage actual = toImage(render(s, textures), kW, kH);
        const QString path = QStringLiteral(VESK_LASSO_FIXTURES "/lasso_%1.png").arg(name);
        // When writing, the image is saved first and then compared with the file just written, so
        // such a run says nothing about the former look.
        if (qEnvironmentVariableIsSet("VESK_WRITE_LASSO_FIXTURES")) {
            QDir().mkpath(QStringLiteral(VESK_LASSO_FIXTURES));
            QVERIFY(actual.save(path));
        }
        VESK_COMPARE_IMAGES(actual, QImage(path), 1, 0, QStringLiteral("lasso_%1").arg(name));
    }
};

QTEST_MAIN(TestLassoRenderer)
#include "test_lasso_renderer.moc"
