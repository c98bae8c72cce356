/*
 * Builds up to two scrolling pages of statistics as tabs, wires the buttons below and inside them,
 * and answers their clicks. A change to the lifetime store shows only after its page has been
 * replaced. The painting's tab, when there is a document, has to stay at index 0: the copy, the
 * heat-map lookup and allTimeIndex() rely on it. Questions, file choices and notices go to a hook
 * when one is set, otherwise to a modal box.
 */
#include "ui/stats/stats_dialog.h"

#include "document/document.h"
#include "document/document_stats.h"
#include "stats/stats_report.h"
#include "ui/stats/stats_page_builder.h"
#include "ui/stats/stats_widgets.h"

#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

namespace vesk {

StatsDialog::StatsDialog(Document* document, QWidget* parent, const LibraryInfo& library)
    : QDialog(parent), document_(document), library_(library) {
    setWindowTitle(QStringLiteral("Painting Statistics"));
    auto* layout = new QVBoxLayout(this);
    tabs_ = new QTabWidget(this);
    layout->addWidget(tabs_);

    if (document_)
        tabs_->addTab(wrapInScrollArea(this, buildStatsPage(this, document_->stats, true)),
                      QStringLiteral("This Painting"));
    tabs_->addTab(wrapInScrollArea(this, buildStatsPage(this, StatsStore::instance().aggregate, false)),
                  QStringLiteral("All Time"));

    auto* buttons = new QHBoxLayout;
    copy_ = new QPushButton(QStringLiteral("Copy Stats"), this);
    clear_ = new QPushButton(QStringLiteral("Clear All-Time Stats..."), this);
    close_ = new QPushButton(QStringLiteral("Close"), this);
    close_->setDefault(true);
    buttons->addWidget(copy_);
    buttons->addWidget(clear_);
    buttons->addStretch();
    buttons->addWidget(close_);
    layout->addLayout(buttons);
    connect(copy_, &QPushButton::clicked, this, [this] { copyStatsText(); });
    connect(clear_, &QPushButton::clicked, this, [this] { confirmClearAllTime(); });
    // The page builder makes the heat-map buttons, so they can be looked up only after the tabs
    // exist. Without a document each lookup gives null and nothing is connected. The kind is
    // captured by value because the loop variable is gone by the time of a click.
    for (HeatmapExport kind : {HeatmapExport::Overlay, HeatmapExport::Greyscale, HeatmapExport::Height})
        if (QPushButton* button = heatmapButton(kind))
            connect(button, &QPushButton::clicked, this, [this, kind] { exportHeatmapImages(kind); });
    connect(close_, &QPushButton::clicked, this, &QDialog::accept);

    resize(820, 780);
}

StatsDialog::~StatsDialog() = default;

QPushButton* StatsDialog::heatmapButton(HeatmapExport kind) const {
    if (!document_)
        return nullptr;
    // Tab 0 holds the scroll area, not the page itself; findChild searches all its descendants and
    // so still reaches the button by the object name set in addHeatmapSection.
    QWidget* page = tabs_->widget(0);
    return page ? page->findChild<QPushButton*>(QLatin1String(heatmapButtonName(kind))) : nullptr;
}

void StatsDialog::confirmClearAllTime() {
    const QString title = QStringLiteral("Clear All-Time Stats");
    const QString text =
        QStringLiteral("Wipe every all-time statistic? This can't be undone.\n\nYour per-painting "
                       "stats (stored inside each .wip) are NOT affected - only the lifetime totals.");
    QMessageBox::StandardButton answer = QMessageBox::No;
    if (questionHook_)
        answer = questionHook_(title, text);
    else
        answer =
            QMessageBox::question(this, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;

    // The store has to be cleared before the new page is built, as that page reads its aggregate.
    StatsStore::instance().clear();
    const int index = allTimeIndex();
    QWidget* old = tabs_->widget(index);
    // removeTab takes the page out without deleting it, hence the deleteLater. The new page goes
    // in at the same index and is made current again, since the removal left another tab selected,
    // or none.
    tabs_->removeTab(index);
    if (old)
        old->deleteLater();
    tabs_->insertTab(index,
                     wrapInScrollArea(this, buildStatsPage(this, StatsStore::instance().aggregate, false)),
                     QStringLiteral("All Time"));
    tabs_->setCurrentIndex(index);
}

void StatsDialog::copyStatsText() {
    QStringList lines;
    // Without a document index 0 is the lifetime tab, so the index alone can't decide which report
    // is meant.
    if (document_ && tabs_->currentIndex() == 0) {
        lines = statsPaintingReport(document_->stats);
    } else {
        StatsReportLibrary counts;
        counts.brushCount = library_.brushCount;
        counts.favouriteBrushCount = library_.favouriteBrushCount;
        counts.sketchbookCount = library_.sketchbookCount;
        counts.sketchbookPageCount = library_.sketchbookPageCount;
        counts.fullestSketchbookPages = library_.fullestSketchbookPages;
        lines = statsLifetimeReport(StatsStore::instance(), counts);
    }
    QGuiApplication::clipboard()->setText(lines.join(QLatin1Char('\n')), QClipboard::Clipboard);
    showNotice(QMessageBox::Information, QStringLiteral("Copied"),
               QStringLiteral("Stats copied to the clipboard."));
}

void StatsDialog::exportHeatmapImages(HeatmapExport kind) {
    if (!document_)
        return;
    const HeatmapExportKind k = heatmapExportKind(kind);
    const QString start = heatmapExportDefaultPath(*document_, kind);
    const QString chosen = saveFileHook_ ? saveFileHook_(k.caption, start, k.filter)
                                         : QFileDialog::getSaveFileName(this, k.caption, start, k.filter);
    if (chosen.isEmpty())
        return;
    // A successful write stays silent; only a false result brings up a notice.
    if (!exportHeatmapImage(*document_, kind, heatmapExportFileName(chosen, kind)))
        showNotice(QMessageBox::Warning, QStringLiteral("Export Failed"),
                   QStringLiteral("Could not write the image."));
}

void StatsDialog::showNotice(QMessageBox::Icon icon, const QString& title, const QString& text) {
    if (noticeHook_) {
        noticeHook_(icon, title, text);
        return;
    }
    QMessageBox box(icon, title, text, QMessageBox::Ok, this);
    box.exec();
}

} // namespace vesk
