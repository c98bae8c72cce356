/*
 * Runs one export in a small window of its own: the constructor builds the widgets and starts the
 * job, whose signals then drive the bar, the texts and the final message box. The flag ended_
 * divides the window's life in two. Until onFinished sets it, a request to close only asks the job
 * to cancel; afterwards the same request really closes the window. When the dialog that is its
 * parent finishes first, the window moves to that dialog's own parent and carries on.
 */
#include "ui/timelapse/timelapse_export_progress_dialog.h"

#include "document/document_stats.h"
#include "timelapse/timelapse_export_job.h"
#include "timelapse/timelapse_time_left.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace vesk {

TimelapseExportProgressDialog::TimelapseExportProgressDialog(const TimelapseSession& session,
                                                             const QString& outputPath, int fps,
                                                             const QString& configuredFfmpeg, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Building Timelapse"));
    setWindowModality(Qt::NonModal);
    // The window is destroyed when it closes, so it must be created with new, and a pointer to it
    // must not be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags((windowFlags() & ~Qt::WindowContextHelpButtonHint) | Qt::CustomizeWindowHint);
    setMinimumWidth(460);

    auto* layout = new QVBoxLayout(this);
    statusLabel_ = new QLabel(QStringLiteral("Building timelapse video..."), this);
    statusLabel_->setObjectName(QStringLiteral("statusLabel"));
    layout->addWidget(statusLabel_);
    bar_ = new QProgressBar(this);
    bar_->setRange(0, 100);
    bar_->setValue(0);
    layout->addWidget(bar_);
    detailLabel_ = new QLabel(this);
    detailLabel_->setObjectName(QStringLiteral("detailLabel"));
    detailLabel_->setStyleSheet(QStringLiteral("color:#888; font-size:10px;"));
    detailLabel_->setWordWrap(true);
    layout->addWidget(detailLabel_);
    filesLabel_ = new QLabel(this);
    filesLabel_->setObjectName(QStringLiteral("filesLabel"));
    filesLabel_->setStyleSheet(QStringLiteral("color:#aaa; font-size:10px;"));
    filesLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    filesLabel_->hide();
    layout->addWidget(filesLabel_);
    cancelButton_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancelButton_->setObjectName(QStringLiteral("cancelButton"));
    // Without keyboard focus, a press of the space bar in this window can't trigger the cancel.
    cancelButton_->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(cancelButton_, 0, Qt::AlignRight);
    connect(cancelButton_, &QPushButton::clicked, this, &TimelapseExportProgressDialog::reject);

    job_ = new TimelapseExportJob(session, outputPath, fps, configuredFfmpeg, this);
    // Both signals are connected before start(), so one emitted from inside that call is not lost.
    // The clock is started first for the same reason: onProgress reads it.
    connect(job_, &TimelapseExportJob::progress, this, &TimelapseExportProgressDialog::onProgress);
    connect(job_, &TimelapseExportJob::finished, this, &TimelapseExportProgressDialog::onFinished);

    // Closing the recordings browser must neither hide nor end a running export.
    if (auto* parentDialog = qobject_cast<QDialog*>(parent))
        connect(parentDialog, &QDialog::finished, this,
                &TimelapseExportProgressDialog::onParentDialogFinished);

    clock_.start();
    job_->start();
    // A file name chosen as "harbour.mp4" becomes one video per stream: said before they exist.
    const QStringList planned = job_->plannedOutputs();
    if (!planned.isEmpty()) {
        QStringList names;
        for (const QString& path : planned)
            names << QFileInfo(path).fileName();
        // The folder and the names are filled in by a single arg() call, which does not search
        // inserted text for markers. A file name containing "%3" therefore comes out as it is.
        filesLabel_->setText(QStringLiteral("Writes %1 video(s) into %2:\n%3")
                                 .arg(planned.size())
                                 .arg(QDir::toNativeSeparators(QFileInfo(planned.first()).absolutePath()),
                                      names.join(QLatin1Char('\n'))));
        filesLabel_->show();
    }
}

