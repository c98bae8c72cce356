// The start screen of the real main window on the offscreen platform: a window that starts with
// a painting leaves its gallery and form unmade; closing the last painting makes them and shows
// what a start screen made with the window would show, wired to the window; and the sketchbook
// actions and the statistics that reach its store work on a window that has never shown it,
// without making it.
#include "canvas/canvas_widget.h"
#include "document/document.h"
#include "gallery/sketchbook_store.h"
#include "io/document_io.h"
#include "io/document_presets.h"
#include "settings/app_settings.h"
#include "support/test_settings.h"
#include "ui/commands/new_canvas_form.h"
#include "ui/gallery/gallery_model.h"
#include "ui/gallery/gallery_view.h"
#include "ui/gallery/start_screen.h"
#include "ui/mainwindow/main_window.h"
#include "ui/mainwindow/sketchbook_page_context.h"
#include "ui/mainwindow/stats_library_info.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace vesk;

namespace {

// Both pages compared in closingTheLastPaintingShowsThePage take their automatic name from this
// instant, so the names agree even when the real time moves on between making one and the other.
const QDateTime kClock(QDate(2026, 5, 6), QTime(7, 8));

// QVERIFY returns from the helper, not from the test that called it: a failed save is reported,
// but the caller runs on without the file.
void writePage(const QString& path) {
    Document doc(32, 32, 32, 0, CanvasShape::Rectangle);
    QVERIFY(DocumentIO::saveWip(doc, path.toStdString(), nullptr));
}

void writeImage(const QString& path) {
    QImage image(24, 16, QImage::Format_ARGB32);
    image.fill(Qt::darkCyan);
    QVERIFY(image.save(path, "PNG"));
}

// QSettings numbers stored entries from 1, so one path under "recentFiles" becomes
// recentFiles/1/path, with the count in recentFiles/size.
void writePathArray(const QString& name, const QStringList& paths) {
    QSettings& store = AppSettings::instance().settings;
    store.beginWriteArray(name, int(paths.size()));
    for (int i = 0; i < paths.size(); ++i) {
        store.setArrayIndex(i);
        store.setValue(QStringLiteral("path"), paths[i]);
    }
    // Closes the array's group; without it the next key written to this shared store would land
    // inside the array.
    store.endArray();
}

QStringList comboTexts(const QComboBox* combo) {
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

// Reads the rows the gallery's model really offers, apart from the list recentFiles() returns;
// pageLines records both, so a list that is set but not shown makes a difference.
QStringList shownPaths(const GalleryView* gallery) {
    QStringList paths;
    const GalleryModel* model = gallery->pageModel();
    for (int row = 0; row < model->rowCount(); ++row)
        paths << model->data(model->index(row, 0), GalleryModel::PathRole).toString();
    return paths;
}

// What the page shows, as lines: the bar, the gallery's lists and the form's values.
QStringList pageLines(const StartScreen& screen) {
    const NewCanvasForm* form = screen.form();
    const GalleryView* gallery = screen.gallery();
    // Labelled strings make a mismatch readable: QCOMPARE names the first differing index and
    // prints both entries, such as "size 1480 x 1050" against another size.
    return {
        QStringLiteral("title ") + screen.titleLabel()->text(),
        QStringLiteral("button ") + screen.createButton()->text(),
        QStringLiteral("mode %1").arg(gallery->mode()),
        QStringLiteral("recent ") + gallery->recentFiles().join(QLatin1Char('|')),
        QStringLiteral("shown ") + shownPaths(gallery).join(QLatin1Char('|')),
        QStringLiteral("books %1").arg(gallery->store().books().size()),
        QStringLiteral("presets ") + comboTexts(form->presetCombo()).join(QLatin1Char('|')),
        QStringLiteral("preset %1").arg(form->presetCombo()->currentIndex()),
        QStringLiteral("name ") + form->nameEdit()->text(),
        QStringLiteral("auto name %1").arg(form->autoNameBox()->isChecked()),
        QStringLiteral("size %1 x %2").arg(form->widthSpin()->value()).arg(form->heightSpin()->value()),
        QStringLiteral("shape %1").arg(form->shapeCombo()->currentIndex()),
        QStringLiteral("background ") + form->backgroundColour().name(),
        QStringLiteral("timelapse %1").arg(form->timelapseBox()->isChecked()),
    };
}

} // namespace

// Qt Test runs init() and cleanup() around every data row, so no row sees the home directory,
// settings or window of another. A test writes its files and settings first and calls start()
// after that, because the window is made there.
class TestMainWindowStartScreenFirstShow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void aPaintingAtStartLeavesThePageUnmade_data();
    void aPaintingAtStartLeavesThePageUnmade();
    void closingTheLastPaintingShowsThePage();
    void sketchbookActionsBeforeTheFirstShow_data();
    void sketchbookActionsBeforeTheFirstShow();
    void openRecentNamesTheBookBeforeTheFirstShow();
    void statisticsCountTheBooksBeforeTheFirstShow();

private:
    // Needs a window, so it may be called only after start(). The cast gives null if the window's
    // start screen is of another type.
    StartScreen* screen() const { return qobject_cast<StartScreen*>(window_->startScreen()); }
    // The window as the program starts it, with the command line's files.
    void start(const QStringList& files = {});
    // A book of two pages in the default store, One.wip and Two.wip.
    void makeBook(QString& id);
    // Builds a path and creates nothing. folder_ is canonical, so the result can be compared as a
    // string with paths the program reports.
    QString file(const QString& name) const { return folder_ + QLatin1Char('/') + name; }

