// The tests' .abr writer checked against a reader that is not ours: Debian's abr2gbr converts
// each sampled brush of a version-1 set into a GIMP brush, whose pixels must be the samples the
// writer put in, byte for byte (16-bit samples stay 16-bit, big-endian). So the layouts the
// reader's tests are built from are the layouts other programs read too. (abr2gbr does not
// convert computed brushes and stops at the first one, so the sets here are sampled only.)

#include "abr_test_writer.h"
#include "library/abr_reader.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace abrtest;

namespace {

struct Tip {
    int32_t width = 0;
    int32_t height = 0;
    uint32_t depth = 8;
    uint32_t spacing = 25;
    bool rle = false;
    Bytes samples;
};

Bytes samplesOf(int32_t width, int32_t height, uint32_t depth, int seed) {
    Bytes b(size_t(width) * size_t(height) * (depth / 8));
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = i % 9 < 4 ? uint8_t(seed) : uint8_t((i * 37 + size_t(seed) * 11) % 251); // runs and literals
    return b;
}

uint32_t be32(const QByteArray& b, qsizetype at) {
    return (uint32_t(uint8_t(b[at])) << 24) | (uint32_t(uint8_t(b[at + 1])) << 16) |
           (uint32_t(uint8_t(b[at + 2])) << 8) | uint32_t(uint8_t(b[at + 3]));
}

} // namespace

Q_DECLARE_METATYPE(Tip)
using TipList = QList<Tip>;

class TestAbrWriterAbr2gbr : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        tool_ = QStandardPaths::findExecutable("abr2gbr");
        // scripts/common.sh installs it with the other packages the tests use.
        QVERIFY2(!tool_.isEmpty(), "abr2gbr is not installed (Debian package abr2gbr)");
    }

    void samplesReadByteForByte_data() {
        QTest::addColumn<TipList>("tips");
        QTest::newRow("raw 8-bit") << TipList{{7, 5, 8, 25, false, samplesOf(7, 5, 8, 1)}};
        QTest::newRow("packed 8-bit") << TipList{{7, 5, 8, 50, true, samplesOf(7, 5, 8, 2)}};
        QTest::newRow("packed 16-bit") << TipList{{3, 2, 16, 25, true, samplesOf(3, 2, 16, 3)}};
        QTest::newRow("raw 16-bit") << TipList{{4, 3, 16, 10, false, samplesOf(4, 3, 16, 4)}};
        QTest::newRow("one-pixel tip") << TipList{{1, 1, 8, 1, false, Bytes{200}}};
        QTest::newRow("wide rows past one literal run")
            << TipList{{300, 2, 8, 25, true, samplesOf(300, 2, 8, 5)}};
        QTest::newRow("a set of three") << TipList{{7, 5, 8, 25, false, samplesOf(7, 5, 8, 6)},
                                                   {9, 4, 8, 99, true, samplesOf(9, 4, 8, 7)},
                                                   {2, 2, 16, 30, true, samplesOf(2, 2, 16, 8)}};
    }
    void samplesReadByteForByte() {
        QFETCH(TipList, tips);
        Bytes file = oldHeader(1, uint32_t(tips.size()));
        for (const Tip& t : tips)
            put(file, oldSampled(1, t.spacing, t.width, t.height, t.depth, t.samples, t.rle));
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile out(dir.filePath("set.abr"));
        QVERIFY(out.open(QIODevice::WriteOnly));
        QCOMPARE(out.write(reinterpret_cast<const char*>(file.data()), qint64(file.size())),
                 qint64(file.size()));
        out.close();

        QProcess run;
        run.setWorkingDirectory(dir.path());
        run.start(tool_, {"set.abr"});
        QVERIFY(run.waitForFinished(30000));
        const QByteArray log = run.readAllStandardOutput() + run.readAllStandardError();
        QVERIFY2(!log.contains("ERROR") && !log.contains("WARNING"), log.constData());

        const vesk::AbrBrushSet ours = vesk::AbrReader::open(out.fileName().toStdString());
        QVERIFY(ours.ok);
        QCOMPARE(ours.brushes.size(), size_t(tips.size()));
        for (qsizetype i = 0; i < tips.size(); ++i) {
            const Tip& t = tips[i];
            QFile gbr(dir.filePath(QStringLiteral("set_%1.gbr").arg(i, 3, 10, QLatin1Char('0'))));
            QVERIFY2(gbr.open(QIODevice::ReadOnly), qPrintable(gbr.fileName()));
            const QByteArray g = gbr.readAll();
            QVERIFY(g.size() >= 28);
            QCOMPARE(g.mid(20, 4), QByteArray("GIMP"));
            const uint32_t headerBytes = be32(g, 0);
            QCOMPARE(be32(g, 8), uint32_t(t.width));
            QCOMPARE(be32(g, 12), uint32_t(t.height));
            QCOMPARE(be32(g, 16), t.depth / 8);
            QCOMPARE(be32(g, 24), t.spacing);
            const QByteArray pixels = g.mid(qsizetype(headerBytes));
            QCOMPARE(pixels, QByteArray(reinterpret_cast<const char*>(t.samples.data()),
                                        qsizetype(t.samples.size())));
            // And our reader takes the same 8-bit tip out of the same bytes.
            if (t.depth == 8)
                QCOMPARE(ours.brushes[size_t(i)].tipBitmap(), t.samples);
            QCOMPARE(ours.brushes[size_t(i)].spacing, int(t.spacing));
        }
    }

private:
    QString tool_;
};

QTEST_MAIN(TestAbrWriterAbr2gbr)
#include "test_abr_writer_abr2gbr.moc"
