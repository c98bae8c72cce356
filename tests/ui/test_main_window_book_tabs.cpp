// Sketchbook pages in their book's tab, on real .wip pages in a temporary folder and the real
// window on the offscreen platform: reusing and replacing the book's tab, the unsaved question,
// stepping, failed opens, the tab's text and flags, the Open Recent entries, and where the
// page's thumbnail is placed while the page is read.
#include "canvas/canvas_widget.h"
#include "document/document.h"
#include "document/document_stats.h"
#include "gallery/sketchbook.h"
#include "io/document_io.h"
#include "io/wip_thumbnail.h"
#include "support/test_settings.h"
#include "ui/mainwindow/doc_tab_bar.h"
#include "ui/mainwindow/main_window.h"
#include "ui/mainwindow/page_placeholder.h"

#include <QFile>
#include <QMenu>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace vesk;

namespace {

// Names count from one while indexes count from zero: pageName(1) is page2.wip, so pages_[4] is
// page5.wip. Keep this shift in mind when matching tab texts such as "page5  5/5" to pages_.
QString pageName(int index) {
    return QStringLiteral("page%1.wip").arg(index + 1);
}

// Saves a blank page of the given size and passes on whether saveWip succeeded. Callers wrap it in
// QVERIFY, so that a page that could not be written stops the test before the window is asked to
// open it.
bool writePage(const QString& path, int width, int height, CanvasShape shape = CanvasShape::Rectangle) {
    Document doc(width, height, 64, 0, shape);
    return DocumentIO::saveWip(doc, path.toStdString(), nullptr);
}

} // namespace

// Each test puts pages and ordinary documents into a real MainWindow through request() and
// loose(), then compares the window's documents, tab bar, page context and counters with what the
// step should leave. The hooks set in init() stand in for the dialogs and record what was shown,
// so nothing waits for a click. The folder, pages and window are new for each test and each data
// row; the settings store is shared by the whole run.
class TestMainWindowBookTabs : public QObject {
    Q_OBJECT

private slots:
    // Runs once, before any window exists. The canvas hook is set on the class, not on an object,
    // so it also serves the canvases of windows made later.
    void initTestCase() {
        store_ = std::make_unique<test::ScopedSettingsStore>();
        CanvasWidget::setMessageBoxHook([](const QString&, const QString&) {});
    }
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        pages_.clear();
        for (int i = 0; i < 5; ++i) {
            pages_ << dir_->filePath(pageName(i));
            // A failed check here ends init() at once, and Qt Test then skips the test function
            // for that row.
            QVERIFY(writePage(pages_.back(), 40, 30));
        }
        window_ = std::make_unique<MainWindow>();
        window_->hide(); // no GL context here: an exposed canvas could not be flushed
        boxes_.clear();
        // Only the title is kept, so tests tell boxes apart by title alone. The list also proves
        // how many were shown, since it is compared as a whole.
        window_->setMessageHook([this](QMessageBox::Icon, const QString& title, const QString&,
                                       QMessageBox::StandardButtons, QMessageBox::StandardButton) {
            boxes_ << title;
            return QMessageBox::Ok;
        });
        asked_.clear();
        // The lambda reads answer_ when the question comes, not when the hook is set. A test may
        // therefore choose its answer at any point before the request that leads to the question.
        window_->setUnsavedPrompt([this](const QString&, const QString& text) {
            asked_ << text;
            return answer_;
        });
        // The same test object serves all rows, so the Cancel chosen by one row would otherwise
        // still be in force in the next test.
        answer_ = MainWindow::UnsavedAnswer::Nope;
    }
    // The window must go first. The next init() replaces dir_, deleting the old folder, before it
    // makes a new window. After the last test, boxes_ and asked_ would be destroyed ahead of
    // window_, as they are declared after it, while its hooks still refer to them.
    void cleanup() { window_.reset(); }

    void replacingAPageAsksAboutTheOneItReplaces_data();
    void replacingAPageAsksAboutTheOneItReplaces();
    void theShownPageIsOnlySwitchedTo_data();
    void theShownPageIsOnlySwitchedTo();
    void steppingTurnsWithinTheBook_data();
    void steppingTurnsWithinTheBook();
    void theTabsPageArrowSelectsItsTabFirst();
    void aDeletedPageShowsOpenFailed_data();
    void aDeletedPageShowsOpenFailed();
    void bookTabsShowBookPageAndCounter_data();
    void bookTabsShowBookPageAndCounter();
    void anOpenRecentBookEntryOpensItsPage();
    void theCoverShowsTheGalleryOverTheDocuments();
    void placeholderLiesOverTheFittedCanvas_data();
    void placeholderLiesOverTheFittedCanvas();
    void aPageWithoutThumbnailShowsNoPlaceholder();