    std::unique_ptr<QTemporaryDir> home_;
    QByteArray savedHome_;
    std::unique_ptr<test::ScopedSettingsStore> store_;
    QString folder_;
    // Declared last and therefore destroyed first, the same order cleanup() follows: the window
    // must not outlive the settings store and home directory it works with.
    std::unique_ptr<MainWindow> window_;
};

void TestMainWindowStartScreenFirstShow::initTestCase() {
    setAutoNameClock([] { return kClock; });
}

void TestMainWindowStartScreenFirstShow::cleanupTestCase() {
    setAutoNameClock({});
}

void TestMainWindowStartScreenFirstShow::init() {
    home_ = std::make_unique<QTemporaryDir>();
    savedHome_ = qgetenv("HOME");
    // HOME has to point at the temporary directory before the settings store, a sketchbook store
    // or the window exists, as they may work out their file locations from it when made.
    qputenv("HOME", home_->path().toLocal8Bit());
    store_ = std::make_unique<test::ScopedSettingsStore>();
    // Drops whatever the store holds, so the recent lists a test reads back can come only from
    // what it wrote or did itself.
    AppSettings::instance().settings.clear();
    QVERIFY(QDir(home_->path()).mkpath(QStringLiteral("work")));
    // The directory must exist by now, since canonicalPath() returns an empty string for a missing
    // one. Resolving links matters where the temporary directory is reached through one: the exact
    // path comparisons below would fail on two spellings of the same place.
    folder_ = QDir(home_->filePath(QStringLiteral("work"))).canonicalPath();
}

void TestMainWindowStartScreenFirstShow::cleanup() {
    // The window goes while its settings and files still exist; the home directory goes last,
    // because destroying the QTemporaryDir deletes what is in it.
    window_.reset();
    store_.reset();
    qputenv("HOME", savedHome_);
    home_.reset();
}

