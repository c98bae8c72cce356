#include "io/backup_copies.h"

#include "core/durable_save_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <vector>

namespace vesk::backup {

namespace {

// Large enough to keep the disk busy, small enough that a painting of gigabytes never sits
// in memory whole.
constexpr qint64 kCopyChunk = 4 << 20;

} // namespace

QString backupFolderFor(const QString& documentPath, const QString& overrideFolder) {
    if (documentPath.isEmpty())
        return QString();
    const QFileInfo info(documentPath);
    const QString folderName = info.completeBaseName() + QStringLiteral("_backups");
    if (!overrideFolder.isEmpty())
        return QDir(overrideFolder).filePath(folderName);
    return info.absolutePath() + QLatin1Char('/') + folderName;
}

QString backupCopyName(const QString& documentPath, int slot) {
    return QStringLiteral("%1_backup_%2.wip")
        .arg(QFileInfo(documentPath).completeBaseName())
        .arg(slot, 2, 10, QLatin1Char('0'));
}

int nextBackupSlot(int last, int maxCopies) {
    if (maxCopies < 1)
        maxCopies = 1;
    if (last < 0)
        last = 0;
    return (last % maxCopies) + 1;
}

bool replaceWithCopy(const QString& source, const QString& target, QString* error) {
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read %1: %2").arg(source, in.errorString()));
    DurableSaveFile out(target);
    if (!out.open())
        return fail(out.errorString());
    std::vector<char> buffer(size_t(std::min(kCopyChunk, std::max<qint64>(in.size(), 1))));
    for (;;) {
        const qint64 got = in.read(buffer.data(), qint64(buffer.size()));
        if (got < 0)
            return fail(QStringLiteral("cannot read %1: %2").arg(source, in.errorString()));
        if (got == 0)
            break;
        if (!out.write(buffer.data(), size_t(got)))
            return fail(out.errorString());
    }
    if (!out.commit())
        return fail(out.errorString());
    return true;
}

} // namespace vesk::backup
