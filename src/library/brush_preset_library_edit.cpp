// The editing operations of the brush library: each writes the changed preset's file and the
// layout at once, so that the folder always says what the panel shows.
#include "library/brush_preset_library.h"

#include "brush/brush_tip.h"
#include "brush/stamp_texture.h"
#include "brush/texture_asset.h"

#include <QDebug>

#include <algorithm>
#include <system_error>

namespace vesk {

namespace {

// Indices of the presets in group (empty = the ungrouped ones), stably sorted by order.
std::vector<size_t> membersByOrder(const std::vector<BrushPreset>& presets, const std::string& group,
                                   const BrushPreset* except = nullptr) {
    // except is matched by address, so it has to point into presets itself; a copy of the preset
    // would not be left out.
    std::vector<size_t> out;
    for (size_t i = 0; i < presets.size(); ++i) {
        if (presets[i].groupId == group && &presets[i] != except) {
            out.push_back(i);
        }
    }
    // Presets with equal order keep their position in the library, so ties always come out the
    // same way.
    std::stable_sort(out.begin(), out.end(),
                     [&](size_t a, size_t b) { return presets[a].order < presets[b].order; });
    return out;
}

// Orders become 0, 1, 2 and so on along the sequence, closing gaps and ties: members with orders
// 3, 3, 9 end up as 0, 1, 2.
void numberInSequence(std::vector<BrushPreset>& presets, const std::vector<size_t>& sequence) {
    int32_t n = 0;
    for (size_t i : sequence) {
        presets[i].order = n++;
    }
}

// The size goes to zero together with the pixels, so the two never disagree.
void clearPreview(BrushPreset& p) {
    p.preview.clear();
    p.previewWidth = 0;
    p.previewHeight = 0;
}

} // namespace

void BrushPresetLibrary::moveGroup(int32_t from, int32_t to) {
    const int32_t n = int32_t(groups.size());
    if (from < 0 || from >= n || to < 0 || to >= n || from == to) {
        return;
    }
    LibraryGroup g = std::move(groups[size_t(from)]);
    groups.erase(groups.begin() + from);
    // The index to counts positions after the erase, so it is where the group finally stands:
    // moving 0 to 2 in A B C D gives B C D, then B C A D.
    groups.insert(groups.begin() + to, std::move(g));
    saveLayout();
}

void BrushPresetLibrary::renumberGroup(const std::string& groupId) {
    numberInSequence(presets, membersByOrder(presets, groupId));
}

void BrushPresetLibrary::movePreset(const std::string& presetId, const std::string& groupId,
                                    const std::string& beforeId) {
    BrushPreset* moving = findByUuid(presetId);
    if (!moving || presetId == beforeId) {
        return;
    }
    // Copied before the next line overwrites it, because the group left behind is renumbered
    // further down.
    const std::string oldGroup = moving->groupId;
    moving->groupId = groupId;
    // The moving preset already carries the target group id, so it has to be excluded here or it
    // would stand in the sequence twice.
    std::vector<size_t> sequence = membersByOrder(presets, groupId, moving);
    const auto before = std::find_if(sequence.begin(), sequence.end(), [&](size_t i) {
        return !beforeId.empty() && presets[i].id == beforeId;
    });
    // An empty beforeId, or one that is not in the target group, leaves the search at the end and
    // the preset goes last. With A B C, moving C before A gives C 0, A 1, B 2. The pointer is
    // still good here because presets has not been resized.
    sequence.insert(before, size_t(moving - presets.data()));
    numberInSequence(presets, sequence);
    if (oldGroup != groupId) {
        renumberGroup(oldGroup);
    }
    saveLayout();
}

void BrushPresetLibrary::removeGroup(const std::string& groupId) {
    const int32_t index = indexOfGroup(groupId);
    if (index < 0) {
        return;
    }
    int32_t next = nextUngroupedOrder();
    // The member list is built once before the loop starts, so clearing groupId inside it does not
    // disturb the walk. Members keep their relative order behind the ungrouped presets: if next
    // starts at 5, two members get 5 and 6. At INT32_MAX the number stays put instead of
    // overflowing.
    for (size_t i : membersByOrder(presets, groupId)) {
        presets[i].groupId.clear();
        presets[i].order = next;
        next = next < INT32_MAX ? next + 1 : next;
    }
    groups.erase(groups.begin() + index);
    saveLayout();
}

void BrushPresetLibrary::removePreset(int32_t index) {
    if (index < 0 || size_t(index) >= presets.size()) {
        return;
    }
    // A copy, since the id is still needed while the favourites are cleaned and the preset it came
    // from is about to be erased.
    const std::string id = presets[size_t(index)].id;
    if (isBuiltInPresetId(id)) {
        return;
    }
    // The id becomes a file name: one that could reach outside the folder deletes nothing.
    if (isValidPresetId(id)) {
        std::error_code ec;
        std::filesystem::remove(presetFilePath(id), ec);
    } else {
        qWarning().noquote()
            << "brush library: not deleting a file for a preset whose id is not a plain name";
    }
    favourites.erase(std::remove(favourites.begin(), favourites.end(), id), favourites.end());
    presets.erase(presets.begin() + index);
    saveLayout();
}

void BrushPresetLibrary::savePresetAt(int32_t index) {
    if (index >= 0 && size_t(index) < presets.size()) {
        savePreset(presets[size_t(index)]);
    }
}

void BrushPresetLibrary::updatePreset(int32_t index, const BrushPreset& preset) {
    if (index < 0 || size_t(index) >= presets.size()) {
        return;
    }
    BrushPreset& p = presets[size_t(index)];
    // Group, order and highlight belong to the preset's place in the library, so they are carried
    // across the assignment; everything else, the id included, comes from the argument.
    std::string groupId = std::move(p.groupId);
    const int32_t order = p.order;
    const uint32_t highlight = p.highlight;
    p = preset;
    p.groupId = std::move(groupId);
    p.order = order;
    p.highlight = highlight;
    clearPreview(p); // drawn again with the new settings
    savePreset(p);
}

void BrushPresetLibrary::setPresetHighlight(const std::string& presetId, uint32_t rgb) {
    BrushPreset* p = findByUuid(presetId);
    if (!p) {
        return;
    }
    // Zero means no highlight. Any other value gets its top byte filled, so 0x00FF8800 is stored
    // as 0xFFFF8800.
    p->highlight = rgb != 0 ? (0xFF000000u | rgb) : 0;
    clearPreview(*p);
    savePreset(*p);
    saveLayout();
}

void BrushPresetLibrary::setFavourite(const std::string& presetId, bool on) {
    const auto it = std::find(favourites.begin(), favourites.end(), presetId);
    if (on) {
        // Only a preset the library knows can be added, and only once. Removal below needs no such
        // lookup, so a favourite whose preset is gone can still be taken out.
        if (it != favourites.end() || !findByUuid(presetId)) {
            return;
        }
        favourites.push_back(presetId);
    } else {
        if (it == favourites.end()) {
            return;
        }
        favourites.erase(it);
    }
    saveLayout();
}

void BrushPresetLibrary::repairPresetStamps() {
    // An empty thumbnail counts as undrawn, just like one whose bytes are all zero.
    auto drawn = [](const std::vector<uint8_t>& bytes) {
        return std::any_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b != 0; });
    };
    for (BrushPreset& p : presets) {
        const bool stampTip = p.tipKind == BrushTip::Stamp || p.tipKind == BrushTip::Textured;
        const bool patterned = p.texture.enabled && !p.texture.assetId.empty();
        // One drawn thumbnail of either kind is enough to leave the preset alone, so repeated runs
        // skip presets already repaired.
        if (!(stampTip || patterned) || drawn(p.tipThumbnail) || drawn(p.textureThumbnail)) {
            continue;
        }
        if (!p.ensureStampLoaded(folder)) {
            continue;
        }
        p.renderThumbnails();
        savePreset(p);
        // The levels were needed for drawing the thumbnails, so they are dropped before the next
        // preset is loaded. Each pointer is tested because a preset may have a stamp without a
        // texture, or the reverse.
        if (p.stamp) {
            p.stamp->dropLevels();
        }
        if (p.dual.stamp) {
            p.dual.stamp->dropLevels();
        }
        if (p.texture.asset) {
            p.texture.asset->dropLevels();
        }
        if (p.texture.colourAsset) {
            p.texture.colourAsset->dropLevels();
        }
    }
}

} // namespace vesk
