#pragma once

#include "brush/brush_preset.h"
#include "brush/library_group.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vesk {

// Every brush the painter can pick: the built-ins, then one ".brush" file per user preset in
// the library folder, and "brush_layout.dat" beside them with the groups, each preset's group,
// order and highlight, the brush type of built-ins and the favourites. Each editing operation
// writes what it changed at once (the preset's file, the layout), so the folder always
// reflects the library; nothing here reports an error to the painter. Presets are held by
// value, and a preset's id names its file, so only ids isValidPresetId accepts ever reach the
// file system. Main thread only.
class BrushPresetLibrary {
public:
    // The folder is "brushes" in the application data folder (in the current directory when
    // the system names none). Nothing is read until load().
    BrushPresetLibrary();
    explicit BrushPresetLibrary(std::filesystem::path libraryFolder);

    static std::filesystem::path defaultFolder();

    std::vector<BrushPreset> presets;    // built-ins first, then files in name order, then added
    std::vector<LibraryGroup> groups;    // display order
    std::vector<std::string> favourites; // preset ids, each once and each naming a preset
    std::filesystem::path folder;
    bool loaded = false;

    // Creates the folder, reads the presets and the layout; once only.
    void load();
    // Creates the folder and its parents; false with the system's reason otherwise.
    bool ensureFolder(std::string* error = nullptr) const;
    // The built-ins, then every readable ".brush" file of the folder (paths made absolute).
    void scanFolder();
    // Applies "brush_layout.dat": groups, placement, built-ins' brush types, favourites.
    void loadLayout();
    // Writes "brush_layout.dat" durably; false (the old file untouched) when it could not.
    bool saveLayout() const;

    // A stored asset path made absolute against the folder; absolute paths stay.
    void resolveAssetPath(std::string& path) const;
    // A path inside the folder made relative to it; anything else stays as it is.
    void relativeToFolder(std::string& path) const;

    // Appends a group ("Group" when name is empty) and saves the layout; returns its id.
    std::string createGroup(const std::string& name);
    // Appends a copy at the end of the ungrouped presets, writes its file and the layout.
    void addPreset(const BrushPreset& preset);
    int32_t indexOfGroup(const std::string& id) const;
    // Linear, exact bytes: the first preset with the id, -1 when none has it.
    int32_t indexOfUuid(const std::string& id) const;
    BrushPreset* findByUuid(const std::string& id);
    const BrushPreset* findByUuid(const std::string& id) const;

    // Writes the preset's file durably, asset paths made folder-relative. Built-ins are never
    // written (true, nothing done); an id that could not safely name a file is refused
    // (false), as is a write that failed, which leaves the previous file byte for byte.
    bool savePreset(const BrushPreset& preset) const;
    // The start-up pass: every stamp or textured preset that has never been drawn loads its
    // assets, gets its thumbnails, has its file rewritten and frees the pixels again.
    void repairPresetStamps();
    std::filesystem::path presetFilePath(const std::string& id) const;
    std::filesystem::path layoutFilePath() const;

    // The editing operations. Invalid indices and unknown ids do nothing.
    void moveGroup(int32_t from, int32_t to);
    void movePreset(const std::string& presetId, const std::string& groupId, const std::string& beforeId);
    void renumberGroup(const std::string& groupId); // orders 0, 1, 2 ... in order; no save
    void removeGroup(const std::string& groupId);   // its presets join the ungrouped ones
    void removePreset(int32_t index);               // built-ins are kept
    void savePresetAt(int32_t index);
    void updatePreset(int32_t index, const BrushPreset& preset);
    void setPresetHighlight(const std::string& presetId, uint32_t rgb);
    void setFavourite(const std::string& presetId, bool on);
    bool isFavourite(const std::string& presetId) const;

private:
    // 1 + the highest order among the ungrouped presets; 0 when there are none.
    int32_t nextUngroupedOrder() const;
};

// The four presets the program defines, each with its thumbnails drawn; built once on first
// use and shared afterwards.
const std::vector<BrushPreset>& builtInBrushPresets();

bool isBuiltInPresetId(const std::string& id);

// What the brush panel keeps to bring a deleted preset back: the preset, whether it was a
// favourite, and the favourite that followed it (empty when it was last or not one).
struct BrushLibraryEntry {
    BrushPreset preset;
    bool wasFavourite = false;
    std::string nextFavouriteId;

    static BrushLibraryEntry fromLibrary(const BrushPresetLibrary& library, int32_t index);
};

} // namespace vesk
