/*
 * Loads the books and the page order from a JSON file, edits them in memory and writes the whole
 * file back after a change. A typical edit finds the book, normalises the path, returns false when
 * nothing would change, alters the list and calls save(). The page helpers compare with samePath
 * and leave normalising to their callers. load() tells the guard whether the existing file was
 * readable, and save() asks the guard before replacing it.
 */
#include "gallery/sketchbook_store.h"

#include "core/bounded_file_read.h"
#include "core/durable_save_file.h"
#include "core/path_key.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QUuid>

#include <algorithm>

namespace vesk {

namespace {

const char* const kLogTag = "[Sketchbooks]";

int indexOfPage(const QStringList& pages, const QString& path) {
    for (int i = 0; i < pages.size(); ++i)
        if (samePath(pages[i], path))
            return i;
    return -1;
}

// Removes every occurrence; true when any was there.
bool removePageFrom(QStringList& pages, const QString& path) {
    // The path must not refer to an element of pages itself: remove_if moves the entries about
    // while the comparison still reads it.
    const qsizetype before = pages.size();
    pages.erase(
        std::remove_if(pages.begin(), pages.end(), [&](const QString& p) { return samePath(p, path); }),
        pages.end());
    return pages.size() != before;
}

} // namespace

// The override has to be set before load(), which finds its file through filePath().
SketchbookStore::SketchbookStore(const QString& pathOverride) : pathOverride_(pathOverride) {
    load();
}

QString SketchbookStore::normalisePath(const QString& path) {
    if (path.isEmpty())
        return QString();
    // The disk decides the result: a link resolves to its target while the file exists, but once
    // the file is gone the spelling given is kept.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::fromNativeSeparators(path) : canonical;
}

QString SketchbookStore::defaultFilePath() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    // Both load() and save() come through here when there is no override, so the folder exists
    // before the first write.
    QDir().mkpath(folder);
    return folder + QStringLiteral("/sketchbooks.json");
}

QString SketchbookStore::filePath() const {
    return pathOverride_.isEmpty() ? defaultFilePath() : pathOverride_;
}

// The pointer leads into books_ and holds only until a book is added, removed or moved. Changes
// made through it are not saved until save() is called.
Sketchbook* SketchbookStore::find(const QString& bookId) {
    for (Sketchbook& book : books_)
        if (book.id == bookId)
            return &book;
    return nullptr;
}

const Sketchbook* SketchbookStore::find(const QString& bookId) const {
    // The cast is sound because the other overload only searches, and the result becomes const
    // again on return.
    return const_cast<SketchbookStore*>(this)->find(bookId);
}

QString SketchbookStore::uniqueName() const {
    const auto taken = [this](const QString& name) {
        return std::any_of(books_.begin(), books_.end(), [&](const Sketchbook& b) {
            return b.name.compare(name, Qt::CaseInsensitive) == 0;
        });
    };
    const QString base = QStringLiteral("Sketchbook");
    if (!taken(base))
        return base;
    // The plain name counts as the first, so numbers start at 2. With "sketchbook" and "Sketchbook
    // 2" in use the result is "Sketchbook 3".
    for (int n = 2; n <= 999; ++n) {
        const QString candidate = base + QLatin1Char(' ') + QString::number(n);
        if (!taken(candidate))
            return candidate;
    }
    return base;
}

QString SketchbookStore::create(const QString& name, const QStringList& pages) {
    Sketchbook book;
    book.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    book.name = name.trimmed();
    // Only an empty name is replaced by a unique one; a name that was given may match another
    // book's.
    if (book.name.isEmpty())
        book.name = uniqueName();
    for (const QString& page : pages) {
        const QString path = normalisePath(page);
        // Pages are compared after normalising, so two spellings of one existing file give one
        // entry, at the place of the first.
        if (!path.isEmpty() && indexOfPage(book.items, path) < 0)
            book.items.append(path);
    }
    // The new book is not in books_ yet, so this loop cannot strip the pages it has just been
    // given.
    if (exclusivePages_)
        for (Sketchbook& other : books_)
            for (const QString& path : book.items)
                removePageFrom(other.items, path);
    books_.push_back(book);
    save();
    // The id is returned whether or not the write succeeded, since the book exists in memory
    // either way.
    return book.id;
}

bool SketchbookStore::addPage(const QString& bookId, const QString& path) {
    Sketchbook* book = find(bookId);
    const QString page = normalisePath(path);
    if (!book || page.isEmpty() || indexOfPage(book->items, page) >= 0)
        return false;
    book->items.append(page);
    // The other books are changed before save(), so a single write records both the addition and
    // the removals.
    if (exclusivePages_)
        removeFromOtherBooks(bookId, page);
    save();
    return true;
}

void SketchbookStore::removeFromOtherBooks(const QString& bookId, const QString& path) {
    const QString page = normalisePath(path);
    for (Sketchbook& book : books_)
        if (book.id != bookId)
            removePageFrom(book.items, page);
}

