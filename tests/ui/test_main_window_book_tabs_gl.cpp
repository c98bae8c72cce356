// A book's pages in the real window under Xvfb: the thumbnail of the next page drawn where the
// painting will be, the page arrow turning to it, and a page read ahead with its proxies built
// opening straight away. The screen is read back and kept in the artefact folder.
#include "app/main_window_factory.h"
#include "settings/app_settings.h"
#include "canvas/canvas_document.h"
#include "canvas/canvas_widget.h"
#include "document/document.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/tiles/tiled_canvas.h"
#include "gallery/page_preloader.h"
#include "io/document_io.h"
#include "support/image_compare.h"
#include "support/test_settings.h"
#include "support/widget_events.h"
#include "timelapse/timelapse_recorder.h"
#include "ui/mainwindow/doc_tab_bar.h"
#include "ui/mainwindow/main_window.h"

#include <QAction>
#include <QDir>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace vesk;

namespace {

// A page of its own paper colour with a square of the other colour in its upper left quarter.
bool writePage(const QString& path, Colour paper, Colour square) {
    Document doc(640, 480, 64, 0, CanvasShape::Rectangle);
    doc.backgroundColour = paper;
    TiledCanvas& pixels = *doc.layers->activeLayer()->pixels;
    for (int y = 60; y < 200; ++y)
        for (int x = 80; x < 280; ++x)
            pixels.setPixel(x, y, square);
    return DocumentIO::saveWip(doc, path.toStdString(), nullptr);
}

QImage grabScreen(QWidget* window) {
    return window->screen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

bool near(QRgb c, int r, int g, int b) {
    return qAbs(qRed(c) - r) < 40 && qAbs(qGreen(c) - g) < 40 && qAbs(qBlue(c) - b) < 40;
}

QString describe(QRgb c) {
    return QStringLiteral("rgb(%1, %2, %3)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c));
}

} // namespace

class TestMainWindowBookTabsGl : public QObject {
    Q_OBJECT

private slots:
    void init() {
        store_ = std::make_unique<test::ScopedSettingsStore>();
        dir_ = std::make_unique<QTemporaryDir>();
        pages_ = {dir_->filePath("meadow.wip"), dir_->filePath("sea.wip"), dir_->filePath("dusk.wip")};
        QVERIFY(writePage(pages_[0], Colour{0.2f, 0.8f, 0.2f, 1.0f}, Colour{1.0f, 1.0f, 1.0f, 1.0f}));
        QVERIFY(writePage(pages_[1], Colour{0.1f, 0.2f, 0.9f, 1.0f}, Colour{1.0f, 0.9f, 0.1f, 1.0f}));
        QVERIFY(writePage(pages_[2], Colour{0.6f, 0.2f, 0.5f, 1.0f}, Colour{0.0f, 0.0f, 0.0f, 1.0f}));
        widget_ = createMainWindow();
        window_ = qobject_cast<MainWindow*>(widget_.get());
        QVERIFY(window_);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_));
    }
    void cleanup() {
        widget_.reset();
        window_ = nullptr;
        dir_.reset();
        store_.reset();
    }

    void theNextPageShowsItsThumbnailThenItself();
    void theBookTabIsDrawnAsABook();
    void aPageReadAheadOpensWithoutPlaceholder_data();
    void aPageReadAheadOpensWithoutPlaceholder();

private:
    void openFirstPage() {
        window_->requestSketchbookPage(pages_[0], "book-9", "Seasons", pages_, 0);
        QCOMPARE(QString::fromUtf8(window_->currentDocument()->filePath), pages_[0]);
        // The canvas makes its context once it is first shown, with the page.
        QTRY_VERIFY(window_->canvasWidget()->isGlInitialised());
    }
    // Frames until the canvas has drawn the current painting again.
    void settle() {
        CanvasWidget* canvas = window_->canvasWidget();
        QSignalSpy frames(canvas, &CanvasWidget::frameRendered);
        canvas->update();
        QTRY_VERIFY(frames.count() > 0);
        QTest::qWait(200);
        frames.clear();
        canvas->update();
        QTRY_VERIFY(frames.count() > 0);
    }
    // The screen pixel at a point of the canvas widget.
    QRgb canvasPixel(const QImage& screen, QPointF at) const {
        const QPoint p =
            window_->canvasWidget()->mapToGlobal(at.toPoint()) - window_->screen()->geometry().topLeft();
        return screen.pixel(p);
    }

    std::unique_ptr<test::ScopedSettingsStore> store_;
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<QWidget> widget_;
    MainWindow* window_ = nullptr;
    QStringList pages_;
};

