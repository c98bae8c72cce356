/*
 * Checks the parallel loop helpers on real threads: that a range is covered exactly once, that
 * thread limits hold, and that small or nested work stays on the calling thread. The two coverage
 * tests share one table of counts and limits. Loop bodies run concurrently, so they record results
 * through atomics or under a mutex, and the assertions read them after the loop call has returned.
 * An exception thrown in a loop body must come out of the call itself.
 */
#include "core/parallel_for.h"

#include <QtTest>

#include <atomic>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace vesk;

class TestParallelFor : public QObject {
    Q_OBJECT

private slots:
    void everyIndexOnce_data();
    void everyIndexOnce();
    void chunksAreContiguousAndCover_data();
    void chunksAreContiguousAndCover();
    void workerCountLimits();
    void smallJobsRunInline();
    void nestedLoopsRunInline();
    void exceptionReachesCaller();
};

// In the maxThreads column 0 sets no limit, so the hardware count applies, while 4096 asks for
// more than ordinary hardware has.
void TestParallelFor::everyIndexOnce_data() {
    QTest::addColumn<qint64>("count");
    QTest::addColumn<int>("maxThreads");
    QTest::newRow("empty") << qint64(0) << 0;
    QTest::newRow("one") << qint64(1) << 0;
    QTest::newRow("fewer than threads") << qint64(3) << 0;
    QTest::newRow("many, hardware") << qint64(10007) << 0;
    QTest::newRow("many, two threads") << qint64(5000) << 2;
    QTest::newRow("more threads than hardware") << qint64(999) << 4096;
}

void TestParallelFor::everyIndexOnce() {
    QFETCH(qint64, count);
    QFETCH(int, maxThreads);
    // Atomics can't be copied or moved, so the vector gets its full size here. The counters start
    // at zero, and a skipped index would show 0, a repeated one 2.
    std::vector<std::atomic<int>> hits(static_cast<size_t>(count));
    parallel::forEachIndex(count, maxThreads, 1, [&](int64_t i) { hits[size_t(i)].fetch_add(1); });
    for (qint64 i = 0; i < count; ++i)
        QCOMPARE(hits[size_t(i)].load(), 1);
}

void TestParallelFor::chunksAreContiguousAndCover_data() {
    everyIndexOnce_data();
}

void TestParallelFor::chunksAreContiguousAndCover() {
    QFETCH(qint64, count);
    QFETCH(int, maxThreads);
    std::mutex m;
    std::vector<std::pair<int64_t, int64_t>> chunks;
    parallel::forChunks(count, maxThreads, 1, [&](int64_t b, int64_t e) {
        std::lock_guard<std::mutex> lock(m);
        chunks.emplace_back(b, e);
    });
    // Chunks are recorded in the order threads reach the lock, so they are sorted by start before
    // being checked for gaps and overlaps.
    std::sort(chunks.begin(), chunks.end());
    int64_t next = 0;
    int64_t smallest = INT64_MAX, largest = 0;
    for (auto [b, e] : chunks) {
        QCOMPARE(b, next);
        QVERIFY(e > b);
        next = e;
        smallest = std::min(smallest, e - b);
        largest = std::max(largest, e - b);
    }
    // With count 0 the loop above checks nothing, and this holds because next is still 0.
    QCOMPARE(next, count);
    if (!chunks.empty())
        QVERIFY(largest - smallest <= 1);
    // Holds for the 4096 row too: the number of chunks is capped by the hardware, not just by the
    // caller's limit.
    QVERIFY(int(chunks.size()) <= parallel::hardwareThreads());
}

void TestParallelFor::workerCountLimits() {
    const int hw = parallel::hardwareThreads();
    QVERIFY(hw >= 1);
    QCOMPARE(parallel::workerCount(1000000, 0, 1), hw);
    QCOMPARE(parallel::workerCount(1000000, 100000, 1), hw);
    QCOMPARE(parallel::workerCount(1000000, 1, 1), 1);
    // At least 4 items per worker: 10 items fill two shares, while 3 fill none and still get one
    // worker. An empty range also reports 1.
    QCOMPARE(parallel::workerCount(10, 0, 4), std::min(hw, 2));
    QCOMPARE(parallel::workerCount(3, 0, 4), 1);
    QCOMPARE(parallel::workerCount(0, 0, 1), 1);

    // The threads that actually run never exceed the limit.
    std::mutex m;
    std::set<std::thread::id> ids;
    parallel::forEachIndex(2000, 2, 1, [&](int64_t) {
        std::lock_guard<std::mutex> lock(m);
        ids.insert(std::this_thread::get_id());
    });
    QVERIFY(ids.size() <= 2);
}

void TestParallelFor::smallJobsRunInline() {
    const auto caller = std::this_thread::get_id();
    bool elsewhere = false;
    // 7 items are below the minimum of 8 for one share, so no second thread is worth starting.
    parallel::forEachIndex(7, 0, 8, [&](int64_t) { elsewhere |= std::this_thread::get_id() != caller; });
    parallel::forChunks(7, 0, 8,
                        [&](int64_t, int64_t) { elsewhere |= std::this_thread::get_id() != caller; });
    // Here the work would be large enough to split, and it is the limit of 1 that keeps it on the
    // caller.
    parallel::forEachIndex(100, 1, 1, [&](int64_t) { elsewhere |= std::this_thread::get_id() != caller; });
    QVERIFY(!elsewhere);
}

void TestParallelFor::nestedLoopsRunInline() {
    if (parallel::hardwareThreads() < 2)
        QSKIP("one hardware thread: every loop runs inline");
    std::atomic<int> nestedOffThread{0};
    std::atomic<int> total{0};
    parallel::forEachIndex(64, 0, 1, [&](int64_t) {
        // A failing QVERIFY returns from this lambda only, not from the test function.
        QVERIFY(parallel::insideParallelWorker());
        const auto outer = std::this_thread::get_id();
        parallel::forEachIndex(16, 0, 1, [&](int64_t) {
            total.fetch_add(1);
            if (std::this_thread::get_id() != outer)
                nestedOffThread.fetch_add(1);
        });
    });
    QCOMPARE(total.load(), 64 * 16);
    QCOMPARE(nestedOffThread.load(), 0);
    QVERIFY(!parallel::insideParallelWorker());
}

void TestParallelFor::exceptionReachesCaller() {
    std::atomic<int> ran{0};
    bool caught = false;
    try {
        parallel::forEachIndex(1000, 0, 1, [&](int64_t i) {
            ran.fetch_add(1);
            // Index 500 lies well inside the range. How many other indices run before the loop
            // stops depends on timing, so only a minimum of one is checked below.
            if (i == 500)
                throw std::runtime_error("boom");
        });
    } catch (const std::runtime_error& e) {
        caught = QByteArray(e.what()) == "boom";
    }
    QVERIFY(caught);
    QVERIFY(ran.load() >= 1);
}

QTEST_GUILESS_MAIN(TestParallelFor)
#include "test_parallel_for.moc"
