/*
 * Finds the tab that already holds a file, comparing the path with each open document's until one
 * matches.
 */
#include "ui/mainwindow/open_file_lookup.h"

#include "document/document.h"
#include "ui/mainwindow/document_list.h"

#include <QDir>
#include <QFileInfo>

namespace vesk::openfiles {

namespace {

QString cleanAbsolute(const QFileInfo& info) {
    return QDir::cleanPath(info.absoluteFilePath());
}

} // namespace

bool isSameFile(const QString& a, const QString& b) {
    if (a.isEmpty() || b.isEmpty())
        return false;
    const QFileInfo first(a);
    const QFileInfo second(b);
    const QString firstCanonical = first.canonicalFilePath();
    const QString secondCanonical = second.canonicalFilePath();
    // The canonical path is empty for a file that does not exist, so it decides only when both
    // have one; otherwise "a/../b" still matches "b" through cleaning.
    if (!firstCanonical.isEmpty() && !secondCanonical.isEmpty())
        return firstCanonical == secondCanonical;
    return cleanAbsolute(first) == cleanAbsolute(second);
}

int indexOfOpenFile(const DocumentList& documents, const QString& path) {
    if (path.isEmpty())
        return -1;
    for (int i = 0; i < documents.count(); ++i) {
        const Document* doc = documents.docs[size_t(i)].get();
        // A document without a path can match nothing and is passed over.
        if (doc && !doc->filePath.isEmpty() && isSameFile(QString::fromUtf8(doc->filePath), path))
            return i;
    }
    return -1;
}

} // namespace vesk::openfiles
