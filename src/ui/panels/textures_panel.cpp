/*
 * Loads the texture library, shows it as grouped tiles and carries out the commands on it: import,
 * capture, edit, paint, export, duplicate, rename and delete. Tiles are keyed by texture id, and
 * an index is a position in the library's entries that holds only until they change. A successful
 * edit follows one order: change the library, rebuild the grid, select the texture, then emit the
 * signals, so listeners find library and grid already up to date. Pixels are loaded one texture
 * per timer tick, or at once when a command needs them.
 */
#include "ui/panels/textures_panel.h"

#include "brush/texture_asset.h"
#include "brush/texture_swatch.h"
#include "library/image_import.h"
#include "ui/library/library_group_browser.h"
#include "ui/library/thumb_record.h"
#include "ui/panels/asset_group_commands.h"
#include "ui/panels/asset_group_menu.h"
#include "ui/textures/texture_editor_dialog.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPalette>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstring>
#include <vector>

namespace vesk {

namespace {

// The parent owns the button; the caller only keeps the pointer.
QPushButton* makeButton(const QString& text, const QString& toolTip, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setToolTip(toolTip);
    return button;
}

} // namespace

TexturesPanel::TexturesPanel(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::All, QPalette::Window, Qt::black);
    setPalette(pal);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);

    browser_ = new LibraryGroupBrowser(this);
    layout->addWidget(browser_, 1);

    captureButton_ = new QToolButton(this);
    captureButton_->setText(QStringLiteral("Define Texture from Selection"));
    captureButton_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // This mode splits the button: its main part emits clicked, and the arrow beside it opens the
    // menu. A plain click can thus capture without a choice being made.
    captureButton_->setPopupMode(QToolButton::MenuButtonPopup);
    captureButton_->setToolTip(QStringLiteral("Capture the selected area as a new texture and open it for "
                                              "editing. With nothing selected you get the whole canvas"));
    // The button is the menu's parent because setMenu() doesn't take ownership.
    auto* captureMenu = new QMenu(captureButton_);
    fromCurrentLayer_ = captureMenu->addAction(QStringLiteral("From Current Layer"));
    fromAllVisibleLayers_ = captureMenu->addAction(QStringLiteral("From All Visible Layers"));
    captureButton_->setMenu(captureMenu);
    layout->addWidget(captureButton_);

    auto* fileRow = new QHBoxLayout;
    fileRow->setSpacing(4);
    importButton_ = makeButton(QStringLiteral("Import..."),
                               QStringLiteral("Import one or more images into the texture library"), this);
    deleteButton_ = makeButton(QStringLiteral("Delete"),
                               QStringLiteral("Delete the selected texture from the library"), this);
    fileRow->addWidget(importButton_);
    fileRow->addWidget(deleteButton_);
    layout->addLayout(fileRow);

    auto* editRow = new QHBoxLayout;
    editRow->setSpacing(4);
    editButton_ = makeButton(QStringLiteral("Edit..."),
                             QStringLiteral("Open the selected texture in the pattern editor - quick offset, "
                                            "remove seams, rotate, adjustments etc"),
                             this);
    paintButton_ = makeButton(QStringLiteral("Paint..."),
                              QStringLiteral("Open the selected texture as a full document you can paint on, "
                                             "with every tool.  Save writes it back to texture library"),
                              this);
    editRow->addWidget(editButton_);
    editRow->addWidget(paintButton_);
    layout->addLayout(editRow);

    // Loading comes before rebuild(), which reads the entries, and both come after the buttons are
    // made, since rebuild() calls updateButtons(). The browser is connected further down, so
    // nothing it emits during this first fill reaches the panel.
    library_.load();
    rebuild();
    updateButtons();

    // The argument tells whether all visible layers are captured: a plain click does the same as
    // "From All Visible Layers".
    connect(captureButton_, &QToolButton::clicked, this,
            [this] { emit captureFromSelectionRequested(true); });
    connect(fromAllVisibleLayers_, &QAction::triggered, this,
            [this] { emit captureFromSelectionRequested(true); });
    connect(fromCurrentLayer_, &QAction::triggered, this,
            [this] { emit captureFromSelectionRequested(false); });
    connect(importButton_, &QPushButton::clicked, this, &TexturesPanel::importTextures);
    connect(deleteButton_, &QPushButton::clicked, this, &TexturesPanel::deleteTexture);
    // The lambda looks up the current texture at the moment of the click. With none it passes -1,
    // which editTexture() ignores, as paintTexture() does.
    connect(editButton_, &QPushButton::clicked, this, [this] { editTexture(currentIndex()); });
    connect(paintButton_, &QPushButton::clicked, this, [this] { paintTexture(currentIndex()); });
    connect(browser_, &LibraryGroupBrowser::itemClicked, this, &TexturesPanel::onItemClicked);
    connect(browser_, &LibraryGroupBrowser::itemDoubleClicked, this, &TexturesPanel::onItemDoubleClicked);
    connect(browser_, &LibraryGroupBrowser::itemContextMenu, this, &TexturesPanel::showTileContextMenu);
    connect(browser_, &LibraryGroupBrowser::groupContextMenu, this, &TexturesPanel::onGroupContextMenu);
    connect(browser_, &LibraryGroupBrowser::emptyContextMenu, this, &TexturesPanel::onEmptyContextMenu);
    connect(browser_, &LibraryGroupBrowser::groupToggled, this, &TexturesPanel::onGroupToggled);
    connect(browser_, &LibraryGroupBrowser::itemsDropped, this, &TexturesPanel::onItemsDropped);
    connect(browser_, &LibraryGroupBrowser::groupMoved, this, &TexturesPanel::onGroupMoved);
}

