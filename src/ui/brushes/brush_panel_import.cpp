// Brushes in and out of the library: the Import button (brush packs, ".abr" sets and
// images), the second tip from an image, a group exported as a pack, the starter pack that
// ships beside the program, and the refresh every import ends with.
#include "ui/brushes/brush_panel.h"

#include "settings/app_settings.h"
#include "brush/texture_library.h"
#include "document/document_stats.h"
#include "library/image_import.h"
#include "library/pack_io.h"
#include "ui/library/library_picker_button.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDebug>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

#include <utility>

namespace vesk {

// The texture buttons are synced only on request. importVpackFile passes false and syncs them
// itself when the pack really brought textures.
void BrushPanel::reloadStampsAndSyncButtons(bool textures) {
    // An import may have put tip shapes in the folder that the library has not seen yet, and
    // their thumbnails are due when a picker next opens.
    refreshStamps();
    if (textures)
        syncTextureButtons();
}

// Files a pack's textures and tip shapes under a group of the same name in their own libraries. An
// empty name files nothing, and each kind is skipped when its list is empty; textures also need a
// texture library.
void BrushPanel::filePackAssetsIntoGroups(const QString& groupName,
                                          const std::vector<std::string>& textureIds,
                                          const std::vector<std::string>& stampFiles) {
    if (groupName.isEmpty())
        return;
    const std::string name = groupName.toStdString();
    if (textureLibrary_ && !textureIds.empty()) {
        AssetGroupList& groups = textureLibrary_->groups;
        // The group list is first reconciled with the ids the library holds now, so that the
        // assignment works on a current list. Saving comes last, when both changes are in.
        groups.reconcile(textureLibrary_->assetIds());
        groups.assignToGroup(groups.groupIdForName(name), textureIds);
        textureLibrary_->saveGroups();
    }
    if (!stampFiles.empty()) {
        // The pack's files were written behind the library's back: it must know them before
        // it can group them.
        stampLibrary_.refreshUsage(library_.presets);
        stampLibrary_.groupPackAssets(name, stampFiles);
    }
}

namespace {

// The dialog's accept and Cancel buttons at the right of a row.
QHBoxLayout* acceptCancelRow(QDialog& dialog, const QString& acceptText) {
    // The row has no parent until the caller adds it to a layout, which then owns it. The buttons
    // belong to the dialog from the start. They end it through accept and reject, which is what
    // the callers' test of exec() relies on.
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* acceptButton = new QPushButton(acceptText, &dialog);
    auto* cancelButton = new QPushButton(QStringLiteral("Cancel"), &dialog);
    buttons->addWidget(acceptButton);
    buttons->addWidget(cancelButton);
    QObject::connect(acceptButton, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(cancelButton, &QPushButton::clicked, &dialog, &QDialog::reject);
    return buttons;
}

const QString kImageFilter = QStringLiteral("Images (*.png *.jpg *.jpeg *.bmp *.tga)");

// The length is passed along, so the text need not end at a zero byte.
QString fromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The group an import files its brushes and assets under.
QString packGroupName(const PackInfo& info) {
    // The import dialog announces this name and the pack's textures and tip shapes are filed under
    // it, so both must come from here. An untitled pack gives "Imported Pack".
    return info.title.empty() ? QStringLiteral("Imported Pack") : fromUtf8(info.title);
}

// A preset's tile in the pack dialog: its stored colour thumbnail, else its grey one, else a
// dark square.
QIcon packPresetIcon(const BrushPreset& preset) {
    const int side = BrushPreset::kThumbnailSide;
    QImage image;
    // QImage reads rows straight from the pointer it is given, so the buffer's size is checked
    // before it is wrapped: four bytes per pixel for colour, one for grey. The wrapped image does
    // not own those bytes; copy() gives the icon pixels that outlive the preset.
    if (preset.textureThumbnail.size() >= BrushPreset::kTextureThumbnailBytes)
        image = QImage(preset.textureThumbnail.data(), side, side, side * 4, QImage::Format_RGBA8888).copy();
    else if (preset.tipThumbnail.size() >= BrushPreset::kTipThumbnailBytes)
        image = QImage(preset.tipThumbnail.data(), side, side, side, QImage::Format_Grayscale8).copy();
    // Reached with a null image when both thumbnails are missing or too short, so a preset without
    // a picture still gets a tile of the right size.
    if (image.isNull()) {
        image = QImage(side, side, QImage::Format_RGB32);
        image.fill(QColor(50, 50, 50));
    }
    return QIcon(QPixmap::fromImage(image));
}

QLabel* wrappedLabel(const QString& text, const QString& style, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    if (!style.isEmpty())
        label->setStyleSheet(style);
    return label;
}

// Runs its function when the scope ends, however it ends.
template <typename F> class ScopeExit {
public:
    explicit ScopeExit(F f) : f_(std::move(f)) {}
    ~ScopeExit() { f_(); }
    // Not copyable, because each copy would run the function again when it was destroyed.
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

private:
    F f_;
};

} // namespace

// Chooses the path by file ending. Packs and brush sets go to their own importers, and everything
// else goes through the dialog below, which asks for a name and the kind of brush. A finished
// image import ends with the new brush selected.
void BrushPanel::onImportStamp() {
    const QString path = QFileDialog::getOpenFileName(
        this, QStringLiteral("Import Brush"), QString(),
        QStringLiteral("Brushes (*.vpack *.abr *.png *.jpg *.jpeg *.bmp *.tga);;Vesk Paint brush packs "
                       "(*.vpack);;Brush sets (*.abr);;Images (*.png *.jpg *.jpeg *.bmp *.tga)"));
    if (path.isEmpty())
        return;
    const QFileInfo file(path);
    // suffix() is the text after the last dot and is compared without regard to case, so
    // "INK.VPACK" and "my.set.vpack" both count as packs.
    if (file.suffix().compare(QStringLiteral("vpack"), Qt::CaseInsensitive) == 0) {
        importVpackFile(path);
        return;
    }
    if (file.suffix().compare(QStringLiteral("abr"), Qt::CaseInsensitive) == 0) {
        importAbrFile(path);
        return;
    }

    // Anything else is offered as an image; a file that is none fails at the reading below.
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Import Brush Stamp"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(QStringLiteral("Name:"), &dialog));
    // The suggested name ends at the first dot of the file name: "ink.wet.png" offers "ink".
    auto* nameEdit = new QLineEdit(file.baseName(), &dialog);
    nameRow->addWidget(nameEdit);
    layout->addLayout(nameRow);
    auto* textured = new QCheckBox(QStringLiteral("Import as Textured brush"), &dialog);
    textured->setToolTip(QStringLiteral("Textured brushes carry luminosity data that modulates\nyour paint "
                                        "colour's brightness.\n\nRegular stamps use the image only as an "
                                        "opacity mask."));
    layout->addWidget(textured);
    layout->addLayout(acceptCancelRow(dialog, QStringLiteral("Import")));
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString name = nameEdit->text().trimmed();
    // A name of nothing but spaces ends the import just as Cancel does, before anything has been
    // added to the library.
    if (name.isEmpty())
        return;

    const int32_t index = ImageImport::importStampImage(library_, path.toStdString(), name.toStdString(),
                                                        textured->isChecked());
    // A negative index reports failure. The upper bound is tested as well, because the index is
    // used as a subscript right after this.
    if (index < 0 || size_t(index) >= library_.presets.size()) {
        QMessageBox::warning(this, QStringLiteral("Import Failed"),
                             QStringLiteral("Could not load the image file."));
        return;
    }
    // The first import produced the brush preset; this one gives the preset's stamp file to the
    // tip-shape library under the name the user typed. It comes before refreshStamps so that the
    // refresh already covers it.
    ImageImport::importImageFile(stampLibrary_, library_.presets[size_t(index)].stampName,
                                 name.toStdString());
    refreshStamps();
    // The tile is added before the counts are updated and before the brush is selected, which
    // happens as if the tile had been clicked without a modifier key.
    addPresetTile(index);
    updateGroupCounts();
    onPresetClicked(index, Qt::NoModifier);
}

// Copies an image into the tip-shape library and then makes it the second tip, as though it had
// been chosen in the picker. No brush preset is created.
void BrushPanel::onLoadSecondTip() {
    const QString path =
        QFileDialog::getOpenFileName(this, QStringLiteral("Add Second Tip Shape"), QString(), kImageFilter);
    if (path.isEmpty())
        return;
    const int32_t index =
        ImageImport::importImage(stampLibrary_, path.toStdString(), QFileInfo(path).baseName().toStdString());
    // Both ends of the index are checked before it is used on the entries; a failed copy leaves
    // the current second tip as it was.
    if (index < 0 || size_t(index) >= stampLibrary_.entries.size()) {
        QMessageBox::warning(this, QStringLiteral("Add Second Tip Shape"),
                             QStringLiteral("Couldn't copy that image into the brush folder."));
        return;
    }
    // The recount sorts the entries, so the new tip is held by its file name.
    const QString fileName = QString::fromStdString(stampLibrary_.entries[size_t(index)].fileName);
    stampLibrary_.refreshUsage(library_.presets);
    // The picker draws its swatch from the thumbnail, which the library makes for its other
    // tips when it loads.
    stampLibrary_.ensureThumbnail(stampLibrary_.indexOfFile(fileName.toStdString()));
    // Both pickers are synced with their present paths after the recount, and only then is the new
    // tip picked, so the pick is the last change to the second tip.
    syncStampButton(tip_.stampButton, stampPath_);
    syncStampButton(dual_.picker, dualStampPath_);
    onDualStampPicked(fileName);
}

// Reads the pack once, shows what is in it, and installs those same contents only if the user
// accepts. Unreadable packs and packs without usable brushes end with a message before the dialog
// is built.
void BrushPanel::importVpackFile(const QString& path) {
    const PackContents contents = PackIO::importPack(path);
    if (!contents.ok) {
        QMessageBox::warning(this, QStringLiteral("Import Failed"), fromUtf8(contents.error));
        return;
    }
    if (contents.brushes.empty()) {
        QMessageBox::information(
            this, QStringLiteral("Nothing to Import"),
            contents.skipped == 0 ? QStringLiteral("This pack contains no brushes.")
                                  : QStringLiteral("This pack's brushes were written by a newer version of "
                                                   "Vesk Paint - please update to import them."));
        return;
    }
    // From here the tip-shape library is brought up to date on every way out.
    const ScopeExit refresh([this] { reloadStampsAndSyncButtons(false); });

    const PackInfo& info = contents.info;
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Import Brush Pack"));
    dialog.resize(460, 480);
    auto* layout = new QVBoxLayout(&dialog);
    auto* title =
        new QLabel(info.title.empty() ? QStringLiteral("(untitled pack)") : fromUtf8(info.title), &dialog);
    QFont titleFont = title->font();
    titleFont.setWeight(QFont::Bold);
    // A style may size its font in pixels, which leaves no point size to add to.
    if (titleFont.pointSizeF() > 0)
        titleFont.setPointSizeF(titleFont.pointSizeF() + 2.0);
    else if (titleFont.pixelSize() > 0)
        titleFont.setPixelSize(titleFont.pixelSize() + 3);
    title->setFont(titleFont);
    layout->addWidget(title);
    if (!info.author.empty())
        layout->addWidget(new QLabel(QStringLiteral("by ") + fromUtf8(info.author), &dialog));
    if (!info.description.empty())
        layout->addWidget(
            wrappedLabel(fromUtf8(info.description), QStringLiteral("color: #aaaaaa;"), &dialog));

    int textures = 0;
    for (const auto& [name, bytes] : contents.blobs)
        if (name.size() >= 5 && name.compare(name.size() - 5, 5, ".vtex") == 0)
            ++textures;
    QString summary = QStringLiteral("%1 brush(es)").arg(contents.brushes.size());
    if (textures > 0)
        summary += QStringLiteral(", %1 texture(s)").arg(textures);
    if (contents.skipped > 0)
        summary += QStringLiteral("  -  %1 brush(es) need a newer Vesk Paint and will be skipped")
                       .arg(contents.skipped);
    layout->addWidget(wrappedLabel(summary, QStringLiteral("color: #999999;"), &dialog));

    auto* list = new QListWidget(&dialog);
    list->setViewMode(QListView::IconMode);
    list->setMovement(QListView::Static);
    list->setResizeMode(QListView::Adjust);
    list->setIconSize(QSize(56, 56));
    list->setGridSize(QSize(72, 92));
    list->setWordWrap(true);
    for (const BrushPreset& preset : contents.brushes) {
        // Passing the list as parent adds the item to it and makes the list its owner.
        auto* item = new QListWidgetItem(packPresetIcon(preset), fromUtf8(preset.name), list);
        item->setToolTip(fromUtf8(preset.name));
    }
    // The stretch factor gives the spare height of the dialog to the list and not to the labels.
    layout->addWidget(list, 1);

    const QString groupName = packGroupName(info);
    layout->addWidget(wrappedLabel(QStringLiteral("Imports into a new group named '%1'. Brushes you already "
                                                  "have are imported again as copies.")
                                       .arg(groupName),
                                   QStringLiteral("color: #999999;"), &dialog));
    layout->addLayout(acceptCancelRow(dialog, QStringLiteral("Import")));
    // Cancelling installs nothing, though the refresh set up above still runs as the method
    // returns.
    if (dialog.exec() != QDialog::Accepted)
        return;

    const PackInstallResult result =
        PackIO::installPack(library_, textureLibrary_, contents, false, {}, nullptr);
    if (!result.ok) {
        QMessageBox::warning(this, QStringLiteral("Import Failed"), fromUtf8(result.error));
        return;
    }
    if (result.brushesInstalled > 0)
        StatsStore::instance().brushesImported += uint64_t(result.brushesInstalled);
    // A successful install may still bring no brushes. That is reported, but the method goes on,
    // because textures or tip shapes may have arrived and are handled after this branch.
    if (result.brushesInstalled < 1) {
        QMessageBox::information(this, QStringLiteral("Nothing Imported"),
                                 QStringLiteral("No brushes could be imported from this pack."));
    } else {
        // The pack's group is taken to be the last in the library, so with four groups the section
        // goes in at index 3. It is inserted before the tiles are added, since they belong in it.
        if (!result.groupId.empty() && !library_.groups.empty())
            insertGroupSection(int(library_.groups.size()) - 1);
        // Remembers the first usable index so that one brush is selected at the end. Indexes
        // outside the preset list are passed over and get no tile.
        int first = -1;
        for (int32_t index : result.installedPresets) {
            if (index < 0 || size_t(index) >= library_.presets.size())
                continue;
            addPresetTile(index);
            if (first < 0)
                first = index;
        }
        updateGroupCounts();
        if (first >= 0)
            onPresetClicked(first, Qt::NoModifier);
    }
    // Runs whether or not brushes were installed. The refresh of the tip shapes follows when the
    // method ends, so it already sees this grouping.
    filePackAssetsIntoGroups(groupName, result.textureUuids, result.stampFiles);
    if (result.texturesInstalled > 0) {
        syncTextureButtons();
        emit texturesImported();
    }
}

// The id is taken by value, so it stays valid through the dialogs below whatever happens to the
// caller's string. An unknown group ends the export without a message.
void BrushPanel::onExportGroupPack(std::string groupId) {
    const int32_t groupIndex = library_.indexOfGroup(groupId);
    if (groupIndex < 0)
        return;
    const QString groupName = fromUtf8(library_.groups[size_t(groupIndex)].name);
    // These counts serve the messages and the early exit when there is nothing to export. The
    // export itself is given only the group id, not a list built here.
    int exportable = 0;
    int builtIn = 0;
    for (const BrushPreset& preset : library_.presets) {
        if (preset.groupId != groupId)
            continue;
        if (isBuiltInPresetId(preset.id))
            ++builtIn;
        else
            ++exportable;
    }
    if (exportable == 0) {
        QMessageBox::information(this, QStringLiteral("Nothing to Export"),
                                 QStringLiteral("This group has no exportable brushes (built-in brushes are "
                                                "skipped)."));
        return;
    }

    QSettings& store = AppSettings::instance().settings;
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Export Group as Pack"));
    auto* form = new QFormLayout(&dialog);
    auto* titleEdit = new QLineEdit(groupName, &dialog);
    form->addRow(QStringLiteral("Pack title:"), titleEdit);
    auto* authorEdit = new QLineEdit(store.value(QStringLiteral("sharing/packAuthor")).toString(), &dialog);
    form->addRow(QStringLiteral("Author:"), authorEdit);
    auto* descriptionEdit = new QPlainTextEdit(&dialog);
    descriptionEdit->setPlaceholderText(QStringLiteral("Optional description"));
    descriptionEdit->setMaximumHeight(64);
    form->addRow(QStringLiteral("Description:"), descriptionEdit);
    QString count = QStringLiteral("%1 brush(es) will be exported").arg(exportable);
    if (builtIn > 0)
        count += QStringLiteral(" (%1 built-in skipped)").arg(builtIn);
    auto* countLabel = new QLabel(count, &dialog);
    countLabel->setStyleSheet(QStringLiteral("color: #999999;"));
    form->addRow(countLabel);
    form->addRow(acceptCancelRow(dialog, QStringLiteral("Export...")));
    if (dialog.exec() != QDialog::Accepted)
        return;

    // A blank title falls back to the group's name, so neither the pack nor the suggested file
    // name is left without one.
    QString title = titleEdit->text().trimmed();
    if (title.isEmpty())
        title = groupName;
    const QString author = authorEdit->text().trimmed();
    // Remembered before the file is chosen, so a cancelled save keeps it too.
    store.setValue(QStringLiteral("sharing/packAuthor"), author);

    QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Export Brush Pack"),
                                                title + QStringLiteral(".vpack"),
                                                QStringLiteral("Vesk Paint brush pack (*.vpack)"));
    if (path.isEmpty())
        return;
    // Adds the ending only where it is missing, in any letter case: "inks" becomes "inks.vpack",
    // "inks.v2" becomes "inks.v2.vpack", and "inks.VPACK" stays as it is.
    if (!path.endsWith(QStringLiteral(".vpack"), Qt::CaseInsensitive))
        path += QStringLiteral(".vpack");

