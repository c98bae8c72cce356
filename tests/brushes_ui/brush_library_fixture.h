#pragma once

#include "library/brush_preset_library.h"
#include "ui/brushes/brush_panel.h"

#include <vector>

namespace vesk::test {

// Replaces the panel's library with these presets and groups, written to disk as the panel
// would write them, and rebuilds the grid.
inline void fillBrushLibrary(BrushPanel& panel, const std::vector<BrushPreset>& presets,
                             const std::vector<LibraryGroup>& groups = {}) {
    BrushPresetLibrary& lib = panel.library();
    for (int i = int(lib.presets.size()) - 1; i >= 0; --i)
        lib.removePreset(i);
    lib.groups = groups;
    lib.favourites.clear();
    for (const BrushPreset& preset : presets) {
        lib.presets.push_back(preset);
        lib.savePreset(preset);
    }
    lib.saveLayout();
    panel.rebuildPresetGrid();
}

} // namespace vesk::test
