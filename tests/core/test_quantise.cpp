/*
 * Checks how colours are reduced to fewer levels, both per channel by bit count and through a
 * fixed palette grid of 65536 cells. The first slots drive the channel and settings code with
 * exact numbers; the later ones treat the palette as a table and compare its lookups with sets,
 * counts and a brute-force scan built from the same cells. Colours are compared as packed 8-bit
 * values, the form in which the cells are stored, so alpha needs checks of its own. Slots that
 * change the curve build their own palette, because the shared instance serves the other tests.
 */
#include "core/grub_palette.h"
#include "core/limited_palette.h"
#include "core/quantise_settings.h"

#include <QtTest>

#include <cmath>
#include <limits>
#include <random>
#include <set>

using namespace vesk;

namespace {

// Rounds to the nearest byte without clamping, so 0.5 gives 127.5 and then 128. Callers pass
// finite channels; a NaN here would have no defined result.
int byteOf(float x) {
    return int(std::lround(x * 255.0f));
}

// Squared distance in whole bytes, with alpha left out. The largest value is 3 * 255 * 255 =
// 195075, well inside an int.
int distance(Colour a, Colour b) {
    const int dr = byteOf(a.r) - byteOf(b.r), dg = byteOf(a.g) - byteOf(b.g), db = byteOf(a.b) - byteOf(b.b);
    return dr * dr + dg * dg + db * db;
}

// Uses the layout of the palette cells, red in bits 16 to 23 and blue lowest, so pure red is
// 0xFF0000 and results can be looked up in a set of cells. Alpha is dropped.
uint32_t packed(Colour c) {
    return (uint32_t(byteOf(c.r)) << 16) | (uint32_t(byteOf(c.g)) << 8) | uint32_t(byteOf(c.b));
}

} // namespace

class TestQuantise : public QObject {
    Q_OBJECT

private slots:
    // Below 8 bits a channel keeps the high bits of its byte, and the top bucket is lifted to full
    // 1.0. With 2 bits, 191 falls to 128, while 192 gives 1.0 and not 192 / 255.
    void channel_data() {
        QTest::addColumn<float>("x");
        QTest::addColumn<int>("bits");
        QTest::addColumn<float>("expected");
        const float nan = std::numeric_limits<float>::quiet_NaN();
        QTest::newRow("1 bit low") << 127 / 255.0f << 1 << 0.0f;
        QTest::newRow("1 bit top bucket") << 128 / 255.0f << 1 << 1.0f;
        QTest::newRow("2 bits 64") << 64 / 255.0f << 2 << 64 / 255.0f;
        QTest::newRow("2 bits 191") << 191 / 255.0f << 2 << 128 / 255.0f;
        QTest::newRow("2 bits 192 is the top") << 192 / 255.0f << 2 << 1.0f;
        // Six bits make steps of 4: 7 falls to 4 and 251 to 248, and 252 starts the top bucket.
        QTest::newRow("6 bits 7") << 7 / 255.0f << 6 << 4 / 255.0f;
        QTest::newRow("6 bits 251") << 251 / 255.0f << 6 << 248 / 255.0f;
        QTest::newRow("6 bits 252") << 252 / 255.0f << 6 << 1.0f;
        QTest::newRow("7 bits 253") << 253 / 255.0f << 7 << 252 / 255.0f;
        // From 8 bits up the float passes through without rounding to a byte, though the rows
        // below show it is still clamped to 0..1.
        QTest::newRow("8 bits unchanged") << 0.123456f << 8 << 0.123456f;
        QTest::newRow("9 bits unchanged") << 0.5f << 9 << 0.5f;
        QTest::newRow("negative") << -0.5f << 4 << 0.0f;
        QTest::newRow("above 1") << 1.5f << 4 << 1.0f;
        QTest::newRow("above 1 at 8 bits") << 1.5f << 8 << 1.0f;
        QTest::newRow("NaN") << nan << 8 << 0.0f;
        // Zero bits leave one bucket, which counts as the top one, so even 0.2 becomes 1.0.
        QTest::newRow("0 bits") << 0.2f << 0 << 1.0f;
    }

