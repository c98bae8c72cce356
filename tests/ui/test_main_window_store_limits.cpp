// The real main window opening a recorded painting while a stranger's files sit in its folders:
// a session.json that names 429 ranges of 5,000,000 mirrored frames beside the painting's
// recording, and a global_stats.json of one 30 MB string in the data folder. Each run is a child
// process of its own with a fresh home folder, so its peak memory is its own; the crafted run
// must open the painting, go on working and peak within 100 MB of the same run on sound files,
// and leave both files as they were.
#include "settings/app_settings.h"
#include "document/document.h"
#include "document/layers/layer_stack.h"
#include "io/document_io.h"
#include "support/test_settings.h"
#include "timelapse/timelapse_recorder.h"
#include "timelapse/timelapse_session.h"
#include "ui/mainwindow/main_window.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <sys/resource.h>

using namespace vesk;

namespace {

const char* const kChildFlag = "--open-recorded";
const char* const kSessionName = "2025-03-05_140309_painting";

qint64 peakResidentKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void setProgramNames() {
    QApplication::setOrganizationName(QStringLiteral("Quorrin Studios"));
    QApplication::setApplicationName(QStringLiteral("Vesk Paint"));
}

// The child: recording on by default over the given root, the window made, the painting
// opened, then edited to show the program still works.
int runChild(const QString& painting, const QString& recordings) {
    setProgramNames();
    test::ScopedSettingsStore store;
    AppSettings& settings = AppSettings::instance();
    settings.setRecordingEnabledDefault(true);
    settings.setRecordingFramesDirectory(recordings);
    MainWindow window;
    QStringList boxes;
    window.setMessageHook([&boxes](QMessageBox::Icon, const QString& title, const QString&,
                                   QMessageBox::StandardButtons, QMessageBox::StandardButton) {
        boxes << title;
        return QMessageBox::Ok;
    });
    // No event is processed: the canvas cannot paint on the offscreen platform, and the open
    // and the recorder's look for the painting's session are synchronous.
    const bool opened = window.openFile(painting);
    const std::shared_ptr<Document> doc = window.currentDocument();
    const bool alive = doc && doc->layers->count() == 1 && doc->layers->addLayer("After") != nullptr &&
                       doc->layers->count() == 2;
    const QString folder = window.recorder() ? window.recorder()->session().folder : QString();
    std::printf("opened %d\nboxes %s\nalive %d\ncontinued %d\npeakKiB %lld\n", int(opened),
                qPrintable(boxes.join(QLatin1Char(','))), int(alive),
                int(QDir(folder).dirName() == QLatin1String(kSessionName)), peakResidentKiB());
    std::fflush(stdout);
    return 0;
}

bool writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QByteArray fileHash(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&f);
    return hash.result();
}

QByteArray manifest(const QString& docPath, bool crafted) {
    QJsonObject obj;
    obj.insert("version", 1);
    obj.insert("doc_path", docPath);
    obj.insert("frames", 1);
    obj.insert("stream_canvas", true);
    obj.insert("created", "2025-03-05T14:03:09");
    obj.insert("updated", "2025-03-05T14:13:09");
    if (crafted) {
        QStringList ranges;
        for (int i = 0; i < 429; ++i)
            ranges << QStringLiteral("%1-%2").arg(qint64(i) * 5000001).arg(qint64(i) * 5000001 + 5000000);
        obj.insert("mirrored", ranges.join(','));
    } else {
        obj.insert("mirrored", "0-0");
    }
    return QJsonDocument(obj).toJson();
}

// One string of 30 MB inside an otherwise sound store.
QByteArray craftedStats() {
    return QByteArray(R"({"aggregate": {"strokes": 5}, "note": ")") + QByteArray(30 << 20, 'x') +
           QByteArray(R"("})");
}

struct Run {
    QMap<QString, QString> report;
    QString log;
    bool finished = false;
    QByteArray sessionHashBefore, sessionHashAfter, statsHashBefore, statsHashAfter;
};

