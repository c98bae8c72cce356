// The gallery view over a store on a scratch file and an index of real files in a temporary
// folder, on the offscreen platform: the grid's cell rule, the search and its summaries, the
// stored mode, the "New Page" card, the loose-pages heading, which book a page opens in, opening
// a selection (the question above eight answered through its real buttons) and the keys.
#include "settings/app_settings.h"
#include "gallery/gallery_index.h"
#include "gallery/gallery_test_files.h"
#include "gallery/sketchbook_store.h"
#include "support/test_settings.h"
#include "support/while_modal_open.h"
#include "ui/gallery/gallery_delegate.h"
#include "ui/gallery/gallery_model.h"
#include "ui/gallery/gallery_view.h"
#include "ui/gallery/shelf_view.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>

using namespace vesk;
using namespace vesk::test;

// Runs a real gallery view against painted files and checks what its widgets show and which
// signals it sends. A test first creates files through file(), which records their paths, then
// calls makeView(), which hands those paths to a new view and rescans, so a file made afterwards
// is not in the recent list. Books are made straight in the view's store, and reloadBooks() or
// refreshItems() then brings the widgets up to date. The application settings are shared by the
// whole run, while the folder, the view and the path list are replaced for each test.
class TestGalleryView : public QObject {
    Q_OBJECT

private slots:
    // The scoped store has to exist before the first init(), which already clears the settings. It
    // is kept for the whole run.
    void initTestCase() { settings_ = std::make_unique<ScopedSettingsStore>(); }
    void init() {
        // AppSettings is a single instance, so a mode or an exclusive-pages choice left by one
        // test would carry over into the next view.
        AppSettings::instance().settings.clear();
        dir_ = std::make_unique<QTemporaryDir>();
        files_.clear();
    }
    void cleanup() {
        // The view goes first because its store sits on sketchbooks.json inside the folder, and
        // destroying the QTemporaryDir deletes that folder.
        view_.reset();
        dir_.reset();
    }

    // Qt Test runs a slot once for each row of the slot with the same name plus _data, with init()
    // and cleanup() around each row. Rows therefore never share a view or a folder.
    void cellSizeFollowsTheViewportWidth_data();
    void cellSizeFollowsTheViewportWidth();
    void aResizedViewportGivesGridAndTilesTheCell();
    void searchTermsRefreshOnlyWhenTheyChange();
    void searchLooksAtTheNameWithoutItsLastExtension_data();
    void searchLooksAtTheNameWithoutItsLastExtension();
    void searchSummaries_data();
    void searchSummaries();
    void storedModeIsClamped_data();
    void storedModeIsClamped();
    void newPageCardOnlyInABookWithPagesAndNoSearch_data();
    void newPageCardOnlyInABookWithPagesAndNoSearch();
    void loosePagesFollowTheExclusivePagesSetting();
    void aPageOpensInItsBook();
    void openSelected_data();
    void openSelected();
    void gridAndSearchBoxKeys();
    void theBackButtonOfTheMouseClosesTheBook();

private:
    // A painting in the temporary folder, minutesAgo old, so the index's newest-first order is
    // known.
    QString file(const QString& name, int minutesAgo = 0) {
        // A name may carry a folder, as "litter/dog.wip" does. The folder is made first because
        // saving an image does not create it.
        const QString path = dir_->filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        const bool written =
            name.endsWith(".wip") ? writeWip(path) : QImage(8, 8, QImage::Format_RGB32).save(path);
        // The time is set after the write, since writing would put it back to now: minutesAgo 3
        // gives a time 180 seconds back. A failure of either step returns a null string and
        // records nothing, which callers can check with isEmpty().
        if (!written || !setModified(path, QDateTime::currentDateTime().addSecs(-60 * minutesAgo)))
            return QString();
        // The canonical path resolves symbolic links, which some platforms have in their temporary
        // folder, so that later comparisons with the model's paths are exact. It is empty for a
        // file that doesn't exist, so this must come after the write.
        files_ << QFileInfo(path).canonicalFilePath();
        return files_.last();
    }
    // The reference stays good until the next makeView() or cleanup(). Settings the view should
    // start with, and the files it should list, must be in place before this call.
    GalleryView& makeView() {
        view_ = std::make_unique<GalleryView>(nullptr, dir_->filePath("sketchbooks.json"));
        view_->resize(900, 700);
        view_->setRecentFiles(files_);
        view_->rescan();
        return *view_;
    }
    // The file names the grid shows, in its order, without the card.
    QStringList shownNames() const {
        QStringList names;
        const GalleryModel* model = view_->pageModel();
        for (int row = 0; row < model->rowCount(); ++row) {
            const QString path = model->index(row).data(GalleryModel::PathRole).toString();
            // A row with an empty path is left out, and that is how the card drops from the list.
            if (!path.isEmpty())
                names << QFileInfo(path).fileName();
        }
        return names;
    }
    // The match is exact, so pass the string file() returned. The result is a row of the present
    // list and goes stale when a search, a book or a refresh changes it; a page not listed gives
    // -1.
    int rowOf(const QString& path) const {
        const GalleryModel* model = view_->pageModel();
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->index(row).data(GalleryModel::PathRole).toString() == path)
                return row;
        return -1;
    }

    // Members are destroyed in reverse order, so even without cleanup() the view would go before
    // the folder, and both before the settings store.
    std::unique_ptr<ScopedSettingsStore> settings_;
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<GalleryView> view_;
    QStringList files_;
};

