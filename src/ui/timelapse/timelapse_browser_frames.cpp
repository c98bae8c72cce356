// The frame side of the recordings browser: the preview of the frame under the slider, playback
// through the frames of the cut, and the cut controls that change the session's edits.
#include "settings/app_settings.h"
#include "ui/timelapse/timelapse_browser_dialog.h"
#include "ui/widgets/trim_slider.h"

#include <QCheckBox>
#include <QComboBox>
#include <QImageReader>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>

namespace vesk {

namespace {

// Frames are decoded no larger than this on their longer side: small while playing so that
// ticks keep up, larger for a still frame.
constexpr int kPlayingDecodeLimit = 700;
constexpr int kStillDecodeLimit = 1400;

} // namespace

// The selected list row is used directly as the index into sessions_, so the list and sessions_
// must keep the same order and length. With no selection the row is -1 and the result is null. The
// pointer refers to the element inside sessions_, so it must not be kept across a change to that
// list.
TimelapseSession* TimelapseBrowserDialog::currentSession() {
    const int row = list_->currentRow();
    return row >= 0 && row < sessions_.size() ? &sessions_[row] : nullptr;
}

const TimelapseSession* TimelapseBrowserDialog::currentSession() const {
    const int row = list_->currentRow();
    return row >= 0 && row < sessions_.size() ? &sessions_[row] : nullptr;
}

// The index comes from the stream name stored as the item's data, not from the item's position, so
// the box may list the streams in any order or leave some out. An empty box or an unknown name
// gives StreamNone.
int TimelapseBrowserDialog::currentStreamIndex() const {
    if (streamBox_->currentIndex() < 0)
        return StreamNone;
    const QString name = streamBox_->currentData().toString();
    for (int i = 0; i < kTimelapseStreamCount; ++i)
        if (name == timelapseStreamName(i))
            return i;
    return StreamNone;
}

bool TimelapseBrowserDialog::isMirrorDropped(int frame) const {
    const TimelapseSession* s = currentSession();
    return s && s->edits.isMirrorDropped(frame, currentStreamIndex(), s->mirroredFrames);
}

bool TimelapseBrowserDialog::isFrameExcluded(int frame) const {
    const TimelapseSession* s = currentSession();
    return s && s->edits.isExcluded(frame, currentStreamIndex(), s->mirroredFrames);
}

bool TimelapseBrowserDialog::isFrameIncluded(int frame) const {
    const TimelapseSession* s = currentSession();
    return s && s->edits.isInCut(frame, s->frames, currentStreamIndex(), s->mirroredFrames);
}

// Finds the first frame strictly after the given one that is in the cut, or -1 when none is left.
// The search never starts below the cut: with a cut of 10 to 20, after = 3 starts at 10, while
// after = 20 starts at 21, past the end, and gives -1.
int TimelapseBrowserDialog::nextIncludedFrame(int after) const {
    const TimelapseSession* s = currentSession();
    if (!s)
        return -1;
    const TimelapseEdits::CutRange cut = s->edits.cutRange(s->frames);
    for (int i = std::max(after + 1, cut.lo); i <= cut.hi; ++i)
        if (isFrameIncluded(i))
            return i;
    return -1;
}

int TimelapseBrowserDialog::lastIncludedFrame() const {
    const TimelapseSession* s = currentSession();
    if (!s)
        return -1;
    const TimelapseEdits::CutRange cut = s->edits.cutRange(s->frames);
    for (int i = cut.hi; i >= cut.lo; --i)
        if (isFrameIncluded(i))
            return i;
    return -1;
}

// Decodes and labels one frame without moving the slider. When nothing is selected or there is no
// stream to show, the previous picture and texts stay as they are.
void TimelapseBrowserDialog::showFrame(int frame) {
    const TimelapseSession* s = currentSession();
    if (!s || streamBox_->count() == 0)
        return;
    QImageReader reader(TimelapseSession::framePath(s->folder, frame, streamBox_->currentData().toString()));
    // The size has to be known before read(), because setScaledSize only affects a decode that has
    // not happened yet. If the size can't be told, read() is still tried unscaled, and its null
    // result leads to the message in the preview.
    const QSize size = reader.size();
    if (size.isValid()) {
        const int limit = playTimer_->isActive() ? kPlayingDecodeLimit : kStillDecodeLimit;
        // Only frames over the limit are scaled, so small ones are never enlarged. A 2800x1400
        // frame is decoded at 1400x700 when still and at 700x350 while playing.
        if (std::max(size.width(), size.height()) > limit)
            reader.setScaledSize(size.scaled(limit, limit, Qt::KeepAspectRatio));
    }
    frameImage_ = reader.read();
    if (frameImage_.isNull()) {
        preview_->setPixmap(QPixmap());
        preview_->setText(QStringLiteral("frame %1 could not be read").arg(frame));
    } else {
        rescalePreview();
    }

    // The order of the tests decides which mark wins: a frame that is both hidden and mirrored
    // reads HIDDEN. By the third test the hidden and mirror-dropped cases are gone, so a frame
    // still not in the cut is labelled as trimmed. The lower-case "mirrored" marks a frame that
    // stays in the cut.
    QString mark;
    if (s->edits.hidden.contains(frame))
        mark = QStringLiteral(" <b style='color:#e07a7a'>HIDDEN</b>");
    else if (isMirrorDropped(frame))
        mark = QStringLiteral(" <b style='color:#e07a7a'>MIRRORED</b>");
    else if (!isFrameIncluded(frame))
        mark = QStringLiteral(" <b style='color:#9a9a9f'>TRIMMED OFF</b>");
    else if (s->mirroredFrames.contains(frame))
        mark = QStringLiteral(" <b style='color:#6fa8b8'>mirrored</b>");
    // Frames are numbered from 0 in the code and from 1 on screen: frame 0 of 300 reads "frame 1
    // of 300".
    frameLine_->setText(
        QStringLiteral("frame <b style='color:#e0a458'>%1</b> of <b style='color:#cfcfd2'>%2</b>%3")
            .arg(QString::number(frame + 1), QString::number(s->frames), mark));
    hideFrameButton_->setText(s->edits.hidden.contains(frame) ? QStringLiteral("Show Frame")
                                                              : QStringLiteral("Hide Frame"));
}

// Scales from frameImage_ and not from the pixmap on show, so repeated resizing does not add up
// losses.
void TimelapseBrowserDialog::rescalePreview() {
    if (frameImage_.isNull() || !preview_)
        return;
    // The picture is kept 8 pixels smaller than the label in each direction. A label 15 pixels
    // wide leaves 7 and is skipped, keeping the pixmap it had.
    const QSize target = preview_->size() - QSize(8, 8);
    if (target.width() <= 7 || target.height() <= 7)
        return;
    preview_->setPixmap(
        QPixmap::fromImage(frameImage_.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

int TimelapseBrowserDialog::playbackInterval() const {
    // The inner max prevents a division by zero. The division drops the remainder, so 30 fps gives
    // 33 ms and 24 fps gives 41 ms, and the lower bound of 8 ms limits playback to 125 ticks a
    // second.
    return std::max(8, 1000 / std::max(1, AppSettings::instance().recordingOutputFps()));
}

bool TimelapseBrowserDialog::isPlaying() const {
    return playTimer_->isActive();
}

void TimelapseBrowserDialog::togglePlayback() {
    if (playTimer_->isActive()) {
        stopPlayback();
        return;
    }
    const TimelapseSession* s = currentSession();
    if (!s || s->frames <= 0 || streamBox_->count() == 0)
        return;
    const int start = std::clamp(s->edits.trimStart, 0, std::max(0, s->frames - 1));
    // The search looks strictly after its argument, so start - 1 makes the start frame itself a
    // candidate; a start of 0 passes -1. A negative result means every frame is cut away, and
    // playback does not begin.
    const int first = nextIncludedFrame(start - 1);
    if (first < 0)
        return;
    // At the end of the cut (or past it) playback starts over; anywhere else it goes on from there.
    if (nextIncludedFrame(slider_->value()) < 0)
        slider_->setValue(first);
    playTimer_->start(playbackInterval());
    playButton_->setText(QStringLiteral("Pause"));
}

// Each tick moves to the next frame in the cut, so hidden, dropped and trimmed frames take up no
// time. After the last one playback stops and does not loop.
void TimelapseBrowserDialog::advancePlayback() {
    if (!currentSession()) {
        stopPlayback();
        return;
    }
    const int next = nextIncludedFrame(slider_->value());
    if (next >= 0)
        slider_->setValue(next);
    else
        stopPlayback();
}

void TimelapseBrowserDialog::stopPlayback() {
    // Read before stop(), after which the timer no longer tells whether playback was running. The
    // redraw comes after stop() because showFrame picks its decode limit from the timer's state.
    const bool wasPlaying = playTimer_->isActive();
    playTimer_->stop();
    playButton_->setText(QStringLiteral("Play"));
    // The last frame played was decoded small; a still frame deserves the larger decode.
    if (wasPlaying)
        showFrame(slider_->value());
}

// Brings the cut controls in line with the session's edits without changing the edits. It has to
// run again after a change to them, as saveEdits does.
void TimelapseBrowserDialog::refreshEditControls() {
    const TimelapseSession* s = currentSession();
    const bool haveFrames = s && s->frames > 0;
    startHereButton_->setEnabled(haveFrames);
    endHereButton_->setEnabled(haveFrames);
    hideFrameButton_->setEnabled(haveFrames);

    if (!haveFrames) {
        resetButton_->setEnabled(false);
        summaryLabel_->clear();
        slider_->setMarks(0, -1, {}, {}, false);
        // Blocking the signals keeps a check state set from code from being taken for a click by
        // the user, which would change the edits.
        const QSignalBlocker blocker(hideMirroredBox_);
        hideMirroredBox_->setChecked(false);
        hideMirroredBox_->setEnabled(false);
        return;
    }

    const TimelapseEdits& edits = s->edits;
    const int stream = currentStreamIndex();
    const qsizetype mirrored = s->mirroredFrames.size();
    {
        const QSignalBlocker blocker(hideMirroredBox_);
        hideMirroredBox_->setChecked(edits.hideMirrored);
        hideMirroredBox_->setEnabled(mirrored > 0);
    }
    if (mirrored == 0)
        hideMirroredBox_->setToolTip(
            QStringLiteral("Nothing in this recording was painted with the view mirrored"));
    else if (stream == StreamCanvas)
        hideMirroredBox_->setToolTip(
            QStringLiteral(
                "Leave out the %1 frame(s) painted that had the view mirrored.\n\nThe full canvas stream "
                "you're previewing is the flattened painting, which mirroring\ndoesn't change.\nIt "
                "applies to the window and\ncanvas view videos, where view mirrors are saved as frames")
                .arg(mirrored));
    else
        hideMirroredBox_->setToolTip(
            QStringLiteral(
                "Leave out the %1 frame(s) painted with the view mirrored.\n\nThe full canvas video will "
                "still keep those frames as they won't be flipped in it.")
                .arg(mirrored));

    const TimelapseEdits::CutRange cut = edits.cutRange(s->frames);
    slider_->setMarks(cut.lo, cut.hi, edits.hidden, s->mirroredFrames, edits.hideMirrored && stream > 0);
    resetButton_->setEnabled(!edits.isDefault());
    hideFrameButton_->setText(edits.hidden.contains(slider_->value()) ? QStringLiteral("Show Frame")
                                                                      : QStringLiteral("Hide Frame"));

    if (edits.isDefault()) {
        summaryLabel_->setText(QStringLiteral("whole recording"));
        return;
    }
    QStringList parts;
    // Shown only when the trim removes something, and counted from 1: a cut of 10 to 59 in 100
    // frames reads "frames 11-60". With 5 frames hidden inside it and no mirrored ones dropped,
    // the line ends in "45 of 100 exported".
    if (cut.lo > 0 || cut.hi < s->frames - 1)
        parts.append(QStringLiteral("frames %1-%2").arg(cut.lo + 1).arg(cut.hi + 1));
    if (!edits.hidden.isEmpty())
        parts.append(QStringLiteral("%1 hidden").arg(edits.hidden.size()));
    if (edits.hideMirrored && mirrored > 0)
        parts.append(QStringLiteral("%1 mirrored %2")
                         .arg(QString::number(mirrored), stream == StreamWindow || stream == StreamView
                                                             ? QStringLiteral("dropped")
                                                             : QStringLiteral("kept here")));
    // Counted for the stream being previewed, since mirrored frames can be dropped from one stream
    // and kept in another.
    const qsizetype exported =
        TimelapseEdits::includedFrames(edits, s->frames, s->mirroredFrames, stream).size();
    parts.append(QStringLiteral("%1 of %2 exported").arg(exported).arg(s->frames));
    summaryLabel_->setText(parts.join(QStringLiteral("   -   ")));
}

// The callback gets the edits to change in place and the frame under the slider, and must return
// whether it changed anything: on false nothing is written or refreshed, so a change reported as
// false would stay in memory only.
void TimelapseBrowserDialog::editCut(const std::function<bool(TimelapseEdits&, int)>& change) {
    TimelapseSession* s = currentSession();
    if (!s || s->frames <= 0)
        return;
    if (change(s->edits, slider_->value()))
        saveEdits();
}

void TimelapseBrowserDialog::saveEdits() {
    const TimelapseSession* s = currentSession();
    if (!s)
        return;
    // A failed write keeps the edits for this showing; the next listing reads what is on disk.
    TimelapseEdits::write(s->folder, s->edits);
    refreshEditControls();
    showSessionDetails();
    // Cutting away the last remaining frame disables the export, and bringing one back enables it
    // again.
    exportButton_->setEnabled(s->keptFrameCount() > 0);
}

void TimelapseBrowserDialog::onHideMirroredToggled(bool on) {
    TimelapseSession* s = currentSession();
    if (!s)
        return;
    if (s->edits.setHideMirrored(on))
        saveEdits();
    // Checked after the edit, so it sees the new cut. If the slider's frame is not in it, the
    // slider goes to the last frame that is; this also happens when the box is switched off while
    // the slider stands on a hidden or trimmed frame. With every frame cut away the slider stays
    // put.
    if (!isFrameIncluded(slider_->value())) {
        const int last = lastIncludedFrame();
        if (last >= 0)
            slider_->setValue(last);
    }
}

} // namespace vesk
