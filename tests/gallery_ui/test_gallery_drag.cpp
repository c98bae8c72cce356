// Dragging pages and books inside the gallery with real mouse events on the grid's and the
// shelf's viewports (offscreen), over a scratch store and real files: when a drag starts, what
// it carries, where each drop lands (books, the new-book card, pages, gaps, the back button),
// reordering the shelf, and the clicks on the two creation cards.
#include "settings/app_settings.h"
#include "gallery/gallery_index.h"
#include "gallery/gallery_test_files.h"
#include "gallery/sketchbook_store.h"
#include "support/test_settings.h"
#include "support/while_modal_open.h"
#include "support/widget_events.h"
#include "ui/gallery/gallery_delegate.h"
#include "ui/gallery/gallery_model.h"
#include "ui/gallery/gallery_view.h"
#include "ui/gallery/shelf_view.h"
#include "ui/gallery/sketchbook_delegate.h"
#include "ui/widgets/drag_ghost.h"

#include <QApplication>
#include <QInputDialog>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace vesk;
using namespace vesk::test;

// Drives one GalleryView per test by sending mouse events straight to the viewports of its page
// grid and shelf, then compares the store, the models and the drag visuals with what the gesture
// should give. init builds four page files, a store file and a shown view, and cleanup drops them,
// so no book or order passes from one test to the next. The geometry helpers turn a page path or
// shelf row into viewport points, and drag() plays the gesture between two of them. Tests that
// look at the state in mid-drag leave the button down and must send the release themselves.
class TestGalleryDrag : public QObject {
    Q_OBJECT

private slots:
    // One settings store serves the whole run; init empties the values in it, so a mode or order
    // saved by one test does not reach the next.
    void initTestCase() { settings_ = std::make_unique<ScopedSettingsStore>(); }
    void init() {
        AppSettings::instance().settings.clear();
        dir_ = std::make_unique<QTemporaryDir>();
        pages_.clear();
        for (const char* name : {"a.wip", "b.wip", "c.wip", "d.wip"}) {
            const QString path = dir_->filePath(name);
            // Four real files are needed because a canonical path can only be taken of a file that
            // exists. Their ages grow with the index: a is 60 seconds old, b 120, c 180 and d 240.
            QVERIFY(writeWip(path));
            // a newest: the loose pages show a, b, c, d.
            QVERIFY(setModified(path, QDateTime::currentDateTime().addSecs(-60 * (pages_.size() + 1))));
            // Canonical because tile() finds pages by comparing path strings, and a temporary
            // directory reached through a symbolic link would otherwise have two spellings.
            pages_ << QFileInfo(path).canonicalFilePath();
        }
        // The store file lies in the scratch directory, so each test begins with no books and no
        // saved order.
        view_ = std::make_unique<GalleryView>(nullptr, dir_->filePath("sketchbooks.json"));
        // Size and exposure come before any test body: tile rectangles and the mapping between
        // grid, shelf and back button are only meaningful once the view is laid out on a window.
        view_->resize(1100, 800);
        view_->setRecentFiles(pages_);
        view_->rescan();
        view_->show();
        QVERIFY(QTest::qWaitForWindowExposed(view_.get()));
    }
    // The view goes first, while the directory holding its store and pages still exists;
    // destroying the QTemporaryDir removes the files.
    void cleanup() {
        view_.reset();
        dir_.reset();
    }

