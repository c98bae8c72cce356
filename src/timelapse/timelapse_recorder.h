#pragma once

#include "timelapse/timelapse_mirror.h"
#include "timelapse/timelapse_session.h"

#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QObject>
#include <QRunnable>
#include <QSize>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>

namespace vesk {

class Document;

// What the recorder reads of the window and the canvas. The main window implements it over
// itself and its canvas widget; tests script it. Main thread only.
class TimelapseSource {
public:
    virtual ~TimelapseSource() = default;
    virtual std::shared_ptr<Document> currentDocument() const = 0;
    // The three ways the canvas is busy: a brush stroke, a pressed pen or button, a pan.
    virtual bool strokeInProgress() const = 0;
    virtual bool pointerPressed() const = 0;
    virtual bool panning() const = 0;
    // An open edit holds pixels lifted out of their layer or a result not in it yet: a frame
    // taken now would show the painting without them.
    virtual bool editsOpen() const { return false; }
    virtual bool viewMirrored() const = 0;
    // False once the main window is gone: no window frame can be taken then.
    virtual bool windowAlive() const = 0;
    virtual QImage grabWindow() = 0;
    // The canvas view's rendered framebuffer.
    virtual QImage grabView() = 0;
};

// Shared between the recorder and its frame jobs. pending and errors are atomic; lastError
// is written by the job and read by the main thread under mutex.
struct FrameEncodeShared {
    std::atomic<int> pending{0};
    std::atomic<int> errors{0};
    QMutex mutex;
    QString lastError;
};

// One frame: flatten, scale and JPEG-encode on the encoder thread. Owns its images and holds
// the mirror's stack by shared pointer, so the main thread may clear the mirror meanwhile.
class FrameEncodeJob : public QRunnable {
public:
    QString folder;
    int frame = 0;
    int quality = 90;
    FrameEncodeShared* shared = nullptr;
    bool hasCanvas = false;
    std::shared_ptr<LayerStack> mirror;
    int canvasWidth = 0;
    int canvasHeight = 0;
    QSize canvasTargetSize;
    int flattenMaxEdge = 0;
    bool roundCanvas = false;
    Colour backgroundColour{1.0f, 1.0f, 1.0f, 1.0f};
    QColor roundFillColour{Qt::black};
    bool hasWindow = false;
    QImage windowImage;
    QSize windowTargetSize;
    bool hasView = false;
    QImage viewImage;
    QSize viewTargetSize;

    void run() override;
    void compose();
    void writeJpeg(const QImage& image, const QSize& target, const QString& stream);
    void reportError(const QString& stream, const QString& detail);
};

// The canvas frame's size for a canvas: enlarged until its short edge reaches minEdge, never
// with a long edge above maxEdge.
QSize timelapseCanvasTarget(int width, int height, int minEdge, int maxEdge);

// Records the current painting at a fixed interval while recording is on for it, keeping one
// session per open document. One per main window; everything but the frame job runs on the
// main thread.
class TimelapseRecorder : public QObject {
    Q_OBJECT

public:
    // Free bytes of the volume holding a path; below 0 when the volume is not valid and ready.
    using FreeSpaceFn = std::function<qint64(const QString& path)>;
    using ClockFn = std::function<QDateTime()>;
    using MonotonicFn = std::function<qint64()>; // milliseconds

    TimelapseRecorder(TimelapseSource* source, QObject* parent = nullptr);
    ~TimelapseRecorder() override;

    void setFreeSpaceFunction(FreeSpaceFn fn) { freeSpace_ = std::move(fn); }
    void setClock(ClockFn fn) { clock_ = std::move(fn); }
    void setMonotonicClock(MonotonicFn fn) { monotonic_ = std::move(fn); }

    bool recording() const { return recording_; }
    // Whether a document is recorded: the current document's own switch, or the state kept for
    // another open document the recorder has met (false for one it never met).
    bool recordsDocument(const Document* document) const;
    const TimelapseSession& session() const { return session_; }
    bool stopped() const { return stopped_; }
    QString problemText() const { return problemText_; }
    bool isCapturing() const;
    int tickInterval() const { return tickTimer_.interval(); }
    bool tickTimerActive() const { return tickTimer_.isActive(); }
    bool folderCreated() const { return folderCreated_; }
    // When the last frame was taken since the last document switch; invalid until then.
    QDateTime lastCapture() const { return lastCapture_; }
    // Whole seconds from lastCapture to the recorder's clock; -1 while lastCapture is invalid.
    qint64 secondsSinceLastCapture() const;

    void switchDocument(Document* document, const QString& displayName);
    void setRecording(bool enabled);
    void resume();
    void setNextDocumentChoice(bool choice);
    void noteStrokeCompleted();
    void renameSession(const QString& displayName);
    void forgetDocument(Document* document);
    // The painting of from now lives in to (a file read again in its tab): to keeps from's
    // session and recording state, and from is forgotten without closing the session.
    void replaceDocument(Document* from, Document* to);
    void settleFrames();

    // The counters the frame jobs report through, for tests that script a job's outcome.
    FrameEncodeShared& encodeState() { return encodeState_; }

    // Driven by the tick timer; public so that tests can tick without waiting.
    void onTick();

signals:
    void frameCaptured(int totalFrames);
    void sessionStarted();
    void problemDetected(const QString& message, bool fatal);
    void statusChanged();

private:
    struct DocumentRecording {
        bool recording = false;
        TimelapseSession session;
        bool folderCreated = false;
    };

    bool checkHealth();
    void captureWhenIdle();
    void captureFrame();
    bool ensureSessionFolder();
    void start();
    bool continueExisting();
    // Whether a session folder is held for another document, by this or another recorder.
    bool sessionClaimedElsewhere(const QString& folder) const;
    void detachDocument();
    void storeSession();
    void rememberSession();
    void refreshSessionDocInfo(TimelapseSession& session);
    void stopWithProblem(const QString& message);
    void clearMirror();
    void onIdleTimer();
    void applyInterval();
    QDateTime now() const { return clock_ ? clock_() : QDateTime::currentDateTime(); }
    qint64 monotonicNow() const;

    TimelapseSource* source_ = nullptr;
    QTimer tickTimer_;
    Document* document_ = nullptr;
    QString displayName_;
    TimelapseMirror mirror_;
    Document* mirrorDocument_ = nullptr;
    bool mirrorDisabled_ = false;
    bool memoryWarned_ = false;
    bool recording_ = false;
    TimelapseSession session_;
    QHash<Document*, DocumentRecording> documents_;
    bool nextChoice_ = false;
    bool nextChoiceSet_ = false;
    bool changed_ = true;
    QDateTime lastCapture_;
    QTimer idleTimer_;
    bool waitingForIdle_ = false;
    qint64 idleStart_ = 0;
    bool folderCreated_ = false;
    bool stopped_ = false;
    QString problemText_;
    int errorsSeen_ = 0;
    bool lowSpaceWarned_ = false;
    int healthChecks_ = 0;
    int consecutiveSkips_ = 0;
    FrameEncodeShared encodeState_;
    QThreadPool pool_;
    FreeSpaceFn freeSpace_;
    ClockFn clock_;
    MonotonicFn monotonic_;
};

} // namespace vesk
