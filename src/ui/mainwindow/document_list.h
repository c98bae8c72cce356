#pragma once

#include <QString>

#include <memory>
#include <unordered_map>
#include <vector>

namespace vesk {

class Document;

// The open documents in tab order with their display titles. Tab i of the document tab bar
// always shows docs[i]; the main window keeps the two in step. GUI thread only.
class DocumentList {
public:
    std::vector<std::shared_ptr<Document>> docs;
    // Display titles by document; only titles that were given are stored.
    std::unordered_map<const Document*, QString> titles;

    int count() const { return int(docs.size()); }
    bool empty() const { return docs.empty(); }
    // docs[index], or an empty pointer when the index is out of range.
    std::shared_ptr<Document> at(int index) const;
    // The index of the document, -1 when it is not open.
    int indexOf(const Document* document) const;

    // "Vesk Paint" for no document; the stored title; the file name of its path; "Untitled".
    QString titleFor(const Document* document) const;
};

} // namespace vesk