    void channel() {
        QFETCH(float, x);
        QFETCH(int, bits);
        QTEST(quantiseChannel(x, bits), "expected");
    }

    // The steps share one settings object and build on each other: the bit counts set first are
    // still in force when the mode changes, so the order matters.
    void settingsModes() {
        QuantiseSettings q;
        q.bitsR = 1;
        q.bitsG = 2;
        q.bitsB = 8;
        const Colour c{0.6f, 0.3f, 0.123f, 0.4f};
        Colour out = q.quantise(c);
        QCOMPARE(out.r, 1.0f);
        // 0.3 is about byte 76, and two bits keep 64 of it. Red at 0.6 is byte 153, in the upper
        // half, so one bit gives 1.0.
        QCOMPARE(out.g, 64 / 255.0f);
        QCOMPARE(out.b, 0.123f);
        QCOMPARE(out.a, 0.4f);
        // Palette mode without a palette reduces by bits.
        q.mode = 1;
        QCOMPARE(q.quantise(c).g, 64 / 255.0f);
        // With one, the rule picks nearest or convert.
        q.palette = &GrubPalette::instance();
        // Packing ignores alpha, which is why the alpha of the palette result is compared
        // separately below.
        QCOMPARE(packed(q.quantise(c)), packed(GrubPalette::instance().nearest(c)));
        q.engineRule = 1;
        QCOMPARE(packed(q.quantise(c)), packed(GrubPalette::instance().convert(c)));
        QCOMPARE(q.quantise(c).a, 0.4f);
        // Greyscale: a grey is taken as it is, anything else by its Rec. 709 luma.
        q.mode = 2;
        q.greyBits = 8;
        out = q.quantise(Colour{0.3f, 0.3f, 0.3f, 1.0f});
        QCOMPARE(out.r, 0.3f);
        QCOMPARE(out.b, 0.3f);
        // The weighted sum is 0.12756 + 0.21456 + 0.00888, about 0.351. At 8 grey bits it is not
        // rounded, and the channel bit counts set earlier play no part.
        QCOMPARE(q.quantise(c).g, 0.2126f * 0.6f + 0.7152f * 0.3f + 0.0722f * 0.123f);
        q.greyBits = 1;
        QCOMPARE(q.quantise(Colour{0.9f, 0.9f, 0.9f, 1.0f}).r, 1.0f);
        QCOMPARE(q.quantise(Colour{0.4f, 0.4f, 0.4f, 1.0f}).r, 0.0f);
        // The flags decide nothing here.
        q.enabled = true;
        q.show = true;
        QCOMPARE(q.quantise(Colour{0.4f, 0.4f, 0.4f, 1.0f}).r, 0.0f);
    }

    void paletteList() {
        const std::vector<const LimitedPalette*>& list = limitedPalettes();
        QCOMPARE(int(list.size()), 1);
        // Compares addresses: the list must hold the shared instance itself, not an equal copy.
        // The cast gives both sides the same pointer type, which QCOMPARE needs.
        QCOMPARE(list.front(), static_cast<const LimitedPalette*>(&GrubPalette::instance()));
        QCOMPARE(QByteArray(list.front()->id()), QByteArray("grub"));
        QCOMPARE(QByteArray(list.front()->name()), QByteArray("Grub"));
        QCOMPARE(GrubPalette::instance().gamma(), 0.95f);
    }

    void gridAndCount() {
        const GrubPalette palette(0.95f);
        const std::vector<uint32_t>& cells = palette.cells();
        // 64 hues * 8 saturations * 128 lightness steps = 65536 cells.
        QCOMPARE(int(cells.size()), 65536);
        QCOMPARE(palette.colourCount(), int(std::set<uint32_t>(cells.begin(), cells.end()).size()));
        QVERIFY(palette.colourCount() > 1000 && palette.colourCount() < 65536);
        // Lightness step 0 is black in every hue and saturation.
        for (int h = 0; h < 64; h += 9)
            for (int s = 0; s < 8; ++s)
                QCOMPARE(cells[size_t(GrubPalette::cellIndex(h, s, 0))], 0u);
        // Hue 0 at full saturation and mid lightness is a red.
        const uint32_t red = cells[size_t(GrubPalette::cellIndex(0, 7, 64))];
        QVERIFY((red >> 16) > 230 && ((red >> 8) & 0xFF) < 40 && (red & 0xFF) < 20);
    }

