#pragma once

#include "brush/library_group.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace vesk {

// Where one asset sits: its group (empty = ungrouped) and its position among the assets
// of that group, the ungrouped ones counting as one group.
struct AssetMembership {
    std::string groupId;
    int32_t order = 0;

    bool operator==(const AssetMembership&) const = default;
};

// The user groups of the stamp or the texture library and every asset's place in them.
// Keys are stamp file names or texture ids. Lives inside its library; the library loads
// and writes it. Main thread.
class AssetGroupList {
public:
    std::vector<LibraryGroup> groups; // display order
    std::unordered_map<std::string, AssetMembership> membership;
    bool sweptLoose = false; // the one-time sweep into "Imported earlier" has run

    // Appends a group ("Group" when the name is empty, cut to 1,024 bytes) and returns its
    // new id. Saves nothing.
    std::string createGroup(const std::string& name);
    int32_t indexOfGroup(const std::string& id) const;
    // Empty when the key is unknown or ungrouped.
    std::string groupOf(const std::string& key) const;
    // Moves the keys to the end of the group, in the order given.
    void assignToGroup(const std::string& groupId, const std::vector<std::string>& keys);
    // Brings the memberships in step with the library's current keys: new keys and keys
    // whose group is gone join the end of the ungrouped ones, in list order; memberships of
    // keys no longer listed are dropped.
    void reconcile(const std::vector<std::string>& keys);
};

} // namespace vesk