void TestMainWindowBookTabsGl::theNextPageShowsItsThumbnailThenItself() {
    AppSettings::instance().setPagePreloadEnabled(false); // the page is read when it is turned to
    openFirstPage();
    settle();
    const QDir out(test::artifactDir());
    const QImage open = grabScreen(window_);
    QVERIFY(open.save(out.filePath("book_tab_page_open.png")));
    QVERIFY(window_->tabRow()->isVisible()); // a lone book keeps its tab
    QCOMPARE(window_->tabBar()->tabText(0), QStringLiteral("Seasons - meadow  1/3"));

    // The placeholder for the next page alone, as the page opening draws it before the read.
    QVERIFY(window_->showPagePlaceholder(pages_[1]));
    const QRectF image = window_->lastPageOpening().imageRect;
    const QImage placeholder = grabScreen(window_);
    QVERIFY(placeholder.save(out.filePath("book_tab_next_page_placeholder.png")));
    // Paper in the lower right quarter, the square in the upper left, where the page will be.
    const QPointF paperAt(image.left() + image.width() * 0.75, image.top() + image.height() * 0.75);
    const QPointF squareAt(image.left() + image.width() * 180 / 640,
                           image.top() + image.height() * 130 / 480);
    QVERIFY2(near(canvasPixel(placeholder, paperAt), 26, 51, 230),
             qPrintable(describe(canvasPixel(placeholder, paperAt))));
    QVERIFY2(near(canvasPixel(placeholder, squareAt), 255, 230, 26),
             qPrintable(describe(canvasPixel(placeholder, squareAt))));

    // The tab's next-page arrow.
    emit window_->tabBar()->pageStepRequested(0, 1);
    QCOMPARE(QString::fromUtf8(window_->currentDocument()->filePath), pages_[1]);
    QCOMPARE(window_->tabBar()->count(), 1);
    QCOMPARE(window_->tabBar()->tabText(0), QStringLiteral("Seasons - sea  2/3"));
    QCOMPARE(window_->tabBar()->tabFlags(0), 1 | 2 | 4);
    QVERIFY(window_->canvasWidget()->loadingPreview.pixmap.isNull());
    settle();
    const QImage turned = grabScreen(window_);
    QVERIFY(turned.save(out.filePath("book_tab_page_turned.png")));
    // The painting itself now, fitted by the view (close to where its thumbnail was).
    const QPointF centre = QRectF(window_->canvasWidget()->rect()).center();
    QVERIFY2(near(canvasPixel(turned, centre + QPointF(100, 100)), 26, 51, 230),
             qPrintable(describe(canvasPixel(turned, centre + QPointF(100, 100)))));
}

