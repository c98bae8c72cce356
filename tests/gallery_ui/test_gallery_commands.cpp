// The gallery's commands and context menus on a real view over a scratch store and real files
// in a temporary folder, offscreen; every dialog is answered by the test through its real
// widgets (QApplication::activeModalWidget), the folder prompt through the view's hook and the
// file manager through a URL handler of the test. The trash is in a temporary home.
#include "settings/app_settings.h"
#include "gallery/gallery_index.h"
#include "gallery/gallery_test_files.h"
#include "gallery/sketchbook_store.h"
#include "support/test_settings.h"
#include "support/while_modal_open.h"
#include "ui/gallery/gallery_model.h"
#include "ui/gallery/gallery_view.h"
#include "ui/gallery/shelf_view.h"

#include <QAbstractButton>
#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QInputDialog>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <memory>

using namespace vesk;
using namespace vesk::test;

// Receives the URLs the gallery hands to the desktop.
class UrlCatcher : public QObject {
    Q_OBJECT

public:
    // Kept in order of arrival, so a test can check both how many came and which.
    QList<QUrl> urls;

public slots:
    // Has to be a slot taking one QUrl: QDesktopServices finds the handler by the method name it
    // is given as text.
    void open(const QUrl& url) { urls << url; }
};

namespace {

// What a dialog showed, and the answer given.
struct Shown {
    // Stays false, with the texts empty, when the command opened no such dialog; that is how a
    // test proves that nothing was asked.
    bool seen = false;
    QString title;
    QString text;
    QString proposal;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

// Runs command; the text dialog it opens gets the answer (accepted), or is cancelled for a
// null answer.
Shown answerText(const std::function<void()>& command, const QString& answer) {
    Shown shown;
    shown.seen = whileModalOpen<QInputDialog>(command, [&](QInputDialog& dialog) {
        // Read before the dialog is answered: setTextValue would overwrite the proposal with the
        // answer.
        shown.title = dialog.windowTitle();
        shown.text = dialog.labelText();
        shown.proposal = dialog.textValue();
        // Null and empty differ here. QString() cancels, while an empty but non-null string would
        // be typed in and accepted.
        if (answer.isNull()) {
            dialog.reject();
            return;
        }
        dialog.setTextValue(answer);
        dialog.accept();
    });
    return shown;
}

// Runs command; the message box it opens gets the button clicked.
Shown answerBox(const std::function<void()>& command, QMessageBox::StandardButton button) {
    Shown shown;
    shown.seen = whileModalOpen<QMessageBox>(command, [&](QMessageBox& box) {
        shown.title = box.windowTitle();
        shown.text = box.text();
        // A box without a default button gives NoButton, the same as a box that never opened; seen
        // tells the two apart.
        shown.defaultButton = box.standardButton(box.defaultButton());
        // If the box lacks the wanted button it is rejected, so that its event loop ends and the
        // test goes on to fail at its own checks instead of hanging.
        if (QAbstractButton* b = box.button(button))
            b->click();
        else
            box.reject();
    });
    return shown;
}

// Matches the whole text, so a counted entry must be asked for as "Open (3)". It looks at this
// menu only, not at submenus, and gives null when there is no match, which some tests use to show
// that an entry is present.
QAction* entry(const QMenu* menu, const QString& text) {
    for (QAction* action : menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

// Separators show as "-", so one comparison covers the entries, their order and their grouping.
QStringList texts(const QMenu* menu) {
    QStringList out;
    for (const QAction* action : menu->actions())
        out << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return out;
}

} // namespace

// Each test creates files with file(), puts a GalleryView over them with makeView() and then calls
// a command directly, triggers a menu entry or sends a key. Commands that open a dialog run inside
// answerText or answerBox, because a modal dialog blocks its caller until it is answered. The
// outcome is read from the places that must agree: the disk, the store, the list of added files,
// the index and the signals.
class TestGalleryCommands : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { settings_ = std::make_unique<ScopedSettingsStore>(); }
    void init() {
        // The application settings outlive a single test, and foldersMenu stores ignored files and
        // watched folders in them. Clearing them here keeps those from hiding or adding files in
        // the next test.
        AppSettings::instance().settings.clear();
        dir_ = std::make_unique<QTemporaryDir>();
    }
    void cleanup() {
        // The view goes before the folder, since its store file and its pages lie inside that
        // folder.
        view_.reset();
        dir_.reset();
    }

    void renameFile_data();
    void renameFile();
    void duplicateFiles_data();
    void duplicateFiles();
    void aDuplicateInTheOpenBookFollowsItsPage();
    void deleteFiles_data();
    void deleteFiles();
    void pageMenuTargets();
    void pageMenuBooksAndIgnoring();
    void bookCommands();
    void foldersMenu();
    void revealHandsOverTheFolder();
    void keysReachTheCommands();

private:
    // Makes a page in the temporary folder: real painting data for .wip, plain bytes for other
    // names. The modification time is set back by minutesAgo, which gives files made within the
    // same moment distinct ages. A failure returns a null path. The result is canonical, the form
    // that the model, the store and the index are asked for below.
    QString file(const QString& name, int minutesAgo = 0) {
        const QString path = dir_->filePath(name);
        const bool written = name.endsWith(".wip") ? writeWip(path) : writeFile(path, "bytes");
        if (!written || !setModified(path, QDateTime::currentDateTime().addSecs(-60 * minutesAgo)))
            return QString();
        return QFileInfo(path).canonicalFilePath();
    }
    // The store file lies in the temporary folder, and the view has no parent, so view_ alone owns
    // it. The recent files are set before the rescan, which is what brings them into the index.
    // The view is shown because the tests ask it for the positions of cells.
    GalleryView& makeView(const QStringList& recent) {
        view_ = std::make_unique<GalleryView>(nullptr, dir_->filePath("sketchbooks.json"));
        view_->resize(1000, 700);
        view_->setRecentFiles(recent);
        view_->rescan();
        view_->show();
        // A failed QVERIFY executes a plain return, which does not compile in a function returning
        // a reference. The lambda gives it a void function to return from; the failure is still
        // recorded.
        [&] { QVERIFY(QTest::qWaitForWindowExposed(view_.get())); }();
        return *view_;
    }
    // Compares complete path strings, so the path must be spelled as the model has it. -1 means
    // that the page is not in the grid as it stands now.
    int rowOf(const QString& path) const {
        const GalleryModel* model = view_->pageModel();
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->index(row).data(GalleryModel::PathRole).toString() == path)
                return row;
        return -1;
    }
    // The point is in the coordinates of the grid's viewport, and makePageMenu is given it as the
    // place clicked. It holds only until the grid is next laid out, so the tests ask again for
    // each menu.
    QPoint cellOf(const QString& path) const {
        return view_->pageGrid()->visualRect(view_->pageModel()->index(rowOf(path))).center();
    }
    // Drops the folders, so that expected lists can be written as plain file names.
    QStringList names(const QStringList& paths) const {
        QStringList out;
        for (const QString& p : paths)
            out << QFileInfo(p).fileName();
        return out;
    }
    QStringList folderNames() const {
        return QDir(dir_->path()).entryList({"*.wip", "*.gz", "notes"}, QDir::Files, QDir::Name);
    }

