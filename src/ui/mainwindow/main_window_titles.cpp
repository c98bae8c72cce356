/*
 * Keeps the window title, the tabs' texts and icons, and the visibility of the tab row in step
 * with the open documents. refreshTitles handles the title and the current tab alone, while
 * refreshTabDecorations goes through all tabs, rewriting text and icon, and then decides whether
 * the row shows. Both rely on a document and its tab having the same index. The tab texts are
 * written in one place, updateTabText, so book pages and ordinary documents stay consistent.
 */
#include "ui/mainwindow/main_window.h"

#include "document/document.h"
#include "timelapse/timelapse_recorder.h"
#include "ui/mainwindow/doc_tab_bar.h"
#include "ui/widgets/svg_icons.h"

#include <QBoxLayout>
#include <QFileInfo>
#include <QIcon>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cmath>

namespace vesk {

// An unsaved painting titled "fox" gives "Vesk Paint - fox *"; with no painting the program name
// stands alone. The tab is updated only if the painting is found in the list.
void MainWindow::refreshTitles() {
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
    // The index must lie within both the document list and the tab bar, as their counts may differ
    // for a moment.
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
        // The index counts from 0 and the counter from 1: the first of 12 pages has no previous
        // page, has a next one, and reads "1/12".
        decoration.hasPrevious = page->index > 0;
        decoration.hasNext = page->index + 1 < count;
        decoration.bookName = page->bookName;
        // The mark is added after the suffix is cut; cut from "fox.png *", the suffix would take
        // the mark with it.
        decoration.pageName = QFileInfo(title).completeBaseName() + mark;
        decoration.pageCounter = QStringLiteral("%1/%2").arg(page->index + 1).arg(count);
        text = QStringLiteral("%1 - %2  %3")
                   .arg(decoration.bookName, decoration.pageName, decoration.pageCounter);
        tip = QStringLiteral("%1\nPage %2 of %3 in \"%4\"")
                  .arg(tip, QString::number(page->index + 1), QString::number(count), page->bookName);
    }
    // The flag covers all three tab edits. A return added between them would leave it raised.
    suppressTabSignals_ = true;
    tabBar_->decorateTab(index, decoration);
    tabBar_->setTabText(index, text);
    tabBar_->setTabToolTip(index, tip);
    suppressTabSignals_ = false;
}

// An ordinary painting that is not recorded gets a null pixmap, a recorded one the red brush, a
// page the book, and a recorded page the book with a brush badge. The size is in logical pixels.
QPixmap tabStatusIcon(bool isBook, bool recorded, int size, double devicePixelRatio) {
    const QColor red(0xe2, 0x3a, 0x33);
    const QString brush = QStringLiteral(":/resources/icons/tools/brush.svg");
    if (!isBook && !recorded)
        return QPixmap();
    if (!isBook)
        return ui::tintedSvgPixmap(brush, red, size, devicePixelRatio);
    const QPixmap book =
        ui::svgPixmap(QStringLiteral(":/resources/icons/gallery/sketchbook.svg"), size, devicePixelRatio);
    if (!recorded || book.isNull())
        return book;
    // The pixmap is made in device pixels, 24 for size 16 at a ratio of 1.5; once the ratio is
    // set, the painter works in logical ones.
    const int side = int(std::lround(size * devicePixelRatio));
    QPixmap both(side, side);
    both.setDevicePixelRatio(devicePixelRatio);
    both.fill(Qt::transparent);
    QPainter painter(&both);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawPixmap(0, 0, book);
    // Size 16 gives a badge of 10 at offset 6, in the lower right corner. Size 12 would give 7 and
    // is raised to 8.
    const int badge = std::max(8, size * 5 / 8);
    const int offset = size - badge;
    // The badge stands free of the book: a ring one pixel wider than it is cleared first.
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.setPen(Qt::NoPen);
    // Clear mode erases whatever the colour; the brush is needed only so that the ellipse is
    // filled.
    painter.setBrush(Qt::black);
    painter.drawEllipse(QRect(offset - 1, offset - 1, badge + 2, badge + 2));
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawPixmap(offset, offset, ui::tintedSvgPixmap(brush, red, badge, devicePixelRatio));
    return both;
}

// Each tab's icon says whether its painting is a sketchbook page and whether it is recorded.
void MainWindow::refreshTabDecorations() {
    if (tabBar_) {
        const int size = std::max(12, tabBar_->iconSize().height());
        const double ratio = devicePixelRatioF();
        const int n = std::min(documents_.count(), tabBar_->count());
        for (int i = 0; i < n; ++i) {
            const Document* doc = documents_.docs[size_t(i)].get();
            const bool recorded = recorder_ && recorder_->recordsDocument(doc);
            const bool isBook = sketchbookPageContext(doc) != nullptr;
            updateTabText(i);
            const QPixmap icon = tabStatusIcon(isBook, recorded, size, ratio);
            // An empty icon removes the earlier one, for instance once recording is turned off.
            tabBar_->setTabIcon(i, icon.isNull() ? QIcon() : QIcon(icon));
        }
    }
    updateTabBarVisibility();
}

// The row shows for two or more documents, for any document while the gallery lies over them, and
// for a single one whose tab has its lowest flag bit set. The count is tested first, so the flags
// are read only when there is exactly one document.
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
        // Equal stretch on both sides centres the middle item; otherwise the middle item takes all
        // the room.
        row->setStretch(0, centred ? 1 : 0);
        row->setStretch(1, centred ? 0 : 1);
        row->setStretch(2, centred ? 1 : 0);
    }
}

} // namespace vesk