// Every valid cell is 34 taller than it is wide. The widths agree with the viewport less one pixel
// shared among the columns: 999 / 5 gives 199 and 1199 / 7 gives 171, rounded down.
void TestGalleryView::cellSizeFollowsTheViewportWidth_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<QSize>("cell");
    // 120 is the least width, even though the cell then sticks out of a viewport of 100.
    QTest::newRow("narrower than a cell") << 100 << QSize(120, 154);
    QTest::newRow("one cell") << 168 << QSize(167, 201);
    QTest::newRow("one wide cell") << 200 << QSize(199, 233);
    QTest::newRow("capped at 240") << 300 << QSize(240, 274);
    QTest::newRow("five columns") << 1000 << QSize(199, 233);
    QTest::newRow("seven columns") << 1200 << QSize(171, 205);
    // QSize() is the invalid size, -1 by -1, and not 0 by 0, so a caller can tell that there is no
    // cell to use.
    QTest::newRow("no width") << 0 << QSize();
    QTest::newRow("negative width") << -5 << QSize();
}

void TestGalleryView::cellSizeFollowsTheViewportWidth() {
    QFETCH(int, width);
    QFETCH(QSize, cell);
    QCOMPARE(galleryCellSize(width), cell);
}

void TestGalleryView::aResizedViewportGivesGridAndTilesTheCell() {
    QVERIFY(!file("a.wip").isEmpty());
    GalleryView& view = makeView();
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QListView* grid = view.pageGrid();
    QVERIFY(grid->isVisible());
    // Both widths differ from the 900 the view starts with, so each pass is a real resize.
    // QTRY_COMPARE reads both sides again while events run, which allows for a layout that settles
    // late; the tile size must agree as soon as the grid does.
    for (const int width : {1000, 520}) {
        view.resize(width, 700);
        QTRY_COMPARE(grid->gridSize(), galleryCellSize(grid->viewport()->width()));
        QCOMPARE(view.pageDelegate()->tileSize, grid->gridSize());
    }
    // A viewport of 0 width leaves the cell alone.
    const QSize before = grid->gridSize();
    // galleryCellSize(0) is invalid, and a grid given that size would lose its cells. The viewport
    // is visible, so resize() delivers its event before returning and the next check needs no
    // wait.
    grid->viewport()->resize(0, 100);
    QCOMPARE(grid->gridSize(), before);
}