bool SketchbookStore::removePage(const QString& bookId, const QString& path) {
    Sketchbook* book = find(bookId);
    // An unknown book and a page it does not hold both give false, without a write.
    if (!book || !removePageFrom(book->items, normalisePath(path)))
        return false;
    save();
    return true;
}

bool SketchbookStore::movePage(const QString& bookId, const QString& path, int index) {
    Sketchbook* book = find(bookId);
    if (!book)
        return false;
    const int from = indexOfPage(book->items, normalisePath(path));
    if (from < 0)
        return false;
    // The index is the page's final place, not a gap: moving a to 2 in a, b, c, d gives b, c, a,
    // d, and an index of 9 is clamped to 3. Having found a page, the list is not empty, so the
    // upper limit is at least 0.
    const int to = std::clamp(index, 0, int(book->items.size()) - 1);
    if (to == from)
        return false;
    book->items.move(from, to);
    save();
    return true;
}

bool SketchbookStore::replacePage(const QString& bookId, const QString& oldPath, const QString& newPath) {
    Sketchbook* book = find(bookId);
    if (!book)
        return false;
    // After a rename on disk the old file no longer resolves, so the old path is matched as the
    // caller spelled it, apart from its slashes. It should therefore be the path the book holds.
    const QString from = normalisePath(oldPath);
    const QString to = normalisePath(newPath);
    if (from.isEmpty() || to.isEmpty() || from == to)
        return false;
    const int at = indexOfPage(book->items, from);
    if (at < 0)
        return false;
    // The new path takes over the old one's place, so the page order is kept.
    book->items[at] = to;
    save();
    return true;
}

QStringList SketchbookStore::booksContaining(const QString& path) const {
    const QString page = normalisePath(path);
    QStringList ids;
    for (const Sketchbook& book : books_)
        if (indexOfPage(book.items, page) >= 0 && !ids.contains(book.id))
            ids.append(book.id);
    return ids;
}

// The keys are for lookups: a path has to go through pathKey before it is tested against this set.
QSet<QString> SketchbookStore::allPages() const {
    QSet<QString> keys;
    for (const Sketchbook& book : books_)
        for (const QString& page : book.items)
            keys.insert(pathKey(page));
    return keys;
}

bool SketchbookStore::rename(const QString& bookId, const QString& name) {
    Sketchbook* book = find(bookId);
    const QString trimmed = name.trimmed();
    // The comparison is exact, so a change of letter case alone counts as a rename.
    if (!book || trimmed.isEmpty() || trimmed == book->name)
        return false;
    book->name = trimmed;
    save();
    return true;
}

bool SketchbookStore::setShelved(const QString& bookId, bool shelved) {
    Sketchbook* book = find(bookId);
    if (!book || book->shelved == shelved)
        return false;
    book->shelved = shelved;
    save();
    return true;
}

bool SketchbookStore::moveBook(const QString& bookId, int index) {
    const auto it =
        std::find_if(books_.begin(), books_.end(), [&](const Sketchbook& b) { return b.id == bookId; });
    if (it == books_.end())
        return false;
    const int from = int(it - books_.begin());
    // The index names a gap, so the book count itself is allowed and means the end. In A, B, C, D,
    // moving A to gap 2 gives B, A, C, D: 2 drops to 1 once A is out. Gaps 0 and 1 both leave A
    // where it is.
    int to = std::clamp(index, 0, int(books_.size()));
    if (from < to)
        --to; // the book leaves its own place first
    if (to == from)
        return false;
    // The book is moved out first because erase() destroys the element and invalidates the
    // iterator.
    Sketchbook moved = std::move(*it);
    books_.erase(it);
    books_.insert(books_.begin() + to, std::move(moved));
    save();
    return true;
}

bool SketchbookStore::removeBook(const QString& bookId) {
    const auto it =
        std::find_if(books_.begin(), books_.end(), [&](const Sketchbook& b) { return b.id == bookId; });
    if (it == books_.end())
        return false;
    // Only the list of pages goes; the page files stay on disk and order_ keeps its paths.
    books_.erase(it);
    save();
    return true;
}

void SketchbookStore::setOrder(const QStringList& paths) {
    QStringList next;
    for (const QString& p : paths) {
        const QString path = normalisePath(p);
        if (!path.isEmpty() && indexOfPage(next, path) < 0)
            next.append(path);
    }
    // The comparison is made on the normalised list without duplicates, so handing over the same
    // arrangement in another spelling causes no write.
    if (next == order_)
        return;
    order_ = next;
    save();
}

void SketchbookStore::pruneMissing() {
    bool removed = false;
    for (Sketchbook& book : books_) {
        const qsizetype before = book.items.size();
        // Only the books are pruned; order_ may still name files that are gone.
        book.items.erase(
            std::remove_if(book.items.begin(), book.items.end(),
                           [](const QString& p) { return p.isEmpty() || !QFileInfo::exists(p); }),
            book.items.end());
        removed = removed || book.items.size() != before;
    }
    if (removed)
        save();
}

