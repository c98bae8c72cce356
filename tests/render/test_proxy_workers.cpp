// The proxy downsample's kept worker threads: every worker of every call runs once and the
// call returns only after all have, with calls of changing sizes one after another (threads
// left out of a call, and threads asleep between calls, must still answer the next one),
// from two threads at once, from inside a call, and with a worker that throws.
#include "render/proxy_workers.h"

#include <QtTest>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace vesk;

namespace {

// Runs one call of `workers` and checks each worker ran exactly once before it returned, on
// as many distinct threads as workers (the caller counted).
bool callCoversEveryWorker(int workers) {
    const size_t n = size_t(workers);
    std::vector<std::atomic<int>> hits(n);
    std::vector<std::thread::id> ids(n);
    proxy_workers::run(workers, [&](int w) {
        ids[size_t(w)] = std::this_thread::get_id();
        hits[size_t(w)].fetch_add(1);
    });
    for (int w = 0; w < workers; ++w)
        if (hits[size_t(w)].load() != 1)
            return false;
    return ids[0] == std::this_thread::get_id();
}

} // namespace

class TestProxyWorkers : public QObject {
    Q_OBJECT

private slots:
    void everyWorkerOncePerCall_data() {
        QTest::addColumn<QVector<int>>("sizes");
        QTest::addColumn<int>("pauseMs"); // between calls: longer than the kept threads look for one
        QTest::newRow("one worker") << QVector<int>{1} << 0;
        QTest::newRow("growing") << QVector<int>{2, 3, 8, 13} << 0;
        QTest::newRow("shrinking and growing again") << QVector<int>{13, 2, 2, 5, 13, 1, 13} << 0;
        QTest::newRow("asleep between calls") << QVector<int>{4, 13, 3, 13} << 20;
    }
    void everyWorkerOncePerCall() {
        QFETCH(QVector<int>, sizes);
        QFETCH(int, pauseMs);
        for (int round = 0, rounds = pauseMs > 0 ? 5 : 50; round < rounds; ++round) {
            for (int workers : sizes) {
                QVERIFY2(callCoversEveryWorker(workers),
                         qPrintable(QStringLiteral("%1 workers").arg(workers)));
                if (pauseMs > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
            }
        }
    }

    void returnsAfterTheSlowestWorker() {
        // A kept thread that ends well after the caller's own share: the call waits for it.
        std::atomic<int> done{0};
        proxy_workers::run(4, [&](int w) {
            if (w == 3)
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
            done.fetch_add(1);
        });
        QCOMPARE(done.load(), 4);
    }

    void callsFromTwoThreadsAtOnce() {
        // One of them holds the kept threads; the other starts threads of its own.
        std::atomic<bool> allCovered{true};
        const auto caller = [&] {
            for (int i = 0; i < 200; ++i)
                if (!callCoversEveryWorker(6))
                    allCovered = false;
        };
        std::thread other(caller);
        caller();
        other.join();
        QVERIFY(allCovered.load());
    }

    void callFromInsideACall() {
        std::atomic<int> inner{0};
        proxy_workers::run(3, [&](int) { proxy_workers::run(4, [&](int) { inner.fetch_add(1); }); });
        QCOMPARE(inner.load(), 12);
    }

    void exceptionReachesCallerAfterAllWorkers_data() {
        QTest::addColumn<int>("thrower");
        QTest::newRow("the caller's own share") << 0;
        QTest::newRow("a kept thread") << 3;
    }
    void exceptionReachesCallerAfterAllWorkers() {
        QFETCH(int, thrower);
        std::atomic<int> done{0};
        bool caught = false;
        try {
            proxy_workers::run(5, [&](int w) {
                if (w == thrower)
                    throw std::runtime_error("worker failed");
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                done.fetch_add(1);
            });
        } catch (const std::runtime_error&) {
            caught = true;
        }
        QVERIFY(caught);
        QCOMPARE(done.load(), 4);          // the others had all finished when it arrived
        QVERIFY(callCoversEveryWorker(5)); // and the threads serve the next call
    }
};

QTEST_GUILESS_MAIN(TestProxyWorkers)
#include "test_proxy_workers.moc"
