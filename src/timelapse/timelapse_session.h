#pragma once

#include "timelapse/timelapse_edits.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QSize>
#include <QString>

namespace vesk {

// One recording session: a folder of JPEG frames, "session.json" and optionally "edits.json".
// Only folder decides whether there is a session; every writing call does nothing without it.
// Main thread only (the frame files themselves are written by the recorder's encoder thread,
// under a ".part" name first).
struct TimelapseSession {
    QString folder;
    QString docPath;
    QString docTitle;
    QDateTime created;
    QDateTime updated;
    int frames = 0; // also the number of the next frame to capture
    bool streamCanvas = false;
    bool streamWindow = false;
    bool streamView = false;
    QSize canvasSize{-1, -1};
    QSize windowSize{-1, -1};
    QSize viewSize{-1, -1};
    qint64 bytesOnDisk = 0; // filled only by a listing that asks for sizes
    TimelapseEdits edits;
    QSet<int> mirroredFrames;

    bool streamEnabled(int stream) const;
    QSize streamSize(int stream) const;
    void setStreamSize(int stream, const QSize& size);

    // Replaces "session.json" durably (a torn write keeps the previous manifest). Does not
    // create the folder or change the record.
    bool writeManifest() const;
    static bool readManifest(const QString& folder, TimelapseSession& session);
    // readManifest plus edits; without a manifest, a session made from the frame files.
    static bool load(const QString& folder, TimelapseSession& session);

    // Frames complete in every enabled stream; 0 without streams.
    int availableFrames() const;
    // The largest number of frames an export keeps over the enabled streams.
    int keptFrameCount() const;

    static QString framePath(const QString& folder, int frame, const QString& stream);
    static QString framePattern(const QString& folder, const QString& stream);
};

// The folder's first missing frame number of stream, counting from 0.
int countContiguousFrames(const QString& folder, const QString& stream);
// The same rule over a listing of file names (the folder's, or one a test makes up).
int countContiguousFrames(const QStringList& names, const QString& stream);
// Size from the image header, (-1, -1) when missing or unreadable.
QSize frameImageSize(const QString& folder, const QString& stream, int frame);

QString formatFrameList(const QSet<int>& frames);
QSet<int> parseFrameList(const QString& text);
// The same, bounded in total: false, with nothing expanded, when the text names more than
// maxFrames frames in all (each range counted whole, before any is added).
bool parseFrameList(const QString& text, int maxFrames, QSet<int>& out);

// Application-local data folder + "/timelapse".
QString defaultTimelapseRoot();
// "recording/framesDirectory" when set, else defaultTimelapseRoot().
QString timelapseFramesRoot();
// A new session folder's path under the root for a title (see cleanTimelapseTitle).
QString timelapseSessionFolder(const QString& root, const QDateTime& start, const QString& title);
QString cleanTimelapseTitle(const QString& title);

QList<TimelapseSession> listTimelapseSessions(bool withSizes);
bool sessionNewerThan(const TimelapseSession& a, const TimelapseSession& b);
// The newest session that recorded the file at docPath, its frames counted on disk; empty when
// none did. Reads only each manifest's document path and times, then the match whole.
TimelapseSession findRecordedSession(const QString& docPath);

} // namespace vesk
