// The start screen in the real main window on the offscreen platform, over a scratch settings
// store and a home folder of its own (so the gallery's "sketchbooks.json" is a scratch file),
// with the automatic name's clock fixed: new pages added from the gallery and from the book's
// tab on real files, their failures, the gallery's lists on showing, the create button and a
// book tab's cover.
#include "settings/app_settings.h"
#include "canvas/canvas_widget.h"
#include "document/document.h"
#include "document/layers/layer_stack.h"
#include "gallery/gallery_index.h"
#include "gallery/sketchbook_store.h"
#include "io/document_io.h"
#include "support/test_settings.h"
#include "ui/commands/new_canvas_form.h"
#include "ui/gallery/gallery_model.h"
#include "ui/gallery/gallery_view.h"
#include "ui/gallery/start_screen.h"
#include "ui/mainwindow/doc_tab_bar.h"
#include "ui/mainwindow/main_window.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace vesk;

namespace {

// The clock's 53 seconds have no place in kBase, which stops at the minute. Names made under this
// clock therefore share one stem, and a second page in the same folder can only differ by its
// suffix.
const QDateTime kClock(QDate(2026, 3, 14), QTime(9, 26, 53));
const QString kBase = QStringLiteral("Sketch_2026-03-14-09-26");

// Gives false when the save fails, so callers wrap it in QVERIFY or test it. The tile size is
// fixed at 64, which twoPagesAddedInOneMinute expects to find again in the pages it adds.
bool writePage(const QString& path, int width, int height, CanvasShape shape = CanvasShape::Rectangle,
               Colour paper = Colour{1.0f, 1.0f, 1.0f, 1.0f}) {
    Document doc(width, height, 64, 0, shape);
    doc.backgroundColour = paper;
    return DocumentIO::saveWip(doc, path.toStdString(), nullptr);
}

// Every file of the folder with its modification time, to see that nothing was touched.
QStringList folderState(const QString& folder) {
    // Entries come sorted by name, so two calls over an untouched folder give equal lists. A new,
    // renamed or resized file changes a line, and so does a rewrite of the same length, through
    // its time in milliseconds. Subfolders are not listed.
    QStringList lines;
    for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files, QDir::Name))
        lines << info.fileName() + QLatin1Char(' ') +
                     QString::number(info.lastModified().toMSecsSinceEpoch()) + QLatin1Char(' ') +
                     QString::number(info.size());
    return lines;
}

} // namespace

// QtTest runs init() and cleanup() around each test function, and around each data row, so a test
// starts with a fresh window, home and page folder and may leave its books and files behind. The
// hooks set in initTestCase() last for the whole run.
class TestMainWindowGallery : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // An empty hook keeps a message box from waiting for a click that would never come in an
        // unattended run.
        CanvasWidget::setMessageBoxHook([](const QString&, const QString&) {});
        setAutoNameClock([] { return kClock; });
    }
    void cleanupTestCase() { setAutoNameClock({}); }
    void init() {
        // The settings store and HOME have to be in place before the MainWindow is built, since
        // the gallery's store takes its file path from the home folder. Built earlier, the window
        // would work on the real sketchbooks.
        store_ = std::make_unique<test::ScopedSettingsStore>();
        home_ = std::make_unique<QTemporaryDir>();
        savedHome_ = qgetenv("HOME");
        qputenv("HOME", home_->path().toUtf8());
        dir_ = std::make_unique<QTemporaryDir>();
        window_ = std::make_unique<MainWindow>();
        window_->hide(); // no GL context here: an exposed canvas could not be flushed
        window_->setMessageHook([](QMessageBox::Icon, const QString&, const QString&,
                                   QMessageBox::StandardButtons,
                                   QMessageBox::StandardButton) { return QMessageBox::Ok; });
        // Answered in code for the same reason as the messages: a prompt would stop the run.
        window_->setUnsavedPrompt(
            [](const QString&, const QString&) { return MainWindow::UnsavedAnswer::Nope; });
        screen_ = qobject_cast<StartScreen*>(window_->startScreen());
        QVERIFY(screen_);
    }
    void cleanup() {
        // The window goes first, while its settings, home and page folder still exist. screen_
        // points into the window and is cleared with it. HOME is put back before the scratch home
        // is deleted, so it doesn't name a folder that is gone.
        window_.reset();
        screen_ = nullptr;
        qputenv("HOME", savedHome_);
        dir_.reset();
        home_.reset();
        store_.reset();
    }

    void theStoreIsTheScratchOne() {
        // Guards the other tests, which create and remove books: if this fails, they are writing
        // outside the scratch home.
        QVERIFY(screen_->gallery()->store().filePath().startsWith(home_->path()));
    }
    void aLastPageThatIsNoPaintingAddsNothing();
    void twoPagesAddedInOneMinute();
    void aBookWithoutPagesIgnoresTheRequest();
    void everyNameTakenWritesNothing();
    void theTabsNewPageGoesAfterThePagePainted();
    void anUnsavedPaintingAddsNoPage();
    void showingTheStartScreenListsTheRecentFiles();
    void createNewPaintingOpensOne();
    void openRecentNamesTheGallerysBooks();
    void theCoverShowsItsBookInTheGallery_data();
    void theCoverShowsItsBookInTheGallery();