private:
    // Adds an ordinary document, one without a book. The result is whatever is current afterwards,
    // so this relies on addDocument having selected the new tab.
    std::shared_ptr<Document> loose(const QString& title) {
        window_->addDocument(MainWindow::makeBlankDocument(64, 64), title, true);
        return window_->currentDocument();
    }
    // An empty list stands for the five pages of init(). The index counts within the list that is
    // used, so request(3, grown) can mean the same file as request(1). The id is the same in every
    // call, which makes successive requests belong to one book. The index must lie within the
    // list; it is not checked here.
    void request(int index, const QStringList& pages = {}) {
        const QStringList book = pages.isEmpty() ? pages_ : pages;
        window_->requestSketchbookPage(book[index], "book-1", "Birds", book, index);
    }
    // Gives an empty string when no document is open, so a comparison with a page path then fails
    // instead of reading through a null pointer.
    QString currentPath() const {
        return window_->currentDocument() ? QString::fromUtf8(window_->currentDocument()->filePath)
                                          : QString();
    }
    QString currentTabText() const { return window_->tabBar()->tabText(window_->tabBar()->currentIndex()); }

    // Declared first and so destroyed last, after the window and the folder.
    std::unique_ptr<test::ScopedSettingsStore> store_;
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<MainWindow> window_;
    QStringList pages_;
    QStringList boxes_;
    QStringList asked_;
    MainWindow::UnsavedAnswer answer_ = MainWindow::UnsavedAnswer::Nope;
};

// The answer travels as an int, because a data column needs a type known to Qt's meta-type system;
// the test casts it back to the enum.
void TestMainWindowBookTabs::replacingAPageAsksAboutTheOneItReplaces_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("replaced");
    QTest::newRow("nope") << int(MainWindow::UnsavedAnswer::Nope) << true;
    QTest::newRow("cancel") << int(MainWindow::UnsavedAnswer::Cancel) << false;
}

