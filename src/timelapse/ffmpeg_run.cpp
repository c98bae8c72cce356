#include "timelapse/ffmpeg_run.h"

#include <QProcess>

namespace vesk {

FfmpegRunResult runFfmpegAndWait(const QString& program, const QStringList& arguments,
                                 const FfmpegWaits& waits) {
    FfmpegRunResult result;
    QProcess process;
    process.start(program, arguments, QIODevice::ReadWrite);
    if (!process.waitForStarted(waits.startMs)) {
        result.errorText = process.errorString();
        // A start that is merely slow must not leave a child behind.
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(waits.killMs);
        }
        return result;
    }
    result.started = true;
    // Nothing is fed to it; closing its input keeps a program that reads from it from waiting.
    process.closeWriteChannel();
    if (!process.waitForFinished(waits.finishMs)) {
        process.kill();
        process.waitForFinished(waits.killMs);
        return result;
    }
    result.finished = true;
    result.crashed = process.exitStatus() == QProcess::CrashExit;
    result.exitCode = process.exitCode();
    result.standardOutput = process.readAllStandardOutput();
    result.standardError = process.readAllStandardError();
    return result;
}

QString ffmpegExitCodeHex(int exitCode) {
    return QStringLiteral("%1").arg(quint32(exitCode), 8, 16, QLatin1Char('0'));
}

} // namespace vesk