private:
    // The gallery's own store and not a second one over the same file, so a book created here is
    // known to the window at once.
    SketchbookStore& store() { return screen_->gallery()->store(); }
    QString page(const QString& name) const { return QFileInfo(dir_->filePath(name)).absoluteFilePath(); }
    QString status() const { return window_->statusBar()->currentMessage(); }
    // File names in the book's page order. The id must belong to a book in the store, as the
    // result of find() is used without a check.
    QStringList bookNames(const QString& id) {
        QStringList names;
        for (const QString& p : store().find(id)->items)
            names << QFileInfo(p).fileName();
        return names;
    }
    // Pages 1 .. n of a book "Birds", 320 x 240.
    QString makeBook(int n, QStringList* pages = nullptr) {
        QStringList paths;
        for (int i = 1; i <= n; ++i) {
            paths << page(QString("page%1.wip").arg(i));
            if (!writePage(paths.last(), 320, 240))
                return QString();
        }
        if (pages)
            *pages = paths;
        const QString id = store().create("Birds", paths);
        // The book went straight into the store, so the gallery is told to read its books again
        // before a test uses its models.
        screen_->gallery()->reloadBooks();
        return id;
    }

    std::unique_ptr<test::ScopedSettingsStore> store_;
    std::unique_ptr<QTemporaryDir> home_;
    QByteArray savedHome_;
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<MainWindow> window_;
    // Not owned: it belongs to the window, and init() sets it anew each time.
    StartScreen* screen_ = nullptr;
};

void TestMainWindowGallery::aLastPageThatIsNoPaintingAddsNothing() {
    // The first page is a readable painting, which shows that the settings are taken from the last
    // page alone, with no falling back to an earlier one.
    QVERIFY(writePage(page("first.wip"), 100, 80));
    QVERIFY(QImage(40, 30, QImage::Format_RGB32).save(page("photo.png")));
    const QString id = store().create("Mixed", {page("first.wip"), page("photo.png")});
    const QStringList before = folderState(dir_->path());
    window_->addPageFromGallery(id);
    QCOMPARE(status(), QString("Couldn't read the last page's settings"));
    QCOMPARE(folderState(dir_->path()), before);
    QCOMPARE(bookNames(id), QStringList({"first.wip", "photo.png"}));
}

