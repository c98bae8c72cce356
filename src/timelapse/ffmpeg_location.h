#pragma once

#include <QString>
#include <QStringList>

namespace vesk {

// Finding the ffmpeg program that builds timelapse videos, and telling whether a found copy
// works. Main thread only: the probes block the caller while they wait on the child process,
// and their caches have no lock.

// How long a probe waits on its child: to start, to finish, and after a kill for it to end.
// The defaults are the program's; tests shorten them.
struct FfmpegWaits {
    int startMs = 5000;
    int finishMs = 15000;
    int killMs = 2000;
};

// The five places, in order, where a copy beside the program or in its data folder is looked
// for; the fourth is ffmpegInstallPath().
QStringList ffmpegCandidates();
// configured when it names a regular file, else the first candidate that does, else "ffmpeg"
// on the executable search path; empty when none is found. Existence only: a broken copy
// found early is still returned.
QString resolveFfmpegPath(const QString& configured);
// path names one of the candidates (absolute paths, letter case ignored).
bool isShippedFfmpegPath(const QString& path);

// The file at path runs and answers as ffmpeg. On failure reason says why, in words that fit
// into a sentence shown to the painter, and one warning is logged. Every outcome is kept for
// the file's path, time and size, so an unchanged file is run once per process.
bool probeFfmpeg(const QString& path, QString* reason = nullptr, const FfmpegWaits& waits = {});
// The ffmpeg at path lists the xfade filter. Any trouble reads as no (and is logged once);
// the answer is kept per path string until the process ends.
bool ffmpegHasXfade(const QString& path, const FfmpegWaits& waits = {});

// Where the program's own installer puts its copy.
QString ffmpegInstallDir();
QString ffmpegInstallPath();
bool ffmpegInstalled();

} // namespace vesk
