#pragma once

#include "ui/library/thumb_record.h"

#include <QPoint>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <vector>

class QScrollArea;
class QTimer;
class QVBoxLayout;

namespace vesk {

class AssetGroupList;
class LibraryFlowArea;
class LibraryGroupSection;
class LibrarySwatchTile;

// The grid of a library's items in collapsible named groups: the items that belong to no group
// on top, then one section per group. It owns no library data. Its owner hands it the items and
// the group list, answers its signals by changing the library, and calls rebuild again; the
// browser keeps only the view state (selection, its anchor, a drag in progress), which survives
// rebuilds. Reordering uses plain mouse events, not the system's drag and drop.
class LibraryGroupBrowser : public QWidget {
    Q_OBJECT

public:
    explicit LibraryGroupBrowser(QWidget* parent = nullptr);
    ~LibraryGroupBrowser() override;

    // Replaces every section and tile; old ones are deleted later, since the signal that led
    // here may still be running in one of them. The scroll position is put back one event-loop
    // turn later, once the new content has its size.
    void rebuild(const std::vector<ThumbRecord>& items, const AssetGroupList& groups);
    // The key alone selected (nothing for an empty key) and the anchor of Shift-clicks.
    void setCurrentKey(const QString& key);
    // The keys from the anchor to this one, in display order.
    void extendSelectionTo(const QString& key);
    void applySelection();
    QStringList selectedKeys() const;
    void scrollToKey(const QString& key);
    // For swatches rendered after the rebuild.
    void setItemImage(const QString& key, const QImage& image);

    // Where a header dragged to globalPos would land: the index of the first section whose
    // vertical middle lies below the point, or the number of sections.
    int groupDropIndex(QPoint globalPos) const;
    // One step of the drag auto-scroll, run by a 30 ms timer while a tile or a header is
    // dragged: scrolls while the cursor is near or beyond the top or bottom edge.
    void autoScrollStep();

    QString anchorKey() const { return anchorKey_; }
    QSet<QString> selection() const { return selection_; }
    QScrollArea* scrollArea() const { return scrollArea_; }
    QWidget* content() const { return content_; }
    LibraryFlowArea* ungroupedArea() const { return ungroupedArea_; }
    const std::vector<LibraryGroupSection*>& sections() const { return sections_; }
    const std::vector<LibrarySwatchTile*>& tiles() const { return tiles_; }
    // Absent until the first header drag.
    QWidget* groupDropIndicator() const { return groupDropIndicator_; }
    // Absent until the first drag.
    QTimer* autoScrollTimer() const { return autoScrollTimer_; }

signals:
    void itemClicked(QString key, Qt::KeyboardModifiers mods);
    void itemDoubleClicked(QString key);
    void itemContextMenu(QString key, QPoint globalPos);
    void emptyContextMenu(QPoint globalPos);
    void groupContextMenu(QString groupId, QPoint globalPos);
    void groupToggled(QString groupId);
    void itemsDropped(QStringList keys, QString targetGroupId, QString beforeKey);
    void groupMoved(QString groupId, QString beforeGroupId);

private:
    void onTileClicked(const QString& key, Qt::KeyboardModifiers mods);
    void startAutoScroll();
    void clearDropMarks();
    // The flow area or section of this browser under a global position (at most one is set).
    void findDropTarget(QPoint globalPos, LibraryFlowArea*& area, LibraryGroupSection*& section) const;
    void onItemDragMovedTo(QPoint globalPos);
    void onItemDragDroppedAt(const QString& key, QPoint globalPos);
    void onItemDragFinished();
    void onGroupDragMovedTo(QPoint globalPos);
    void onGroupDragDroppedAt(const QString& id, QPoint globalPos);
    void onGroupDragFinished();

    QScrollArea* scrollArea_ = nullptr;
    QWidget* content_ = nullptr;
    QVBoxLayout* contentLayout_ = nullptr;
    LibraryFlowArea* ungroupedArea_ = nullptr;
    std::vector<LibraryGroupSection*> sections_;
    std::vector<LibrarySwatchTile*> tiles_;
    QString anchorKey_;
    QSet<QString> selection_;
    QTimer* autoScrollTimer_ = nullptr;
    QPointer<LibraryFlowArea> dropArea_;
    QPointer<LibraryGroupSection> dropHeader_;
    QWidget* groupDropIndicator_ = nullptr;
};

} // namespace vesk