void TestGalleryView::searchTermsRefreshOnlyWhenTheyChange() {
    QVERIFY(!file("cat dog.wip").isEmpty());
    GalleryView& view = makeView();
    // This first search is set before the spy exists, so the reset it causes is not counted.
    view.searchBox()->setText("  cat   dog ");
    QCOMPARE(view.searchTerms(), QStringList({"cat", "dog"}));
    QSignalSpy resets(view.pageModel(), &QAbstractItemModel::modelReset);
    // Both texts split into the same two terms, cat and dog, so the model must not be reset, which
    // would cost the grid its selection and current row.
    view.searchBox()->setText("  cat   dog  ");
    view.searchBox()->setText("cat dog");
    QCOMPARE(resets.count(), 0);
    // "cat dog" still contains both new terms, so the page shown stays the same. The reset is due
    // to the changed list of terms, not to a changed result.
    view.searchBox()->setText("cat do");
    QVERIFY(resets.count() > 0);
    QCOMPARE(view.searchTerms(), QStringList({"cat", "do"}));
}

void TestGalleryView::searchLooksAtTheNameWithoutItsLastExtension_data() {
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("case ignored") << "CAT" << QStringList{"cat.png", "my.cat.wip"};
    QTest::newRow("inner dot kept") << "my.cat" << QStringList{"my.cat.wip"};
    // cat.png has these letters only in its extension, so nothing is found.
    QTest::newRow("last extension png") << "png" << QStringList{};
    QTest::newRow("last extension wip") << "wip" << QStringList{};
    QTest::newRow("folder name") << "litter" << QStringList{};
    QTest::newRow("file in a folder") << "dog" << QStringList{"dog.wip"};
    // Terms are joined by "and": cat.png holds "cat" but not "my" and drops out.
    QTest::newRow("every term") << "my cat" << QStringList{"my.cat.wip"};
}

void TestGalleryView::searchLooksAtTheNameWithoutItsLastExtension() {
    QFETCH(QString, search);
    QFETCH(QStringList, shown);
    for (const char* name : {"my.cat.wip", "cat.png", "litter/dog.wip"})
        QVERIFY(!file(name).isEmpty());
    GalleryView& view = makeView();
    view.imagesBox()->setChecked(true);
    view.setMode(0);
    // All three files are listed before the search is typed, so one that is absent later was
    // removed by the search and not by the mode or the images box.
    QCOMPARE(view.pageModel()->rowCount(), 3);
    view.searchBox()->setText(search);
    QStringList names = shownNames();
    // The three files are given the same age, so their order in the grid is not fixed; the
    // expected lists are written in sorted order.
    names.sort();
    QCOMPARE(names, shown);
}

void TestGalleryView::searchSummaries_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("inBook");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("heading");
    QTest::newRow("one") << 1 << false << "hen"
                         << "1 match for \"hen\" everywhere";
    QTest::newRow("three") << 1 << false << "fox"
                           << "3 matches for \"fox\" everywhere";
    QTest::newRow("none") << 1 << false << "owl"
                          << "No matches for \"owl\" everywhere";
    // The heading is built from the terms, so the two typed spaces become one. Of the three fox
    // files only fox_2 also holds "2".
    QTest::newRow("recent images") << 0 << false << "fox  2"
                                   << "1 match for \"fox 2\" everywhere";
    // The book holds fox_1 and fox_2. fox_3 matches as well but lies outside the book, hence 2
    // here and 3 everywhere.
    QTest::newRow("in a book") << 1 << true << "fox"
                               << "2 matches for \"fox\" in this sketchbook";
    QTest::newRow("none in a book") << 1 << true << "owl"
                                    << "No matches for \"owl\" in this sketchbook";
}

void TestGalleryView::searchSummaries() {
    QFETCH(int, mode);
    QFETCH(bool, inBook);
    QFETCH(QString, search);
    QFETCH(QString, heading);
    const QString f1 = file("fox_1.wip", 3), f2 = file("fox_2.wip", 2);
    QVERIFY(!file("fox_3.wip", 1).isEmpty() && !file("hen.wip").isEmpty());
    GalleryView& view = makeView();
    const QString id = view.store().create("Foxes", {f1, f2});
    view.reloadBooks();
    view.setMode(mode);
    if (inBook)
        view.openBook(id);
    view.searchBox()->setText(search);
    // The view is never shown in this test, so isVisible() would be false for every child.
    // isVisibleTo() asks whether the label would appear if the view did.
    QVERIFY(view.pagesHeadingLabel()->isVisibleTo(&view));
    QCOMPARE(view.pagesHeadingLabel()->text(), heading);
    if (heading.startsWith("No matches")) {
        QVERIFY(view.emptyStateLabel()->isVisibleTo(&view));
        QVERIFY(!view.pageGrid()->isVisibleTo(&view));
        QCOMPARE(view.emptyStateLabel()->text(),
                 QString("Nothing called \"%1\".\n\nClear the search box to see "
                         "everything again")
                     .arg(view.searchTerms().join(' ')));
    }
}