void SketchbookStore::setExclusivePages(bool on) {
    // The setting is not written to the file, so it has to be given again for each store. Turning
    // it off brings back no page dropped earlier.
    exclusivePages_ = on;
    if (!on)
        return;
    // The first book in shelf order keeps a shared page: with 1, 2 in the first and 2, 3 in the
    // second, the second is left with 3. A page repeated within one book is dropped in the same
    // way.
    QSet<QString> seen;
    bool dropped = false;
    for (Sketchbook& book : books_) {
        QStringList kept;
        for (const QString& page : book.items) {
            const QString key = pathKey(page);
            if (seen.contains(key)) {
                dropped = true;
                continue;
            }
            seen.insert(key);
            kept.append(page);
        }
        book.items = kept;
    }
    if (dropped)
        save();
}

void SketchbookStore::load() {
    // Both lists are emptied first, so a load that fails leaves an empty store, not the previous
    // contents.
    books_.clear();
    order_.clear();
    const QString path = filePath();
    QByteArray bytes;
    const BoundedRead read = readBoundedFile(path, kMaxFileBytes, bytes);
    if (read == BoundedRead::Missing) {
        // No file is the normal first start: there is nothing to keep aside, so saving may go
        // ahead.
        guard_.markReadable();
        return;
    }
    // A file that is there but will not open or parse, or is far larger than any store, is kept
    // for the user: the guard moves it aside before the first save would replace it.
    if (read == BoundedRead::TooLarge) {
        logOversizedFile(kLogTag, path, kMaxFileBytes);
        guard_.markUnreadable(path);
        return;
    }
    if (read != BoundedRead::Ok) {
        qWarning().noquote() << kLogTag << "Could not read" << path;
        guard_.markUnreadable(path);
        return;
    }
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(bytes, &error);
    bytes.clear();
    // Valid JSON is not enough: a top-level array, for example, is turned away as well, with no
    // parser message to log.
    if (error.error != QJsonParseError::NoError || !json.isObject()) {
        qWarning().noquote() << kLogTag << path << "is not a sketchbook file"
                             << (error.error != QJsonParseError::NoError ? error.errorString() : QString());
        guard_.markUnreadable(path);
        return;
    }
    guard_.markReadable();
    const QJsonObject top = json.object();
    // A missing or wrongly typed value reads as an empty array or string, so damaged parts are
    // passed over without failing the load.
    for (const QJsonValue& v : top.value(QStringLiteral("order")).toArray()) {
        const QString p = normalisePath(v.toString());
        if (!p.isEmpty())
            order_.append(p);
    }
    for (const QJsonValue& v : top.value(QStringLiteral("sketchbooks")).toArray()) {
        const QJsonObject o = v.toObject();
        Sketchbook book;
        book.id = o.value(QStringLiteral("id")).toString();
        book.name = o.value(QStringLiteral("name")).toString();
        book.shelved = o.value(QStringLiteral("shelved")).toBool(false);
        // Lookups need an id, and a book's name is never empty, so an entry lacking either is left
        // out.
        if (book.id.isEmpty() || book.name.isEmpty())
            continue;
        for (const QJsonValue& item : o.value(QStringLiteral("items")).toArray()) {
            const QString p = normalisePath(item.toString());
            // Repeated pages are kept here; setExclusivePages() removes them when the rule is on.
            if (!p.isEmpty())
                book.items.append(p);
        }
        books_.push_back(std::move(book));
    }
}

bool SketchbookStore::save() {
    QJsonArray books;
    for (const Sketchbook& book : books_) {
        QJsonObject o;
        o.insert(QStringLiteral("id"), book.id);
        o.insert(QStringLiteral("name"), book.name);
        o.insert(QStringLiteral("items"), QJsonArray::fromStringList(book.items));
        // The flag is written only when set; load() takes its absence as false.
        if (book.shelved)
            o.insert(QStringLiteral("shelved"), true);
        books.append(o);
    }
    QJsonObject top;
    // load() does not look at this number.
    top.insert(QStringLiteral("version"), 1);
    top.insert(QStringLiteral("order"), QJsonArray::fromStringList(order_));
    top.insert(QStringLiteral("sketchbooks"), books);

    const QString path = filePath();
    // The guard is asked before the file is touched. If it refuses, nothing is written, but the
    // change stays in memory and the next save() tries again with the whole state.
    if (!guard_.beforeWrite(kLogTag))
        return false;
    QString error;
    if (!saveFileDurably(path, QJsonDocument(top).toJson(QJsonDocument::Indented), &error)) {
        qWarning().noquote() << kLogTag << "Could not write" << path << "-" << error;
        return false;
    }
    return true;
}

} // namespace vesk
