/*
 * Turns a painting's name into a usable file name and finds a path in a folder that no existing
 * file has taken.
 */
#include "gallery/page_file_name.h"

#include <QDir>
#include <QFileInfo>

namespace vesk {

QString freePagePath(const QString& folder, const QString& baseName) {
    const QDir dir(folder);
    const QString first = dir.filePath(baseName + QStringLiteral(".wip"));
    if (!QFileInfo::exists(first))
        return first;
    // Numbering starts at 2 because the plain name counts as the first page: with "Fox.wip" and
    // "Fox_2.wip" present the result is "Fox_3.wip".
    for (int n = 2; n <= 999; ++n) {
        const QString candidate = dir.filePath(QStringLiteral("%1_%2.wip").arg(baseName).arg(n));
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
    return QString();
}

QString pageBaseName(const QString& name) {
    static const QString kRemoved = QStringLiteral("\\/:*?\"<>|");
    QString base;
    base.reserve(name.size());
    for (const QChar c : name)
        if (!kRemoved.contains(c))
            base.append(c);
    // Trimming comes last because a removal can expose a space at the end: "Sky /" becomes "Sky "
    // and then "Sky".
    return base.trimmed();
}

} // namespace vesk