void TestGalleryView::storedModeIsClamped_data() {
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("mode");
    QTest::newRow("above") << 5 << 1;
    QTest::newRow("below") << -3 << 0;
    QTest::newRow("recent images") << 0 << 0;
}

void TestGalleryView::storedModeIsClamped() {
    QFETCH(int, stored);
    QFETCH(int, mode);
    // The raw key puts a number such as 5 into the settings unchanged. It has to be there before
    // makeView(), because the view takes its starting mode from it.
    AppSettings::instance().settings.setValue("gallery/mode", stored);
    GalleryView& view = makeView();
    QCOMPARE(view.mode(), mode);
    QCOMPARE(view.recentButton()->isChecked(), mode == 0);
    QCOMPARE(view.sketchbooksButton()->isChecked(), mode == 1);
    QCOMPARE(view.shelf()->isVisibleTo(&view), mode == 1);
    // A click on the other button switches and stores it.
    QAbstractButton* other = mode == 0 ? view.sketchbooksButton() : view.recentButton();
    other->click();
    // The mode is 0 or 1 after clamping, so 1 - mode is the other one. A stored 5 starts as 1, and
    // the click leaves 0 in the settings.
    QCOMPARE(view.mode(), 1 - mode);
    QCOMPARE(AppSettings::instance().galleryMode(), 1 - mode);
}

void TestGalleryView::newPageCardOnlyInABookWithPagesAndNoSearch_data() {
    QTest::addColumn<int>("pages");
    QTest::addColumn<QString>("search");
    QTest::addColumn<bool>("card");
    QTest::newRow("pages") << 2 << "" << true;
    // "fox" matches both pages, so the card is gone because of the search and not because the list
    // is empty.
    QTest::newRow("pages and a search") << 2 << "fox" << false;
    QTest::newRow("empty book") << 0 << "" << false;
}

void TestGalleryView::newPageCardOnlyInABookWithPagesAndNoSearch() {
    QFETCH(int, pages);
    QFETCH(QString, search);
    QFETCH(bool, card);
    const QStringList all{file("fox_1.wip", 1), file("fox_2.wip")};
    GalleryView& view = makeView();
    const QString id = view.store().create("Book", all.mid(0, pages));
    view.reloadBooks();
    view.openBook(id);
    view.searchBox()->setText(search);
    QCOMPARE(view.pageModel()->createCardShown(), card);
    const int rows = view.pageModel()->rowCount();
    // The card is looked for in the last row. An empty book has no rows, and the check on rows
    // keeps index(-1) from being asked for.
    QCOMPARE(rows > 0 && view.pageModel()->index(rows - 1).data(GalleryModel::CreateCardRole).toBool(), card);
    QCOMPARE(view.titleLabel()->text(), QString("Book"));
    QVERIFY(view.backButton()->isVisibleTo(&view));
    QVERIFY(!view.sketchbooksButton()->isVisibleTo(&view));
    if (pages == 0)
        QCOMPARE(
            view.emptyStateLabel()->text(),
            QString("This sketchbook is empty!\n\nGo back and drag wips into it, or use right-click > Add To "
                    "Sketchbook."));
}