    void whenADragStarts_data();
    void whenADragStarts();
    void recentImagesDragNothingButBackStillCloses();
    void dropsOutsideABook_data();
    void dropsOutsideABook();
    void dropsInsideABook_data();
    void dropsInsideABook();
    void theBackButtonTakesPagesOut();
    void theDragShowsItsTargets();
    void booksMoveAlongTheShelf_data();
    void booksMoveAlongTheShelf();
    void theCreationCards();
    void reorderPagesEdges();

private:
    // Item views take their mouse events on the viewport, and visualRect() answers in viewport
    // coordinates, so both helpers return that widget and not the view around it.
    QWidget* grid() const { return view_->pageGrid()->viewport(); }
    QWidget* shelf() const { return view_->shelf()->viewport(); }
    // Walks the rows for a matching path, so it follows the page wherever the last reorder put it.
    // A path with no row gives a null rectangle, so callers must name a page that is on show.
    QRect tile(const QString& path) const {
        const GalleryModel* model = view_->pageModel();
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->index(row).data(GalleryModel::PathRole).toString() == path)
                return view_->pageGrid()->visualRect(model->index(row));
        return QRect();
    }
    // A point at fraction f of the tile's width, half way down.
    QPoint at(const QString& path, double f) const {
        // The fraction picks the drop zone: in a tile 200 wide, 0.1 is 20 pixels in (left
        // quarter), 0.5 the middle and 0.9 is 180 pixels in (right quarter).
        const QRect r = tile(path);
        return QPoint(r.left() + int(r.width() * f), r.center().y());
    }
    // Rows count the books first and the "New Sketchbook" card after them: the card is row 0 on an
    // empty shelf and row 1 beside one book.
    QRect bookCell(int row) const { return view_->shelf()->visualRect(view_->shelfModel()->index(row)); }
    // Left press on `from` in the source viewport, moves past the threshold and to `to` (a
    // point of `target`), all sent to the source as a grabbed mouse gets them; released there
    // unless release is false.
    void drag(QWidget* source, QPoint from, QWidget* target, QPoint to, bool release = true,
              Qt::KeyboardModifiers mods = Qt::NoModifier) {
        sendMouse(source, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, mods);
        // The target point is carried through global coordinates into the source's own, so it may
        // lie outside the source's rectangle, as when a page is dragged from the grid to the
        // shelf.
        const QPoint end = source->mapFromGlobal(target->mapToGlobal(to));
        // Two pixels beyond the start distance, so this first move alone is enough to turn the
        // press into a drag; with a distance of 10 it goes 12 to the right.
        const QPoint step = from + QPoint(QApplication::startDragDistance() + 2, 0);
        sendMouse(source, QEvent::MouseMove, step, Qt::NoButton, Qt::LeftButton, mods);
        sendMouse(source, QEvent::MouseMove, (step + end) / 2, Qt::NoButton, Qt::LeftButton, mods);
        sendMouse(source, QEvent::MouseMove, end, Qt::NoButton, Qt::LeftButton, mods);
        // In a release event the left button is the one that changed, and the held buttons no
        // longer include it.
        if (release)
            sendMouse(source, QEvent::MouseButtonRelease, end, Qt::LeftButton, Qt::NoButton, mods);
    }
    QStringList namesOf(const QStringList& paths) const {
        QStringList out;
        for (const QString& p : paths)
            out << QFileInfo(p).baseName();
        return out;
    }
    // The visible order of pages by short name. Rows without a path, such as the "New Page" card,
    // are left out, so lists can be compared whether or not a book is open.
    QStringList shownNames() const {
        QStringList out;
        const GalleryModel* model = view_->pageModel();
        for (int row = 0; row < model->rowCount(); ++row) {
            const QString path = model->index(row).data(GalleryModel::PathRole).toString();
            if (!path.isEmpty())
                out << QFileInfo(path).baseName();
        }
        return out;
    }

    // Members are destroyed in reverse order of declaration, so the view would go before the
    // directory and the settings even if cleanup had not run.
    std::unique_ptr<ScopedSettingsStore> settings_;
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<GalleryView> view_;
    // Canonical paths of a, b, c and d at indexes 0 to 3. The list keeps this order whatever the
    // drags do, so pages_[2] is c throughout.
    QStringList pages_;
};

void TestGalleryDrag::whenADragStarts_data() {
    // The modifiers travel as int and are turned back in the test, so the column uses a type
    // QVariant already knows.
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("pressInSelection");
    QTest::addColumn<bool>("starts");
    QTest::addColumn<QStringList>("carried");
    // With a and b selected, pressing on d carries d alone; pressing on b carries both. With Shift
    // or Control the press starts no drag, and the carried list is empty.
    QTest::newRow("outside the selection") << int(Qt::NoModifier) << false << true << QStringList{"d"};
    QTest::newRow("inside the selection") << int(Qt::NoModifier) << true << true << QStringList{"a", "b"};
    QTest::newRow("shift") << int(Qt::ShiftModifier) << true << false << QStringList{};
    QTest::newRow("control") << int(Qt::ControlModifier) << false << false << QStringList{};
}

