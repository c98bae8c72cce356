/*
 * Records a painting as numbered JPEG frames, one file per enabled stream, at a timer's pace. A
 * tick checks for trouble, waits for a pause in the painting if need be, then captureFrame grabs
 * images and updates the mirror on the main thread and hands a FrameEncodeJob to a one-thread
 * pool, which flattens, scales and writes. The two sides meet in encodeState_: pending admits one
 * job at a time, so the mirror is not updated while a job reads it, and errors brings failures
 * back to a later tick. documents_ keeps the state of documents not currently shown.
 */
#include "timelapse/timelapse_recorder.h"

#include "document/document.h"
#include "document/document_stats.h"
#include "document/layers/group_flatten.h"
#include "io/round_canvas_alpha.h"
#include "settings/app_settings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QMutexLocker>
#include <QPainter>
#include <QStorageInfo>

#include <algorithm>
#include <cmath>
#include <new>

namespace vesk {

namespace {

constexpr int kIdleRetryMs = 220;
constexpr qint64 kIdleGiveUpMs = 4000;
// Compared with a running total of failures, which good frames in between do not bring down.
constexpr int kFrameErrorLimit = 3;
constexpr int kSkipWarning = 5;
// Counted in ticks that got past the other checks, so with a 10 s interval the disk is looked at
// once a minute.
constexpr int kDiskCheckEvery = 6;
constexpr qint64 kStopBelowBytes = 268435456;  // 256 MiB
constexpr qint64 kWarnBelowBytes = 1073741824; // 1 GiB

// Returns -1 for a drive that cannot be queried; checkHealth then skips the space test instead of
// taking it for a full disk.
qint64 systemFreeSpace(const QString& path) {
    QStorageInfo info(path);
    if (!info.isValid() || !info.isReady())
        return -1;
    return info.bytesAvailable();
}

QString documentPath(const Document* doc) {
    return doc ? QString::fromUtf8(doc->filePath) : QString();
}

QColor toQColor(const Colour& c) {
    return QColor::fromRgbF(std::clamp(c.r, 0.0f, 1.0f), std::clamp(c.g, 0.0f, 1.0f),
                            std::clamp(c.b, 0.0f, 1.0f), 1.0f);
}

} // namespace

// Scales up until the short side reaches minEdge, but maxEdge wins. For 4000 x 500 with edges 1000
// and 4096, g starts at 2, the long side would be 8000, so g becomes 1.024 and the result is 4096
// x 512. A canvas already within both limits keeps its size, and an empty one comes back as given.
QSize timelapseCanvasTarget(int width, int height, int minEdge, int maxEdge) {
    if (width < 1 || height < 1)
        return QSize(width, height);
    const double longEdge = std::max(width, height);
    const double shortEdge = std::min(width, height);
    double g = shortEdge < minEdge ? double(minEdge) / shortEdge : 1.0;
    if (g * longEdge > maxEdge)
        g = double(maxEdge) / longEdge;
    return QSize(int(std::round(width * g)), int(std::round(height * g)));
}

// --- Frame job (encoder thread)

void FrameEncodeJob::run() {
    // No exception may leave run: on a pool thread it would end the process, and pending would
    // stay raised.
    try {
        compose();
    } catch (const std::bad_alloc&) {
        reportError(QStringLiteral("canvas"), QStringLiteral("out of memory encoding the frame"));
    } catch (...) {
        reportError(QStringLiteral("canvas"), QStringLiteral("the frame encoder failed unexpectedly"));
    }
    try {
        // The job's hold on the mirror ends before pending drops, because from then on the main
        // thread may write into the same tiles. If the recorder has already let go of the stack,
        // this is where its memory is freed.
        mirror.reset();
    } catch (const std::bad_alloc&) {
        reportError(QStringLiteral("canvas"), QStringLiteral("out of memory encoding the frame"));
    } catch (...) {
        reportError(QStringLiteral("canvas"), QStringLiteral("the frame encoder failed unexpectedly"));
    }
    // This comes last and on every path; a count left at 1 would make captureFrame skip all later
    // frames. shared points into the recorder, whose destructor waits for the pool.
    if (shared)
        shared->pending.fetch_sub(1);
}

void FrameEncodeJob::compose() {
    const QString canvasName = timelapseStreamName(StreamCanvas);
    if (hasCanvas && mirror) {
        int w = 0;
        int h = 0;
        std::vector<uint8_t> pixels = groupflat::flattenDocument(*mirror, canvasWidth, canvasHeight, -1,
                                                                 flattenMaxEdge, &w, &h, backgroundColour);
        // The image below reads w * h * 4 bytes straight from this buffer, so a shorter one must
        // not get through.
        if (pixels.empty() || w < 1 || h < 1 || pixels.size() < size_t(w) * size_t(h) * 4) {
            reportError(canvasName, QStringLiteral("the flatten produced no pixels"));
        } else {
            if (roundCanvas)
                applyRoundCanvasAlpha(pixels.data(), pixels.size(), w, h);
            QImage frame(w, h, QImage::Format_RGB888);
            if (frame.isNull()) {
                reportError(canvasName, QStringLiteral("out of memory allocating the frame buffer"));
            } else {
                // JPEG has no alpha, so the flattened pixels are painted over an opaque ground; on
                // a round canvas this colour shows wherever the rounding made them transparent.
                frame.fill(roundCanvas ? roundFillColour : toQColor(backgroundColour));
                // Wraps the vector's memory without copying it, so pixels has to outlive this
                // image.
                const QImage over(pixels.data(), w, h, qsizetype(w) * 4, QImage::Format_RGBA8888);
                QPainter painter(&frame);
                painter.drawImage(0, 0, over);
                painter.end();
                writeJpeg(frame, canvasTargetSize, canvasName);
            }
        }
    }
    // A canvas failure that was only reported above does not hold back the other streams; an
    // exception does, as it leaves compose.
    if (hasWindow && !windowImage.isNull())
        writeJpeg(windowImage, windowTargetSize, timelapseStreamName(StreamWindow));
    if (hasView && !viewImage.isNull())
        writeJpeg(viewImage, viewTargetSize, timelapseStreamName(StreamView));
}

void FrameEncodeJob::writeJpeg(const QImage& image, const QSize& target, const QString& stream) {
    // An invalid target keeps the image's own size. The aspect ratio is ignored so that the file
    // has exactly the target's dimensions even if the image's proportions differ.
    QImage out = image;
    if (target.isValid() && target != image.size())
        out = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QString path = TimelapseSession::framePath(folder, frame, stream);
    const QString part = path + QStringLiteral(".part");
    // The image writer does not see a write that fails when the file's buffer is flushed, so
    // the file's own error decides: a truncated frame must never be renamed into place.
    bool saved = false;
    {
        QFile file(part);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            QImageWriter writer(&file, "JPG");
            writer.setQuality(quality);
            saved = writer.write(out.convertToFormat(QImage::Format_RGB888));
            // flush stands first in the condition so that it runs even after a failed write; the
            // error is asked for again after close, which may write too.
            saved = file.flush() && saved && file.error() == QFileDevice::NoError;
            file.close();
            saved = saved && file.error() == QFileDevice::NoError;
        }
    }
    if (!saved) {
        QFile::remove(part);
        reportError(stream, QStringLiteral("could not write ") + part +
                                QStringLiteral(" (disk full, or the folder is gone or read-only)"));
        return;
    }
    // QFile::rename does not replace an existing file, so an older frame with this number,
    // possible after a recount lowered the next number, has to go first.
    QFile::remove(path);
    if (!QFile::rename(part, path)) {
        QFile::remove(part);
        reportError(stream, QStringLiteral("could not rename the frame into place at ") + path);
    }
}

