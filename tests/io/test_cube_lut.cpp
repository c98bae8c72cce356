// The ".cube" reader: generated files of every accepted shape, a table of bad files each
// refused with its message and the target untouched, and Debian's ffmpeg (its lut3d filter,
// trilinear) as the outside oracle for applying the tables.
#include "document/layers/baked_adjustment.h"
#include "io/cube_lut.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <functional>
#include <random>

using namespace vesk;

namespace {

using Mapping = std::function<void(float r, float g, float b, float out[3])>;

// Trilinear interpolation reproduces this mapping exactly up to rounding, so a table made from it
// should return each colour unchanged at any size.
void identityMap(float r, float g, float b, float out[3]) {
    out[0] = r;
    out[1] = g;
    out[2] = b;
}

// A smooth grade with mixing between channels, for the oracle.
void gradeMap(float r, float g, float b, float out[3]) {
    // For inputs from 0 to 1 all three results stay within 0 to 1: red peaks at 0.8 + 0.2, and
    // blue bottoms out at 1 - 0.7 - 0.2 = 0.1. Clamping therefore plays no part in the comparison
    // with ffmpeg.
    out[0] = std::pow(r, 1.6f) * 0.8f + 0.2f * g;
    out[1] = std::sqrt(g) * 0.9f + 0.1f * b;
    out[2] = 1.0f - 0.7f * b - 0.2f * r * g;
}

// `n` must be at least 2, because lattice positions are divided by n - 1. A different `header`
// replaces the title line and must end with a newline.
QByteArray cubeText(int n, const Mapping& map, const QByteArray& header = "TITLE \"generated\"\n") {
    QByteArray text = header;
    text += "LUT_3D_SIZE " + QByteArray::number(n) + "\nDOMAIN_MIN 0 0 0\nDOMAIN_MAX 1 1 1\n";
    // Red changes fastest and blue slowest, the row order of the format; swapping the loops would
    // exchange the channels' axes.
    for (int b = 0; b < n; ++b)
        for (int g = 0; g < n; ++g)
            for (int r = 0; r < n; ++r) {
                float o[3];
                // Index 0 maps to 0 and index n - 1 to exactly 1, so the lattice reaches both ends
                // of the domain. For n = 3 the positions are 0, 0.5 and 1.
                map(float(r) / float(n - 1), float(g) / float(n - 1), float(b) / float(n - 1), o);
                // Six decimals keep the rounding below 1e-6, well inside the 1e-5 the identity
                // test allows. QByteArray::number writes a point as decimal separator whatever the
                // locale.
                text += QByteArray::number(o[0], 'f', 6) + ' ' + QByteArray::number(o[1], 'f', 6) + ' ' +
                        QByteArray::number(o[2], 'f', 6) + '\n';
            }
    return text;
}

// A complete table of size 3, with 3 x 3 x 3 x 3 = 81 values, and a name, so a change to any part
// of the target shows in a comparison.
Lut3D sentinel() {
    Lut3D lut;
    lut.size = 3;
    lut.data.assign(81, 0.125f);
    lut.name = "kept";
    return lut;
}

// Data rows that parse but are all alike, for tests where only their number counts.
QByteArray rows(int count) {
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += "0.1 0.2 0.3\n";
    return text;
}

} // namespace

class TestCubeLut : public QObject {
    Q_OBJECT

private slots:
    void identityTables_data() {
        QTest::addColumn<int>("n");
        // 2 is the smallest size with two distinct lattice ends; size 1 is among the refused
        // files.
        for (int n : {2, 17, 33, 65})
            QTest::newRow(qPrintable(QString::number(n))) << n;
    }
    void identityTables() {
        QFETCH(int, n);
        Lut3D lut;
        // Set before parsing, to show that a successful parse fills the table around an existing
        // name.
        lut.name = "mine";
        QString error;
        QVERIFY2(parseCubeLut(cubeText(n, identityMap), lut, error), qPrintable(error));
        QCOMPARE(lut.size, n);
        QVERIFY(lut.isValid());
        QCOMPARE(lut.name, std::string("mine")); // the reader leaves the name alone
        ColourLookupData d{std::make_shared<Lut3D>(lut), 1.0f};
        // Seeded from the table size, so a failing row fails with the same colours when run again.
        std::mt19937 rng(n);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        for (int i = 0; i < 200; ++i) {
            // Braced initialisers are evaluated left to right, so the three draws go to red, green
            // and blue in a fixed order.
            const Colour c{unit(rng), unit(rng), unit(rng), 0.5f};
            const Colour out = applyLut3D(c, d);
            QVERIFY(std::fabs(out.r - c.r) < 1e-5f && std::fabs(out.g - c.g) < 1e-5f &&
                    std::fabs(out.b - c.b) < 1e-5f);
            // Compared exactly: the lookup must pass alpha through, not interpolate or recompute
            // it.
            QCOMPARE(out.a, 0.5f);
        }
    }