    // cellOf inverts the build: the colour of a cell, read back through the power table, falls
    // into that same cell, apart from a few where the 8-bit truncation tips a bin.
    void cellOfInvertsTheBuild() {
        const GrubPalette& palette = GrubPalette::instance();
        int total = 0, same = 0;
        // Covers 64 * 6 * 96 = 36864 cells. Near greys and the darkest and lightest steps are left
        // out, since their channels lie too close together for 8 bits to hold the hue.
        for (int h = 0; h < 64; ++h)
            for (int s = 2; s < 8; ++s)
                for (int l = 16; l < 112; ++l) {
                    const uint32_t cell = palette.cells()[size_t(GrubPalette::cellIndex(h, s, l))];
                    const Colour c{float(cell >> 16) / 255.0f, float((cell >> 8) & 0xFF) / 255.0f,
                                   float(cell & 0xFF) / 255.0f, 1.0f};
                    int hh, ss, ll;
                    palette.cellOf(c, hh, ss, ll);
                    ++total;
                    same += hh == h && ss == s && ll == l;
                }
        // At 98 percent, up to 737 of the 36864 cells may read back into another bin.
        QVERIFY2(same * 100 >= total * 98, qPrintable(QString("%1 of %2 read back").arg(same).arg(total)));
    }

    // nearest searches a neighbourhood that holds the colour's own cell, so it is never
    // further away than convert, and both only give palette colours.
    void nearestAndConvert() {
        const GrubPalette& palette = GrubPalette::instance();
        const std::set<uint32_t> colours(palette.cells().begin(), palette.cells().end());
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        for (int i = 0; i < 2000; ++i) {
            const Colour c{unit(rng), unit(rng), unit(rng), unit(rng)};
            const Colour n = palette.nearest(c);
            const Colour v = palette.convert(c);
            QVERIFY(colours.count(packed(n)));
            QVERIFY(colours.count(packed(v)));
            QVERIFY(distance(c, n) <= distance(c, v));
            QCOMPARE(n.a, c.a);
            QCOMPARE(v.a, c.a);
        }
        // Out-of-range and NaN channels are clamped into the cell search.
        const float nan = std::numeric_limits<float>::quiet_NaN();
        // NaN and -3 both count as 0, so the whole colour is black.
        QCOMPARE(packed(palette.convert(Colour{nan, -3.0f, 0.0f, 1.0f})), 0u);
        QVERIFY(colours.count(packed(palette.nearest(Colour{7.0f, nan, 2.0f, 1.0f}))));
    }

    // The same 7 x 7 x 7 neighbourhood scanned plainly: hue wrapping, saturation and lightness
    // clamped, the first strictly smaller distance winning.
    void nearestEqualsNeighbourhoodScan() {
        const GrubPalette& palette = GrubPalette::instance();
        // The negated test catches NaN as well as zero and negatives, because any comparison with
        // NaN is false.
        const auto to8 = [](float x) {
            return !(x > 0.0f) ? 0 : x >= 1.0f ? 255 : int(std::lround(x * 255.0f));
        };
        std::mt19937 rng(9);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        bool wrapped = false;
        for (int i = 0; i < 3000; ++i) {
            Colour c{unit(rng), unit(rng), unit(rng), 0.7f};
            if (i % 5 == 0)
                c = Colour{0.9f + 0.1f * unit(rng), 0.05f * unit(rng), 0.1f * unit(rng), 0.7f}; // reds: hue 0
            int h, s, l;
            palette.cellOf(c, h, s, l);
            const int r = to8(c.r), g = to8(c.g), b = to8(c.b);
            uint32_t best = 0;
            int64_t bestDistance = std::numeric_limits<int64_t>::max();
            for (int dh = -3; dh <= 3; ++dh)
                for (int ds = -3; ds <= 3; ++ds)
                    for (int dl = -3; dl <= 3; ++dl) {
                        // The remainder of a negative number is negative in C++, hence the added
                        // 64: hue 0 with dh -3 gives -3, then 61.
                        const int hh = ((h + dh) % 64 + 64) % 64;
                        wrapped |= h == 0 && hh >= 61;
                        // Clamping visits edge cells more than once, which is harmless since a
                        // repeat is never strictly nearer.
                        const uint32_t cell = palette.cells()[size_t(GrubPalette::cellIndex(
                            hh, std::clamp(s + ds, 0, 7), std::clamp(l + dl, 0, 127)))];
                        const int64_t er = r - int(cell >> 16), eg = g - int((cell >> 8) & 0xFF),
                                      eb = b - int(cell & 0xFF);
                        const int64_t d = er * er + eg * eg + eb * eb;
                        // Equal distances keep the earlier cell, so the loop order of hue,
                        // saturation, lightness decides ties and has to agree with the search in
                        // nearest.
                        if (d < bestDistance) {
                            bestDistance = d;
                            best = cell;
                        }
                    }
            const Colour n = palette.nearest(c);
            QCOMPARE(packed(n), best);
            QCOMPARE(n.a, 0.7f);
        }
        // Proves that the samples reached the wrap from hue 0 to 61..63; without the reds above,
        // that path could go untested unnoticed.
        QVERIFY(wrapped);
    }

