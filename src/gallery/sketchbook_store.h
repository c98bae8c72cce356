#pragma once

#include "core/unreadable_file_guard.h"
#include "gallery/sketchbook.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

namespace vesk {

// The user's sketchbooks and their arrangement of the gallery's page list, kept in
// "sketchbooks.json" and written after every change. It stores paths only: callers create,
// rename and delete the page files and then tell the store.
//
// Page paths enter normalised (normalisePath) and are compared with samePath, so two spellings
// of one file are one page, and two files whose names differ only in letter case stay two
// pages where the file system tells them apart. Operations that change something save at
// once; the bool results say whether anything changed, never whether the write succeeded.
// A file that existed but did not load is moved aside before the first save replaces it.
// Main thread only.
class SketchbookStore {
public:
    // Tens of thousands of pages with long paths stay under a few MiB; a larger file is refused
    // (one log line, kept aside like a damaged one) rather than parsed on the main thread.
    static constexpr qint64 kMaxFileBytes = qint64(8) << 20;

    // An empty override means defaultFilePath(). Loads the file.
    explicit SketchbookStore(const QString& pathOverride = QString());

    // The canonical path of an existing file, else the path with forward slashes; empty stays
    // empty.
    static QString normalisePath(const QString& path);
    // "sketchbooks.json" in the application's local data folder (created when missing).
    static QString defaultFilePath();
    QString filePath() const;

    Sketchbook* find(const QString& bookId);
    const Sketchbook* find(const QString& bookId) const;
    // "Sketchbook", else "Sketchbook 2" .. "Sketchbook 999", the first no book uses (letter
    // case ignored); "Sketchbook" again when all are taken.
    QString uniqueName() const;

    // A new book at the end of the shelf; returns its id.
    QString create(const QString& name, const QStringList& pages);
    bool addPage(const QString& bookId, const QString& path);
    // Drops the page from every book but bookId (every book for an empty id). Does not save.
    void removeFromOtherBooks(const QString& bookId, const QString& path);
    bool removePage(const QString& bookId, const QString& path);
    bool movePage(const QString& bookId, const QString& path, int index);
    bool replacePage(const QString& bookId, const QString& oldPath, const QString& newPath);
    QStringList booksContaining(const QString& path) const;
    // Every page of every book, as pathKey keys.
    QSet<QString> allPages() const;
    bool rename(const QString& bookId, const QString& name);
    bool setShelved(const QString& bookId, bool shelved);
    // index is a gap in the current shelf order (0 .. book count).
    bool moveBook(const QString& bookId, int index);
    bool removeBook(const QString& bookId);
    void setOrder(const QStringList& paths);
    void pruneMissing();
    void setExclusivePages(bool on);
    // Ready to be shown: the exclusive-pages rule applied, then the pages whose files are gone
    // dropped. Once per store, by whoever owns it.
    void prepare(bool exclusivePages) {
        setExclusivePages(exclusivePages);
        pruneMissing();
    }
    bool exclusivePages() const { return exclusivePages_; }

    // Shelf order.
    const std::vector<Sketchbook>& books() const { return books_; }
    // The user's arrangement of the gallery page list: normalised paths.
    const QStringList& order() const { return order_; }

    // Re-reads the file (the constructor's load).
    void load();
    // Writes the file now; false when it was not written (nothing is reported otherwise).
    bool save();

private:
    QString pathOverride_;
    std::vector<Sketchbook> books_;
    QStringList order_;
    bool exclusivePages_ = true;
    UnreadableFileGuard guard_;
};

} // namespace vesk
