#pragma once

#include <QString>

namespace vesk::backup {

// Names and file operations of the numbered auto-backup copies and of auto-save. Paths use
// forward slashes. Main thread (they touch only the files named).

// The folder that holds a document's backup copies: "<complete base name>_backups" beside the
// document, or inside overrideFolder when that is not empty (used as given, relative or not).
// Empty for an empty document path.
QString backupFolderFor(const QString& documentPath, const QString& overrideFolder);
// "<complete base name>_backup_<NN>.wip" for copy number slot (two digits, zero-padded).
QString backupCopyName(const QString& documentPath, int slot);
// The copy number after last: 1, 2, .. maxCopies, 1, ..; the remainder is taken with the
// current maximum, so lowering it brings the next number back into range.
int nextBackupSlot(int last, int maxCopies);

// Replaces target with the bytes of source in one step: they are streamed into a temporary
// beside target, synced, and renamed over it. On any failure target stays as it was, byte for
// byte, and error (when given) says why.
bool replaceWithCopy(const QString& source, const QString& target, QString* error = nullptr);

} // namespace vesk::backup
