#pragma once

#include "library/lasso_library.h"
#include "tools/lasso_paint_settings.h"

#include <QList>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QContextMenuEvent;
class QGroupBox;
class QLabel;
class QLayout;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollArea;
class QTimer;
class QToolButton;
class QVBoxLayout;

namespace vesk {

class BrushPresetLibrary;
class LassoGroupHeader;
class LassoPresetTile;
struct TextureAsset;
class TextureLibrary;

// The browser of the user's lasso paint presets: a search field, folders of preset tiles and
// the buttons that save, update, delete and import. It owns the preset library it shows;
// applying and saving settings is the window's, so the panel only asks. Deleted presets are
// kept for the session so that the panel's menu can bring them back. Main thread only.
//
// Made to build on first show (the window's docks show it only for lasso paint), the panel loads
// its library and makes its four buttons at once; the rest of it (search field, icons, tiles and
// headings) comes when it is first shown or something asks for a tile or a heading. Until then a
// rebuild only announces the change.
class LassoPresetPanel : public QWidget {
    Q_OBJECT

public:
    // Whether the constructor makes the widgets or the first show does.
    enum class Build { Now, OnFirstShow };

    // A preset taken out of the library, with the place it had in the list.
    struct DeletedPreset {
        LassoPaintPreset preset;
        int position = 0;
    };
    static constexpr int kMaxDeleted = 8;
    static constexpr int kSearchPauseMs = 150;

    explicit LassoPresetPanel(QWidget* parent = nullptr, Build build = Build::Now);
    ~LassoPresetPanel() override;

    bool isBuilt() const { return built_; }
    // Makes the search field, the box and the tiles of the library as it stands and lays out the
    // buttons, announcing nothing; once only.
    void ensureBuilt();
    // Builds first when shown for the first time, so the tiles are there before anything paints.
    void setVisible(bool visible) override;

    QString libraryFolder() const { return library_.folder; }
    const LassoLibrary& library() const { return library_; }
    // For the window's preset commands, which rebuild after their edits.
    LassoLibrary& library() { return library_; }
    int currentIndex() const { return currentIndex_; }
    // Marks the preset at index current without announcing it (a preset the window just
    // saved); the next rebuild shows it. Any other value means none.
    void setCurrentIndex(int index);
    // Empty when there is no current preset.
    QString currentPresetUuid() const;
    // Makes the preset current and announces it with presetChosen; an index outside the
    // library does nothing.
    void choosePreset(int index);
    // Chooses the preset step tiles away from the current one, wrapping (the first or last
    // without a current one), and scrolls it into view; its name, empty when nothing moved.
    QString stepPreset(int step);

    // The settings the lasso paint tool uses now; "Update" and "Save As" are marked while
    // they differ from the current preset's.
    void setLiveSettings(const LassoPaintSettings& settings);
    void updateButtons();

    // Lent by the window: previews and packs read textures, packs are read through the
    // brush library. Either may be null.
    void setTextureLibrary(TextureLibrary* library) { textureLibrary_ = library; }
    TextureLibrary* textureLibrary() const { return textureLibrary_; }
    void setBrushLibrary(BrushPresetLibrary* library) { brushLibrary_ = library; }

    // The tiles and headings of the last rebuild, in display order.
    const QList<LassoPresetTile*>& tiles() const;
    const QList<LassoGroupHeader*>& headers() const;
    // The tile under a global point, with after = 1 on its right half; null when none.
    LassoPresetTile* tileAt(QPoint globalPos, int* after = nullptr) const;
    LassoGroupHeader* headerAt(QPoint globalPos) const;
    // The trimmed search text the list was last built with.
    QString filterText() const { return filterText_; }
    const std::vector<DeletedPreset>& deletedPresets() const { return deleted_; }

