// Sketchbook pages in the main window: the context kept for each page document, the page
// preloader that reads the neighbouring pages ahead, and the book tabs that open, replace and
// turn pages. GUI thread.
#include "ui/mainwindow/main_window.h"

#include "canvas/canvas_document.h"
#include "canvas/canvas_widget.h"
#include "canvas/pane_renderer.h"
#include "document/document.h"
#include "document/document_stats.h"
#include "document/layers/layer_stack.h"
#include "gallery/page_file_name.h"
#include "gallery/page_preloader.h"
#include "gallery/sketchbook_store.h"
#include "io/document_io.h"
#include "io/wip_thumbnail.h"
#include "settings/app_settings.h"
#include "ui/commands/new_canvas_form.h"
#include "ui/gallery/gallery_view.h"
#include "ui/gallery/start_screen.h"
#include "ui/mainwindow/doc_tab_bar.h"
#include "ui/mainwindow/open_file_lookup.h"
#include "ui/mainwindow/page_placeholder.h"

#include <QFileInfo>
#include <QStackedWidget>
#include <QTimer>

#include <algorithm>

namespace vesk {

void MainWindow::createPagePreloader() {
    preloader_ = new PagePreloader(this);
    connect(preloadTimer_, &QTimer::timeout, this, &MainWindow::configurePagePreload);
    // A page just read reaches the canvas at once, and the next wanted page is scheduled.
    connect(preloader_, &PagePreloader::pageReady, this, [this] {
        if (canvas_ && preloader_)
            configurePagePreload();
    });
}

void MainWindow::connectSketchbookPages() {
    connect(tabBar_, &DocTabBar::pageStepRequested, this, [this](int index, int delta) {
        if (index < 0 || index >= documents_.count())
            return;
        if (index != tabBar_->currentIndex())
            refreshForCurrentDocument(index);
        stepSketchbookPage(delta);
    });
    connect(tabBar_, &DocTabBar::coverClicked, this, &MainWindow::showSketchbookInGallery);
    connect(tabBar_, &DocTabBar::newPageRequested, this, [this](int index) {
        if (index < 0 || index >= documents_.count())
            return;
        if (index != tabBar_->currentIndex())
            refreshForCurrentDocument(index);
        addPageToCurrentSketchbook();
    });
    setSketchbookPageRequest(
        [this](const QString& page, const QString& bookId, const QString& bookName, const QStringList& pages,
               int index) { requestSketchbookPage(page, bookId, bookName, pages, index); });
}

void MainWindow::saveJobFinished() {
    if (preloadTimer_)
        preloadTimer_->start();
}

void MainWindow::setSketchbookPageContext(const std::shared_ptr<Document>& document,
                                          SketchbookPageContext context) {
    if (document)
        pageContexts_[document.get()] = PageContextSlot{document, std::move(context)};
}

const SketchbookPageContext* MainWindow::sketchbookPageContext(const Document* document) const {
    const auto it = pageContexts_.find(document);
    if (it == pageContexts_.end() || it->second.document.lock().get() != document)
        return nullptr;
    return &it->second.context;
}

void MainWindow::configurePagePreload() {
    if (!preloader_)
        return;
    // Contexts of closed documents go here rather than in every close path.
    for (auto it = pageContexts_.begin(); it != pageContexts_.end();)
        it = it->second.document.expired() ? pageContexts_.erase(it) : std::next(it);

    const AppSettings& settings = AppSettings::instance();
    preloader_->enabled = settings.pagePreloadEnabled();
    if (!preloader_->enabled)
        preloader_->clear();
    // Widened first: 262144 MiB shifted in 32 bits would overflow.
    preloader_->budgetBytes = int64_t(settings.pagePreloadBudgetMB()) << 20;

    const SketchbookPageContext* page = current_ ? sketchbookPageContext(current_.get()) : nullptr;
    if (!page) {
        preloader_->clear();
        if (canvas_)
            canvas_->setPreloadedPages({});
        return;
    }
    // The end of the save restarts the timer.
    if (saveQueue_ && saveQueue_->isRunning())
        return;
    // A neighbour open in a tab of its own is shown from there, so a copy read ahead would
    // only hold memory.
    QStringList wanted;
    for (const int at : {page->index + lastPageStep_, page->index - lastPageStep_})
        if (at >= 0 && at < page->pages.size() && openfiles::indexOfOpenFile(documents_, page->pages[at]) < 0)
            wanted.append(page->pages[at]);
    preloader_->schedule(wanted);
    if (canvas_)
        canvas_->setPreloadedPages(preloader_->preloadedDocuments(wanted));
}

// --- Book tabs

void MainWindow::requestSketchbookPage(const QString& path, const QString& bookId, const QString& bookName,
                                       const QStringList& pages, int pageIndex) {
    if (!bookId.isEmpty()) {
        for (int i = 0; i < documents_.count(); ++i) {
            const std::shared_ptr<Document> doc = documents_.docs[size_t(i)];
            const SketchbookPageContext* page = sketchbookPageContext(doc.get());
            if (!page || page->bookId != bookId)
                continue;
            if (tabBar_ && i != tabBar_->currentIndex()) {
                refreshForCurrentDocument(i);
            } else if (galleryOverDocuments_) {
                galleryOverDocuments_ = false;
                updateStartScreen();
            }
            if (QString::fromUtf8(doc->filePath).compare(path, Qt::CaseInsensitive) != 0) {
                replaceSketchbookPage(path, bookId, bookName, pages, pageIndex);
                return;
            }
            // The page already shows: the book may have changed around it since it opened.
            setSketchbookPageContext(doc, SketchbookPageContext{bookId, bookName, pages, pageIndex});
            addRecentSketchbookPage(bookId, path);
            refreshTabDecorations();
            return;
        }
    }
    openSketchbookPage(path, bookId, bookName, pages, pageIndex);
}

bool MainWindow::showPagePlaceholder(const QString& path) {
    pageOpening_.placeholder = false;
    pageOpening_.imageRect = QRectF();
    pageOpening_.frameRect = QRectF();
    if (!canvas_)
        return false;
    const std::string native = path.toUtf8().toStdString();
    const QImage picture = decodeWipThumbnail(DocumentIO::readThumbnail(native));
    if (picture.isNull())
        return false;
    const WipProbe probe = DocumentIO::probeWip(native);
    const QSize canvasSize = probe.ok ? QSize(probe.width, probe.height) : picture.size();
    const bool round = probe.ok && probe.shape == uint8_t(CanvasShape::Round);
    canvas_->layoutPanes();
    QRect pane = canvas_->paneCount() > 0 ? canvas_->pane(canvas_->activePaneIndex()).rect : QRect();
    if (!pane.isValid())
        pane = canvas_->rect();
    const PagePlaceholderRects rects = pagePlaceholderRects(canvasSize, round, picture.size(), pane);
    if (!(rects.image.width() > 0 && rects.image.height() > 0))
        return false;
    // From the gallery the canvas comes forward, so that the picture has a place to show.
    if (centralStack_ && centralStack_->currentWidget() != canvas_)
        centralStack_->setCurrentWidget(canvas_);
    CanvasWidget::LoadingPreview& preview = canvas_->loadingPreview;
    preview.oneShot = true;
    preview.pixmap = QPixmap::fromImage(picture);
    preview.primary = rects.image;
    preview.secondary = rects.frame.width() > 0 && rects.frame.height() > 0 ? rects.frame : rects.image;
    // The file is read on this thread next: the picture must reach the screen before.
    canvas_->repaint();
    pageOpening_.placeholder = true;
    pageOpening_.imageRect = preview.primary;
    pageOpening_.frameRect = preview.secondary;
    return true;
}

void MainWindow::openSketchbookPage(const QString& path, const QString& bookId, const QString& bookName,
                                    const QStringList& pages, int pageIndex) {
    if (path.isEmpty())
        return;
    if (preloadTimer_)
        preloadTimer_->stop();
    pageOpening_ = PageOpeningShow{};
    // A page open in a tab is shown there: no placeholder, and no read-ahead copy of it.
    const bool alreadyOpen = openfiles::indexOfOpenFile(documents_, path) >= 0;
    WipReadResult preloaded;
    if (preloader_ && !alreadyOpen)
        preloaded = preloader_->take(path);
    // A page read ahead whose proxies are built draws its first frame at once: nothing to bridge.
    bool proxiesWereReady = false;
    std::shared_ptr<CanvasDocument> preloadedView =
        preloaded.document && canvas_ ? canvasDocumentFor(preloaded.document) : nullptr;
    if (preloadedView && canvas_->renderer())
        proxiesWereReady = canvas_->renderer()->layerStackProxiesReady(*preloadedView);
    if (!proxiesWereReady && !alreadyOpen) {
        if (canvas_) {
            showPagePlaceholder(path);
            const SketchbookPageContext* shown = current_ ? sketchbookPageContext(current_.get()) : nullptr;
            if (!preloaded.document && shown && shown->bookId == bookId && tabBar_ &&
                tabBar_->currentIndex() >= 0) {
                suppressTabSignals_ = true;
                tabBar_->setTabText(tabBar_->currentIndex(),
                                    QStringLiteral("Opening %1...").arg(QFileInfo(path).completeBaseName()));
                suppressTabSignals_ = false;
                tabBar_->repaint();
                pageOpening_.openingText = true;
            }
        }
        if (preloadedView)
            canvas_->warmProxies(preloadedView.get(), 400);
    }
    // The general loading state only where the page shows nothing of its own.
    const bool showOpening =
        !alreadyOpen && !preloaded.document && !pageOpening_.placeholder && !pageOpening_.openingText;
    if (!openFile(path, preloaded.document ? &preloaded : nullptr, showOpening)) {
        if (canvas_)
            canvas_->discardPixmapCache();
        if (tabBar_)
            updateTabText(tabBar_->currentIndex());
        if (pageOpening_.placeholder)
            updateStartScreen(); // the canvas came forward for the picture
        return;
    }
    if (canvas_) {
        if (!proxiesWereReady && !alreadyOpen)
            canvas_->warmProxies(canvasViewOf(current_).get(), 400);
        canvas_->discardPixmapCache();
    }
    setSketchbookPageContext(current_, SketchbookPageContext{bookId, bookName, pages, pageIndex});
    addRecentSketchbookPage(bookId, path);
    updateTabText(documents_.indexOf(current_.get()));
    refreshTabDecorations();
    rememberDirectory(path);
    if (preloadTimer_)
        preloadTimer_->start();
}

void MainWindow::replaceSketchbookPage(const QString& path, const QString& bookId, const QString& bookName,
                                       const QStringList& pages, int pageIndex) {
    if (!current_)
        return;
    const int at = documents_.indexOf(current_.get());
    if (at < 0 || !confirmCloseUnsaved(at))
        return;
    ++StatsStore::instance().pageTurns;
    const std::shared_ptr<Document> previous = current_;
    openSketchbookPage(path, bookId, bookName, pages, pageIndex);
    // Its unsaved question was answered above. A failed open closes it too, unless nothing
    // else is open.
    // A book that lists one file twice can turn to the page it shows: that page stays.
    const int old = documents_.indexOf(previous.get());
    if (old >= 0 && documents_.count() > 1 &&
        !openfiles::isSameFile(QString::fromUtf8(previous->filePath), path))
        closeDocumentAt(old, false);
    // The book keeps its place in the row.
    const int now = documents_.indexOf(current_.get());
    if (tabBar_ && now > at) {
        suppressTabSignals_ = true;
        tabBar_->moveTab(now, at); // the tab-moved reaction moves the document too
        suppressTabSignals_ = false;
    }
    updateTabText(documents_.indexOf(current_.get()));
    refreshTabDecorations();
}

void MainWindow::stepSketchbookPage(int delta) {
    const SketchbookPageContext* page = current_ ? sketchbookPageContext(current_.get()) : nullptr;
    if (!page)
        return;
    const int target = page->index + delta;
    if (target < 0 || target >= page->pages.size())
        return;
    lastPageStep_ = delta < 0 ? -1 : 1;
    // Copies: the context goes with the page it belongs to.
    const SketchbookPageContext turned = *page;
    replaceSketchbookPage(turned.pages[target], turned.bookId, turned.bookName, turned.pages, target);
}

bool MainWindow::tryStepSketchbookPage(int delta) {
    const SketchbookPageContext* page = current_ ? sketchbookPageContext(current_.get()) : nullptr;
    if (!page || page->index + delta < 0 || page->index + delta >= page->pages.size())
        return false;
    stepSketchbookPage(delta);
    return true;
}

void MainWindow::showSketchbookInGallery(int tabIndex) {
    if (!startScreen_)
        return;
    const std::shared_ptr<Document> doc = documents_.at(tabIndex);
    const SketchbookPageContext* page = doc ? sketchbookPageContext(doc.get()) : nullptr;
    if (!page || page->bookId.isEmpty())
        return;
    const QString bookId = page->bookId;
    if (centralStack_) {
        settleOpenEdits();
        galleryOverDocuments_ = true;
        updateStartScreen();
    }
    GalleryView* gallery = startScreen_->gallery();
    if (gallery->mode() != 1) {
        AppSettings::instance().setGalleryMode(1);
        gallery->setMode(1);
    }
    gallery->openBook(gallery->store().find(bookId) ? bookId : QString());
}

// --- New pages

namespace {

// A page made beside reference: the first free name of the automatic kind in its folder.
QString newPagePathBeside(const QString& reference) {
    return freePagePath(QFileInfo(reference).absolutePath(), autoDocumentName());
}

} // namespace

void MainWindow::addPageFromGallery(const QString& bookId) {
    if (!startScreen_ || bookId.isEmpty())
        return;
    const Sketchbook* book = startScreen_->store().find(bookId);
    if (!book || book->items.isEmpty())
        return;
    const QString last = book->items.last();
    const WipProbe probe = DocumentIO::probeWip(last.toUtf8().toStdString());
    if (!probe.ok) {
        showStatus(QStringLiteral("Couldn't read the last page's settings"), 4000, QString());
        return;
    }
    // With every name taken the page is not written: it would replace one of them.
    const QString path = newPagePathBeside(last);
    const CanvasShape shape =
        probe.shape == uint8_t(CanvasShape::Round) ? CanvasShape::Round : CanvasShape::Rectangle;
    Document page(probe.width, probe.height, probe.tileSize, probe.tileFormat, shape);
    page.backgroundColour = probe.background;
    if (path.isEmpty() || !DocumentIO::saveWip(page, path.toUtf8().toStdString(), nullptr)) {
        showStatus(QStringLiteral("Couldn't write the new page"), 4000, QString());
        return;
    }
    if (!startScreen_->addPageToBook(bookId, path, last)) {
        showStatus(QStringLiteral("Couldn't add the page to this sketchbook"), 4000, QString());
        return;
    }
    showStatus(QStringLiteral("Added page %1").arg(QFileInfo(path).fileName()), 3000, QString());
}

void MainWindow::addPageToCurrentSketchbook() {
    if (!current_ || !startScreen_)
        return;
    const SketchbookPageContext* context = sketchbookPageContext(current_.get());
    if (!context || current_->filePath.isEmpty())
        return;
    const QString currentPath = QString::fromUtf8(current_->filePath);
    const QString path = newPagePathBeside(currentPath);
    Document page(current_->width(), current_->height(), current_->tileSize, current_->layers->tileFormat,
                  current_->canvasShape);
    page.backgroundColour = current_->backgroundColour;
    page.setLimitedMode(current_->limits);
    if (path.isEmpty() || !DocumentIO::saveWip(page, path.toUtf8().toStdString(), nullptr)) {
        showStatus(QStringLiteral("Couldn't write the new page"), 4000, QString());
        return;
    }
    if (!startScreen_->addPageToBook(context->bookId, path, currentPath)) {
        showStatus(QStringLiteral("Couldn't add the page to this sketchbook"), 4000, QString());
        return;
    }
    SketchbookPageContext grown = *context;
    grown.pages.insert(std::clamp<qsizetype>(grown.index + 1, 0, grown.pages.size()),
                       SketchbookStore::normalisePath(path));
    setSketchbookPageContext(current_, grown);
    stepSketchbookPage(+1);
    refreshTabDecorations();
    showStatus(QStringLiteral("Added page %1").arg(QFileInfo(path).fileName()), 3000, QString());
}

} // namespace vesk
