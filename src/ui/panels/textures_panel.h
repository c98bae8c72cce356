#pragma once

#include "brush/texture_library.h"

#include <QImage>
#include <QPoint>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QAction;
class QPushButton;
class QTimer;
class QToolButton;

namespace vesk {

class CanvasWidget;
class LibraryGroupBrowser;
class TextureEditorDialog;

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

    // Not owned; only handed on to the texture editor. May stay null.
    void setCanvas(CanvasWidget* canvas) { canvas_ = canvas; }
    // Makes the texture at index the browser's current and only selected one; out of range
    // does nothing.
    void selectTexture(int index);
    // The texture's pixels (loaded on demand) as RGBA8888: grey as (g, g, g, 255), colour as
    // stored; null when it has none.
    QImage textureImage(int index);

    // The panel's commands and the browser's menus and group gestures, connected by the
    // constructor.
    void importTextures();
    void deleteTexture();
    void deleteTextures(const QStringList& keys);
    void renameTexture(int index);
    void editTexture(int index);
    void paintTexture(int index);
    void exportTexturePng(int index);
    // A new texture from a capture of the canvas, through the editor; it then goes straight
    // onto the brush (textureSelected).
    void defineTextureFromSelection(const QImage& image, const QString& name);
    // A painted texture document written back over the texture with that id: false when the
    // library no longer holds it or the image makes no texture.
    bool replaceTextureImage(const QString& id, const QImage& image, const QString& name, bool keepColour);
    // The image filed as a further texture; its id, empty when it could not be added.
    QString addTextureFromImage(const QImage& image, const QString& name, bool keepColour);
    void showTileContextMenu(const QString& key, QPoint globalPos);
    void showMultiSelectMenu(const QStringList& keys, QPoint globalPos);
    void moveToGroup(const QStringList& keys, const QAction* chosen);
    void onGroupContextMenu(const QString& groupId, QPoint globalPos);
    void onEmptyContextMenu(QPoint globalPos);
    void onGroupToggled(const QString& groupId);
    void onItemsDropped(const QStringList& keys, const QString& targetGroupId, const QString& beforeKey);
    void onGroupMoved(const QString& groupId, const QString& beforeGroupId);

    // The file dialogs and the editor run, unless replaced (tests). The editor callback gets
    // the constructed dialog and answers whether it was accepted.
    using FilesPrompt =
        std::function<QStringList(QWidget* parent, const QString& title, const QString& filter)>;
    using SavePrompt = std::function<QString(QWidget* parent, const QString& title, const QString& suggested,
                                             const QString& filter)>;
    using EditorRun = std::function<bool(TextureEditorDialog& dialog)>;
    void setFilesPrompt(FilesPrompt prompt) { filesPrompt_ = std::move(prompt); }
    void setSavePrompt(SavePrompt prompt) { savePrompt_ = std::move(prompt); }
    void setEditorRun(EditorRun run) { editorRun_ = std::move(run); }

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
    void saveGroupsAndRebuild();
    bool runEditor(TextureEditorDialog& dialog);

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
    CanvasWidget* canvas_ = nullptr;
    FilesPrompt filesPrompt_;
    SavePrompt savePrompt_;
    EditorRun editorRun_;
};

} // namespace vesk
