// What a painter sees of the start screen in the real main window under Xvfb, over a scratch
// home whose gallery holds a book of three pages and a watched folder of two loose paintings:
// the shelf, the page grid with real thumbnails and the "New Painting" bar once the last tab
// closes; typing in the grid searches; a double click on the book opens it; a double click on a
// page opens it in a book tab. The screen is read back from the X server into the artefact
// folder and checked at sample points. A loose painting dragged onto the book: the book's
// outline turns amber and the other tile dims while it travels, the book holds it after, and
// a right click on a page opens its menu.
#include "app/main_window_factory.h"
#include "canvas/canvas_widget.h"
#include "core/path_key.h"
#include "document/document.h"
#include "gallery/gallery_index.h"
#include "gallery/gallery_test_files.h"
#include "gallery/sketchbook_store.h"
#include "settings/app_settings.h"
#include "support/image_compare.h"
#include "support/test_settings.h"
#include "support/widget_events.h"
#include "ui/gallery/gallery_delegate.h"
#include "ui/gallery/gallery_model.h"
#include "ui/gallery/gallery_view.h"
#include "ui/gallery/shelf_view.h"
#include "ui/gallery/start_screen.h"
#include "ui/mainwindow/doc_tab_bar.h"
#include "ui/mainwindow/main_window.h"
#include "ui/widgets/drag_ghost.h"
#include "ui/widgets/textured_background.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace vesk;

namespace {

// writeWip's colour word: red in the low byte.
uint32_t colourWord(const QColor& c) {
    return 0xff000000u | uint32_t(c.blue()) << 16 | uint32_t(c.green()) << 8 | uint32_t(c.red());
}

QImage grabScreen(QWidget* window) {
    return window->screen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

bool near(const QColor& a, const QColor& b, int tolerance) {
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance;
}

QString describe(const QColor& c) {
    return QStringLiteral("rgb(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

} // namespace

class TestMainWindowGalleryGl : public QObject {
    Q_OBJECT

private slots:
    void init() {
        settings_ = std::make_unique<test::ScopedSettingsStore>();
        home_ = std::make_unique<QTemporaryDir>();
        savedHome_ = qgetenv("HOME");
        qputenv("HOME", home_->path().toUtf8());
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir(dir_->path()).mkpath("book") && QDir(dir_->path()).mkpath("loose"));
        pages_.clear();
        const QList<QColor> pageColours{pageColour_, QColor(220, 200, 40), QColor(40, 160, 90)};
        for (int i = 0; i < 3; ++i) {
            pages_ << QDir(dir_->path()).filePath(QString("book/harbour %1.wip").arg(i + 1));
            QVERIFY(test::writeWip(pages_.last(), 640, 480, 64, 1, 0, colourWord(pageColours[i])));
        }
        loose_ = {QDir(dir_->path()).filePath("loose/gulls.wip"),
                  QDir(dir_->path()).filePath("loose/boats.wip")};
        QVERIFY(test::writeWip(loose_[0], 400, 300, 64, 1, 0, colourWord(looseColour_)));
        QVERIFY(test::writeWip(loose_[1], 300, 400, 64, 1, 0, colourWord(QColor(200, 90, 160))));
        QVERIFY(test::setModified(loose_[0], QDateTime::currentDateTime().addSecs(-60)));
        {
            // The books the program finds at its start.
            SketchbookStore store;
            QVERIFY(store.filePath().startsWith(home_->path()));
            bookId_ = store.create("Harbour", pages_);
        }
        AppSettings::instance().setGalleryWatchedFolders({QDir(dir_->path()).filePath("loose")});

        widget_ = createMainWindow();
        window_ = qobject_cast<MainWindow*>(widget_.get());
        QVERIFY(window_);
        window_->setUnsavedPrompt(
            [](const QString&, const QString&) { return MainWindow::UnsavedAnswer::Nope; });
        window_->resize(1600, 1000);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_));
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_));
        screen_ = qobject_cast<StartScreen*>(window_->startScreen());
        QVERIFY(screen_);
    }
    void cleanup() {
        widget_.reset();
        window_ = nullptr;
        screen_ = nullptr;
        qputenv("HOME", savedHome_);
        dir_.reset();
        home_.reset();
        settings_.reset();
    }

    void fromTheShelfToAPage();
    void aPageDraggedIntoTheBook();