    // Members are destroyed in reverse order: the view first, then its folder, and last the
    // settings that the view may still use.
    std::unique_ptr<ScopedSettingsStore> settings_;
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<GalleryView> view_;
};

void TestGalleryCommands::renameFile_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("renamedTo"); // empty: nothing renamed
    QTest::addColumn<QString>("warning");   // the warning box's text, empty for none
    QTest::newRow("plain") << "final"
                           << "final.wip"
                           << "";
    // The blanks at both ends and the characters : * ? are taken out of "  fi:na*l?  ", which
    // leaves "final"; the extension is put back after that.
    QTest::newRow("trimmed and cleaned") << "  fi:na*l?  "
                                         << "final.wip"
                                         << "";
    // Nothing is left of the name after cleaning, and that ends the command without a warning.
    QTest::newRow("only forbidden characters") << "///"
                                               << ""
                                               << "";
    // The proposed name accepted as it stands changes nothing and must not be reported as a clash
    // with the file itself.
    QTest::newRow("same name") << "sketch"
                               << ""
                               << "";
    QTest::newRow("existing target") << "other"
                                     << ""
                                     << "There is already a \"other.wip\" in that folder!";
    // Too long a name for the file system: the rename fails, whoever runs the test.
    QTest::newRow("rename fails") << QString(300, QChar('x')) << ""
                                  << "Couldn't rename the file! It may be open in another program.";
}

