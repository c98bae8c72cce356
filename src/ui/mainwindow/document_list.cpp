/*
 * Finds open documents by tab position or by address and picks their display names, without
 * changing the list.
 */
#include "ui/mainwindow/document_list.h"

#include "document/document.h"

#include <QFileInfo>

namespace vesk {

std::shared_ptr<Document> DocumentList::at(int index) const {
    if (index < 0 || index >= count())
        return nullptr;
    // The returned copy shares ownership, so the document stays alive even after it leaves docs.
    return docs[size_t(index)];
}

int DocumentList::indexOf(const Document* document) const {
    for (int i = 0; i < count(); ++i)
        if (docs[size_t(i)].get() == document)
            return i;
    return -1;
}

QString DocumentList::titleFor(const Document* document) const {
    if (!document)
        return QStringLiteral("Vesk Paint");
    // Matched by address alone; a stored title wins over the file name even when empty.
    const auto it = titles.find(document);
    if (it != titles.end())
        return it->second;
    if (!document->filePath.isEmpty())
        return QFileInfo(QString::fromUtf8(document->filePath)).fileName();
    return QStringLiteral("Untitled");
}

} // namespace vesk