    void acceptedShapes() {
        QString error;
        // A channel swap with lower-case keywords, comments, indents, blank lines and CR LF.
        QByteArray swap = cubeText(2, [](float r, float g, float b, float o[3]) {
            o[0] = b;
            o[1] = g;
            o[2] = r;
        });
        // Each keyword is replaced as a whole, so the number after it stays and the table is still
        // complete.
        swap.replace("LUT_3D_SIZE", "\t  lut_3d_size");
        swap.replace("DOMAIN_MIN", "# a comment\n\n   domain_min");
        // Has to be the last replacement: it must also turn the newlines added with the comment
        // and the blank line into CR LF.
        swap.replace("\n", "\r\n");
        Lut3D lut;
        QVERIFY2(parseCubeLut(swap, lut, error), qPrintable(error));
        QCOMPARE(lut.size, 2);
        QCOMPARE(lut.data[0], 0.0f);
        QCOMPARE(lut.data[3], 0.0f); // lattice (1, 0, 0): red goes to blue
        QCOMPARE(lut.data[5], 1.0f);
        // Colour (0.9, 0.5, 0.1) comes back as (0.1, 0.5, 0.9); green is the same under a red and
        // blue swap, so it is not checked.
        const Colour out = applyLut3D(Colour{0.9f, 0.5f, 0.1f, 1.0f}, {std::make_shared<Lut3D>(lut), 1.0f});
        QVERIFY(std::fabs(out.r - 0.1f) < 1e-5f && std::fabs(out.b - 0.9f) < 1e-5f);

        // A 1-D table expands to the 3-D table of its size.
        Lut3D oneD;
        QVERIFY(parseCubeLut("LUT_1D_SIZE 2\n0 0 0\n1 1 1\n", oneD, error));
        Lut3D identity;
        QVERIFY(parseCubeLut(cubeText(2, identityMap), identity, error));
        QCOMPARE(oneD.size, 2);
        // Exact equality holds because both texts spell only 0 and 1, which floats represent
        // without error.
        QCOMPARE(oneD.data, identity.data);
        Lut3D curve;
        // Three different columns, so a reader that used one column for all channels would be
        // caught.
        QVERIFY(parseCubeLut("LUT_1D_SIZE 3\n0 0.1 0.2\n0.5 0.6 0.7\n1 0.9 0.8\n", curve, error));
        QCOMPARE(curve.size, 3);
        // Lattice (2, 0, 1): red of row 2, green of row 0, blue of row 1.
        const size_t at = 3 * ((1 * 3 + 0) * 3 + 2);
        // The index is ((1 x 3 + 0) x 3 + 2) x 3 = 33: blue is the slowest axis, red the fastest,
        // with three floats to a point.
        QCOMPARE(curve.data[at], 1.0f);
        QCOMPARE(curve.data[at + 1], 0.1f);
        QCOMPARE(curve.data[at + 2], 0.7f);

        // Rows with more numbers give their first three; a 3-D size wins over a 1-D size;
        // values beyond the table are ignored and values are not clamped.
        Lut3D both;
        // Size 2 needs 8 rows. The first row gives 1.5, -0.25 and 2 and drops the 9, the
        // two-number row is passed over, seven of the following rows complete the table and the
        // eighth is left over.
        QVERIFY(parseCubeLut("LUT_1D_SIZE 4\nLUT_3D_SIZE 2\n1.5 -0.25 +2 9\n0 0\n" + rows(8), both, error));
        QCOMPARE(both.size, 2);
        // 2 x 2 x 2 points of three values: 24, so neither the 1-D size of 4 nor the spare row has
        // enlarged the table.
        QCOMPARE(both.data.size(), size_t(24));
        QCOMPARE(both.data[0], 1.5f);
        QCOMPARE(both.data[1], -0.25f);
        QCOMPARE(both.data[2], 2.0f);
        QCOMPARE(both.data[3], 0.1f); // the two-number row was skipped
    }