TexturesPanel::~TexturesPanel() = default;

// An empty key means no tile and gives -1 without asking the library.
int TexturesPanel::indexOfKey(const QString& key) const {
    return key.isEmpty() ? -1 : library_.indexOf(key.toStdString());
}

int TexturesPanel::currentIndex() const {
    return indexOfKey(browser_->anchorKey());
}

// Only Edit and Paint follow the current texture. Delete stays enabled, and deleteTexture() does
// nothing when there is no current one.
void TexturesPanel::updateButtons() {
    const bool current = currentIndex() >= 0;
    editButton_->setEnabled(current);
    paintButton_->setEnabled(current);
}

// The tiles are drawn from what is in memory at this point; nothing is loaded here, so a large
// library doesn't hold up the panel. The timer then fills in the rest.
void TexturesPanel::rebuild() {
    std::vector<ThumbRecord> items;
    items.reserve(library_.entries.size());
    for (size_t i = 0; i < library_.entries.size(); ++i) {
        const TexturePreset& e = library_.entries[i];
        items.push_back(
            ThumbRecord{QString::fromStdString(e.id), QString::fromStdString(e.name), thumbnailFor(int(i))});
    }
    browser_->rebuild(items, library_.groups);
    updateButtons();
    // The timer is made on the first rebuild, which the constructor runs, and reused by later
    // ones.
    if (!loadTimer_) {
        loadTimer_ = new QTimer(this);
        loadTimer_->setInterval(kLoadIntervalMs);
        connect(loadTimer_, &QTimer::timeout, this, &TexturesPanel::loadNextTexture);
    }
    // A running timer is left as it is: starting it again would begin its interval anew, and
    // rebuilds in quick succession would keep putting off the next load.
    if (!loadTimer_->isActive())
        loadTimer_->start();
}

// Doesn't load the texture, so the caller has to call ensureLoaded() first if the swatch should
// show its pixels. An index out of range gives a null image.
QImage TexturesPanel::thumbnailFor(int index) const {
    if (index < 0 || size_t(index) >= library_.entries.size())
        return {};
    return textureSwatchImage(library_.entries[size_t(index)], 64);
}

// Each tick searches from the first entry, so no cursor has to be corrected when textures are
// added or removed. It handles one texture and returns; a tick that finds none left stops the
// timer until the next rebuild().
void TexturesPanel::loadNextTexture() {
    for (size_t i = 0; i < library_.entries.size(); ++i) {
        const TexturePreset& e = library_.entries[i];
        const QString id = QString::fromStdString(e.id);
        if ((e.asset && e.asset->hasPixels()) || !e.hasColour || attempted_.contains(id))
            continue;
        // The id is noted before the load, so a texture that fails is not picked again. Without
        // this each tick would stop at the same entry and those after it would never get their
        // turn. Ids are noted and not indexes, because a removal shifts the indexes.
        attempted_.insert(id);
        library_.ensureLoaded(int32_t(i));
        browser_->setItemImage(id, thumbnailFor(int(i)));
        return;
    }
    if (loadTimer_)
        loadTimer_->stop();
}

