/*
 * Runs a save queue against real files in temporary directories and checks the order of jobs,
 * their callbacks, the life of snapshots and what lands on disk. Each save is handed over with a
 * start and a done callback. The tests then either let the event loop run until the jobs have
 * ended by themselves, or call the blocking drain, which ends them before it returns. Written
 * files are read back and compared with the documents in memory. A small host supplies filters,
 * can hold a snapshot back and counts finished jobs.
 */
#include "document/tiles/tile_save_snapshots.h"
#include "io/save_queue.h"
#include "wip_test_util.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <stdexcept>
#include <sys/resource.h>

using namespace vesk;
using namespace vesk::test;

namespace {

// Gives filters to the documents it lists and none to the others, and records every question.
struct Host : SaveQueueHost {
    // Compared by address and not owned, so a listed document must stay alive while the queue can
    // still ask about it.
    std::vector<const Document*> withFilters;
    std::vector<const Document*> asked;
    // The layer is ignored, so each layer asked about yields the same single entry. The provider
    // is a member because filterProviderFor hands out its address, which has to stay valid after
    // that call returns.
    WipFilterProvider filters = [](const Layer&) {
        return std::vector<WipFilterEntry>{
            WipFilterEntry{true, true, "sharpen", {{"Amount", 2.0f}}, "", true}};
    };
    int finished = 0;
    const Document* editOpenOn = nullptr; // the painting holding an open edit
    // With editOpenOn null no document matches, so nothing waits until a test sets it.
    bool snapshotMustWait(const Document& document) override { return &document == editOpenOn; }
    const WipFilterProvider* filterProviderFor(const Document& document) override {
        asked.push_back(&document);
        for (const Document* d : withFilters)
            if (d == &document)
                return &filters;
        return nullptr;
    }
    void saveJobFinished() override { ++finished; }
};

// Tiles of 32 pixels make a 3 by 2 grid. Tests pass different seeds so that a file written from
// the wrong document shows up in the pixel comparison.
std::shared_ptr<Document> paintedDocument(uint32_t seed) {
    auto doc = std::make_shared<Document>(96, 64, 32, 0, CanvasShape::Rectangle);
    paintPattern(*doc->layers->layerAt(0)->pixels, 0, 0, 96, 64, seed);
    return doc;
}

} // namespace

class TestSaveQueue : public QObject {
    Q_OBJECT

private slots:
    void threeSavesFinishInOrder() {
        QTemporaryDir dir;
        Host host;
        SaveQueue queue(&host);
        QStringList events;
        std::vector<std::shared_ptr<Document>> docs;
        for (int i = 0; i < 3; ++i) {
            docs.push_back(paintedDocument(uint32_t(i + 1)));
            const QString name = QString::number(i);
            // The name is captured by value because the callbacks of the second and third jobs run
            // after this loop has ended.
            queue.enqueueSave(
                docs.back(), dir.filePath(name + ".wip"), [&events, name] { events << "start " + name; },
                [&events, name](bool ok) { events << QString("done %1 %2").arg(name).arg(ok); });
        }
        // No event loop has run yet, so the first job was started inside enqueueSave itself. That
        // leaves two in the queue, and job ids count from 1.
        QVERIFY(queue.isRunning());
        QCOMPARE(queue.queuedCount(), size_t(2));
        QCOMPARE(queue.runningJobId(), uint64_t(1));
        QTRY_VERIFY(!queue.isRunning());
        // Each "done" comes before the next "start", so two saves never overlap. The trailing 1 is
        // the bool result as QString::arg prints it.
        QCOMPARE(events, (QStringList{"start 0", "done 0 1", "start 1", "done 1 1", "start 2", "done 2 1"}));
        QCOMPARE(host.finished, 3);
        QCOMPARE(liveSaveSnapshots(), 0);
        for (int i = 0; i < 3; ++i) {
            const WipReadResult read =
                DocumentIO::readWip(dir.filePath(QString::number(i) + ".wip").toStdString());
            QVERIFY(read.document);
            QVERIFY(tileContent(*read.document->layers->layerAt(0)->pixels) ==
                    tileContent(*docs[size_t(i)]->layers->layerAt(0)->pixels));
        }
    }

    void drainingWritesEverythingAndIgnoresLateCalls() {
        QTemporaryDir dir;
        SaveQueue queue;
        queue.waitForAllSaveJobs(); // idle: returns at once
        std::vector<int> done;
        // An empty start callback is accepted. A failed save would push -1, so one vector checks
        // both order and success.
        for (int i = 0; i < 3; ++i)
            queue.enqueueSave(paintedDocument(uint32_t(i)), dir.filePath(QString::number(i) + ".wip"), {},
                              [&done, i](bool ok) { done.push_back(ok ? i : -1); });
        // The done callbacks have run by the time this returns, although the test has not yet
        // processed events itself.
        queue.waitForAllSaveJobs();
        QCOMPARE(done, (std::vector<int>{0, 1, 2}));
        QVERIFY(!queue.isRunning());
        // The save threads' own finish calls arrive now, with ids that no longer match.
        QCoreApplication::processEvents();
        QCOMPARE(done.size(), size_t(3));
        // Id 2 belonged to a job that has already ended. Acting on it again would run a done
        // callback twice.
        queue.finishSaveJob(2);
        QCOMPARE(done.size(), size_t(3));
    }

