#pragma once

#include "gallery/sketchbook_store.h"

#include <QList>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

class QAbstractButton;
class QBoxLayout;
class QHBoxLayout;
class QResizeEvent;
class QAction;
class QButtonGroup;
class QCheckBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QModelIndex;
class QMouseEvent;
class QPushButton;
class QVBoxLayout;

namespace vesk {

class DragGhost;
class GalleryDelegate;
class GalleryIndex;
class GalleryModel;
class ShelfView;
class SketchbookDelegate;
class SketchbookModel;

// The page grid's cell for a viewport width: the columns share the width evenly, each cell
// between 120 and 240 pixels wide and 34 pixels taller than wide for the name. An invalid size
// for a width of 0 or less (the grid is left as it is).
QSize galleryCellSize(int viewportWidth);

// The gallery of the start screen: the sketchbook shelf over the loose pages, the pages of one
// open sketchbook, or every listed file newest first ("Recent Images"), narrowed by a search
// box and two file-kind filters. It owns the file index and the sketchbook store, and asks for
// files to be opened only through its signals. Main thread only.
class GalleryView : public QWidget {
    Q_OBJECT

public:
    // An empty storePath keeps the books in the default "sketchbooks.json". The index stays
    // empty until the first rescan.
    explicit GalleryView(QWidget* parent = nullptr, const QString& storePath = QString());
    // Over a store its owner keeps, which outlives the view.
    GalleryView(QWidget* parent, SketchbookStore& store);
    ~GalleryView() override;

    // --- What the main window reaches
    // The files recently opened or saved, listed from the next rescan on.
    void setRecentFiles(const QStringList& files) { recentFiles_ = files; }
    const QStringList& recentFiles() const { return recentFiles_; }
    SketchbookStore& store() { return store_; }
    const SketchbookStore& store() const { return store_; }
    // Empty while the shelf or the recent images show.
    const QString& openBookId() const { return openBookId_; }
    // 0 recent images, 1 sketchbooks.
    int mode() const { return mode_; }
    // After the store changed behind the shelf's back.
    void resetShelfModel();

    // The index lists the recent files, the watched folders and every book's pages (shelf
    // order, page order) followed by the gallery's own added files.
    void rescan();
    // Shelf reset, rescan, refill: after a change of the books.
    void reloadBooks();
    // Rebuilds what shows from the mode, the open book, the search terms, the store and the
    // index. Drops the grid's selection.
    void refreshItems();
    // Leaving mode 1 closes the open book without openBookChanged.
    void setMode(int mode);
    // Always emits openBookChanged, also for the book already open.
    void openBook(const QString& id);
    // A page of the open book (or of the first book holding it) or a file of its own.
    void openItem(int row);
    // The selected rows: only the first inside a book; more than 8 are asked about first.
    void openSelected();
    QList<int> selectedRows() const;
    QStringList selectedPaths() const;

    // --- The lists behind the grid
    // The paths whose file name without its last extension holds every term (case ignored).
    QStringList filterBySearch(const QStringList& paths) const;
    // The user's arrangement of the listed pages, then the rest of the index in its order.
    QStringList orderedPages() const;
    // orderedPages without the pages of any book when pages belong to one book only.
    QStringList loosePages() const;
    QString pagesHeading(bool empty) const;
    QString searchSummary(int count, bool everywhere) const;
    void updateEmptyState();