// The buttons are updated for clicks with modifiers too, before those are turned away.
void TexturesPanel::onItemClicked(const QString& key, Qt::KeyboardModifiers mods) {
    updateButtons();
    // Shift and Ctrl only shape the selection: picking for the brush is the plain click's.
    if (mods != Qt::NoModifier)
        return;
    // A key the library no longer knows gives -1 and sends nothing.
    const int index = indexOfKey(key);
    if (index >= 0)
        emit textureSelected(index);
}

void TexturesPanel::onItemDoubleClicked(const QString& key) {
    editTexture(indexOfKey(key));
}

// Call it after rebuild(), so that a new texture already has its tile. An index out of range, such
// as the -1 of a failed import, keeps the present selection. textureSelected isn't emitted here,
// so selecting a tile this way doesn't by itself hand the texture to the brush.
void TexturesPanel::selectTexture(int index) {
    if (index < 0 || size_t(index) >= library_.entries.size())
        return;
    const QString key = QString::fromStdString(library_.entries[size_t(index)].id);
    browser_->setCurrentKey(key);
    browser_->scrollToKey(key);
    updateButtons();
}

// Gives a copy of the texture's pixels as RGBA, loading them first if need be. A null image stands
// for a bad index as well as for pixels that can't be had, so callers need only one test.
QImage TexturesPanel::textureImage(int index) {
    if (index < 0 || size_t(index) >= library_.entries.size())
        return {};
    library_.ensureLoaded(index);
    // The asset is read after ensureLoaded(), which may only just have filled it in.
    const std::shared_ptr<TextureAsset>& asset = library_.entries[size_t(index)].asset;
    if (!asset || !asset->hasPixels())
        return {};
    QImage image(asset->width, asset->height, QImage::Format_RGBA8888);
    if (asset->hasColour()) {
        // Colour pixels take four bytes each with no gap between rows: at a width of 100, row 2
        // starts at byte 800. Going through scanLine() leaves the layout of the image's rows to
        // QImage, and the size_t casts keep the offset from overflowing an int.
        for (int y = 0; y < asset->height; ++y)
            std::memcpy(image.scanLine(y), asset->colourPixels.data() + size_t(y) * size_t(asset->width) * 4,
                        size_t(asset->width) * 4);
        return image;
    }
    for (int y = 0; y < asset->height; ++y) {
        uchar* row = image.scanLine(y);
        // Grey pixels take one byte each, so at a width of 100 row 2 starts at byte 200.
        const uint8_t* grey = asset->greyPixels.data() + size_t(y) * size_t(asset->width);
        for (int x = 0; x < asset->width; ++x) {
            // The grey value goes into red, green and blue, and alpha is set to opaque: a grey of
            // 90 becomes 90, 90, 90, 255.
            row[x * 4 + 0] = row[x * 4 + 1] = row[x * 4 + 2] = grey[x];
            row[x * 4 + 3] = 255;
        }
    }
    return image;
}

// The texture is named by its id because a caller may hold on to it while other textures come and
// go. False means that the id is unknown, the image gave no asset or the library refused; the grid
// is then not rebuilt and no signal is sent.
bool TexturesPanel::replaceTextureImage(const QString& id, const QImage& image, const QString& name,
                                        bool keepColour) {
    const int32_t index = library_.indexOf(id.toStdString());
    if (index < 0)
        return false;
    const std::shared_ptr<TextureAsset> asset = makeTextureAsset(image, keepColour);
    if (!asset)
        return false;
    const bool ok = library_.replaceTexture(index, asset, name.toStdString());
    if (ok) {
        rebuild();
        // The same index is used again, which relies on replaceTexture() leaving the entry in its
        // place.
        selectTexture(index);
        emit textureAssetChanged(index);
        emit libraryChanged();
    }
    return ok;
}

// Returns the id of the new texture, or an empty string on failure. The texture becomes the
// current tile, but textureSelected isn't emitted, so this alone doesn't offer it to the brush.
QString TexturesPanel::addTextureFromImage(const QImage& image, const QString& name, bool keepColour) {
    std::shared_ptr<TextureAsset> asset = makeTextureAsset(image, keepColour);
    if (!asset)
        return QString();
    const int32_t index = library_.addTexture(name.toStdString(), std::move(asset));
    if (index < 0)
        return QString();
    rebuild();
    selectTexture(index);
    emit libraryChanged();
    // addTexture() gives back only the index, so the id is read from the new entry.
    return QString::fromStdString(library_.entries[size_t(index)].id);
}