    // A snapshot is never built while the painting holds an open edit: the request waits at
    // the front (those behind it too) and is written once the edit is settled; a drain that
    // cannot wait ends it unwritten.
    void snapshotWaitsForAnOpenEdit() {
        QTemporaryDir dir;
        Host host;
        SaveQueue queue(&host);
        const auto open = paintedDocument(1);
        const auto other = paintedDocument(2);
        host.editOpenOn = open.get();
        QStringList events;
        queue.enqueueSave(
            open, dir.filePath("open.wip"), [&] { events << "start open"; },
            [&](bool ok) { events << QString("done open %1").arg(ok); });
        // This document has no open edit, yet it must not overtake the one in front.
        queue.enqueueSave(
            other, dir.filePath("other.wip"), [&] { events << "start other"; },
            [&](bool ok) { events << QString("done other %1").arg(ok); });
        QVERIFY(!queue.isRunning());
        // Keeps the event loop running, so that a queue which wrongly went ahead would have time
        // to do so before the checks.
        QTest::qWait(400);
        QVERIFY(events.isEmpty());
        QCOMPARE(queue.queuedCount(), size_t(2));
        // Nothing tells the queue that the edit is over. It has to find out by asking the host
        // again while QTRY_COMPARE runs the event loop.
        host.editOpenOn = nullptr;
        QTRY_COMPARE(events, (QStringList{"start open", "done open 1", "start other", "done other 1"}));
        QVERIFY(DocumentIO::readWip(dir.filePath("open.wip").toStdString()).document);

        events.clear();
        host.editOpenOn = open.get();
        queue.enqueueSave(
            open, dir.filePath("again.wip"), [&] { events << "start again"; },
            [&](bool ok) { events << QString("done again %1").arg(ok); });
        // The edit stays open for the whole call, so waiting for it here would never end. The job
        // gets its done call with false and no start call, and no file appears.
        queue.waitForAllSaveJobs();
        QCOMPARE(events, QStringList{"done again 0"});
        QVERIFY(!QFileInfo::exists(dir.filePath("again.wip")));
        QCOMPARE(queue.queuedCount(), size_t(0));
    }

    void requestWithoutPathOrDocument() {
        SaveQueue queue;
        int started = 0;
        QList<bool> results;
        queue.enqueueSave(
            paintedDocument(1), QString(), [&] { ++started; }, [&](bool ok) { results << ok; });
        queue.enqueueSave(
            nullptr, "x.wip", [&] { ++started; }, [&](bool ok) { results << ok; });
        // Both requests are answered with false before enqueueSave returns, since no event loop
        // runs in between. They never count as started.
        QCOMPARE(started, 0);
        QCOMPARE(results, (QList<bool>{false, false}));
        QVERIFY(!queue.isRunning());
    }

    void paintAfterSnapshotIsNotInTheFile() {
        QTemporaryDir dir;
        SaveQueue queue;
        auto doc = paintedDocument(5);
        TiledCanvas& canvas = *doc->layers->layerAt(0)->pixels;
        const TileContent before = tileContent(canvas);
        TileContent painted;
        bool result = false;
        // onStarted runs after the snapshot is built and before the save thread starts.
        queue.enqueueSave(
            doc, dir.filePath("p.wip"),
            [&] {
                // Writes to the live canvas while the snapshot still refers to its earlier
                // content. The file must hold the old pixels and the canvas the new ones.
                paintPattern(canvas, 0, 0, 96, 64, 77);
                painted = tileContent(canvas);
            },
            [&](bool ok) { result = ok; });
        queue.waitForAllSaveJobs();
        QVERIFY(result);
        // Without this check, two seeds that painted the same pattern would let the test pass
        // without proving anything.
        QVERIFY(painted != before);
        QVERIFY(tileContent(canvas) == painted);
        const WipReadResult read = DocumentIO::readWip(dir.filePath("p.wip").toStdString());
        QVERIFY(tileContent(*read.document->layers->layerAt(0)->pixels) == before);
    }