void TestGalleryDrag::whenADragStarts() {
    QFETCH(int, modifiers);
    QFETCH(bool, pressInSelection);
    QFETCH(bool, starts);
    QFETCH(QStringList, carried);
    // Selected through the selection model, so no earlier click can affect the drag under test.
    QItemSelectionModel* selection = view_->pageGrid()->selectionModel();
    for (int row : {0, 1})
        selection->select(view_->pageModel()->index(row), QItemSelectionModel::Select);
    const QPoint from = at(pressInSelection ? pages_[1] : pages_[3], 0.5);
    // The button stays down, since the ghost, the dimming and the carried paths are checked while
    // the drag is running.
    drag(grid(), from, grid(), from + QPoint(40, 60), false, Qt::KeyboardModifiers(modifiers));
    QCOMPARE(view_->pageDragging(), starts);
    QCOMPARE(namesOf(view_->draggedPaths()), carried);
    if (starts) {
        QVERIFY(view_->dragGhost() && view_->dragGhost()->isVisible());
        QCOMPARE(view_->dragGhost()->count(), int(carried.size()));
        // The ghost takes 78% of a grid cell's width but at least 64: a cell of 200 gives 156, one
        // of 80 gives 62 and so 64.
        QCOMPARE(view_->dragGhost()->width(),
                 std::max(64, int(0.78 * view_->pageGrid()->gridSize().width())));
        // Its centre follows the pointer.
        const QPoint pointer = view_->mapFromGlobal(grid()->mapToGlobal(from + QPoint(40, 60)));
        // Two pixels are allowed because the centre of a rectangle is rounded to whole pixels.
        QVERIFY((view_->dragGhost()->geometry().center() - pointer).manhattanLength() <= 2);
        QVERIFY(view_->pageDelegate()->dimOthers);
    }
    // Sent for the rows without a drag too, so every row ends with the button up and the dimming
    // gone.
    sendMouse(grid(), QEvent::MouseButtonRelease, from + QPoint(40, 60), Qt::LeftButton, Qt::NoButton);
    QVERIFY(!view_->pageDragging());
    QVERIFY(!view_->pageDelegate()->dimOthers);
}

void TestGalleryDrag::recentImagesDragNothingButBackStillCloses() {
    const QString id = view_->store().create("Book", {pages_[0]});
    view_->reloadBooks();
    // With mode 0 set, a left drag in the grid starts nothing, even though a book is then opened.
    view_->setMode(0);
    view_->openBook(id);
    const QPoint from = at(pages_[1], 0.5);
    drag(grid(), from, grid(), from + QPoint(80, 0), false);
    QVERIFY(!view_->pageDragging());
    sendMouse(grid(), QEvent::MouseButtonRelease, from + QPoint(80, 0), Qt::LeftButton, Qt::NoButton);
    // The spy is made after openBook, so the count of 1 covers the closing alone.
    QSignalSpy changed(view_.get(), &GalleryView::openBookChanged);
    // The press is enough to close the book; no release of the back button is sent.
    sendMouse(grid(), QEvent::MouseButtonPress, from, Qt::BackButton, Qt::BackButton);
    QCOMPARE(view_->openBookId(), QString());
    QCOMPARE(changed.count(), 1);
}

void TestGalleryDrag::dropsOutsideABook_data() {
    QTest::addColumn<double>("where");     // fraction of a's width
    QTest::addColumn<QStringList>("book"); // the new book's pages, empty: none made
    QTest::addColumn<QStringList>("loose");
    // c dropped on the middle of a makes a book with the target first and the dragged page after
    // it. Both leave the loose pages, so b and d remain.
    QTest::newRow("middle makes a book") << 0.5 << QStringList{"a", "c"} << QStringList{"b", "d"};
    // The left quarter puts c before a, the right quarter puts it between a and b; neither makes a
    // book.
    QTest::newRow("left quarter reorders") << 0.1 << QStringList{} << QStringList{"c", "a", "b", "d"};
    QTest::newRow("right quarter reorders") << 0.9 << QStringList{} << QStringList{"a", "c", "b", "d"};
}

void TestGalleryDrag::dropsOutsideABook() {
    QFETCH(double, where);
    QFETCH(QStringList, book);
    QFETCH(QStringList, loose);
    drag(grid(), at(pages_[2], 0.5), grid(), at(pages_[0], where));
    QCOMPARE(view_->store().books().size(), size_t(book.isEmpty() ? 0 : 1));
    if (!book.isEmpty()) {
        QCOMPARE(view_->store().books().front().name, QString("Sketchbook"));
        QCOMPARE(namesOf(view_->store().books().front().items), book);
    } else {
        QCOMPARE(namesOf(view_->store().order()), loose);
    }
    // Holds for both outcomes: the grid shows the new order after a reorder, and without the two
    // pages after they went into a book.
    QCOMPARE(shownNames(), loose);
    QVERIFY(!view_->pageDragging());
}

