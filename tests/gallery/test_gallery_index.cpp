// The gallery index on real folders: what is listed and in which order, the thumbnail loaders
// on sound and hostile files, thumbnails kept across rescans, and stale results dropped.
#include "settings/app_settings.h"
#include "core/path_key.h"
#include "gallery/gallery_index.h"
#include "gallery/obscured_file_set.h"
#include "gallery_test_files.h"
#include "support/test_settings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <memory>

using namespace vesk;
using namespace vesk::test;

namespace {

// Row order is kept, so a test that cares only about which files are listed has to sort the result
// first.
QStringList names(const GalleryIndex& index) {
    QStringList out;
    for (const GalleryItem& item : index.items())
        out << item.name;
    return out;
}

// Requests a thumbnail for each row, waits for the jobs, then runs the event loop once. The last
// step matters: a finished job hands over its result as a queued event, and the row is filled only
// when this thread handles it.
void loadAll(GalleryIndex& index) {
    for (int row = 0; row < index.count(); ++row)
        index.requestThumbnail(row);
    index.waitForJobs();
    QCoreApplication::processEvents();
}

// Red grows with x and green with y, so blocks cut from different places get different colours,
// which mosaicHasFlatBlocks relies on. At width 256, x = 128 gives red 128 * 255 / 256 = 127.
QImage gradient(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 255 / width, y * 255 / height, (x * y) & 255));
    return image;
}

} // namespace

