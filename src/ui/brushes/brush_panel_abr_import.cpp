// The ".abr" import road of the brush panel: read the set, let the painter choose in the
// inspector, convert the chosen brushes into presets (with their tip shapes and textures),
// optionally group them, and show and select them.
#include "brush/texture_library.h"
#include "document/document_stats.h"
#include "library/abr_import.h"
#include "library/abr_reader.h"
#include "ui/brushes/abr_inspector_dialog.h"
#include "ui/brushes/brush_panel.h"

#include <QLineEdit>
#include <QMessageBox>

#include <set>
#include <string>
#include <vector>

namespace vesk {

namespace {

// Runs the panel's stamp resync when the import leaves, whichever way it leaves.
class StampResyncOnExit {
public:
    explicit StampResyncOnExit(BrushPanel& panel) : panel_(panel) {}
    ~StampResyncOnExit() { panel_.reloadStampsAndSyncButtons(); }
    StampResyncOnExit(const StampResyncOnExit&) = delete;
    StampResyncOnExit& operator=(const StampResyncOnExit&) = delete;

private:
    BrushPanel& panel_;
};

} // namespace

void BrushPanel::importAbrFile(const QString& path) {
    const AbrBrushSet set = AbrReader::open(path.toStdString());
    if (!set.ok) {
        QMessageBox::warning(this, QStringLiteral("Import Failed"),
                             set.error.empty() ? QStringLiteral("Could not parse the .abr file.")
                                               : QString::fromStdString(set.error));
        return;
    }
    if (set.brushes.empty()) {
        QMessageBox::information(this, QStringLiteral("Nothing to Import"),
                                 QStringLiteral("This .abr file didn't contain any brushes we could read."));
        return;
    }

    AbrInspectorDialog dialog(set, path, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const std::vector<int32_t> checked = dialog.checkedIndices();
    const QString groupName = dialog.groupEdit()->text().trimmed();

    // Declared after the dialog, so it runs before the dialog goes: the conversions may have
    // written tip shapes into the folder even when no preset came of them.
    const StampResyncOnExit resync(*this);

    std::set<std::string> texturesBefore;
    if (textureLibrary_)
        for (const TexturePreset& entry : textureLibrary_->entries)
            texturesBefore.insert(entry.id);
    std::set<std::string> stampsBefore;
    for (const StampPreset& entry : stampLibrary_.entries)
        stampsBefore.insert(entry.fileName);

    std::vector<int32_t> newPresets;
    for (const int32_t index : checked) {
        if (index < 0 || size_t(index) >= set.brushes.size())
            continue;
        const int32_t made =
            importAbrBrushes(library_, set.brushes[size_t(index)], std::string(), &set, textureLibrary_);
        if (made >= 0)
            newPresets.push_back(made);
    }
    const int32_t firstNew = newPresets.empty() ? -1 : newPresets.front();

    std::vector<std::string> newTextures;
    if (textureLibrary_)
        for (const TexturePreset& entry : textureLibrary_->entries)
            if (!texturesBefore.count(entry.id))
                newTextures.push_back(entry.id);
    stampLibrary_.refreshUsage(library_.presets);
    std::vector<std::string> newStamps;
    for (const StampPreset& entry : stampLibrary_.entries)
        if (!stampsBefore.count(entry.fileName))
            newStamps.push_back(entry.fileName);

    filePackAssetsIntoGroups(groupName, newTextures, newStamps);
    if (!newPresets.empty())
        StatsStore::instance().brushesImported += newPresets.size();

    if (newPresets.empty()) {
        QMessageBox::warning(this, QStringLiteral("Import Failed"),
                             QStringLiteral("None of the selected brushes could be imported."));
        return;
    }

    if (!groupName.isEmpty()) {
        // Always a new group, even beside one of the same name: a second import of a set
        // stays apart from the first.
        const std::string groupId = library_.createGroup(groupName.toStdString());
        int32_t order = 0;
        for (const int32_t index : newPresets) {
            if (index < 0 || size_t(index) >= library_.presets.size())
                continue;
            BrushPreset& preset = library_.presets[size_t(index)];
            preset.groupId = groupId;
            preset.order = order++;
        }
        library_.saveLayout();
        insertGroupSection(int(library_.groups.size()) - 1);
    }

    for (const int32_t index : newPresets)
        addPresetTile(index);
    updateGroupCounts();
    onPresetClicked(firstNew, Qt::NoModifier);
}

} // namespace vesk