void TestGalleryDrag::dropsInsideABook_data() {
    QTest::addColumn<QStringList>("dragged"); // selected and dragged, by name
    QTest::addColumn<QString>("onto");
    QTest::addColumn<double>("where");
    QTest::addColumn<QStringList>("pages");
    // In an open book the middle of a tile is no special zone: d on the middle of b lands before
    // b, giving a, d, b, c. Only the right quarter means after.
    QTest::newRow("middle inserts before")
        << QStringList{"d"} << "b" << 0.5 << QStringList{"a", "d", "b", "c"};
    QTest::newRow("right quarter after") << QStringList{"a"} << "b" << 0.9 << QStringList{"b", "a", "c", "d"};
    QTest::newRow("two before the first")
        << QStringList{"c", "d"} << "a" << 0.1 << QStringList{"c", "d", "a", "b"};
    QTest::newRow("after the last") << QStringList{"a", "b"} << "d" << 0.9 << QStringList{"c", "d", "a", "b"};
    // Dropping a page on itself must leave the order as it was.
    QTest::newRow("onto itself") << QStringList{"b"} << "b" << 0.5 << QStringList{"a", "b", "c", "d"};
}

void TestGalleryDrag::dropsInsideABook() {
    QFETCH(QStringList, dragged);
    QFETCH(QString, onto);
    QFETCH(double, where);
    QFETCH(QStringList, pages);
    const QString id = view_->store().create("Book", pages_);
    view_->reloadBooks();
    view_->openBook(id);
    const auto path = [&](const QString& name) {
        return pages_[QStringList({"a", "b", "c", "d"}).indexOf(name)];
    };
    QItemSelectionModel* selection = view_->pageGrid()->selectionModel();
    for (const QString& name : dragged)
        selection->select(view_->pageModel()->index(pages_.indexOf(path(name))), QItemSelectionModel::Select);
    // The press falls on a selected tile, so all the selected pages move together and keep their
    // relative order.
    drag(grid(), at(path(dragged.first()), 0.5), grid(), at(path(onto), where));
    // The book is looked up again after the drop; the store and the grid must agree on the result.
    QCOMPARE(namesOf(view_->store().find(id)->items), pages);
    QCOMPARE(shownNames(), pages);
}

