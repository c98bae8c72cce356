#pragma once

#include <QAbstractListModel>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace vesk {

class GalleryIndex;
class SketchbookStore;

// The rows of the gallery's page grid: the files of the index, all of them in the index's order
// or only the listed paths in the order given, optionally followed by a "New Page" card.
// Thumbnails are only asked of the index here; it loads them on its own threads. Main thread
// only.
class GalleryModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        PathRole = Qt::UserRole + 1,
        BadgeRole = Qt::UserRole + 2,
        ThumbnailLoadedRole = Qt::UserRole + 3,
        CreateCardRole = Qt::UserRole + 4,
    };

    // Starts in all-items mode without the card, with the rows filled. The index is not owned.
    explicit GalleryModel(GalleryIndex* index, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Refills the rows from the mode and the index without telling the views: callers wrap it
    // in a reset.
    void rebuildRows();
    // Path-list mode: the listed paths the index knows, in this order.
    void setPaths(const QStringList& paths);
    // All-items mode: every item of the index, newest first.
    void showAll();
    void setCreateCardShown(bool shown);

    bool usesPaths() const { return usePaths_; }
    const QStringList& paths() const { return paths_; }
    bool createCardShown() const { return showCreateCard_; }
    // Index rows shown, in display order.
    const std::vector<int32_t>& rows() const { return rows_; }

public slots:
    // For the index's itemsChanged: the rows again, inside a reset.
    void onItemsChanged();
    // For the index's thumbReady: the first row showing that item changed.
    void onThumbReady(int itemRow);

private:
    QVariant cardData(int role) const;

    GalleryIndex* index_;
    QStringList paths_;
    bool usePaths_ = false;
    bool showCreateCard_ = false;
    std::vector<int32_t> rows_;
};

// The books of the shelf, in shelf order, followed by the "New Sketchbook" card. It keeps
// nothing of its own: every call reads the store and the index as they are, so whoever changes
// the store resets the model afterwards (storeChanged). Main thread only.
class SketchbookModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        BookIdRole = Qt::UserRole + 1,
        PreviewsRole = Qt::UserRole + 2,
        PageCountRole = Qt::UserRole + 3,
        CreateCardRole = Qt::UserRole + 4,
        ShelvedRole = Qt::UserRole + 5,
    };
    // The pages a face-out book fans out at most.
    static constexpr int kMaxPreviews = 3;

    // Neither the store nor the index is owned.
    SketchbookModel(SketchbookStore* store, GalleryIndex* index, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // A model reset, after the store changed behind the views' backs.
    void storeChanged();

public slots:
    // For the index's thumbReady: every row changed, in one notification.
    void onThumbReady(int itemRow);

private:
    QVariantList previews(const QStringList& pages) const;

    SketchbookStore* store_;
    GalleryIndex* index_;
};

} // namespace vesk
