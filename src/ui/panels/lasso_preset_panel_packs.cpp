// The lasso preset panel's reach past its own library: presets imported from and exported to
// brush packs, and previews painted with the lasso paint renderer and the texture library.
#include "brush/texture_asset.h"
#include "brush/texture_library.h"
#include "library/pack_io.h"
#include "tools/lasso_paint_renderer.h"
#include "ui/panels/lasso_preset_panel.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>

namespace vesk {

namespace {

constexpr int kPreviewWidth = 208;
constexpr int kPreviewHeight = 124;
// Stamped on a preview when it is painted. It has to be raised when the renderer's output changes,
// or regeneratePreviews would take the old pictures for current.
constexpr int kPreviewVersion = 9;
const QString kPackFilter = QStringLiteral("Vesk Paint packs (*.vpack)");

// Presets that keep no colours of their own are shown in these, whatever the painter holds.
constexpr Colour kPreviewForeground{0.729f, 0.451f, 0.224f, 1.0f};
constexpr Colour kPreviewBackground{0.957f, 0.925f, 0.886f, 1.0f};

bool previewIsCurrent(const LassoPaintPreset& preset) {
    // A preview stamped 8 is painted again, while one stamped 9 or 10 is kept.
    return preset.hasPreview() && preset.previewVersion >= kPreviewVersion;
}

} // namespace

std::shared_ptr<TextureAsset> LassoPresetPanel::textureById(const std::string& id) const {
    if (!textureLibrary_ || id.empty())
        return nullptr;
    const int32_t index = textureLibrary_->indexOf(id);
    if (index < 0)
        return nullptr;
    // Has to come before the asset is handed out, because callers paint with its pixels.
    textureLibrary_->ensureLoaded(index);
    return textureLibrary_->entries[size_t(index)].asset;
}

// Changes the preset in memory; writing its file is left to the caller, as regeneratePreviews
// does.
void LassoPresetPanel::renderPresetPreview(LassoPaintPreset& preset) const {
    const LassoPaintSettings& s = preset.settings;
    const Colour foreground = preset.captureColours ? preset.foreground : kPreviewForeground;
    const Colour background = preset.captureColours ? preset.background : kPreviewBackground;
    // The shared pointers must live until renderLassoPaint returns, because LassoTextures gets
    // plain pointers taken from them. A texture that is not found is passed as null.
    const std::shared_ptr<TextureAsset> fill = textureById(s.textureUuid);
    std::shared_ptr<TextureAsset> mask;
    // Only the two mask choices of the texture alpha read the second texture.
    if ((s.textureAlpha == 3 || s.textureAlpha == 4) && !s.alphaTextureUuid.empty())
        mask = textureById(s.alphaTextureUuid);
    LassoTextures textures;
    textures.fill = fill.get();
    textures.alpha = mask.get();
    // Pixels, size and version are set together: previewImage reads the buffer by the stored size,
    // and the version tells regeneratePreviews that the work is done.
    preset.previewPixels =
        renderLassoPaint(s, textures, foreground, background, kPreviewWidth, kPreviewHeight);
    preset.previewWidth = kPreviewWidth;
    preset.previewHeight = kPreviewHeight;
    preset.previewVersion = kPreviewVersion;
}

// Saves preset by preset but rebuilds once at the end, so a long list is not remade for each
// picture. Presets with a current preview cost just the test.
void LassoPresetPanel::regeneratePreviews() {
    bool rendered = false;
    for (size_t i = 0; i < library_.presets.size(); ++i) {
        LassoPaintPreset& preset = library_.presets[i];
        if (previewIsCurrent(preset))
            continue;
        renderPresetPreview(preset);
        // The folder may not exist yet when a file is written; mkpath also succeeds when it is
        // already there.
        QDir().mkpath(library_.folder);
        library_.savePresetFile(int(i));
        rendered = true;
    }
    if (rendered)
        rebuild();
}

void LassoPresetPanel::importPacks() {
    // installPack takes the brush library by reference, so it is needed even though no brushes are
    // passed on. The texture library goes in as a pointer.
    if (!brushLibrary_) {
        QMessageBox::warning(
            this, QStringLiteral("Import Presets"),
            QStringLiteral("The brush library isn't available, so packs cannot be read just now."));
        return;
    }
    const QString title = QStringLiteral("Import Lasso Paint Presets");
    // A prompt that has been set answers in place of the dialog. An empty path is a cancel and
    // ends the import without a message.
    const QString path = openFilePrompt_ ? openFilePrompt_(this, title, QString(), kPackFilter)
                                         : QFileDialog::getOpenFileName(this, title, QString(), kPackFilter);
    if (path.isEmpty())
        return;
    PackContents contents = PackIO::importPack(path);
    if (!contents.ok) {
        QMessageBox::warning(this, QStringLiteral("Import Failed"), QString::fromStdString(contents.error));
        return;
    }
    // Counted now, because the brushes are cleared below while the closing message still needs
    // their number.
    const int brushes = int(contents.brushes.size());
    if (contents.lassoPresets.empty()) {
        QMessageBox::information(
            this, QStringLiteral("Nothing to Import"),
            brushes == 0
                ? QStringLiteral("That pack holds no Lasso Paint presets.")
                : QStringLiteral("That pack holds %1 brush(es) and no Lasso Paint presets.\n\nImport it "
                                 "from the Brushes panel instead!")
                      .arg(brushes));
        return;
    }
    // The brushes belong to the brush panel's own import; without them only the presets and the
    // textures they paint with are installed.
    contents.brushes.clear();
    // The pack's own list of brushes is emptied too, so that it agrees with the contents.
    contents.info.brushes.clear();
    // The loop header does not advance, since erase already returns the next element. Blobs whose
    // extension is not .vtex are dropped.
    for (auto it = contents.blobs.begin(); it != contents.blobs.end();)
        it = PackIO::blobExtension(it->first) == ".vtex" ? std::next(it) : contents.blobs.erase(it);
    const PackInstallResult result =
        PackIO::installPack(*brushLibrary_, textureLibrary_, contents, false, std::string(), &library_);
    if (!result.ok) {
        QMessageBox::warning(this, QStringLiteral("Import Failed"), QString::fromStdString(result.error));
        return;
    }
    // Runs before the final rebuild, so imported presets without a current preview have one when
    // the tiles are made.
    regeneratePreviews();
    currentIndex_ = -1;
    // Needed after regeneratePreviews as well: that rebuilds only if it painted something, and it
    // ran before the current preset was cleared. It also comes before the message, so the list
    // behind it is up to date.
    rebuild();
    // Three presets and two textures read "Imported 3 preset(s) and 2 texture(s)"; without
    // textures the second part is left out.
    QString text = QStringLiteral("Imported %1 preset(s)").arg(result.lassoInstalled);
    if (result.texturesInstalled > 0)
        text += QStringLiteral(" and %1 texture(s)").arg(result.texturesInstalled);
    if (brushes > 0)
        text += QStringLiteral(". The pack's %1 brush(es) are in the Brushes panel").arg(brushes);
    text += QLatin1Char('.');
    QMessageBox::information(this, QStringLiteral("Import Complete"), text);
}

void LassoPresetPanel::exportFolderAsPack(const QString& id) {
    const int folder = library_.indexOfGroup(id.toStdString());
    if (folder < 0)
        return;
    // Copied before the dialog opens, so the pack title and the message keep this name, while the
    // export itself finds the folder by its id.
    const QString name = QString::fromStdString(library_.groups[size_t(folder)].name);
    const QString title = QStringLiteral("Export Folder as Pack");
    // A folder called "Inks" suggests "Inks.vpack".
    const QString suggested = name + QStringLiteral(".vpack");
    const QString path = saveFilePrompt_ ? saveFilePrompt_(this, title, suggested, kPackFilter)
                                         : QFileDialog::getSaveFileName(this, title, suggested, kPackFilter);
    if (path.isEmpty())
        return;
    PackInfo info;
    info.title = name.toStdString();
    info.packVersion = 1;
    std::string error;
    if (PackIO::exportLassoFolder(library_, textureLibrary_, id.toStdString(), info, path, &error))
        QMessageBox::information(this, QStringLiteral("Export Complete"),
                                 QStringLiteral("Saved \"%1\" to:\n%2").arg(name, path));
    else
        QMessageBox::warning(this, QStringLiteral("Export Failed"), QString::fromStdString(error));
}

} // namespace vesk