void TestMainWindowGallery::twoPagesAddedInOneMinute() {
    // The last page differs from the first in size, shape and paper, so the probes below can tell
    // which of the two was copied. The second new page follows the first new one and must still
    // come out 300 x 200 and round.
    const Colour paper{0.8f, 0.6f, 0.2f, 1.0f};
    QVERIFY(writePage(page("first.wip"), 100, 80));
    QVERIFY(writePage(page("round.wip"), 300, 200, CanvasShape::Round, paper));
    const QString id = store().create("Moons", {page("first.wip"), page("round.wip")});
    // The grid of the book shows the new pages as they are filed.
    screen_->gallery()->openBook(id);

    window_->addPageFromGallery(id);
    QCOMPARE(status(), QString("Added page %1.wip").arg(kBase));
    // The name from the first call is now taken, so this one gets the suffix; numbering starts at
    // _2, there is no _1.
    window_->addPageFromGallery(id);
    QCOMPARE(status(), QString("Added page %1_2.wip").arg(kBase));
    QCOMPARE(bookNames(id), QStringList({"first.wip", "round.wip", kBase + ".wip", kBase + "_2.wip"}));
    QCOMPARE(screen_->gallery()->pageModel()->rowCount(), 5); // four pages and the card
    for (const QString& name : {kBase + ".wip", kBase + "_2.wip"}) {
        const WipProbe probe = DocumentIO::probeWip(page(name).toStdString());
        QVERIFY2(probe.ok, qPrintable(name));
        QCOMPARE(probe.width, 300);
        QCOMPARE(probe.height, 200);
        QCOMPARE(probe.tileSize, 64);
        QCOMPARE(probe.shape, uint8_t(CanvasShape::Round));
        // Compared in steps of 1/255, so a small rounding difference in the stored float doesn't
        // matter: 0.8 gives 204 here, and 0.6 gives 153 for green.
        QCOMPARE(qRound(probe.background.r * 255), qRound(paper.r * 255));
        QCOMPARE(qRound(probe.background.g * 255), qRound(paper.g * 255));
    }
    QCOMPARE(window_->documents().count(), 0); // filed, not opened
}

void TestMainWindowGallery::aBookWithoutPagesIgnoresTheRequest() {
    const QString id = store().create("Empty", {});
    // A marker: a message of any kind from the three requests would replace it. They stand for a
    // known book with no page to copy, an empty id and an unknown id.
    window_->statusBar()->showMessage("before");
    for (const QString& asked : {id, QString(), QString("no-such-book")})
        window_->addPageFromGallery(asked);
    QCOMPARE(status(), QString("before"));
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files), QStringList());
    QVERIFY(store().find(id)->items.isEmpty());
}

void TestMainWindowGallery::everyNameTakenWritesNothing() {
    QVERIFY(writePage(page("last.wip"), 100, 80));
    const QString id = store().create("Full", {page("last.wip")});
    // Takes the plain name; the loop below takes _2 to _999, which makes 999 names in all. The
    // files hold no painting, as a name counts as taken by the file's existence. Each QFile closes
    // at the end of its turn, so the contents are on disk before the folder's state is noted.
    for (const QString& name : QStringList{kBase + ".wip"}) {
        QFile f(page(name));
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write("taken") == 5);
    }
    for (int n = 2; n <= 999; ++n) {
        QFile f(page(QString("%1_%2.wip").arg(kBase).arg(n)));
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write("taken") == 5);
    }
    const QStringList before = folderState(dir_->path());
    QTest::qWait(20); // a rewrite within the same millisecond would keep the time
    window_->addPageFromGallery(id);
    QCOMPARE(status(), QString("Couldn't write the new page"));
    QCOMPARE(folderState(dir_->path()), before);
    QCOMPARE(bookNames(id), QStringList({"last.wip"}));

    // The same from the book's tab.
    window_->requestSketchbookPage(page("last.wip"), id, "Full", {page("last.wip")}, 0);
    QCOMPARE(window_->documents().count(), 1);
    // The gallery's attempt left the same text, so without clearing it the check below would pass
    // even if the tab's request said nothing.
    window_->statusBar()->clearMessage();
    emit window_->tabBar()->newPageRequested(0);
    QCOMPARE(status(), QString("Couldn't write the new page"));
    QCOMPARE(folderState(dir_->path()), before);
    QCOMPARE(window_->sketchbookPageContext(window_->currentDocument().get())->pages.size(), 1);
}

