// Stores and manifests a stranger's files can reach, each crafted past one limit: every one is
// refused with its log line, and reading them all keeps the process's peak memory near where it
// started (the readers never hold the file, its text or its expansion whole).

#include "settings/app_settings.h"
#include "document/document_stats.h"
#include "gallery/sketchbook_store.h"
#include "support/test_settings.h"
#include "timelapse/timelapse_edits.h"
#include "timelapse/timelapse_session.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace vesk;

namespace {

// Writes head, then fill repeated up to bytes in all, then tail, a MiB at a time: the test itself
// never holds the file whole.
bool writeLarge(const QString& path, const QByteArray& head, char fill, qint64 bytes,
                const QByteArray& tail) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(head) != head.size())
        return false;
    const QByteArray chunk(1 << 20, fill);
    qint64 left = bytes - head.size() - tail.size();
    while (left > 0) {
        const qint64 n = std::min<qint64>(left, chunk.size());
        if (f.write(chunk.constData(), n) != n)
            return false;
        left -= n;
    }
    return f.write(tail) == tail.size();
}

bool writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QByteArray readHead(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.read(4096) : QByteArray();
}

// A kB figure of /proc/self/status ("VmHWM", "VmRSS"); -1 when there is none.
qint64 statusKb(const char* key) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith(QByteArray(key) + ':'))
            return line.mid(qsizetype(qstrlen(key)) + 1).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// Sets the peak (VmHWM) back to what is resident now.
bool resetPeak() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

QByteArray craftedMirroredManifest() {
    QStringList ranges;
    for (int i = 0; i < 429; ++i)
        ranges.append(QStringLiteral("%1-%2").arg(qint64(i) * 5000001).arg(qint64(i) * 5000001 + 5000000));
    QJsonObject obj;
    obj.insert("version", 1);
    obj.insert("doc_path", "/p/crafted.wip");
    obj.insert("frames", 3);
    obj.insert("stream_canvas", true);
    obj.insert("mirrored", ranges.join(','));
    return QJsonDocument(obj).toJson();
}

} // namespace

class TestStoreLimits : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        settings_ = std::make_unique<test::ScopedSettingsStore>();
        QVERIFY(dir_.isValid());
        root_ = dir_.filePath("recordings");
        session_ = root_ + "/2025-03-05_140309_crafted";
        QVERIFY(QDir().mkpath(session_));
        AppSettings::instance().setRecordingFramesDirectory(root_);
        QFile frame(TimelapseSession::framePath(session_, 0, "canvas"));
        QVERIFY(frame.open(QIODevice::WriteOnly));
    }

    // The four files of a stranger, each past one limit of its reader and otherwise whole.
    void craftedFilesAreRefused_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("logged");
        QTest::newRow("session.json: 429 ranges of 5,000,000 mirrored frames")
            << "session"
            << "session.json names more than 5000000 frames; not read";
        QTest::newRow("edits.json: a billion-frame cut")
            << "edits"
            << "edits.json names more than 5000000 frames; not read";
        QTest::newRow("sketchbooks.json of 50 MB") << "sketchbooks"
                                                   << "sketchbooks.json is larger than 8 MiB; not read";
        QTest::newRow("global_stats.json of one 30 MB string")
            << "stats"
            << "global_stats.json is larger than 4 MiB; not read";
    }
    void craftedFilesAreRefused() {
        QFETCH(QString, name);
        QFETCH(QString, logged);
        QString path;
        if (name == "session") {
            path = session_ + "/session.json";
            QVERIFY(writeAll(path, craftedMirroredManifest()));
        } else if (name == "edits") {
            path = session_ + "/edits.json";
            QVERIFY(
                writeAll(path, R"({"version": 1, "trim_start": 0, "trim_end": 1000000000, "hidden": []})"));
        } else if (name == "sketchbooks") {
            path = dir_.filePath("sketchbooks.json");
            QVERIFY(writeLarge(path, R"({"version": 1, "order": [")", 'p', 50 << 20,
                               R"("], "sketchbooks": []})"));
        } else {
            path = dir_.filePath("global_stats.json");
            QVERIFY(writeLarge(path, R"({"aggregate": {"strokes": 5}, "note": ")", 'x', 30 << 20, R"("})"));
        }
        const QByteArray head = readHead(path);
        const qint64 size = QFileInfo(path).size();

        const qint64 residentKb = statusKb("VmRSS");
        if (residentKb < 0 || !resetPeak())
            QSKIP("this kernel gives no resettable peak memory figure in /proc/self");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(logged)));
        bool refused = false;
        if (name == "session") {
            TimelapseSession s;
            refused = !TimelapseSession::readManifest(session_, s) && s.mirroredFrames.isEmpty();
        } else if (name == "edits") {
            TimelapseEdits e;
            refused = !TimelapseEdits::read(session_, e) && e.isDefault();
        } else if (name == "sketchbooks") {
            SketchbookStore store(path);
            refused = store.books().empty() && store.order().isEmpty();
        } else {
            StatsStore store(path);
            refused = store.aggregate.strokes == 0;
        }
        // The peak first: a reader that took the file in whole shows here before anything else.
        const qint64 peakKb = statusKb("VmHWM");
        QVERIFY2(peakKb - residentKb < 100 * 1024,
                 qPrintable(QStringLiteral("peak rose by %1 MiB").arg((peakKb - residentKb) / 1024)));
        QVERIFY(refused);
        QCOMPARE(QFileInfo(path).size(), size); // nothing written over the file
        QCOMPARE(readHead(path), head);
        QFile::remove(path);
    }

private:
    std::unique_ptr<test::ScopedSettingsStore> settings_;
    QTemporaryDir dir_;
    QString root_;
    QString session_;
};

QTEST_MAIN(TestStoreLimits)
#include "test_store_limits.moc"
