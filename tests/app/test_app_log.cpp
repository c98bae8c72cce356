/*
 * Checks the log file from both ends: messages go out through Qt's logging calls, then the tests
 * read the file's bytes and the list of what was passed on to the earlier handler. That capturing
 * handler is installed before the log, because the log forwards to the handler it replaces. Setup
 * before each test empties the folder and the captured list, so no lines carry over. The list is
 * guarded by a mutex since messages also arrive from several threads at once. The application's
 * names are set before the tests run, as the log path contains them.
 */
#include "app/log_file.h"
#include "platform/local_data_paths.h"
#include "support/test_settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QRegularExpression>
#include <QtTest>

#include <thread>
#include <vector>

using namespace vesk;

namespace {

QMutex gCapturedMutex;
QStringList gCaptured; // "LEVEL:text" of what reached the handler installed before the log

void captureHandler(QtMsgType type, const QMessageLogContext&, const QString& text) {
    QMutexLocker lock(&gCapturedMutex);
    // The type is kept as its number, so a value outside the enum still shows, for example
    // "42:level probe".
    gCaptured << QString::number(int(type)) + QLatin1Char(':') + text;
}

QStringList captured() {
    // Returns a copy made under the lock, so callers can read it freely.
    QMutexLocker lock(&gCapturedMutex);
    return gCaptured;
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    // Opened without text mode, so CR LF arrives untouched. A file that cannot be opened reads as
    // empty, which fileLines turns into no lines at all.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The file's lines; every break must be CR LF, and a lone LF or CR fails the test.
QStringList fileLines(const QString& path) {
    QString text = QString::fromUtf8(readFile(path));
    if (text.isEmpty())
        return {};
    // QVERIFY2 returns without a value on failure, which a function returning a list cannot do.
    // The lambda takes that return: the failure is recorded and the parsing goes on.
    [&] { QVERIFY2(text.endsWith(QLatin1String("\r\n")), "the last line ends in CR LF"); }();
    // Dropping the final break keeps the split from adding an empty last line.
    text.chop(2);
    const QStringList lines = text.split(QLatin1String("\r\n"));
    for (const QString& line : lines)
        [&] {
            QVERIFY2(!line.contains(QLatin1Char('\n')) && !line.contains(QLatin1Char('\r')),
                     qPrintable(line));
        }();
    return lines;
}

const QRegularExpression
    kLine(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d{3} \\[(DBG|WRN|ERR|FTL|INF|\\?\\?\\?)\\] (.*)$"));

} // namespace

class TestAppLog : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::ScopedSettingsStore> store_;

private slots:
    void init() {
        store_ = std::make_unique<test::ScopedSettingsStore>();
        QDir(logDirectory()).removeRecursively();
        QFile::remove(logDirectory()); // a test may have left a file in its place
        {
            QMutexLocker lock(&gCapturedMutex);
            gCaptured.clear();
        }
        qInstallMessageHandler(captureHandler);
    }

    void cleanup() {
        // The log is taken down before its folder is removed; nullptr then brings back Qt's
        // default handler.
        uninstallLogFile();
        qInstallMessageHandler(nullptr);
        QDir(logDirectory()).removeRecursively();
        store_.reset();
    }

    void logLivesUnderLocalData() {
        QCOMPARE(logFilePath(), logDirectory() + QStringLiteral("/vesk.log"));
        QVERIFY(logDirectory().endsWith(QStringLiteral("/Quorrin Studios/Vesk Paint/logs")));
    }

    void rotationOverThreeStarts() {
        for (const char* run : {"run one", "run two", "run three"}) {
            installLogFile();
            qInfo("%s", run);
            uninstallLogFile();
        }
        const QByteArray current = readFile(logFilePath());
        const QByteArray previous = readFile(logDirectory() + QStringLiteral("/vesk.prev.log"));
        // Only one earlier run is kept: the third start leaves run two in vesk.prev.log, and run
        // one is gone.
        QVERIFY(current.contains("run three") && !current.contains("run two"));
        QVERIFY(previous.contains("run two") && !previous.contains("run one"));
        QCOMPARE(QDir(logDirectory()).entryList(QDir::Files),
                 QStringList({QStringLiteral("vesk.log"), QStringLiteral("vesk.prev.log")}));
    }

    void levels_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("tag");
        QTest::newRow("debug") << int(QtDebugMsg) << "DBG";
        QTest::newRow("info") << int(QtInfoMsg) << "INF";
        QTest::newRow("warning") << int(QtWarningMsg) << "WRN";
        QTest::newRow("critical") << int(QtCriticalMsg) << "ERR";
        QTest::newRow("fatal") << int(QtFatalMsg) << "FTL";
        // 42 is no QtMsgType value, so it must take the fallback tag.
        QTest::newRow("unknown") << 42 << "???";
    }