void FrameEncodeJob::reportError(const QString& stream, const QString& detail) {
    if (!shared)
        return;
    // The text is set before the count rises, both under the lock: a main thread that sees the new
    // count finds this message or a later one, not an earlier one.
    QMutexLocker lock(&shared->mutex);
    shared->lastError = QStringLiteral("%1 frame %2: %3").arg(stream).arg(frame).arg(detail);
    shared->errors.fetch_add(1);
}

// --- Recorder (main thread)

namespace {

// Every recorder alive in this process, so that a session folder gets one recorder at most.
// Main thread only, like the recorders themselves.
QList<const TimelapseRecorder*>& liveRecorders() {
    static QList<const TimelapseRecorder*> recorders;
    return recorders;
}

// Canonical paths see through links but are empty for a folder that does not exist yet, as before
// a session's first frame; then the cleaned absolute paths are compared. An empty path matches
// nothing, so documents without a session claim none.
bool sameSessionFolder(const QString& a, const QString& b) {
    if (a.isEmpty() || b.isEmpty())
        return false;
    const QString first = QFileInfo(a).canonicalFilePath();
    const QString second = QFileInfo(b).canonicalFilePath();
    if (!first.isEmpty() && !second.isEmpty())
        return first == second;
    return QDir::cleanPath(QFileInfo(a).absoluteFilePath()) ==
           QDir::cleanPath(QFileInfo(b).absoluteFilePath());
}

} // namespace

