/*
 * Checks that a recording can be exported and opens the progress window that does the work. The
 * checks run in order on a private copy of the session, and the first to fail shows a box and
 * returns false before any window exists.
 */
#include "ui/timelapse/timelapse_export_start.h"

#include "timelapse/ffmpeg_location.h"
#include "timelapse/timelapse_session.h"
#include "ui/timelapse/timelapse_export_progress_dialog.h"

#include <QMessageBox>

namespace vesk {

bool startTimelapseExport(const TimelapseSession& session, const QString& outputPath, int fps,
                          const QString& configuredFfmpeg, QWidget* parent) {
    const int usable = session.availableFrames();
    if (usable < 1) {
        QMessageBox::information(parent, QStringLiteral("Export Timelapse"),
                                 QStringLiteral("That recording has no usable images in it!"),
                                 QMessageBox::Ok);
        return false;
    }

    TimelapseSession copy = session;
    // The frame count is replaced by the number of usable images, so the check on kept frames and
    // the export work from that number and not from the listed one.
    copy.frames = usable;
    // The browser may have been open since the listing; the edits on disk are the ones that count.
    TimelapseEdits::read(copy.folder, copy.edits);
    if (copy.keptFrameCount() < 1) {
        QMessageBox::information(
            parent, QStringLiteral("Export Timelapse"),
            QStringLiteral("Every frame in this recording is trimmed/hidden, so the video "
                           "can't be made!\n\nUse \"Reset\" in the recordings browser to "
                           "bring them all back."),
            QMessageBox::Ok);
        return false;
    }

    // Only tests that ffmpeg can be found: the dialog is given the configured setting, not the
    // path resolved here.
    if (resolveFfmpegPath(configuredFfmpeg).isEmpty()) {
        QMessageBox::warning(
            parent, QStringLiteral("ffmpeg Not Found"),
            QStringLiteral("\"ffmpeg\" is needed to turn the frames into a video, and it could "
                           "not be found.\n\nSet its location in Timelapse > Timelapse "
                           "Preferences, or use Open Frames Folder to see the jpgs directly"),
            QMessageBox::Ok);
        return false;
    }

    auto* dialog = new TimelapseExportProgressDialog(copy, outputPath, fps, configuredFfmpeg, parent);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    return true;
}

} // namespace vesk
