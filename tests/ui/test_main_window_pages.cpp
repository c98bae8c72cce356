// The main window's page preloading: which neighbours of the current sketchbook page are read
// first, what the canvas is given, and when the window leaves the preloader alone.
#include "settings/app_settings.h"
#include "canvas/canvas_document.h"
#include "canvas/canvas_widget.h"
#include "document/document.h"
#include "gallery/page_preloader.h"
#include "io/document_io.h"
#include "support/test_settings.h"
#include "ui/mainwindow/main_window.h"

#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace vesk;

// A window is driven against three small page files written afresh for each test, with the
// preloader's progress checked through its in-flight path, queue and load count. Pages are opened
// through openPage and the preload is then configured by direct call, so most checks need not wait
// for the timer. One semaphore can hold the page reads still while the queue is inspected, and
// cleanup opens it again before the window goes.
class TestMainWindowPages : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        store_ = std::make_unique<test::ScopedSettingsStore>();
        // An empty hook stands in for the canvas's message boxes, so none can stop the run waiting
        // for an answer.
        CanvasWidget::setMessageBoxHook([](const QString&, const QString&) {});
    }
    void init() {
        // The settings store is shared by the whole class, so what one test changes, such as the
        // disabled preload, is cleared before the next window is built.
        AppSettings::instance().settings.clear();
        dir_ = std::make_unique<QTemporaryDir>();
        pages_.clear();
        for (int i = 0; i < 3; ++i) {
            pages_ << dir_->filePath(QString("page%1.wip").arg(i));
            Document doc(32, 32, 32, 0, CanvasShape::Rectangle);
            QVERIFY(DocumentIO::saveWip(doc, pages_.back().toStdString(), nullptr));
        }
        window_ = std::make_unique<MainWindow>();
        // Events are run below; an exposed canvas without a GL context cannot be flushed here.
        window_->hide();
    }
    void cleanup() {
        // A loader blocked in acquire gets its permit here, before the window is destroyed. The
        // leftover permits are then taken back, so the next test starts with the latch shut again.
        latch_.release(100); // no read may wait forever on the window's destruction
        window_.reset();
        latch_.acquire(latch_.available());
    }

    // The step gives the direction of travel. From page 1 going forward, page 2 is first and page
    // 0 second; at page 0 going back there is no page -1, so page 1 is the one left to read.
    void thePageAheadIsReadFirst_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second"); // -1: none
        QTest::newRow("forward") << 1 << 1 << 2 << 0;
        QTest::newRow("back") << 1 << -1 << 0 << 2;
        QTest::newRow("first page") << 0 << 1 << 1 << -1;
        QTest::newRow("first page, back") << 0 << -1 << 1 << -1;
        QTest::newRow("last page") << 2 << 1 << 1 << -1;
    }
    void thePageAheadIsReadFirst() {
        QFETCH(int, index);
        QFETCH(int, step);
        QFETCH(int, first);
        QFETCH(int, second);
        PagePreloader* preloader = window_->pagePreloader();
        // The loader waits on the latch, which holds no permits, so the first read stays in flight
        // and the second stays queued while both are compared.
        preloader->setLoader([this](const std::string& path) {
            latch_.acquire();
            return DocumentIO::readWip(path);
        });
        QCOMPARE(window_->lastPageStep(), 1);
        window_->setLastPageStep(step);
        openPage(index);
        window_->configurePagePreload();
        QCOMPARE(preloader->inFlightPath(), pages_[first]);
        QCOMPARE(preloader->queuedPaths(), second < 0 ? QStringList() : QStringList{pages_[second]});
    }

    void readPagesReachTheCanvas() {
        openPage(1);
        QSignalSpy ready(window_->pagePreloader(), &PagePreloader::pageReady);
        window_->configurePagePreload();
        QTRY_COMPARE(ready.count(), 2); // the first page's arrival schedules the second
        // The canvas list keeps the reading order, not the page order: with the default step of 1,
        // page 2 comes before page 0.
        const auto& listed = window_->canvasWidget()->preloadedDocuments;
        QCOMPARE(listed.size(), size_t(2));
        QCOMPARE(QString::fromUtf8(listed[0]->source->filePath), pages_[2]);
        QCOMPARE(QString::fromUtf8(listed[1]->source->filePath), pages_[0]);

        // A document that is no page empties the cache and the canvas's list.
        window_->addDocument(MainWindow::makeBlankDocument(64, 64), "Loose", true);
        window_->configurePagePreload();
        QVERIFY(window_->pagePreloader()->entries().empty());
        QVERIFY(window_->canvasWidget()->preloadedDocuments.empty());
    }

    void settingsDecideEnabledAndBudget() {
        AppSettings& settings = AppSettings::instance();
        settings.setPagePreloadBudgetMB(262144);
        openPage(1);
        window_->configurePagePreload();
        // The budget is widened to 64 bits before the shift: 262144 MB is 2^18, and shifted by 20
        // it becomes 2^38 bytes, too large for a 32-bit int.
        QCOMPARE(window_->pagePreloader()->budgetBytes, int64_t(262144) << 20);
        settings.setPagePreloadEnabled(false);
        window_->configurePagePreload();
        QVERIFY(!window_->pagePreloader()->enabled);
        QCOMPARE(window_->pagePreloader()->loadsStarted(), 1); // the one started while enabled
        QVERIFY(window_->pagePreloader()->queuedPaths().isEmpty());
    }

    // The save's end restarts the timer, which configures again.
    void aRunningSaveIsLeftAlone() {
        QSemaphore writing;
        // The writer blocks until the test releases it, which keeps the save running while the
        // preload is configured.
        window_->saveQueue().setWriter([&writing](WipSnapshot& snapshot) {
            writing.acquire();
            return DocumentIO::writeSegments(snapshot);
        });
        const std::shared_ptr<Document> page = openPage(1);
        // Opening a page starts the timer. Stopping it here means that the active timer seen later
        // was started by the save's end.
        window_->preloadTimer()->stop();
        window_->enqueueSave(page, pages_[1], {}, {});
        QVERIFY(window_->saveQueue().isRunning());
        window_->configurePagePreload();
        QCOMPARE(window_->pagePreloader()->loadsStarted(), 0);
        writing.release();
        QTRY_VERIFY(!window_->saveQueue().isRunning());
        QVERIFY(window_->preloadTimer()->isActive());
        QCOMPARE(window_->preloadTimer()->interval(), 900);
        // The load is started by the timer itself here, so the wait has to outlast its 900 ms
        // interval.
        QTRY_VERIFY(window_->pagePreloader()->loadsStarted() > 0);
    }

    void switchingDocumentsRestartsTheTimer() {
        window_->preloadTimer()->stop();
        openPage(0);
        QVERIFY(window_->preloadTimer()->isActive());
    }

private:
    // The page context is set before the document is added, so the window already knows the
    // document as a page when it becomes current.
    std::shared_ptr<Document> openPage(int index) {
        WipReadResult read = DocumentIO::openWip(pages_[index].toStdString());
        const std::shared_ptr<Document> doc = read.document;
        window_->setSketchbookPageContext(doc, SketchbookPageContext{"book", "Book", pages_, index});
        window_->addDocument(doc, QString(), true);
        return doc;
    }

    std::unique_ptr<test::ScopedSettingsStore> store_;
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<MainWindow> window_;
    QStringList pages_;
    // Starts with no permits. It is declared after the window and so destroyed before it, which is
    // fine because cleanup has already reset the window.
    QSemaphore latch_;
};

QTEST_MAIN(TestMainWindowPages)
#include "test_main_window_pages.moc"