void TestGalleryView::loosePagesFollowTheExclusivePagesSetting() {
    const QStringList pages{file("a.wip", 2), file("b.wip", 1)};
    GalleryView& view = makeView();
    view.store().create("Book", pages);
    view.reloadBooks();
    // The settings are cleared, so exclusive pages is at its default here: a page in a book is not
    // loose, and both pages are in the book.
    QCOMPARE(view.pagesHeadingLabel()->text(), QString("Loose Pages: (none!)"));
    QVERIFY(view.emptyStateLabel()->isVisibleTo(&view));
    QCOMPARE(view.emptyStateLabel()->text(), QString());
    QVERIFY(!view.emptyShelfLabel()->isVisibleTo(&view));

    // The setting changes while the view is up: every page is listed again.
    AppSettings::instance().setSketchbookExclusivePages(false);
    QCOMPARE(view.pagesHeadingLabel()->text(), QString("All Pages:"));
    // Nothing refreshes the view between the setting and these checks, so it must react to the
    // change itself. b is one minute old and a two, hence b first.
    QCOMPARE(shownNames(), QStringList({"b.wip", "a.wip"}));

    // The user's arrangement comes first, the rest of the index after it.
    view.store().setOrder({pages[0]});
    // The order is written to the store behind the view's back, so the view has to be told. It
    // names only a, and b follows from the index.
    view.refreshItems();
    QCOMPARE(shownNames(), QStringList({"a.wip", "b.wip"}));

    // No book at all: the shelf says how to make one.
    QVERIFY(view.store().removeBook(view.store().books().front().id));
    view.reloadBooks();
    QVERIFY(view.emptyShelfLabel()->isVisibleTo(&view));
}

void TestGalleryView::aPageOpensInItsBook() {
    // With exclusive pages on, a page held by a book would be missing from the shelf's list and
    // rowOf(b) would be -1.
    AppSettings::instance().setSketchbookExclusivePages(false);
    const QString a = file("a.wip", 3), b = file("b.wip", 2), c = file("c.wip", 1), loose = file("loose.wip");
    GalleryView& view = makeView();
    const QString first = view.store().create("First", {a, b});
    const QString second = view.store().create("Second", {c, b});
    view.reloadBooks();
    QSignalSpy pages(&view, &GalleryView::openPageRequested);
    QSignalSpy files(&view, &GalleryView::openRequested);

    // From the shelf's page list: the first book on the shelf that holds it.
    view.openItem(rowOf(b));
    QCOMPARE(pages.count(), 1);
    // The signal carries the path, the book's id and name, the book's pages in order and the
    // page's place counted from 0. b is in both books, and First stands before Second.
    QCOMPARE(pages.at(0), QVariantList({b, first, QString("First"), QStringList({a, b}), 1}));
    view.openItem(rowOf(loose));
    QCOMPARE(files.count(), 1);
    QCOMPARE(files.at(0).at(0).toString(), loose);

    // Inside a book: that book, whatever the shelf order.
    view.openBook(second);
    view.openItem(rowOf(b));
    QCOMPARE(pages.count(), 2);
    QCOMPARE(pages.at(1).at(1).toString(), second);
    QCOMPARE(pages.at(1).at(4).toInt(), 1);

    // A page gone from the book behind the grid's back opens at the book's first place.
    QVERIFY(view.store().removePage(second, b));
    // The grid was not refreshed, so b still has a row although the store no longer has it in the
    // book. The signal then carries the book's present pages, only c, with place 0.
    view.openItem(rowOf(b));
    QCOMPARE(pages.count(), 3);
    QCOMPARE(pages.at(2), QVariantList({b, second, QString("Second"), QStringList({c}), 0}));
    // The "New Page" card opens nothing.
    view.refreshItems();
    // The refresh drops b and leaves c and the card, which is the last row.
    view.openItem(view.pageModel()->rowCount() - 1);
    // Three book pages and one loose file were opened before, so an open caused by the card would
    // make this 5.
    QCOMPARE(pages.count() + files.count(), 4);
}