// Returns once a painting is current and the layout has settled. A wait that times out fails the
// test but returns only from here, so the caller's next lines still run.
void TestMainWindowStartScreenFirstShow::start(const QStringList& files) {
    window_ = std::make_unique<MainWindow>();
    window_->setFirstFrameWaitMs(0);
    // Answers in code, because a modal question would wait for a click that never comes.
    window_->setUnsavedPrompt([](const QString&, const QString&) { return MainWindow::UnsavedAnswer::Nope; });
    window_->openStartupFiles(files);
    // Nothing named starts on the start screen: these tests start on a painting made at once.
    if (files.isEmpty())
        window_->addDocument(MainWindow::makeBlankDocument(), QString(), true);
    // Events run below; an exposed canvas without a GL context cannot be flushed here.
    window_->hide();
    // Waits instead of checking once, so a file whose opening finishes in a later turn of the
    // event loop is accepted too.
    QTRY_VERIFY(window_->currentDocument());
    QTRY_VERIFY(window_->startupLayoutSettled());
    // Delivers events still queued after the waits, so that anything they would build is there
    // before a test asks whether the page is unmade.
    QCoreApplication::processEvents();
}

// The id comes back through a reference because the QVERIFY macros need a function returning void.
// The store used here is a local one, so what the window later knows of the book it has read from
// disk.
void TestMainWindowStartScreenFirstShow::makeBook(QString& id) {
    const QStringList pages{file(QStringLiteral("One.wip")), file(QStringLiteral("Two.wip"))};
    for (const QString& page : pages)
        writePage(page);
    SketchbookStore books;
    // Checked before create() writes: if the store resolved to a place outside the temporary home,
    // this returns with id still empty and leaves the user's own sketchbooks untouched.
    QVERIFY2(books.filePath().startsWith(home_->path()), qPrintable(books.filePath()));
    id = books.create(QStringLiteral("Figures"), pages);
}

void TestMainWindowStartScreenFirstShow::aPaintingAtStartLeavesThePageUnmade_data() {
    QTest::addColumn<bool>("withFile");
    QTest::newRow("a painting made before the first show") << false;
    QTest::newRow("a file from the command line") << true;
}

void TestMainWindowStartScreenFirstShow::aPaintingAtStartLeavesThePageUnmade() {
    QFETCH(bool, withFile);
    const QString image = file(QStringLiteral("shore.png"));
    writeImage(image);
    start(withFile ? QStringList{image} : QStringList{});
    if (withFile)
        QCOMPARE(window_->documents().titleFor(window_->currentDocument().get()),
                 QStringLiteral("shore.png"));

    StartScreen* page = screen();
    QVERIFY(page);
    QVERIFY(!page->isBuilt());
    // Searches the whole widget tree, so a gallery or form made elsewhere in the window is caught
    // as well, even if isBuilt() says no.
    QVERIFY(window_->findChildren<GalleryView*>().isEmpty());
    QVERIFY(window_->findChildren<NewCanvasForm*>().isEmpty());
    // The page keeps its place behind the canvas.
    QStackedWidget* stack = window_->centralStack();
    QCOMPARE(stack->count(), 2);
    QCOMPARE(stack->widget(0), window_->canvasWidget());
    QCOMPARE(stack->widget(1), page);
    QCOMPARE(stack->currentWidget(), window_->canvasWidget());
    QCOMPARE(window_->documents().count(), 1);
}