private:
    // Until every listed file has its thumbnail and the screen has drawn them.
    void settleGallery() {
        GalleryIndex* index = screen_->gallery()->galleryIndex();
        QTRY_VERIFY_WITH_TIMEOUT(index->count() > 0 &&
                                     std::all_of(index->items().begin(), index->items().end(),
                                                 [](const GalleryItem& i) { return i.hasThumbnail; }),
                                 10000);
        QTest::qWait(300);
    }
    QColor screenPixel(const QImage& screen, QWidget* widget, QPoint at) const {
        const QPoint p = widget->mapToGlobal(at) - window_->screen()->geometry().topLeft();
        return screen.pixelColor(p);
    }
    void doubleClick(QWidget* viewport, QPoint at) {
        test::sendMouse(viewport, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        test::sendMouse(viewport, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
        test::sendMouse(viewport, QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
        test::sendMouse(viewport, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    }
    int gridRowOf(const QString& path) const {
        const GalleryModel* model = screen_->gallery()->pageModel();
        for (int row = 0; row < model->rowCount(); ++row)
            if (samePath(model->index(row).data(GalleryModel::PathRole).toString(), path))
                return row;
        return -1;
    }
    // The middle of a grid tile's card, where its thumbnail is.
    QPoint cardMiddle(int row) const {
        QListView* grid = screen_->gallery()->pageGrid();
        return GalleryDelegate::cardRect(grid->visualRect(screen_->gallery()->pageModel()->index(row)))
            .center();
    }

    const QColor pageColour_{40, 90, 200};
    const QColor looseColour_{210, 80, 40};
    std::unique_ptr<test::ScopedSettingsStore> settings_;
    std::unique_ptr<QTemporaryDir> home_;
    QByteArray savedHome_;
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<QWidget> widget_;
    MainWindow* window_ = nullptr;
    StartScreen* screen_ = nullptr;
    QStringList pages_;
    QStringList loose_;
    QString bookId_;
};

void TestMainWindowGalleryGl::fromTheShelfToAPage() {
    const QDir out(test::artifactDir());
    // A start with nothing named shows the start screen.
    openStartupDocuments(widget_.get(), {});
    QTRY_COMPARE(window_->centralStack()->currentWidget(), window_->startScreen());
    QVERIFY(window_->documents().empty());
    GalleryView* gallery = screen_->gallery();
    QCOMPARE(gallery->mode(), 1);
    ShelfView* shelf = gallery->shelf();
    QListView* grid = gallery->pageGrid();
    QVERIFY(shelf->isVisible() && grid->isVisible());
    QCOMPARE(gallery->pagesHeadingLabel()->text(), QString("Loose Pages:"));
    QCOMPARE(gallery->pageModel()->rowCount(), 2); // the book's pages are in the book
    QCOMPARE(screen_->titleLabel()->text(), QString("New Painting"));
    QCOMPARE(screen_->createButton()->text(), QString("Create New Painting"));
    settleGallery();

    const QImage start = grabScreen(window_);
    QVERIFY(start.save(out.filePath("gallery_start_screen.png")));
    // The shelf's bookcase right of the book, as the shelf paints it over the start screen's
    // background.
    QImage expected(screen_->size(), QImage::Format_RGB32);
    const QPoint shelfAt = shelf->viewport()->mapTo(screen_, QPoint(0, 0));
    {
        QPainter p(&expected);
        ui::paintTexturedBackground(p, expected.rect());
        p.translate(shelfAt);
        ShelfView::paintShelf(&p, shelf->viewport()->size(), shelf->surface(),
                              ShelfView::surfacePixmap(shelf->surface()));
    }
    const QSize wall = shelf->viewport()->size();
    for (const QPoint at : {QPoint(wall.width() - 80, wall.height() / 3), QPoint(wall.width() / 2 + 300, 20),
                            QPoint(wall.width() - 200, wall.height() - 10)}) {
        QVERIFY(!shelf->indexAt(at).isValid());
        const QColor seen = screenPixel(start, shelf->viewport(), at);
        const QColor want = expected.pixelColor(shelfAt + at);
        QVERIFY2(near(seen, want, 12), qPrintable(describe(seen) + " against " + describe(want)));
    }
    // A loose painting's thumbnail in its tile.
    const int gullsRow = gridRowOf(loose_[0]);
    QVERIFY(gullsRow >= 0);
    const QColor gulls = screenPixel(start, grid->viewport(), cardMiddle(gullsRow));
    QVERIFY2(near(gulls, looseColour_, 24), qPrintable(describe(gulls)));

    // Keys typed in the grid land in the search box, which keeps the keyboard.
    grid->setFocus(Qt::MouseFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(grid));
    QTest::qWait(50); // a turn of the event loop, in which a focus thief would strike
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_G);
    QCOMPARE(gallery->searchBox()->text(), QString("g"));
    QTest::qWait(50);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(gallery->searchBox()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_U);
    QCOMPARE(gallery->searchBox()->text(), QString("gu"));
    QCOMPARE(gallery->pageModel()->rowCount(), 1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCOMPARE(gallery->searchBox()->text(), QString());
    QCOMPARE(gallery->pageModel()->rowCount(), 2);

    // A double click on the book opens it.
    const QRect book = shelf->visualRect(gallery->shelfModel()->index(0, 0));
    QVERIFY(book.isValid());
    doubleClick(shelf->viewport(), book.center());
    QCOMPARE(gallery->openBookId(), bookId_);
    QCOMPARE(screen_->titleLabel()->text(), QString("New Page"));
    QCOMPARE(screen_->createButton()->text(), QString("Create Page in Harbour"));
    QVERIFY(gallery->backButton()->isVisible());
    QCOMPARE(gallery->titleLabel()->text(), QString("Harbour"));
    QCOMPARE(gallery->pageModel()->rowCount(), 4); // three pages and the "New Page" card
    settleGallery();
    const QImage open = grabScreen(window_);
    QVERIFY(open.save(out.filePath("gallery_book_open.png")));
    const QColor first = screenPixel(open, grid->viewport(), cardMiddle(0));
    QVERIFY2(near(first, pageColour_, 24), qPrintable(describe(first)));

    // A double click on the first page opens it in the book's tab.
    doubleClick(grid->viewport(), cardMiddle(0));
    QTRY_COMPARE(window_->documents().count(), 1);
    QVERIFY(samePath(QString::fromUtf8(window_->currentDocument()->filePath), pages_[0]));
    QCOMPARE(window_->centralStack()->currentWidget(), window_->canvasWidget());
    const SketchbookPageContext* context = window_->sketchbookPageContext(window_->currentDocument().get());
    QVERIFY(context);
    QCOMPARE(context->bookId, bookId_);
    QCOMPARE(context->index, 0);
    QVERIFY(window_->tabRow()->isVisible());
    QCOMPARE(window_->tabBar()->tabText(0), QString("Harbour - harbour 1  1/3"));
    CanvasWidget* canvas = window_->canvasWidget();
    QSignalSpy frames(canvas, &CanvasWidget::frameRendered);
    QTRY_VERIFY(canvas->isGlInitialised());
    canvas->update();
    QTRY_VERIFY(frames.count() > 0);
    QTest::qWait(300);
    frames.clear();
    canvas->update();
    QTRY_VERIFY(frames.count() > 0);
    const QImage page = grabScreen(window_);
    QVERIFY(page.save(out.filePath("gallery_page_opened.png")));
    const QColor middle = screenPixel(page, canvas, canvas->rect().center());
    QVERIFY2(near(middle, pageColour_, 24), qPrintable(describe(middle)));
}

void TestMainWindowGalleryGl::aPageDraggedIntoTheBook() {
    const QDir out(test::artifactDir());
    openStartupDocuments(widget_.get(), {});
    QTRY_COMPARE(window_->centralStack()->currentWidget(), window_->startScreen());
    GalleryView* gallery = screen_->gallery();
    ShelfView* shelf = gallery->shelf();
    QListView* grid = gallery->pageGrid();
    settleGallery();
    const QRect book = shelf->visualRect(gallery->shelfModel()->index(0, 0));
    const int gullsRow = gridRowOf(loose_[0]), boatsRow = gridRowOf(loose_[1]);
    QVERIFY(gullsRow >= 0 && boatsRow >= 0);
    const QImage before = grabScreen(window_);
    const auto amberIn = [&](const QImage& shot, const QRect& cell) {
        int n = 0;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x)
                if (near(screenPixel(shot, shelf->viewport(), QPoint(x, y)), QColor(0xe8, 0xb2, 0x5c), 30))
                    ++n;
        return n;
    };
    QCOMPARE(amberIn(before, book), 0);
    const QColor boatsBefore = screenPixel(before, grid->viewport(), cardMiddle(boatsRow));

    // Gulls pressed, dragged past the threshold and held over the book.
    QWidget* source = grid->viewport();
    const QPoint from = cardMiddle(gullsRow);
    const QPoint over = source->mapFromGlobal(shelf->viewport()->mapToGlobal(book.center()));
    test::sendMouse(source, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    for (int i = 1; i <= 8; ++i)
        test::sendMouse(source, QEvent::MouseMove, from + (over - from) * i / 8, Qt::NoButton,
                        Qt::LeftButton);
    QVERIFY(gallery->pageDragging());
    QTest::qWait(300);
    const QImage dragging = grabScreen(window_);
    QVERIFY(dragging.save(out.filePath("gallery_page_dragged_onto_book.png")));
    QVERIFY2(amberIn(dragging, book) > 20, qPrintable(QString::number(amberIn(dragging, book))));
    // The ghost follows the pointer; the other tile is dimmed.
    QVERIFY(gallery->dragGhost()->isVisible());
    QVERIFY((gallery->dragGhost()->geometry().center() -
             gallery->mapFromGlobal(shelf->viewport()->mapToGlobal(book.center())))
                .manhattanLength() <= 2);
    const QColor boatsDimmed = screenPixel(dragging, grid->viewport(), cardMiddle(boatsRow));
    QVERIFY2(boatsDimmed.lightness() < boatsBefore.lightness() - 30,
             qPrintable(describe(boatsDimmed) + " against " + describe(boatsBefore)));

    test::sendMouse(source, QEvent::MouseButtonRelease, over, Qt::LeftButton, Qt::NoButton);
    QVERIFY(!gallery->pageDragging());
    QCOMPARE(gallery->store().find(bookId_)->items.size(), 4);
    QCOMPARE(gallery->shelfModel()->index(0, 0).data(SketchbookModel::PageCountRole).toInt(), 4);
    QCOMPARE(gallery->pageModel()->rowCount(), 1); // boats alone is loose now
    settleGallery();
    QVERIFY(grabScreen(window_).save(out.filePath("gallery_after_drop.png")));

    // A right click on a page opens its menu.
    QString menuText;
    QTimer::singleShot(400, this, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (const QAction* action : menu->actions())
                menuText += action->text() + QLatin1Char('|');
            QVERIFY(grabScreen(window_).save(out.filePath("gallery_page_menu.png")));
            menu->close();
        }
    });
    const QPoint boats = cardMiddle(gridRowOf(loose_[1]));
    QContextMenuEvent context(QContextMenuEvent::Mouse, boats, grid->viewport()->mapToGlobal(boats));
    QApplication::sendEvent(grid->viewport(), &context);
    QVERIFY2(menuText.contains("Show in File Manager|"), qPrintable(menuText));
    QVERIFY(menuText.startsWith("Open|"));

    // The page dropped opens from inside the book, at its new place.
    doubleClick(shelf->viewport(), book.center());
    QCOMPARE(gallery->openBookId(), bookId_);
    const int gullsInBook = gridRowOf(loose_[0]);
    QCOMPARE(gullsInBook, 3);
    doubleClick(grid->viewport(), cardMiddle(gullsInBook));
    QTRY_COMPARE(window_->documents().count(), 1);
    const SketchbookPageContext* context2 = window_->sketchbookPageContext(window_->currentDocument().get());
    QVERIFY(context2);
    QCOMPARE(context2->bookId, bookId_);
    QCOMPARE(context2->index, 3);
    QCOMPARE(window_->tabBar()->tabText(0), QString("Harbour - gulls  4/4"));
}

QTEST_MAIN(TestMainWindowGalleryGl)
#include "test_main_window_gallery_gl.moc"
