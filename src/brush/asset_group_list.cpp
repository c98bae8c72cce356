/*
 * Keeps the grouping of library assets: an ordered list of groups, and a map from asset key to
 * group id and position. An empty group id means the asset is loose, and positions only rank
 * members of the same group, so gaps between them do not matter. Callers pass in the current asset
 * keys; reconcile() brings the map in line with them, while the move and assign methods rewrite
 * positions. serialise() and read() are two ends of one binary layout and must change together.
 */
#include "brush/asset_group_list.h"

#include "brush/asset_stream.h"
#include "brush/preset_names.h"
#include "core/durable_save_file.h"
#include "document/unique_ids.h"

#include <QFile>
#include <QString>

#include <algorithm>
#include <limits>

namespace vesk {

// The new group goes to the end of the list, expanded. Names need not be unique, since the
// returned id identifies it.
std::string AssetGroupList::createGroup(const std::string& name) {
    LibraryGroup g;
    g.id = "grp-" + makeUuidV4();
    g.name = name.empty() ? std::string("Group") : clampNameLength(name);
    g.collapsed = false;
    groups.push_back(g);
    return g.id;
}

int32_t AssetGroupList::indexOfGroup(const std::string& id) const {
    for (size_t i = 0; i < groups.size(); ++i) {
        if (groups[i].id == id) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

std::string AssetGroupList::groupOf(const std::string& key) const {
    const auto it = membership.find(key);
    return it == membership.end() ? std::string() : it->second.groupId;
}

// Appends the keys in the order given. The highest position is found before anything changes, so
// with members at 0, 1 and 2 the first key gets 3, even if it was the member at 1. The id is not
// checked; reconcile() turns members of an unknown group loose.
void AssetGroupList::assignToGroup(const std::string& groupId, const std::vector<std::string>& keys) {
    int64_t next = 0;
    bool any = false;
    int32_t highest = 0;
    for (const auto& [key, m] : membership) {
        if (m.groupId == groupId && (!any || m.order > highest)) {
            highest = m.order;
            any = true;
        }
    }
    if (any) {
        next = static_cast<int64_t>(highest) + 1;
    }
    constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
    for (const std::string& key : keys) {
        AssetMembership& m = membership[key];
        m.groupId = groupId;
        // next counts in 64 bits and is capped here, so positions stop at the int32 maximum
        // instead of wrapping.
        m.order = static_cast<int32_t>(std::min(next, kMax));
        ++next;
    }
}

// Makes the map hold exactly the given keys. New keys, and keys whose group no longer exists, go
// loose behind the listed loose ones: after positions 0 and 4 the next gets 5. An empty list
// erases every membership.
void AssetGroupList::reconcile(const std::vector<std::string>& keys) {
    if (!keys.empty()) {
        int64_t last = -1;
        for (const std::string& key : keys) {
            const auto it = membership.find(key);
            if (it != membership.end() && it->second.groupId.empty()) {
                last = std::max<int64_t>(last, it->second.order);
            }
        }
        constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
        for (const std::string& key : keys) {
            auto it = membership.find(key);
            if (it == membership.end()) {
                last = std::min(last + 1, kMax);
                membership.emplace(key, AssetMembership{std::string(), static_cast<int32_t>(last)});
            } else if (!it->second.groupId.empty() && indexOfGroup(it->second.groupId) < 0) {
                last = std::min(last + 1, kMax);
                it->second = AssetMembership{std::string(), static_cast<int32_t>(last)};
            }
        }
    }
    // Compare against the distinct keys: a list that names one asset twice must not hide
    // a stale membership by making the counts agree.
    std::vector<std::string> sorted = keys;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    // Every listed key has a membership by now, so equal counts mean equal sets and nothing is
    // stale.
    if (membership.size() == sorted.size()) {
        return;
    }
    for (auto it = membership.begin(); it != membership.end();) {
        if (std::binary_search(sorted.begin(), sorted.end(), it->first)) {
            ++it;
        } else {
            it = membership.erase(it);
        }
    }
}

namespace {
constexpr uint32_t kMaxGroupText = 65536;
}

// read() takes the fields in exactly this order and accepts only version 1, so a changed layout
// needs a new number there as well.
QByteArray AssetGroupList::serialise() const {
    AssetWriter out;
    out.raw("VGRP", 4);
    out.u32(1);
    out.u32(static_cast<uint32_t>(groups.size()));
    for (const LibraryGroup& g : groups) {
        out.text(g.id);
        out.text(g.name);
        out.u8(g.collapsed ? 1 : 0);
    }
    out.u32(static_cast<uint32_t>(membership.size()));
    for (const auto& [key, m] : membership) {
        out.text(key);
        out.text(m.groupId);
        out.i32(m.order);
    }
    out.u8(sweptLoose ? 1 : 0);
    return out.bytes();
}

bool AssetGroupList::save(const std::string& path) const {
    return saveFileDurably(QString::fromStdString(path), serialise());
}

bool AssetGroupList::load(const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    return read(file);
}

// A wrong magic or version returns false with the current contents untouched, whereas a text that
// cannot be read clears everything first. Data that breaks off at a later number still counts as
// loaded, with the entries completed before it.
bool AssetGroupList::read(QIODevice& device) {
    AssetReader in(device);
    uint32_t version = 0;
    if (!in.readMagic("VGRP") || !in.readU32(version) || version != 1) {
        return false;
    }
    clear();
    int32_t groupCount = 0;
    if (in.readI32(groupCount)) {
        for (int32_t i = 0; i < groupCount && in.ok(); ++i) {
            LibraryGroup g;
            uint8_t collapsed = 0;
            if (!in.readText(g.id, kMaxGroupText) || !in.readText(g.name, kMaxGroupText)) {
                clear();
                return false;
            }
            if (!in.readU8(collapsed)) {
                break;
            }
            g.collapsed = collapsed != 0;
            // An empty id stands for loose assets, so no group may carry it; of two groups with
            // the same id the first is kept.
            if (!g.id.empty() && indexOfGroup(g.id) < 0) {
                groups.push_back(std::move(g));
            }
        }
    }
    int32_t memberCount = 0;
    if (in.ok() && in.readI32(memberCount)) {
        for (int32_t i = 0; i < memberCount && in.ok(); ++i) {
            std::string key;
            AssetMembership m;
            if (!in.readText(key, kMaxGroupText) || !in.readText(m.groupId, kMaxGroupText)) {
                clear();
                return false;
            }
            if (!in.readI32(m.order)) {
                break;
            }
            // A key stored twice keeps its last entry.
            membership[key] = std::move(m);
        }
    }
    uint8_t initialised = 0;
    // A flag that cannot be read counts as not swept, so sweepUngrouped() may still run.
    sweptLoose = in.ok() && in.readU8(initialised) && initialised != 0;
    normaliseOrders();
    return true;
}

void AssetGroupList::clear() {
    groups.clear();
    membership.clear();
    sweptLoose = false;
}

// Renumbers each group from 0 without gaps: positions 3, 7 and 7 become 0, 1 and 2, the tie
// settled by key.
void AssetGroupList::normaliseOrders() {
    std::unordered_map<std::string, std::vector<std::pair<int32_t, std::string>>> byGroup;
    for (const auto& [key, m] : membership) {
        byGroup[m.groupId].emplace_back(m.order, key);
    }
    for (auto& [group, items] : byGroup) {
        std::sort(items.begin(), items.end());
        for (size_t i = 0; i < items.size(); ++i) {
            membership[items[i].second].order = static_cast<int32_t>(i);
        }
    }
}

void AssetGroupList::removeItem(const std::string& key) {
    membership.erase(key);
}

std::string AssetGroupList::groupIdForName(const std::string& name) {
    for (const LibraryGroup& g : groups) {
        if (g.name == name) {
            return g.id;
        }
    }
    return createGroup(name);
}

// Gathers the loose assets into one group and returns how many distinct ones moved. The flag is
// set before the work, so a run that finds nothing loose also uses up the one sweep.
int32_t AssetGroupList::sweepUngrouped(const std::vector<std::string>& keys, const std::string& groupName) {
    if (sweptLoose) {
        return 0;
    }
    sweptLoose = true;
    reconcile(keys);
    std::vector<std::string> loose;
    for (const std::string& key : keys) {
        if (groupOf(key).empty() && std::find(loose.begin(), loose.end(), key) == loose.end()) {
            loose.push_back(key);
        }
    }
    if (loose.empty()) {
        return 0;
    }
    const std::string id = groupIdForName(groupName);
    assignToGroup(id, loose);
    // The id comes from groups, so the index cannot be -1. A group that already had this name is
    // collapsed as well.
    groups[size_t(indexOfGroup(id))].collapsed = true;
    return static_cast<int32_t>(loose.size());
}

// Lists one group's keys by position. A key without a membership counts as loose at position 0,
// and the stable sort leaves equal positions in the order of keys.
std::vector<std::string> AssetGroupList::orderedMembers(const std::string& groupId,
                                                        const std::vector<std::string>& keys,
                                                        const std::string& skip) const {
    std::vector<std::pair<int32_t, std::string>> members;
    for (const std::string& key : keys) {
        if (key == skip) {
            continue;
        }
        const auto it = membership.find(key);
        // The conditional yields a temporary string, which the const reference keeps alive until
        // the end of the loop body.
        const std::string& group = it == membership.end() ? std::string() : it->second.groupId;
        if (group == groupId) {
            members.emplace_back(it == membership.end() ? 0 : it->second.order, key);
        }
    }
    std::stable_sort(members.begin(), members.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> out;
    out.reserve(members.size());
    for (auto& m : members) {
        out.push_back(std::move(m.second));
    }
    return out;
}

// Puts key just ahead of before, or at the end when before is empty or not a displayed member of
// target. The sequence is then numbered anew: x put before b in a, b, c gives a 0, x 1, b 2, c 3.
// Members missing from displayKeys keep their old positions.
void AssetGroupList::moveItemsToGroup(const std::string& key, const std::string& target,
                                      const std::string& before,
                                      const std::vector<std::string>& displayKeys) {
    if (key == before) {
        return;
    }
    const std::string oldGroup = groupOf(key);
    std::vector<std::string> sequence = orderedMembers(target, displayKeys, key);
    auto at = before.empty() ? sequence.end() : std::find(sequence.begin(), sequence.end(), before);
    sequence.insert(at, key);
    for (size_t i = 0; i < sequence.size(); ++i) {
        membership[sequence[i]] = AssetMembership{target, static_cast<int32_t>(i)};
    }
    if (target != oldGroup) {
        // key already belongs to target here, so it needs no skipping; the others close the gap it
        // left.
        const std::vector<std::string> old = orderedMembers(oldGroup, displayKeys, std::string());
        for (size_t i = 0; i < old.size(); ++i) {
            membership[old[i]] = AssetMembership{oldGroup, static_cast<int32_t>(i)};
        }
    }
}

// to is the index after the move: taking 0 to 2 in A, B, C, D gives B, C, A, D. An index out of
// range changes nothing.
void AssetGroupList::moveGroup(int32_t from, int32_t to) {
    const int32_t n = static_cast<int32_t>(groups.size());
    if (from < 0 || to < 0 || from >= n || to >= n || from == to) {
        return;
    }
    LibraryGroup g = std::move(groups[size_t(from)]);
    groups.erase(groups.begin() + from);
    groups.insert(groups.begin() + to, std::move(g));
}

// Returns true only if the order changed; an empty beforeId means the end. In A, B, C, D, putting
// A before D gives to = 3 - 1 = 2, while A before B gives 0, where it already is.
bool AssetGroupList::moveGroupBefore(const std::string& id, const std::string& beforeId) {
    const int32_t from = indexOfGroup(id);
    if (from < 0) {
        return false;
    }
    int32_t to = static_cast<int32_t>(groups.size()) - 1;
    if (!beforeId.empty()) {
        const int32_t before = indexOfGroup(beforeId);
        if (before < 0) {
            return false;
        }
        // Taking the group out first shifts every later group up by one.
        to = before > from ? before - 1 : before;
    }
    if (to == from) {
        return false;
    }
    moveGroup(from, to);
    return true;
}

// The members stay in the map and go loose behind the existing loose ones, in their old order:
// with loose positions up to 4, members at 0 and 1 become 5 and 6.
void AssetGroupList::removeGroup(const std::string& id) {
    const int32_t index = indexOfGroup(id);
    if (index < 0) {
        return;
    }
    int64_t highest = -1;
    std::vector<std::pair<int32_t, std::string>> members;
    for (const auto& [key, m] : membership) {
        if (m.groupId.empty()) {
            highest = std::max<int64_t>(highest, m.order);
        } else if (m.groupId == id) {
            members.emplace_back(m.order, key);
        }
    }
    std::sort(members.begin(), members.end());
    constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
    for (const auto& [order, key] : members) {
        highest = std::min(highest + 1, kMax);
        membership[key] = AssetMembership{std::string(), static_cast<int32_t>(highest)};
    }
    groups.erase(groups.begin() + index);
}

} // namespace vesk
