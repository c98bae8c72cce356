// Crash reports from real crashes: the test re-runs its own executable with "--crash-child",
// which installs the handler and then dies in the way the test asked for.

#include "platform/crash_handler.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <latch>
#include <stdexcept>
#include <thread>

#include <sys/resource.h>

namespace {

// Runs this executable a second time for each crash and examines the files the dying child leaves
// behind. main() chooses the role by the arguments: a child goes to runChild(), which installs the
// handler and fails in the requested mode, and otherwise the tests run. crashOnce() starts a child
// and gives back the common path of its .txt, .log and .dmp, or an empty string unless there is
// exactly one report. init() therefore empties the crash folder and rewrites the session log
// before each test. Hex formatting and pruning are also called directly, without a child.
const char* const kChildFlag = "--crash-child";
// The copied log is compared byte for byte, so its bare line feeds must come through unconverted.
const char* const kLogText =
    "12:00:00.000 [INF] first line of the session log\n12:00:00.001 [WRN] second line\n";
// Holds line feeds of its own and no final one: the report must keep them as they are and close
// with a CR LF after the last line.
const char* const kProfile = "Vesk Paint 9.9.9\nOS: scripted\nSettings (input):";

// Volatile on both levels: the pointer is read at run time, so the compiler can't treat it as a
// known null, and the access through it can't be removed.
volatile int* volatile gNull = nullptr;

// The faults must reach the crash handler, not a sanitizer's check in front of them.
#define VESK_REAL_FAULT [[gnu::noinline, gnu::no_sanitize("undefined")]]

VESK_REAL_FAULT int readNull() {
    return *gNull;
}

VESK_REAL_FAULT void writeNull() {
    *gNull = 42;
}

[[gnu::noinline]] int recurse(int depth) {
    if (gNull) // never: keeps the compiler from seeing an endless recursion
        return 0;
    // The volatile buffer forces every call to use at least 512 bytes of stack, so a stack of 8
    // MiB is gone within 16384 calls. Adding pad[0] after the call keeps it from becoming a tail
    // call, which would turn the recursion into a loop.
    volatile char pad[512];
    pad[0] = char(depth);
    return recurse(depth + 1) + pad[0];
}

VESK_REAL_FAULT int divide(int a, int b) {
    return a / b;
}

int runChild(const char* mode, const char* folder, const char* log) {
    // The empty braces set both the soft and the hard limit to zero.
    struct rlimit none {};
    setrlimit(RLIMIT_CORE, &none); // no core files: the report is what we test
    // "-gpu": a profile taken after the graphics adapters were surveyed.
    QByteArray m(mode);
    const bool holdsGpu = m.endsWith("-gpu");
    // "abort-gpu" loses its last four characters and then takes the "abort" branch; the suffix
    // only changes the flag passed with the profile.
    if (holdsGpu)
        m.chop(4);
    vesk::setCrashProfileSnapshot(QByteArray(kProfile), holdsGpu);
    vesk::installCrashHandler(QString::fromLocal8Bit(folder), QString::fromLocal8Bit(log));
    if (m == "abort") {
        std::abort();
    } else if (m == "null-main") {
        return readNull();
    } else if (m == "null-worker") {
        // The fault happens on the worker while the main thread waits in join(); the signal ends
        // the whole process, so join() does not return.
        std::thread([] { writeNull(); }).join();
    } else if (m == "throw") {
        throw std::runtime_error("nobody catches this");
    } else if (m == "throw-worker") {
        // An exception that leaves a thread's function calls std::terminate; it does not reach the
        // thread that joins.
        std::thread([] { throw std::logic_error("nor this"); }).join();
    } else if (m == "two-workers") {
        // The latch releases both threads together, so the second fault can arrive while the first
        // is still being handled.
        std::latch ready(2);
        auto crash = [&ready] {
            ready.arrive_and_wait();
            writeNull();
        };
        std::thread a(crash), b(crash);
        a.join();
        b.join();
    } else if (m == "stack-overflow") {
        return recurse(0);
    } else if (m == "divide") {
        // The divisor is the null pointer's value, 0, known only at run time, so the division is
        // really carried out.
        return divide(7, int(reinterpret_cast<uintptr_t>(gNull)));
    } else if (m == "none") {
        return 0;
    }
    // Also reached for an unknown mode. 99 differs from the handler's exit code 3 and from the 0
    // of "none", so a child that survived can't pass for either.
    return 99; // the crash did not happen
}

// The status separates death by a signal (CrashExit) from a normal exit; the exit code has a
// meaning only for the latter.
struct ChildResult {
    QProcess::ExitStatus status = QProcess::NormalExit;
    int exitCode = -1;
    QByteArray stderrText;
};

ChildResult runCrashingChild(const QString& mode, const QString& folder, const QString& log) {
    QProcess p;
    p.setProgram(QCoreApplication::applicationFilePath());
    p.setArguments({QString::fromLatin1(kChildFlag), mode, folder, log});
    p.start();
    ChildResult r;
    // A child that hangs for 30 seconds is killed. That also reads as CrashExit, so the tests that
    // expect a signal ask for a report as well.
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
    }
    r.status = p.exitStatus();
    r.exitCode = p.exitCode();
    r.stderrText = p.readAllStandardError();
    return r;
}