TimelapseRecorder::TimelapseRecorder(TimelapseSource* source, QObject* parent)
    : QObject(parent), source_(source) {
    liveRecorders().append(this);
    // One thread means one frame in work at a time, finished in the order queued.
    pool_.setMaxThreadCount(1);
    tickTimer_.setSingleShot(false);
    idleTimer_.setSingleShot(true);
    applyInterval();
    connect(&tickTimer_, &QTimer::timeout, this, &TimelapseRecorder::onTick);
    connect(&idleTimer_, &QTimer::timeout, this, &TimelapseRecorder::onIdleTimer);
    connect(&AppSettings::instance(), &AppSettings::recordingIntervalChanged, this,
            &TimelapseRecorder::applyInterval);
}

// Leaves the registry first, so its sessions no longer count as claimed, then waits for a running
// job, which still uses encodeState_. The manifest is written only if the session's folder was
// made.
TimelapseRecorder::~TimelapseRecorder() {
    liveRecorders().removeAll(this);
    pool_.waitForDone();
    if (folderCreated_)
        session_.writeManifest();
}

void TimelapseRecorder::applyInterval() {
    // At least one second, because a QTimer with interval 0 fires on each pass of the event loop.
    // A setting of 5 gives 5000 ms.
    tickTimer_.setInterval(std::max(1, AppSettings::instance().recordingIntervalSeconds()) * 1000);
}