void TimelapseExportProgressDialog::onParentDialogFinished() {
    if (ended_)
        return;
    auto* parentDialog = qobject_cast<QDialog*>(parentWidget());
    if (!parentDialog)
        return;
    // setParent needs the flags passed along, or the window would become an ordinary widget inside
    // its new parent. It also hides the window, hence the show() that follows. A null grandparent
    // is fine and leaves a window without a parent.
    setParent(parentDialog->parentWidget(), windowFlags());
    show();
    raise();
}

void TimelapseExportProgressDialog::onProgress(int percent, const QString& detail) {
    bar_->setValue(percent);
    detailLabel_->setText(timelapseTimeLeftText(percent, detail, elapsedMs()));
}

void TimelapseExportProgressDialog::onFinished(bool ok, const QStringList& written, const QString& error) {
    // Set before any box opens, because the box's event loop can deliver a close to this window,
    // and reject() and closeEvent() must then let it through instead of cancelling.
    ended_ = true;
    if (ok) {
        // Counts one for each successful export, however many videos it wrote.
        ++StatsStore::instance().demosExported;
        statusLabel_->setText(QStringLiteral("Timelapse done!"));
        bar_->setValue(100);
        // The work is over: the result takes this window's place instead of opening over it.
        hide();
        QMessageBox box(parentWidget());
        box.setIcon(QMessageBox::Information);
        box.setWindowTitle(QStringLiteral("Timelapse Exported"));
        box.setText(QStringLiteral("Wrote %1 video(s):").arg(written.size()));
        // Qt creates the informative label when this text is first set, so the lookup by its
        // internal name has to come afterwards. If the name is not found, the paths merely wrap.
        box.setInformativeText(written.join(QLatin1Char('\n')));
        // One path a line: the box widens to the longest rather than break each in two.
        if (auto* paths = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
            paths->setWordWrap(false);
        QPushButton* showButton = box.addButton(QStringLiteral("Show in Folder"), QMessageBox::ActionRole);
        box.addButton(QMessageBox::Close);
        // The box runs an event loop of its own, in which this window may be closed and deleted.
        QPointer<TimelapseExportProgressDialog> self(this);
        box.exec();
        if (!self)
            return;
        if (box.clickedButton() == showButton && !written.isEmpty())
            QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(written.first()).absolutePath()));
    } else if (!error.isEmpty()) {
        QPointer<TimelapseExportProgressDialog> self(this);
        QMessageBox::warning(parentWidget(), QStringLiteral("Export Failed"), error, QMessageBox::Ok);
        if (!self)
            return;
    }
    // Reached after success, failure and cancel alike, so the dialog's result code does not tell
    // them apart. A failure with an empty error text comes straight here without a box.
    QDialog::reject();
}

// Reached from the Cancel button, Escape and closeEvent. While the export runs it only requests
// the cancel, and the window stays until onFinished closes it; further calls in between do
// nothing.
void TimelapseExportProgressDialog::reject() {
    if (ended_) {
        QDialog::reject();
        return;
    }
    if (cancelling_)
        return;
    cancelling_ = true;
    cancelButton_->setEnabled(false);
    cancelButton_->setText(QStringLiteral("Cancelling..."));
    statusLabel_->setText(QStringLiteral("Cancelling..."));
    // Called last because the job may report its end from inside this call, running onFinished
    // before it returns.
    job_->cancel();
}

void TimelapseExportProgressDialog::closeEvent(QCloseEvent* event) {
    if (ended_) {
        QDialog::closeEvent(event);
        return;
    }
    event->ignore();
    reject();
    // The cancel reports the end at once, and onFinished closes the window from inside this
    // close, where Qt only hides it: the close must go through for the window to be deleted.
    if (ended_)
        event->accept();
}

} // namespace vesk
