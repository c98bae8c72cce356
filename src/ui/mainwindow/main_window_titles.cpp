#include "ui/mainwindow/main_window.h"

#include "document/document.h"
#include "ui/mainwindow/doc_tab_bar.h"

#include <QBoxLayout>
#include <QFileInfo>
#include <QIcon>

namespace vesk {

void MainWindow::updateWindowTitle() {
    QString title = QStringLiteral("Vesk Paint");
    if (current_) {
        title += QStringLiteral(" - ") + documents_.titleFor(current_.get());
        if (current_->modified)
            title += QStringLiteral(" *");
    }
    setWindowTitle(title);
    const int index = documents_.indexOf(current_.get());
    if (index >= 0)
        updateTabText(index);
}

// A sketchbook page shows its book, its own name and where it is in the book; an ordinary
// document shows its title and the unsaved mark.
void MainWindow::updateTabText(int index) {
    if (!tabBar_ || index < 0 || index >= documents_.count() || index >= tabBar_->count())
        return;
    const Document* doc = documents_.docs[size_t(index)].get();
    const QString title = documents_.titleFor(doc);
    const QString mark = doc->modified ? QStringLiteral(" *") : QString();
    QString text = title + mark;
    QString tip = doc->filePath.isEmpty() ? title : QString::fromUtf8(doc->filePath);
    DocTabBar::Decoration decoration;
    if (const SketchbookPageContext* page = sketchbookPageContext(doc)) {
        const qsizetype count = page->pages.size();
        decoration.isBook = true;
        decoration.hasPrevious = page->index > 0;
        decoration.hasNext = page->index + 1 < count;
        decoration.bookName = page->bookName;
        decoration.pageName = QFileInfo(title).completeBaseName() + mark;
        decoration.pageCounter = QStringLiteral("%1/%2").arg(page->index + 1).arg(count);
        text = QStringLiteral("%1 - %2  %3")
                   .arg(decoration.bookName, decoration.pageName, decoration.pageCounter);
        tip = QStringLiteral("%1\nPage %2 of %3 in \"%4\"")
                  .arg(tip, QString::number(page->index + 1), QString::number(count), page->bookName);
    }
    suppressTabSignals_ = true;
    tabBar_->decorateTab(index, decoration);
    tabBar_->setTabText(index, text);
    tabBar_->setTabToolTip(index, tip);
    suppressTabSignals_ = false;
}

// The sketchbook and recording icons arrive with sketchbooks and the recorder; until then
// no tab has an icon.
void MainWindow::refreshTabDecorations() {
    if (tabBar_) {
        const int n = std::min(documents_.count(), tabBar_->count());
        for (int i = 0; i < n; ++i) {
            updateTabText(i);
            tabBar_->setTabIcon(i, QIcon());
        }
    }
    updateTabBarVisibility();
}

void MainWindow::updateTabBarVisibility() {
    if (!tabBar_ || !tabRow_)
        return;
    const int n = documents_.count();
    const bool loneBook = n == 1 && (tabBar_->tabFlags(0) & 1);
    const bool visible = loneBook || n > 1 || (galleryOverDocuments_ && n > 0);
    tabRow_->setVisible(visible);
    tabBar_->setVisible(visible);
    if (auto* row = qobject_cast<QBoxLayout*>(tabRow_->layout())) {
        const bool centred = loneBook && !galleryOverDocuments_;
        row->setStretch(0, centred ? 1 : 0);
        row->setStretch(1, centred ? 0 : 1);
        row->setStretch(2, centred ? 1 : 0);
    }
}

} // namespace vesk
