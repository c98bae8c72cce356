// The texture editor's model without widgets: the composition of the live values and the byte
// budget of its undo stacks. Shifts are checked pixel by pixel against the input; the order of
// the steps against the image operations chained by hand, in that order and in a wrong one.
#include "brush/texture_compose.h"
#include "brush/texture_image_ops.h"

#include <QtTest>

#include <array>
#include <functional>
#include <random>

using namespace vesk;

namespace {

using Px = std::array<int, 4>;

Px at(const QImage& image, int x, int y) {
    const uint8_t* p = image.constScanLine(y) + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

// Every column different in red and green, so any misplaced column shows.
QImage columns(int w, int h) {
    QImage image(w, h, QImage::Format_RGBA8888);
    for (int y = 0; y < h; ++y) {
        uint8_t* row = image.scanLine(y);
        for (int x = 0; x < w; ++x) {
            row[x * 4 + 0] = uint8_t(x % 256);
            row[x * 4 + 1] = uint8_t(x / 256);
            row[x * 4 + 2] = uint8_t(y % 256);
            row[x * 4 + 3] = 255;
        }
    }
    return image;
}

// Random colours with alpha around half, so mattes and blends have something to do.
QImage halfTransparentNoise(int w, int h, unsigned seed) {
    std::mt19937 rng(seed);
    QImage image(w, h, QImage::Format_RGBA8888);
    for (int y = 0; y < h; ++y) {
        uint8_t* row = image.scanLine(y);
        for (int x = 0; x < w; ++x) {
            for (int c = 0; c < 3; ++c)
                row[x * 4 + c] = uint8_t(rng() % 256);
            row[x * 4 + 3] = uint8_t(64 + rng() % 128);
        }
    }
    return image;
}

using Chain = std::function<QImage(const QImage&)>;

} // namespace

Q_DECLARE_METATYPE(TextureLiveValues)
Q_DECLARE_METATYPE(Chain)

class TestTextureCompose : public QObject {
    Q_OBJECT

private slots:
    void offsetIsAShareOfTheImageGiven_data();
    void offsetIsAShareOfTheImageGiven();
    void stepsApplyInTheirOrder_data();
    void stepsApplyInTheirOrder();
    void neutralValuesLeaveTheImage_data();
    void neutralValuesLeaveTheImage();
    void undoBudget_data();
    void undoBudget();
};

void TestTextureCompose::offsetIsAShareOfTheImageGiven_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("offsetX");
    QTest::addColumn<int>("offsetY");
    QTest::addColumn<int>("dx");
    QTest::addColumn<int>("dy");
    QTest::newRow("half of a 512 texture") << 512 << 4 << 50 << 0 << 256 << 0;
    QTest::newRow("half of the 768 preview of a 2048 texture") << 768 << 4 << 50 << 0 << 384 << 0;
    QTest::newRow("Y as a share of the height") << 8 << 40 << 0 << 25 << 0 << 10;
    // 1.5 pixels rounds away from zero, 0.5 too: not to the even neighbour, not down.
    QTest::newRow("halves round away from zero") << 3 << 5 << 50 << 10 << 2 << 1;
    QTest::newRow("a whole width is no move") << 64 << 4 << 100 << 0 << 0 << 0;
}

void TestTextureCompose::offsetIsAShareOfTheImageGiven() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, offsetX);
    QFETCH(int, offsetY);
    QFETCH(int, dx);
    QFETCH(int, dy);
    // Rows numbered in blue, columns in red and green: a shift in either direction shows.
    const QImage image = columns(width, height);
    TextureLiveValues values;
    values.offsetX = offsetX;
    values.offsetY = offsetY;
    const QImage out = composeTexture(image, values);
    QCOMPARE(out.size(), image.size());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int sx = ((x - dx) % width + width) % width;
            const int sy = ((y - dy) % height + height) % height;
            if (at(out, x, y) != at(image, sx, sy))
                QFAIL(qPrintable(
                    QStringLiteral("pixel (%1, %2) is not source (%3, %4)").arg(x).arg(y).arg(sx).arg(sy)));
        }
}

