#pragma once

#include <QList>
#include <QSet>
#include <QString>

namespace vesk {

// Streams of a recording, in the order they are handled everywhere.
enum TimelapseStream { StreamNone = -1, StreamCanvas = 0, StreamWindow = 1, StreamView = 2 };
inline constexpr int kTimelapseStreamCount = 3;
// "canvas", "window" or "view"; empty for any other index.
QString timelapseStreamName(int stream);

// The most frames one session can hold: at one frame a second, eight weeks of painting. Every
// count and frame range read from a session's files is bounded by it in total, so a crafted
// manifest cannot make a reader expand billions of frame numbers.
inline constexpr int kMaxSessionFrames = 5000000;
// "edits.json" holds a few numbers and the hidden frames; past this it is not the browser's file.
inline constexpr qint64 kMaxEditsFileBytes = qint64(4) << 20;

// What an export takes of a session's frames. Edits never touch frame files; they live in the
// session folder's "edits.json", which exists only while the record is not at its defaults.
// Main thread only.
struct TimelapseEdits {
    int trimStart = 0; // first frame taken; 0 or below: from the first frame
    int trimEnd = -1;  // last frame taken; below 0: up to the last frame
    QSet<int> hidden;
    bool hideMirrored = false; // window and view streams only: the canvas never shows the mirror

    bool isDefault() const;

    // The browser's changes, each on the frame it shows; true when the record changed. The cut
    // they leave never ends before it starts: a start past the end drops the end, an end before
    // the start puts the start back at the first frame.
    bool startHere(int frame);
    bool endHere(int frame);
    bool toggleHidden(int frame);
    bool setHideMirrored(bool on);
    bool reset();

    // Resets edits to the defaults, then fills them from folder's edits file. True only when
    // the file parsed as a non-empty JSON object; callers use the record either way. A file past
    // kMaxEditsFileBytes, or one whose trim or hidden frames pass kMaxSessionFrames, is refused
    // with one log line and leaves the defaults.
    static bool read(const QString& folder, TimelapseEdits& edits);
    // Defaults remove the file. Otherwise the file is replaced durably: a failed write leaves
    // the previous edits whole. False for an empty folder or a failed write.
    static bool write(const QString& folder, const TimelapseEdits& edits);

    // Ascending frame indices an export of stream takes from frameCount frames.
    static QList<int> includedFrames(const TimelapseEdits& edits, int frameCount,
                                     const QSet<int>& mirroredFrames, int stream);

    // The cut as the browser shows it: [lo, hi], empty when hi < lo (a hand-edited file).
    struct CutRange {
        int lo = 0;
        int hi = 0;
    };
    CutRange cutRange(int frameCount) const;
    bool isMirrorDropped(int frame, int stream, const QSet<int>& mirroredFrames) const;
    bool isExcluded(int frame, int stream, const QSet<int>& mirroredFrames) const;
    bool isInCut(int frame, int frameCount, int stream, const QSet<int>& mirroredFrames) const;
};

QString timelapseEditsPath(const QString& folder);

} // namespace vesk