void TexturesPanel::importTextures() {
    const QString title = QStringLiteral("Import Textures");
    const QString filter = QStringLiteral("Images (*.png *.jpg *.jpeg *.bmp *.tga)");
    const QStringList paths = filesPrompt_ ? filesPrompt_(this, title, filter)
                                           : QFileDialog::getOpenFileNames(this, title, QString(), filter);
    // Holds the index of the latest success: if the second of three files fails, the third is
    // selected. If none succeeds it stays -1, and selectTexture() then does nothing.
    int last = -1;
    for (const QString& path : paths) {
        const int index = ImageImport::importImage(library_, path.toStdString());
        if (index >= 0)
            last = index;
    }
    // Even a cancelled dialog refreshes: the folder may have changed behind the panel.
    rebuild();
    selectTexture(last);
    emit libraryChanged();
}

// Unlike a tip shape, a texture may be deleted while brushes use it, so the question warns of what
// they lose. No is the default button.
void TexturesPanel::deleteTexture() {
    const int index = currentIndex();
    if (index < 0)
        return;
    const QString name = QString::fromStdString(library_.entries[size_t(index)].name);
    if (QMessageBox::question(
            this, QStringLiteral("Delete Texture"),
            QStringLiteral("Delete \"%1\" from the texture library?\n\nBrushes using it will "
                           "lose their texture overlay.")
                .arg(name),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    library_.removeTexture(index);
    rebuild();
    emit libraryChanged();
}

void TexturesPanel::deleteTextures(const QStringList& keys) {
    if (keys.isEmpty())
        return;
    if (QMessageBox::question(
            this, QStringLiteral("Delete Textures"),
            QStringLiteral("Delete %1 textures from the library?\n\nBrushes using them will lose "
                           "their texture overlay!")
                .arg(keys.size()),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    // Each key is looked up just before its removal, as the one before may have shifted the
    // entries. A key that is already gone is skipped.
    for (const QString& key : keys) {
        const int index = library_.indexOf(key.toStdString());
        if (index >= 0)
            library_.removeTexture(index);
    }
    // One rebuild and one signal after the loop serve the whole batch.
    rebuild();
    emit libraryChanged();
}

void TexturesPanel::renameTexture(int index) {
    if (index < 0 || size_t(index) >= library_.entries.size())
        return;
    const QString present = QString::fromStdString(library_.entries[size_t(index)].name);
    bool ok = false;
    const QString answer = QInputDialog::getText(this, QStringLiteral("Rename Texture"),
                                                 QStringLiteral("Name:"), QLineEdit::Normal, present, &ok)
                               .trimmed();
    // Cancel, an empty name and an unchanged one end here. The answer was trimmed, so blanks
    // around the old name don't count as a change.
    if (!ok || answer.isEmpty() || answer == present)
        return;
    // The grid is rebuilt only if the library accepted the name.
    if (!library_.renameTexture(index, answer.toStdString()))
        return;
    rebuild();
    selectTexture(index);
    emit libraryChanged();
}

// True means the user accepted. A function set in editorRun_ takes the place of the modal dialog.
// The callers read the result from the dialog afterwards, so they keep it alive past this call.
bool TexturesPanel::runEditor(TextureEditorDialog& dialog) {
    return editorRun_ ? editorRun_(dialog) : dialog.exec() == QDialog::Accepted;
}

void TexturesPanel::editTexture(int index) {
    if (index < 0 || size_t(index) >= library_.entries.size())
        return;
    // Fetching the image also loads the asset, so the colour test below sees the real pixels and
    // not an entry still waiting for the timer.
    const QImage image = textureImage(index);
    if (image.isNull()) {
        QMessageBox::warning(this, QStringLiteral("Edit Texture"),
                             QStringLiteral("Could not load that texture's image."));
        return;
    }
    const TexturePreset& entry = library_.entries[size_t(index)];
    // The name and the colour flag are copied before the dialog runs. It is given a pointer to the
    // library, and a reference to an entry would not outlast a change to the list.
    const QString before = QString::fromStdString(entry.name);
    const bool colour = entry.asset && entry.asset->hasColour();
    TextureEditorDialog dialog(image, before, colour, false, this, canvas_, &library_);
    if (!runEditor(dialog))
        return;
    // The greyscale choice in the dialog, not the former state of the texture, decides whether
    // colour is kept.
    std::shared_ptr<TextureAsset> asset = makeTextureAsset(dialog.resultImage(), !dialog.isGreyscale());
    if (!asset)
        return;
    // Saving as a duplicate leaves the edited texture as it was, so libraryChanged is sent without
    // textureAssetChanged.
    if (dialog.saveAsDuplicate()) {
        QString name = dialog.textureName();
        // Only an unchanged name gets the suffix: "Bark" is added as "Bark copy", while a name
        // typed in the dialog is used as it is.
        if (name == before)
            name += QStringLiteral(" copy");
        const int added = library_.addTexture(name.toStdString(), asset);
        if (added < 0)
            return;
        rebuild();
        selectTexture(added);
        emit libraryChanged();
        return;
    }
    if (!library_.replaceTexture(index, asset, dialog.textureName().toStdString()))
        return;
    rebuild();
    selectTexture(index);
    // textureAssetChanged tells that the pixels behind an existing index are new; libraryChanged
    // follows for those who show the list.
    emit textureAssetChanged(index);
    emit libraryChanged();
}

// Nothing is added until the user accepts the editor, so cancelling leaves the library as it was.
void TexturesPanel::defineTextureFromSelection(const QImage& image, const QString& name) {
    if (image.isNull())
        return;
    TextureEditorDialog dialog(image, name, true, true, this, canvas_, &library_);
    if (!runEditor(dialog))
        return;
    std::shared_ptr<TextureAsset> asset = makeTextureAsset(dialog.resultImage(), true);
    if (!asset)
        return;
    const int index = library_.addTexture(dialog.textureName().toStdString(), asset);
    if (index < 0)
        return;
    rebuild();
    selectTexture(index);
    emit libraryChanged();
    // A newly captured texture is also offered to the brush. This comes after libraryChanged, so
    // listeners have heard of the new entry before they are asked to use it.
    emit textureSelected(index);
}

void TexturesPanel::paintTexture(int index) {
    if (index < 0 || size_t(index) >= library_.entries.size())
        return;
    const QImage image = textureImage(index);
    if (image.isNull()) {
        QMessageBox::warning(this, QStringLiteral("Paint Texture"),
                             QStringLiteral("Could not load that texture's image!"));
        return;
    }
    const TexturePreset& entry = library_.entries[size_t(index)];
    // The id travels with the image because it still names this texture after others were added or
    // removed, and replaceTextureImage() takes the same id to write an image back.
    emit openAsDocumentRequested(image, QString::fromStdString(entry.id), QString::fromStdString(entry.name),
                                 entry.asset && entry.asset->hasColour());
}

void TexturesPanel::exportTexturePng(int index) {
    const QImage image = textureImage(index);
    // The null image also covers an index out of range, so the entry can be read below without a
    // test of its own.
    if (image.isNull())
        return;
    const QString title = QStringLiteral("Export Texture");
    // The suggested file name is the texture's name with the suffix: "Bark" gives "Bark.png".
    const QString suggested =
        QString::fromStdString(library_.entries[size_t(index)].name) + QStringLiteral(".png");
    const QString filter = QStringLiteral("PNG image (*.png)");
    const QString path = savePrompt_ ? savePrompt_(this, title, suggested, filter)
                                     : QFileDialog::getSaveFileName(this, title, suggested, filter);
    if (path.isEmpty())
        return;
    // The format is named outright, so a PNG is written whatever suffix the user typed.
    if (!image.save(path, "PNG"))
        QMessageBox::warning(this, title,
                             QStringLiteral("Could not write ") + QFileInfo(path).fileName() +
                                 QStringLiteral("."));
}

void TexturesPanel::showTileContextMenu(const QString& key, QPoint globalPos) {
    const int index = library_.indexOf(key.toStdString());
    if (index < 0)
        return;
    const QStringList selected = browser_->selectedKeys();
    // The clicked tile has to be part of the selection for the menu to act on several; otherwise
    // it is about that tile alone.
    if (selected.size() > 1 && selected.contains(key)) {
        showMultiSelectMenu(selected, globalPos);
        return;
    }
    QMenu menu(this);
    QAction* use = menu.addAction(QStringLiteral("Use for Current Brush"));
    menu.addSeparator();
    QAction* edit = menu.addAction(QStringLiteral("Edit..."));
    QAction* paint = menu.addAction(QStringLiteral("Paint..."));
    QAction* duplicate = menu.addAction(QStringLiteral("Duplicate"));
    QAction* rename = menu.addAction(QStringLiteral("Rename..."));
    menu.addSeparator();
    QMenu* groups = buildMoveToGroupMenu(&menu, library_.groups,
                                         QString::fromStdString(library_.groups.groupOf(key.toStdString())));
    menu.addSeparator();
    QAction* exportPng = menu.addAction(QStringLiteral("Export as PNG..."));
    menu.addSeparator();
    QAction* remove = menu.addAction(QStringLiteral("Delete"));
    QAction* chosen = menu.exec(globalPos);
    if (!chosen)
        return;
    if (chosen == use) {
        emit textureSelected(index);
    } else if (chosen == edit) {
        editTexture(index);
    } else if (chosen == paint) {
        paintTexture(index);
    } else if (chosen == duplicate) {
        const int copy = library_.duplicateTexture(index);
        // A failed copy gives a negative index, and the grid and its selection stay as they are.
        if (copy >= 0) {
            rebuild();
            selectTexture(copy);
            emit libraryChanged();
        }
    } else if (chosen == rename) {
        renameTexture(index);
    } else if (chosen == exportPng) {
        exportTexturePng(index);
    } else if (chosen == remove) {
        // deleteTexture() takes the browser's current texture and not the index found above, so it
        // relies on the browser having made the clicked tile current.
        deleteTexture();
    } else if (chosen->parent() == groups) {
        // The fixed entries belong to the menu itself and those of the submenu to groups, so the
        // parent is enough to recognise a choice of group.
        moveToGroup({key}, chosen);
    }
}

// Called with more than one key. Unlike the menu for tip shapes it counts no usage: the textures
// can be deleted even if brushes use them, and deleteTextures() asks first.
void TexturesPanel::showMultiSelectMenu(const QStringList& keys, QPoint globalPos) {
    QMenu menu(this);
    QMenu* groups = buildMoveToGroupMenu(&menu, library_.groups, QString());
    groups->setTitle(QStringLiteral("Move %1 Textures to Group").arg(keys.size()));
    menu.addSeparator();
    QAction* remove = menu.addAction(QStringLiteral("Delete %1 Textures").arg(keys.size()));
    QAction* chosen = menu.exec(globalPos);
    if (!chosen)
        return;
    if (chosen == remove)
        deleteTextures(keys);
    else if (chosen->parent() == groups)
        moveToGroup(keys, chosen);
}

// Groups are written before the grid is drawn from them. The rebuild also wakes the load timer,
// which stops again at its next tick if nothing is left to load.
void TexturesPanel::saveGroupsAndRebuild() {
    library_.saveGroups();
    rebuild();
}

// A false result means there is nothing to keep, so a choice that changes nothing costs neither a
// save nor a rebuild. The handlers below follow the same pattern.
void TexturesPanel::moveToGroup(const QStringList& keys, const QAction* chosen) {
    if (moveKeysToGroup(this, library_.groups, keys, chosen, library_.assetIds()))
        saveGroupsAndRebuild();
}

void TexturesPanel::onGroupContextMenu(const QString& groupId, QPoint globalPos) {
    if (showAssetGroupMenu(this, library_.groups, groupId, globalPos, QStringLiteral("textures")))
        saveGroupsAndRebuild();
}

void TexturesPanel::onEmptyContextMenu(QPoint globalPos) {
    if (showEmptyGroupMenu(this, library_.groups, globalPos))
        saveGroupsAndRebuild();
}

// The folded state is stored with the groups, hence the save after a mere toggle.
void TexturesPanel::onGroupToggled(const QString& groupId) {
    if (toggleGroupCollapsed(library_.groups, groupId))
        saveGroupsAndRebuild();
}

// The helper gets the ids of the library's textures along with the dropped keys; the tiles move
// only when the rebuild shows the new groups.
void TexturesPanel::onItemsDropped(const QStringList& keys, const QString& targetGroupId,
                                   const QString& beforeKey) {
    if (dropKeysIntoGroup(library_.groups, keys, targetGroupId, beforeKey, library_.assetIds()))
        saveGroupsAndRebuild();
}

void TexturesPanel::onGroupMoved(const QString& groupId, const QString& beforeGroupId) {
    if (moveGroupHeading(library_.groups, groupId, beforeGroupId))
        saveGroupsAndRebuild();
}

} // namespace vesk