    void levels() {
        QFETCH(int, type);
        QFETCH(QString, tag);
        installLogFile();
        qDebug("before"); // the first line is not the one under test
        // Called directly: a real fatal message would end the test.
        logMessageHandler(QtMsgType(type), QMessageLogContext(), QStringLiteral("level probe"));
        const QStringList lines = fileLines(logFilePath());
        QCOMPARE(lines.size(), 2);
        const QRegularExpressionMatch m = kLine.match(lines[1]);
        QVERIFY2(m.hasMatch(), qPrintable(lines[1]));
        QCOMPARE(m.captured(1), tag);
        QCOMPARE(m.captured(2), QStringLiteral("level probe"));
        QCOMPARE(captured().last(), QString::number(type) + QStringLiteral(":level probe")); // passed on
    }

    void qtStreamsReachTheFile() {
        qInfo("too early");
        installLogFile();
        qDebug() << "debug" << 1;
        qInfo("info %d", 2);
        qWarning("warning");
        qCritical("critical");
        const QStringList lines = fileLines(logFilePath());
        QCOMPARE(lines.size(), 4);
        QStringList tags;
        // A line that does not match yields an empty tag, which the list comparison below then
        // catches.
        for (const QString& l : lines)
            tags << kLine.match(l).captured(1);
        QCOMPARE(tags, QStringList({"DBG", "INF", "WRN", "ERR"}));
        QVERIFY(lines[0].endsWith(QStringLiteral("] debug 1")));
        QVERIFY(!readFile(logFilePath()).contains("too early"));
        QCOMPARE(captured().size(), 5); // every one, the early one too, reached the previous handler
    }

    void multiLineMessage() {
        installLogFile();
        qInfo().noquote() << "---- session start ----\nVesk Paint 1\nOS: test";
        const QStringList lines = fileLines(logFilePath());
        // One message, three lines: only the first carries time and level, the rest follow as they
        // are.
        QCOMPARE(lines.size(), 3);
        QVERIFY(kLine.match(lines[0]).hasMatch());
        QVERIFY(lines[0].endsWith(QStringLiteral(" [INF] ---- session start ----")));
        QCOMPARE(lines[1], QStringLiteral("Vesk Paint 1"));
        QCOMPARE(lines[2], QStringLiteral("OS: test"));
        // Stored as the log always was: every break, inside the message too, is CR LF.
        const QByteArray bytes = readFile(logFilePath());
        QVERIFY(bytes.contains("---- session start ----\r\nVesk Paint 1\r\nOS: test\r\n"));
        QVERIFY(bytes.endsWith("OS: test\r\n"));
    }

    void threadsWriteWholeLines() {
        installLogFile();
        constexpr int kThreads = 8, kMessages = 200;
        // Long lines make it likelier that two threads writing at once would visibly mix their
        // text if lines were not written whole.
        const QString padding(200, QLatin1Char('x'));
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([t, &padding] {
                // noquote keeps QDebug from putting the QString in quotes, which the body pattern
                // would not accept.
                for (int m = 0; m < kMessages; ++m)
                    qDebug().noquote() << QStringLiteral("t%1 m%2 %3 end").arg(t).arg(m).arg(padding);
            });
        for (auto& th : threads)
            th.join();
        const QStringList lines = fileLines(logFilePath());
        QCOMPARE(lines.size(), kThreads * kMessages);
        const QRegularExpression body(QStringLiteral("^t(\\d) m(\\d+) x{200} end$"));
        QSet<QString> seen;
        for (const QString& l : lines) {
            const QRegularExpressionMatch m = kLine.match(l);
            QVERIFY2(m.hasMatch(), qPrintable(l));
            QVERIFY2(body.match(m.captured(2)).hasMatch(), qPrintable(l));
            // The first two words, such as "t3 m17", name one message. With 8 * 200 = 1600
            // distinct names among 1600 lines, none is lost or doubled.
            seen.insert(m.captured(2).section(QLatin1Char(' '), 0, 1));
        }
        QCOMPARE(seen.size(), kThreads * kMessages);
        QCOMPARE(captured().size(), kThreads * kMessages);
    }

    void unwritableFolderStillForwards() {
        // Only the parent folder is made, so that a plain file can take the log folder's own name.
        QDir().mkpath(QFileInfo(logDirectory()).path());
        QFile blocker(logDirectory()); // a file where the folder should be
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        installLogFile();
        qWarning("still heard");
        // The complaint about the file comes first, then the message itself, each exactly once.
        const QStringList got = captured();
        QVERIFY2(got.size() == 2, qPrintable(got.join(QLatin1Char('|'))));
        QVERIFY(got[0].contains(QStringLiteral("diagnostics: could not open log file")));
        QVERIFY(got[0].contains(QStringLiteral("\"") + logFilePath() + QStringLiteral("\"")));
        QCOMPARE(got[1], QString::number(int(QtWarningMsg)) + QStringLiteral(":still heard"));
        QVERIFY(QFileInfo(logDirectory()).isFile());
        QFile::remove(logDirectory());
    }
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Quorrin Studios"));
    QCoreApplication::setApplicationName(QStringLiteral("Vesk Paint"));
    TestAppLog test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_app_log.moc"
