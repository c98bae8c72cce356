#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QAction;
class QLabel;
class QPushButton;
class QTimer;

namespace vesk {

class LibraryGroupBrowser;
class StampLibrary;

// The dock of the brush tip shapes: the brush panel's tip-shape library as a grouped tile grid,
// a line on how many brushes use the current shape, and the buttons that import and delete
// shapes. The library is the brush panel's; the panel only points to it and shows an empty
// grid until the window hands it over. Missing thumbnails are built by a short timer, one a
// tick, so a large brush folder opens at once. Main thread only.
class StampsPanel : public QWidget {
    Q_OBJECT

public:
    static constexpr int kThumbnailIntervalMs = 30;

    explicit StampsPanel(QWidget* parent = nullptr);
    ~StampsPanel() override;

    // Not owned: the brush panel's, which outlives the panel. Rebuilds the grid from it.
    void setLibrary(StampLibrary* library);
    StampLibrary* library() const { return library_; }
    LibraryGroupBrowser* browser() const { return browser_; }
    QTimer* thumbnailTimer() const { return thumbnailTimer_; }
    int thumbnailCursor() const { return thumbnailCursor_; }

    // Hands the browser every shape and the groups, then restarts the thumbnail timer from the
    // first shape. Nothing without a library.
    void rebuild();
    // Selects the shape with that file name, the one the brush in hand stamps with.
    void setCurrentStamp(const QString& fileName);
    // One tick of the thumbnail timer: builds the next missing thumbnail from the cursor on
    // and puts it on its tile; stops the timer when none is missing.
    void buildNextThumbnail();

    // The entry the browser's current key names, file names compared ignoring case; -1 for none.
    int currentIndex() const;
    int indexOfKey(const QString& key) const;
    // The usage line and "Delete" (only for a shape no stored brush uses).
    void updateUsage();
    // The panel's commands and the browser's menus and group gestures, connected by the
    // constructor. Nothing happens without a library.
    void renameTipShape(int index);
    void importTipShapes();
    void deleteTipShape();
    void deleteUnusedShapes(const QStringList& keys);
    void showTileContextMenu(const QString& key, QPoint globalPos);
    void showMultiSelectMenu(const QStringList& keys, QPoint globalPos);
    void moveToGroup(const QStringList& keys, const QAction* chosen);
    void onGroupContextMenu(const QString& groupId, QPoint globalPos);
    void onEmptyContextMenu(QPoint globalPos);
    void onGroupToggled(const QString& groupId);
    void onItemsDropped(const QStringList& keys, const QString& targetGroupId, const QString& beforeKey);
    void onGroupMoved(const QString& groupId, const QString& beforeGroupId);

    // Asks for the image files to import; the file dialog unless replaced (tests).
    using FilesPrompt =
        std::function<QStringList(QWidget* parent, const QString& title, const QString& filter)>;
    void setFilesPrompt(FilesPrompt prompt) { filesPrompt_ = std::move(prompt); }

signals:
    // The shape with that file name was picked for the current brush.
    void stampChosen(QString fileName);
    void libraryChanged();

private:
    void onItemClicked(const QString& key, Qt::KeyboardModifiers mods);
    void saveGroupsAndRebuild();

    StampLibrary* library_ = nullptr;
    LibraryGroupBrowser* browser_ = nullptr;
    QLabel* infoLabel_ = nullptr;
    QPushButton* importButton_ = nullptr;
    QPushButton* deleteButton_ = nullptr;
    QTimer* thumbnailTimer_ = nullptr;
    int thumbnailCursor_ = 0;
    FilesPrompt filesPrompt_;
};

} // namespace vesk