    void badFilesAreRefused_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("message");
        const QString size = QStringLiteral("cube: LUT size is larger than 256 per axis");
        const QString few3 = QStringLiteral("cube: fewer data rows than LUT_3D_SIZE needs");
        const QString few1 = QStringLiteral("cube: fewer data rows than LUT_1D_SIZE needs");
        const QString none = QStringLiteral("cube: no LUT_3D_SIZE or LUT_1D_SIZE line found");
        // 257 is the first size past the limit. Eight rows would be far too few as well, so the
        // expected message also fixes that the size is checked before the rows are counted.
        QTest::newRow("size 257") << QByteArray("LUT_3D_SIZE 257\n" + rows(8)) << size;
        QTest::newRow("1-D size 257") << QByteArray("LUT_1D_SIZE 257\n" + rows(8)) << size;
        // Size 2 needs 2 x 2 x 2 = 8 rows, so this is one short.
        QTest::newRow("seven rows for size 2") << QByteArray("LUT_3D_SIZE 2\n" + rows(7)) << few3;
        QTest::newRow("no size line") << rows(8) << none;
        // Size 1 gets the same message as a file with no size line at all.
        QTest::newRow("size 1") << QByteArray("LUT_3D_SIZE 1\n" + rows(8)) << none;
        // The number does not fit in 64 bits; it must still be reported as too large, not wrap
        // round to some small size.
        QTest::newRow("30-digit size")
            << QByteArray("LUT_3D_SIZE 123456789012345678901234567890\n" + rows(8)) << size;
        // Rows with a value that is not finite do not count, which leaves 6 of the 8 needed.
        QTest::newRow("nan and inf rows")
            << QByteArray("LUT_3D_SIZE 2\n" + rows(6) + "nan 0 0\n0 inf 0\n") << few3;
        // The last line has two numbers and no newline; it does not count as a row, so 7 are left.
        QTest::newRow("truncated mid-row") << QByteArray("LUT_3D_SIZE 2\n" + rows(7) + "0.1 0.2") << few3;
        QTest::newRow("1-D, two rows for size 3") << QByteArray("LUT_1D_SIZE 3\n" + rows(2)) << few1;
        QTest::newRow("empty") << QByteArray() << none;
        // The fixed seed gives the same bytes on each run, so the expected message is stable.
        std::mt19937 rng(7);
        QByteArray noise(4096, Qt::Uninitialized);
        for (char& c : noise)
            c = char(rng() & 0xFF);
        QTest::newRow("binary noise") << noise << none;
    }
    void badFilesAreRefused() {
        QFETCH(QByteArray, text);
        QFETCH(QString, message);
        // Starts from a known table, so the final comparison shows that a failed parse wrote
        // nothing, not even the rows it had already accepted.
        Lut3D lut = sentinel();
        QString error;
        QVERIFY(!parseCubeLut(text, lut, error));
        QCOMPARE(error, message);
        QVERIFY(lut == sentinel());
    }

    void filesFromDisk() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString good = dir.filePath("Warm Grade.cube");
        QFile f(good);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(cubeText(5, gradeMap));
        // Closing flushes the buffered text, so the reader finds the whole file on disk.
        f.close();
        QString error;
        const std::shared_ptr<const Lut3D> lut = readCubeLutFile(good, error);
        QVERIFY2(lut, qPrintable(error));
        // The name is the file name with its extension but without the folder. It is set by the
        // file reader, as parseCubeLut leaves it alone.
        QCOMPARE(lut->name, std::string("Warm Grade.cube"));
        QCOMPARE(lut->size, 5);

        // Failure is a null pointer plus a message; `error` is reused below, so each failing call
        // has to overwrite it.
        QVERIFY(!readCubeLutFile(dir.filePath("missing.cube"), error));
        QCOMPARE(error, QStringLiteral("Could not open that file."));

        // Larger than any table needs: refused before a byte is read (a sparse file).
        const QString huge = dir.filePath("huge.cube");
        QFile h(huge);
        QVERIFY(h.open(QIODevice::WriteOnly));
        // The file begins with a complete, valid table, so its length is the only reason left to
        // refuse it.
        h.write("LUT_3D_SIZE 2\n" + rows(8));
        // One byte over the limit, the smallest size that must be refused.
        QVERIFY(h.resize(kMaxCubeFileBytes + 1));
        h.close();
        QVERIFY(!readCubeLutFile(huge, error));
        QCOMPARE(error, QStringLiteral("cube: file is larger than 1024 MiB"));
    }

    // ffmpeg's lut3d filter with trilinear interpolation applies the same files to the same
    // image; applyLut3D agrees within 1/255.
    void ffmpegAgrees_data() {
        // The identity row checks plain agreement; the grade rows bring in curvature and channel
        // mixing, at size 2 with the widest cells to interpolate across.
        QTest::addColumn<int>("n");
        QTest::addColumn<bool>("grade");
        QTest::newRow("identity 17") << 17 << false;
        QTest::newRow("grade 17") << 17 << true;
        QTest::newRow("grade 2") << 2 << true;
        QTest::newRow("grade 33") << 33 << true;
    }
    void ffmpegAgrees() {
        QFETCH(int, n);
        QFETCH(bool, grade);
        const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
        // A missing ffmpeg fails the test instead of skipping it, so the comparison cannot drop
        // out unnoticed.
        QVERIFY2(!ffmpeg.isEmpty(), "ffmpeg is needed (scripts/common.sh installs it)");
        QTemporaryDir dir;
        const QByteArray text = cubeText(n, grade ? Mapping(gradeMap) : Mapping(identityMap));
        QFile cube(dir.filePath("t.cube"));
        QVERIFY(cube.open(QIODevice::WriteOnly));
        cube.write(text);
        cube.close();
        QImage image(64, 48, QImage::Format_RGB888);
        std::mt19937 rng(n);
        // x * 4 reaches 252 and y * 5 reaches 235, so green and blue sweep nearly their full range
        // while red is random.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, qRgb(int(rng() & 255), x * 4, y * 5));
        QVERIFY(image.save(dir.filePath("in.png")));
        QProcess p;
        // The interpolation is named in the filter so that both sides use the same method. The
        // arguments go to the process as a list, with no shell in between.
        p.start(ffmpeg, {"-v", "error", "-y", "-i", dir.filePath("in.png"), "-vf",
                         "lut3d=file=" + dir.filePath("t.cube") + ":interp=trilinear", "-pix_fmt", "rgb24",
                         dir.filePath("out.png")});
        QVERIFY(p.waitForFinished(60000));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
        const QImage out = QImage(dir.filePath("out.png")).convertToFormat(QImage::Format_RGB888);
        QCOMPARE(out.size(), image.size());

        Lut3D lut;
        QString error;
        QVERIFY(parseCubeLut(text, lut, error));
        // Parsed from the very text written to t.cube, so both sides start from identical numbers.
        const ColourLookupData d{std::make_shared<Lut3D>(lut), 1.0f};
        int worst = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb in = image.pixel(x, y);
                const Colour c =
                    applyLut3D(Colour{qRed(in) / 255.0f, qGreen(in) / 255.0f, qBlue(in) / 255.0f, 1.0f}, d);
                // toRgba8 has red in its lowest byte, while QRgb has red in bits 16 to 23. The
                // channels are therefore taken out one by one; the two words cannot be compared
                // whole.
                const uint32_t mine = c.toRgba8();
                const QRgb theirs = out.pixel(x, y);
                worst = std::max({worst, std::abs(int(mine & 0xFF) - qRed(theirs)),
                                  std::abs(int((mine >> 8) & 0xFF) - qGreen(theirs)),
                                  std::abs(int((mine >> 16) & 0xFF) - qBlue(theirs))});
            }
        // One step of 255 is allowed because each side does its own rounding to 8 bits. The
        // message gives the largest difference over the whole image, not the first one met.
        QVERIFY2(worst <= 1, qPrintable(QStringLiteral("largest difference %1/255").arg(worst)));
    }
};

QTEST_MAIN(TestCubeLut)
#include "test_cube_lut.moc"