class TestGalleryIndex : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the first test; the store then stays in place until the test object is
    // destroyed.
    void initTestCase() { settings_ = std::make_unique<ScopedSettingsStore>(); }
    void init() {
        // Runs before each test and each data row. Ignored and obscured files are kept in these
        // settings, so a list left by one test would hide or blur rows in the next.
        AppSettings::instance().settings.clear();
        // Replacing the pointer destroys the previous folder and its files, so tests can reuse
        // names such as a.wip.
        dir_ = std::make_unique<QTemporaryDir>();
    }

    // The kind is 2 for plain images and also for names that are not accepted at all, so the kind
    // alone does not tell whether a file belongs in the gallery. Letter case is ignored and only
    // the last suffix of the file name counts: a.b.jpeg is a jpeg, while the .png in /x.png/file
    // belongs to the folder.
    void kindsAndSuffixes_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("kind");
        QTest::newRow("wip") << "a.WIP" << true << 0;
        QTest::newRow("psd") << "a.psd" << true << 1;
        QTest::newRow("psb") << "a.Psb" << true << 1;
        QTest::newRow("jpeg") << "a.b.jpeg" << true << 2;
        QTest::newRow("webp") << "a.webp" << true << 2;
        QTest::newRow("txt") << "a.txt" << false << 2;
        QTest::newRow("no suffix") << "wip" << false << 2;
        QTest::newRow("dot in folder") << "/x.png/file" << false << 2;
    }
    void kindsAndSuffixes() {
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        QFETCH(int, kind);
        QCOMPARE(GalleryIndex::isAcceptedFile(name), accepted);
        QCOMPARE(int(GalleryIndex::fileKind(name)), kind);
    }

    void wipThumbnailsComeFromTheTrailer() {
        const QString with = dir_->filePath("with.wip");
        const QString without = dir_->filePath("without.wip");
        QVERIFY(writeWip(with, 512, 256, 256));
        QVERIFY(writeWip(without, 64, 48));
        // The stored PNG must be there before the cut below; with an empty one the cut would take
        // only 20 bytes and the second file would prove little.
        const WipThumbnail stored = DocumentIO::readThumbnail(without.toStdString());
        QVERIFY(!stored.isEmpty());
        const QByteArray whole = readFile(without);
        // Writes the file back without its end: the length of the PNG plus 20 more bytes are gone,
        // so there is no trailer left to read a thumbnail from.
        QVERIFY(writeFile(without, whole.left(whole.size() - qsizetype(stored.png.size()) - 20)));

        // Starting at -1 shows that the loader itself writes the sizes. For a .wip it reports 0 x
        // 0, because the painting's full size is not taken from the trailer.
        int w = -1, h = -1;
        const QImage image = GalleryIndex::loadThumbnail(with, GalleryFileKind::Wip, &w, &h);
        // The 512 x 256 painting is fitted into 256 x 256 with its shape kept: half of each side
        // gives 256 x 128.
        QCOMPARE(image.size(), QSize(256, 128));
        QCOMPARE(QColor(image.pixel(10, 10)), QColor(0xcc, 0x66, 0x33));
        QCOMPARE(w, 0);
        QCOMPARE(h, 0);
        QVERIFY(GalleryIndex::loadThumbnail(without, GalleryFileKind::Wip, &w, &h).isNull());
        QCOMPARE(w, 0);

        GalleryIndex index;
        index.setSources({with, without}, {}, {});
        loadAll(index);
        for (const GalleryItem& item : index.items()) {
            QVERIFY(item.hasThumbnail); // done, also when nothing was found
            QCOMPARE(item.thumbnail.isNull(), item.name == "without.wip");
            QCOMPARE(item.fullWidth, 0);
        }
    }

    // The longer side is brought down to 256 and the other follows, with fractions cut off: 300 x
    // 3000 shrinks by 256 / 3000, which makes the width 25.6 and so 25. An image that already
    // fits, such as 100 x 50, is not enlarged.
    void imagesDecodeAtThumbnailSize_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("thumb");
        QTest::newRow("1000 x 500") << QSize(1000, 500) << QSize(256, 128);
        QTest::newRow("100 x 50") << QSize(100, 50) << QSize(100, 50);
        QTest::newRow("300 x 3000") << QSize(300, 3000) << QSize(25, 256);
    }
    void imagesDecodeAtThumbnailSize() {
        QFETCH(QSize, size);
        QFETCH(QSize, thumb);
        const QString path = dir_->filePath("p.png");
        QVERIFY(gradient(size.width(), size.height()).save(path));
        GalleryIndex index;
        // Plain images are not listed by default, so without the second filter the index would
        // have no row for the PNG.
        index.setFilters(true, true);
        index.setSources({path}, {}, {});
        QCOMPARE(index.count(), 1);
        // The spy has to be connected before the request, or a quick result could be missed.
        QSignalSpy ready(&index, &GalleryIndex::thumbReady);
        index.requestThumbnail(0);
        QTRY_COMPARE(ready.count(), 1);
        const GalleryItem& item = index.items()[0];
        QCOMPARE(item.thumbnail.size(), thumb);
        // The full size is that of the file, not of the reduced picture, so 1000 x 500 is reported
        // next to a 256 x 128 thumbnail.
        QCOMPARE(QSize(item.fullWidth, item.fullHeight), size);
    }

    // Every hostile file gives a null thumbnail at once; sizes it could read are still reported.
    void psdThumbnails_data() {
        // An invalid QSize stands for nothing in both columns: no thumbnail was found, or no
        // picture size could be read.
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QSize>("thumb");
        QTest::addColumn<QSize>("full");
        const QByteArray jpeg = jpegOf(160, 120);
        const QByteArray thumbData = psdThumbnailData(jpeg, 160, 120);
        const QByteArray other = psdBlock(1005, QByteArray(16, 'x'));
        // The thumbnail is the second block, so the loader has to step over block 1005 by its
        // length to reach block 1036.
        QTest::newRow("jpeg resource")
            << psdFile(2000, 1500, other + psdBlock(1036, thumbData)) << QSize(160, 120) << QSize(2000, 1500);
        // The embedded JPEG is itself too large and is fitted: 400 * 256 / 600 = 170.67, cut to
        // 170. The full size still comes from the file header, 900 x 600, and not from the JPEG.
        QTest::newRow("large jpeg fitted")
            << psdFile(900, 600, psdBlock(1036, psdThumbnailData(jpegOf(600, 400), 600, 400)))
            << QSize(256, 170) << QSize(900, 600);
        QTest::newRow("no thumbnail") << psdFile(2000, 1500, other) << QSize() << QSize(2000, 1500);
        // Only the leading four bytes of the thumbnail data are changed to 0. The JPEG behind them
        // is intact, so the refusal rests on the format field alone.
        QTest::newRow("not jpeg format")
            << psdFile(10, 10, psdBlock(1036, be32(0) + thumbData.mid(4))) << QSize() << QSize(10, 10);
        QTest::newRow("short header") << QByteArray("8BPS") << QSize() << QSize();
        // The rest of the file is sound and declares 5 x 5, but with a wrong signature not even
        // the size is reported.
        QTest::newRow("wrong signature")
            << QByteArray("8BPX") + psdFile(5, 5, other).mid(4) << QSize() << QSize();
        // Here the damage sits in the block, after the header was read, so the size 7 x 9 is still
        // reported.
        QTest::newRow("bad block signature")
            << psdFile(7, 9, "8BIX" + psdBlock(1036, thumbData).mid(4)) << QSize() << QSize(7, 9);
        // The block runs past the end of its section although the file holds its bytes.
        const QByteArray block = psdBlock(1036, thumbData);
        QTest::newRow("block past section end")
            << psdFile(30, 20, block, block.size() - 8).append(QByteArray(16, '\0')) << QSize()
            << QSize(30, 20);
        // The block claims 4096 bytes more than it has, and the section claims 1 MiB, so the
        // section's limit does not catch it. Only a check against the real end of the file does.
        QTest::newRow("block past file end")
            << psdFile(30, 20, psdBlock(1036, thumbData, uint32_t(thumbData.size()) + 4096), 1 << 20)
            << QSize() << QSize(30, 20);
        // A length this close to the 32-bit limit tests the bounds arithmetic: 0xFFFFFFF0 + 16
        // wraps round to 0 in 32 bits and would then look like a block that fits.
        QTest::newRow("block of 0xFFFFFFF0")
            << psdFile(30, 20, psdBlock(1036, thumbData, 0xFFFFFFF0u), 0xFFFFFFFFu) << QSize()
            << QSize(30, 20);
        // Overwrites the four length bytes that follow the 26-byte header, so the skip over the
        // colour data would land far behind the end of the file. The header comes first, so 30 x
        // 20 is still known.
        QTest::newRow("colour data past file end")
            << psdFile(30, 20, block).replace(26, 4, be32(0x7fffffff)) << QSize() << QSize(30, 20);
        // A sound JPEG with trailing padding past the 8 MiB cap is refused whole.
        const QByteArray padded = jpeg + QByteArray(8 << 20, '\0');
        QTest::newRow("jpeg over 8 MiB")
            << psdFile(30, 20, psdBlock(1036, psdThumbnailData(padded, 160, 120))) << QSize()
            << QSize(30, 20);
    }
    void psdThumbnails() {
        QFETCH(QByteArray, file);
        QFETCH(QSize, thumb);
        QFETCH(QSize, full);
        const QString path = dir_->filePath("t.psd");
        QVERIFY(writeFile(path, file));
        int w = -1, h = -1;
        QElapsedTimer clock;
        clock.start();
        const QImage image = GalleryIndex::loadThumbnail(path, GalleryFileKind::Psd, &w, &h);
        QVERIFY2(clock.elapsed() < 2000, "a hostile file must not keep a pool thread busy");
        // A null QImage has size 0 x 0 while a default QSize is -1 x -1, so the invalid size from
        // the table is translated before the comparison. The same is done for the full size below.
        QCOMPARE(image.size(), thumb.isValid() ? thumb : QSize(0, 0));
        QCOMPARE(QSize(w, h), full.isValid() ? full : QSize(0, 0));
    }

    // A trailer PNG is decoded only when its own header declares the trailer's size.
    void wipTrailerPngMustMatchItsTrailer_data() {
        QTest::addColumn<QByteArray>("png");
        QTest::addColumn<QSize>("trailer");
        QTest::addColumn<bool>("shown");
        QTest::newRow("matching") << bilevelPng(200, 100) << QSize(200, 100) << true;
        // The PNG would unpack to 8200 * 8200, about 67 million pixels, although its trailer
        // promises 256 x 256. Comparing the sizes first avoids that decode.
        QTest::newRow("declares 8200 x 8200") << bilevelPng(8200, 8200) << QSize(256, 256) << false;
        // One pixel more in width is enough for a refusal: the sizes must be equal, not merely
        // close.
        QTest::newRow("declares a little more") << bilevelPng(201, 100) << QSize(200, 100) << false;
        QTest::newRow("not a png") << QByteArray(300, 'x') << QSize(10, 10) << false;
    }
    void wipTrailerPngMustMatchItsTrailer() {
        QFETCH(QByteArray, png);
        QFETCH(QSize, trailer);
        QFETCH(bool, shown);
        const QString path = dir_->filePath("t.wip");
        QVERIFY(writeFile(path, wipWithTrailer(png, trailer.width(), trailer.height())));
        int w = -1, h = -1;
        const QImage image = GalleryIndex::loadWipThumbnail(path, &w, &h);
        QCOMPARE(!image.isNull(), shown);
        if (shown)
            QCOMPARE(image.size(), trailer);
        QCOMPARE(w, 0);
        QCOMPARE(h, 0);
    }

    // The second argument is the number of blocks across. For 256 x 128 with 8 blocks a block is
    // 32 pixels wide and high, which leaves 4 rows of blocks.
    void mosaicHasFlatBlocks() {
        const QImage source = gradient(256, 128);
        const QImage m = GalleryIndex::mosaic(source, 8);
        QCOMPARE(m.size(), source.size());
        QSet<QRgb> colours;
        for (int by = 0; by < 4; ++by)
            for (int bx = 0; bx < 8; ++bx) {
                const QRgb c = m.pixel(bx * 32, by * 32);
                colours.insert(c);
                // Samples each block at offsets 0, 7, 14, 21 and 28 in both directions, 25 pixels
                // in all, and compares them with its top left pixel.
                for (int y = by * 32; y < by * 32 + 32; y += 7)
                    for (int x = bx * 32; x < bx * 32 + 32; x += 7)
                        QCOMPARE(m.pixel(x, y), c);
            }
        // 8 * 4 blocks with 32 different colours: flat blocks alone would also pass for a picture
        // painted in one colour, so this shows that each block keeps its own.
        QCOMPARE(colours.size(), 32);
        // The edge cases: a null image stays null, and a block count of 0 gives the source back
        // unchanged.
        QVERIFY(GalleryIndex::mosaic(QImage(), 8).isNull());
        QCOMPARE(GalleryIndex::mosaic(source, 0), source);
    }

    // The same file arrives as a plain path, with a doubled slash, through the folder scan, with a
    // /./ step and through a link. Rows are told apart by canonical path, so these collapse into
    // one, and it carries the name of the link's target and not of the link.
    void oneFileFromManySourcesIsListedOnce() {
        const QString page = dir_->filePath("page.wip");
        QVERIFY(writeWip(page));
        QVERIFY(QFile::link(page, dir_->filePath("link.wip")));
        GalleryIndex index;
        index.setSources({page, dir_->path() + "//page.wip"}, {dir_->path()},
                         {dir_->path() + "/./page.wip", dir_->filePath("link.wip")});
        QCOMPARE(names(index), QStringList{"page.wip"});
        QCOMPARE(index.items()[0].path, QFileInfo(page).canonicalFilePath());
        QCOMPARE(index.indexOf(QFileInfo(page).canonicalFilePath()), 0);
        QCOMPARE(index.indexOf(page + "x"), -1);
    }

    void filesDifferingInCaseAreTwoRows() {
        QVERIFY(writeWip(dir_->filePath("A.wip")));
        QVERIFY(writeWip(dir_->filePath("a.wip")));
        // On a file system that folds case the second write lands in the first file, which leaves
        // one entry and nothing to test.
        if (QDir(dir_->path()).entryList(QDir::Files).size() != 2)
            QSKIP("this file system folds letter case");
        GalleryIndex index;
        index.setSources({dir_->filePath("A.wip")}, {dir_->path()}, {dir_->filePath("a.wip")});
        QCOMPARE(index.count(), 2);
        // Which of the two comes first depends on their times, so the expected row of a.wip is
        // derived from that of A.wip: if one is at 0, the other must be at 1, and the reverse.
        QCOMPARE(index.indexOf(dir_->filePath("a.wip")), index.indexOf(dir_->filePath("A.wip")) == 0 ? 1 : 0);
    }

    // A folder scan does not descend into subfolders and passes over hidden files and suffixes
    // that are not accepted. Missing folders and files are left out without disturbing the others.
    void watchedFoldersListOnlyTheirOwnFiles() {
        const QString folder = dir_->filePath("watched");
        QVERIFY(QDir().mkpath(folder + "/sub"));
        QVERIFY(writeWip(folder + "/top.wip"));
        QVERIFY(writeWip(folder + "/sub/deep.wip"));
        QVERIFY(writeWip(folder + "/.hidden.wip"));
        QVERIFY(writeFile(folder + "/notes.txt", "x"));
        QVERIFY(gradient(8, 8).save(folder + "/picture.png"));
        QVERIFY(writeFile(dir_->filePath("page.psd"), psdFile(4, 4, QByteArray())));
        QVERIFY(gradient(8, 8).save(dir_->filePath("page.png")));
        GalleryIndex index;
        index.setSources(
            {}, {folder, dir_->filePath("missing")},
            {dir_->filePath("page.psd"), dir_->filePath("page.png"), dir_->filePath("gone.wip")});
        QStringList listed = names(index);
        // The files were written moments apart and rows are ordered by time, so the names are
        // sorted to keep that order out of the comparison.
        listed.sort();
        QCOMPARE(listed, (QStringList{"page.psd", "top.wip"}));
        QSignalSpy changed(&index, &GalleryIndex::itemsChanged);
        index.setFilters(true, true);
        QCOMPARE(changed.count(), 1);
        // Setting the same filters again must not signal: the count stays at 1, so views are not
        // rebuilt for nothing.
        index.setFilters(true, true);
        QCOMPARE(changed.count(), 1);
        listed = names(index);
        listed.sort();
        QCOMPARE(listed, (QStringList{"page.png", "page.psd", "picture.png", "top.wip"}));
        // The first filter covers .wip and PSD files together, the second plain images. With the
        // first off, page.psd disappears along with top.wip.
        index.setFilters(false, true);
        listed = names(index);
        listed.sort();
        QCOMPARE(listed, (QStringList{"page.png", "picture.png"}));
    }

    void newestFirstAndTiesKeepSourceOrder() {
        const QString folder = dir_->filePath("w");
        QDir().mkpath(folder);
        // Times are set by hand because files written in quick succession get times that a test
        // cannot predict.
        const QDateTime base = QDateTime::currentDateTime().addDays(-3);
        const QStringList files{dir_->filePath("recent.wip"), dir_->filePath("extra.wip"), folder + "/w1.wip",
                                folder + "/w2.wip", dir_->filePath("newest.wip")};
        for (const QString& f : files)
            QVERIFY(writeWip(f));
        for (int i = 0; i < 4; ++i)
            QVERIFY(setModified(files[i], base));
        // The loop gave the first four files the same time; this moves w2.wip a minute back, which
        // leaves a tie between recent.wip, extra.wip and w1.wip.
        QVERIFY(setModified(files[3], base.addSecs(-60)));
        QVERIFY(setModified(files[4], base.addSecs(60)));
        GalleryIndex index;
        // Among equal times the single files go before the watched folder: recent.wip from the
        // first list, extra.wip from the third, then w1.wip from the folder, although the folder
        // is the second argument. newest.wip is last in its list but leads by its time.
        index.setSources({files[0]}, {folder}, {files[1], files[4]});
        QCOMPARE(names(index), (QStringList{"newest.wip", "recent.wip", "extra.wip", "w1.wip", "w2.wip"}));
    }

    void ignoringGoesToTheSettingsStore() {
        const auto [a, b] = twoPaintings();
        GalleryIndex index;
        index.setSources({a, b}, {}, {});
        // The file is ignored under two spellings, the second time when its row is already gone.
        // The store must still hold a single canonical path.
        index.setIgnored(dir_->path() + "/./a.wip");
        index.setIgnored(a);
        QCOMPARE(names(index), QStringList{"b.wip"});
        QCOMPARE(AppSettings::instance().galleryIgnoredFiles(),
                 QStringList{QFileInfo(a).canonicalFilePath()});
        // Obscured files from the store start obscured.
        AppSettings::instance().settings.setValue("gallery/obscuredFiles",
                                                  QStringList{QFileInfo(b).canonicalFilePath()});
        // The rescan reads the obscured list from the store again. Row 0 is b.wip by now, since
        // a.wip is ignored.
        index.rescan();
        QVERIFY(index.isObscured(0));
        // A row outside the list is answered with false instead of being read.
        QVERIFY(!index.isObscured(7));
    }

    void obscuredFileSetFollowsTheStore() {
        // No such file is written, and canonicalFilePath gives an empty string for a missing file,
        // so the folder is made canonical and the name appended.
        const QString a = QFileInfo(dir_->path()).canonicalFilePath() + "/Secret.wip";
        ObscuredFileSet set;
        set.reload();
        QVERIFY(set.isEmpty());
        AppSettings::instance().settings.setValue("gallery/obscuredFiles", QStringList{a, a});
        QVERIFY(!set.contains(a)); // only reload reads the store
        set.reload();
        QVERIFY(set.contains(a));
        // The path was stored twice but counts once.
        QCOMPARE(set.size(), 1);
        // The lookup ignores letter case exactly where the platform's file system does.
        QCOMPARE(set.contains(QFileInfo(a).path() + "/secret.wip"), kFileSystemFoldsCase);
    }

    void thumbnailsSurviveARescanOfUnchangedFiles() {
        const auto [a, b] = twoPaintings();
        GalleryIndex index;
        index.setSources({a, b}, {}, {});
        loadAll(index);
        QCOMPARE(index.thumbnailJobsStarted(), 2);
        // The rescan rebuilds the rows but carries over the thumbnails of unchanged files, so the
        // requests in the next loadAll start no job and the count stays at 2.
        index.rescan();
        loadAll(index);
        QCOMPARE(index.thumbnailJobsStarted(), 2);
        QVERIFY(!index.items()[0].thumbnail.isNull());
        // Only b.wip gets another time, so one job is added and a.wip keeps its picture. The time
        // moves backwards here: any difference counts, not only a newer file.
        QVERIFY(setModified(b, QDateTime::currentDateTime().addSecs(-5000)));
        index.rescan();
        loadAll(index);
        QCOMPARE(index.thumbnailJobsStarted(), 3);
    }

    void obscuringReloadsAsMosaic() {
        const QString a = dir_->filePath("a.png");
        QVERIFY(gradient(64, 64).save(a));
        GalleryIndex index;
        index.setFilters(true, true);
        index.setSources({a}, {}, {});
        loadAll(index);
        // This copy keeps the plain picture after the row has been reset, for both comparisons
        // below.
        const QImage plain = index.items()[0].thumbnail;
        index.setObscured(0, true);
        // Changing the flag empties the row at once and starts the new load by itself; the test
        // makes no further request.
        QVERIFY(!index.items()[0].hasThumbnail);
        QTRY_VERIFY(index.items()[0].hasThumbnail);
        // A 64 x 64 image is not scaled, so the mosaic of the earlier thumbnail must match the
        // reloaded one pixel for pixel.
        QCOMPARE(index.items()[0].thumbnail, GalleryIndex::mosaic(plain, 8));
        QCOMPARE(AppSettings::instance().galleryObscuredFiles(),
                 QStringList{QFileInfo(a).canonicalFilePath()});
        index.setObscured(0, false);
        QTRY_VERIFY(index.items()[0].hasThumbnail);
        QCOMPARE(index.items()[0].thumbnail, plain);
        QVERIFY(AppSettings::instance().galleryObscuredFiles().isEmpty());
    }

    // A job held on a latch reports after the list was rebuilt: its result is dropped, even
    // though the same file sits at the same row.
    void resultAfterARescanIsDropped() {
        const QString a = dir_->filePath("a.wip");
        QVERIFY(writeWip(a));
        // Declared before the index and therefore destroyed after it: a job may still be waiting
        // on the latch while the index shuts down.
        QSemaphore latch;
        GalleryIndex index;
        index.setJobGateForTests([&latch](const QString&) { latch.acquire(); });
        index.setSources({a}, {}, {});
        QSignalSpy ready(&index, &GalleryIndex::thumbReady);
        index.requestThumbnail(0);
        // The job is still held here, so it belongs to the list as it was before this rescan.
        index.rescan();
        latch.release();
        index.waitForJobs();
        QCoreApplication::processEvents();
        QCOMPARE(ready.count(), 0);
        QVERIFY(!index.items()[0].hasThumbnail);
        // The next job passes the same gate. This permit is given in advance, as the semaphore
        // keeps it until the job asks.
        latch.release();
        index.requestThumbnail(0);
        QTRY_COMPARE(ready.count(), 1);
        QVERIFY(!index.items()[0].thumbnail.isNull());
    }

    // The old job is let go only after the new one reported: its plain thumbnail must not
    // replace the mosaic.
    void resultOfARowResetByObscuringIsDropped() {
        const QString a = dir_->filePath("a.png");
        QVERIFY(gradient(64, 64).save(a));
        QSemaphore entered, first, second;
        std::atomic<int> jobs{0};
        GalleryIndex index;
        index.setFilters(true, true);
        // The first job to arrive gets its own latch and later ones share the other, so the test
        // can let them finish in reverse order. The counter is atomic because jobs may enter from
        // several threads at once.
        index.setJobGateForTests([&](const QString&) {
            QSemaphore& latch = jobs.fetch_add(1) == 0 ? first : second;
            entered.release();
            latch.acquire();
        });
        index.setSources({a}, {}, {});
        QSignalSpy ready(&index, &GalleryIndex::thumbReady);
        index.requestThumbnail(0);
        entered.acquire(); // the old job is the first one in the gate
        index.setObscured(0, true);
        QCOMPARE(ready.count(), 1); // the row repaints at once
        // Lets the mosaic job finish while the older one is still held.
        second.release();
        QTRY_COMPARE(ready.count(), 2);
        const QImage shown = index.items()[0].thumbnail;
        first.release();
        index.waitForJobs();
        QCoreApplication::processEvents();
        QCOMPARE(ready.count(), 2);
        QCOMPARE(index.items()[0].thumbnail, shown);
        // Its blocks are flat already, so a mosaic comes out of the same operation unchanged,
        // while the plain gradient would not. That proves what is shown without a reference
        // picture.
        QCOMPARE(shown, GalleryIndex::mosaic(shown, 8));
    }

    // Twelve jobs are requested and none is waited for, so the index is destroyed while work may
    // be running or queued. An event left behind for it would reach a dead object in
    // processEvents.
    void destructionWaitsForRunningJobs() {
        QStringList files;
        for (int i = 0; i < 12; ++i) {
            files << dir_->filePath(QString("f%1.wip").arg(i));
            QVERIFY(writeWip(files.back()));
        }
        auto index = std::make_unique<GalleryIndex>();
        index->setSources(files, {}, {});
        for (int row = 0; row < index->count(); ++row)
            index->requestThumbnail(row);
        index.reset(); // the queued results go with it
        QCoreApplication::processEvents();
    }

private:
    // Ends the run with qFatal, because QVERIFY contains a plain return and cannot be used in a
    // function that returns a value.
    std::pair<QString, QString> twoPaintings() {
        const QString a = dir_->filePath("a.wip");
        const QString b = dir_->filePath("b.wip");
        if (!writeWip(a) || !writeWip(b))
            qFatal("could not write the test paintings");
        return {a, b};
    }

    std::unique_ptr<ScopedSettingsStore> settings_;
    std::unique_ptr<QTemporaryDir> dir_;
};

// The include below brings in the meta-object code, which is needed here because the Q_OBJECT
// class is declared in a .cpp file.
QTEST_MAIN(TestGalleryIndex)
#include "test_gallery_index.moc"