void TestTextureCompose::stepsApplyInTheirOrder_data() {
    QTest::addColumn<TextureLiveValues>("values");
    QTest::addColumn<Chain>("expected");
    QTest::addColumn<Chain>("wrong");

    TextureLiveValues offsetScale;
    offsetScale.offsetX = 25;
    offsetScale.scalePercent = 200;
    QTest::newRow("offset before scale")
        << offsetScale << Chain([](const QImage& i) { return scaleWrap(offsetWrap(i, 16, 0), 2.0); })
        << Chain([](const QImage& i) { return offsetWrap(scaleWrap(i, 2.0), 16, 0); });

    TextureLiveValues scaleSeam;
    scaleSeam.scalePercent = 150;
    scaleSeam.seamBand = 40;
    QTest::newRow("scale before the seam blend") << scaleSeam << Chain([](const QImage& i) {
        return makeSeamlessBlend(scaleWrap(i, 1.5), 0.4f, false);
    }) << Chain([](const QImage& i) { return scaleWrap(makeSeamlessBlend(i, 0.4f, false), 1.5); });

    TextureLiveValues seamMatte;
    seamMatte.seamBand = 60;
    seamMatte.transparencyOnly = true;
    seamMatte.matteMode = 1;
    seamMatte.matteColour = QColor(20, 200, 90);
    QTest::newRow("seam blend before the matte") << seamMatte << Chain([](const QImage& i) {
        return flattenOntoMatte(makeSeamlessBlend(i, 0.6f, true), QColor(20, 200, 90));
    }) << Chain([](const QImage& i) {
        return makeSeamlessBlend(flattenOntoMatte(i, QColor(20, 200, 90)), 0.6f, true);
    });

    TextureLiveValues matteTone;
    matteTone.matteMode = 1;
    matteTone.matteColour = QColor(0, 0, 0);
    matteTone.brightness = 30;
    matteTone.contrast = -20;
    QTest::newRow("matte before the tone") << matteTone << Chain([](const QImage& i) {
        return applyBasicAdjustments(flattenOntoMatte(i, Qt::black), 0.3f, -0.2f, false, false, false,
                                     Qt::black);
    }) << Chain([](const QImage& i) {
        return flattenOntoMatte(applyBasicAdjustments(i, 0.3f, -0.2f, false, false, false, Qt::black),
                                Qt::black);
    });

    // Greyscale lays the colour over the matte colour even without a matte step.
    TextureLiveValues greyscale;
    greyscale.greyscale = true;
    greyscale.invertColours = true;
    greyscale.matteColour = QColor(128, 0, 255);
    QTest::newRow("greyscale over the matte colour") << greyscale << Chain([](const QImage& i) {
        return applyBasicAdjustments(i, 0.0f, 0.0f, true, false, true, QColor(128, 0, 255));
    }) << Chain([](const QImage& i) {
        return applyBasicAdjustments(i, 0.0f, 0.0f, true, false, true, QColor(255, 255, 255));
    });
}

void TestTextureCompose::stepsApplyInTheirOrder() {
    QFETCH(TextureLiveValues, values);
    QFETCH(Chain, expected);
    QFETCH(Chain, wrong);
    const QImage image = halfTransparentNoise(64, 48, 7);
    const QImage want = expected(image);
    // The row must tell the right chain from the wrong one, or it proves nothing.
    QVERIFY(want != wrong(image));
    QCOMPARE(composeTexture(image, values), want);
}

void TestTextureCompose::neutralValuesLeaveTheImage_data() {
    QTest::addColumn<TextureLiveValues>("values");
    QTest::newRow("all neutral") << TextureLiveValues{};
    // A band of 0 must not reach the blend, which would treat it as its smallest band.
    TextureLiveValues band;
    band.seamBand = 0;
    band.transparencyOnly = true;
    QTest::newRow("no band, transparency only on") << band;
    TextureLiveValues matte;
    matte.matteMode = 0;
    matte.matteColour = QColor(0, 0, 0);
    QTest::newRow("a matte colour without the matte") << matte;
}

void TestTextureCompose::neutralValuesLeaveTheImage() {
    QFETCH(TextureLiveValues, values);
    const QImage image = halfTransparentNoise(40, 30, 11);
    QCOMPARE(composeTexture(image, values), image);
}

void TestTextureCompose::undoBudget_data() {
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("undoEntries");
    QTest::addColumn<int>("redoEntries");
    QTest::addColumn<qint64>("budget");
    QTest::addColumn<QList<int>>("undoKept");
    QTest::addColumn<QList<int>>("redoKept");
    // Entries are numbered 1.. across undo then redo; the numbers that stay are listed.
    // Four of 67108864 bytes make exactly the budget, which is not above it.
    QTest::newRow("five 4096 entries keep the last four")
        << 4096 << 5 << 0 << kTextureUndoBudget << QList<int>{2, 3, 4, 5} << QList<int>{};
    QTest::newRow("the newest entry stays alone above the budget")
        << 64 << 1 << 0 << qint64(1000) << QList<int>{1} << QList<int>{};
    QTest::newRow("undo down to one, then redo from the front")
        << 64 << 3 << 3 << qint64(3 * 64 * 64 * 4) << QList<int>{3} << QList<int>{5, 6};
    QTest::newRow("within the budget nothing goes")
        << 64 << 2 << 2 << qint64(4 * 64 * 64 * 4) << QList<int>{1, 2} << QList<int>{3, 4};
}

void TestTextureCompose::undoBudget() {
    QFETCH(int, side);
    QFETCH(int, undoEntries);
    QFETCH(int, redoEntries);
    QFETCH(qint64, budget);
    QFETCH(QList<int>, undoKept);
    QFETCH(QList<int>, redoKept);
    // One image shared by every entry: sizeInBytes counts each entry, memory holds one copy.
    QImage image(side, side, QImage::Format_RGBA8888);
    image.fill(Qt::red);
    std::vector<TextureEditState> undo, redo;
    for (int i = 1; i <= undoEntries + redoEntries; ++i) {
        TextureEditState entry;
        entry.image = image;
        entry.brightness = i;
        (i <= undoEntries ? undo : redo).push_back(entry);
    }
    trimTextureUndo(undo, redo, budget);
    auto numbers = [](const std::vector<TextureEditState>& stack) {
        QList<int> out;
        for (const TextureEditState& entry : stack)
            out << entry.brightness;
        return out;
    };
    QCOMPARE(numbers(undo), undoKept);
    QCOMPARE(numbers(redo), redoKept);
}

QTEST_GUILESS_MAIN(TestTextureCompose)
#include "test_texture_compose.moc"