// Page 2 in the third of four tabs, modified; page 5 is asked for.
void TestMainWindowBookTabs::replacingAPageAsksAboutTheOneItReplaces() {
    QFETCH(int, answer);
    QFETCH(bool, replaced);
    loose("one");
    loose("two");
    request(1);
    // A weak pointer, so that the test does not keep the page alive itself. Only then can
    // expired() further down show that the window has let go of the replaced page.
    std::weak_ptr<Document> page2 = window_->currentDocument();
    loose("four");
    page2.lock()->modified = true;
    answer_ = MainWindow::UnsavedAnswer(answer);
    // The statistics belong to a single shared object and carry on from test to test, so the tests
    // compare against a count taken just before the step.
    const uint64_t turns = StatsStore::instance().pageTurns;

    request(4);
    // Comparing the whole list shows that the question came exactly once, and that it named the
    // book's page and not "four", the tab that was current.
    QCOMPARE(asked_, QStringList{"Save changes to \"page2.wip\" before closing?"});
    QCOMPARE(window_->documents().count(), 4);
    QCOMPARE(window_->tabBar()->count(), 4);
    // The tabs are one, two, the book and four, at 0 to 3. The book's tab keeps place 2 and
    // becomes current under either answer.
    QCOMPARE(window_->tabBar()->currentIndex(), 2);
    QCOMPARE(window_->documents().docs[2], window_->currentDocument());
    if (replaced) {
        QVERIFY(page2.expired());
        QCOMPARE(currentPath(), pages_[4]);
        QCOMPARE(currentTabText(), QStringLiteral("Birds - page5  5/5"));
        QCOMPARE(StatsStore::instance().pageTurns, turns + 1);
        QCOMPARE(window_->sketchbookPageContext(window_->currentDocument().get())->index, 4);
        QCOMPARE(window_->recentSketchbooks().front().page, pages_[4]);
        QCOMPARE(window_->tabBar()->tabText(3), QStringLiteral("four"));
    } else {
        // After Cancel the window still moves from "four" to the book's tab, but the page there is
        // the same object with its changes, and no page turn is counted.
        QCOMPARE(window_->currentDocument(), page2.lock());
        QVERIFY(page2.lock()->modified);
        QCOMPARE(currentTabText(), QStringLiteral("Birds - page2 *  2/5"));
        QCOMPARE(StatsStore::instance().pageTurns, turns);
    }
}

void TestMainWindowBookTabs::theShownPageIsOnlySwitchedTo_data() {
    QTest::addColumn<bool>("fromOtherTab");
    QTest::addColumn<bool>("galleryOver");
    QTest::addColumn<bool>("otherCase");
    QTest::newRow("from another tab") << true << false << false;
    QTest::newRow("its tab current, the gallery over it") << false << true << false;
    QTest::newRow("the path in other letter case") << true << false << true;
}

void TestMainWindowBookTabs::theShownPageIsOnlySwitchedTo() {
    QFETCH(bool, fromOtherTab);
    QFETCH(bool, galleryOver);
    QFETCH(bool, otherCase);
    request(1);
    // Held as a shared pointer to compare identity: the same object must be current afterwards,
    // not a second copy read from the file.
    const std::shared_ptr<Document> page2 = window_->currentDocument();
    if (fromOtherTab)
        loose("other");
    if (galleryOver)
        window_->showGallery();
    QCOMPARE(window_->galleryOverDocuments(), galleryOver);
    const uint64_t turns = StatsStore::instance().pageTurns;

    // The book has grown meanwhile: two pages before this one.
    QStringList grown = QStringList{dir_->filePath("new1.wip"), dir_->filePath("new2.wip")} + pages_;
    // Entry 3 of the grown list is page2, after new1, new2 and page1. Where file names are
    // case-sensitive, the upper-case path names no file, so this row passes only if the open page
    // is matched without regard to case. The two new pages are never written; only their places in
    // the list matter.
    if (otherCase)
        grown[3] = grown[3].toUpper();
    request(3, grown);
    QCOMPARE(window_->currentDocument(), page2);
    QCOMPARE(window_->documents().count(), fromOtherTab ? 2 : 1);
    QVERIFY(!window_->galleryOverDocuments());
    // The counter and the stored page list follow the new request, from 2/5 to 4/7, although the
    // document itself is not opened again.
    QCOMPARE(currentTabText(), QStringLiteral("Birds - page2  4/7"));
    QCOMPARE(window_->sketchbookPageContext(page2.get())->pages, grown);
    // Either spelling of the path may be the one remembered, hence the comparison without case.
    QCOMPARE(window_->recentSketchbooks().front().page.compare(grown[3], Qt::CaseInsensitive), 0);
    QVERIFY(asked_.isEmpty());
    QCOMPARE(StatsStore::instance().pageTurns, turns);
}