// A file that can't be opened reads as empty, which then fails the comparison with the expected
// content.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The report's "Name:    value" line (without the CR LF).
QByteArray reportLine(const QByteArray& report, const QByteArray& name) {
    // Splitting at the line feed leaves the CR at the end of each piece, hence the cut. The colon
    // belongs to the match, and the first matching line wins; the result is empty when there is
    // none.
    for (const QByteArray& line : report.split('\n'))
        if (line.startsWith(name + ':'))
            return line.endsWith('\r') ? line.chopped(1) : line;
    return QByteArray();
}

void makeFakeCrash(const QString& folder, const QString& name, const QDateTime& when, bool withDump = true) {
    for (const char* ext : {".dmp", ".log", ".txt"}) {
        if (!withDump && QByteArray(ext) == ".dmp")
            continue;
        QFile f(folder + QLatin1Char('/') + name + QLatin1String(ext));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("old");
        f.close();
        // Opened again because the time can only be set on an open file, and setting it after the
        // write has been closed keeps that write from replacing it with the present time.
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(when, QFileDevice::FileModificationTime));
    }
}

} // namespace

class TestCrashHandler : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    QString folder_;
    QString log_;

    // Runs one crash and returns the three files' base path (empty when not exactly one set).
    QString crashOnce(const QString& mode, ChildResult* result) {
        *result = runCrashingChild(mode, folder_, log_);
        const QStringList txt = QDir(folder_).entryList({QStringLiteral("crash-*.txt")}, QDir::Files);
        // No report and more than one both give an empty path, so a single check covers a handler
        // that wrote nothing and one that wrote twice.
        if (txt.size() != 1)
            return QString();
        return folder_ + QLatin1Char('/') + txt.first().chopped(4);
    }

