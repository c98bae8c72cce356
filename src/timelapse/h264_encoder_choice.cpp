/*
 * Finds a working H.264 encoder by trying each one on a tiny real video instead of trusting a list
 * of what ffmpeg supports. chooseH264Encoder walks a fixed table and hands each row to
 * probeH264Encoder, which reports success or a reason; the first success ends the walk and the
 * reasons before it are collected. The finished choice is cached, so the child processes run once
 * per ffmpeg path and video size.
 */
#include "timelapse/h264_encoder_choice.h"

#include "document/private_temp_folder.h"
#include "timelapse/ffmpeg_run.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryFile>

namespace vesk {

namespace {

struct EncoderRow {
    const char* name;
    QStringList args;
};

// Row order is the order of preference. Each row has its own quality options because the encoders
// do not share option names.
const QList<EncoderRow>& encoderTable() {
    static const QList<EncoderRow> rows = {
        {"h264_nvenc", {"-cq", "20", "-preset", "p5"}},
        {"h264_amf", {"-rc", "cqp", "-qp_i", "20", "-qp_p", "22"}},
        {"h264_qsv", {"-global_quality", "20"}},
        {"libx264", {"-crf", "18"}},
        {"h264_mf", {"-b:v", "12M"}},
    };
    return rows;
}

// Lives until the process ends; failures are kept too (main thread only).
QHash<QString, EncoderChoice>& choiceCache() {
    static QHash<QString, EncoderChoice> cache;
    return cache;
}

} // namespace

bool probeH264Encoder(const QString& ffmpegPath, const QString& encoder, const QStringList& encoderArgs,
                      int width, int height, QString* reason, const FfmpegWaits& waits) {
    // The test file is made new, under a name nobody can guess, in a folder only this user can
    // enter: ffmpeg's "-y" then overwrites our own empty file and nothing another user placed.
    const QString folder = privateTempFolder();
    // Stays empty if either the folder or the file could not be made, so one check below covers
    // both.
    QString testPath;
    if (!folder.isEmpty()) {
        QTemporaryFile file(QStringLiteral("%1/vesk_encprobe_%2_%3_XXXXXX.mp4")
                                .arg(folder, QString::number(QCoreApplication::applicationPid()), encoder));
        // The object closes the file at the end of this block; without this it would also delete
        // it, and the reserved name would be lost before ffmpeg runs.
        file.setAutoRemove(false);
        if (file.open())
            testPath = file.fileName();
    }
    if (testPath.isEmpty()) {
        if (reason)
            *reason = QStringLiteral("could not create a test file in the temporary folder");
        return false;
    }

    // The pattern has the caller's size, so an encoder that cannot handle that size fails here.
    // With the log level at "error", what ffmpeg prints is fit to serve as the reason.
    QStringList args = {QStringLiteral("-hide_banner"),
                        QStringLiteral("-loglevel"),
                        QStringLiteral("error"),
                        QStringLiteral("-y"),
                        QStringLiteral("-f"),
                        QStringLiteral("lavfi"),
                        QStringLiteral("-i"),
                        QStringLiteral("testsrc=size=%1x%2:rate=25:d=1").arg(width).arg(height),
                        QStringLiteral("-c:v"),
                        encoder,
                        QStringLiteral("-pix_fmt"),
                        QStringLiteral("yuv420p")};
    args += encoderArgs;
    // The source offers 25 frames (one second at 25 per second); the limit stops after two. Output
    // options must stand before the output path, so testPath comes last.
    args += {QStringLiteral("-frames:v"), QStringLiteral("2"), testPath};

    const FfmpegRunResult run = runFfmpegAndWait(ffmpegPath, args, waits);
    QString why;
    if (!run.started) {
        why = QStringLiteral("ffmpeg would not start (") + run.errorText + QStringLiteral(")");
    } else if (!run.finished) {
        why = QStringLiteral("timed out after %1s").arg(waits.finishMs / 1000);
    } else if (run.crashed || run.exitCode != 0) {
        // Folds a message of several lines into one, so it fits a single log line or list entry.
        why = QString::fromLocal8Bit(run.standardError).simplified().left(300);
        if (why.isEmpty())
            why = run.crashed ? QStringLiteral("ffmpeg crashed (signal %1)").arg(run.exitCode)
                              : QStringLiteral("exit code 0x%1").arg(ffmpegExitCodeHex(run.exitCode));
    } else if (QFileInfo(testPath).size() <= 0) {
        why = QStringLiteral("succeeded but wrote an empty file");
    }
    // Must come after the size check above; each outcome of the run passes through here.
    QFile::remove(testPath);
    if (reason)
        *reason = why;
    return why.isEmpty();
}

EncoderChoice chooseH264Encoder(const QString& ffmpegPath, int width, int height, QStringList* tried,
                                const FfmpegWaits& waits) {
    // One small side replaces both: 1 x 500 becomes 1280 x 720. This happens before the key is
    // built, so all undetermined sizes share one cache entry.
    if (width < 2 || height < 2) {
        width = 1280;
        height = 720;
    }
    const QString key = QStringLiteral("%1|%2x%3").arg(ffmpegPath).arg(width).arg(height);
    auto& cache = choiceCache();
    auto hit = cache.constFind(key);
    if (hit == cache.constEnd()) {
        EncoderChoice choice;
        for (const EncoderRow& row : encoderTable()) {
            const QString name = QString::fromLatin1(row.name);
            QString reason;
            if (probeH264Encoder(ffmpegPath, name, row.args, width, height, &reason, waits)) {
                choice.encoder = name;
                choice.args = row.args;
                break;
            }
            // Reads for example "h264_nvenc: timed out after 30s" with the default waits.
            choice.tried.append(QStringLiteral("%1: %2").arg(name, reason));
        }
        // Refusals are logged only if every row failed; otherwise they reach the caller through
        // tried alone.
        if (choice.encoder.isEmpty()) {
            qWarning("[timelapse] no usable h264 encoder at %dx%d using %s", width, height,
                     qPrintable(ffmpegPath));
            for (const QString& entry : choice.tried)
                qWarning("[timelapse]    %s", qPrintable(entry));
        }
        hit = cache.insert(key, choice);
    }
    if (tried)
        *tried = hit->tried;
    return *hit;
}

} // namespace vesk