void TestGalleryCommands::renameFile() {
    QFETCH(QString, answer);
    QFETCH(QString, renamedTo);
    QFETCH(QString, warning);
    const QString sketch = file("sketch.wip"), other = file("other.wip");
    GalleryView& view = makeView({sketch, other});
    const QString id = view.store().create("Book", {sketch});
    // addedFiles() hands out a reference to the view's own list, so the test can put the page in
    // it and later see whether the entry follows the rename.
    view.addedFiles() << sketch;
    QSignalSpy renamed(&view, &GalleryView::fileRenamed);

    Shown warned;
    const Shown asked = answerText(
        [&] {
            // The warning opens while renameFile is still running, so it needs an answerBox of its
            // own inside the command given to answerText. Rows without a warning go without that
            // inner wait.
            if (warning.isEmpty())
                view.renameFile(sketch);
            else
                warned = answerBox([&] { view.renameFile(sketch); }, QMessageBox::Ok);
        },
        answer);
    QVERIFY(asked.seen);
    QCOMPARE(asked.title, QString("Rename Painting"));
    QCOMPARE(asked.text, QString("Name:"));
    QCOMPARE(asked.proposal, QString("sketch"));
    // Where no warning is expected, warned was never filled in, and its empty text equals the
    // empty column.
    QCOMPARE(warned.text, warning);
    if (!warning.isEmpty())
        QCOMPARE(warned.title, QString("Rename Painting"));

    // For a refused or failed rename both files must still be there, the book must still list the
    // old path and no signal may have been sent.
    if (renamedTo.isEmpty()) {
        QCOMPARE(renamed.count(), 0);
        QVERIFY(QFileInfo::exists(sketch) && QFileInfo::exists(other));
        QCOMPARE(view.store().find(id)->items, QStringList({sketch}));
        return;
    }
    // canonicalFilePath is empty for a missing file, so a non-empty result also proves that the
    // renamed file exists.
    const QString now = QFileInfo(dir_->filePath(renamedTo)).canonicalFilePath();
    QVERIFY(!now.isEmpty() && !QFileInfo::exists(sketch));
    QCOMPARE(renamed.count(), 1);
    // The signal carries the old path first and then the new one.
    QCOMPARE(renamed.at(0), QVariantList({sketch, now}));
    // The book, the added files and the index each hold the path on their own, so each is checked
    // for the new one.
    QCOMPARE(view.store().find(id)->items, QStringList({now}));
    QCOMPARE(view.addedFiles(), QStringList({now}));
    QVERIFY(view.galleryIndex()->indexOf(now) >= 0);
}

void TestGalleryCommands::duplicateFiles_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("copies"); // after the first and the second duplicate
    // Only the last suffix counts as the extension: "a.tar.gz" splits into "a.tar" and ".gz", and
    // " copy" goes between them.
    QTest::newRow("two suffixes") << "a.tar.gz" << QStringList{"a.tar copy.gz", "a.tar copy 2.gz"};
    // Without a dot there is no extension to keep, so the words go at the end of the name.
    QTest::newRow("no extension") << "notes" << QStringList{"notes copy", "notes copy 2"};
    QTest::newRow("painting") << "boat.wip" << QStringList{"boat copy.wip", "boat copy 2.wip"};
}

void TestGalleryCommands::duplicateFiles() {
    QFETCH(QString, name);
    QFETCH(QStringList, copies);
    const QString original = file(name);
    GalleryView& view = makeView({original});
    view.duplicateFiles({original});
    // Again from the same original: " copy" is taken by now, so the second one becomes " copy 2".
    view.duplicateFiles({original});
    for (const QString& copy : copies) {
        QVERIFY2(QFileInfo::exists(dir_->filePath(copy)), qPrintable(copy));
        QCOMPARE(readFile(dir_->filePath(copy)), readFile(original));
    }
    // Outside a book the copies are listed through the gallery's own files.
    QCOMPARE(names(view.addedFiles()), copies);

    // A missing file is reported once by name; the others are copied all the same.
    const QString gone = dir_->filePath("gone.wip");
    // The missing file comes first in the list, so a command that stopped at the first failure
    // would not reach the original and the count below would be 2.
    const Shown failed = answerBox([&] { view.duplicateFiles({gone, original}); }, QMessageBox::Ok);
    QVERIFY(failed.seen);
    QCOMPARE(failed.title, QString("Couldn't Duplicate!"));
    QCOMPARE(failed.text, QString("These wouldn't copy:\n\ngone.wip\n\nThey are untouched."));
    // Two copies from before and one from this call. The file that failed adds no entry.
    QCOMPARE(view.addedFiles().size(), 3);
}

void TestGalleryCommands::aDuplicateInTheOpenBookFollowsItsPage() {
    const QString a = file("a.wip", 2), b = file("b.wip", 1), c = file("c.wip");
    GalleryView& view = makeView({});
    const QString id = view.store().create("Book", {a, b, c});
    // The open book decides where the copy goes: it is put right behind its original, between b
    // and c, and not at the end.
    view.openBook(id);
    view.duplicateFiles({b});
    QCOMPARE(names(view.store().find(id)->items), QStringList({"a.wip", "b.wip", "b copy.wip", "c.wip"}));
    QCOMPARE(view.pageModel()->rowCount(), 5); // the copy shows in the book, with the card
}

