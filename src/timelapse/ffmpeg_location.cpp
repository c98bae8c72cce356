/*
 * Looks for an ffmpeg program on disk and runs it to learn whether it works and which filters it
 * has. The search functions test only for existence, so a path they return still has to go through
 * the version probe before it is known to run. Both probes start a child through runFfmpegAndWait
 * and keep the answer in a process-wide table, so the blocking wait is paid on the first question
 * and later calls are lookups. The install path functions build on the same data folder as the
 * candidate list, which is how an installed copy is found.
 */
#include "timelapse/ffmpeg_location.h"

#include "timelapse/ffmpeg_run.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>

namespace vesk {

namespace {

const QString kProgram = QStringLiteral("ffmpeg");

// When ok is true, reason is empty; probeFfmpeg derives ok from exactly that.
struct ProbeOutcome {
    bool ok = false;
    QString reason;
};

// Both caches live until the process ends; entries are never removed (main thread only).
QHash<QString, ProbeOutcome>& probeCache() {
    static QHash<QString, ProbeOutcome> cache;
    return cache;
}

QHash<QString, bool>& xfadeCache() {
    static QHash<QString, bool> cache;
    return cache;
}

QString dataDir() {
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
}

// Turns a run into a refusal text, with an empty string meaning that ffmpeg answered. The order
// matters: the output and exit code are filled in only for a finished run, and after a crash
// exitCode holds a signal number, so it must not reach the exit code branch.
QString classify(const FfmpegRunResult& run) {
    if (!run.started)
        return QStringLiteral("the system would not start it (%1)").arg(run.errorText);
    if (!run.finished)
        return QStringLiteral("it started but never answered");
    const QString out = QString::fromLocal8Bit(run.standardOutput);
    const QString err = QString::fromLocal8Bit(run.standardError).trimmed();
    if (run.crashed)
        return err.isEmpty() ? QStringLiteral("it crashed (signal %1)").arg(run.exitCode) : err.left(300);
    if (run.exitCode != 0) {
        // The dynamic loader's answer for a build whose libraries are not installed.
        if (run.exitCode == 127 && err.contains(QLatin1String("error while loading shared libraries")))
            return QStringLiteral("a shared library it needs is missing (%1)").arg(err.left(300));
        if (!err.isEmpty())
            return err.left(300);
        // Reached only when the program printed no error text; exit code 1 reads "0x00000001".
        return QStringLiteral("it exited with code 0x%1").arg(ffmpegExitCodeHex(run.exitCode));
    }
    // A zero exit is not enough, since another program may accept these arguments; the version
    // text must appear on either stream.
    if (out.contains(QLatin1String("ffmpeg version")) || err.contains(QLatin1String("ffmpeg version")))
        return QString();
    return QStringLiteral("it ran, but it is not ffmpeg(!?)");
}

} // namespace

QStringList ffmpegCandidates() {
    const QString appDir = QCoreApplication::applicationDirPath();
    const QString data = dataDir();
    return {appDir + QStringLiteral("/") + kProgram, appDir + QStringLiteral("/ffmpeg/") + kProgram,
            appDir + QStringLiteral("/ffmpeg/bin/") + kProgram, data + QStringLiteral("/ffmpeg/") + kProgram,
            data + QStringLiteral("/ffmpeg/bin/") + kProgram};
}

QString resolveFfmpegPath(const QString& configured) {
    // A configured path that is no longer a file is passed over without a message, and the search
    // goes on.
    if (!configured.isEmpty() && QFileInfo(configured).isFile())
        return configured;
    for (const QString& candidate : ffmpegCandidates()) {
        if (QFileInfo(candidate).isFile())
            return candidate;
    }
    return QStandardPaths::findExecutable(kProgram);
}

bool isShippedFfmpegPath(const QString& path) {
    if (path.isEmpty())
        return false;
    // The comparison is on path text alone: the file need not exist, and symbolic links are not
    // resolved.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    for (const QString& candidate : ffmpegCandidates()) {
        if (absolute.compare(QFileInfo(candidate).absoluteFilePath(), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool probeFfmpeg(const QString& path, QString* reason, const FfmpegWaits& waits) {
    if (path.isEmpty()) {
        if (reason)
            *reason = QStringLiteral("no ffmpeg was found");
        return false;
    }
    const QFileInfo info(path);
    // Time and size are in the key so that a copy replaced at the same path is run again instead
    // of getting the old file's answer.
    const QString key = QStringLiteral("%1|%2|%3")
                            .arg(info.absoluteFilePath())
                            .arg(info.lastModified().toMSecsSinceEpoch())
                            .arg(info.size());
    auto& cache = probeCache();
    auto hit = cache.constFind(key);
    if (hit == cache.constEnd()) {
        const FfmpegRunResult run =
            runFfmpegAndWait(path, {QStringLiteral("-hide_banner"), QStringLiteral("-version")}, waits);
        ProbeOutcome outcome;
        outcome.reason = classify(run);
        outcome.ok = outcome.reason.isEmpty();
        if (!outcome.ok)
            qWarning("[timelapse] ffmpeg at %s will not run - %s", qPrintable(path),
                     qPrintable(outcome.reason));
        hit = cache.insert(key, outcome);
    }
    // On success this clears the caller's string, on a cached answer as well.
    if (reason)
        *reason = hit->reason;
    return hit->ok;
}

bool ffmpegHasXfade(const QString& path, const FfmpegWaits& waits) {
    if (path.isEmpty())
        return false;
    auto& cache = xfadeCache();
    const auto hit = cache.constFind(path);
    if (hit != cache.constEnd())
        return *hit;
    const FfmpegRunResult run =
        runFfmpegAndWait(path, {QStringLiteral("-hide_banner"), QStringLiteral("-filters")}, waits);
    // The spaces on both sides make this match the whole name, so a list holding only
    // "xfade_opencl" does not count.
    const bool has = run.finished && run.standardOutput.contains(" xfade ");
    if (!has)
        qWarning("[timelapse] %s has no xfade filter - the intro will cut rather than fade",
                 qPrintable(path));
    cache.insert(path, has);
    return has;
}

QString ffmpegInstallDir() {
    return dataDir() + QStringLiteral("/ffmpeg");
}

QString ffmpegInstallPath() {
    return ffmpegInstallDir() + QStringLiteral("/") + kProgram;
}

bool ffmpegInstalled() {
    return QFileInfo(ffmpegInstallPath()).isFile();
}

} // namespace vesk