    void greyscaleOfPureRed() {
        QuantiseSettings q;
        q.mode = 2;
        q.greyBits = 8;
        const Colour out = q.quantise(Colour{1, 0, 0, 0.25f});
        QCOMPARE(out.r, quantiseChannel(0.2126f, 8));
        QCOMPARE(out.g, out.r);
        QCOMPARE(out.a, 0.25f);
    }

    void distinctStepsCountsTheColumn() {
        const GrubPalette& palette = GrubPalette::instance();
        const Colour c{0.2f, 0.6f, 0.3f, 1};
        int h, s, l;
        palette.cellOf(c, h, s, l);
        // The 128 lightness steps of one hue and saturation lie next to each other in the table,
        // so one range covers the column.
        const std::set<uint32_t> column(palette.cells().begin() + GrubPalette::cellIndex(h, s, 0),
                                        palette.cells().begin() + GrubPalette::cellIndex(h, s, 0) + 128);
        // Lightness only rises along a column, so runs never come back.
        QCOMPARE(palette.distinctSteps(c), int(column.size()));
        QVERIFY(palette.distinctSteps(Colour{0.5f, 0.5f, 0.5f, 1}) >= 1);
    }

    void gammaRebuilds() {
        GrubPalette palette(0.95f);
        // A copy, not a reference, since the rebuild below changes the cells in place.
        const std::vector<uint32_t> before = palette.cells();
        const uint32_t revision = palette.revision();
        // Neither the current value nor NaN may cause a rebuild, so the revision stays put.
        palette.setGamma(0.95f);
        palette.setGamma(std::numeric_limits<float>::quiet_NaN());
        QCOMPARE(palette.revision(), revision);
        palette.setGamma(0.1f);
        QCOMPARE(palette.gamma(), 0.5f);
        QCOMPARE(palette.revision(), revision + 1);
        QVERIFY(palette.cells() != before);
        // A lower curve lifts the shades: mid grey gets lighter.
        const uint32_t grey = palette.cells()[size_t(GrubPalette::cellIndex(0, 0, 64))];
        QVERIFY((grey & 0xFF) > (before[size_t(GrubPalette::cellIndex(0, 0, 64))] & 0xFF));
        // 0.3 clamps to 0.5, the current curve: no rebuild; 0.4 too.
        palette.setGamma(0.3f);
        palette.setGamma(0.4f);
        QCOMPARE(palette.revision(), revision + 1);
        palette.setGamma(0.6f);
        QCOMPARE(palette.revision(), revision + 2);
        // The curve is held to 0.5..1.0, so 3.0 ends at 1.0 just as 0.1 ended at 0.5.
        palette.setGamma(3.0f);
        QCOMPARE(palette.gamma(), 1.0f);
        // A copy is its own palette.
        GrubPalette copy = palette;
        copy.setGamma(0.95f);
        QCOMPARE(copy.cells(), before);
        QCOMPARE(palette.gamma(), 1.0f);
    }
};

QTEST_MAIN(TestQuantise)
#include "test_quantise.moc"