void TestGalleryCommands::deleteFiles_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("question");
    // The question names the file without its last suffix only, so my.page.wip reads "my.page".
    // With more than one file it gives the number instead.
    QTest::newRow("one, yes")
        << 1 << int(QMessageBox::Yes)
        << "Send \"my.page\" to the Trash?\n\nYou can recover them back from there - not from "
           "in here!";
    QTest::newRow("three, yes")
        << 3 << int(QMessageBox::Yes)
        << "Send 3 files to the Trash?\n\nYou can recover them back from there - not from "
           "in here!";
    QTest::newRow("three, no")
        << 3 << int(QMessageBox::No)
        << "Send 3 files to the Trash?\n\nYou can recover them back from there - not from "
           "in here!";
}

void TestGalleryCommands::deleteFiles() {
    QFETCH(int, count);
    QFETCH(int, answer);
    QFETCH(QString, question);
    // The trash of a home of the test's own: with the test paths of QStandardPaths on, it is
    // under ~/.qttest/share.
    QTemporaryDir home;
    // HOME belongs to the whole process, so the old value is kept and put back once the command
    // has run.
    const QByteArray savedHome = qgetenv("HOME");
    qputenv("HOME", home.path().toUtf8());
    // Qt makes the "Trash" folder only inside an existing data folder.
    QVERIFY(QDir().mkpath(home.filePath(".qttest/share")));
    const QStringList all{file("my.page.wip", 3), file("two.wip", 2), file("three.wip", 1)};
    const QStringList doomed = all.mid(0, count);
    // No recent files are given; the pages are known through the book and the added files, the two
    // lists from which deleting must take them.
    GalleryView& view = makeView({});
    const QString first = view.store().create("First", all);
    view.addedFiles() = all;
    const Shown asked = answerBox([&] { view.deleteFiles(doomed); }, QMessageBox::StandardButton(answer));
    // Before the first check, because a failing check leaves the function and the later tests
    // would then run with a home that no longer exists.
    qputenv("HOME", savedHome);
    QVERIFY(asked.seen);
    QCOMPARE(asked.title, QString("Delete?"));
    QCOMPARE(asked.text, question);
    // Enter pressed without reading must delete nothing.
    QCOMPARE(asked.defaultButton, QMessageBox::No);
    const bool yes = answer == QMessageBox::Yes;
    // After Yes, the files past the first count remain: with count 1 these are two.wip and
    // three.wip. After No all three do.
    const QStringList kept = yes ? all.mid(count) : all;
    for (const QString& path : all)
        QCOMPARE(QFileInfo::exists(path), kept.contains(path));
    QCOMPARE(view.store().find(first)->items, kept);
    QCOMPARE(view.addedFiles(), kept);
    if (yes) {
        // In the trash, not gone.
        const QStringList trashed =
            QDir(home.filePath(".qttest/share/Trash/files")).entryList(QDir::Files, QDir::Name);
        // entryList returns the names sorted, while doomed is in the order of creation, so the
        // expected names are sorted as well: my.page.wip, three.wip, two.wip.
        QStringList expected = names(doomed);
        expected.sort();
        QCOMPARE(trashed, expected);
    }
}