private slots:
    void init() {
        QVERIFY(dir_.isValid());
        folder_ = dir_.path() + QStringLiteral("/crashes");
        // The folder is removed and not created again: creating it is up to the handler's
        // installation, which one of the tests checks.
        QDir(folder_).removeRecursively();
        log_ = dir_.path() + QStringLiteral("/vesk.log");
        QFile f(log_);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(kLogText);
    }

    void appendHex64() {
        char buf[64] = "at ";
        // The result is the length of the whole text: "at " has 3 characters, "0x" and sixteen
        // digits have 18, together 21.
        QCOMPARE(vesk::crash::appendHex64(buf, sizeof buf, 0xC0000005ull), size_t(21));
        QCOMPARE(QByteArray(buf), QByteArray("at 0x00000000C0000005"));
        char small[8] = "";
        vesk::crash::appendHex64(small, sizeof small, ~0ull);
        QCOMPARE(QByteArray(small), QByteArray("0xFFFFF")); // cut to the capacity, still terminated
    }

    void reports_data() {
        QTest::addColumn<QString>("mode");
        // Faults end the child by their own signal after the report is written, while abort() and
        // std::terminate end it with exit code 3.
        QTest::addColumn<bool>("bySignal"); // dies by its signal, else exits with code 3
        QTest::addColumn<QByteArray>("trigger");
        QTest::addColumn<QByteArray>("reason");
        QTest::addColumn<QByteArray>("thread");

        QTest::newRow("abort") << "abort" << false << QByteArray("abort()")
                               << QByteArray("Abnormal termination (0x0000000000000006)")
                               << QByteArray("(gui thread)");
        // The number in the reason is the signal's: SIGSEGV is 11, written as B. The address and
        // the direction of the access follow it.
        QTest::newRow("null read, main thread")
            << "null-main" << true << QByteArray("unhandled exception (SIGSEGV)")
            << QByteArray("Access violation (0x000000000000000B) reading 0x0000000000000000")
            << QByteArray("(gui thread)");
        QTest::newRow("null write, worker thread")
            << "null-worker" << true << QByteArray("unhandled exception (SIGSEGV)")
            << QByteArray("Access violation (0x000000000000000B) writing 0x0000000000000000")
            << QByteArray("(worker thread)");
        QTest::newRow("uncaught exception")
            << "throw" << false << QByteArray("std::terminate (uncaught C++ exception)")
            << QByteArray("Unhandled C++ exception (0x0000000000000006)") << QByteArray("(gui thread)");
        QTest::newRow("uncaught exception, worker")
            << "throw-worker" << false << QByteArray("std::terminate (uncaught C++ exception)")
            << QByteArray("Unhandled C++ exception (0x0000000000000006)") << QByteArray("(worker thread)");
        // Arrives as the same signal as a null access, but must be reported under its own reason.
        // With the thread's stack used up, a handler can run only on a separate stack.
        QTest::newRow("stack overflow")
            << "stack-overflow" << true << QByteArray("unhandled exception (SIGSEGV)")
            << QByteArray("Stack overflow (0x000000000000000B)") << QByteArray("(gui thread)");
        QTest::newRow("integer divide by zero")
            << "divide" << true << QByteArray("unhandled exception (SIGFPE)")
            << QByteArray("Integer divide by zero (0x0000000000000008)") << QByteArray("(gui thread)");
    }

    void reports() {
        QFETCH(QString, mode);
        QFETCH(bool, bySignal);
        QFETCH(QByteArray, trigger);
        QFETCH(QByteArray, reason);
        QFETCH(QByteArray, thread);

        ChildResult r;
        const QString base = crashOnce(mode, &r);
        if (bySignal) {
            QCOMPARE(r.status, QProcess::CrashExit);
        } else {
            QCOMPARE(r.status, QProcess::NormalExit);
            QCOMPARE(r.exitCode, 3);
        }
        // An empty path means that there was no report or more than one, and nothing below could
        // be read.
        QVERIFY2(!base.isEmpty(), "expected exactly one crash report");
        QVERIFY(QRegularExpression(QStringLiteral("/crash-\\d{8}-\\d{6}$")).match(base).hasMatch());

        const QByteArray report = readAll(base + QStringLiteral(".txt"));
        QVERIFY(report.startsWith("Vesk Paint crash report\r\n=======================\r\n\r\nWhen:    "));
        QVERIFY(QRegularExpression(QStringLiteral("^When:    \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"))
                    .match(QString::fromLatin1(reportLine(report, "When")))
                    .hasMatch());
        QVERIFY(QRegularExpression(QStringLiteral("^Uptime:  \\d+:[0-5]\\d:[0-5]\\d$"))
                    .match(QString::fromLatin1(reportLine(report, "Uptime")))
                    .hasMatch());
        // Labels are padded to nine characters: "Trigger:" is followed by one space, "Dump:" by
        // four.
        QCOMPARE(reportLine(report, "Trigger"), "Trigger: " + trigger);
        QCOMPARE(reportLine(report, "Reason"), "Reason:  " + reason);
        // Only the end of the line is compared, since the part before the bracket is not fixed by
        // the table.
        QVERIFY2(reportLine(report, "Thread").endsWith(" " + thread),
                 reportLine(report, "Thread").constData());
        QCOMPARE(reportLine(report, "Dump"), QByteArray("Dump:    written beside this file"));
        const QByteArray where = reportLine(report, "Where");
        QVERIFY2(where.startsWith("Where:   ") && where.contains(" + 0x") &&
                     where.contains("(module base 0x"),
                 where.constData());
        QVERIFY(report.contains(
            "\r\n\r\nThe .log beside this file is this session's log as it stood at the\r\n"));
        // The profile must be the last thing in the report, with nothing after its closing CR LF.
        QVERIFY(report.endsWith(QByteArray("\r\n\r\n---- machine profile (captured at startup) ----\r\n") +
                                kProfile + "\r\n"));
        // Every line ends with CR LF, apart from the profile's own line feeds.
        const QByteArray head = report.left(report.indexOf("---- machine profile"));
        // Equal counts mean that each line feed has a CR before it. The text is cut off ahead of
        // the profile, whose own line feeds would upset the count.
        QCOMPARE(head.count('\n'), head.count("\r\n"));

        QCOMPARE(readAll(base + QStringLiteral(".log")), QByteArray(kLogText));
        const QByteArray dump = readAll(base + QStringLiteral(".dmp"));
        QVERIFY(dump.startsWith("Vesk Paint crash back trace\r\n"));
        QVERIFY(dump.contains("#00 0x"));
        QVERIFY(dump.contains("test_crash_handler + 0x")); // frames of the test itself are named
        QVERIFY(dump.contains("---- memory map ----"));
    }

    // The note above the profile says where the GPU is: in the profile once the adapters were
    // surveyed, in the log while the profile is the early one.
    void profileNoteFollowsTheSnapshot_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QByteArray>("note");
        QTest::newRow("early profile")
            << "abort" << QByteArray("which the snapshot below is taken too early to know");
        QTest::newRow("profile with the GPU")
            << "abort-gpu"
            << QByteArray("The machine profile below was taken once the graphics\r\nadapters were known");
    }

    void profileNoteFollowsTheSnapshot() {
        QFETCH(QString, mode);
        QFETCH(QByteArray, note);
        ChildResult r;
        const QString base = crashOnce(mode, &r);
        QVERIFY(!base.isEmpty());
        const QByteArray report = readAll(base + QStringLiteral(".txt"));
        QVERIFY2(report.contains(note), report.constData());
        // The early note must appear in the first row and be absent in the second, so a report
        // carrying both notes fails.
        QCOMPARE(report.contains("too early to know"), mode == QLatin1String("abort"));
    }

    // readNull() is compiled into this executable, so the place must be given as its name and an
    // offset, and not as some library.
    void faultInTheTestItselfIsPlaced() {
        ChildResult r;
        const QString base = crashOnce(QStringLiteral("null-main"), &r);
        QVERIFY(!base.isEmpty());
        const QByteArray where = reportLine(readAll(base + QStringLiteral(".txt")), "Where");
        QVERIFY2(where.startsWith("Where:   test_crash_handler + 0x"), where.constData());
    }

    void twoCrashesGiveOneSet() {
        ChildResult r;
        const QString base = crashOnce(QStringLiteral("two-workers"), &r);
        QCOMPARE(r.status, QProcess::CrashExit);
        QVERIFY2(!base.isEmpty(), "expected exactly one set");
        // Three files are one .txt, one .log and one .dmp. Counting all files also catches a
        // second crash that left only part of a set.
        QCOMPARE(QDir(folder_).entryList(QDir::Files).size(), 3);
        QVERIFY(reportLine(readAll(base + QStringLiteral(".txt")), "Thread").endsWith(" (worker thread)"));
    }

    void noCrashWritesNothingAndLogsNothing() {
        const ChildResult r = runCrashingChild(QStringLiteral("none"), folder_, log_);
        QCOMPARE(r.exitCode, 0);
        QVERIFY(QDir(folder_).exists()); // created by the installation
        QVERIFY(QDir(folder_).entryList(QDir::Files).isEmpty());
        // The handler starts its messages with "crash:", for instance when it finds earlier
        // reports; with an empty folder it has nothing to announce.
        QVERIFY(!r.stderrText.contains("crash:"));
    }

    void missingLogGivesNoCopy() {
        // Removes the log that init() has just written. The dump and the report must still come
        // out, and the report's text about the .log stays the same.
        QFile::remove(log_);
        ChildResult r;
        const QString base = crashOnce(QStringLiteral("abort"), &r);
        QVERIFY(!base.isEmpty());
        QVERIFY(QFile::exists(base + QStringLiteral(".dmp")));
        QVERIFY(!QFile::exists(base + QStringLiteral(".log")));
        QVERIFY(readAll(base + QStringLiteral(".txt")).contains("The .log beside this file"));
    }

    void overlongFolderWritesNothingButStillEnds() {
        // Each folder name stays within the 255 bytes that Linux file systems commonly allow, so
        // it is the length of the whole path that gets in the way.
        const QString longFolder = dir_.path() + QLatin1Char('/') + QString(250, QLatin1Char('d')) +
                                   QLatin1Char('/') + QString(250, QLatin1Char('e'));
        QString folder = longFolder;
        // Measured in encoded bytes, as the system counts them. Each round adds 201 until the path
        // passes 4100, beyond Linux's PATH_MAX of 4096.
        while (QFile::encodeName(folder).size() < 4100)
            folder += QLatin1Char('/') + QString(200, QLatin1Char('f'));
        const ChildResult r = runCrashingChild(QStringLiteral("abort"), folder, log_);
        // The crash must still end the process in the usual way, with code 3, though there is
        // nowhere to write.
        QCOMPARE(r.status, QProcess::NormalExit);
        QCOMPARE(r.exitCode, 3);
        QVERIFY(QDir(folder).entryList({QStringLiteral("crash-*")}, QDir::Files).isEmpty());
    }

    void oldReportsArePrunedAtStart() {
        QVERIFY(QDir().mkpath(folder_));
        const QDateTime now = QDateTime::currentDateTime();
        // Set i is i + 1 hours old. The lowest number is the newest, so sorting by descending name
        // would keep the wrong sets; the file time has to decide.
        for (int i = 0; i < 12; ++i) // crash-old-00 is the newest, crash-old-11 the oldest
            makeFakeCrash(folder_, QStringLiteral("crash-old-%1").arg(i, 2, 10, QLatin1Char('0')),
                          now.addSecs(-3600 * (i + 1)));
        makeFakeCrash(folder_, QStringLiteral("crash-nodump"), now.addDays(-30), false);

        const ChildResult r = runCrashingChild(QStringLiteral("abort"), folder_, log_);
        QCOMPARE(r.exitCode, 3);
        QDir d(folder_);
        for (int i = 0; i < 12; ++i) {
            const QString name = QStringLiteral("crash-old-%1").arg(i, 2, 10, QLatin1Char('0'));
            // Installing the handler keeps the ten newest sets, 00 to 09, and removes all three
            // files of 10 and 11.
            const bool kept = i < 10;
            for (const char* ext : {".dmp", ".log", ".txt"})
                QVERIFY2(d.exists(name + QLatin1String(ext)) == kept, qPrintable(name + QLatin1String(ext)));
        }
        // Without a dump a report is never listed, so never pruned.
        QVERIFY(d.exists(QStringLiteral("crash-nodump.txt")));
        QVERIFY(d.exists(QStringLiteral("crash-nodump.log")));
        // Ten kept dumps and the one from this crash: pruning happens at the start, before the new
        // set exists.
        QCOMPARE(d.entryList({QStringLiteral("crash-*.dmp")}, QDir::Files).size(), 11);
        // The child prints this when it installs the handler, so the newest dump it can name is an
        // old one and not its own.
        QVERIFY2(r.stderrText.contains(QByteArray("crash: report(s) from a previous session in ") +
                                       QFile::encodeName(folder_) + " - newest crash-old-00.dmp"),
                 r.stderrText.constData());
    }

    void pruneKeepsTheNewest() {
        QVERIFY(QDir().mkpath(folder_));
        const QDateTime now = QDateTime::currentDateTime();
        for (int i = 0; i < 4; ++i)
            makeFakeCrash(folder_, QStringLiteral("crash-%1").arg(i), now.addSecs(-60 * i));
        // Four sets a minute apart with a limit of 2 leave crash-0 and crash-1. The limit counts
        // sets, so six files remain.
        vesk::pruneCrashFiles(folder_, 2);
        QCOMPARE(QDir(folder_).entryList(QDir::Files, QDir::Name),
                 QStringList({"crash-0.dmp", "crash-0.log", "crash-0.txt", "crash-1.dmp", "crash-1.log",
                              "crash-1.txt"}));
        vesk::pruneCrashFiles(dir_.path() + QStringLiteral("/missing"), 0); // nothing to do, no error
    }
};

int main(int argc, char** argv) {
    // Five arguments are the program, the flag, the mode, the folder and the log. The check comes
    // before QCoreApplication is created and before the test framework could see the flag.
    if (argc >= 5 && std::strcmp(argv[1], kChildFlag) == 0)
        return runChild(argv[2], argv[3], argv[4]);
    QCoreApplication app(argc, argv);
    TestCrashHandler test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_crash_handler.moc"
