/*
 * Two read-only list models turn a shared gallery index, and for the second one a book store too,
 * into rows for Qt views. The page model keeps a vector of index row numbers, refilled inside a
 * model reset when the index, the path list or the mode changes; the book model keeps no rows and
 * reads the store on each call. Asking for a picture that is not loaded sends a request to the
 * index, and its later thumbnail signal comes back as dataChanged. The creation card is an extra
 * row past the real ones, always there for books and optional for pages.
 */
#include "ui/gallery/gallery_model.h"

#include "gallery/gallery_index.h"
#include "gallery/sketchbook_store.h"

#include <QFileInfo>
#include <QLocale>
#include <QPixmap>

namespace vesk {

namespace {

// The pixel size is left out unless both sides are known. The file size uses binary units with two
// decimals: 1536 bytes reads "1.50 KiB" in an English locale.
QString pageTooltip(const GalleryItem& item) {
    QString text = item.path;
    if (item.fullWidth > 0 && item.fullHeight > 0)
        text += QStringLiteral("\n%1 x %2 px").arg(item.fullWidth).arg(item.fullHeight);
    text += QLatin1Char('\n') + QLocale().formattedDataSize(item.size, 2, QLocale::DataSizeIecFormat);
    text += QLatin1Char('\n') + item.modified.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    if (item.obscured)
        text += QStringLiteral("\n(obscured)");
    return text;
}

// "page" for exactly one, "pages" otherwise (none included).
QString pluralS(int count) {
    return count == 1 ? QString() : QStringLiteral("s");
}

} // namespace

GalleryModel::GalleryModel(GalleryIndex* index, QObject* parent) : QAbstractListModel(parent), index_(index) {
    rebuildRows();
}

int GalleryModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid())
        return 0;
    // The card has no entry in rows_; it is the row whose number equals rows_.size().
    return int(rows_.size()) + (showCreateCard_ ? 1 : 0);
}

// A role not listed here, PathRole among them, reads as an empty value, and that is how the view
// tells the card from a page.
QVariant GalleryModel::cardData(int role) const {
    switch (role) {
    case Qt::DisplayRole:
        return QStringLiteral("New Page");
    case Qt::ToolTipRole:
        return QStringLiteral("Add a blank page with the same settings as the last one");
    case CreateCardRole:
        return true;
    default:
        return QVariant();
    }
}

QVariant GalleryModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return QVariant();
    const size_t row = size_t(index.row());
    // The bounds check above lets this row number through only while the card is shown.
    if (row == rows_.size())
        return cardData(role);
    const int itemRow = rows_[row];
    // Rows are rebuilt on every change of the index; a stale one reads as nothing.
    if (!index_ || itemRow < 0 || itemRow >= index_->count())
        return QVariant();
    const GalleryItem& item = index_->items()[size_t(itemRow)];
    switch (role) {
    case Qt::DisplayRole:
        return item.name;
    case Qt::DecorationRole:
        if (!item.hasThumbnail) {
            // Repeated on every paint of the tile; the index ignores a request it already holds.
            index_->requestThumbnail(itemRow);
            return QPixmap();
        }
        // A thumbnail marked as there but holding a null image gives an empty pixmap and causes no
        // further request.
        return item.thumbnail.isNull() ? QPixmap() : QPixmap::fromImage(item.thumbnail);
    case Qt::ToolTipRole:
        return pageTooltip(item);
    case PathRole:
        return item.path;
    case BadgeRole:
        // The suffix in capitals, so "a.png" gives "PNG"; a wip gets no badge.
        return item.kind == GalleryFileKind::Wip ? QString() : QFileInfo(item.path).suffix().toUpper();
    case ThumbnailLoadedRole:
        return item.hasThumbnail;
    case CreateCardRole:
        return false;
    default:
        return QVariant();
    }
}

void GalleryModel::rebuildRows() {
    rows_.clear();
    if (!index_)
        return;
    if (usePaths_) {
        rows_.reserve(size_t(paths_.size()));
        for (const QString& path : paths_) {
            // A path the index does not know is skipped here but stays in paths_, so it gains a
            // row once a later rebuild finds it.
            const int itemRow = index_->indexOf(path);
            if (itemRow >= 0)
                rows_.push_back(itemRow);
        }
    } else {
        const int n = index_->count();
        rows_.reserve(size_t(n));
        for (int i = 0; i < n; ++i)
            rows_.push_back(i);
    }
}

