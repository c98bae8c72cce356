#include "brush/asset_group_list.h"

#include "brush/preset_names.h"
#include "document/unique_ids.h"

#include <algorithm>
#include <limits>

namespace vesk {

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
        m.order = static_cast<int32_t>(std::min(next, kMax));
        ++next;
    }
}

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

} // namespace vesk
