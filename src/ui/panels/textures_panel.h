#pragma once

#include "brush/texture_library.h"

#include <QImage>
#include <QPoint>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

class QAction;
class QPushButton;
class QTimer;
class QToolButton;

namespace vesk {

class LibraryGroupBrowser;

// The dock of the painter's textures: the texture library as a grouped tile grid, with the
// buttons that capture, import, delete, edit and paint textures. The panel owns the program's
// one texture library; the window lends its address to the brush panel, the tool options bar
// and the lasso paint panels. Pixels load lazily: the grid first shows every texture's stored
// grey thumbnail, and a short timer then loads the colour textures one a tick so their tiles
// turn to colour without holding up start-up. Main thread only.
class TexturesPanel : public QWidget {
    Q_OBJECT

public:
    static constexpr int kLoadIntervalMs = 50;

    explicit TexturesPanel(QWidget* parent = nullptr);
    ~TexturesPanel() override;

    TextureLibrary& library() { return library_; }
    const TextureLibrary& library() const { return library_; }
    LibraryGroupBrowser* browser() const { return browser_; }
    // Absent until the first rebuild.
    QTimer* loadTimer() const { return loadTimer_; }
    // The ids whose pixels a tick has tried to load, read or not.
    const QSet<QString>& attemptedIds() const { return attempted_; }

    // The library index of the browser's current texture, -1 when there is none.
    int currentIndex() const;

    // Hands the browser every texture and the groups, then (re)starts the loading timer.
    void rebuild();
    // The 64 x 64 tile picture: the colour plane once loaded, the stored grey thumbnail before.
    QImage thumbnailFor(int index) const;
    // One tick of the loading timer: loads the next colour texture not yet in memory and not
    // tried before, and gives its tile the colour picture; stops the timer when none is left.
    void loadNextTexture();

    // The panel's commands and the browser's menus and group gestures. Connected by the
    // constructor; the managing of the library (importing, deleting, the editor, menus, filing
    // into groups) is still to come, so for now they take what arrives and do nothing with it.
    void importTextures();
    void deleteTexture();
    void editTexture(int index);
    void paintTexture(int index);
    void showTileContextMenu(const QString& key, QPoint globalPos);
    void onGroupContextMenu(const QString& groupId, QPoint globalPos);
    void onEmptyContextMenu(QPoint globalPos);
    void onGroupToggled(const QString& groupId);
    void onItemsDropped(const QStringList& keys, const QString& targetGroupId, const QString& beforeKey);
    void onGroupMoved(const QString& groupId, const QString& beforeGroupId);

signals:
    // The texture at that library index was picked for the current brush.
    void textureSelected(int index);
    void libraryChanged();
    // merged: from every visible layer; otherwise from the current layer alone.
    void captureFromSelectionRequested(bool merged);
    // The pixels of the texture at that index changed.
    void textureAssetChanged(int index);
    void openAsDocumentRequested(QImage image, QString uuid, QString name, bool colour);

private:
    void onItemClicked(const QString& key, Qt::KeyboardModifiers mods);
    void onItemDoubleClicked(const QString& key);
    int indexOfKey(const QString& key) const;
    void updateButtons();

    TextureLibrary library_;
    LibraryGroupBrowser* browser_ = nullptr;
    QToolButton* captureButton_ = nullptr;
    QAction* fromCurrentLayer_ = nullptr;
    QAction* fromAllVisibleLayers_ = nullptr;
    QPushButton* importButton_ = nullptr;
    QPushButton* deleteButton_ = nullptr;
    QPushButton* editButton_ = nullptr;
    QPushButton* paintButton_ = nullptr;
    QTimer* loadTimer_ = nullptr;
    // Each texture is tried once for the panel's life, so a file that cannot be read is not
    // read again on every tick.
    QSet<QString> attempted_;
};

} // namespace vesk
