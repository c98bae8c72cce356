#pragma once

#include "tools/lasso_paint_settings.h"

#include <QString>

#include <string>
#include <utility>
#include <vector>

namespace vesk {

struct LassoPresetGroup {
    std::string id;
    std::string name = "Group";
    bool collapsed = false;
};

// The user's lasso paint presets: one ".lassoset" file each in one folder, with "groups.txt"
// (folders), "order.txt" (display order) and "favourites.txt" beside them. Loaded once by its
// owner, then changed through these operations and by the owner's own edits, each followed by a
// save of the file it touches. Every file is written through a durable save: a failed write is
// logged and leaves the previous file whole, and memory keeps the change. Main thread only.
class LassoLibrary {
public:
    std::vector<LassoPaintPreset> presets;
    std::vector<LassoPresetGroup> groups;
    std::vector<std::string> favourites;
    QString folder;

    explicit LassoLibrary(QString folderPath = QString()) : folder(std::move(folderPath)) {}

    void load();
    int indexOfUuid(const std::string& uuid) const;
    int indexOfGroup(const std::string& id) const;
    QString presetFilePath(const std::string& uuid) const;

    bool savePresetFile(int index);
    bool saveGroups();
    bool saveOrder();
    bool saveFavourites();

    // Into the list at index clamped to 0 .. count; nothing is written.
    void insertPreset(int index, LassoPaintPreset preset);
    int addPreset(LassoPaintPreset preset, int index);
    // At the end, under a uuid of its own; written tells whether its file was written.
    int appendPreset(LassoPaintPreset preset, bool* written = nullptr);
    std::string createFolder(const std::string& name);
    void removeGroup(const std::string& id);
    void setPresetGroup(int index, const std::string& groupId);
    std::vector<std::pair<std::string, std::vector<int>>> groupedPresets() const;

    // The quick bars' favourite moves: by a number of places, or to just before another
    // favourite (to the end when that one is empty or gone). Both save the favourites.
    void moveFavourite(const std::string& uuid, int places);
    void dropFavourite(const std::string& uuid, const std::string& before);

private:
    bool writeText(const QString& name, const QByteArray& bytes);
    void readGroups();
    void reorderByOrderFile();
    void readFavourites();
    // The uuid a preset entering the library gets: its own when it is safe and not in use.
    std::string entryUuid(const std::string& uuid) const;
};

// Qt's writable application data location + "/lassopresets" ("./lassopresets" without one).
QString lassoPresetFolder();

} // namespace vesk