void TestGalleryCommands::pageMenuTargets() {
    QStringList pages;
    for (int i = 0; i < 4; ++i)
        pages << file(QString("p%1.wip").arg(i), 4 - i);
    GalleryView& view = makeView(pages);
    // The first three pages are selected and the fourth is left out, so the same view offers a
    // click inside the selection and one outside it.
    QItemSelectionModel* selection = view.pageGrid()->selectionModel();
    for (const QString& p : pages.mid(0, 3))
        selection->select(view.pageModel()->index(rowOf(p)), QItemSelectionModel::Select);

    // A click outside the selection acts on that page alone.
    std::unique_ptr<QMenu> single = view.makePageMenu(cellOf(pages[3]));
    QVERIFY(single);
    QCOMPARE(texts(single.get()),
             QStringList({"Open", "Show in File Manager", "-", "Obscure Thumbnail", "Ignore This File", "-",
                          "Rename...", "Duplicate", "Delete File..."}));
    QVERIFY(entry(single.get(), "Rename...")->isEnabled());
    QCOMPARE(entry(single.get(), "Rename...")->shortcut(), QKeySequence(Qt::Key_F2));
    QCOMPARE(entry(single.get(), "Delete File...")->shortcut(), QKeySequence(QKeySequence::Delete));
    QCOMPARE(entry(single.get(), "Delete File...")->toolTip(), QString("Send the file to the Trash"));
    QSignalSpy opened(&view, &GalleryView::openRequested);
    // The first three are still selected, yet exactly one request goes out, for the page that was
    // clicked.
    entry(single.get(), "Open")->trigger();
    QCOMPARE(opened.count(), 1);
    QCOMPARE(opened.at(0).at(0).toString(), pages[3]);

    // Inside a counting selection: every target, counted.
    std::unique_ptr<QMenu> counted = view.makePageMenu(cellOf(pages[1]));
    // Open, Duplicate and Delete show how many pages they will act on. The other entries carry no
    // number, and Rename is disabled because a name can be given to one page at a time.
    QCOMPARE(texts(counted.get()),
             QStringList({"Open (3)", "Show in File Manager", "-", "Obscure Thumbnail", "Ignore This File",
                          "-", "Rename...", "Duplicate (3)", "Delete File... (3)"}));
    QVERIFY(!entry(counted.get(), "Rename...")->isEnabled());
    // The request from the single menu is dropped, so the count of 3 below is one signal for each
    // selected page.
    opened.clear();
    entry(counted.get(), "Open (3)")->trigger();
    QCOMPARE(opened.count(), 3);

    // The "New Page" card and empty space open no menu.
    QVERIFY(!view.makePageMenu(QPoint(990, 690)));

    // Obscure and reveal flip the index's flag.
    const int item = view.galleryIndex()->indexOf(pages[3]);
    // The temporary menu lives until the end of the full expression, so the action is still there
    // while it is triggered.
    entry(view.makePageMenu(cellOf(pages[3])).get(), "Obscure Thumbnail")->trigger();
    QVERIFY(view.galleryIndex()->isObscured(item));
    // The text of the entry is settled when the menu is built, so a new menu is needed to see the
    // change from Obscure to Reveal.
    std::unique_ptr<QMenu> reveal = view.makePageMenu(cellOf(pages[3]));
    QVERIFY(entry(reveal.get(), "Reveal Thumbnail"));
    entry(reveal.get(), "Reveal Thumbnail")->trigger();
    QVERIFY(!view.galleryIndex()->isObscured(item));
}

void TestGalleryCommands::pageMenuBooksAndIgnoring() {
    const QString a = file("a.wip", 2), b = file("b.wip", 1), c = file("c.wip");
    GalleryView& view = makeView({a, b, c});
    const QString birds = view.store().create("Birds", {a});
    const QString boats = view.store().create("Boats", {});
    QVERIFY(view.store().setShelved(boats, true));
    // The books were changed directly in the store, so the view has to be told to take them in.
    view.reloadBooks();
    view.setMode(0); // every file in the grid

    // A page in a book, pages in one book only: the books to move it to, its own checked and
    // disabled, shelved books too.
    std::unique_ptr<QMenu> menu = view.makePageMenu(cellOf(a));
    // The wording depends on the page: one that is in a book already is offered a move, while the
    // loose page further down is offered "Add To Sketchbook".
    QMenu* books = entry(menu.get(), "Move To Sketchbook")->menu();
    QVERIFY(books);
    QCOMPARE(texts(books), QStringList({"Birds", "Boats"}));
    QVERIFY(entry(books, "Birds")->isChecked() && !entry(books, "Birds")->isEnabled());
    QVERIFY(!entry(books, "Boats")->isChecked() && entry(books, "Boats")->isEnabled());
    // A move and not a copy: the page arrives in Boats, shelved though it is, and Birds is left
    // empty.
    entry(books, "Boats")->trigger();
    QCOMPARE(view.store().find(boats)->items, QStringList({a}));
    QVERIFY(view.store().find(birds)->items.isEmpty());

    // A loose page adds.
    std::unique_ptr<QMenu> loose = view.makePageMenu(cellOf(c));
    QVERIFY(entry(loose.get(), "Add To Sketchbook"));

    // Inside a book: taken out of it.
    view.setMode(1);
    view.openBook(boats);
    std::unique_ptr<QMenu> inBook = view.makePageMenu(cellOf(a));
    // This entry belongs to the menu of an open book, so the book is opened first. Only the
    // listing goes; no file is deleted.
    entry(inBook.get(), "Remove From This Sketchbook")->trigger();
    QVERIFY(view.store().find(boats)->items.isEmpty());
    // An empty id closes the open book.
    view.openBook(QString());

    // Ignoring asks first; only Yes ignores.
    view.setMode(0);
    // The box opens from inside trigger(), so building the menu and triggering the entry both
    // belong in the command passed to answerBox.
    const Shown no = answerBox(
        [&] { entry(view.makePageMenu(cellOf(b)).get(), "Ignore This File")->trigger(); }, QMessageBox::No);
    QCOMPARE(no.title, QString("Ignore This File?"));
    QCOMPARE(no.text,
             QString("Stop listing \"b.wip\" in the gallery?\n\nThe file itself is untouched. You can "
                     "unhide it from Folders... > Ignored files."));
    QCOMPARE(no.defaultButton, QMessageBox::No);
    QVERIFY(view.galleryIndex()->indexOf(b) >= 0);
    answerBox([&] { entry(view.makePageMenu(cellOf(b)).get(), "Ignore This File")->trigger(); },
              QMessageBox::Yes);
    // -1 means that the index no longer lists the file; the next check shows that it is still on
    // disk.
    QCOMPARE(view.galleryIndex()->indexOf(b), -1);
    QVERIFY(QFileInfo::exists(b));
}