    // Keeps a deleted preset, newest last; the oldest goes once more than eight are kept.
    void rememberDeletedPreset(const LassoPaintPreset& preset, int position);
    // Adds "Undo Deleted Preset (n)" for the newest deleted preset (after a separator when the
    // menu already has entries); nothing, and null, when none was deleted.
    QAction* addRestoreAction(QMenu* menu);

    // Remakes the tiles (once built) and announces the library change.
    void rebuild();
    void showPresetMenu(int index, QPoint globalPos);
    void showFolderMenu(const QString& id, QPoint globalPos);
    void newFolder();
    void deletePreset(int index);
    void restoreDeletedPreset();
    void importPacks();
    void exportFolderAsPack(const QString& id);
    // Renders every preview that is missing or older than the current renderer and rewrites
    // those presets' files; rebuilds when any was rendered.
    void regeneratePreviews();
    // Paints the preset's preview (208 x 124) with its settings and textures, in its own
    // colours when it captures them, else in the fixed preview colours.
    void renderPresetPreview(LassoPaintPreset& preset) const;
    // The texture of that id with its pixels loaded; null without a library or such texture.
    std::shared_ptr<TextureAsset> textureById(const std::string& id) const;

    // Replace the file dialogs of the pack commands (tests answer them); empty restores the
    // dialogs. The answer is a path, empty for a cancel.
    using FilePrompt = std::function<QString(QWidget* parent, const QString& title, const QString& suggested,
                                             const QString& filter)>;
    void setOpenFilePrompt(FilePrompt prompt) { openFilePrompt_ = std::move(prompt); }
    void setSaveFilePrompt(FilePrompt prompt) { saveFilePrompt_ = std::move(prompt); }

    // Empties a layout front to back: widgets hidden and deleted by the event loop, child
    // layouts emptied the same way.
    static void clearLayout(QLayout* layout);

signals:
    void saveRequested();
    void overwriteRequested(int index);
    void presetChosen(vesk::LassoPaintPreset preset);
    void favouritesChanged();
    void libraryChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void makeButtons();
    // The tiles, headings, title and empty text from the library and the filter.
    void rebuildGrid();
    void ensureBuiltForAccess() const { const_cast<LassoPresetPanel*>(this)->ensureBuilt(); }
    bool validIndex(int index) const;
    void toggleFolder(const QString& id);
    void onDragBegan(int index);
    void onDragMoved(QPoint globalPos);
    void onDragEnded(QPoint globalPos);
    void toggleFavourite(const std::string& uuid);
    void renamePreset(int index);
    void duplicatePreset(int index);
    void renameFolder(const QString& id);
    void deleteFolder(const QString& id);

    LassoLibrary library_;
    std::vector<DeletedPreset> deleted_;
    int currentIndex_ = -1;
    int draggedIndex_ = -1;
    FilePrompt openFilePrompt_;
    FilePrompt saveFilePrompt_;
    // Lent by the window once it has them: previews read textures, packs need the brushes.
    TextureLibrary* textureLibrary_ = nullptr;
    BrushPresetLibrary* brushLibrary_ = nullptr;
    QString filterText_;
    // The settings the lasso paint tool uses now, once given, against which the current
    // preset is compared.
    LassoPaintSettings liveSettings_;
    bool liveSettingsGiven_ = false;
    bool built_ = false;

    QLineEdit* search_ = nullptr;
    QTimer* searchTimer_ = nullptr;
    QToolButton* clearButton_ = nullptr;
    QToolButton* newGroupButton_ = nullptr;
    QGroupBox* groupBox_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* content_ = nullptr;
    QVBoxLayout* contentLayout_ = nullptr;
    QLabel* emptyLabel_ = nullptr;
    QPushButton* importButton_ = nullptr;
    QPushButton* updateButton_ = nullptr;
    QPushButton* saveAsButton_ = nullptr;
    QPushButton* deleteButton_ = nullptr;
    QList<LassoGroupHeader*> headers_;
    QList<LassoPresetTile*> tiles_;
};

} // namespace vesk