    void exceptionOnTheSaveThreadIsAFailedJob() {
        QTemporaryDir dir;
        SaveQueue queue;
        // Replaces the file writer with one that throws on the save thread. An exception that left
        // a std::thread function would end the whole program, so it has to be turned into a failed
        // result.
        queue.setWriter([](WipSnapshot&) -> bool { throw std::bad_alloc(); });
        QList<bool> results;
        queue.enqueueSave(paintedDocument(1), dir.filePath("a.wip"), {}, [&](bool ok) { results << ok; });
        // The second job shows that the queue goes on after a failure.
        queue.enqueueSave(paintedDocument(2), dir.filePath("b.wip"), {}, [&](bool ok) { results << ok; });
        QTRY_COMPARE(results.size(), 2);
        QCOMPARE(results, (QList<bool>{false, false}));
        QCOMPARE(liveSaveSnapshots(), 0);
    }

    void failedSaveKeepsThePreviousFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath("keep.wip");
        SaveQueue queue;
        bool first = false;
        queue.enqueueSave(paintedDocument(1), path, {}, [&](bool ok) { first = ok; });
        queue.waitForAllSaveJobs();
        QVERIFY(first);
        const QByteArray before = readAll(path);

        // The next save runs out of room halfway (a file-size limit, which binds root too).
        auto big = std::make_shared<Document>(512, 512, 64, 0, CanvasShape::Rectangle);
        // Pseudo-random bytes hardly compress: 64 tiles of 64 * 64 * 4 bytes come to 1 MiB, far
        // over the 256 KiB limit set below. The unsigned state wraps by design, and its top byte
        // is used.
        uint32_t state = 7;
        for (const auto& key : big->layers->layerAt(0)->pixels->tileKeysInRect(Rect{0, 0, 512, 512})) {
            uint8_t* p = big->layers->layerAt(0)->pixels->tileAt(key.tx, key.ty)->pixelsForWrite();
            for (int i = 0; i < 64 * 64 * 4; ++i) {
                state = state * 1664525u + 1013904223u;
                p[i] = uint8_t(state >> 24);
            }
        }
        rlimit old{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
        // By default SIGXFSZ ends the process. Once it is ignored, the write beyond the limit
        // fails with an error that the writer can report.
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit tight = old;
        // Only the soft limit is lowered, so it can be raised again afterwards without special
        // rights.
        tight.rlim_cur = 256 * 1024;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &tight), 0);
        // Starts as true, so only a done callback that reports failure can satisfy the check
        // below.
        bool second = true;
        queue.enqueueSave(big, path, {}, [&](bool ok) { second = ok; });
        queue.waitForAllSaveJobs();
        // The limit and the signal handler hold for the whole process. Both are put back before
        // the checks, because a failing QVERIFY returns at once.
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, previous);
        QVERIFY(!second);
        QCOMPARE(readAll(path), before);
        // The old file is the only one left, so the failed attempt leaves no partial or temporary
        // file behind.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"keep.wip"});
    }

    // The queue asks its host for every document's filters and writes what it is given; which
    // documents get them is the host's rule (the window gives them to every document).
    void eachSaveCarriesTheFiltersItsHostGives() {
        QTemporaryDir dir;
        Host host;
        SaveQueue queue(&host);
        auto first = paintedDocument(1);
        auto second = paintedDocument(2);
        auto bare = paintedDocument(3);
        host.withFilters = {first.get(), second.get()};
        queue.enqueueSave(first, dir.filePath("a.wip"), {}, {});
        queue.enqueueSave(second, dir.filePath("b.wip"), {}, {});
        queue.enqueueSave(bare, dir.filePath("c.wip"), {}, {});
        queue.waitForAllSaveJobs();
        // Compares the whole list, so a second question about the same document would fail the
        // test too, as would a different order.
        QCOMPARE(host.asked, (std::vector<const Document*>{first.get(), second.get(), bare.get()}));
        QCOMPARE(DocumentIO::readWip(dir.filePath("a.wip").toStdString()).filters.size(), size_t(1));
        QCOMPARE(DocumentIO::readWip(dir.filePath("b.wip").toStdString()).filters.size(), size_t(1));
        QCOMPARE(DocumentIO::readWip(dir.filePath("c.wip").toStdString()).filters.size(), size_t(0));
    }

    void documentWithNoOtherOwnerIsStillWritten() {
        QTemporaryDir dir;
        SaveQueue queue;
        auto doc = paintedDocument(3);
        const TileContent content = tileContent(*doc->layers->layerAt(0)->pixels);
        std::weak_ptr<Document> watch = doc;
        // Moving the pointer leaves the queue as the only owner, and the weak pointer shows when
        // it lets go.
        queue.enqueueSave(std::move(doc), dir.filePath("w.wip"), {}, {});
        QVERIFY(!watch.expired()); // the job holds it
        queue.waitForAllSaveJobs();
        QVERIFY(watch.expired());
        const WipReadResult read = DocumentIO::readWip(dir.filePath("w.wip").toStdString());
        QVERIFY(tileContent(*read.document->layers->layerAt(0)->pixels) == content);
    }
};

QTEST_MAIN(TestSaveQueue)
#include "test_save_queue.moc"