void TestMainWindowBookTabs::steppingTurnsWithinTheBook_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("delta");
    QTest::addColumn<bool>("turned");
    QTest::newRow("back from the first page") << 0 << -1 << false;
    QTest::newRow("on from the last page") << 4 << 1 << false;
    // From index 3 a step of 2 leads to 5, past the last index 4. The step is refused as a whole
    // and not shortened to end on the last page.
    QTest::newRow("two past the last page") << 3 << 2 << false;
    QTest::newRow("on") << 2 << 1 << true;
    QTest::newRow("back") << 2 << -1 << true;
    QTest::newRow("two back") << 2 << -2 << true;
}

void TestMainWindowBookTabs::steppingTurnsWithinTheBook() {
    QFETCH(int, from);
    QFETCH(int, delta);
    QFETCH(bool, turned);
    request(from);
    const std::shared_ptr<Document> before = window_->currentDocument();
    // The direction before the step points the other way, so that a turn is seen to set it.
    window_->setLastPageStep(-delta);
    const uint64_t turns = StatsStore::instance().pageTurns;

    QCOMPARE(window_->tryStepSketchbookPage(delta), turned);
    QCOMPARE(window_->documents().count(), 1);
    if (!turned) {
        QCOMPARE(window_->currentDocument(), before);
        // A refused step leaves the direction set beforehand. With a delta of 2 that was -2, yet
        // -1 is expected: just the sign is kept.
        QCOMPARE(window_->lastPageStep(), delta < 0 ? 1 : -1);
        QCOMPARE(StatsStore::instance().pageTurns, turns);
        return;
    }
    QCOMPARE(currentPath(), pages_[from + delta]);
    QCOMPARE(window_->lastPageStep(), delta < 0 ? -1 : 1);
    QCOMPARE(StatsStore::instance().pageTurns, turns + 1);
    // Not read ahead: the page's thumbnail and "Opening" in the book's tab bridged the read.
    QVERIFY(window_->lastPageOpening().placeholder);
    QVERIFY(window_->lastPageOpening().openingText);
    QCOMPARE(window_->sketchbookPageContext(window_->currentDocument().get())->index, from + delta);
}

void TestMainWindowBookTabs::theTabsPageArrowSelectsItsTabFirst() {
    request(2);
    const std::shared_ptr<Document> other = loose("other");
    QVERIFY(!window_->tryStepSketchbookPage(1)); // an ordinary document has no pages
    // Sent for tab 0 while "other" at tab 1 is current. The turn must apply to the tab named in
    // the signal, from index 2 to 3, and leave "other" in its place.
    emit window_->tabBar()->pageStepRequested(0, 1);
    QCOMPARE(window_->tabBar()->currentIndex(), 0);
    QCOMPARE(currentPath(), pages_[3]);
    QCOMPARE(window_->documents().docs[1], other);
    // Closed from the back, so that index 0 still means the book's tab in the second call.
    window_->closeDocumentAt(1, false);
    window_->closeDocumentAt(0, false);
    QVERIFY(!window_->tryStepSketchbookPage(1)); // no document at all
}

void TestMainWindowBookTabs::aDeletedPageShowsOpenFailed_data() {
    QTest::addColumn<bool>("alone");
    QTest::newRow("the book's page alone") << true;
    QTest::newRow("beside another document") << false;
}

void TestMainWindowBookTabs::aDeletedPageShowsOpenFailed() {
    QFETCH(bool, alone);
    if (!alone)
        loose("other");
    request(1);
    const std::shared_ptr<Document> page2 = window_->currentDocument();
    // Removed after the book was opened, so the window's page list still names the file and the
    // step is within range.
    QVERIFY(QFile::remove(pages_[2]));
    const uint64_t turns = StatsStore::instance().pageTurns;

    // True although the page cannot be read: the result says that the step lay within the book,
    // not that the page opened. The turn is counted as well.
    QVERIFY(window_->tryStepSketchbookPage(1));
    QCOMPARE(boxes_, QStringList{"Open Failed"});
    QVERIFY(window_->lastPageOpening().openingText);
    QVERIFY(!window_->lastPageOpening().placeholder); // no file, no thumbnail
    QCOMPARE(StatsStore::instance().pageTurns, turns + 1);
    // A failed open must not leave a preview picture on the canvas.
    QVERIFY(window_->canvasWidget()->loadingPreview.pixmap.isNull());
    if (alone) {
        QCOMPARE(window_->currentDocument(), page2);
        QCOMPARE(currentTabText(), QStringLiteral("Birds - page2  2/5"));
    } else {
        // The unsaved question was answered before the open: the page closes all the same.
        QCOMPARE(window_->documents().count(), 1);
        QCOMPARE(currentTabText(), QStringLiteral("other"));
    }
}

