/*
 * Connects the timelapse recorder to the main window and reports its state in the menu. The
 * recorder pulls what it needs through a source object that asks the window and canvas at the
 * moment of the call, while finished strokes and problems travel as signals. The status and resume
 * functions read the recorder's state afresh and accept that there may be no recorder.
 */
#include "canvas/canvas_widget.h"
#include "timelapse/timelapse_recorder.h"
#include "ui/mainwindow/main_window.h"

#include <QAction>
#include <QGuiApplication>
#include <QPointer>

namespace vesk {

namespace {

// What the recorder reads of this window and its canvas widget. Owned by the window next to
// the recorder; both are Qt children, so the window outlives neither.
class WindowRecordingSource : public QObject, public TimelapseSource {
public:
    WindowRecordingSource(MainWindow* window, CanvasWidget* canvas)
        : QObject(window), window_(window), canvas_(canvas) {}

    std::shared_ptr<Document> currentDocument() const override {
        return window_ ? window_->currentDocument() : nullptr;
    }
    bool strokeInProgress() const override { return canvas_ && canvas_->isStroking(); }
    // A pen counts wherever it is, but mouse buttons are global state, so they count only with the
    // cursor over the canvas; a press on a panel is not taken for painting.
    bool pointerPressed() const override {
        return canvas_ &&
               (canvas_->isPenDown() || (canvas_->underMouse() && QGuiApplication::mouseButtons() &
                                                                      (Qt::LeftButton | Qt::RightButton)));
    }
    bool panning() const override {
        return canvas_ && canvas_->underMouse() && (QGuiApplication::mouseButtons() & Qt::MiddleButton);
    }
    // A stroke keeps the recorder's own rule (waited for, then taken mid-stroke after a while).
    bool editsOpen() const override {
        return window_ && window_->openEditsPending() && !(canvas_ && canvas_->isStroking());
    }
    bool viewMirrored() const override { return canvas_ && canvas_->isMirrored(); }
    bool windowAlive() const override { return !window_.isNull(); }
    QImage grabWindow() override { return window_ ? window_->grab().toImage() : QImage(); }
    QImage grabView() override { return canvas_ ? canvas_->grabFramebuffer() : QImage(); }

private:
    // Both pointers become null when their object is destroyed, and the methods then answer false,
    // a null document or a null image.
    QPointer<MainWindow> window_;
    QPointer<CanvasWidget> canvas_;
};

} // namespace

void MainWindow::createRecorder() {
    // The canvas must exist by now, since the source holds it and the first connection is made on
    // it.
    auto* source = new WindowRecordingSource(this, canvas_);
    recorder_ = new TimelapseRecorder(source, this);
    connect(canvas_, &CanvasWidget::strokeCompleted, recorder_, &TimelapseRecorder::noteStrokeCompleted);
    connect(recorder_, &TimelapseRecorder::problemDetected, this, &MainWindow::onRecordingProblem);
}

namespace {

QString pluralS(int n) {
    return n == 1 ? QString() : QStringLiteral("s");
}

} // namespace

// The first matching state wins, so a stopped recorder shows its problem even if it has frames.
// Any of the four actions may be null and is then left out.
void MainWindow::recordingStatusText(QAction* status, QAction* resume, QAction* exportEntry,
                                     QAction* framesFolder) {
    const bool hasSession = recorder_ && !recorder_->session().folder.isEmpty();
    const int frames = recorder_ ? recorder_->session().frames : 0;
    QString text;
    if (!recorder_ || !current_) {
        text = QStringLiteral("(no document open)");
    } else if (recorder_->stopped()) {
        const QString problem = recorder_->problemText();
        // Only the first line fits the menu. Without a line break indexOf gives -1, and left(-1)
        // returns the whole text.
        text = QStringLiteral("Problem: ") + problem.left(problem.indexOf(QLatin1Char('\n')));
    } else if (recorder_->isCapturing()) {
        text = QStringLiteral("Recording - %1 frame%2").arg(frames).arg(pluralS(frames));
        const qint64 seconds = recorder_->secondsSinceLastCapture();
        // A negative value adds no "last ... ago" part.
        if (seconds >= 0)
            text += QStringLiteral(", last %1s ago").arg(seconds);
    } else if (hasSession) {
        text = QStringLiteral("Paused - %1 frame%2 kept").arg(frames).arg(pluralS(frames));
    } else {
        text = QStringLiteral("Not recording this piece");
    }
    if (status) {
        status->setText(text);
        status->setToolTip(hasSession ? recorder_->session().folder : QString());
    }
    if (resume)
        resume->setVisible(recorder_ && recorder_->stopped());
    // Export depends on the frames alone, so a paused session with frames can still be exported.
    if (exportEntry)
        exportEntry->setEnabled(frames > 0);
    if (framesFolder)
        framesFolder->setEnabled(hasSession);
}

void MainWindow::resumeRecording() {
    if (!recorder_)
        return;
    recorder_->resume();
    // Resuming can fail, so the message follows from whether the recorder is capturing afterwards.
    showStatus(recorder_->isCapturing()
                   ? QStringLiteral("Timelapse recording resumed")
                   : QStringLiteral("Timelapse could not resume - check Timelapse Preferences"),
               4000);
    refreshRecordingIndicator();
}

} // namespace vesk
