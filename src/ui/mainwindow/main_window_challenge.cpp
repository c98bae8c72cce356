// Challenge mode in the window: the status label, the time-up notice, the automatic export of
// the result and the unlock command. GUI thread only; everything reads the current document's
// record, so a painting whose time runs out in another tab is noticed once it is shown.
#include "ui/mainwindow/main_window.h"

#include "document/document.h"
#include "document/document_stats.h"
#include "io/image_exporter.h"
#include "ui/stats/challenge_dialogs.h"
#include "ui/stats/limited_mode_widget.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QStandardPaths>
#include <QStatusBar>

namespace vesk {

namespace {

const QString kRunningStyle = QStringLiteral("QLabel { color: #e8a93a; font-weight: bold; padding: 0 8px; }");
const QString kFrozenStyle = QStringLiteral("QLabel { color: #ff5060; font-weight: bold; padding: 0 8px; }");

QString twoDigits(int value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

QString challengeStatusText(const LimitedMode& mode, int64_t nowMs) {
    QStringList parts;
    if (mode.limitStrokes)
        parts << (mode.strokesUsedUp()
                      ? QStringLiteral("STROKES USED UP (%1)").arg(mode.strokeCap)
                      : QStringLiteral("%1/%2 strokes").arg(mode.strokesUsed).arg(mode.strokeCap));
    if (mode.limitTime) {
        if (mode.timerStartMs != 0) {
            const int left = mode.secondsLeft(nowMs);
            parts << QStringLiteral("%1:%2 left").arg(twoDigits(left / 60), twoDigits(left % 60));
        } else {
            parts
                << QStringLiteral("%1:00 (starts on 1st stroke)").arg(twoDigits(mode.timeLimitSeconds / 60));
        }
    }
    const std::pair<bool, const char*> tags[] = {
        {mode.blockUndoRedo, "no undo"},
        {mode.blockNewLayers, "no new layers"},
        {mode.blockColourSampler, "no sampler"},
        {mode.limitColours, "palette"},
        {mode.blockFlipView, "no flip"},
        {mode.blockPan, "no pan"},
        {mode.blockZoom, "no zoom"},
        {mode.blockBrushChange, "hard round"},
        {mode.blockBrushResize, "no resize"},
        {mode.blockFlowBelow100, "flow 100%"},
    };
    QStringList set;
    for (const auto& [on, tag] : tags)
        if (on)
            set << QString::fromLatin1(tag);
    if (!set.isEmpty())
        parts << QLatin1Char('[') + set.join(QStringLiteral(", ")) + QLatin1Char(']');
    return QStringLiteral("LIMITED: ") + parts.join(QStringLiteral(" - "));
}

// Two exports within one second would share a time stamp; the later one takes the first free
// numbered name instead of replacing the earlier painting's file.
QString freeExportPath(const QString& folder, const QString& stem) {
    const QDir dir(folder);
    QString path = dir.filePath(stem + QStringLiteral(".png"));
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = dir.filePath(QStringLiteral("%1_%2.png").arg(stem).arg(n));
    return path;
}

} // namespace

void MainWindow::refreshChallengeStatus() {
    if (!challengeLabel_)
        return;
    if (!current_ || !current_->limits.hasAnyRestriction()) {
        challengeLabel_->hide();
        return;
    }
    const int64_t now = challengeClockMs();
    const LimitedMode& mode = current_->limits;
    const bool timeUp = mode.isTimeUp(now);
    QString text = challengeStatusText(mode, now);
    if (timeUp)
        text.prepend(QStringLiteral("TIME UP - painting frozen. "));
    const QString& style = timeUp ? kFrozenStyle : kRunningStyle;
    // Restyling repolishes the label; once a second is often enough to avoid it.
    if (challengeLabel_->styleSheet() != style)
        challengeLabel_->setStyleSheet(style);
    if (challengeLabel_->text() != text) {
        challengeLabel_->setText(text);
        // Kept whole: the spacers beside it give way first.
        challengeLabel_->setMinimumWidth(challengeLabel_->sizeHint().width());
    }
    // A temporary message has the bar's left while it lasts, and the bar brings the label
    // back when it ends: shown now, the label would be drawn over the message.
    if (statusBar()->currentMessage().isEmpty())
        challengeLabel_->show();

    // A box opened under a held button takes the release, and the canvas would go on
    // stroking after it closed: the notice waits for the end of the stroke (whose report
    // refreshes at once), or for the next tick. The box runs a nested loop in which this
    // timer keeps firing: the flag goes up first so that those refreshes do not open a second
    // box.
    if (timeUp && !timeUpNoticeShown_ && !interactionActive()) {
        timeUpNoticeShown_ = true;
        // What is open when the time runs out is part of the result: committed now, before the
        // freeze, and never by a key pressed after it. (The commit refreshes this status, so the
        // flag is up first.)
        settleOpenEdits();
        showMessageBox(
            QMessageBox::Information, QStringLiteral("Time's up"),
            QStringLiteral("Your time limit has expired. The painting is now frozen - no further edits "
                           "are allowed.\n\nYou can still save, export, or unlock restrictions via "
                           "Edit > Unlock Restrictions."));
    }
    autoExportChallengeResult();
}

void MainWindow::autoExportChallengeResult() {
    if (!current_ || challengeExportDone_)
        return;
    const LimitedMode& mode = current_->limits;
    if (!mode.exportOnDone || !(mode.isTimeUp() || mode.strokesUsedUp()))
        return;
    // The stroke under way when the time ran out still lands: the file waits for it.
    if (interactionActive())
        return;
    QString folder = mode.exportDirectory;
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // A folder that cannot be made shows as the export's own failure below.
    QDir().mkpath(folder);
    const QString stem =
        QStringLiteral("limited_") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss"));
    const QString path = freeExportPath(folder, stem);
    const bool written = ImageExporter::exportPng(*current_, path.toStdString(), false);
    // One attempt per current document, failed or not: a failing folder is not retried
    // every second.
    challengeExportDone_ = true;
    showStatus((written ? QStringLiteral("Auto-exported: %1") : QStringLiteral("Auto-export FAILED to: %1"))
                   .arg(path),
               8000, QString());
}

void MainWindow::onUnlockRestrictions() {
    if (!current_ || !current_->limits.hasAnyRestriction())
        return;
    // The record goes back to the painting the dialogs were asked about.
    const std::shared_ptr<Document> doc = current_;
    {
        UnlockTaskDialog task(this);
        if (runDialog(task) != QDialog::Accepted)
            return;
    }
    LimitedModeEditDialog editor(doc->limits, this);
    if (runDialog(editor) != QDialog::Accepted)
        return;

    const LimitedMode& old = doc->limits;
    LimitedMode next = editor.widget()->toLimitedMode();
    next.strokesUsed = old.strokesUsed;
    if (next.limitColours && !old.palette.empty() && next.paletteCount == old.paletteCount)
        next.palette = old.palette;
    // A running clock keeps running: a longer limit gives time back, a shorter one can freeze
    // the painting at once.
    if (next.limitTime && old.timerStartMs != 0)
        next.timerStartMs = old.timerStartMs;
    doc->setLimitedMode(next);

    applyRestrictionsToBrushPanel();
    // The quick-mask entry follows the canvas's own report; nothing here changes it.
    refreshChallengeStatus();
}

} // namespace vesk