void TestMainWindowGallery::theTabsNewPageGoesAfterThePagePainted() {
    QStringList pages;
    const QString id = makeBook(5, &pages);
    QVERIFY(!id.isEmpty());
    // Indexes count from 0, so 1 is page2.wip.
    window_->requestSketchbookPage(pages[1], id, "Birds", pages, 1);
    QCOMPARE(QString::fromUtf8(window_->currentDocument()->filePath), pages[1]);
    // Another tab is current when the book's tab asks: the book's tab is made current first.
    window_->addDocument(MainWindow::makeBlankDocument(64, 64), "loose", true);
    // Makes sure that tab 0 really asks from behind another tab.
    QCOMPARE(window_->tabBar()->currentIndex(), 1);

    // Emitted by hand in place of a click; the argument is the index of the tab that asks.
    emit window_->tabBar()->newPageRequested(0);
    const QString added = page(kBase + ".wip");
    QCOMPARE(status(), QString("Added page %1.wip").arg(kBase));
    // The new page stands right after page 2, where the gallery's request would have put it at the
    // end.
    QCOMPARE(bookNames(id),
             QStringList({"page1.wip", "page2.wip", kBase + ".wip", "page3.wip", "page4.wip", "page5.wip"}));
    // Opened in the book's own tab, in place of page 2.
    QCOMPARE(window_->documents().count(), 2);
    QCOMPARE(window_->tabBar()->currentIndex(), 0);
    const std::shared_ptr<Document>& now = window_->currentDocument();
    QCOMPARE(QString::fromUtf8(now->filePath), added);
    QCOMPARE(now->width(), 320);
    QCOMPARE(now->height(), 240);
    const SketchbookPageContext* context = window_->sketchbookPageContext(now.get());
    QVERIFY(context);
    // The tab moved from index 1 to the new page at 2, and its own list grew from 5 to 6. What
    // follows the new page, from index 3 on, is the old list from index 2 on: pages 3, 4 and 5.
    QCOMPARE(context->index, 2);
    QCOMPARE(context->pages.size(), 6);
    QCOMPARE(context->pages.mid(3), pages.mid(2));
    QCOMPARE(window_->lastPageStep(), 1);
}

void TestMainWindowGallery::anUnsavedPaintingAddsNoPage() {
    const QString id = makeBook(2);
    window_->addDocument(MainWindow::makeBlankDocument(64, 64), "never saved", true);
    // The blank document has no file, yet it is given the place of page 1 in the book by hand. The
    // request must then end without a file, a change to the book or a message.
    window_->setSketchbookPageContext(window_->currentDocument(),
                                      SketchbookPageContext{id, "Birds", store().find(id)->items, 0});
    const QStringList before = folderState(dir_->path());
    window_->statusBar()->showMessage("before");
    emit window_->tabBar()->newPageRequested(0);
    QCOMPARE(status(), QString("before"));
    QCOMPARE(folderState(dir_->path()), before);
    QCOMPARE(bookNames(id), QStringList({"page1.wip", "page2.wip"}));
}

void TestMainWindowGallery::showingTheStartScreenListsTheRecentFiles() {
    QVERIFY(writePage(page("recent.wip"), 50, 50));
    window_->addRecentFile(page("recent.wip"));
    GalleryView* gallery = screen_->gallery();
    QCOMPARE(gallery->galleryIndex()->indexOf(page("recent.wip")), -1); // until it shows again
    // The typed name is set first and the box ticked after it, so the check below shows that the
    // automatic name replaces it when the screen is shown.
    screen_->form()->nameEdit()->setText("something else");
    screen_->form()->autoNameBox()->setChecked(true);
    window_->updateStartScreen();
    QCOMPARE(window_->centralStack()->currentWidget(), window_->startScreen());
    QVERIFY(gallery->recentFiles().contains(page("recent.wip")));
    QVERIFY(gallery->galleryIndex()->indexOf(page("recent.wip")) >= 0);
    QLineEdit* name = screen_->form()->nameEdit();
    QCOMPARE(name->text(), kBase);
    // The whole name is selected, so typing replaces it.
    QCOMPARE(name->selectedText(), kBase);
    // Asks the window for its focus child, since the hidden window is not active and the
    // application as a whole has no focus widget to compare.
    QCOMPARE(window_->focusWidget(), name);
}