void TestGalleryDrag::theBackButtonTakesPagesOut() {
    const QString id = view_->store().create("Book", pages_.mid(0, 3));
    view_->reloadBooks();
    view_->openBook(id);
    QPushButton* back = view_->backButton();
    const QPoint onBack = back->rect().center();
    // The button lies outside the grid, yet the grid goes on getting the moves, as the widget
    // where the press was made.
    drag(grid(), at(pages_[1], 0.5), back, onBack, false);
    QVERIFY(view_->pageDragging());
    QVERIFY(!back->styleSheet().isEmpty()); // amber while over it
    // Off the button: its own look again.
    sendMouse(grid(), QEvent::MouseMove, at(pages_[2], 0.5), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(back->styleSheet(), QString());
    sendMouse(grid(), QEvent::MouseMove, grid()->mapFromGlobal(back->mapToGlobal(onBack)), Qt::NoButton,
              Qt::LeftButton);
    QCOMPARE(back->styleSheet(), QString("QPushButton { border: 2px solid #e8b25c; color: #f3d6a8; }"));
    sendMouse(grid(), QEvent::MouseButtonRelease, grid()->mapFromGlobal(back->mapToGlobal(onBack)),
              Qt::LeftButton, Qt::NoButton);
    // b leaves the book only; its file stays on disk, as the check two lines on shows.
    QCOMPARE(namesOf(view_->store().find(id)->items), QStringList({"a", "c"}));
    QCOMPARE(back->styleSheet(), QString());
    QVERIFY(QFileInfo::exists(pages_[1]));

    // Without an open book the button is no target, wherever the pointer is.
    view_->openBook(QString());
    // The same point was a target while the book was open, so it is the closed book that makes the
    // difference.
    QVERIFY(!view_->isOverBackButton(back->mapToGlobal(onBack)));
}

void TestGalleryDrag::theDragShowsItsTargets() {
    const QString id = view_->store().create("Book", {pages_[0]});
    view_->reloadBooks();
    // a is in the book, so the grid rows are b 0, c 1 and d 2; the highlighted row expected below
    // counts from these.
    QCOMPARE(shownNames(), QStringList({"b", "c", "d"}));
    // Over the book: its outline, nothing in the grid.
    drag(grid(), at(pages_[1], 0.5), shelf(), bookCell(0).center(), false);
    QCOMPARE(view_->shelfDelegate()->dropTargetId, id);
    QCOMPARE(view_->pageDelegate()->highlightRow, -1);
    QVERIFY(view_->shelfDelegate()->dimOthers);
    // Over the card.
    sendMouse(grid(), QEvent::MouseMove, grid()->mapFromGlobal(shelf()->mapToGlobal(bookCell(1).center())),
              Qt::NoButton, Qt::LeftButton);
    QVERIFY(view_->shelfDelegate()->createCardHighlighted);
    QCOMPARE(view_->shelfDelegate()->dropTargetId, QString());
    // Over a page's middle: the page; its edge: the insertion bar.
    sendMouse(grid(), QEvent::MouseMove, at(pages_[3], 0.5), Qt::NoButton, Qt::LeftButton);
    QVERIFY(!view_->shelfDelegate()->createCardHighlighted);
    QCOMPARE(view_->pageDelegate()->highlightRow, 2);
    // The bar may not exist yet at this point, so null counts as hidden.
    QVERIFY(!view_->pageDropIndicator() || view_->pageDropIndicator()->isHidden());
    sendMouse(grid(), QEvent::MouseMove, at(pages_[3], 0.1), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(view_->pageDelegate()->highlightRow, -1);
    QVERIFY(view_->pageDropIndicator() && view_->pageDropIndicator()->isVisible());
    QCOMPARE(view_->pageDropIndicator()->width(), 3);
    QCOMPARE(view_->pageDropIndicator()->styleSheet(), QString("background-color: #78aaff;"));
    // The bar, 3 wide, is centred on the left edge of d, the gap the page would go into.
    QVERIFY(qAbs(view_->pageDropIndicator()->geometry().center().x() - tile(pages_[3]).left()) <= 2);

    // Dropped on the book: one page more in it.
    sendMouse(grid(), QEvent::MouseButtonRelease,
              grid()->mapFromGlobal(shelf()->mapToGlobal(bookCell(0).center())), Qt::LeftButton,
              Qt::NoButton);
    QCOMPARE(namesOf(view_->store().find(id)->items), QStringList({"a", "b"}));
    QVERIFY(view_->pageDropIndicator()->isHidden());
    QVERIFY(!view_->shelfDelegate()->dimOthers);

    // Onto the "New Sketchbook" card: a book of its own.
    drag(grid(), at(pages_[2], 0.5), shelf(), bookCell(1).center());
    // The drop makes the book at once under the default name, whereas a click on the card asks for
    // one, as theCreationCards shows.
    QCOMPARE(view_->store().books().size(), size_t(2));
    QCOMPARE(view_->store().books().back().name, QString("Sketchbook"));
    QCOMPARE(namesOf(view_->store().books().back().items), QStringList({"c"}));
}

void TestGalleryDrag::booksMoveAlongTheShelf_data() {
    QTest::addColumn<int>("gapAfter"); // the book whose right half the drop lands on; -1: its own gap
    QTest::addColumn<QStringList>("order");
    QTest::addColumn<bool>("reset");
    // Two is the book dragged. Dropped past the middle of Three it goes last; dropped in the left
    // part of its own cell it stays, and the model must not be reset for nothing.
    QTest::newRow("after the third") << 2 << QStringList{"One", "Three", "Two"} << true;
    QTest::newRow("its own gap") << -1 << QStringList{"One", "Two", "Three"} << false;
}

void TestGalleryDrag::booksMoveAlongTheShelf() {
    QFETCH(int, gapAfter);
    QFETCH(QStringList, order);
    QFETCH(bool, reset);
    for (const char* name : {"One", "Two", "Three"})
        view_->store().create(name, {});
    view_->reloadBooks();
    // Made after reloadBooks, so that only what the drop does to the model is counted.
    QSignalSpy resets(view_->shelfModel(), &QAbstractItemModel::modelReset);
    const QRect two = bookCell(1);
    // Four pixels inside the right edge is in the right half of that book's cell; six inside the
    // left edge of Two is the gap it already occupies.
    const QPoint to = gapAfter >= 0 ? QPoint(bookCell(gapAfter).right() - 4, two.center().y())
                                    : QPoint(two.left() + 6, two.center().y());
    drag(shelf(), two.center(), shelf(), to, false);
    QVERIFY(view_->shelfDragging());
    QVERIFY(view_->shelfDropIndicator() && view_->shelfDropIndicator()->isVisible());
    QCOMPARE(view_->shelfDropIndicator()->styleSheet(), QString("background-color: #e8b25c;"));
    sendMouse(shelf(), QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    QStringList names;
    for (const Sketchbook& book : view_->store().books())
        names << book.name;
    QCOMPARE(names, order);
    QCOMPARE(resets.count() > 0, reset);
    QVERIFY(view_->shelfDropIndicator()->isHidden());
}

void TestGalleryDrag::theCreationCards() {
    // The "New Sketchbook" card: a click runs the command once the click is done.
    const QPoint card = bookCell(0).center();
    QString proposed;
    // The first function starts the action, the second answers the dialog when it opens. The
    // click's effect comes later from the event loop, so the first function has to wait for it.
    const bool asked = whileModalOpen<QInputDialog>(
        [&] {
            sendMouse(shelf(), QEvent::MouseButtonPress, card, Qt::LeftButton, Qt::LeftButton);
            sendMouse(shelf(), QEvent::MouseButtonRelease, card, Qt::LeftButton, Qt::NoButton);
            QCOMPARE(view_->store().books().size(), size_t(0)); // not yet: after the click
            // The waiting runs the event loop, in which the dialog opens and is accepted; only
            // then does the store hold the book.
            QTRY_COMPARE(view_->store().books().size(), size_t(1));
        },
        [&](QInputDialog& dialog) {
            // Read before the text is replaced, and kept outside because the dialog does not
            // outlive the answer.
            proposed = dialog.textValue();
            dialog.setTextValue("Birds");
            dialog.accept();
        });
    QVERIFY(asked);
    QCOMPARE(proposed, QString("Sketchbook"));
    QCOMPARE(view_->store().books().size(), size_t(1));
    // Pressed on it and released elsewhere: nothing.
    sendMouse(shelf(), QEvent::MouseButtonPress, bookCell(1).center(), Qt::LeftButton, Qt::LeftButton);
    sendMouse(shelf(), QEvent::MouseButtonRelease, QPoint(bookCell(1).right() + 200, 20), Qt::LeftButton,
              Qt::NoButton);
    // The command runs after the click, so checking at once would prove nothing; the wait gives a
    // late dialog time to appear.
    QTest::qWait(50);
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(view_->store().books().size(), size_t(1));

    // The "New Page" card of an open book: addPageRequested once, after the click.
    const QString id = view_->store().books().front().id;
    // The book made by the dialog is empty. One page is added, which puts the "New Page" card at
    // row 1.
    QVERIFY(view_->store().addPage(id, pages_[0]));
    view_->openBook(id);
    QSignalSpy add(view_.get(), &GalleryView::addPageRequested);
    const QPoint newPage = view_->pageGrid()->visualRect(view_->pageModel()->index(1)).center();
    sendMouse(grid(), QEvent::MouseButtonPress, newPage, Qt::LeftButton, Qt::LeftButton);
    sendMouse(grid(), QEvent::MouseButtonRelease, newPage, Qt::LeftButton, Qt::NoButton);
    QCOMPARE(add.count(), 0);
    QTRY_COMPARE(add.count(), 1);
    QCOMPARE(add.at(0).at(0).toString(), id);
    // A second, delayed signal would come in this time, so the count is checked again.
    QTest::qWait(50);
    QCOMPARE(add.count(), 1);
}

void TestGalleryDrag::reorderPagesEdges() {
    // A target that is itself moved changes nothing.
    view_->reorderPages({pages_[1], pages_[2]}, pages_[2]);
    QCOMPARE(view_->store().order(), QStringList());
    // An empty target moves the pages to the end, in the order given.
    view_->reorderPages({pages_[2], pages_[0]}, QString());
    // From a, b, c, d, taking out c and a leaves b and d, and the two follow as c, a and not in
    // their former order.
    QCOMPARE(namesOf(view_->store().order()), QStringList({"b", "d", "c", "a"}));
    // Already so: nothing is written.
    const QStringList before = view_->store().order();
    // d already stands right before c in b, d, c, a, so the request changes nothing.
    view_->reorderPages({pages_[3]}, pages_[2]);
    QCOMPARE(view_->store().order(), before);
}

// Provides a main() with a QApplication, which widgets need. The moc output is included after it
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestGalleryDrag)
#include "test_gallery_drag.moc"
