/*
 * Tests saving a document to a .wip file and reading it back: the thumbnail and its trailer, saves
 * that fail, and painting while a save is under way. The tests either call saveWip for the whole
 * job or split it, taking a snapshot with buildWipSnapshot and encoding it with writeSegments on
 * another thread. Results are judged by reading the file again, as raw bytes or through readWip
 * and readThumbnail, and comparing with contents captured earlier. In the split form the snapshot
 * must outlive the writing thread, so each test joins before it resets the snapshot.
 */
#include "document/tiles/tile_save_snapshots.h"
#include "io/round_canvas_alpha.h"
#include "wip_test_util.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

using namespace vesk;
using namespace vesk::test;

// Qt Test runs each private slot as one test. Documents and temporary folders are locals, so the
// slots share no fields, but liveSaveSnapshots() takes no document and its expected counts hold
// only if earlier tests released their snapshots.
class TestWipSave : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs this with thumbnailSizes by the _data suffix and runs that slot once per row.
    void thumbnailSizes_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("thumbWidth");
        QTest::addColumn<int>("thumbHeight");
        QTest::newRow("256 x 100") << 256 << 100 << 256 << 100;
        // One pixel over the limit halves both sides, rounding down: 257 / 2 gives 128, not 256.
        // The sizes fit a whole-number divisor, the smallest that brings the longer side to 256 or
        // less.
        QTest::newRow("257 x 100") << 257 << 100 << 128 << 50;
        // The divisor here is 40, since 10000 / 39 is still above 256: 10000 / 40 = 250 and 300 /
        // 40 = 7.5, cut to 7.
        QTest::newRow("10000 x 300") << 10000 << 300 << 250 << 7;
        // A small canvas is not enlarged, and neither side drops to 0.
        QTest::newRow("1 x 1") << 1 << 1 << 1 << 1;
    }

    void thumbnailSizes() {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, thumbWidth);
        QFETCH(int, thumbHeight);
        Document doc(width, height, 256, 0, CanvasShape::Rectangle);
        const WipThumbnail t = DocumentIO::renderThumbnail(doc, 256);
        QCOMPARE(t.width, thumbWidth);
        QCOMPARE(t.height, thumbHeight);
        const QImage png = QImage::fromData(t.png.data(), int(t.png.size()), "PNG");
        // The size inside the PNG must agree with the separate width and height fields.
        QCOMPARE(png.size(), QSize(thumbWidth, thumbHeight));
        QCOMPARE(QColor(png.pixel(0, 0)), QColor(255, 255, 255)); // the white paper
    }

    void roundCanvasCorners() {
        // Every byte starts at 200, colour and alpha alike, so a changed byte shows up as
        // something other than 200.
        std::vector<uint8_t> img(100 * 100 * 4, 200);
        applyRoundCanvasAlpha(img.data(), img.size(), 100, 100);
        QCOMPARE(int(img[3]), 0);
        // Colour is cleared along with alpha, so no colour is left behind in a fully clear pixel.
        QCOMPARE(int(img[0]), 0);
        const size_t centre = (50 * 100 + 50) * 4;
        // Alpha inside the shape stays at 200; the mask must not raise it to 255.
        QCOMPARE(int(img[centre + 3]), 200);
        // Reduced alpha only close to the ellipse (radius 48.75 about (50, 50)).
        for (int y = 0; y < 100; ++y) {
            for (int x = 0; x < 100; ++x) {
                const uint8_t a = img[(size_t(y) * 100 + size_t(x)) * 4 + 3];
                // Distance is measured from the pixel's centre, hence the 0.5. Pixel (1, 50) lies
                // about 48.5 from the middle, inside the band where partial alpha is allowed,
                // while corner (0, 0) lies about 70 away.
                const double d = std::hypot(x + 0.5 - 50.0, y + 0.5 - 50.0);
                if (a != 0 && a != 200)
                    QVERIFY2(std::abs(d - 48.75) < 2.2, qPrintable(QString("%1,%2").arg(x).arg(y)));
            }
        }
    }

    void trailerBytes() {
        QTemporaryDir dir;
        const std::string path = dir.filePath("t.wip").toStdString();
        Document doc(40, 20, 16, 0, CanvasShape::Round);
        paintPattern(*doc.layers->layerAt(0)->pixels, 0, 0, 40, 20, 3);
        QVERIFY(DocumentIO::saveWip(doc, path, nullptr));
        const QByteArray bytes = readAll(QString::fromStdString(path));
        QCOMPARE(bytes.right(8), QByteArray("ZIZEDOZA"));
        // The last 20 bytes are the trailer: width, height and PNG length as little-endian 32-bit
        // values at offsets 0, 4 and 8, then the 8-byte marker. The PNG ends right where the
        // trailer starts.
        const char* t = bytes.constData() + bytes.size() - 20;
        QCOMPARE(qFromLittleEndian<quint32>(t), 40u);
        QCOMPARE(qFromLittleEndian<quint32>(t + 4), 20u);
        const quint32 n = qFromLittleEndian<quint32>(t + 8);
        const QByteArray png = bytes.mid(bytes.size() - 20 - n, n);
        QVERIFY(png.startsWith("\x89PNG"));
        const WipThumbnail read = DocumentIO::readThumbnail(path);
        QCOMPARE(read.width, 40);
        QCOMPARE(read.height, 20);
        QVERIFY(read.png == std::vector<uint8_t>(png.begin(), png.end()));
        const QImage img = QImage::fromData(png, "PNG").convertToFormat(QImage::Format_RGBA8888);
        QCOMPARE(qAlpha(img.pixel(0, 0)), 0); // a round canvas has clear corners

        // Extra bytes after the trailer, a cut trailer, a lying trailer: no thumbnail.
        const QString other = dir.filePath("o.wip");
        // The trailer is found by counting back from the end of the file, so a single added byte
        // shifts every field and the marker no longer matches.
        QVERIFY(writeAll(other, bytes + "x"));
        QVERIFY(DocumentIO::readThumbnail(other.toStdString()).isEmpty());
        QVERIFY(DocumentIO::readWip(other.toStdString()).document); // the document still reads
        QVERIFY(writeAll(other, bytes.left(bytes.size() - 3)));
        QVERIFY(DocumentIO::readThumbnail(other.toStdString()).isEmpty());
        // One byte short of a whole trailer, so the reader has to check the file size before
        // stepping back 20 bytes.
        QVERIFY(writeAll(other, bytes.left(19)));
        QVERIFY(DocumentIO::readThumbnail(other.toStdString()).isEmpty());
        // Field 0 is the width and field 1 the height. Each is set just outside the accepted
        // range, to 0 and to 4097, while the rest of the file stays intact.
        for (int field : {0, 1}) {
            for (quint32 value : {0u, 4097u}) {
                QByteArray bad = bytes;
                qToLittleEndian<quint32>(value, bad.data() + bad.size() - 20 + field * 4);
                QVERIFY(writeAll(other, bad));
                QVERIFY(DocumentIO::readThumbnail(other.toStdString()).isEmpty());
            }
        }
        QByteArray bad = bytes;
        // Offset 8 of the trailer, 12 bytes from the end, holds the PNG length. Only size - 20
        // bytes lie ahead of the trailer, so size - 19 claims one byte more than can exist.
        qToLittleEndian<quint32>(quint32(bytes.size() - 19), bad.data() + bad.size() - 12);
        QVERIFY(writeAll(other, bad));
        QVERIFY(DocumentIO::readThumbnail(other.toStdString()).isEmpty());
    }

    void failedSaveLeavesThePreviousFile() {
        if (::geteuid() == 0)
            QSKIP("permissions do not bind root");
        QTemporaryDir dir;
        const QString folder = dir.filePath("ro");
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + "/keep.wip";
        Document doc(32, 32, 16, 0, CanvasShape::Rectangle);
        paintPattern(*doc.layers->layerAt(0)->pixels, 0, 0, 32, 32, 1);
        QVERIFY(DocumentIO::saveWip(doc, path.toStdString(), nullptr));
        const QByteArray before = readAll(path);
        // Without write permission on the folder no new file can be created in it, though keep.wip
        // itself stays writable. A save that overwrote the file in place would therefore still
        // succeed and fail this test.
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        paintPattern(*doc.layers->layerAt(0)->pixels, 0, 0, 32, 32, 2);
        QVERIFY(!DocumentIO::saveWip(doc, path.toStdString(), nullptr));
        // Write permission has to return before QTemporaryDir can delete the folder's contents.
        QFile::setPermissions(folder,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QCOMPARE(readAll(path), before);
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"keep.wip"});
    }

    void writeFailureMidFileLeavesThePreviousFile() {
        // A file-size limit makes a write fail halfway, for root as for anyone.
        QTemporaryDir dir;
        const QString path = dir.filePath("keep.wip");
        Document small(16, 16, 16, 0, CanvasShape::Rectangle);
        QVERIFY(DocumentIO::saveWip(small, path.toStdString(), nullptr));
        const QByteArray before = readAll(path);
        Document big(512, 512, 64, 0, CanvasShape::Rectangle);
        std::vector<uint8_t> noise(64 * 64 * 4);
        uint32_t state = 99;
        // Noise keeps the tiles from compressing well: 64 tiles of 16 KiB make 1 MiB of pixels,
        // far above the 256 KiB limit set below. The top byte of the state is used because the low
        // bits of such a generator repeat quickly.
        for (uint8_t& b : noise) {
            state = state * 1664525u + 1013904223u;
            b = uint8_t(state >> 24);
        }
        for (int ty = 0; ty < 8; ++ty)
            for (int tx = 0; tx < 8; ++tx)
                std::memcpy(big.layers->layerAt(0)->pixels->tileAt(tx, ty)->pixelsForWrite(), noise.data(),
                            noise.size());
        rlimit old{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
        // By default SIGXFSZ kills the process when a write passes the limit. Ignored, it lets the
        // write fail with an error that the save can report.
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit tight = old;
        // Only the soft limit is lowered, so an unprivileged process can raise it again
        // afterwards.
        tight.rlim_cur = 256 * 1024;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &tight), 0);
        const bool saved = DocumentIO::saveWip(big, path.toStdString(), nullptr);
        // The limit and the signal handler apply to the whole process. Both are restored before
        // the first check, because a failing QVERIFY returns at once and would leave them set for
        // later tests.
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, previous);
        QVERIFY(!saved);
        QCOMPARE(readAll(path), before);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"keep.wip"});
    }

    void saveReplacesThroughATemporary() {
        // Works for root too: a save to a folder that does not exist fails and makes nothing,
        // and a good save over an existing file leaves only the new file.
        QTemporaryDir dir;
        Document doc(16, 16, 16, 0, CanvasShape::Rectangle);
        QVERIFY(!DocumentIO::saveWip(doc, dir.filePath("missing/x.wip").toStdString(), nullptr));
        const QString path = dir.filePath("x.wip");
        QVERIFY(writeAll(path, "old contents"));
        QVERIFY(DocumentIO::saveWip(doc, path.toStdString(), nullptr));
        QVERIFY(readAll(path).startsWith("RURO"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"x.wip"});
    }

    void documentsTheReaderWouldRejectAreNotSaved() {
        QTemporaryDir dir;
        const std::string path = dir.filePath("n.wip").toStdString();
        Document doc(16, 16, 16, 0, CanvasShape::Rectangle);
        QVERIFY(DocumentIO::saveWip(doc, path, nullptr));
        const QByteArray before = readAll(QString::fromStdString(path));
        doc.layers->layerAt(0)->name = std::string(4097, 'n');
        // A layer name of 4097 bytes is refused while the snapshot is being built, before anything
        // is written. The refused build must also leave no live snapshot behind, which the count
        // below checks.
        QVERIFY(!DocumentIO::buildWipSnapshot(doc, path, nullptr));
        QVERIFY(!DocumentIO::saveWip(doc, path, nullptr));
        QCOMPARE(liveSaveSnapshots(), 0);
        QCOMPARE(readAll(QString::fromStdString(path)), before);
        // 4096 bytes is the longest name accepted, and the reader has to accept it too.
        doc.layers->layerAt(0)->name = std::string(4096, 'n');
        QVERIFY(DocumentIO::saveWip(doc, path, nullptr));
        QVERIFY(DocumentIO::readWip(path).document);
    }

    void paintAfterSnapshotStaysOutOfTheFile() {
        QTemporaryDir dir;
        const std::string path = dir.filePath("cow.wip").toStdString();
        Document doc(64, 64, 32, 0, CanvasShape::Rectangle);
        TiledCanvas& c = *doc.layers->layerAt(0)->pixels;
        paintPattern(c, 0, 0, 64, 64, 1);
        const TileContent before = tileContent(c);
        std::unique_ptr<WipSnapshot> snapshot = DocumentIO::buildWipSnapshot(doc, path, nullptr);
        QCOMPARE(liveSaveSnapshots(), 1);
        paintPattern(c, 10, 10, 40, 40, 9); // after the snapshot, before the encode
        const TileContent after = tileContent(c);
        QVERIFY(after != before);
        bool written = false;
        // A plain bool is enough for the result, since join() orders the thread's write before the
        // read that follows.
        std::thread saver([&] { written = DocumentIO::writeSegments(*snapshot); });
        saver.join();
        QVERIFY(written);
        snapshot.reset();
        QCOMPARE(liveSaveSnapshots(), 0);
        // Finishing the save must not roll the canvas back: the later strokes stay on it, while
        // the file holds the earlier state.
        QVERIFY(tileContent(c) == after);
        const WipReadResult read = DocumentIO::readWip(path);
        QVERIFY(read.document);
        QVERIFY(tileContent(*read.document->layers->layerAt(0)->pixels) == before);
        // Once the snapshot is gone, no tile may still be marked as part of a save.
        for (const auto& [key, tile] : c.tiles())
            QCOMPARE(tile->saveState(), TileSaveState::None);
    }

    void paintingWhileTheSaverRuns() {
        // Writers on the main thread race the save thread; the file holds the state at the
        // snapshot and the canvas every write.
        QTemporaryDir dir;
        const std::string path = dir.filePath("race.wip").toStdString();
        Document doc(512, 512, 64, 0, CanvasShape::Rectangle);
        TiledCanvas& c = *doc.layers->layerAt(0)->pixels;
        paintPattern(c, 0, 0, 512, 512, 4);
        const TileContent before = tileContent(c);
        std::unique_ptr<WipSnapshot> snapshot = DocumentIO::buildWipSnapshot(doc, path, nullptr);
        std::atomic<bool> written{false};
        // No check may stand between this line and join(): a failing one would return and destroy
        // a joinable thread, which ends the program.
        std::thread saver([&] { written = DocumentIO::writeSegments(*snapshot); });
        // The steps scatter the writes over many 64-pixel tiles: i = 0 hits (0, 0), i = 1 hits
        // (37, 91) and i = 6 hits (222, 34). As 37 and 91 are odd, no pixel repeats within the 64
        // writes.
        for (int i = 0; i < 64; ++i)
            test::setPacked(c, (i * 37) % 512, (i * 91) % 512, packed(1, 2, 3, 255));
        saver.join();
        QVERIFY(written);
        snapshot.reset();
        QCOMPARE(pixelOf(c, 0, 0), packed(1, 2, 3, 255));
        const WipReadResult read = DocumentIO::readWip(path);
        QVERIFY(read.document);
        QVERIFY(tileContent(*read.document->layers->layerAt(0)->pixels) == before);
    }

    void tilesOfManyBatchesComeBackInPlace() {
        // Enough tiles for the save to write them in many batches while the encoders run ahead
        // of the file: every tile's own pattern must come back at its own key, on each layer.
        QTemporaryDir dir;
        const std::string path = dir.filePath("many.wip").toStdString();
        // 768 x 512 in tiles of 16 gives 48 x 32, or 1536 tiles per layer.
        Document doc(768, 512, 16, 0, CanvasShape::Rectangle);
        doc.layers->addLayer("Second");
        std::vector<TileContent> before;
        for (int32_t l = 0; l < 2; ++l) {
            TiledCanvas& c = *doc.layers->layerAt(l)->pixels;
            for (int32_t ty = 0; ty < 32; ++ty)
                for (int32_t tx = 0; tx < 48; ++tx)
                    if ((tx + ty + l) % 7 != 0) // a few tiles left out
                        paintPattern(c, tx * 16, ty * 16, 16, 16, uint32_t(l * 4096 + ty * 48 + tx));
            before.push_back(tileContent(c));
        }
        QVERIFY(DocumentIO::saveWip(doc, path, nullptr));
        const WipReadResult read = DocumentIO::readWip(path);
        QVERIFY(read.document);
        QCOMPARE(read.document->layers->count(), 2);
        for (int32_t l = 0; l < 2; ++l)
            QVERIFY(tileContent(*read.document->layers->layerAt(l)->pixels) == before[size_t(l)]);
    }

    void twoSnapshotsOfOneTile() {
        QTemporaryDir dir;
        // Canvas and tile are both 32 pixels, so both snapshots hold the same single tile at
        // different moments.
        Document doc(32, 32, 32, 0, CanvasShape::Rectangle);
        TiledCanvas& c = *doc.layers->layerAt(0)->pixels;
        paintPattern(c, 0, 0, 32, 32, 1);
        const TileContent first = tileContent(c);
        auto a = DocumentIO::buildWipSnapshot(doc, dir.filePath("a.wip").toStdString(), nullptr);
        paintPattern(c, 0, 0, 32, 32, 2);
        const TileContent second = tileContent(c);
        auto b = DocumentIO::buildWipSnapshot(doc, dir.filePath("b.wip").toStdString(), nullptr);
        QVERIFY(DocumentIO::writeSegments(*b));
        // The newer snapshot is written and released first, then the tile is painted again while
        // the older one still waits. The older one must keep pattern 1 through both repaints.
        b.reset(); // must not end the first snapshot's hand-off
        paintPattern(c, 0, 0, 32, 32, 3);
        QVERIFY(DocumentIO::writeSegments(*a));
        a.reset();
        // The read result is a temporary that lives to the end of the full expression, so the
        // document it owns is still there while its tiles are compared.
        QVERIFY(tileContent(*DocumentIO::readWip(dir.filePath("a.wip").toStdString())
                                 .document->layers->layerAt(0)
                                 ->pixels) == first);
        QVERIFY(tileContent(*DocumentIO::readWip(dir.filePath("b.wip").toStdString())
                                 .document->layers->layerAt(0)
                                 ->pixels) == second);
    }
};

// The class is declared in a .cpp file, so its generated moc code has to be included here, after
// the class definition.
QTEST_MAIN(TestWipSave)
#include "test_wip_save.moc"
