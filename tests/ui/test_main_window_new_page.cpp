// A painting made from the start screen while a sketchbook is open in its gallery: written at
// once beside the book's last page under a name that never overwrites a file, filed right after
// that page and opened as a page of the book; with no book open, or from File > New, an ordinary
// painting. A real window, a real store and real page files in a home of the test's own.
#include "canvas/canvas_widget.h"
#include "core/path_key.h"
#include "document/document.h"
#include "gallery/sketchbook_store.h"
#include "io/document_io.h"
#include "support/test_settings.h"
#include "ui/commands/new_canvas_form.h"
#include "ui/gallery/gallery_view.h"
#include "ui/gallery/start_screen.h"
#include "ui/mainwindow/doc_tab_bar.h"
#include "ui/mainwindow/main_window.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace vesk;

namespace {

const QDateTime kFormMade(QDate(2026, 3, 4), QTime(9, 15));
const QDateTime kCreated(QDate(2026, 3, 4), QTime(9, 27));

void writePage(const QString& path) {
    Document doc(32, 32, 32, 0, CanvasShape::Rectangle);
    QVERIFY(DocumentIO::saveWip(doc, path.toStdString(), nullptr));
}

} // namespace

class TestMainWindowNewPage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        CanvasWidget::setMessageBoxHook([](const QString&, const QString&) {});
    }
    void init();
    void cleanup();

    void pageNames_data();
    void pageNames();
    void pageJoinsTheBook();
    void refusedPageStaysOpen();
    void withoutAnOpenBook();
    void fileNewNeverMakesAPage();

private:
    // The window over a book of `pages` page files in folder_, open in the gallery; its id.
    QString openBook(const QStringList& pages, const QStringList& missing = {});
    StartScreen* screen() const { return qobject_cast<StartScreen*>(window_->startScreen()); }
    QStringList folderFiles() const { return QDir(folder_).entryList(QDir::Files, QDir::Name); }

    std::unique_ptr<QTemporaryDir> home_;
    QByteArray savedHome_;
    std::unique_ptr<test::ScopedSettingsStore> store_;
    QString folder_;
    std::unique_ptr<MainWindow> window_;
};

void TestMainWindowNewPage::init() {
    home_ = std::make_unique<QTemporaryDir>();
    savedHome_ = qgetenv("HOME");
    qputenv("HOME", home_->path().toLocal8Bit());
    store_ = std::make_unique<test::ScopedSettingsStore>();
    QVERIFY(QDir(home_->path()).mkpath(QStringLiteral("book")));
    folder_ = QDir(home_->filePath(QStringLiteral("book"))).canonicalPath();
    setAutoNameClock([] { return kFormMade; });
    window_ = std::make_unique<MainWindow>();
    // Events run below; an exposed canvas without a GL context cannot be flushed here.
    window_->hide();
    QVERIFY(screen());
    QVERIFY(screen()->gallery()->store().filePath().startsWith(home_->path()));
    setAutoNameClock([] { return kCreated; });
}

void TestMainWindowNewPage::cleanup() {
    window_.reset();
    setAutoNameClock({});
    store_.reset();
    qputenv("HOME", savedHome_);
    home_.reset();
}

QString TestMainWindowNewPage::openBook(const QStringList& pages, const QStringList& missing) {
    QStringList paths;
    for (const QString& page : missing)
        paths << folder_ + QLatin1Char('/') + page;
    for (const QString& page : pages) {
        paths << folder_ + QLatin1Char('/') + page;
        writePage(paths.back());
    }
    GalleryView* gallery = screen()->gallery();
    const QString id = gallery->store().create(QStringLiteral("Figures"), paths);
    gallery->setMode(1);
    gallery->openBook(id);
    return id;
}