// Compares the window's late-made page with a reference page made at once. Both start from the
// same stored settings and preset, and the reference is then taken by hand through the steps the
// window performs on showing its page.
void TestMainWindowStartScreenFirstShow::closingTheLastPaintingShowsThePage() {
    const QString older = file(QStringLiteral("older.png"));
    const QString newer = file(QStringLiteral("newer.png"));
    writeImage(older);
    writeImage(newer);
    writePathArray(QStringLiteral("recentFiles"), {older});
    writePathArray(QStringLiteral("galleryRecentFiles"), {older});
    DocumentPreset preset;
    preset.name = "Postcard";
    preset.width = 1480;
    preset.height = 1050;
    // Saved before either page exists, so both forms have the preset to list; an empty return
    // value means it was not stored.
    QVERIFY(!saveDocumentPreset(preset).empty());

    // Made where the window's page used to be made: before its first painting.
    StartScreen reference(nullptr, QString(), StartScreen::Build::Now);
    start();
    QVERIFY(!screen()->isBuilt());
    // Given to the window while the page waits.
    window_->addRecentFile(newer);

    // The spies are attached while the page is still unmade, so they also count a request sent by
    // accident while it is being built and shown.
    QSignalSpy created(screen(), &StartScreen::createRequested);
    QSignalSpy added(screen(), &StartScreen::addPageRequested);
    QVERIFY(window_->closeDocumentAt(0, false));
    QVERIFY(window_->documents().empty());
    StartScreen* page = screen();
    QVERIFY(page->isBuilt());
    QCOMPARE(window_->centralStack()->currentWidget(), page);
    // Still at index 1, the place it held behind the canvas: the page was filled where it stood,
    // not replaced by a new widget.
    QCOMPARE(window_->centralStack()->indexOf(page), 1);
    QCOMPARE(created.count(), 0);
    QCOMPARE(added.count(), 0);

    // What the window does to the page as it shows it, done to the reference.
    reference.gallery()->setRecentFiles(window_->galleryRecentFiles());
    reference.gallery()->rescan();
    // An unticked box means the name is the user's, so the automatic one is refreshed only under a
    // ticked box.
    if (reference.form()->autoNameBox()->isChecked())
        reference.form()->refreshAutoName();
    reference.refreshNewButton();
    const QStringList lines = pageLines(*page);
    QCOMPARE(lines, pageLines(reference));
    // Equality alone would also hold if both pages had lost the files. This pins the content: the
    // file added while the page waited comes first, then the stored one.
    QVERIFY2(lines.contains(QStringLiteral("recent ") + newer + QLatin1Char('|') + older),
             qPrintable(lines.join('\n')));
    QVERIFY(comboTexts(page->form()->presetCombo()).contains(QStringLiteral("Postcard")));

    // The buttons made now leave the keyboard to the canvas, as the window's others do.
    for (QAbstractButton* button : page->findChildren<QAbstractButton*>())
        QVERIFY2(button->focusPolicy() == Qt::NoFocus, qPrintable(button->text()));

    // The window's connections made before the page reach what it made since.
    NewCanvasForm* form = page->form();
    // Choosing the preset fills the form, and the click must carry its 1480 x 1050 through
    // createRequested to the window, which opens a painting of that size. The earlier check that
    // the preset is listed matters here, as findText() gives -1 for a missing text.
    form->presetCombo()->setCurrentIndex(form->presetCombo()->findText(QStringLiteral("Postcard")));
    page->createButton()->click();
    QCOMPARE(created.count(), 1);
    QCOMPARE(window_->documents().count(), 1);
    QCOMPARE(window_->currentDocument()->width(), 1480);
    QCOMPARE(window_->currentDocument()->height(), 1050);
    QCOMPARE(window_->centralStack()->currentWidget(), window_->canvasWidget());
}

void TestMainWindowStartScreenFirstShow::sketchbookActionsBeforeTheFirstShow_data() {
    QTest::addColumn<bool>("fromGallery");
    QTest::newRow("new page from the book's tab") << false;
    QTest::newRow("new page asked by the gallery") << true;
}