void TestGalleryCommands::bookCommands() {
    const QString a = file("a.wip", 1), b = file("b.wip");
    GalleryView& view = makeView({});
    // Takes the plain default name, so the dialog below has to propose "Sketchbook 2".
    const QString old = view.store().create("Sketchbook", {});

    // New: the store's free name proposed.
    const Shown made = answerText([&] { view.newSketchbook(); }, QString("Harbour"));
    QCOMPARE(made.title, QString("New Sketchbook"));
    QCOMPARE(made.proposal, QString("Sketchbook 2"));
    QCOMPARE(view.store().books().size(), size_t(2));
    // A new book goes to the end of the list.
    const QString id = view.store().books().back().id;
    QCOMPARE(view.store().books().back().name, QString("Harbour"));
    // A null answer cancels the dialog, and the count must stay at 2.
    answerText([&] { view.newSketchbook(); }, QString()); // cancelled
    QCOMPARE(view.store().books().size(), size_t(2));

    // The shelf's menu, on the book's cell.
    const QPoint cell = view.shelf()->visualRect(view.shelfModel()->index(1)).center();
    std::unique_ptr<QMenu> menu = view.makeBookMenu(cell);
    QVERIFY(menu);
    QCOMPARE(texts(menu.get()), QStringList({"Open", "Rename...", "-", "Shelve", "-", "Delete Sketchbook"}));
    QCOMPARE(entry(menu.get(), "Shelve")->toolTip(), QString("Close the Sketchbook"));
    QVERIFY(!view.makeBookMenu(view.shelf()->visualRect(view.shelfModel()->index(2)).center())); // the card

    // Rename.
    const Shown renamed = answerText([&] { entry(menu.get(), "Rename...")->trigger(); }, QString("Boats"));
    // The menu keeps working after this: it was built for the book and not for its name, so
    // "Shelve" below still reaches the book now called "Boats".
    QCOMPARE(renamed.title, QString("Rename Sketchbook"));
    QCOMPARE(renamed.proposal, QString("Harbour"));
    QCOMPARE(view.store().find(id)->name, QString("Boats"));

    // Shelve and unshelve: the shelf resets only on a change.
    QSignalSpy resets(view.shelfModel(), &QAbstractItemModel::modelReset);
    entry(menu.get(), "Shelve")->trigger();
    QVERIFY(view.store().find(id)->shelved);
    QCOMPARE(resets.count(), 1);
    entry(menu.get(), "Shelve")->trigger(); // a stale menu: already shelved, nothing changes
    QCOMPARE(resets.count(), 1);
    // Shelving keeps the book in its place, so row 1 is still the one to click. Only a newly built
    // menu says "Unshelve".
    std::unique_ptr<QMenu> shelved =
        view.makeBookMenu(view.shelf()->visualRect(view.shelfModel()->index(1)).center());
    QAction* unshelve = entry(shelved.get(), "Unshelve");
    QCOMPARE(unshelve->toolTip(), QString("Open the Sketchbook up again"));
    unshelve->trigger();
    QVERIFY(!view.store().find(id)->shelved);

    // Delete: the line for the number of pages; the pages stay on disk; the open book closes.
    QVERIFY(view.store().addPage(id, a) && view.store().addPage(id, b));
    // Opened so that deleting the book also has to close it; openBookId() is empty afterwards.
    view.openBook(id);
    const Shown no = answerBox([&] { view.deleteSketchbook(id); }, QMessageBox::No);
    QCOMPARE(no.title, QString("Delete Sketchbook?"));
    // The question has three wordings, for several pages, for one and for none. The other two are
    // checked on the old book below, first empty and then with one page.
    QCOMPARE(no.text,
             QString("Delete \"Boats\"?\n\nThe 2 paintings in it aren't edited - they stay in your gallery "
                     "and on disk."));
    QCOMPARE(no.defaultButton, QMessageBox::No);
    QVERIFY(view.store().find(id));
    answerBox([&] { view.deleteSketchbook(id); }, QMessageBox::Yes);
    QVERIFY(!view.store().find(id));
    QCOMPARE(view.openBookId(), QString());
    QVERIFY(QFileInfo::exists(a) && QFileInfo::exists(b));
    const Shown empty = answerBox([&] { view.deleteSketchbook(old); }, QMessageBox::No);
    QCOMPARE(empty.text, QString("Delete \"Sketchbook\"?\n\nIt's empty, so nothing else changes."));
    QVERIFY(view.store().addPage(old, a));
    const Shown one = answerBox([&] { view.deleteSketchbook(old); }, QMessageBox::No);
    QCOMPARE(one.text, QString("Delete \"Sketchbook\"?\n\nThe painting in it isn't edited - it stays in your "
                               "gallery and on disk."));
    // An unknown id ends the command before any box opens, so seen stays false.
    QVERIFY(!answerBox([&] { view.deleteSketchbook("no-such-book"); }, QMessageBox::Yes).seen);
}