void TestMainWindowBookTabs::bookTabsShowBookPageAndCounter_data() {
    QTest::addColumn<int>("index"); // -1: no book
    QTest::addColumn<bool>("modified");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("tipLine"); // after the path and a line break; empty: the path alone
    QTest::addColumn<int>("flags");
    // The rows show how the flags combine: the first page lacks 2, the last lacks 4, a page
    // between them has all three, and an ordinary document has none.
    QTest::newRow("third of twelve, modified") << 2 << true << "Trees - oak *  3/12"
                                               << "Page 3 of 12 in \"Trees\"" << (1 | 2 | 4);
    QTest::newRow("first page") << 0 << false << "Trees - oak  1/12"
                                << "Page 1 of 12 in \"Trees\"" << (1 | 4);
    QTest::newRow("last page") << 11 << false << "Trees - oak  12/12"
                               << "Page 12 of 12 in \"Trees\"" << (1 | 2);
    QTest::newRow("ordinary, modified") << -1 << true << "oak.wip *" << QString() << 0;
}

void TestMainWindowBookTabs::bookTabsShowBookPageAndCounter() {
    QFETCH(int, index);
    QFETCH(bool, modified);
    QFETCH(QString, text);
    QFETCH(QString, tipLine);
    QFETCH(int, flags);
    const QString path = dir_->filePath("oak.wip");
    auto doc = MainWindow::makeBlankDocument(64, 64);
    doc->filePath = path.toUtf8();
    doc->modified = modified;
    if (index >= 0) {
        QStringList pages;
        for (int i = 0; i < 12; ++i)
            pages << (i == index ? path : dir_->filePath(QStringLiteral("p%1.wip").arg(i)));
        // The context is attached before the document gets its tab. No title is passed when it is
        // added below, so the tab's text has to come from the path, the context and the modified
        // mark. None of these files is written to disk.
        window_->setSketchbookPageContext(doc, SketchbookPageContext{"trees", "Trees", pages, index});
    }
    loose("first"); // two tabs: the bar shows
    window_->addDocument(doc, QString(), true);
    QCOMPARE(window_->tabBar()->tabText(1), text);
    QCOMPARE(window_->tabBar()->tabToolTip(1), tipLine.isEmpty() ? path : path + "\n" + tipLine);
    QCOMPARE(window_->tabBar()->tabFlags(1), flags);
    QCOMPARE(window_->tabBar()->tabText(0), QStringLiteral("first"));
    QCOMPARE(window_->tabBar()->tabFlags(0), 0);
}

void TestMainWindowBookTabs::anOpenRecentBookEntryOpensItsPage() {
    const Sketchbook book{"book-1", "Birds", pages_};
    // The recent entry is given only an id and a page path. The book's name and the "3 of 5" in
    // the menu text need the page list that this lookup returns; an unknown id gives null.
    window_->setSketchbookLookup([&book](const QString& id) { return id == book.id ? &book : nullptr; });
    window_->addRecentSketchbookPage("book-1", pages_[2]);
    QAction* entry = nullptr;
    for (QAction* action : window_->menuActions().recentMenu->actions())
        if (action->text() == QStringLiteral("Birds\npage 3 of 5"))
            entry = action;
    QVERIFY(entry);
    entry->trigger();
    QCOMPARE(currentPath(), pages_[2]);
    // Only this bit is checked, as the others vary with the page's place in the book.
    QCOMPARE(window_->tabBar()->tabFlags(0) & 1, 1);
    QCOMPARE(currentTabText(), QStringLiteral("Birds - page3  3/5"));
    // A lone book tab keeps the bar in sight.
    QVERIFY(!window_->tabRow()->isHidden());
}