void TestGalleryView::openSelected_data() {
    QTest::addColumn<int>("selected");
    QTest::addColumn<bool>("inBook");
    QTest::addColumn<int>("answer"); // the button clicked in the question; NoButton: none asked
    QTest::addColumn<int>("opened");
    // Eight is the most that open without a question; nine is the first number that asks.
    QTest::newRow("eight at once") << 8 << false << int(QMessageBox::NoButton) << 8;
    QTest::newRow("nine asked, yes") << 9 << false << int(QMessageBox::Yes) << 9;
    QTest::newRow("nine asked, no") << 9 << false << int(QMessageBox::No) << 0;
    // Only one page opens from inside a book, so even nine selected pages need no question.
    QTest::newRow("in a book only the first") << 9 << true << int(QMessageBox::NoButton) << 1;
}

void TestGalleryView::openSelected() {
    QFETCH(int, selected);
    QFETCH(bool, inBook);
    QFETCH(int, answer);
    QFETCH(int, opened);
    QStringList pages;
    for (int i = 0; i < 9; ++i)
        pages << file(QString("p%1.wip").arg(i), 9 - i);
    GalleryView& view = makeView();
    if (inBook) {
        view.openBook(view.store().create("Book", pages));
        view.reloadBooks();
    }
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QItemSelectionModel* selection = view.pageGrid()->selectionModel();
    // Chosen from the end backwards: they still open in row order.
    for (int row = selected - 1; row >= 0; --row)
        selection->select(view.pageModel()->index(row), QItemSelectionModel::Select);
    QCOMPARE(view.selectedPaths().size(), selected);

    QSignalSpy files(&view, &GalleryView::openRequested);
    QSignalSpy bookPages(&view, &GalleryView::openPageRequested);
    QString title, text;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    // openSelected() does not return while its question is open, so the second function answers it
    // from within. The result tells whether a question came up at all.
    const bool asked = whileModalOpen<QMessageBox>(
        [&] { view.openSelected(); },
        [&](QMessageBox& box) {
            // The details are copied out and compared later because a failing QCOMPARE only
            // returns from the function it stands in, which here would be the lambda.
            title = box.windowTitle();
            text = box.text();
            defaultButton = box.standardButton(box.defaultButton());
            // For NoButton the box has no such button and button() gives null. Rejecting the box
            // then ends the wait, and the comparison of asked below reports the unexpected
            // question.
            if (QAbstractButton* button = box.button(QMessageBox::StandardButton(answer)))
                button->click();
            else
                box.reject(); // asked where no question was due
        });
    QCOMPARE(asked, answer != QMessageBox::NoButton);
    if (asked) {
        QCOMPARE(title, QString("Open All Of Them?"));
        QCOMPARE(text, QString("Open 9 paintings? Each one gets its own tab."));
        // With No as the default, a stray Enter opens nothing.
        QCOMPARE(defaultButton, QMessageBox::No);
    }
    QSignalSpy& spy = inBook ? bookPages : files;
    QCOMPARE(spy.count(), opened);
    // The sum shows that the other signal stayed silent: pages from a book must not also arrive as
    // plain files.
    QCOMPARE(files.count() + bookPages.count(), opened);
    for (int i = 0; i < opened; ++i)
        QCOMPARE(spy.at(i).at(0).toString(),
                 view.pageModel()->index(i).data(GalleryModel::PathRole).toString());
}