void GalleryModel::setPaths(const QStringList& paths) {
    beginResetModel();
    paths_ = paths;
    usePaths_ = true;
    rebuildRows();
    endResetModel();
}

void GalleryModel::showAll() {
    beginResetModel();
    paths_.clear();
    usePaths_ = false;
    rebuildRows();
    endResetModel();
}

void GalleryModel::setCreateCardShown(bool shown) {
    // A reset makes the views drop their selection and current item, so an unchanged flag must not
    // cause one.
    if (shown == showCreateCard_)
        return;
    beginResetModel();
    showCreateCard_ = shown;
    endResetModel();
}

void GalleryModel::onItemsChanged() {
    beginResetModel();
    rebuildRows();
    endResetModel();
}

// An item without a row, for instance one filtered out by the path list, emits nothing.
void GalleryModel::onThumbReady(int itemRow) {
    for (size_t r = 0; r < rows_.size(); ++r)
        if (rows_[r] == itemRow) {
            const QModelIndex changed = index(int(r));
            emit dataChanged(changed, changed);
            return;
        }
}

SketchbookModel::SketchbookModel(SketchbookStore* store, GalleryIndex* index, QObject* parent)
    : QAbstractListModel(parent), store_(store), index_(index) {}

int SketchbookModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid())
        return 0;
    return (store_ ? int(store_->books().size()) : 0) + 1;
}

// Unknown pages are passed over without using up a place, while pages still loading take one with
// an empty pixmap. With pages x, a, b, c, d and x unknown, the result is a, b, c.
QVariantList SketchbookModel::previews(const QStringList& pages) const {
    QVariantList out;
    if (!index_)
        return out;
    for (const QString& page : pages) {
        if (out.size() >= kMaxPreviews)
            break;
        const int itemRow = index_->indexOf(page);
        if (itemRow < 0)
            continue;
        const GalleryItem& item = index_->items()[size_t(itemRow)];
        if (item.hasThumbnail) {
            out << QVariant::fromValue(item.thumbnail.isNull() ? QPixmap()
                                                               : QPixmap::fromImage(item.thumbnail));
        } else {
            index_->requestThumbnail(itemRow);
            out << QVariant::fromValue(QPixmap());
        }
    }
    return out;
}

QVariant SketchbookModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return QVariant();
    // Without a store this is 0, so row 0 is the card and store_ is not read below.
    const int bookCount = rowCount() - 1;
    if (index.row() == bookCount) {
        switch (role) {
        case Qt::DisplayRole:
            return QStringLiteral("New\nSketchbook");
        case Qt::ToolTipRole:
            return QStringLiteral("Make an empty sketchbook - or drop a page here to make one holding it!");
        case CreateCardRole:
            return true;
        default:
            return QVariant();
        }
    }
    const Sketchbook& book = store_->books()[size_t(index.row())];
    const int pages = int(book.items.size());
    switch (role) {
    case Qt::DisplayRole:
        return book.name;
    case Qt::ToolTipRole:
        if (pages == 0)
            return QStringLiteral("%1\nEmpty - drag a wip into it").arg(book.name);
        // One pass, so a name holding "%2" stays as it is.
        return QStringLiteral("%1\n%2 page%3").arg(book.name, QString::number(pages), pluralS(pages));
    case BookIdRole:
        return book.id;
    case PreviewsRole:
        // A spine shows no pages, so a shelved book loads none.
        return book.shelved ? QVariantList() : previews(book.items);
    case PageCountRole:
        return pages;
    case CreateCardRole:
        return false;
    case ShelvedRole:
        return book.shelved;
    default:
        return QVariant();
    }
}

void SketchbookModel::storeChanged() {
    // The store has already changed by now, so nothing stands between the two calls; they only
    // make the views read everything again.
    beginResetModel();
    endResetModel();
}

void SketchbookModel::onThumbReady(int) {
    // The item's row is ignored, because nothing here records which books show which item.
    const int n = rowCount();
    if (n > 0)
        emit dataChanged(index(0), index(n - 1));
}

} // namespace vesk