void TestMainWindowBookTabs::theCoverShowsTheGalleryOverTheDocuments() {
    loose("other");
    emit window_->tabBar()->coverClicked(0); // no book: nothing
    QVERIFY(!window_->galleryOverDocuments());
    request(0);
    // "other" holds tab 0, so the book's tab is 1.
    emit window_->tabBar()->coverClicked(1);
    QVERIFY(window_->galleryOverDocuments());
    QCOMPARE(window_->centralStack()->currentWidget(), window_->startScreen());
}

void TestMainWindowBookTabs::placeholderLiesOverTheFittedCanvas_data() {
    QTest::addColumn<QSize>("canvas");
    QTest::addColumn<bool>("round");
    QTest::addColumn<double>("fittedWidth"); // in the 800 x 600 pane
    // The side that fills the pane first decides. For 512 x 512 it is the height: 0.98 * 600 =
    // 588. For 1000 x 300 it is the width, 800 / 1000 against 600 / 300, giving 784. Small
    // canvases are enlarged in the same way, and the round one comes to 660, more than the pane's
    // height.
    QTest::newRow("512 x 512") << QSize(512, 512) << false << 0.98 * 600;
    QTest::newRow("1000 x 300") << QSize(1000, 300) << false << 0.98 * 800;
    QTest::newRow("6000 x 4000, halved") << QSize(6000, 4000) << false << 0.98 * 800;
    QTest::newRow("200 x 100, not halved") << QSize(200, 100) << false << 0.98 * 800;
    QTest::newRow("round 600 x 600") << QSize(600, 600) << true << 1.1 * 600;
}

