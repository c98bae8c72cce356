// Recovery copies of paintings that were never saved: written on every backup tick, guarded by
// lock files this process holds, deleted when the painting is saved or closed or the window
// closes, and offered back at the next start when a crash left them behind. GUI thread.
#include "ui/mainwindow/main_window.h"

#include "settings/app_settings.h"
#include "document/document.h"
#include "ui/dialogs/recovery_dialog.h"

#include <QDebug>
#include <QDir>
#include <QFile>

namespace vesk {

namespace {

constexpr int kPruneAfterDays = 7;
constexpr int kRecoveredStatusMs = 8000;

} // namespace

QString MainWindow::recoveryFolder() const {
    return recovery::recoveryFolder();
}

void MainWindow::maybeWriteUnsavedRecovery() {
    if (!AppSettings::instance().unsavedRecoveryEnabled())
        return;
    // A copy written now would lose what an open edit lifted; the tick that calls this has
    // postponed itself already, and its retry writes the copy.
    if (openEditsPending())
        return;
    storeViewState();
    const QString folder = recoveryFolder();
    for (int i = 0; i < documents_.count(); ++i) {
        const std::shared_ptr<Document> doc = documents_.at(i);
        if (!doc || !doc->modified || !doc->filePath.isEmpty() || !doc->textureUuid.isEmpty())
            continue;
        if (!QDir(folder).exists())
            QDir().mkpath(folder);
        if (doc->backupPath.isEmpty()) {
            const QString name =
                recovery::recoveryCopyName(documents_.titleFor(doc.get()), QDateTime::currentDateTime(), i);
            const QString path = QDir(folder).absoluteFilePath(name);
            doc->backupPath = path.toUtf8();
            lockRecoveryCopy(doc.get(), path);
        }
        const QString path = QString::fromUtf8(doc->backupPath);
        enqueueSave(doc, path, nullptr, [path](bool ok) {
            if (ok)
                qDebug().noquote() << "[Recovery] wrote unsaved doc to" << path;
            else
                qDebug().noquote() << "[Recovery] FAILED to write!" << path;
        });
    }
}

void MainWindow::lockRecoveryCopy(Document* document, const QString& path) {
    if (!document || path.isEmpty())
        return;
    auto lock = std::make_unique<QLockFile>(recovery::lockPathFor(path));
    lock->setStaleLockTime(0);
    // Not taking it is no reason to keep the copy from being written.
    lock->tryLock(0);
    recoveryLocks_[document] = std::move(lock);
}

bool MainWindow::hasRecoveryLock(const Document* document) const {
    const auto found = recoveryLocks_.find(document);
    return found != recoveryLocks_.end() && found->second->isLocked();
}

void MainWindow::discardRecoveryCopy(Document& document) {
    if (document.backupPath.isEmpty())
        return;
    QFile::remove(QString::fromUtf8(document.backupPath));
    document.backupPath.clear();
    recoveryLocks_.erase(&document);
}

bool MainWindow::isRecoveryLockFree(const QString& path) const {
    return recovery::isRecoveryLockFree(path);
}

QList<RecoveryEntry> MainWindow::listRecoverableCopies() const {
    return recovery::listRecoverableCopies(recoveryFolder());
}

void MainWindow::pruneRecoveryFolder() {
    recovery::pruneRecoveryFolder(recoveryFolder(), QDateTime::currentDateTime().addDays(-kPruneAfterDays));
}

bool MainWindow::recoverUnsavedDocuments() {
    if (recoveryOffered_ || !AppSettings::instance().unsavedRecoveryEnabled())
        return false;
    const QList<RecoveryEntry> entries = listRecoverableCopies();
    if (entries.isEmpty())
        return false;
    // Copies left unchecked are offered again at the next start, not a second time in this one.
    recoveryOffered_ = true;
    RecoveryDialog dialog(entries, this);
    if (recoveryPrompt_)
        recoveryPrompt_(dialog);
    else
        dialog.exec();
    switch (dialog.choice()) {
    case RecoveryChoice::DiscardAll:
        for (const RecoveryEntry& entry : entries)
            recovery::removeRecoveryCopy(entry.path);
        return false;
    case RecoveryChoice::NotNow:
        return false;
    case RecoveryChoice::Recover:
        break;
    }
    int recovered = 0;
    for (const RecoveryEntry& entry : dialog.checkedEntries())
        if (openRecoveryCopy(entry.path, entry.title))
            ++recovered;
    if (recovered == 0)
        return false;
    showStatus(
        recovered == 1
            ? QStringLiteral("Recovered 1 unsaved document - use Save As to keep it")
            : QStringLiteral("Recovered %1 unsaved documents - use Save As to keep them").arg(recovered),
        kRecoveredStatusMs);
    return true;
}

bool MainWindow::openRecoveryCopy(const QString& path, const QString& title) {
    const std::shared_ptr<Document> doc = readLayeredFile(path);
    if (!doc) {
        showMessageBox(
            QMessageBox::Warning, QStringLiteral("Recovery Failed"),
            QStringLiteral("Could not read the recovery copy:\n%1\n\nThe file is left in place in case "
                           "you want to try again")
                .arg(path));
        return false;
    }
    // The copy goes on serving as the painting's recovery copy; it stays untitled until saved.
    doc->filePath.clear();
    doc->modified = true;
    doc->backupPath = path.toUtf8();
    lockRecoveryCopy(doc.get(), path);
    addDocument(doc, title.isEmpty() ? QStringLiteral("Untitled") : title, true);
    return true;
}

} // namespace vesk