void TestGalleryView::gridAndSearchBoxKeys() {
    // fox is newer than hen, so without a search fox is row 0 and hen is row 1.
    QVERIFY(!file("hen.wip", 1).isEmpty() && !file("fox.wip").isEmpty());
    GalleryView& view = makeView();
    view.show();
    // Key focus and window shortcuts work only in the active window, so the test waits for that
    // before sending keys.
    view.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&view));
    QListView* grid = view.pageGrid();
    QLineEdit* box = view.searchBox();
    grid->setFocus();

    // A window key on Escape, as the main window has one.
    QAction windowEscape(&view);
    windowEscape.setShortcut(Qt::Key_Escape);
    windowEscape.setShortcutContext(Qt::WindowShortcut);
    view.addAction(&windowEscape);
    QSignalSpy windowKeys(&windowEscape, &QAction::triggered);

    // Escape with nothing to clear is the grid's own, and so the window's.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // eventFilter() is public in QObject, so the call through the base reaches the view's override
    // whatever access it has there. False means the key was not consumed and goes on to the grid.
    QVERIFY(!static_cast<QObject&>(view).eventFilter(grid, &escape));
    QTest::keyClick(grid, Qt::Key_Escape);
    QCOMPARE(windowKeys.count(), 1);
    // The one expected trigger is wiped so that the later count of 0 covers only the Escapes that
    // follow.
    windowKeys.clear();

    // A printable key starts a search; Ctrl with a letter does not.
    QTest::keyClick(grid, Qt::Key_H, Qt::ControlModifier);
    QCOMPARE(box->text(), QString());
    QTest::keyClick(grid, Qt::Key_H);
    QCOMPARE(box->text(), QString("h"));
    QCOMPARE(view.focusWidget(), box);
    // A single letter already filters: hen contains "h" and fox does not.
    QCOMPARE(shownNames(), QStringList({"hen.wip"}));

    // Down in the box goes to the grid's first row.
    QTest::keyClick(box, Qt::Key_Down);
    QCOMPARE(view.focusWidget(), grid);
    QCOMPARE(grid->currentIndex().row(), 0);

    // Escape in the grid clears the search and stays there; in the box it clears and leaves.
    QTest::keyClick(grid, Qt::Key_Escape);
    QCOMPARE(box->text(), QString());
    QCOMPARE(view.focusWidget(), grid);
    box->setText("fox");
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Escape);
    QCOMPARE(box->text(), QString());
    QCOMPARE(view.focusWidget(), grid);
    // The gallery's Escapes never reached the window's key.
    QCOMPARE(windowKeys.count(), 0);

    // Enter in the grid opens the selection.
    QSignalSpy opened(&view, &GalleryView::openRequested);
    // The search is empty again, so both pages are back and row 1 is hen.
    grid->selectionModel()->select(view.pageModel()->index(1), QItemSelectionModel::Select);
    QTest::keyClick(grid, Qt::Key_Return);
    QCOMPARE(opened.count(), 1);
    QCOMPARE(QFileInfo(opened.at(0).at(0).toString()).fileName(), QString("hen.wip"));

    // Ctrl+F puts the focus in the box with its text selected.
    box->setText("hen");
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(view.focusWidget(), box);
    QCOMPARE(box->selectedText(), QString("hen"));
}

void TestGalleryView::theBackButtonOfTheMouseClosesTheBook() {
    const QString a = file("a.wip");
    GalleryView& view = makeView();
    const QString id = view.store().create("Book", {a});
    view.reloadBooks();
    QSignalSpy changed(&view, &GalleryView::openBookChanged);
    view.openBook(id);
    view.openBook(id);
    QCOMPARE(changed.count(), 2); // also for the book already open
    QCOMPARE(changed.at(0).at(0).toString(), id);

    QMouseEvent back(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::BackButton, Qt::BackButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&view, &back);
    // QWidget's own handling of a mouse press ignores the event, so an accepted one shows that the
    // view took it. sendEvent() delivers it at once, and the result can be read straight away.
    QVERIFY(back.isAccepted());
    QCOMPARE(view.openBookId(), QString());
    QCOMPARE(changed.count(), 3);
    // Closing a book is reported by the same signal as opening one, with an empty id.
    QCOMPARE(changed.at(2).at(0).toString(), QString());
    QVERIFY(view.shelf()->isVisibleTo(&view));

    // Leaving the sketchbooks closes the book without a word.
    view.openBook(id);
    view.setMode(0);
    QCOMPARE(view.openBookId(), QString());
    // Opening the book again brought the count from 3 to 4, so a signal from setMode(0) would have
    // made it 5.
    QCOMPARE(changed.count(), 4);
    // The back button returns to the shelf too.
    view.setMode(1);
    view.openBook(id);
    view.backButton()->click();
    QCOMPARE(view.openBookId(), QString());
}

// QTEST_MAIN supplies main() with an application object, which widgets need, and runs the private
// slots in the order they are declared. The moc file is included below because the Q_OBJECT class
// is declared in a .cpp file.
QTEST_MAIN(TestGalleryView)
#include "test_gallery_view.moc"