void TestGalleryCommands::foldersMenu() {
    QVERIFY(QDir(dir_->path()).mkpath("watched"));
    const QString watched = dir_->filePath("watched");
    const QString inside = QDir(watched).filePath("w.wip");
    QVERIFY(writeWip(inside));
    const QString x = file("x.wip"), y = file("y.wip");
    AppSettings& settings = AppSettings::instance();
    // Written to the settings before the view exists, so its first scan already leaves both files
    // out. That is why the index is empty although makeView names them as recent.
    settings.settings.setValue("gallery/ignoredFiles", QStringList{x, y});
    GalleryView& view = makeView({x, y});
    QCOMPARE(view.galleryIndex()->count(), 0);
    QStringList asked;
    // Stands in for the folder dialog: it notes the title it was called with and answers with the
    // watched folder on each call.
    view.folderPrompt = [&](QWidget*, const QString& title) {
        asked << title;
        return watched;
    };

    std::unique_ptr<QMenu> menu = view.makeFoldersMenu();
    // With no folder watched yet there is no "Stop watching" entry; it is looked up further down,
    // after a folder has been added.
    QCOMPARE(texts(menu.get()),
             QStringList({"Add folder...", "-", "Ignored files (2)", "-", "Stop ignoring all"}));
    entry(menu.get(), "Add folder...")->trigger();
    QCOMPARE(asked, QStringList({"Watch Folder In Gallery"}));
    QCOMPARE(settings.galleryWatchedFolders(), QStringList({watched}));
    // Adding the folder scans it at once, so the painting inside is listed without a rescan by the
    // test.
    QVERIFY(view.galleryIndex()->indexOf(inside) >= 0);
    // The same folder again: stored and rescanned, not added twice.
    QSignalSpy rescans(view.galleryIndex(), &GalleryIndex::itemsChanged);
    entry(view.makeFoldersMenu().get(), "Add folder...")->trigger();
    QCOMPARE(settings.galleryWatchedFolders(), QStringList({watched}));
    QVERIFY(rescans.count() > 0);

    // Un-ignoring one keeps the other.
    menu = view.makeFoldersMenu();
    QMenu* ignored = entry(menu.get(), "Ignored files (2)")->menu();
    QCOMPARE(texts(ignored), QStringList({"Stop ignoring: x.wip", "Stop ignoring: y.wip"}));
    // The entry shows only the file name; the tool tip has the whole path, which tells apart files
    // of the same name in different folders.
    QCOMPARE(entry(ignored, "Stop ignoring: x.wip")->toolTip(), x);
    entry(ignored, "Stop ignoring: x.wip")->trigger();
    QCOMPARE(settings.settings.value("gallery/ignoredFiles").toStringList(), QStringList({y}));
    // x is found again because it is still among the recent files; ignoring had only kept it out
    // of the list.
    QVERIFY(view.galleryIndex()->indexOf(x) >= 0);
    QCOMPARE(view.galleryIndex()->indexOf(y), -1);

    // Stop watching the folder.
    menu = view.makeFoldersMenu();
    QMenu* stop = entry(menu.get(), "Stop watching")->menu();
    // The entries of this submenu are the complete folder paths.
    entry(stop, watched)->trigger();
    QCOMPARE(settings.galleryWatchedFolders(), QStringList());
    // The painting was known only through the watched folder, so it leaves the index along with
    // it.
    QCOMPARE(view.galleryIndex()->indexOf(inside), -1);

    // Stop ignoring all.
    entry(view.makeFoldersMenu().get(), "Stop ignoring all")->trigger();
    QCOMPARE(settings.galleryIgnoredFiles(), QStringList());
    QVERIFY(view.galleryIndex()->indexOf(y) >= 0);
    std::unique_ptr<QMenu> none = view.makeFoldersMenu();
    // With nothing ignored, a disabled line takes the place of the submenu.
    QVERIFY(entry(none.get(), "No ignored files") && !entry(none.get(), "No ignored files")->isEnabled());

    // The button opens the menu.
    QVERIFY(view.watchFoldersButton()->isEnabled());
}