void TestMainWindowNewPage::pageNames_data() {
    QTest::addColumn<QString>("name");     // empty: the form's automatic name, untouched
    QTest::addColumn<int>("taken");        // "Cat.wip" and "Cat_2.wip" .. "Cat_<taken>.wip" exist
    QTest::addColumn<QString>("expected"); // empty: nothing written
    QTest::newRow("untouched automatic name: the minute of creation")
        << "" << 0 << "Sketch_2026-03-04-09-27.wip";
    QTest::newRow("only removed characters and blanks")
        << " \\/:*?\"<>| " << 0 << "Sketch_2026-03-04-09-27.wip";
    QTest::newRow("removed characters inside") << " C:a/t? " << 0 << "Cat.wip";
    QTest::newRow("free name") << "Cat" << 0 << "Cat.wip";
    QTest::newRow("Cat.wip present") << "Cat" << 1 << "Cat_2.wip";
    QTest::newRow("Cat.wip and Cat_2.wip present") << "Cat" << 2 << "Cat_3.wip";
    QTest::newRow("every name up to _999 taken") << "Cat" << 999 << "";
}

void TestMainWindowNewPage::pageNames() {
    QFETCH(QString, name);
    QFETCH(int, taken);
    QFETCH(QString, expected);
    const QString bookId = openBook({QStringLiteral("First.wip")});
    QHash<QString, QByteArray> before;
    for (int n = 1; n <= taken; ++n) {
        const QString file = n == 1 ? QStringLiteral("Cat.wip") : QStringLiteral("Cat_%1.wip").arg(n);
        QFile f(folder_ + QLatin1Char('/') + file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        const QByteArray bytes = "not a page " + QByteArray::number(n);
        f.write(bytes);
        before.insert(file, bytes);
    }
    const QStringList filesBefore = folderFiles();
    if (!name.isEmpty())
        screen()->form()->nameEdit()->setText(name);
    screen()->createButton()->click();

    const std::shared_ptr<Document> doc = window_->currentDocument();
    QVERIFY(doc);
    QCOMPARE(window_->documents().count(), 1);
    if (expected.isEmpty()) {
        // Nothing written, nothing overwritten: the painting stays open, unsaved.
        QCOMPARE(folderFiles(), filesBefore);
        for (auto it = before.begin(); it != before.end(); ++it) {
            QFile f(folder_ + QLatin1Char('/') + it.key());
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), it.value());
        }
        QVERIFY(doc->filePath.isEmpty());
        QCOMPARE(window_->statusBar()->currentMessage(),
                 QStringLiteral("Made the painting, but couldn't write it into the sketchbook!"));
        QCOMPARE(screen()->gallery()->store().find(bookId)->items.size(), 1);
        QVERIFY(!window_->sketchbookPageContext(doc.get()));
        return;
    }
    const QString path = folder_ + QLatin1Char('/') + expected;
    QCOMPARE(QString::fromUtf8(doc->filePath), path);
    QVERIFY(QFileInfo::exists(path));
    QCOMPARE(folderFiles().size(), filesBefore.size() + 1);
    for (auto it = before.begin(); it != before.end(); ++it) {
        QFile f(folder_ + QLatin1Char('/') + it.key());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), it.value());
    }
}