// Against the thumbnail the writer really stores for each canvas.
void TestMainWindowBookTabs::placeholderLiesOverTheFittedCanvas() {
    QFETCH(QSize, canvas);
    QFETCH(bool, round);
    QFETCH(double, fittedWidth);
    const QString path = dir_->filePath("sized.wip");
    QVERIFY(writePage(path, canvas.width(), canvas.height(),
                      round ? CanvasShape::Round : CanvasShape::Rectangle));
    const QImage picture = decodeWipThumbnail(DocumentIO::readThumbnail(path.toStdString()));
    QVERIFY(!picture.isNull());
    const WriterThumbnailSize writer = writerThumbnailSize(canvas.width(), canvas.height());
    // The step and halving used for the sample positions below come from this calculation, so it
    // must first agree with the picture that was really stored.
    QCOMPARE(picture.size(), QSize(writer.width, writer.height));

    // The origin is not zero, so that a result that ignored it would show: the centre must be 10 +
    // 400 = 410 and 20 + 300 = 320.
    const QRect pane(10, 20, 800, 600);
    const PagePlaceholderRects rects = pagePlaceholderRects(canvas, round, picture.size(), pane);
    const QRectF& f = rects.fitted;
    QVERIFY(qAbs(f.width() - fittedWidth) < 1e-6);
    QVERIFY(qAbs(f.center().x() - 410) < 1e-6 && qAbs(f.center().y() - 320) < 1e-6);
    const QRectF& image = rects.image;
    // The picture need not match the fitted canvas exactly, because its samples do not lie at the
    // middle of their blocks. Less than one unit on each side is allowed here; the exact position
    // is tested through the samples.
    QVERIFY2(qAbs(image.left() - f.left()) < 1 && qAbs(image.top() - f.top()) < 1 &&
                 qAbs(image.right() - f.right()) < 1 && qAbs(image.bottom() - f.bottom()) < 1,
             qPrintable(QStringLiteral("image %1,%2 %3x%4 fitted %5,%6 %7x%8")
                            .arg(image.x())
                            .arg(image.y())
                            .arg(image.width())
                            .arg(image.height())
                            .arg(f.x())
                            .arg(f.y())
                            .arg(f.width())
                            .arg(f.height())));
    // Each thumbnail pixel's centre lands where the canvas point it was sampled at lies: one
    // sample every step pixels (the block's first pixel), two neighbouring samples averaged
    // once halved.
    const double s = f.width() / canvas.width();
    // With a step of 2 and halving, pixel 3 averages the samples at canvas pixels 12 and 14, whose
    // centres are 12.5 and 14.5, giving 13.5. Without halving and with a step of 4, pixel 3 is the
    // sample at 12.5.
    auto sampledCentre = [&writer](int pixel) {
        const int k = writer.step;
        return writer.halved ? (2.0 * pixel * k + 0.5 + (2.0 * pixel + 1) * k + 0.5) / 2 : pixel * k + 0.5;
    };
    // Both positions are linear in the pixel number, so agreement at the first and last pixel
    // covers those between.
    for (const int px : {0, picture.width() - 1}) {
        const double drawn = image.left() + (px + 0.5) * image.width() / picture.width();
        QVERIFY2(qAbs(drawn - (f.left() + sampledCentre(px) * s)) < 1e-6, qPrintable(QString::number(px)));
    }
    for (const int py : {0, picture.height() - 1}) {
        const double drawn = image.top() + (py + 0.5) * image.height() / picture.height();
        QVERIFY2(qAbs(drawn - (f.top() + sampledCentre(py) * s)) < 1e-6, qPrintable(QString::number(py)));
    }
    if (round) {
        // The rim beneath reaches past the circle on every side.
        QVERIFY(rects.frame.contains(f) && rects.frame.width() > f.width() + 1);
    } else {
        QCOMPARE(rects.frame, f);
    }

    // The window hands the canvas these rectangles for its own pane.
    QVERIFY(window_->showPagePlaceholder(path));
    CanvasWidget* canvasWidget = window_->canvasWidget();
    // The hidden window's pane may have no valid rectangle; the whole canvas widget is then the
    // area to compare with.
    QRect own = canvasWidget->pane(canvasWidget->activePaneIndex()).rect;
    if (!own.isValid())
        own = canvasWidget->rect();
    const PagePlaceholderRects shown = pagePlaceholderRects(canvas, round, picture.size(), own);
    QCOMPARE(canvasWidget->loadingPreview.primary, shown.image);
    QCOMPARE(canvasWidget->loadingPreview.secondary, shown.frame);
    QCOMPARE(canvasWidget->loadingPreview.pixmap.size(), picture.size());
    QVERIFY(canvasWidget->loadingPreview.oneShot);
}

void TestMainWindowBookTabs::aPageWithoutThumbnailShowsNoPlaceholder() {
    // The trailer's mark broken: the file stays a sound page, but has no thumbnail to show.
    QFile file(pages_[0]);
    // Opened for reading too, since WriteOnly alone would empty the file. The last eight bytes are
    // then overwritten and the size stays the same.
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.seek(file.size() - 8));
    QCOMPARE(file.write("XXXXXXXX", 8), qint64(8));
    // Closing writes out buffered data before the file is read again by its path.
    file.close();
    QVERIFY(DocumentIO::readThumbnail(pages_[0].toStdString()).isEmpty());
    QVERIFY(!window_->showPagePlaceholder(pages_[0]));
    QVERIFY(window_->canvasWidget()->loadingPreview.pixmap.isNull());
    QVERIFY(!window_->canvasWidget()->loadingPreview.oneShot);
    // The page itself still opens.
    request(0);
    QCOMPARE(currentPath(), pages_[0]);
    QVERIFY(!window_->lastPageOpening().placeholder);
}

// The class is declared in a .cpp file, so its moc file has to be included here for the Q_OBJECT
// parts to be built.
QTEST_MAIN(TestMainWindowBookTabs)
#include "test_main_window_book_tabs.moc"