void TestMainWindowStartScreenFirstShow::sketchbookActionsBeforeTheFirstShow() {
    QFETCH(bool, fromGallery);
    QString bookId;
    makeBook(bookId);
    const QString first = file(QStringLiteral("One.wip"));
    start({first});
    const std::shared_ptr<Document> opened = window_->currentDocument();
    QCOMPARE(QString::fromUtf8(opened->filePath), first);
    const QStringList pages{first, file(QStringLiteral("Two.wip"))};
    // Index 0 is the place of One.wip in pages; the page added from the tab is expected right
    // after it.
    window_->setSketchbookPageContext(opened,
                                      SketchbookPageContext{bookId, QStringLiteral("Figures"), pages, 0});
    QVERIFY(!screen()->isBuilt());

    if (fromGallery)
        window_->addPageFromGallery(bookId);
    else
        window_->addPageToCurrentSketchbook();

    // Filed into the store the gallery keeps, on disk.
    const SketchbookStore reread;
    // The pointer leads into reread, so that store has to stay alive as long as book is used.
    const Sketchbook* book = reread.find(bookId);
    QVERIFY(book);
    QCOMPARE(book->items.size(), 3);
    // The book held One and Two. From the tab the new page follows the current one, giving One,
    // new, Two and index 1; from the gallery it goes to the end, giving One, Two, new and index 2.
    const QString made = book->items[fromGallery ? 2 : 1];
    QVERIFY(QFileInfo::exists(made));
    QCOMPARE(QFileInfo(made).absolutePath(), folder_);
    // Through the page's store alone, which its gallery shows once made.
    QVERIFY(!screen()->isBuilt());
    QCOMPARE(screen()->store().find(bookId)->items, book->items);
    // Compares addresses: the gallery must work on the very same store, not on a second copy read
    // from disk. It stands after the isBuilt() check because it needs the gallery to exist.
    QCOMPARE(&screen()->gallery()->store(), &screen()->store());
    if (!fromGallery) {
        // The tab turned to the page it made.
        QCOMPARE(QString::fromUtf8(window_->currentDocument()->filePath), made);
        const SketchbookPageContext* context =
            window_->sketchbookPageContext(window_->currentDocument().get());
        QVERIFY(context);
        QCOMPARE(context->index, 1);
    }
    // The canvas stayed in front throughout.
    QCOMPARE(window_->centralStack()->currentWidget(), window_->canvasWidget());
    // Neither route opens a second painting; from the tab, the new page has taken the place of
    // One.wip.
    QCOMPARE(window_->documents().count(), 1);
}

void TestMainWindowStartScreenFirstShow::openRecentNamesTheBookBeforeTheFirstShow() {
    QString bookId;
    makeBook(bookId);
    QSettings& settings = AppSettings::instance().settings;
    // Written out here because an entry has two keys, id and page, while writePathArray stores
    // just a path.
    settings.beginWriteArray(QStringLiteral("recentSketchbooks"), 1);
    settings.setArrayIndex(0);
    settings.setValue(QStringLiteral("id"), bookId);
    settings.setValue(QStringLiteral("page"), file(QStringLiteral("Two.wip")));
    settings.endArray();
    start();
    QStringList entries;
    for (const QAction* action : window_->menuActions().recentMenu->actions())
        entries << action->text();
    // The settings hold the id and the page's path but no name, so "Figures" has to come from the
    // sketchbook store. Two.wip is the second of two pages, hence "page 2 of 2" on the entry's
    // second line.
    QVERIFY2(entries.contains(QStringLiteral("Figures\npage 2 of 2")), qPrintable(entries.join(" / ")));
    QVERIFY(!screen()->isBuilt());
    QCOMPARE(window_->centralStack()->currentWidget(), window_->canvasWidget());
}

void TestMainWindowStartScreenFirstShow::statisticsCountTheBooksBeforeTheFirstShow() {
    QString bookId;
    makeBook(bookId);
    start();
    // With the first two arguments null, the start screen is the one source given for these
    // numbers: one book, its two pages and its name.
    const StatsDialog::LibraryInfo library = statsLibraryInfo(nullptr, nullptr, screen());
    QCOMPARE(library.sketchbookCount, 1);
    QCOMPARE(library.sketchbookPageCount, 2);
    QCOMPARE(library.fullestSketchbookName, QStringLiteral("Figures"));
    // Checked last, so that a page made by the counting itself would be noticed.
    QVERIFY(!screen()->isBuilt());
}

QTEST_MAIN(TestMainWindowStartScreenFirstShow)
#include "test_main_window_start_screen_first_show.moc"
