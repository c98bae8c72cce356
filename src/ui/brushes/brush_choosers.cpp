// The four library choosers of the brush panel: the tip shape, the second tip's shape, the
// texture and the colour texture. The brush keeps references (a tip-shape path, a texture
// file path); these resolve them against the two libraries, put what they resolve to on the
// buttons, and take a pick from the one shared picker popup into the brush.
#include "brush/stamp_swatch.h"
#include "brush/stamp_texture.h"
#include "brush/texture_asset.h"
#include "brush/texture_library.h"
#include "brush/texture_swatch.h"
#include "ui/brushes/brush_panel.h"
#include "ui/library/library_picker_button.h"
#include "ui/library/library_picker_popup.h"
#include "ui/library/thumb_record.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QMessageBox>
#include <QSignalBlocker>

namespace vesk {

namespace {

// Side in pixels of the texture swatches; stamp swatches are made without a size argument.
constexpr int kSwatchSide = 64;
const QString kStampUnreadable =
    QStringLiteral("That stamp couldn't be read.  It may have been moved or deleted!");

// Stored references may come from another system: both separators end a folder.
std::string lastPathComponent(const std::string& path) {
    // Both "tips/round.png" and "tips\round.png" give "round.png". A name without a separator
    // comes back whole, and a path that ends in one gives an empty string.
    const size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Only the last extension goes: "lib/wood.v2.png" gives "wood.v2". The folder is removed first, so
// a dot in a folder name cannot cut the path short. ".png" gives an empty stem, which
// textureForPath treats as no texture.
std::string stemOf(const std::string& path) {
    std::string name = lastPathComponent(path);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos)
        name.resize(dot);
    return name;
}

} // namespace

// Connects the choosers of one page, so it has to run after that page's buttons exist; a button
// that is still null is skipped and stays unconnected. Run it once per page, as a second call
// would connect the same buttons again and open the picker twice per click.
void BrushPanel::connectChoosers(int page) {
    struct Wiring {
        int page;
        LibraryPickerButton* button;
        std::function<void()> open;
    };
    // The openers capture only the panel, so they read the button and the stored reference at the
    // moment of the click, not as they were when connected.
    const Wiring wiring[] = {
        {TipPage, tip_.stampButton,
         [this] {
             openStampPicker(tip_.stampButton, QStringLiteral("Tip Shape"), stampPath_,
                             [this](const QString& key) { onStampPicked(key); });
         }},
        {DualPage, dual_.picker,
         [this] {
             openStampPicker(dual_.picker, QStringLiteral("Second Tip Shape"), dualStampPath_,
                             [this](const QString& key) { onDualStampPicked(key); });
         }},
        {TexturePage, textureControls_.picker,
         [this] {
             openTexturePicker(textureControls_.picker, QStringLiteral("Texture"), textureId_,
                               [this](const QString& key) { onTexturePicked(key); });
         }},
        {TexturePage, textureControls_.colourPicker,
         [this] {
             openTexturePicker(textureControls_.colourPicker, QStringLiteral("Colour Texture"),
                               colourTextureId_, [this](const QString& key) { onColourTexturePicked(key); });
         }},
    };
    // The connection keeps its own copy of the opener, so the local table may go when the method
    // returns.
    for (const Wiring& w : wiring)
        if (w.page == page && w.button)
            connect(w.button, &QPushButton::clicked, this, w.open);
}

QImage BrushPanel::stampSwatch(const StampPreset& entry) {
    return stampSwatchImage(entry);
}

QImage BrushPanel::textureSwatch(const TexturePreset& entry) {
    return textureSwatchImage(entry, kSwatchSide);
}

// A texture reference is resolved by its file stem, which serves as the library id; the folder
// part is ignored, so a reference written with another folder still resolves. Null means an empty
// reference, no library or an unknown id.
const TexturePreset* BrushPanel::textureForPath(const std::string& path) const {
    if (path.empty() || !textureLibrary_)
        return nullptr;
    const std::string id = stemOf(path);
    return id.empty() ? nullptr : textureLibrary_->find(id);
}

// Looks the stamp up by file name alone and uses that name as the button's key. A reference the
// library does not know blanks the button but leaves the brush's stored path as it is. A null
// button is ignored, so this may run before the button's page is built.
void BrushPanel::syncStampButton(LibraryPickerButton* button, const std::string& path) {
    if (!button)
        return;
    const int32_t index = stampLibrary_.indexOfFile(lastPathComponent(path));
    if (index < 0) {
        button->setValue(QString(), QString(), QImage());
        return;
    }
    const StampPreset& entry = stampLibrary_.entries[size_t(index)];
    button->setValue(QString::fromStdString(entry.fileName), QString::fromStdString(entry.displayName),
                     stampSwatch(entry));
}

// The texture counterpart of syncStampButton: the key is the library id, and an unresolved
// reference also blanks only the button.
void BrushPanel::syncTextureButton(LibraryPickerButton* button, const std::string& path) {
    if (!button)
        return;
    const TexturePreset* entry = textureForPath(path);
    if (!entry) {
        button->setValue(QString(), QString(), QImage());
        return;
    }
    button->setValue(QString::fromStdString(entry->id), QString::fromStdString(entry->name),
                     textureSwatch(*entry));
}

void BrushPanel::syncTextureButtons() {
    syncTextureButton(textureControls_.picker, textureId_);
    syncTextureButton(textureControls_.colourPicker, colourTextureId_);
}

// Null is accepted: both buttons go blank while the brush keeps its references, so they show again
// once a library that knows them is set.
void BrushPanel::setTextureLibrary(TextureLibrary* library) {
    textureLibrary_ = library;
    syncTextureButtons();
}

// Gives the file name only, without its folder, although stampPath_ holds a full path after a
// pick. It is empty when the brush has no stamp.
QString BrushPanel::currentStampPath() const {
    return QString::fromStdString(lastPathComponent(stampPath_));
}

// An empty name means no stamp: it clears both outputs and counts as success. On failure, whether
// the name is unknown or the file unreadable, neither output is touched, and the pick handlers
// rely on that to keep the previous shape.
bool BrushPanel::loadStampByFileName(const QString& fileName, bool textured,
                                     std::shared_ptr<StampTexture>& outTexture, std::string& outPath) {
    if (fileName.isEmpty()) {
        outTexture.reset();
        outPath.clear();
        return true;
    }
    const int32_t index = stampLibrary_.indexOfFile(fileName.toStdString());
    if (index < 0)
        return false;
    const std::string path = stampLibrary_.entries[size_t(index)].fullPath;
    // Loads into a new object rather than the current one, so a failed load cannot damage the
    // shape in use, and other holders of the old texture keep it unchanged.
    auto loaded = std::make_shared<StampTexture>();
    const bool ok = textured ? loaded->loadColourFromFile(path, stampLibrary_.folder)
                             : loaded->loadFromFile(path, stampLibrary_.folder);
    if (!ok)
        return false;
    outTexture = std::move(loaded);
    outPath = path;
    return true;
}

// Ignored while a preset is being applied, so filling the controls is not taken for a user's pick.
// The stamp is loaded straight into the brush's members, then the button and the tip combo follow,
// and the signals go out last.
void BrushPanel::onStampPicked(const QString& fileName) {
    if (applyingPreset_)
        return;
    // Tip row 3 needs the stamp loaded with its colours; the other rows use the plain load.
    const bool textured = tip_.tip && tip_.tip->currentIndex() == 3;
    if (!loadStampByFileName(fileName, textured, stamp_, stampPath_)) {
        QMessageBox::warning(this, QStringLiteral("Tip Shape"), kStampUnreadable);
        // The failed load left stampPath_ alone, so this puts the previous shape back on the
        // button.
        syncStampButton(tip_.stampButton, stampPath_);
        return;
    }
    syncStampButton(tip_.stampButton, stampPath_);
    // A shape only shows on the tips that stamp one; the drawn tips give way to Stamp.
    if (!stampPath_.empty() && tip_.tip && (tip_.tip->currentIndex() == 0 || tip_.tip->currentIndex() == 1)) {
        {
            // The combo moves to row 2 without emitting, so its change handler does not run; the
            // two updates below do what the new row needs. The inner block ends the silence before
            // they run.
            const QSignalBlocker block(tip_.tip);
            tip_.tip->setCurrentIndex(2);
        }
        updateFalloffRow();
        updateTipShapeControls();
    }
    emit currentStampChanged();
    emit settingsChanged();
}

// Works like onStampPicked for the second tip, but always uses the plain load and emits no
// currentStampChanged.
void BrushPanel::onDualStampPicked(const QString& fileName) {
    if (applyingPreset_)
        return;
    if (!loadStampByFileName(fileName, false, dualStamp_, dualStampPath_)) {
        QMessageBox::warning(this, QStringLiteral("Second Tip"), kStampUnreadable);
        syncStampButton(dual_.picker, dualStampPath_);
        return;
    }
    syncStampButton(dual_.picker, dualStampPath_);
    // Picking a shape switches the second tip to type 1, the way a main pick leaves the drawn
    // tips. Clearing the shape leaves the type alone, and nothing is written when it is already 1.
    if (brushpage::DualValues dual = dualValues(); !dualStampPath_.empty() && dual.tipType != 1) {
        dual.tipType = 1;
        writeDualValues(dual);
    }
    updateDualControlsEnabled();
    emit settingsChanged();
}

// Gives the brush its pattern texture: the asset to paint with and the path that is kept as its
// reference. The path must have the library id as its stem, or the button cannot resolve it and
// goes blank.
void BrushPanel::setBrushTexture(std::shared_ptr<TextureAsset> asset, const std::string& path) {
    texture_ = std::move(asset);
    textureId_ = path;
    // The carry restarts at zero with each texture set here; onColourTexturePicked leaves it
    // alone.
    textureCarry_ = {0.0f, 0.0f};
    syncTextureButton(textureControls_.picker, textureId_);
    // The switch is set silently and its reaction run by hand, so a pick leaves as one edit.
    if (!applyingPreset_) {
        // All values are read, one is changed and all are written back, so the other texture
        // settings survive. While a preset is applied this is skipped, which leaves the on switch
        // as it was.
        brushpage::TextureValues values = textureValues();
        values.on = true;
        writeTextureValues(values);
        updateTextureControlsEnabled();
    }
    emit settingsChanged();
}

// An empty key clears the texture and its reference but does not touch the on switch; a missing
// library is handled the same way. A real pick ends in setBrushTexture, which emits the change.
void BrushPanel::onTexturePicked(const QString& uuid) {
    if (uuid.isEmpty() || !textureLibrary_) {
        texture_.reset();
        textureId_.clear();
        syncTextureButton(textureControls_.picker, textureId_);
        emit settingsChanged();
        return;
    }
    const std::string id = uuid.toStdString();
    // Loading comes before the lookup because an entry can be listed without its pixels.
    textureLibrary_->ensureLoadedById(id);
    const TexturePreset* entry = textureLibrary_->find(id);
    // A texture that is unknown or has no pixels after loading is dropped without a signal, so the
    // brush keeps its current one.
    if (!entry || !entry->asset || !entry->asset->hasPixels())
        return;
    setBrushTexture(entry->asset, textureLibrary_->pathFor(*entry));
}

// Follows the same steps as onTexturePicked but stores into the colour role itself instead of
// going through setBrushTexture, which would replace the pattern.
void BrushPanel::onColourTexturePicked(const QString& uuid) {
    if (uuid.isEmpty() || !textureLibrary_) {
        colourTexture_.reset();
        colourTextureId_.clear();
        syncTextureButton(textureControls_.colourPicker, colourTextureId_);
        emit settingsChanged();
        return;
    }
    const std::string id = uuid.toStdString();
    textureLibrary_->ensureLoadedById(id);
    const TexturePreset* entry = textureLibrary_->find(id);
    if (!entry || !entry->asset || !entry->asset->hasPixels())
        return;
    // The pattern's anchor belongs to the pattern role: a colour pick keeps it.
    colourTexture_ = entry->asset;
    colourTextureId_ = textureLibrary_->pathFor(*entry);
    syncTextureButton(textureControls_.colourPicker, colourTextureId_);
    if (!applyingPreset_) {
        // A colour texture needs two switches, the texture itself and colourise, so both are set
        // in one write and a single signal follows.
        brushpage::TextureValues values = textureValues();
        values.on = true;
        values.colourise = true;
        writeTextureValues(values);
        updateTextureControlsEnabled();
    }
    emit settingsChanged();
}

// Builds the popup's records from the whole stamp library, keyed by file name because
// loadStampByFileName looks stamps up that way. A current path that does not resolve gives an
// empty key.
void BrushPanel::openStampPicker(LibraryPickerButton* button, const QString& title,
                                 const std::string& currentPath, PickCallback callback) {
    // Has to come before the records, so that their swatches are made from entries whose missing
    // thumbnails have been attempted.
    ensureStampThumbnails();
    std::vector<ThumbRecord> items;
    items.reserve(stampLibrary_.entries.size());
    for (const StampPreset& e : stampLibrary_.entries)
        items.push_back(ThumbRecord{QString::fromStdString(e.fileName), QString::fromStdString(e.displayName),
                                    stampSwatch(e)});
    const int32_t current = stampLibrary_.indexOfFile(lastPathComponent(currentPath));
    const QString currentKey =
        current >= 0 ? QString::fromStdString(stampLibrary_.entries[size_t(current)].fileName) : QString();
    showLibraryPicker(button, title, std::move(items), stampLibrary_.groups, currentKey, std::move(callback));
}

// Records are keyed by library id, the form both texture pick handlers expect. Without a library
// the popup still opens, with no items and no groups.
void BrushPanel::openTexturePicker(LibraryPickerButton* button, const QString& title,
                                   const std::string& currentRef, PickCallback callback) {
    std::vector<ThumbRecord> items;
    AssetGroupList groups;
    if (textureLibrary_) {
        items.reserve(textureLibrary_->entries.size());
        for (const TexturePreset& e : textureLibrary_->entries)
            items.push_back(
                ThumbRecord{QString::fromStdString(e.id), QString::fromStdString(e.name), textureSwatch(e)});
        groups = textureLibrary_->groups;
    }
    const TexturePreset* current = textureForPath(currentRef);
    const QString currentKey = current ? QString::fromStdString(current->id) : QString();
    showLibraryPicker(button, title, std::move(items), groups, currentKey, std::move(callback));
}

// One popup, created on first use and owned by the panel, serves all four choosers. Its pick
// connection is therefore replaced before each opening; otherwise a pick for the second tip would
// also reach the button that was opened before.
void BrushPanel::showLibraryPicker(LibraryPickerButton* button, const QString& title,
                                   std::vector<ThumbRecord> items, const AssetGroupList& groups,
                                   const QString& currentKey, PickCallback callback) {
    if (!picker_)
        picker_ = new LibraryPickerPopup(this);
    // Each opening hands the pick to its own button's callback alone.
    disconnect(picker_, &LibraryPickerPopup::picked, this, nullptr);
    // The callback moves into the connection and lives there until the next opening disconnects
    // it, so a pick may arrive after this method has returned.
    connect(picker_, &LibraryPickerPopup::picked, this,
            [callback = std::move(callback)](const QString& key) { callback(key); });
    // The popup opens just under the button's left edge: for a button 30 px high, bottomLeft is at
    // y 29, so the popup's position is y 31. Without a button it opens at the cursor.
    const QPoint pos =
        button ? button->mapToGlobal(button->rect().bottomLeft() + QPoint(0, 2)) : QCursor::pos();
    picker_->openAt(title, std::move(items), groups, currentKey, true, pos);
}

// Fills in missing stamp thumbnails on the first opening of a stamp picker, and again only after
// refreshStamps clears the flag.
void BrushPanel::ensureStampThumbnails() {
    if (stampThumbnailsChecked_)
        return;
    // Set before the work, so a stamp whose thumbnail cannot be made is not tried again at every
    // opening.
    stampThumbnailsChecked_ = true;
    bool made = false;
    for (size_t i = 0; i < stampLibrary_.entries.size(); ++i) {
        // A thumbnail counts as present only at its exact byte size; an empty or partial one is
        // made again.
        if (stampLibrary_.entries[i].thumbnail.size() == StampLibrary::kThumbnailBytes)
            continue;
        stampLibrary_.ensureThumbnail(int32_t(i));
        // The size is checked again because making a thumbnail may fail; the buttons are redrawn
        // only if at least one was made.
        made = made || stampLibrary_.entries[i].thumbnail.size() == StampLibrary::kThumbnailBytes;
    }
    if (made)
        refreshStampList();
}

// Updates just the two chooser buttons; the popup's records are built anew at each opening and
// need no refresh.
void BrushPanel::refreshStampList() {
    syncStampButton(tip_.stampButton, stampPath_);
    syncStampButton(dual_.picker, dualStampPath_);
}

void BrushPanel::refreshStamps() {
    // The usage count rescans the folder first.
    stampLibrary_.refreshUsage(library_.presets);
    // The rescan may have changed the entries, so the next opening has to look for missing
    // thumbnails again.
    stampThumbnailsChecked_ = false;
    refreshStampList();
}

} // namespace vesk
