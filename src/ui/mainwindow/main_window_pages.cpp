// Sketchbook pages in the main window: the context kept for each page document and the page
// preloader that reads the neighbouring pages ahead. GUI thread.
#include "ui/mainwindow/main_window.h"

#include "app/settings/app_settings.h"
#include "canvas/canvas_widget.h"
#include "document/document.h"
#include "gallery/page_preloader.h"

#include <QTimer>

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
    QStringList wanted;
    for (const int at : {page->index + lastPageStep_, page->index - lastPageStep_})
        if (at >= 0 && at < page->pages.size())
            wanted.append(page->pages[at]);
    preloader_->schedule(wanted);
    if (canvas_)
        canvas_->setPreloadedPages(preloader_->preloadedDocuments(wanted));
}

} // namespace vesk