// A two-page book beside an ordinary painting: the book tab drawn as a small open book, and its
// next arrow, clicked, turning the page.
void TestMainWindowBookTabsGl::theBookTabIsDrawnAsABook() {
    AppSettings::instance().setPagePreloadEnabled(false);
    const QString loose = dir_->filePath("portrait.wip");
    QVERIFY(writePage(loose, Colour{0.9f, 0.9f, 0.9f, 1.0f}, Colour{0.1f, 0.1f, 0.1f, 1.0f}));
    QVERIFY(window_->openFile(loose));
    // The loose painting records a timelapse: its tab carries the red brush mark.
    AppSettings::instance().setRecordingFramesDirectory(dir_->filePath("frames"));
    window_->recordAction()->setChecked(true);
    QVERIFY(window_->recorder()->recording());
    const QStringList book{pages_[0], pages_[1]};
    window_->requestSketchbookPage(book[0], "book-9", "Seasons", book, 0);
    QCOMPARE(QString::fromUtf8(window_->currentDocument()->filePath), book[0]);
    QTRY_VERIFY(window_->canvasWidget()->isGlInitialised());
    DocTabBar* bar = window_->tabBar();
    QCOMPARE(bar->count(), 2);
    const int tab = bar->currentIndex();
    QCOMPARE(bar->tabFlags(tab), 1 | 4);
    QCOMPARE(bar->tabFlags(1 - tab), 0);
    QCOMPARE(bar->bookInfo(tab).pageCounter, QStringLiteral("1/2"));
    settle();

    const QDir out(test::artifactDir());
    const auto barPixel = [&](const QImage& screen, QPoint at) {
        return screen.pixel(bar->mapToGlobal(at) - window_->screen()->geometry().topLeft());
    };
    const DocTabBar::BookTabAreas a = bar->bookAreas(tab);
    const QRect t = bar->tabRect(tab);
    const QImage shown = grabScreen(window_);
    QVERIFY(shown.save(out.filePath("book_tab_drawn.png")));
    const QRgb cover = barPixel(shown, QPoint(a.coverArea.left() + 3, t.bottom() - 2));
    QVERIFY2(near(cover, 0x5e, 0x34, 0x1f), qPrintable(describe(cover)));
    const QRgb paper = barPixel(shown, QPoint(a.labelArea.center().x(), t.bottom() - 2));
    QVERIFY2(near(paper, 0xfd, 0xfc, 0xf9), qPrintable(describe(paper)));
    const QRgb amber = barPixel(shown, QPoint(t.left() + 2, t.top()));
    QVERIFY2(near(amber, 217, 164, 65), qPrintable(describe(amber)));
    // The recorded painting's tab shows the mark; the book's cover shows the book icon.
    int markPixels = 0;
    const QRect looseTab = bar->tabRect(1 - tab);
    for (int y = looseTab.top(); y <= looseTab.bottom(); ++y)
        for (int x = looseTab.left(); x <= looseTab.right(); ++x)
            markPixels += near(barPixel(shown, QPoint(x, y)), 0xe2, 0x3a, 0x33);
    QVERIFY2(markPixels > 10, qPrintable(QString::number(markPixels)));
    QVERIFY(!bar->tabIcon(1 - tab).isNull());
    QVERIFY(!bar->tabIcon(tab).isNull());
    const QWidget* cross = bar->tabButton(tab, QTabBar::RightSide);
    QVERIFY(cross && cross->isVisible());
    QCOMPARE(cross->toolTip(), QStringLiteral("Close this Sketchbook"));

    // The previous arrow of the first page does nothing; the next one turns the page.
    const QPoint previous = a.previousButton.center();
    test::sendMouse(bar, QEvent::MouseButtonPress, previous, Qt::LeftButton, Qt::LeftButton);
    test::sendMouse(bar, QEvent::MouseButtonRelease, previous, Qt::LeftButton, Qt::NoButton);
    QCOMPARE(QString::fromUtf8(window_->currentDocument()->filePath), book[0]);
    const QPoint next = a.nextButton.center();
    test::sendMouse(bar, QEvent::MouseButtonPress, next, Qt::LeftButton, Qt::LeftButton);
    test::sendMouse(bar, QEvent::MouseButtonRelease, next, Qt::LeftButton, Qt::NoButton);
    QCOMPARE(QString::fromUtf8(window_->currentDocument()->filePath), book[1]);
    QCOMPARE(bar->count(), 2);
    QCOMPARE(bar->bookInfo(bar->currentIndex()).pageCounter, QStringLiteral("2/2"));
    QCOMPARE(bar->tabFlags(bar->currentIndex()), 1 | 2);
    settle();
    QVERIFY(grabScreen(window_).save(out.filePath("book_tab_turned_by_arrow.png")));
}

void TestMainWindowBookTabsGl::aPageReadAheadOpensWithoutPlaceholder_data() {
    QTest::addColumn<bool>("readAhead");
    QTest::newRow("read ahead, proxies built") << true;
    QTest::newRow("not read ahead") << false;
}

void TestMainWindowBookTabsGl::aPageReadAheadOpensWithoutPlaceholder() {
    QFETCH(bool, readAhead);
    AppSettings::instance().setPagePreloadEnabled(readAhead);
    openFirstPage();
    settle();
    std::shared_ptr<Document> ahead;
    if (readAhead) {
        PagePreloader* preloader = window_->pagePreloader();
        window_->configurePagePreload();
        QTRY_VERIFY(preloader->indexOfKey(PagePreloader::pageKey(pages_[1])) >= 0);
        ahead =
            preloader->entries()[size_t(preloader->indexOfKey(PagePreloader::pageKey(pages_[1])))].document;
        CanvasWidget* canvas = window_->canvasWidget();
        std::shared_ptr<CanvasDocument> view;
        for (const auto& listed : canvas->preloadedDocuments)
            if (listed->source == ahead)
                view = listed;
        QVERIFY(view);
        QTRY_VERIFY(canvas->warmProxies(view.get(), 1000));
        QVERIFY(canvas->renderer()->layerStackProxiesReady(*view));
    }
    QVERIFY(window_->tryStepSketchbookPage(1));
    QCOMPARE(QString::fromUtf8(window_->currentDocument()->filePath), pages_[1]);
    QCOMPARE(window_->lastPageOpening().placeholder, !readAhead);
    QCOMPARE(window_->lastPageOpening().openingText, !readAhead);
    if (readAhead)
        QCOMPARE(window_->currentDocument(), ahead); // not read again
}

QTEST_MAIN(TestMainWindowBookTabsGl)
#include "test_main_window_book_tabs_gl.moc"
