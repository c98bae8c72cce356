#pragma once

#include "brush/library_group.h"

#include <QIODevice>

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

    // The group file ("VGRP"), written durably: false, with the previous file whole, when
    // it could not be written.
    bool save(const std::string& path) const;
    // Replaces the list with the file's. A missing or foreign file answers false and leaves
    // the list as it was; a damaged one (an over-long or cut text) empties it and answers
    // false. Orders come back dense.
    bool load(const std::string& path);
    // The same from an open device (the file reader, and the fuzz target).
    bool read(QIODevice& device);
    QByteArray serialise() const;

    void clear();
    // Orders 0, 1, 2 ... within every group (the ungrouped set too), equal orders by key.
    void normaliseOrders();
    // Forgets the item; the others keep their orders (a gap is left).
    void removeItem(const std::string& key);
    // The first group with exactly that name, or a new one.
    std::string groupIdForName(const std::string& name);
    // Once per list: files every key without a group into the named group, folded, and
    // answers how many. 0 once it has run.
    int32_t sweepUngrouped(const std::vector<std::string>& keys, const std::string& groupName);
    // Moves key into the target group (empty: ungrouped) in front of before (at the end when
    // before is empty or not in that group), renumbering the target and the group it left.
    // displayKeys lists the library's keys in display order.
    void moveItemsToGroup(const std::string& key, const std::string& target, const std::string& before,
                          const std::vector<std::string>& displayKeys);
    // The group ends at index to; invalid or equal indexes do nothing.
    void moveGroup(int32_t from, int32_t to);
    // Puts the group just before the group beforeId names, or last when beforeId is empty, the
    // way a dragged group heading is dropped. False, the list untouched, when either id is
    // unknown or the group already stands there.
    bool moveGroupBefore(const std::string& id, const std::string& beforeId);
    // Dissolves the group; its items follow the existing ungrouped ones in their old order.
    void removeGroup(const std::string& id);

private:
    std::vector<std::string> orderedMembers(const std::string& groupId, const std::vector<std::string>& keys,
                                            const std::string& skip) const;
};

} // namespace vesk
