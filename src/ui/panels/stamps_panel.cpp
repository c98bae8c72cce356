#include "ui/panels/stamps_panel.h"

#include "brush/stamp_library.h"
#include "brush/stamp_swatch.h"
#include "ui/library/library_group_browser.h"
#include "ui/library/thumb_record.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <vector>

namespace vesk {

StampsPanel::StampsPanel(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::All, QPalette::Window, Qt::black);
    setPalette(pal);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);

    browser_ = new LibraryGroupBrowser(this);
    layout->addWidget(browser_, 1);

    infoLabel_ = new QLabel(this);
    infoLabel_->setWordWrap(true);
    infoLabel_->setStyleSheet(QStringLiteral("color: #909090; font-size: 10px;"));
    layout->addWidget(infoLabel_);

    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    importButton_ = new QPushButton(QStringLiteral("Import..."), this);
    importButton_->setToolTip(QStringLiteral("Add one or more images to the tip shape library"));
    deleteButton_ = new QPushButton(QStringLiteral("Delete"), this);
    deleteButton_->setToolTip(QStringLiteral("Remove the selected shape from the brush folder"));
    // Nothing to delete until there is a library and a current shape.
    deleteButton_->setEnabled(false);
    row->addWidget(importButton_);
    row->addWidget(deleteButton_);
    layout->addLayout(row);

    thumbnailTimer_ = new QTimer(this);
    thumbnailTimer_->setInterval(kThumbnailIntervalMs);
    connect(thumbnailTimer_, &QTimer::timeout, this, &StampsPanel::buildNextThumbnail);

    connect(importButton_, &QPushButton::clicked, this, &StampsPanel::importTipShapes);
    connect(deleteButton_, &QPushButton::clicked, this, &StampsPanel::deleteTipShape);
    connect(browser_, &LibraryGroupBrowser::itemClicked, this, &StampsPanel::onItemClicked);
    connect(browser_, &LibraryGroupBrowser::itemContextMenu, this, &StampsPanel::showTileContextMenu);
    connect(browser_, &LibraryGroupBrowser::groupContextMenu, this, &StampsPanel::onGroupContextMenu);
    connect(browser_, &LibraryGroupBrowser::emptyContextMenu, this, &StampsPanel::onEmptyContextMenu);
    connect(browser_, &LibraryGroupBrowser::groupToggled, this, &StampsPanel::onGroupToggled);
    connect(browser_, &LibraryGroupBrowser::itemsDropped, this, &StampsPanel::onItemsDropped);
    connect(browser_, &LibraryGroupBrowser::groupMoved, this, &StampsPanel::onGroupMoved);

    updateInfo();
}

StampsPanel::~StampsPanel() = default;

void StampsPanel::setLibrary(StampLibrary* library) {
    library_ = library;
    rebuild();
}

void StampsPanel::rebuild() {
    if (!library_)
        return;
    std::vector<ThumbRecord> items;
    items.reserve(library_->entries.size());
    for (const StampPreset& e : library_->entries)
        items.push_back(ThumbRecord{QString::fromStdString(e.fileName), QString::fromStdString(e.displayName),
                                    stampSwatchImage(e)});
    browser_->rebuild(items, library_->groups);
    updateInfo();
    thumbnailCursor_ = 0;
    if (!library_->entries.empty())
        thumbnailTimer_->start();
}

void StampsPanel::setCurrentStamp(const QString& fileName) {
    browser_->setCurrentKey(fileName);
    updateInfo();
}

void StampsPanel::buildNextThumbnail() {
    if (!library_) {
        thumbnailTimer_->stop();
        return;
    }
    const int count = int(library_->entries.size());
    // The library writes 64 x 64 thumbnails: a shape whose thumbnail has that size is done.
    while (thumbnailCursor_ < count &&
           library_->entries[size_t(thumbnailCursor_)].thumbnail.size() == StampLibrary::kThumbnailBytes)
        ++thumbnailCursor_;
    if (thumbnailCursor_ >= count) {
        thumbnailTimer_->stop();
        return;
    }
    const int index = thumbnailCursor_++;
    library_->ensureThumbnail(index);
    const StampPreset& e = library_->entries[size_t(index)];
    browser_->setItemImage(QString::fromStdString(e.fileName), stampSwatchImage(e));
}

void StampsPanel::onItemClicked(const QString& key, Qt::KeyboardModifiers mods) {
    updateInfo();
    // Shift and Ctrl only shape the selection: picking for the brush is the plain click's.
    if (mods == Qt::NoModifier)
        emit stampChosen(key);
}

void StampsPanel::updateInfo() {
    // Runs after every click and rebuild: the current shape's usage for the label and "Delete".
}

void StampsPanel::importTipShapes() {
    // Arrives from "Import...": asks for image files and copies them into the brush folder.
}

void StampsPanel::deleteTipShape() {
    // Arrives from "Delete": the current shape, after a question, when no brush uses it.
}

void StampsPanel::showTileContextMenu(const QString& /*key*/, QPoint /*globalPos*/) {
    // Arrives with the right-clicked tile's file name and the screen position for its menu.
}

void StampsPanel::onGroupContextMenu(const QString& /*groupId*/, QPoint /*globalPos*/) {
    // Arrives with the right-clicked heading's group id and the screen position for its menu.
}

void StampsPanel::onEmptyContextMenu(QPoint /*globalPos*/) {
    // Arrives with the screen position of a right-click on the grid's empty space.
}

void StampsPanel::onGroupToggled(const QString& /*groupId*/) {
    // Arrives with the id of the group whose heading was clicked to fold or unfold it.
}

void StampsPanel::onItemsDropped(const QStringList& /*keys*/, const QString& /*targetGroupId*/,
                                 const QString& /*beforeKey*/) {
    // Arrives with the dragged file names, the group they were dropped in (empty: ungrouped)
    // and the file name of the tile they were dropped before (empty: at the end).
}

void StampsPanel::onGroupMoved(const QString& /*groupId*/, const QString& /*beforeGroupId*/) {
    // Arrives with the dragged heading's group id and the group it was dropped before (empty:
    // after the last), for AssetGroupList::moveGroupBefore.
}

} // namespace vesk