// Lays out a home folder with a recorded painting and runs the child on it.
Run runOnce(const QString& self, bool crafted) {
    Run run;
    QTemporaryDir home;
    const QString recordings = home.filePath(QStringLiteral("recordings"));
    const QString session = recordings + QLatin1Char('/') + QLatin1String(kSessionName);
    const QString painting = home.filePath(QStringLiteral("painting.wip"));
    if (!QDir().mkpath(session) ||
        !DocumentIO::saveWip(*MainWindow::makeBlankDocument(64, 48), painting.toStdString(), nullptr))
        return run;
    if (!writeAll(TimelapseSession::framePath(session, 0, "canvas"), QByteArray()) ||
        !writeAll(session + QStringLiteral("/session.json"), manifest(painting, crafted)))
        return run;
    // The child's data folder: test mode under its own home.
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", home.path().toLocal8Bit());
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    qputenv("HOME", oldHome);
    const QString stats = data + QStringLiteral("/global_stats.json");
    if (!QDir().mkpath(data) ||
        !writeAll(stats, crafted ? craftedStats() : QByteArray(R"({"aggregate": {"strokes": 5}})")))
        return run;
    run.sessionHashBefore = fileHash(session + QStringLiteral("/session.json"));
    run.statsHashBefore = fileHash(stats);

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.start(self, {QString::fromLatin1(kChildFlag), painting, recordings});
    run.finished =
        child.waitForFinished(120000) && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    if (!run.finished)
        child.kill();
    run.log = QString::fromUtf8(child.readAllStandardError());
    for (const QString& line : QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (!line.isEmpty())
            run.report.insert(line.section(QLatin1Char(' '), 0, 0), line.section(QLatin1Char(' '), 1));
    run.sessionHashAfter = fileHash(session + QStringLiteral("/session.json"));
    // A store the program could not read is moved aside before it writes its own, never over.
    run.statsHashAfter = fileHash(stats);
    if (run.statsHashAfter != run.statsHashBefore) {
        const QStringList aside = QDir(data).entryList({QStringLiteral("global_stats*")}, QDir::Files);
        for (const QString& name : aside)
            if (fileHash(data + QLatin1Char('/') + name) == run.statsHashBefore)
                run.statsHashAfter = run.statsHashBefore;
    }
    return run;
}

} // namespace

class TestMainWindowStoreLimits : public QObject {
    Q_OBJECT

public:
    QString self;

private slots:
    void craftedFilesBesideARecordedPainting() {
        const Run sound = runOnce(self, false);
        QVERIFY2(sound.finished, "the child on sound files finishes");
        // The sound run continues the painting's recording: the session is really found.
        QCOMPARE(sound.report.value("continued"), QStringLiteral("1"));
        QCOMPARE(sound.report.value("opened"), QStringLiteral("1"));

        const Run crafted = runOnce(self, true);
        QVERIFY2(crafted.finished, "the child on crafted files finishes");
        QCOMPARE(crafted.report.value("opened"), QStringLiteral("1"));
        QCOMPARE(crafted.report.value("boxes"), QString());
        // Each refused by its reader's own limit, with its line in the log.
        QVERIFY2(crafted.log.contains("session.json names more than 5000000 frames; not read"),
                 qPrintable(crafted.log));
        QVERIFY2(crafted.log.contains("global_stats.json is larger than 4 MiB; not read"),
                 qPrintable(crafted.log));
        QCOMPARE(crafted.report.value("alive"), QStringLiteral("1"));
        // The refused session is not continued, and neither file is written over.
        QCOMPARE(crafted.report.value("continued"), QStringLiteral("0"));
        QCOMPARE(crafted.sessionHashAfter, crafted.sessionHashBefore);
        QCOMPARE(crafted.statsHashAfter, crafted.statsHashBefore);

        const qint64 soundKiB = sound.report.value("peakKiB").toLongLong();
        const qint64 craftedKiB = crafted.report.value("peakKiB").toLongLong();
        QVERIFY(soundKiB > 0 && craftedKiB > 0);
        QVERIFY2(
            craftedKiB - soundKiB < 100 * 1024,
            qPrintable(
                QStringLiteral("peak %1 KiB against %2 KiB on sound files").arg(craftedKiB).arg(soundKiB)));
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc == 4 && qstrcmp(argv[1], kChildFlag) == 0)
        return runChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    setProgramNames();
    QStandardPaths::setTestModeEnabled(true);
    TestMainWindowStoreLimits test;
    test.self = QCoreApplication::applicationFilePath();
    return QTest::qExec(&test, argc, argv);
}

#include "test_main_window_store_limits.moc"