void TestMainWindowNewPage::pageJoinsTheBook() {
    const QString bookId = openBook({QStringLiteral("One.wip"), QStringLiteral("Two.wip")});
    NewCanvasForm* form = screen()->form();
    form->nameEdit()->setText(QStringLiteral("Three"));
    form->widthSpin()->setValue(300);
    form->heightSpin()->setValue(200);
    screen()->createButton()->click();

    const std::shared_ptr<Document> doc = window_->currentDocument();
    QVERIFY(doc);
    const QString path = folder_ + QStringLiteral("/Three.wip");
    QCOMPARE(QString::fromUtf8(doc->filePath), path);
    QVERIFY(!doc->modified);
    // Written now, not queued: it reads back at once.
    const WipReadResult read = DocumentIO::readWip(path.toStdString());
    QVERIFY(read.document);
    QCOMPARE(read.document->width(), 300);
    QCOMPARE(read.document->height(), 200);

    const QStringList expectedPages{folder_ + QStringLiteral("/One.wip"),
                                    folder_ + QStringLiteral("/Two.wip"), path};
    const Sketchbook* book = screen()->gallery()->store().find(bookId);
    QVERIFY(book);
    QCOMPARE(book->items, expectedPages);
    const SketchbookPageContext* page = window_->sketchbookPageContext(doc.get());
    QVERIFY(page);
    QCOMPARE(page->bookId, bookId);
    QCOMPARE(page->bookName, QStringLiteral("Figures"));
    QCOMPARE(page->pages, expectedPages);
    QCOMPARE(page->index, 2);
    QCOMPARE(window_->documents().titleFor(doc.get()), QStringLiteral("Three.wip"));
    QCOMPARE(window_->tabBar()->tabText(0), QStringLiteral("Figures - Three  3/3"));
    QCOMPARE(window_->statusBar()->currentMessage(), QStringLiteral("New page in Figures"));
}

void TestMainWindowNewPage::refusedPageStaysOpen() {
    // The book already lists a "Cat.wip" whose file is gone: the free name is that one, and
    // the store refuses a page it holds.
    const QString bookId = openBook({QStringLiteral("Last.wip")}, {QStringLiteral("Cat.wip")});
    screen()->form()->nameEdit()->setText(QStringLiteral("Cat"));
    screen()->createButton()->click();

    const std::shared_ptr<Document> doc = window_->currentDocument();
    QVERIFY(doc);
    QCOMPARE(window_->documents().count(), 1);
    QCOMPARE(window_->statusBar()->currentMessage(),
             QStringLiteral("Made the painting, but couldn't add it to this sketchbook!"));
    QVERIFY(!window_->sketchbookPageContext(doc.get()));
    QCOMPARE(screen()->gallery()->store().find(bookId)->items.size(), 2);
    // Written all the same, and named so.
    QCOMPARE(QString::fromUtf8(doc->filePath), folder_ + QStringLiteral("/Cat.wip"));
    QVERIFY(!doc->modified);
    QCOMPARE(window_->tabBar()->tabText(0), QStringLiteral("Cat.wip"));
}

void TestMainWindowNewPage::withoutAnOpenBook() {
    GalleryView* gallery = screen()->gallery();
    writePage(folder_ + QStringLiteral("/Only.wip"));
    const QString bookId =
        gallery->store().create(QStringLiteral("Figures"), {folder_ + QStringLiteral("/Only.wip")});
    QVERIFY(gallery->openBookId().isEmpty());
    const QStringList filesBefore = folderFiles();
    screen()->createButton()->click();

    const std::shared_ptr<Document> doc = window_->currentDocument();
    QVERIFY(doc);
    QVERIFY(doc->filePath.isEmpty());
    QVERIFY(!window_->sketchbookPageContext(doc.get()));
    QCOMPARE(folderFiles(), filesBefore);
    QCOMPARE(gallery->store().find(bookId)->items.size(), 1);
}

void TestMainWindowNewPage::fileNewNeverMakesAPage() {
    // The start screen shows with a book open, yet the painting comes from the New dialog.
    const QString bookId = openBook({QStringLiteral("Only.wip")});
    QCOMPARE(window_->centralStack()->currentWidget(), window_->startScreen());
    const QStringList filesBefore = folderFiles();
    window_->setNewCanvasPrompt([](NewCanvasForm&) { return true; });
    window_->onNewDocument();

    const std::shared_ptr<Document> doc = window_->currentDocument();
    QVERIFY(doc);
    QVERIFY(doc->filePath.isEmpty());
    QVERIFY(!window_->sketchbookPageContext(doc.get()));
    QCOMPARE(folderFiles(), filesBefore);
    QCOMPARE(screen()->gallery()->store().find(bookId)->items.size(), 1);
}

QTEST_MAIN(TestMainWindowNewPage)
#include "test_main_window_new_page.moc"
