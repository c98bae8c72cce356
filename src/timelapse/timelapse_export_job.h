#pragma once

#include "timelapse/timelapse_edits.h"
#include "timelapse/timelapse_session.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QSize>
#include <QString>
#include <QStringList>

class QTimer;

namespace vesk {

// The frame sizes of one stream's kept frames, read from the JPEG headers. All -1 when no
// frame could be read.
struct StreamFrameSizes {
    QSize first{-1, -1};
    QSize last{-1, -1};
    QSize largest{-1, -1};
    bool sizesDiffer = false;
};

// Turns one recording session into one H.264 .mp4 per enabled stream ("<base>_canvas.mp4" and
// so on) by running ffmpeg once per stream, or twice when the stream's frame size changed:
// stage 1 then renders every frame of the kept range at one size into a near-lossless file of
// the private temporary folder, and stage 2 picks the kept frames from that.
//
// Lives on the main thread; every step runs from the event loop (the child's signals and the
// stall watchdog). Exactly one ffmpeg runs at a time. finished is emitted once per job: at
// the end, on the first failure, or from cancel(); not when the job is destroyed while it
// runs (the child is killed with it). Videos completed before a failure or a cancel stay on
// disk and are listed; the partial one is deleted.
class TimelapseExportJob : public QObject {
    Q_OBJECT

public:
    TimelapseExportJob(const TimelapseSession& session, const QString& outputPath, int fps,
                       const QString& configuredFfmpeg, QObject* parent = nullptr);
    ~TimelapseExportJob() override;

    // Validates and plans, then starts the first stream. Failures found here arrive queued,
    // so a caller may connect after construction and call start at once.
    void start();
    // Stops ffmpeg, deletes the partial video and the stage-1 file, and reports finished at
    // once with ok false and an empty error. Further calls do nothing.
    void cancel();

    // The stall watchdog: ffmpeg is stopped after ticks ticks of intervalMs in a row without a
    // new frame number (defaults 15 s and 16, four minutes). Set before start; tests shorten it.
    void setStallWatchdog(int intervalMs, int ticks);

    // The videos the planned export writes, one per stream with frames to keep, in order;
    // known once start has planned (empty before, and when the plan failed).
    QStringList plannedOutputs() const;

    // "canvas", "window", "view".
    static QString streamNames(int stream);
    // The select expression that drops the frames between first and last that keep leaves
    // out, numbered from first; empty when none are dropped.
    static QString frameSelectExpression(int first, int last, const QList<int>& keep);
    static StreamFrameSizes surveyFrameSizes(const TimelapseSession& session, const QString& stream,
                                             const QList<int>& kept);
    // The video size for aspectMode (0 largest, 1 last, 2 first), sides rounded down to even
    // and at least 2; -1 x -1 when undetermined.
    static QSize targetVideoSize(const StreamFrameSizes& sizes, int aspectMode);

signals:
    void progress(int percent, const QString& detail);
    void finished(bool ok, const QStringList& written, const QString& error);

private:
    void onProgressOutput();
    void onFfmpegFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void onFfmpegError(QProcess::ProcessError error);
    void checkStall();

    void exportNextStream();
    void runPrepareStage();
    void runEncodeStage();
    void runFfmpeg(const QStringList& arguments);
    void reportProgress();
    void releaseProcess();
    void removeTempFile();
    void failLater(const QString& message);
    void emitFinished(bool ok, const QString& error);
    int fpsUsed() const { return fps_ >= 1 ? fps_ : 1; }
    // The frames stage 1 renders: every frame from the first to the last kept one.
    int prepareFrameCount() const;
    // The image sequence of the stream, for ffmpeg's image2 reader.
    QString sequencePattern() const;
    QString stageWord() const;
    double introSeconds(bool xfade) const;

    TimelapseSession session_;
    QString outputBase_;
    int fps_ = 1;
    QString configuredFfmpeg_;
    QString ffmpegPath_;
    int aspectMode_ = 0;
    QColor matteColour_;
    bool introPreview_ = true;
    TimelapseEdits edits_;
    int usableFrames_ = 0;

    QList<int> streams_;
    QHash<int, QList<int>> keptByStream_;
    QHash<int, StreamFrameSizes> sizesByStream_;
    int streamPos_ = -1;
    QString streamName_;
    QString outputPath_;
    QList<int> keptFrames_;
    int firstKept_ = 0;
    int lastKept_ = 0;
    QSize targetSize_{-1, -1};
    QStringList selectFilters_; // select, settb, setpts: empty when nothing inside is dropped
    QString scaleFilter_;
    QString introImage_;
    bool needsPrepare_ = false;
    bool preparing_ = false;
    QString tempPath_;

    int totalUnits_ = 0;
    int unitsDone_ = 0;
    int streamUnits_ = 0;
    int currentFrame_ = 0;
    QString stdoutBuffer_;
    QStringList written_;

    QProcess* process_ = nullptr;
    QTimer* watchdog_ = nullptr;
    int stallLimit_ = 16;
    int lastSeenFrame_ = -1;
    int stallTicks_ = 0;
    bool cancelled_ = false;
    bool reported_ = false;
};

} // namespace vesk
