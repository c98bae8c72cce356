// The page preloader on real .wip files: the budget from the header, which pages are read, the
// cache kept across schedules, loads dropped when no longer wanted, and take refusing a page
// that changed on disk.
#include "gallery/page_preloader.h"
#include "gallery_test_files.h"

#include <QDir>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace vesk;
using namespace vesk::test;

namespace {

// A loader held on a latch, so a test can act while a read is in flight.
struct HeldLoader {
    // Each read uses up one permit. Permits add up, so one released before the read starts lets
    // that read pass without waiting.
    QSemaphore latch;
    PagePreloader::Loader loader() {
        // The lambda keeps a pointer to this object and runs on the reading thread, so a
        // HeldLoader must be declared before its preloader in order to outlive it.
        return [this](const std::string& path) {
            latch.acquire();
            return DocumentIO::readWip(path);
        };
    }
};

} // namespace

class TestPagePreloader : public QObject {
    Q_OBJECT

private slots:
    // Writes both pages anew before each test and data row, since some tests change or delete
    // them. At 64 x 64 with tile size 64 each page is a single tile.
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        a_ = dir_->filePath("a.wip");
        b_ = dir_->filePath("b.wip");
        QVERIFY(writeWip(a_, 64, 64, 64, 1, 0, 0xff0000ff));
        QVERIFY(writeWip(b_, 64, 64, 64, 1, 0, 0xff00ff00));
    }

    // The estimate counts whole tiles at 8 bytes per pixel, or 16 for format 1. For the first row:
    // 16 * 16 tiles of 256 * 256 pixels, times 10 layers, times 8 gives 1342177280. A side of 300
    // needs 2 tiles, so that page counts as 4 full tiles, about 2 MB, and not as 300 * 300 pixels.
    void estimateOfTheHeader_data() {
        QTest::addColumn<int>("side");
        QTest::addColumn<int>("tile");
        QTest::addColumn<int>("layers");
        QTest::addColumn<int>("format");
        QTest::addColumn<qulonglong>("bytes");
        QTest::newRow("4096, tile 256, 10 layers") << 4096 << 256 << 10 << 0 << qulonglong(1342177280);
        QTest::newRow("half float") << 4096 << 256 << 10 << 1 << qulonglong(2684354560);
        QTest::newRow("partial tiles") << 300 << 256 << 1 << 0 << qulonglong(4 * 256 * 256 * 8);
    }
    void estimateOfTheHeader() {
        QFETCH(int, side);
        QFETCH(int, tile);
        QFETCH(int, layers);
        QFETCH(int, format);
        QFETCH(qulonglong, bytes);
        const QString path = dir_->filePath("big.wip");
        QVERIFY(writeWip(path, side, side, tile, layers, uint8_t(format)));
        QCOMPARE(qulonglong(DocumentIO::probeWip(path.toStdString()).estimatedBytes()), bytes);
        // A probe that read nothing has an estimate of 0.
        QCOMPARE(WipProbe().estimatedBytes(), uint64_t(0));
        // The largest case, 65536 * 65536 * 1000 * 16 bytes, is far beyond 32 bits, so the product
        // has to be formed in 64 bits throughout.
        WipProbe widest;
        widest.ok = true;
        widest.width = widest.height = 65536;
        widest.tileSize = 4096;
        widest.layerCount = 1000;
        widest.tileFormat = 1;
        QCOMPARE(widest.estimatedBytes(), uint64_t(65536) * 65536 * 1000 * 16);
    }

    // The page written here is estimated at 1280 MiB, so it is over the first budget and within
    // the second. A budget of 0 means no limit.
    void budgetRefusesByTheHeader_data() {
        QTest::addColumn<int>("budgetMiB");
        QTest::addColumn<bool>("loaded");
        QTest::newRow("1024 MiB") << 1024 << false;
        QTest::newRow("2048 MiB") << 2048 << true;
        QTest::newRow("no limit") << 0 << true;
    }
    void budgetRefusesByTheHeader() {
        QFETCH(int, budgetMiB);
        QFETCH(bool, loaded);
        const QString path = dir_->filePath("big.wip");
        QVERIFY(writeWip(path, 4096, 4096, 256, 10, 0));
        PagePreloader preloader;
        // Widened before the shift: 2048 << 20 is 2 to the power of 31 and would overflow an int.
        preloader.budgetBytes = int64_t(budgetMiB) << 20;
        QSignalSpy ready(&preloader, &PagePreloader::pageReady);
        preloader.schedule({path});
        // Checked straight after schedule, before the event loop runs: a page over budget is
        // refused from its header and its read never begins.
        QCOMPARE(preloader.loadsStarted(), loaded ? 1 : 0);
        if (loaded) {
            QTRY_COMPARE(ready.count(), 1);
            QCOMPARE(ready[0][0].toString(), path);
            QCOMPARE(preloader.preloadedDocuments({path}).size(), size_t(1));
        }
    }

    void onlyNativePagesAreRead() {
        const QString psd = dir_->filePath("p.psd");
        const QString png = dir_->filePath("p.png");
        QVERIFY(writeFile(psd, psdFile(4, 4, QByteArray())));
        QVERIFY(QImage(4, 4, QImage::Format_RGB32).save(png));
        QVERIFY(writeFile(dir_->filePath("broken.wip"), "RURO and nothing else"));
        PagePreloader preloader;
        // With a limit set, the header has to be readable before a load starts, so broken.wip is
        // turned away along with the other kinds, the missing file and the folder.
        preloader.budgetBytes = 1 << 30;
        preloader.schedule(
            {psd, png, dir_->filePath("missing.wip"), dir_->path(), dir_->filePath("broken.wip")});
        QCOMPARE(preloader.loadsStarted(), 0);
        // A page that fails to read is not cached.
        preloader.budgetBytes = 0;
        QSignalSpy ready(&preloader, &PagePreloader::pageReady);
        // Without a limit broken.wip does get as far as a read, hence two loads. It fails there,
        // gives no signal and does not hold up the page after it.
        preloader.schedule({dir_->filePath("broken.wip"), a_});
        QTRY_COMPARE(ready.count(), 1);
        QCOMPARE(preloader.loadsStarted(), 2);
        QCOMPARE(int(preloader.entries().size()), 1);
        QCOMPARE(preloader.entries()[0].path, a_);
    }

    void cachedPagesArePageable() {
        PagePreloader preloader;
        QSignalSpy ready(&preloader, &PagePreloader::pageReady);
        preloader.schedule({a_});
        QTRY_COMPARE(ready.count(), 1);
        QVERIFY(preloader.entries()[0].document->layers->tilePaging);
    }

    void schedulingTheSamePagesStartsNothing() {
        PagePreloader preloader;
        QSignalSpy ready(&preloader, &PagePreloader::pageReady);
        preloader.schedule({a_, b_});
        QTRY_COMPARE(ready.count(), 2);
        const auto before = preloader.preloadedDocuments({a_, b_});
        QCOMPARE(before.size(), size_t(2));
        // The same two pages in another order, one under another spelling. Pages are matched by
        // key and not by the text of the path, so nothing is read again and the documents are the
        // same ones as before.
        preloader.schedule({b_, dir_->path() + "/./a.wip"});
        QCOMPARE(preloader.loadsStarted(), 2);
        QCOMPARE(preloader.preloadedDocuments({a_, b_}), before);
        // A page no longer wanted leaves the cache; the other keeps its document.
        preloader.schedule({b_});
        QCOMPARE(preloader.indexOfKey(PagePreloader::pageKey(a_)), -1);
        QCOMPARE(preloader.preloadedDocuments({a_, b_}), std::vector{before[1]});
    }

    // All three pages are read, but the cache holds two. The page that came in first makes room,
    // so b.wip and c.wip remain.
    void atMostMaxPagesAreKept() {
        const QString c = dir_->filePath("c.wip");
        QVERIFY(writeWip(c));
        PagePreloader preloader;
        QSignalSpy ready(&preloader, &PagePreloader::pageReady);
        preloader.schedule({a_, b_, c});
        QTRY_COMPARE(ready.count(), 3);
        QCOMPARE(int(preloader.entries().size()), 2);
        QCOMPARE(preloader.entries()[0].path, b_);
        QCOMPARE(preloader.entries()[1].path, c);
    }

    void disablingMidLoadDropsThePage() {
        HeldLoader held;
        PagePreloader preloader;
        preloader.setLoader(held.loader());
        QSignalSpy ready(&preloader, &PagePreloader::pageReady);
        preloader.schedule({a_, b_});
        // Pages are read one at a time: the first is in flight and the second waits in the queue.
        QCOMPARE(preloader.inFlightPath(), a_);
        QCOMPARE(preloader.queuedPaths(), QStringList{b_});
        preloader.enabled = false;
        // Empties the queue, but the read in flight cannot be stopped; its result is thrown away
        // when it arrives.
        preloader.clear();
        preloader.schedule({a_}); // ignored while disabled
        held.latch.release();
        QTRY_VERIFY(preloader.inFlightPath().isEmpty());
        QCOMPARE(ready.count(), 0);
        QVERIFY(preloader.entries().empty());
        // Still one load: neither the queued b.wip nor the request made while disabled was
        // started.
        QCOMPARE(preloader.loadsStarted(), 1);

        preloader.enabled = true;
        held.latch.release();
        preloader.schedule({a_});
        QTRY_COMPARE(ready.count(), 1);
        QCOMPARE(preloader.loadsStarted(), 2);
    }

    // A page that is no longer wanted when its read ends is dropped; wanted again before the
    // end, it is kept.
    void readsInFlightFollowTheLatestSchedule_data() {
        QTest::addColumn<bool>("wantedAgain");
        QTest::newRow("dropped") << false;
        QTest::newRow("wanted again") << true;
    }
    void readsInFlightFollowTheLatestSchedule() {
        QFETCH(bool, wantedAgain);
        HeldLoader held;
        PagePreloader preloader;
        preloader.setLoader(held.loader());
        QSignalSpy ready(&preloader, &PagePreloader::pageReady);
        preloader.schedule({a_});
        preloader.schedule({b_});
        if (wantedAgain)
            preloader.schedule({a_, b_});
        // The read of a.wip is still held, so b.wip has to wait. Asking for a.wip again does not
        // queue it a second time, because the read in flight will serve it.
        QCOMPARE(preloader.queuedPaths(), QStringList{b_});
        // One permit for each of the two reads.
        held.latch.release(2);
        // The second read starts only after the first has ended, so both checks are needed: two
        // loads begun, then nothing in flight.
        QTRY_COMPARE(preloader.loadsStarted(), 2);
        QTRY_VERIFY(preloader.inFlightPath().isEmpty());
        QCOMPARE(preloader.indexOfKey(PagePreloader::pageKey(a_)) >= 0, wantedAgain);
        QVERIFY(preloader.indexOfKey(PagePreloader::pageKey(b_)) >= 0);
    }

    void takeChecksTheFile_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("unchanged") << "";
        QTest::newRow("saved again") << "save";
        QTest::newRow("touched") << "time";
        QTest::newRow("deleted") << "delete";
    }
    // Take compares the file on disk with its state when it was read. The second save adds a
    // layer, while the touched file keeps its bytes and differs in time alone.
    void takeChecksTheFile() {
        QFETCH(QString, change);
        PagePreloader preloader;
        QSignalSpy ready(&preloader, &PagePreloader::pageReady);
        preloader.schedule({a_});
        QTRY_COMPARE(ready.count(), 1);
        if (change == "save")
            QVERIFY(writeWip(a_, 64, 64, 64, 2));
        else if (change == "time")
            QVERIFY(setModified(a_, QDateTime::currentDateTime().addSecs(-600)));
        else if (change == "delete")
            QVERIFY(QFile::remove(a_));
        const WipReadResult taken = preloader.take(a_);
        QCOMPARE(bool(taken.document), change.isEmpty());
        QVERIFY(preloader.entries().empty()); // taken out either way
        // The first take removed the entry, so a second one finds nothing, even for an unchanged
        // file.
        QVERIFY(!preloader.take(a_).document);
    }

    // Where letter case tells two files apart, one page's document is never handed out for
    // the other.
    void pagesDifferingInCaseAreTwoPages() {
        const QString upper = dir_->filePath("A.wip");
        // The side of 32 tells this page from the 64 x 64 a.wip, so the last check shows whose
        // document was handed out.
        QVERIFY(writeWip(upper, 32, 32, 32));
        // Three files are expected: a.wip and b.wip from init, and A.wip. With folded case A.wip
        // overwrites a.wip and two remain.
        if (QDir(dir_->path()).entryList(QDir::Files).size() != 3)
            QSKIP("this file system folds letter case");
        PagePreloader preloader;
        QSignalSpy ready(&preloader, &PagePreloader::pageReady);
        preloader.schedule({upper});
        QTRY_COMPARE(ready.count(), 1);
        // Asking for the other page gives nothing and must leave the cached one in place for the
        // next take.
        QVERIFY(!preloader.take(a_).document);
        const WipReadResult taken = preloader.take(upper);
        QVERIFY(taken.document);
        QCOMPARE(taken.document->width(), 32);
    }

    void destructionJoinsTheRead() {
        HeldLoader held;
        auto preloader = std::make_unique<PagePreloader>();
        preloader->setLoader(held.loader());
        preloader->schedule({a_});
        // The permit has to come before the reset: the destructor waits for the read, which would
        // otherwise stay blocked on the latch.
        held.latch.release();
        preloader.reset();
        // A result still queued for the destroyed preloader would be delivered here.
        QCoreApplication::processEvents();
    }

private:
    std::unique_ptr<QTemporaryDir> dir_;
    // Paths of the two pages that init writes into the current folder; they change with each test.
    QString a_;
    QString b_;
};

// No GUI application is needed: QImage also works under a plain QCoreApplication, which provides
// the event loop for the signals.
QTEST_GUILESS_MAIN(TestPagePreloader)
#include "test_page_preloader.moc"
