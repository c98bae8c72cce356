#include <QProgressDialog>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "ui/widgets/run_on_worker.h"

#include <chrono>
#include <stdexcept>
#include <thread>

using namespace vesk;

class TestRunOnWorker : public QObject {
    Q_OBJECT

private slots:
    void progressOnlyPastItsDelay_data();
    void progressOnlyPastItsDelay();
    void workerExceptionReachesTheCaller();
    void knownAsRunningWhileTheWorkRuns_data();
    void knownAsRunningWhileTheWorkRuns();
};

void TestRunOnWorker::progressOnlyPastItsDelay_data() {
    QTest::addColumn<int>("workMs");
    QTest::addColumn<bool>("progressShown");
    QTest::newRow("short work: no dialog") << 20 << false;
    QTest::newRow("long work: a dialog") << ui::kProgressAfterMs + 400 << true;
}

// While the work runs the GUI thread goes on with its timers (the window draws), and a busy
// progress dialog shows only once the work has run past the delay; it is gone afterwards.
void TestRunOnWorker::progressOnlyPastItsDelay() {
    QFETCH(int, workMs);
    QFETCH(bool, progressShown);
    QWidget parent;
    parent.show();
    int ticks = 0;
    bool dialogSeen = false;
    QTimer tick;
    tick.setInterval(10);
    connect(&tick, &QTimer::timeout, &parent, [&] {
        ++ticks;
        if (auto* d = parent.findChild<QProgressDialog*>(); d && d->isVisible())
            dialogSeen = true;
    });
    tick.start();
    bool ran = false;
    ui::runOnWorker(&parent, QStringLiteral("Working..."), [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(workMs));
        ran = true;
    });
    tick.stop();
    QVERIFY(ran);
    QCOMPARE(dialogSeen, progressShown);
    if (progressShown)
        QVERIFY2(ticks >= 10, qPrintable(QString::number(ticks)));
    QVERIFY(!parent.findChild<QProgressDialog*>());
}

void TestRunOnWorker::workerExceptionReachesTheCaller() {
    QWidget parent;
    bool caught = false;
    try {
        ui::runOnWorker(&parent, QString(), [] { throw std::runtime_error("no"); });
    } catch (const std::runtime_error&) {
        caught = true;
    }
    QVERIFY(caught);
}

void TestRunOnWorker::knownAsRunningWhileTheWorkRuns_data() {
    QTest::addColumn<bool>("ownProgress");
    QTest::newRow("runOnWorker: its own progress") << true;
    QTest::newRow("waitForWorker: the caller's progress") << false;
}

// The window's open-edit settler asks workerRunning while the GUI thread's timers run during
// the work (a backup tick must wait); waitForWorker, for callers with a progress dialog of
// their own, shows none however long the work runs.
void TestRunOnWorker::knownAsRunningWhileTheWorkRuns() {
    QFETCH(bool, ownProgress);
    QWidget parent;
    parent.show();
    QVERIFY(!ui::workerRunning());
    int ticksRunning = 0, ticksIdle = 0;
    bool dialogSeen = false;
    QTimer tick;
    tick.setInterval(10);
    connect(&tick, &QTimer::timeout, &parent, [&] {
        ++(ui::workerRunning() ? ticksRunning : ticksIdle);
        if (auto* d = parent.findChild<QProgressDialog*>(); d && d->isVisible())
            dialogSeen = true;
    });
    tick.start();
    const auto work = [] {
        std::this_thread::sleep_for(std::chrono::milliseconds(ui::kProgressAfterMs + 200));
    };
    if (ownProgress)
        ui::runOnWorker(&parent, QStringLiteral("Working..."), work);
    else
        ui::waitForWorker(work);
    tick.stop();
    QVERIFY2(ticksRunning >= 10, qPrintable(QString::number(ticksRunning)));
    QCOMPARE(ticksIdle, 0);
    QCOMPARE(dialogSeen, ownProgress);
    QVERIFY(!ui::workerRunning());
}

QTEST_MAIN(TestRunOnWorker)
#include "test_run_on_worker.moc"