    // --- Parts, for the start screen and the tests
    GalleryIndex* galleryIndex() const { return galleryIndex_; }
    GalleryModel* pageModel() const { return pageModel_; }
    GalleryDelegate* pageDelegate() const { return pageDelegate_; }
    QListView* pageGrid() const { return pageGrid_; }
    SketchbookModel* shelfModel() const { return shelfModel_; }
    SketchbookDelegate* shelfDelegate() const { return shelfDelegate_; }
    ShelfView* shelf() const { return shelf_; }
    QLineEdit* searchBox() const { return searchBox_; }
    const QStringList& searchTerms() const { return searchTerms_; }
    QLabel* titleLabel() const { return titleLabel_; }
    QLabel* pagesHeadingLabel() const { return pagesHeading_; }
    QLabel* emptyShelfLabel() const { return emptyShelfLabel_; }
    QLabel* emptyStateLabel() const { return emptyStateLabel_; }
    QAbstractButton* recentButton() const;
    QAbstractButton* sketchbooksButton() const;
    QPushButton* backButton() const { return backButton_; }
    QPushButton* shelfSurfaceButton() const { return shelfSurfaceButton_; }
    QPushButton* watchFoldersButton() const { return watchFoldersButton_; }
    QCheckBox* paintingsBox() const { return paintingsBox_; }
    QCheckBox* imagesBox() const { return imagesBox_; }
    // Files the gallery's own commands listed (copies, renamed files).
    QStringList& addedFiles() { return addedFiles_; }

    // --- Commands (gallery_commands.cpp). Every dialog is modal and parented to the view.
    // The menus, built anew for each request; null where no menu opens. The slots below open
    // them at the position mapped to the screen and run the chosen entry.
    std::unique_ptr<QMenu> makeBookMenu(const QPoint& shelfPosition);
    std::unique_ptr<QMenu> makePageMenu(const QPoint& gridPosition);
    std::unique_ptr<QMenu> makeFoldersMenu();
    void bookContextMenu(const QPoint& shelfPosition);
    void pageContextMenu(const QPoint& gridPosition);
    void foldersMenu();
    void newSketchbook();
    void renameSketchbook(const QString& id);
    void deleteSketchbook(const QString& id);
    void renameFile(const QString& path);
    void duplicateFiles(const QStringList& paths);
    // To the trash only, never deleted outright.
    void deleteFiles(const QStringList& paths);
    // The file's folder in the file manager.
    void revealInExplorer(const QString& path);
    // One warning naming every file that failed; nothing for none.
    static void showFailures(QWidget* parent, const QString& title, const QString& lead,
                             const QStringList& names);
    // "Watch Folder In Gallery": the folder chosen, empty when cancelled. Tests answer it.
    std::function<QString(QWidget* parent, const QString& title)> folderPrompt;

    // --- Order and insertion bars
    // Moves the paths to just before target in the loose pages' arrangement (the end for an
    // empty or unknown target); nothing when target is itself moved.
    void reorderPages(const QStringList& paths, const QString& target);
    void showPageDropIndicator(int row);
    void showShelfDropIndicator(int index);
    QWidget* pageDropIndicator() const { return pageDropIndicator_; }
    QWidget* shelfDropIndicator() const { return shelfDropIndicator_; }