void TestGalleryCommands::revealHandsOverTheFolder() {
    // Blanks and quotation marks in both the folder and the file name, as these are what a path
    // loses when it is passed on as text and not as a proper URL.
    QVERIFY(QDir(dir_->path()).mkpath("odd \"folder\""));
    const QString path = QDir(dir_->filePath("odd \"folder\"")).filePath("a \"quoted\" name.wip");
    QVERIFY(writeWip(path));
    UrlCatcher catcher;
    // From here until it is unset, file URLs go to the catcher and no file manager is started.
    QDesktopServices::setUrlHandler("file", &catcher, "open");
    GalleryView& view = makeView({path});
    // The path is made canonical because cellOf looks the page up by the exact text in the model.
    entry(view.makePageMenu(cellOf(QFileInfo(path).canonicalFilePath())).get(), "Show in File Manager")
        ->trigger();
    // Taken back before the checks: catcher is a local object, and a failing check would leave the
    // function with the handler still pointing at it.
    QDesktopServices::unsetUrlHandler("file");
    QCOMPARE(catcher.urls.size(), 1);
    // The URL is that of the folder holding the file, not of the file itself.
    QCOMPARE(catcher.urls.first(), QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
    QCOMPARE(catcher.urls.first().toLocalFile(), QFileInfo(path).absolutePath());
}

void TestGalleryCommands::keysReachTheCommands() {
    const QString a = file("a.wip", 1), b = file("b.wip");
    GalleryView& view = makeView({a, b});
    // A widget has the keyboard focus only in the active window, so activation comes before
    // setFocus.
    view.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&view));
    QListView* grid = view.pageGrid();
    QItemSelectionModel* selection = grid->selectionModel();
    grid->setFocus();

    // F2 renames the one selected page; with two selected it is not the gallery's.
    selection->select(view.pageModel()->index(rowOf(a)), QItemSelectionModel::Select);
    // The null answer cancels the dialog; its title is enough to show that the key arrived.
    QCOMPARE(answerText([&] { QTest::keyClick(grid, Qt::Key_F2); }, QString()).title,
             QString("Rename Painting"));
    // Select adds to the selection, so a and b are both selected now.
    selection->select(view.pageModel()->index(rowOf(b)), QItemSelectionModel::Select);
    QKeyEvent f2(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
    // Called directly because there is no dialog to wait for: false means that the view left the
    // key to the grid. The cast is there because eventFilter is public in QObject, whatever access
    // the view gives its override.
    QVERIFY(!static_cast<QObject&>(view).eventFilter(grid, &f2));
    // Delete asks about every selected page.
    QCOMPARE(
        answerBox([&] { QTest::keyClick(grid, Qt::Key_Delete); }, QMessageBox::No).text,
        QString("Send 2 files to the Trash?\n\nYou can recover them back from there - not from in here!"));

    // On the shelf, the current book.
    const QString id = view.store().create("Book", {});
    // The book was created in the store behind the view's back, so the shelf has to be filled
    // again before it has a row 0 to make current.
    view.reloadBooks();
    QListView* shelf = view.shelf();
    shelf->setCurrentIndex(view.shelfModel()->index(0));
    shelf->setFocus();
    // On the shelf the keys act on the current item, not on a selection as in the grid.
    QCOMPARE(answerText([&] { QTest::keyClick(shelf, Qt::Key_F2); }, QString("Boats")).title,
             QString("Rename Sketchbook"));
    QCOMPARE(view.store().find(id)->name, QString("Boats"));
    shelf->setCurrentIndex(view.shelfModel()->index(0)); // the rename reset the shelf
    // With the answer Yes the book is deleted, which leaves the card alone on the shelf, in row 0.
    answerBox([&] { QTest::keyClick(shelf, Qt::Key_Delete); }, QMessageBox::Yes);
    QVERIFY(!view.store().find(id));
    // The card is no book: the keys are not the gallery's.
    shelf->setCurrentIndex(view.shelfModel()->index(0));
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QVERIFY(!static_cast<QObject&>(view).eventFilter(shelf, &del));
}

// Views, menus and dialogs are widgets, so this main creates a full QApplication.
QTEST_MAIN(TestGalleryCommands)
#include "test_gallery_commands.moc"