qint64 TimelapseRecorder::monotonicNow() const {
    // An injected clock takes precedence. The fallback counts from its first use and does not
    // follow system clock changes; only differences between two readings mean anything.
    if (monotonic_)
        return monotonic_();
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

bool TimelapseRecorder::isCapturing() const {
    return recording_ && !session_.folder.isEmpty() && !stopped_ && tickTimer_.isActive();
}

bool TimelapseRecorder::recordsDocument(const Document* document) const {
    if (!document)
        return false;
    if (document == document_)
        return recording_;
    // For documents other than the current one the stored copy answers. The cast only builds the
    // lookup key; the document is not touched.
    const auto it = documents_.constFind(const_cast<Document*>(document));
    return it != documents_.constEnd() && it->recording;
}

qint64 TimelapseRecorder::secondsSinceLastCapture() const {
    // -1 sets "no frame yet" apart from "just now"; a switch to another document brings it back.
    if (!lastCapture_.isValid())
        return -1;
    // A system clock set back must not read as a frame taken in the future.
    return std::max<qint64>(0, lastCapture_.secsTo(now()));
}

void TimelapseRecorder::onTick() {
    if (!recording_ || session_.folder.isEmpty() || stopped_)
        return;
    // Health comes before the test for changes, so a lost folder or a filling disk is noticed even
    // while nobody paints. changed_ stays set until a frame is queued, so a capture that was
    // skipped is tried again on the next tick.
    if (!checkHealth())
        return;
    if (!AppSettings::instance().recordingSkipUnchanged() || changed_)
        captureWhenIdle();
}

bool TimelapseRecorder::checkHealth() {
    const int errors = encodeState_.errors.load();
    // Each rise is reported once: going from 0 to 1 warns, going from 1 to 3 stops the recording.
    if (errors > errorsSeen_) {
        QString last;
        {
            // The lock covers only the copy; the signal below runs its handlers without holding up
            // the encoder.
            QMutexLocker lock(&encodeState_.mutex);
            last = encodeState_.lastError;
        }
        errorsSeen_ = errors;
        if (errors >= kFrameErrorLimit) {
            stopWithProblem(QStringLiteral("Timelapse recording stopped: frames are not being written.\n\n") +
                            last);
            return false;
        }
        emit problemDetected(QStringLiteral("A timelapse frame could not be saved: ") + last, false);
    }

    // Asked only once the folder was made, since a new session has none until its first frame.
    // Numbering restarts at 0 and the stream sizes are unset, so the next capture can record its
    // own.
    if (folderCreated_ && !QFileInfo(session_.folder).isDir()) {
        if (!QDir().mkpath(session_.folder)) {
            stopWithProblem(QStringLiteral("Timelapse recording stopped: its folder has disappeared and "
                                           "could not be recreated!:\n") +
                            session_.folder);
            return false;
        }
        const int lost = session_.frames;
        session_.frames = 0;
        for (int s = 0; s < kTimelapseStreamCount; ++s)
            session_.setStreamSize(s, QSize(-1, -1));
        rememberSession();
        session_.writeManifest();
        emit problemDetected(
            QStringLiteral("The timelapse folder had disappeared and has been recreated: the %1 "
                           "frame(s) recorded before now are lost... continuing with Recording now")
                .arg(lost),
            false);
    }

    if (++healthChecks_ >= kDiskCheckEvery) {
        healthChecks_ = 0;
        // Before the first frame the session folder does not exist, so the root it will be created
        // under is measured.
        const QString where = folderCreated_ ? session_.folder : timelapseFramesRoot();
        const qint64 free = freeSpace_ ? freeSpace_(where) : systemFreeSpace(where);
        if (free >= 0) {
            if (free < kStopBelowBytes) {
                stopWithProblem(
                    QStringLiteral("Timelapse recording stopped: only %1 MB left on the drive holding\n%2")
                        .arg(free / 1048576)
                        .arg(session_.folder));
                return false;
            }
            // Warns once; start and resume re-arm the flag.
            if (free < kWarnBelowBytes && !lowSpaceWarned_) {
                lowSpaceWarned_ = true;
                emit problemDetected(
                    QStringLiteral("Running low on disk space for the timelapse (%1 MB left). Export "
                                   "or clear old sessions from the Timelapse menu!")
                        .arg(free / 1048576),
                    false);
            }
        }
    }
    return true;
}

void TimelapseRecorder::captureWhenIdle() {
    // A held button may be stuck and is given up on; an open edit is waited for however long
    // it stays open, since its frame would show the painting without what it lifted.
    const bool editsOpen = source_ && source_->editsOpen();
    const bool busy = source_ && (editsOpen || source_->strokeInProgress() || source_->pointerPressed() ||
                                  source_->panning());
    // The first busy check only opens the wait and notes its time; from here idleTimer_ asks again
    // through onIdleTimer.
    if (busy && !waitingForIdle_) {
        waitingForIdle_ = true;
        idleStart_ = monotonicNow();
        idleTimer_.start(kIdleRetryMs);
        return;
    }
    // With a button held down, checks fall at roughly 220, 440 and so on to 3960 ms, all below the
    // limit, and the one at about 4180 ms takes the frame anyway.
    if (busy && (editsOpen || monotonicNow() - idleStart_ < kIdleGiveUpMs)) {
        idleTimer_.start(kIdleRetryMs);
        return;
    }
    waitingForIdle_ = false;
    captureFrame();
}

void TimelapseRecorder::onIdleTimer() {
    if (!waitingForIdle_)
        return;
    // Recording may have stopped during the wait; the flag is then cleared so that the next wait
    // starts its own clock.
    if (recording_ && !session_.folder.isEmpty() && !stopped_)
        captureWhenIdle();
    else
        waitingForIdle_ = false;
}

void TimelapseRecorder::noteStrokeCompleted() {
    changed_ = true;
    // Restarting the timer puts the next check a full 220 ms after the stroke's end, and a new
    // stroke begun in that time keeps the frame waiting.
    if (waitingForIdle_)
        idleTimer_.start(kIdleRetryMs);
}

void TimelapseRecorder::clearMirror() {
    mirror_.clear();
    mirrorDocument_ = nullptr;
}

void TimelapseRecorder::captureFrame() {
    if (!source_)
        return;
    const std::shared_ptr<Document> doc = source_->currentDocument();
    if (!doc)
        return;
    // Besides limiting the backlog, this keeps the main thread from changing mirror tiles that a
    // job still reads. The comparison with == warns once per run of skips, at the fifth; a frame
    // that gets through resets the count.
    if (encodeState_.pending.load() >= 1) {
        if (++consecutiveSkips_ == kSkipWarning)
            emit problemDetected(
                QStringLiteral(
                    "Warning!  The timelapse encoder is falling behind the recording, and snapshots are "
                    "being skipped!  Try a longer recording interval, or a smaller frame size in Timelapse "
                    "Preferences."),
                false);
        return;
    }
    consecutiveSkips_ = 0;
    AppSettings& settings = AppSettings::instance();
    auto job = std::make_unique<FrameEncodeJob>();
    job->setAutoDelete(true);
    job->folder = session_.folder;
    // The next free number. session_.frames rises only after the job is queued, so the early
    // returns below use up no number.
    job->frame = session_.frames;
    job->quality = settings.recordingJpegQuality();
    job->shared = &encodeState_;

    // A missing grab drops the whole frame: every stream of a frame number shows one moment.
    auto takeGrab = [](QImage grab, QImage& into, bool& has, QSize& sessionSize) {
        if (grab.isNull())
            return false;
        into = std::move(grab);
        has = true;
        // The first grab fixes the session's size for its stream; later grabs of another size
        // leave it alone.
        if (!sessionSize.isValid())
            sessionSize = into.size();
        return true;
    };
    if (session_.streamWindow &&
        (!source_->windowAlive() ||
         !takeGrab(source_->grabWindow(), job->windowImage, job->hasWindow, session_.windowSize)))
        return;
    if (session_.streamView &&
        !takeGrab(source_->grabView(), job->viewImage, job->hasView, session_.viewSize))
        return;
    if (session_.streamCanvas) {
        const LayerStack& live = *doc->layers;
        job->canvasWidth = live.width;
        job->canvasHeight = live.height;
        job->hasCanvas = true;
        // The mirror serves one document at a time; tiles of another are dropped before this one's
        // are copied.
        if (mirrorDocument_ != doc.get()) {
            mirror_.clear();
            mirrorDocument_ = doc.get();
        }
        // Half the tile budget, in bytes: 4096 MB allow a mirror of 2147483648 bytes. The mirror
        // is built either way for this frame; keep only decides whether it stays for the next one.
        const uint64_t budget = uint64_t(std::max(0, settings.tileRamBudgetMB())) * 1048576ull / 2;
        const bool keep = !mirrorDisabled_ && TimelapseMirror::tileBytes(live) <= budget;
        try {
            CloneStats stats;
            mirror_.refresh(live, stats);
        } catch (const std::bad_alloc&) {
            // The failed update may have left the mirror half changed, so it is discarded. With
            // mirrorDisabled_ set, later frames give up theirs as soon as the job holds it.
            clearMirror();
            mirrorDisabled_ = true;
            if (!memoryWarned_) {
                memoryWarned_ = true;
                emit problemDetected(
                    QStringLiteral(
                        "There wasn't enough memory to record a full-canvas timelapse frame for this "
                        "piece, so that snapshot was skipped. Recording continues, but your pc is "
                        "struggling with a canvas this size and it will be slow. Closing other documents, "
                        "or turning off the full-canvas stream in Timelapse Prefs would help."),
                    false);
            }
            return;
        }
        job->mirror = mirror_.stack;
        if (!job->mirror)
            job->hasCanvas = false;
        // This drops only the recorder's share. The next frame pays for a full copy, in exchange
        // for the memory coming back once the job is done.
        if (!keep)
            clearMirror();
        const QSize target =
            timelapseCanvasTarget(live.width, live.height, settings.recordingFullCanvasMinEdge(),
                                  settings.recordingMaxCanvasEdge());
        job->canvasTargetSize = target;
        const int longEdge = std::max(live.width, live.height);
        // Flattens at up to twice the target's long side and leaves the final reduction to
        // writeJpeg: an 8000 x 6000 canvas with a 1600 x 1200 target is flattened to 3200. The
        // canvas's own long side is the ceiling, so a small canvas is enlarged only when written.
        job->flattenMaxEdge =
            target.isValid() && !target.isEmpty()
                ? std::max(1, std::min(longEdge, 2 * std::max(target.width(), target.height())))
                : std::max(1, longEdge);
        if (!session_.canvasSize.isValid())
            session_.canvasSize = target;
        job->roundCanvas = doc->canvasShape == CanvasShape::Round;
        job->backgroundColour = doc->backgroundColour;
        if (job->roundCanvas) {
            QColor fill(Qt::black);
            switch (settings.roundCanvasFillMode()) {
            case 1:
                fill = Qt::white;
                break;
            case 2:
                fill = toQColor(doc->backgroundColour);
                break;
            case 3:
                fill = settings.roundCanvasCustomColour();
                break;
            default:
                break;
            }
            // A custom colour may be translucent, but the ground under the painting has to be
            // opaque.
            fill.setAlphaF(1.0f);
            job->roundFillColour = fill;
        }
    }
    if (!job->hasCanvas && !job->hasWindow && !job->hasView)
        return;
    // Comes after the grabs and the mirror, so a folder appears only when there is a frame to put
    // in it. On failure the recording has been stopped and the unique_ptr frees the job.
    if (!ensureSessionFolder())
        return;

    // Copied out because the pool deletes the job when it finishes, which may be before the lines
    // below run.
    const int frame = job->frame;
    // Raised before the job starts, or a quick job could lower the count first.
    encodeState_.pending.fetch_add(1);
    pool_.start(job.release());
    if (source_->viewMirrored())
        session_.mirroredFrames.insert(frame);
    ++session_.frames;
    StatsStore& stats = StatsStore::instance();
    // The first frame counts as a new recording and each later one adds an interval: 10 frames at
    // 30 s add 270 s, not 300.
    if (session_.frames == 1)
        ++stats.demosRecorded;
    else
        stats.demoRecordedMs += uint64_t(std::max(1, tickTimer_.interval()));
    // Cleared only now that a frame is on its way; the returns above leave it set.
    changed_ = false;
    lastCapture_ = now();
    rememberSession();
    session_.writeManifest();
    emit frameCaptured(session_.frames);
}

bool TimelapseRecorder::ensureSessionFolder() {
    if (folderCreated_ && QFileInfo(session_.folder).isDir())
        return true;
    if (!QDir().mkpath(session_.folder)) {
        stopWithProblem(
            QStringLiteral("Timelapse recording could not start: this folder could not be created:\n") +
            session_.folder);
        return false;
    }
    folderCreated_ = true;
    session_.writeManifest();
    return true;
}

void TimelapseRecorder::switchDocument(Document* document, const QString& displayName) {
    const bool choiceSet = nextChoiceSet_;
    const bool choice = nextChoice_;
    // The choice is used up by this call, even when the document turns out to be known already and
    // its stored state wins.
    nextChoiceSet_ = false;
    if (!displayName.isEmpty())
        displayName_ = displayName;
    if (document == document_) {
        storeSession();
        return;
    }
    // Must run while document_ is still the old one, as the state is stored under that pointer.
    detachDocument();
    document_ = document;
    changed_ = true;
    lastCapture_ = QDateTime();
    if (!document_) {
        recording_ = false;
        session_ = TimelapseSession();
        folderCreated_ = false;
        tickTimer_.stop();
        emit statusChanged();
        return;
    }
    auto known = documents_.constFind(document_);
    if (known != documents_.constEnd()) {
        // A document seen before goes on exactly where it was left, including whether its folder
        // was made.
        recording_ = known->recording;
        session_ = known->session;
        folderCreated_ = known->folderCreated;
    } else {
        // For a new document the announced choice comes first, then the one kept in the document,
        // then the setting. Only the first is written back to the document.
        if (choiceSet) {
            recording_ = choice;
            document_->recording = choice;
        } else if (document_->recording.has_value()) {
            recording_ = *document_->recording;
        } else {
            recording_ = AppSettings::instance().recordingEnabledDefault();
        }
        session_ = TimelapseSession();
        folderCreated_ = false;
        if (recording_ && !continueExisting())
            start();
        rememberSession();
    }
    // stopped_ belongs to the recorder, not the document: after a problem, switching documents
    // does not restart the timer; resume or setRecording(true) must clear it.
    if (recording_ && !session_.folder.isEmpty() && !stopped_)
        tickTimer_.start();
    else
        tickTimer_.stop();
    emit statusChanged();
}

void TimelapseRecorder::start() {
    tickTimer_.stop();
    QString title = QFileInfo(documentPath(document_)).completeBaseName();
    if (documentPath(document_).isEmpty())
        title = QFileInfo(displayName_).completeBaseName();
    const QDateTime started = now();
    AppSettings& settings = AppSettings::instance();
    TimelapseSession s;
    // Only the path is settled here; ensureSessionFolder makes the folder with the first frame, so
    // a painting that is opened and left alone leaves nothing on disk.
    s.folder = timelapseSessionFolder(timelapseFramesRoot(), started, title);
    s.created = started;
    s.streamCanvas = settings.recordingCaptureFullCanvas();
    s.streamWindow = settings.recordingCaptureWindow();
    s.streamView = settings.recordingCaptureCanvasView();
    if (s.streamCanvas || s.streamWindow || s.streamView) {
        session_ = s;
        refreshSessionDocInfo(session_);
        folderCreated_ = false;
        rememberSession();
        changed_ = true;
        lowSpaceWarned_ = false;
        emit sessionStarted();
        emit statusChanged();
        if (recording_)
            tickTimer_.start();
        return;
    }
    // Without a stream the session stays blank; callers read the empty folder as "not started".
    session_ = TimelapseSession();
    folderCreated_ = false;
    rememberSession();
    stopWithProblem(
        QStringLiteral("Timelapse recording couldn't start: no capture streams are enabled!  Turn some on "
                       "in Timelapse Preferences."));
}

bool TimelapseRecorder::continueExisting() {
    const QString path = documentPath(document_);
    if (!document_ || path.isEmpty())
        return false;
    TimelapseSession s = findRecordedSession(path);
    if (s.folder.isEmpty() || !QFileInfo(s.folder).isDir())
        return false;
    // Two recorders on one session would both write the next frame number: a document that
    // finds its file's session taken records a session of its own.
    if (sessionClaimedElsewhere(s.folder))
        return false;
    // A frame of a document closed a moment ago may still be on its way to the folder; it is
    // counted before this one numbers its next frame.
    pool_.waitForDone();
    // The folder's own count replaces the manifest's, so the next frame follows what is really
    // there. With none left, the caller starts a new session.
    s.frames = s.availableFrames();
    if (s.frames == 0)
        return false;
    for (int stream = 0; stream < kTimelapseStreamCount; ++stream) {
        if (!s.streamEnabled(stream))
            continue;
        // The size is read from the first frame where possible; if that fails, the manifest's
        // value stands.
        const QSize size = frameImageSize(s.folder, timelapseStreamName(stream), 0);
        if (size.isValid())
            s.setStreamSize(stream, size);
    }
    session_ = s;
    // Drops marks for frames that are not there: with 40 frames, a mark on 45 would otherwise
    // stick to the new frame 45 and call it mirrored.
    for (auto it = session_.mirroredFrames.begin(); it != session_.mirroredFrames.end();) {
        if (*it >= session_.frames)
            it = session_.mirroredFrames.erase(it);
        else
            ++it;
    }
    folderCreated_ = true;
    refreshSessionDocInfo(session_);
    rememberSession();
    session_.writeManifest();
    changed_ = true;
    emit sessionStarted();
    emit problemDetected(QStringLiteral("Continuing the existing timelapse for this .wip (%1 frames so far).")
                             .arg(session_.frames),
                         false);
    return true;
}

void TimelapseRecorder::setRecording(bool enabled) {
    if (enabled == recording_)
        return;
    recording_ = enabled;
    if (document_) {
        // The choice is kept in the document itself and counts as a change to it.
        document_->recording = enabled;
        document_->modified = true;
    }
    if (enabled) {
        stopped_ = false;
        problemText_.clear();
        // Switching off and on again within a session keeps its folder and numbering; only a
        // document without one looks for an earlier session or starts afresh.
        if (session_.folder.isEmpty()) {
            if (!continueExisting())
                start();
            if (session_.folder.isEmpty()) {
                rememberSession();
                emit statusChanged();
                return;
            }
        }
        if (!stopped_)
            tickTimer_.start();
    } else {
        tickTimer_.stop();
        // Frees the copy while nothing is recorded; a job still running keeps its own hold on the
        // stack. The first frame after switching on again copies everything.
        clearMirror();
        if (folderCreated_)
            session_.writeManifest();
    }
    rememberSession();
    emit statusChanged();
}

void TimelapseRecorder::resume() {
    stopped_ = false;
    problemText_.clear();
    lowSpaceWarned_ = false;
    // Takes the present total as seen, so failures from before the stop are not reported again by
    // the next tick.
    errorsSeen_ = encodeState_.errors.load();
    if (!session_.folder.isEmpty()) {
        if (recording_)
            tickTimer_.start();
    } else if (recording_ && document_) {
        // Reached when the stop came before there was a session, as with no streams enabled. start
        // may fail again for the same reason, hence the folder test after it.
        start();
        if (recording_ && !session_.folder.isEmpty())
            tickTimer_.start();
    }
    emit statusChanged();
}

void TimelapseRecorder::setNextDocumentChoice(bool choice) {
    nextChoice_ = choice;
    nextChoiceSet_ = true;
}

void TimelapseRecorder::detachDocument() {
    if (!document_)
        return;
    // A pending idle wait was for the old document; left running, it would capture the new one out
    // of turn.
    waitingForIdle_ = false;
    idleTimer_.stop();
    clearMirror();
    if (!session_.folder.isEmpty()) {
        refreshSessionDocInfo(session_);
        session_.writeManifest();
    }
    rememberSession();
}

void TimelapseRecorder::storeSession() {
    if (session_.folder.isEmpty() || !document_)
        return;
    refreshSessionDocInfo(session_);
    rememberSession();
    if (folderCreated_)
        session_.writeManifest();
}

void TimelapseRecorder::renameSession(const QString& displayName) {
    if (!displayName.isEmpty())
        displayName_ = displayName;
    storeSession();
}

void TimelapseRecorder::rememberSession() {
    // Stores a copy under the document's pointer in place of the earlier one. A change to
    // recording_, session_ or folderCreated_ that is not followed by this call is lost when the
    // document is left and shown again, unless detachDocument stores it.
    if (document_)
        documents_.insert(document_, DocumentRecording{recording_, session_, folderCreated_});
}

void TimelapseRecorder::refreshSessionDocInfo(TimelapseSession& session) {
    if (!document_)
        return;
    session.docPath = documentPath(document_);
    // The file name gives the title, less its last suffix: "birds.v2.wip" becomes "birds.v2". An
    // unsaved document falls back to the display name.
    QString title = QFileInfo(session.docPath).completeBaseName();
    if (title.isEmpty() && !displayName_.isEmpty())
        title = QFileInfo(displayName_).completeBaseName();
    session.docTitle = title.isEmpty() ? QStringLiteral("Untitled") : title;
}

bool TimelapseRecorder::sessionClaimedElsewhere(const QString& folder) const {
    for (const TimelapseRecorder* recorder : liveRecorders()) {
        for (auto it = recorder->documents_.constBegin(); it != recorder->documents_.constEnd(); ++it)
            if (!(recorder == this && it.key() == document_) && sameSessionFolder(it->session.folder, folder))
                return true;
        // Another recorder's live session is checked besides its stored ones, which may lag behind
        // it.
        if (recorder != this && recorder->document_ && sameSessionFolder(recorder->session_.folder, folder))
            return true;
    }
    return false;
}

void TimelapseRecorder::replaceDocument(Document* from, Document* to) {
    if (!from || !to || from == to)
        return;
    // The mirror holds layers of the document being replaced, so the next capture has to build a
    // new one.
    if (from == mirrorDocument_)
        clearMirror();
    const auto known = documents_.constFind(from);
    if (known != documents_.constEnd()) {
        // A copy, because removing the entry invalidates the iterator it is read through.
        const DocumentRecording recording = *known;
        documents_.remove(from);
        documents_.insert(to, recording);
    }
    if (document_ == from) {
        waitingForIdle_ = false;
        idleTimer_.stop();
        document_ = to;
        changed_ = true;
        refreshSessionDocInfo(session_);
        // Overwrites the entry just moved with the live state, which now carries the new
        // document's path and title.
        rememberSession();
    }
    emit statusChanged();
}

void TimelapseRecorder::forgetDocument(Document* document) {
    // A document created later may get the same address; a mirrorDocument_ left behind would make
    // it look like the one already mirrored.
    if (document && document == mirrorDocument_)
        clearMirror();
    if (document && document == document_) {
        waitingForIdle_ = false;
        idleTimer_.stop();
        clearMirror();
        if (!session_.folder.isEmpty()) {
            // Reads the path through document_, so the document must still exist when this is
            // called; document_ is set to null only afterwards.
            refreshSessionDocInfo(session_);
            session_.writeManifest();
        }
        rememberSession();
        document_ = nullptr;
        session_ = TimelapseSession();
        recording_ = false;
        folderCreated_ = false;
        tickTimer_.stop();
    }
    // Applies to documents in the background as well. The pointer serves only as a key here and is
    // not followed.
    auto it = documents_.find(document);
    if (it != documents_.end()) {
        if (!it->session.folder.isEmpty())
            it->session.writeManifest();
        documents_.erase(it);
    }
    emit statusChanged();
}

void TimelapseRecorder::settleFrames() {
    // Blocks the main thread until a queued frame is done, so that the count taken from the folder
    // includes it. The stored copy is updated along with the live session.
    pool_.waitForDone();
    if (!session_.folder.isEmpty()) {
        session_.frames = session_.availableFrames();
        rememberSession();
    }
}

void TimelapseRecorder::stopWithProblem(const QString& message) {
    // recording_ is left alone, so the user's choice survives and resume can pick it up. The state
    // is complete before the signals go out, so a handler already sees the recorder stopped and
    // may call resume itself.
    stopped_ = true;
    waitingForIdle_ = false;
    idleTimer_.stop();
    clearMirror();
    problemText_ = message;
    tickTimer_.stop();
    emit problemDetected(message, true);
    emit statusChanged();
}

} // namespace vesk