    // --- Dragging pages and books with the mouse (gallery_drag.cpp)
    enum PageDropKind : int32_t { NoPageTarget = 0, OntoPage = 1, BetweenPages = 2 };
    struct PageDropTarget {
        PageDropKind kind = NoPageTarget;
        int row = -1;
    };
    bool dragDropFilter(QObject* watched, QEvent* event);
    bool shelfEventFilter(QEvent* event);
    QStringList dragPathsFor(const QModelIndex& index) const;
    void showDragGhost();
    void updatePageDrag(const QPoint& global);
    void finishPageDrag(const QPoint& global);
    void endPageDrag();
    void endShelfDrag();
    bool isOverBackButton(const QPoint& global) const;
    bool isOverNewBookCard(const QPoint& global) const;
    QString bookAt(const QPoint& global) const;
    PageDropTarget pageDropTarget(const QPoint& global) const;
    int shelfInsertIndexAt(const QPoint& global) const;
    void setBackButtonDropHighlight(bool on);
    bool pageDragging() const { return pageDragging_; }
    bool shelfDragging() const { return shelfDragging_; }
    DragGhost* dragGhost() const { return dragGhost_; }
    const QStringList& draggedPaths() const { return draggedPaths_; }

signals:
    void openRequested(const QString& path);
    void openPageRequested(const QString& path, const QString& bookId, const QString& bookName,
                           const QStringList& pages, int index);
    void addPageRequested(const QString& bookId);
    void openBookChanged(const QString& bookId);
    void fileRenamed(const QString& oldPath, const QString& newPath);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    GalleryView(QWidget* parent, std::unique_ptr<SketchbookStore> own, SketchbookStore* shared);
    void buildTopBar(QVBoxLayout* layout);
    // The header's two groups in one row, or in two where one row would cut their texts.
    void fitTopBar();
    void buildShelf();
    void buildPageGrid();
    void connectParts();
    void onSearchTextChanged(const QString& text);
    void openPath(const QString& path);
    // The cell rule for the grid's viewport width, under the re-entrance guard.
    void updateGridCell();
    void updateShelfButton();
    bool inBook() const { return mode_ == 1 && !openBookId_.isEmpty(); }
    // Whether the key is one the grid or the search box answers (for the shortcut override).
    bool claimsKey(QObject* watched, const QKeyEvent* event) const;
    // A printable key without Ctrl or Alt: it goes into the search box.
    static bool isSearchText(const QKeyEvent* event);
    bool gridKey(QKeyEvent* event);
    // F2 and Delete on the shelf's current book.
    bool shelfKey(QKeyEvent* event);
    // The shelf's current cell's book; empty on the card or without one.
    QString currentBookId() const;
    // A menu's entries with a count: " (n)" while a selection counts.
    QAction* addCounted(QMenu* menu, const QString& text, int count);
    void fullRefresh() { reloadBooks(); }
    bool searchBoxKey(QKeyEvent* event);

    GalleryIndex* galleryIndex_ = nullptr;
    GalleryModel* pageModel_ = nullptr;
    GalleryDelegate* pageDelegate_ = nullptr;
    QListView* pageGrid_ = nullptr;
    QLabel* emptyStateLabel_ = nullptr;
    QCheckBox* paintingsBox_ = nullptr;
    QCheckBox* imagesBox_ = nullptr;
    QStringList recentFiles_;
    bool updatingCell_ = false;
    std::unique_ptr<SketchbookStore> ownStore_; // null over a shared store
    SketchbookStore& store_;
    SketchbookModel* shelfModel_ = nullptr;
    SketchbookDelegate* shelfDelegate_ = nullptr;
    ShelfView* shelf_ = nullptr;
    QBoxLayout* topBar_ = nullptr;
    QHBoxLayout* topFilters_ = nullptr;
    QButtonGroup* modeButtons_ = nullptr;
    QPushButton* recentButton_ = nullptr;
    QPushButton* sketchbooksButton_ = nullptr;
    QPushButton* backButton_ = nullptr;
    QLabel* titleLabel_ = nullptr;
    QLabel* emptyShelfLabel_ = nullptr;
    QLabel* pagesHeading_ = nullptr;
    QPushButton* shelfSurfaceButton_ = nullptr;
    QPushButton* watchFoldersButton_ = nullptr;
    int mode_ = 1;
    QString openBookId_;
    QStringList addedFiles_;
    QLineEdit* searchBox_ = nullptr;
    QStringList searchTerms_;
    QWidget* pageDropIndicator_ = nullptr;
    QWidget* shelfDropIndicator_ = nullptr;

    // Drag state.
    bool pageDragArmed_ = false;
    bool pageDragging_ = false;
    bool pressedOnCreateCard_ = false;
    int pressRow_ = -1;
    QString pressedPath_;
    QStringList draggedPaths_;
    QPoint pagePressPos_;
    DragGhost* dragGhost_ = nullptr;
    bool shelfDragArmed_ = false;
    bool shelfDragging_ = false;
    bool pressedOnNewBookCard_ = false;
    bool backButtonHighlighted_ = false;
    QString pressedBookId_;
    QPoint shelfPressPos_;
};

} // namespace vesk