    PackInfo info;
    info.title = title.toStdString();
    info.author = author.toStdString();
    info.description = descriptionEdit->toPlainText().trimmed().toStdString();
    std::string error;
    // The error text is filled through the pointer and is read only when the export reports
    // failure.
    if (PackIO::exportBrushGroup(library_, groupId, info, path, &error))
        QMessageBox::information(this, QStringLiteral("Pack Exported"),
                                 QStringLiteral("Exported %1 brush(es) to:\n%2").arg(exportable).arg(path));
    else
        QMessageBox::warning(this, QStringLiteral("Export Failed"), fromUtf8(error));
}

void BrushPanel::installStarterPack() {
    // Looks beside the program file and not in the working directory, which depends on how the
    // program was started.
    installStarterPackFrom(QCoreApplication::applicationDirPath());
}

// Returns true only when an install has been carried out and recorded; a pack that is missing,
// unreadable or already installed gives false. Problems go to the log and not to message boxes, so
// the user is not interrupted.
bool BrushPanel::installStarterPackFrom(const QString& programFolder) {
    // Without the texture library the pack's textures would be passed over while the marker
    // still recorded the pack as installed, and they would never come.
    if (!textureLibrary_)
        return false;
    const QString path = programFolder + QStringLiteral("/assets/starter_brushes.vpack");
    if (!QFileInfo::exists(path)) {
        qWarning().noquote() << "starter pack: not found at" << path;
        return false;
    }
    PackInfo shipped;
    if (!PackIO::peekManifest(path, shipped)) {
        qWarning().noquote() << "starter pack: manifest unreadable at" << path
                             << "- no starter brushes will be installed";
        return false;
    }
    // Decided from the manifest alone, so a pack that is already installed is not imported again
    // just to find that out.
    if (!PackIO::starterPackNeedsInstall(library_, shipped)) {
        qDebug().noquote() << QStringLiteral("starter pack: already installed (pack %1 v%2)")
                                  .arg(fromUtf8(shipped.packId))
                                  .arg(shipped.packVersion);
        return false;
    }
    // Read before the install, because the marker is rewritten afterwards. The value is used
    // twice: as a hint to installPack and as the fallback group id for the new marker.
    const std::string hint = PackIO::readStarterPackMarker(library_);
    const PackContents contents = PackIO::importPack(path);
    if (!contents.ok) {
        qWarning().noquote() << "starter pack: could not read" << path << "-" << fromUtf8(contents.error);
        return false;
    }
    const PackInstallResult result =
        PackIO::installPack(library_, textureLibrary_, contents, true, hint, nullptr);
    // Leaving here keeps the old marker, so a failed install is not recorded as done.
    if (!result.ok)
        return false;
    // If the install names no group, the id from the previous marker is written back, so the link
    // to the earlier group is not lost.
    PackIO::writeStarterPackMarker(library_, contents.info, result.groupId.empty() ? hint : result.groupId);
    qDebug().noquote() << QStringLiteral("starter pack: %1 brushes, %2 textures imported")
                              .arg(result.brushesInstalled)
                              .arg(result.texturesInstalled);
    // Merged groups alone are reason enough to rebuild, since the layout can change without a
    // single new brush.
    if (result.brushesInstalled > 0 || result.groupsMerged > 0)
        rebuildPresetGrid();
    // The pack's tip shapes were written after the library scanned its folder; unseen, their
    // brushes would show no tip shape in the pickers.
    if (!result.stampFiles.empty())
        refreshStamps();
    // Buttons and listeners are told only if textures arrived, and the buttons are synced before
    // the signal goes out.
    if (result.texturesInstalled > 0) {
        syncTextureButtons();
        emit texturesImported();
    }
    return true;
}

} // namespace vesk
