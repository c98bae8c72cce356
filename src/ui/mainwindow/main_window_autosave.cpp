// The backup tick: numbered backup copies of the paintings owed one, auto-save over their own files,
// recovery copies of never-saved paintings and the reminder about unsaved changes. A tick never
// interrupts the painter: it waits five seconds whenever the painting is in mid-change.
// Everything here runs on the GUI thread; the copies are written by the save queue's thread.
#include "ui/mainwindow/main_window.h"

#include "settings/app_settings.h"
#include "canvas/canvas_widget.h"
#include "document/document.h"
#include "io/backup_copies.h"
#include "io/document_io.h"
#include "io/document_paths.h"
#include "ui/mainwindow/shortcut_registry.h"
#include "ui/overlays/overlay_toast.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>

namespace vesk {

namespace {

constexpr int kRetryMs = 5000;
constexpr int kToastMs = 4500;

} // namespace

// What a backup completion needs of its tick.
struct MainWindow::BackupJob {
    std::shared_ptr<Document> document;
    QString backupPath;
    QString backupName;
    bool autoSave = false;
    // The tick's snapshot found the document modified and took the mark off, so that an edit
    // made while the copy is written puts it back: only a document nothing changed since the
    // snapshot becomes clean by the copy.
    std::shared_ptr<bool> markTaken = std::make_shared<bool>(false);
};

void MainWindow::startBackupTimer() {
    backupTimer_->setInterval(AppSettings::instance().backupIntervalMinutes() * 60000);
    if (backupTimerWanted())
        backupTimer_->start();
    else
        backupTimer_->stop();
}

// A tick waits while the painting may not be what it will be a moment later: a pointer
// interaction, a save job, a modal dialog (editors preview live in the layer while they are
// open), a long operation (a resample has resized the canvases before the stack reports it)
// or an open edit holding lifted or pending pixels.
bool MainWindow::tickMustWait() const {
    if (canvas_ && interactionActive())
        return true;
    if (saveQueue_ && saveQueue_->isRunning())
        return true;
    if (QApplication::activeModalWidget())
        return true;
    if (longOperationRunning())
        return true;
    // A session has lifted pixels out of their layer or holds a result not in it yet: written
    // now, the file and the backup would lose them.
    if (liquifyProbe_ && liquifyProbe_())
        return true;
    return openEditsPending();
}

QString MainWindow::backupFolder() const {
    return current_ ? backupFolderOf(*current_) : QString();
}

QString MainWindow::backupFolderOf(const Document& document) const {
    if (document.filePath.isEmpty())
        return QString();
    return backup::backupFolderFor(QString::fromUtf8(document.filePath),
                                   AppSettings::instance().backupDirectoryOverride());
}

bool MainWindow::backupPending(const Document* document) const {
    if (!document)
        return false;
    return std::any_of(backupPending_.begin(), backupPending_.end(),
                       [document](const std::weak_ptr<Document>& p) { return p.lock().get() == document; });
}

void MainWindow::setBackupPending(const std::shared_ptr<Document>& document, bool pending) {
    // Closed documents go as well: the list holds only what is still open.
    std::erase_if(backupPending_, [&document](const std::weak_ptr<Document>& p) {
        const std::shared_ptr<Document> held = p.lock();
        return !held || held == document;
    });
    if (pending && document)
        backupPending_.push_back(document);
}

bool MainWindow::backupDue(const std::shared_ptr<Document>& document) const {
    if (!document || document->filePath.isEmpty())
        return false;
    return backupPending(document.get()) || (document == current_ && document->modified);
}

void MainWindow::performAutoBackup() {
    if (!current_)
        return;
    if (tickMustWait()) {
        // What this tick would have copied is owed its copy, even if it is clean by the retry.
        for (const std::shared_ptr<Document>& doc : documents_.docs)
            if (backupDue(doc))
                setBackupPending(doc, true);
        if (!backupRetryTimer_) {
            backupRetryTimer_ = new QTimer(this);
            backupRetryTimer_->setSingleShot(true);
            connect(backupRetryTimer_, &QTimer::timeout, this, &MainWindow::performAutoBackup);
        }
        backupRetryTimer_->start(kRetryMs);
        return;
    }
    // This tick does what a postponed one left to its retry; the retry would only copy again.
    if (backupRetryTimer_)
        backupRetryTimer_->stop();
    bool currentCopied = false;
    if (AppSettings::instance().autoBackupEnabled()) {
        // The current painting first, then every other one that its own changes or saves left
        // owed a copy. A painting only opened is never copied: its folder may not even be ours
        // to write in.
        std::vector<std::shared_ptr<Document>> due;
        if (backupDue(current_))
            due.push_back(current_);
        for (const std::shared_ptr<Document>& doc : documents_.docs)
            if (doc != current_ && backupDue(doc))
                due.push_back(doc);
        for (const std::shared_ptr<Document>& doc : due)
            queueBackupOf(doc);
        currentCopied = !due.empty() && due.front() == current_;
    }
    maybeWriteUnsavedRecovery();
    // The reminder waits for the current painting's copy, whose completion decides it.
    if (!currentCopied)
        showSaveReminder(false);
}

void MainWindow::queueBackupOf(const std::shared_ptr<Document>& doc) {
    const AppSettings& settings = AppSettings::instance();
    const QString folder = backupFolderOf(*doc);
    if (!QDir(folder).exists())
        QDir().mkpath(folder);
    backupSlot_ = backup::nextBackupSlot(backupSlot_, settings.maxBackupCopies());
    const QString documentPath = QString::fromUtf8(doc->filePath);
    BackupJob job;
    job.document = doc;
    job.backupName = backup::backupCopyName(documentPath, backupSlot_);
    job.backupPath = QDir(folder).absoluteFilePath(job.backupName);
    if (doc == current_)
        storeViewState();
    job.autoSave = settings.autoSaveEnabled();

    std::function<void()> onSnapshot;
    if (job.autoSave && !isPsdPath(documentPath))
        onSnapshot = [document = job.document, taken = job.markTaken] {
            *taken = document->modified;
            document->modified = false;
        };
    enqueueSave(doc, job.backupPath, std::move(onSnapshot),
                [this, job](bool ok) { onAutoBackupFinished(job, ok); });
}

void MainWindow::onAutoBackupFinished(const BackupJob& job, bool ok) {
    if (ok) {
        setBackupPending(job.document, false);
        qDebug().noquote() << "[AutoBackup] Saved to" << job.backupPath;
        if (toast_)
            toast_->showMessage(QStringLiteral("Backed up ") + job.backupName, kToastMs);
    } else {
        qDebug().noquote() << "[AutoBackup] FAILED to save" << job.backupPath;
    }
    const bool autoSaved = job.autoSave && autoSaveMainDocument(job.document, job.backupPath, ok);
    // Whatever was not written stays unsaved: the mark the snapshot took comes back.
    if (*job.markTaken && !autoSaved)
        job.document->modified = true;
    *job.markTaken = false;
    updateWindowTitle();
    if (job.document == current_)
        showSaveReminder(autoSaved);
}

bool MainWindow::autoSaveMainDocument(const std::shared_ptr<Document>& document, const QString& backupPath,
                                      bool backupOk) {
    if (!document)
        return false;
    storeViewState();
    const QString path = QString::fromUtf8(document->filePath);
    // The PSD reader drops what it cannot read and the writer leaves out adjustment layers:
    // writing over the user's PSD unasked would lose part of it. Backups and the reminder
    // cover these documents.
    if (path.isEmpty() || isPsdPath(path))
        return false;
    bool written = false;
    // Nothing changed the document since the copy's snapshot when its mark is still off.
    bool clean = false;
    if (backupOk) {
        QString why;
        written = backup::replaceWithCopy(backupPath, path, &why);
        if (written)
            clean = !document->modified;
        else
            qDebug().noquote() << "[AutoSave] backup copy failed, re-serialising:" << why;
    }
    if (!written) {
        // The direct save reads the painting as it is now, not as the tick found it: an edit
        // opened meanwhile would be written without what it lifted. The next tick copies it.
        if (document == current_ && openEditsPending())
            return false;
        written = DocumentIO::saveWip(*document, path.toUtf8().toStdString(), filterProviderFor(*document));
        clean = written;
    }
    if (!written)
        return false;
    if (clean)
        document->modified = false;
    const int index = documents_.indexOf(document.get());
    if (index >= 0) {
        documents_.titles[document.get()] = QFileInfo(path).fileName();
        updateTabText(index);
    }
    updateWindowTitle();
    qDebug().noquote() << "[AutoSave] Saved main document";
    if (toast_)
        toast_->showMessage(QStringLiteral("Autosaved ") + QFileInfo(path).fileName(), kToastMs);
    return true;
}

void MainWindow::showSaveReminder(bool autoSaved) {
    if (autoSaved || !AppSettings::instance().saveReminderEnabled() || !current_ || !current_->modified ||
        !toast_)
        return;
    const QKeySequence key = ShortcutRegistry::instance().keyFor(QStringLiteral("file.save"));
    const QString text = key.isEmpty() ? QStringLiteral("Unsaved changes - remember to save!")
                                       : QStringLiteral("Unsaved changes - press %1 to save")
                                             .arg(key.toString(QKeySequence::NativeText));
    toast_->showMessage(text, kToastMs);
}

} // namespace vesk
