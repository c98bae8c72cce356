// Brushes in and out of the library: the Import button (brush packs and images), the second
// tip from an image, a group exported as a pack, the starter pack that ships beside the
// program, and the refresh every import ends with.
#include "ui/brushes/brush_panel.h"

#include "brush/texture_library.h"
#include "ui/library/library_picker_button.h"

namespace vesk {

void BrushPanel::reloadStampsAndSyncButtons(bool textures) {
    // An import may have put tip shapes in the folder that the library has not seen yet, and
    // their thumbnails are due when a picker next opens.
    refreshStamps();
    if (textures)
        syncTextureButtons();
}

void BrushPanel::filePackAssetsIntoGroups(const QString& groupName,
                                          const std::vector<std::string>& textureIds,
                                          const std::vector<std::string>& stampFiles) {
    if (groupName.isEmpty())
        return;
    const std::string name = groupName.toStdString();
    if (textureLibrary_ && !textureIds.empty()) {
        AssetGroupList& groups = textureLibrary_->groups;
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

} // namespace vesk
