#pragma once

#include "timelapse/ffmpeg_location.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace vesk {

// What one short, blocking run of a program gave back. Used by the capability probes, which
// wait on their child on the calling thread.
struct FfmpegRunResult {
    bool started = false;
    bool finished = false; // false: it did not end within the wait and was killed
    bool crashed = false;  // ended by a signal; exitCode is then the signal number
    int exitCode = 0;
    QString errorText; // the process's error text when it did not start
    QByteArray standardOutput;
    QByteArray standardError;
};

// Runs program with arguments (never through a shell) and waits as waits says; a child that
// does not finish in time is killed and given waits.killMs more to end.
FfmpegRunResult runFfmpegAndWait(const QString& program, const QStringList& arguments,
                                 const FfmpegWaits& waits);

// The 8-digit, lower-case hexadecimal form of an exit code, as the probes' reasons write it.
QString ffmpegExitCodeHex(int exitCode);

} // namespace vesk