void TestMainWindowGallery::createNewPaintingOpensOne() {
    NewCanvasForm* form = screen_->form();
    form->widthSpin()->setValue(640);
    form->heightSpin()->setValue(360);
    screen_->createButton()->click();
    QCOMPARE(window_->documents().count(), 1);
    QCOMPARE(window_->currentDocument()->width(), 640);
    QCOMPARE(window_->currentDocument()->height(), 360);
    QCOMPARE(window_->centralStack()->currentWidget(), window_->canvasWidget());
}

void TestMainWindowGallery::openRecentNamesTheGallerysBooks() {
    QStringList pages;
    const QString id = makeBook(2, &pages);
    window_->requestSketchbookPage(pages[1], id, "Birds", pages, 1);
    // The menu is rebuilt by a direct call, because nothing opens it here.
    window_->rebuildRecentMenu();
    QStringList entries;
    for (const QAction* action : window_->menuActions().recentMenu->actions())
        entries << action->text();
    QVERIFY2(entries.contains("Recent Sketchbooks"), qPrintable(entries.join('|')));
    // The entry counts pages from 1: the page opened at index 1 of two reads "page 2 of 2".
    QVERIFY2(entries.contains("Birds\npage 2 of 2"), qPrintable(entries.join('|')));
}

void TestMainWindowGallery::theCoverShowsItsBookInTheGallery_data() {
    // The mode the gallery is in before the click. The test expects mode 1, the shelf, afterwards
    // for both starting values, in the view and in the settings.
    QTest::addColumn<int>("storedMode");
    QTest::addColumn<bool>("bookKnown");
    QTest::newRow("from recent images") << 0 << true;
    QTest::newRow("from the shelf") << 1 << true;
    QTest::newRow("book gone") << 0 << false;
}

void TestMainWindowGallery::theCoverShowsItsBookInTheGallery() {
    QFETCH(int, storedMode);
    QFETCH(bool, bookKnown);
    QStringList pages;
    const QString id = makeBook(2, &pages);
    GalleryView* gallery = screen_->gallery();
    AppSettings::instance().setGalleryMode(storedMode);
    gallery->setMode(storedMode);
    window_->requestSketchbookPage(pages[0], id, "Birds", pages, 0);
    // Removed only after the tab was opened, so the tab still carries the id of a book the store
    // no longer has.
    if (!bookKnown)
        QVERIFY(store().removeBook(id));

    emit window_->tabBar()->coverClicked(0);
    // The start screen now lies over the open painting, whose tab was not closed.
    QVERIFY(window_->galleryOverDocuments());
    QCOMPARE(window_->centralStack()->currentWidget(), window_->startScreen());
    QCOMPARE(gallery->mode(), 1);
    QCOMPARE(AppSettings::instance().galleryMode(), 1);
    QVERIFY(gallery->sketchbooksButton()->isChecked());
    // With the book gone the shelf is shown with no book open, and the form offers a loose
    // painting instead of a page.
    QCOMPARE(gallery->openBookId(), bookKnown ? id : QString());
    QCOMPARE(screen_->titleLabel()->text(), bookKnown ? QString("New Page") : QString("New Painting"));
    QCOMPARE(screen_->createButton()->text(),
             bookKnown ? QString("Create Page in Birds") : QString("Create New Painting"));
}

// Supplies main() with a QApplication, which widgets need. The moc include below is required
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestMainWindowGallery)
#include "test_main_window_gallery.moc"
