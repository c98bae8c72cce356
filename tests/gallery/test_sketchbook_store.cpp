// The sketchbook store on real files: every operation, the file it writes, and what happens to
// a file that does not load or a save that fails.
#include "gallery/sketchbook_store.h"
#include "support/test_settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>
#include <sys/resource.h>

using namespace vesk;

namespace {

// A file that cannot be opened reads as empty, the same as an empty file, so a test comparing it
// with real content fails at the comparison and needs no check of its own.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// WriteOnly cuts an existing file to nothing first, so the bytes given here replace the old
// content whole. A short write counts as failure.
bool writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Bytes that do not parse, or that hold something other than an object, come back as an empty
// object. Lookups on it give defaults, which the callers' comparisons then reject.
QJsonObject readJson(const QString& path) {
    return QJsonDocument::fromJson(readAll(path)).object();
}

// Creates the file first because canonicalFilePath is empty for a path that does not exist. The
// canonical form matters: the tests compare it with the items a book holds, and the temporary
// folder may itself be reached through a symbolic link.
QString touch(const QString& path) {
    writeAll(path, "page");
    return QFileInfo(path).canonicalFilePath();
}

} // namespace

// Runs a SketchbookStore over a file in a temporary folder and checks three things against each
// other: what the calls return, what the store holds in memory and what a second store or plain
// JSON reading finds on disk. Deleting the store file halfway is the usual way to see whether a
// later call saved. QtTest calls init before each test function and each data row, so no row sees
// another's files.
class TestSketchbookStore : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { settings_ = std::make_unique<test::ScopedSettingsStore>(); }
    void init() {
        // Replacing the pointer deletes the folder of the test before, with its files. file_ is
        // only a path at this point; the store file appears with the first save.
        dir_ = std::make_unique<QTemporaryDir>();
        file_ = dir_->filePath("sketchbooks.json");
    }

    void firstBookWritesAFreshFile() {
        SketchbookStore store(file_);
        // Opening a store on a missing file gives an empty store and leaves the disk alone; the
        // first create writes.
        QVERIFY(store.books().empty());
        QVERIFY(!QFile::exists(file_));
        // A null name is accepted and replaced by the free default name, seen below as
        // "Sketchbook".
        const QString id = store.create(QString(), {});
        QCOMPARE(id.size(), 36);
        const QJsonObject top = readJson(file_);
        QCOMPARE(top.value("version").toInt(), 1);
        QVERIFY(top.value("order").isArray());
        QVERIFY(top.value("order").toArray().isEmpty());
        const QJsonArray books = top.value("sketchbooks").toArray();
        QCOMPARE(books.size(), 1);
        const QJsonObject book = books[0].toObject();
        QCOMPARE(book.value("id").toString(), id);
        QCOMPARE(book.value("name").toString(), QString("Sketchbook"));
        // The key is left out for a book that is not shelved; everyFieldSurvivesTheFile finds it
        // as true for one that is.
        QVERIFY(!book.contains("shelved"));
    }

    void defaultFileIsInTheLocalDataFolder() {
        const QString path = SketchbookStore::defaultFilePath();
        QVERIFY(path.endsWith("/sketchbooks.json"));
        // The folder must already exist when the path is handed out, as the file is to be written
        // straight into it.
        QVERIFY(QFileInfo(path).dir().exists());
        QCOMPARE(SketchbookStore().filePath(), path);
    }

    void uniqueNameSkipsTakenNamesInAnyCase() {
        SketchbookStore store(file_);
        store.create("Sketchbook", {});
        store.create("sketchbook 2", {});
        QCOMPARE(store.uniqueName(), QString("Sketchbook 3"));
        // A name of blanks counts as no name, so create falls back on uniqueName. "Sketchbook" is
        // taken, "sketchbook 2" blocks "Sketchbook 2" in spite of its case, and 3 is the first one
        // free.
        QCOMPARE(store.find(store.create("  ", {}))->name, QString("Sketchbook 3"));
    }

    void onePageForTwoFormsOfAPath_data() {
        QTest::addColumn<QString>("form");
        // %1 becomes the temporary folder. Each form leads to the same page.wip once the test has
        // made the link and the sub folder.
        QTest::newRow("dot") << "%1/./page.wip";
        QTest::newRow("double slash") << "%1//page.wip";
        QTest::newRow("symbolic link") << "%1/link.wip";
        QTest::newRow("dot dot") << "%1/sub/../page.wip";
    }
    void onePageForTwoFormsOfAPath() {
        QFETCH(QString, form);
        const QString page = touch(dir_->filePath("page.wip"));
        // The "dot dot" form passes through sub, so that folder has to exist for the path to lead
        // to the page.
        QDir(dir_->path()).mkdir("sub");
        QVERIFY(QFile::link(page, dir_->filePath("link.wip")));
        SketchbookStore store(file_);
        // The book is given the page twice, under its canonical path and under the other form, and
        // must keep one entry in the canonical form. Adding and looking up by the other form then
        // have to meet that same entry.
        const QString id = store.create("Book", {page, form.arg(dir_->path())});
        QCOMPARE(store.find(id)->items, QStringList{page});
        QVERIFY(!store.addPage(id, form.arg(dir_->path())));
        QCOMPARE(store.booksContaining(form.arg(dir_->path())), QStringList{id});
    }

    // Where the file system tells letter case apart, two such files are two pages.
    void filesDifferingInCaseAreTwoPages() {
        const QString upper = touch(dir_->filePath("A.wip"));
        const QString lower = touch(dir_->filePath("a.wip"));
        // Equal canonical paths mean that the second touch wrote over the first file, which leaves
        // no two pages to tell apart.
        if (QFileInfo(upper).canonicalFilePath() == QFileInfo(lower).canonicalFilePath())
            QSKIP("this file system folds letter case");
        SketchbookStore store(file_);
        const QString first = store.create("One", {upper});
        const QString second = store.create("Two", {});
        QVERIFY(store.addPage(first, lower));
        // The outer parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(store.find(first)->items, (QStringList{upper, lower}));
        QVERIFY(store.addPage(second, lower)); // exclusive: moves only the lower-case page
        QCOMPARE(store.find(first)->items, QStringList{upper});
        // The moved page counts once: upper in the first book and lower in the second make two.
        QCOMPARE(store.allPages().size(), 2);
    }

    void missingFilesKeepForwardSlashes() {
        QCOMPARE(SketchbookStore::normalisePath(QString()), QString());
        // A missing file has no canonical path, yet its own path must come back unchanged and not
        // empty; otherwise a book would lose track of pages whose files are away.
        QCOMPARE(SketchbookStore::normalisePath(dir_->filePath("gone.wip")), dir_->filePath("gone.wip"));
    }

    void exclusivePagesMoveAPage_data() {
        QTest::addColumn<bool>("exclusive");
        QTest::newRow("on") << true;
        QTest::newRow("off") << false;
    }
    void exclusivePagesMoveAPage() {
        QFETCH(bool, exclusive);
        const QString page = touch(dir_->filePath("p.wip"));
        SketchbookStore store(file_);
        // Set before any book exists, so that both rows start from the same empty store. With the
        // setting on, a page sits in one book at most; with it off, A and B both list it, in the
        // order of the books.
        store.setExclusivePages(exclusive);
        const QString a = store.create("A", {page});
        const QString b = store.create("B", {});
        QVERIFY(store.addPage(b, page));
        QCOMPARE(store.find(a)->items.contains(page), !exclusive);
        QCOMPARE(store.booksContaining(page), exclusive ? QStringList{b} : (QStringList{a, b}));
        // A new book takes its pages from the others the same way.
        const QString c = store.create("C", {page});
        QCOMPARE(store.find(b)->items.contains(page), !exclusive);
        QVERIFY(store.find(c)->items.contains(page));
    }

    void switchingExclusiveOnKeepsTheFirstBooksCopy() {
        const QString p = touch(dir_->filePath("p.wip"));
        const QString q = touch(dir_->filePath("q.wip"));
        SketchbookStore store(file_);
        // Off at first, so that A and B can both hold p.
        store.setExclusivePages(false);
        const QString a = store.create("A", {p});
        const QString b = store.create("B", {q, p});
        // Appended through the pointer from find, since addPage refuses a page that the book
        // already has. B now holds q, p, q.
        store.find(b)->items.append(q); // listed twice in one book
        // Books are gone through in order: A comes first and keeps p, so B drops p and its second
        // q, going from q, p, q to q.
        store.setExclusivePages(true);
        QCOMPARE(store.find(a)->items, QStringList{p});
        QCOMPARE(store.find(b)->items, QStringList{q});
        // A second store on the same file shows that the clean-up was saved and not only done in
        // memory.
        QCOMPARE(SketchbookStore(file_).find(b)->items, QStringList{q});
    }

    // The store file is deleted first: any save brings it back.
    void aRefusedChangeDoesNotWrite() {
        const QString page = touch(dir_->filePath("p.wip"));
        SketchbookStore store(file_);
        const QString id = store.create("A", {page});
        QVERIFY(QFile::remove(file_));
        // From here on, each call asks for what is already so or for something that is not there:
        // the same page in another form, an unknown book, a name equal once trimmed, a shelf state
        // already set, a page not in the book, a page replaced by itself.
        QVERIFY(!store.addPage(id, dir_->path() + "/./p.wip"));
        QVERIFY(!store.addPage("no-such-book", page));
        QVERIFY(!store.rename(id, " A "));
        QVERIFY(!store.setShelved(id, false));
        QVERIFY(!store.removePage(id, dir_->filePath("other.wip")));
        QVERIFY(!store.replacePage(id, page, page));
        // setOrder returns nothing to test and the order is empty already, so the missing file is
        // the only evidence here.
        store.setOrder({});
        QVERIFY(!QFile::exists(file_));
    }

    void movePageClampsTheIndex_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("100") << 100 << QStringList{"b", "c", "a"};
        QTest::newRow("-5 of the last") << -5 << QStringList{"c", "a", "b"};
        // The index is the place the page has afterwards: a moved to 1 gives b, a, c.
        QTest::newRow("1") << 1 << QStringList{"b", "a", "c"};
    }
    void movePageClampsTheIndex() {
        QFETCH(int, index);
        QFETCH(QStringList, expected);
        QStringList pages;
        for (const char* n : {"a", "b", "c"})
            pages << touch(dir_->filePath(QString("%1.wip").arg(n)));
        SketchbookStore store(file_);
        const QString id = store.create("A", pages);
        // The negative row moves the last page, because the first is already at 0, where the
        // clamped index points, and moving it there would be refused as no change.
        const QString moved = index < 0 ? pages[2] : pages[0];
        QVERIFY(store.movePage(id, moved, index));
        QStringList names;
        for (const QString& p : store.find(id)->items)
            names << QFileInfo(p).completeBaseName();
        QCOMPARE(names, expected);
        QVERIFY(!store.movePage(id, moved, index)); // already there
    }

    void moveBookUsesGaps() {
        SketchbookStore store(file_);
        QStringList ids;
        for (int i = 0; i < 4; ++i)
            ids << store.create(QString("B%1").arg(i), {});
        // The number names a gap between books, from 0 before the first to size() after the last.
        // Book 2 lies between gaps 2 and 3, so both leave it where it is.
        QVERIFY(!store.moveBook(ids[2], 3)); // the gap right after itself
        QVERIFY(!store.moveBook(ids[2], 2));
        // Gap 4, past the last of four books, gives B1, B2, B3, B0. The -4 below is clamped to gap
        // 0 and gives B3, B1, B2, B0.
        QVERIFY(store.moveBook(ids[0], int(store.books().size())));
        QCOMPARE(store.books().back().id, ids[0]);
        QVERIFY(store.moveBook(ids[3], -4));
        QCOMPARE(store.books().front().id, ids[3]);
        QVERIFY(!store.moveBook("missing", 0));
    }

    void everyFieldSurvivesTheFile() {
        const QString p = touch(dir_->filePath("p.wip"));
        const QString q = touch(dir_->filePath("q.wip"));
        const QString r = dir_->filePath("renamed.wip");
        QString id;
        {
            // This store is gone before the next one opens the file, so what is checked below can
            // only have come from disk.
            SketchbookStore store(file_);
            id = store.create(" Trip ", {p, q});
            QVERIFY(store.setShelved(id, true));
            QVERIFY(store.rename(id, "Trip 2"));
            // The file is renamed on disk before replacePage runs, so that the new path exists and
            // can be brought to its canonical form.
            QVERIFY(QFile::rename(q, r));
            QVERIFY(store.replacePage(id, q, r));
            // The second form of p and the null path are dropped, leaving q, p. q stays in the
            // order although its file has just been renamed away.
            store.setOrder({q, p, dir_->path() + "/./p.wip", QString()});
            QVERIFY(store.removeBook(store.create("Gone", {})));
        }
        SketchbookStore again(file_);
        QCOMPARE(int(again.books().size()), 1);
        const Sketchbook& book = again.books().front();
        QCOMPARE(book.id, id);
        QCOMPARE(book.name, QString("Trip 2"));
        QVERIFY(book.shelved);
        QCOMPARE(book.items, (QStringList{p, QFileInfo(r).canonicalFilePath()}));
        QCOMPARE(again.order(), (QStringList{q, p}));
        QVERIFY(readJson(file_).value("sketchbooks").toArray()[0].toObject().value("shelved").toBool());
    }

    void booksWithoutNameOrIdAreDropped() {
        // One case each: a book with an empty name, one with an empty id, an entry that is a
        // number. Only "b" survives, and its items, an empty string and a number, are dropped
        // along with the empty path in the order.
        QVERIFY(writeAll(file_, R"({"version":1,"order":[""],"sketchbooks":[
            {"id":"a","name":"","items":[]},{"id":"","name":"x"},{"id":"b","name":"Kept","items":["", 3]},7]})"));
        SketchbookStore store(file_);
        QCOMPARE(int(store.books().size()), 1);
        QCOMPARE(store.books().front().name, QString("Kept"));
        QVERIFY(store.books().front().items.isEmpty());
        QVERIFY(store.order().isEmpty());
    }

    void pruneMissingWritesOnlyWhenSomethingWent() {
        const QString p = touch(dir_->filePath("p.wip"));
        const QString q = touch(dir_->filePath("q.wip"));
        SketchbookStore store(file_);
        const QString id = store.create("A", {p, q});
        // With the file gone, the first pruneMissing must not bring it back, as both pages still
        // exist. Once p is deleted, the second one has something to drop and saves.
        QVERIFY(QFile::remove(file_));
        store.pruneMissing();
        QVERIFY(!QFile::exists(file_));
        QVERIFY(QFile::remove(p));
        store.pruneMissing();
        QCOMPARE(store.find(id)->items, QStringList{q});
        QCOMPARE(SketchbookStore(file_).find(id)->items, QStringList{q});
    }

    // A file past the size limit is not parsed (one log line) and is kept whole beside the next
    // save; one at the limit is an ordinary store.
    void sizeLimit_data() {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<bool>("read");
        QTest::newRow("at the limit") << SketchbookStore::kMaxFileBytes << true;
        QTest::newRow("one byte past the limit") << SketchbookStore::kMaxFileBytes + 1 << false;
    }
    void sizeLimit() {
        QFETCH(qint64, bytes);
        QFETCH(bool, read);
        QByteArray text = R"({"version":1,"order":[],"sketchbooks":[{"id":"a","name":"Kept","items":[]}]})";
        // Blanks after the closing brace are legal JSON, so the padding changes the size of the
        // file and nothing in its content.
        text.append(QByteArray(bytes - text.size(), ' '));
        QVERIFY(writeAll(file_, text));
        // Announced before the store is made, because the constructor does the reading. QtTest
        // also fails the row if the expected warning never comes.
        if (!read)
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression("sketchbooks.json is larger than 8 MiB; not read"));
        SketchbookStore store(file_);
        QCOMPARE(store.books().size(), size_t(read ? 1 : 0));
        QCOMPARE(readAll(file_).size(), text.size()); // nothing written on load
        // The first save is what moves an unread file aside; a file that was read is simply
        // replaced, with nothing left beside it.
        store.create("New", {});
        QCOMPARE(QFile::exists(file_ + ".unreadable-1"), !read);
        if (!read)
            QCOMPARE(readAll(file_ + ".unreadable-1"), text);
    }

    // A file that did not load is kept whole beside the new one.
    void unreadableFileIsKeptAside_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("truncated") << QByteArray(R"({"version":1,"sketchbooks":[{"id":"a","name":"Lost")");
        QTest::newRow("zeros") << QByteArray(512, '\0');
        // This one parses without error, but its top level is an array and the store needs an
        // object.
        QTest::newRow("top-level array") << QByteArray(R"([{"id":"a","name":"Lost"}])");
    }
    void unreadableFileIsKeptAside() {
        QFETCH(QByteArray, bytes);
        QVERIFY(writeAll(file_, bytes));
        SketchbookStore store(file_);
        QVERIFY(store.books().empty());
        store.create("New", {});
        QCOMPARE(readAll(file_ + ".unreadable-1"), bytes);
        // The new file holds only the new book; nothing is rescued from the damaged one.
        QCOMPARE(readJson(file_).value("sketchbooks").toArray().size(), 1);
        store.create("Newer", {});
        QCOMPARE(QDir(dir_->path()).entryList(QDir::Files).size(), 2); // set aside once
    }

    // A name of 245 bytes leaves room for the save's temporary (7 more) but not for the name
    // the file would be kept under (13 more), so it cannot be moved aside: the store then
    // leaves it alone for the rest of the run.
    void unreadableFileThatCannotMoveIsNeverOverwritten() {
        // 240 letters and ".json" make 245 bytes. With the usual limit of 255 for a file name, the
        // temporary at 252 fits and the kept name at 258 does not.
        const QString path = dir_->filePath(QString(240, 'x') + ".json");
        QVERIFY(writeAll(path, "{ damaged"));
        SketchbookStore store(path);
        store.create("New", {});
        // A second change, because the refusal to write has to outlast the first failed attempt. A
        // single file in the folder also shows that no temporary was left.
        store.create("Newer", {});
        QCOMPARE(readAll(path), QByteArray("{ damaged"));
        QCOMPARE(QDir(dir_->path()).entryList(QDir::Files).size(), 1);
    }

    void failedSaveLeavesThePreviousFile() {
        SketchbookStore store(file_);
        const QString id = store.create("A", {});
        const QByteArray before = readAll(file_);
        QStringList many;
        // These pages do not exist and need not. 400 names of at least 42 characters come to more
        // than 16,000 bytes, well past the limit of 4096 set below.
        for (int i = 0; i < 400; ++i)
            many << dir_->filePath(QString("a-long-page-name-that-fills-the-file-%1.wip").arg(i));
        rlimit old{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
        // By default this signal ends the process when a write crosses the limit. Ignored, the
        // write fails with an error, which is the case wanted here.
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit tight = old;
        // Only the soft limit is lowered. The hard one stays, so the old value can be put back
        // without privileges.
        tight.rlim_cur = 4096;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &tight), 0);
        const QString other = store.create("Big", many);
        // Put back before the checks, since a failing check returns from the function and would
        // leave the limit on for the tests that follow.
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, previous);
        QVERIFY(store.find(other)); // the change stays in memory
        QCOMPARE(readAll(file_), before);
        // The one name in the list also shows that the failed save removed its temporary file.
        QCOMPARE(QDir(dir_->path()).entryList(QDir::Files), QStringList{"sketchbooks.json"});
        QVERIFY(SketchbookStore(file_).find(id));
    }

private:
    std::unique_ptr<test::ScopedSettingsStore> settings_;
    std::unique_ptr<QTemporaryDir> dir_;
    QString file_;
};

// The store needs no windows, so this main creates a QCoreApplication and the test runs without a
// display.
QTEST_GUILESS_MAIN(TestSketchbookStore)
#include "test_sketchbook_store.moc"
