/*
 * Keeps a flat, bottom-to-top list of layers and its active index in step while entries are added,
 * wrapped in groups, moved and removed, and answers questions about nesting, visibility and which
 * layers lie under a point. No tree is stored: nesting is worked out on each query by walking the
 * list and counting end markers against folders, so a group stays whole only if its markers and
 * members move together. New entries take on the stack's paging setting before they join the list.
 * Visibility and point queries rest on the same upward walk that finds an enclosing folder.
 */
#include "document/layers/layer_stack.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string_view>

namespace vesk {

LayerStack::LayerStack(int32_t w, int32_t h, int32_t tiles, uint8_t format)
    : width(w), height(h), tileSize(tiles > 0 ? tiles : 256), tileFormat(format) {}

// --- Creation and naming

std::string LayerStack::nextLayerName() {
    // The counter holds the last number handed out and is raised first, so a new stack starts at
    // "Layer 1".
    return "Layer " + std::to_string(++nextLayerNumber);
}

namespace {

// N of a name that is exactly prefix followed by a decimal number, 0 for any other name. A
// number too large to count on from is ignored, so the next default name can never overflow.
int32_t defaultNameNumber(const std::string& name, std::string_view prefix) {
    // The size test also rejects the bare prefix, which has no digits to read.
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
        return 0;
    int64_t n = 0;
    for (size_t i = prefix.size(); i < name.size(); ++i) {
        const char c = name[i];
        if (c < '0' || c > '9')
            return 0;
        // Before each step n is below the int32_t limit, so n * 10 + 9 fits easily in 64 bits and
        // the range check below sees the true value.
        n = n * 10 + (c - '0');
        if (n >= std::numeric_limits<int32_t>::max())
            return 0;
    }
    return int32_t(n);
}

} // namespace

void LayerStack::continueDefaultNumbers() {
    for (const LayerPtr& layer : layers) {
        if (!layer)
            continue;
        // Taking the maximum means a name without a number (0) or with a lower one never moves the
        // counter back. With "Layer 3" and "Layer 7" present, the next default name is "Layer 8".
        nextLayerNumber = std::max(nextLayerNumber, defaultNameNumber(layer->name, "Layer "));
        nextGroupNumber = std::max(nextGroupNumber, defaultNameNumber(layer->name, "Group "));
    }
}

LayerPtr LayerStack::makeLayer(const std::string& name) const {
    return std::make_shared<Layer>(name, width, height, tileSize, tileFormat);
}

// Only ever switches paging on: with tilePaging off the layer keeps whatever setting it came with.
// setTilePaging is the call that writes the flag both ways, for the entries already in the stack.
void LayerStack::adoptPaging(Layer& layer) const {
    if (!tilePaging)
        return;
    layer.pageable = true;
    layer.pixels->setPageable(true);
    if (layer.mask)
        layer.mask->setPageable(true);
}

void LayerStack::clampActive() {
    // The inner max covers the empty stack, where count() - 1 is -1: std::clamp needs its upper
    // bound to be no lower than its lower one, and the result is then 0.
    activeIndex = std::clamp(activeIndex, 0, std::max(count() - 1, 0));
}

LayerPtr LayerStack::addLayer(const std::string& name) {
    LayerPtr layer = makeLayer(name.empty() ? nextLayerName() : name);
    adoptPaging(*layer);
    layers.push_back(layer);
    activeIndex = count() - 1;
    return layer;
}

LayerPtr LayerStack::insertLayer(int32_t index, const std::string& name) {
    LayerPtr layer = makeLayer(name.empty() ? nextLayerName() : name);
    adoptPaging(*layer);
    index = std::clamp(index, 0, count());
    layers.insert(layers.begin() + index, layer);
    activeIndex = index;
    return layer;
}

LayerPtr LayerStack::insertLayerPtr(int32_t index, LayerPtr layer) {
    if (!layer)
        return nullptr;
    adoptPaging(*layer);
    index = std::clamp(index, 0, count());
    layers.insert(layers.begin() + index, std::move(layer));
    activeIndex = index;
    // The parameter was moved into the list and no longer holds the layer, so the result is read
    // back from its new place.
    return layers[size_t(index)];
}

// The copies are all made before the list is touched, so block may even be this stack's own layers
// vector. Null entries are dropped, so fewer layers than block.size() may go in.
void LayerStack::insertLayers(int32_t index, const std::vector<LayerPtr>& block) {
    std::vector<LayerPtr> copies;
    copies.reserve(block.size());
    for (const LayerPtr& layer : block) {
        if (!layer)
            continue;
        LayerPtr copy = layer->duplicate();
        adoptPaging(*copy);
        copies.push_back(std::move(copy));
    }
    index = std::clamp(index, 0, count());
    layers.insert(layers.begin() + index, copies.begin(), copies.end());
}

// The new entry goes directly above the active one and becomes active. On an empty stack
// activeIndex + 1 is 1, which insertLayer clamps to 0. The default name comes from the type, so no
// "Layer N" number is used up.
LayerPtr LayerStack::addAdjustmentLayer(AdjustmentType type, const std::string& name) {
    LayerPtr layer =
        insertLayer(activeIndex + 1, name.empty() ? std::string(adjustmentTypeName(type)) : name);
    layer->adjustment = AdjustmentData{};
    layer->adjustment.type = type;
    return layer;
}

LayerPtr LayerStack::addFillLayer(const FillData& fill, const std::string& name) {
    std::string label = name;
    if (label.empty()) {
        label = fill.kind == FillKind::Solid      ? "Colour Fill"
                : fill.kind == FillKind::Gradient ? "Gradient Fill"
                                                  : "Fill";
    }
    LayerPtr layer = insertLayer(activeIndex + 1, label);
    layer->fill = fill;
    layer->refreshFillContent();
    return layer;
}

std::vector<LayerPtr> LayerStack::duplicateBlock(int32_t index, int32_t n) const {
    std::vector<LayerPtr> copies;
    // The sum is taken in 64 bits so that a large n cannot overflow. Positions outside the stack
    // are skipped: index -1 with n 3 copies entries 0 and 1 if they exist. The copies do not get
    // this stack's paging setting here; the caller applies it.
    for (int64_t i = index; i < int64_t(index) + n; ++i) {
        if (i >= 0 && i < count())
            copies.push_back(layers[size_t(i)]->duplicate());
    }
    return copies;
}

int32_t LayerStack::groupLayers(int32_t first, int32_t n, const std::string& name) {
    if (n <= 0 || first < 0 || int64_t(first) + n > count())
        return -1;
    LayerPtr end = makeLayer("</group>");
    end->kind = LayerKind::GroupEnd;
    adoptPaging(*end);
    LayerPtr folder = makeLayer(name.empty() ? "Group " + std::to_string(++nextGroupNumber) : name);
    folder->kind = LayerKind::GroupFolder;
    adoptPaging(*folder);
    layers.insert(layers.begin() + first, end);
    // The end marker has just pushed the members up by one, so the folder goes one further than
    // first + n. With first 2 and n 3 the marker sits at 2, the members at 3 to 5 and the folder
    // at 6.
    const int32_t folderIndex = first + n + 1;
    layers.insert(layers.begin() + folderIndex, folder);
    activeIndex = folderIndex;
    return folderIndex;
}

void LayerStack::setTilePaging(bool flag) {
    tilePaging = flag;
    for (const LayerPtr& layer : layers) {
        layer->pageable = flag;
        layer->pixels->setPageable(flag);
        if (layer->mask)
            layer->mask->setPageable(flag);
    }
}

// --- Removal and order

void LayerStack::removeLayer(int32_t index) {
    if (!contains(index) || count() < 2)
        return;
    layers.erase(layers.begin() + index);
    // activeIndex is a position and does not follow a layer here; it changes only when the shorter
    // list no longer reaches it.
    if (activeIndex > count() - 1)
        activeIndex = count() - 1;
}

void LayerStack::removeAt(int32_t index) {
    if (!contains(index))
        return;
    layers.erase(layers.begin() + index);
    clampActive();
}

void LayerStack::eraseRange(int32_t first, int32_t n) {
    if (first < 0 || n < 1 || int64_t(first) + n > count())
        return;
    layers.erase(layers.begin() + first, layers.begin() + first + n);
    clampActive();
}

void LayerStack::eraseLayer(int32_t index) {
    if (contains(index))
        layers.erase(layers.begin() + index);
}

// Here to is the block's first index after the move, counted in the list with the block already
// taken out, hence its limit of size - n. Moving entries 1 and 2 of five to 3 turns 0 1 2 3 4 into
// 0 3 4 1 2.
void LayerStack::reorderBlock(int32_t first, int32_t n, int32_t to) {
    const int32_t size = count();
    if (n <= 0 || first < 0 || int64_t(first) + n > size || to < 0 || to > size - n || to == first)
        return;
    // The active layer is remembered by pointer and looked up again after the move, so the same
    // layer stays active wherever it ends up.
    const LayerPtr active = activeLayer();
    std::vector<LayerPtr> block(layers.begin() + first, layers.begin() + first + n);
    layers.erase(layers.begin() + first, layers.begin() + first + n);
    layers.insert(layers.begin() + to, block.begin(), block.end());
    if (active)
        activeIndex = indexOf(active.get());
    clampActive();
}

// Splits one level of the stack into blocks, bottom to top, that can be reordered without parting
// a group or a clipping run. A negative scope means the whole stack, a folder index means that
// group's members, and any other entry gives an empty list.
std::vector<LayerBlock> LayerStack::childIndicesForReverse(int32_t scope) const {
    std::vector<LayerBlock> blocks;
    int32_t begin = 0;
    int32_t end = count();
    if (scope >= 0) {
        const int32_t e = groupEndMarkerOf(scope);
        if (e < 0)
            return blocks;
        begin = e + 1;
        end = scope;
    }
    // A unit is one entry, or a whole group whose folder lies inside the range.
    auto unitEnd = [&](int32_t i) {
        if (layers[size_t(i)]->isGroupEnd()) {
            const int32_t j = groupFolderOfEndMarker(i);
            if (j >= 0 && j < end)
                return j + 1;
        }
        return i + 1;
    };
    int32_t i = begin;
    while (i < end) {
        int32_t next = unitEnd(i);
        // Clipped layers and clipped groups stay with what they clip to.
        while (next < end) {
            // A group's folder is its top entry, so after - 1 is the entry whose clipped flag
            // speaks for the whole unit. For A, clipped B, a three-entry group with a clipped
            // folder, then D, the blocks are {0, 5} and {5, 1}.
            const int32_t after = unitEnd(next);
            if (!layers[size_t(after - 1)]->clipped)
                break;
            next = after;
        }
        blocks.push_back(LayerBlock{i, next - i});
        i = next;
    }
    return blocks;
}

// --- Access

void LayerStack::setActiveIndex(int32_t index) {
    if (contains(index))
        activeIndex = index;
}

LayerPtr LayerStack::activeLayer() const {
    return contains(activeIndex) ? layers[size_t(activeIndex)] : nullptr;
}

int32_t LayerStack::indexOf(const Layer* layer) const {
    for (int32_t i = 0; i < count(); ++i) {
        if (layers[size_t(i)].get() == layer)
            return i;
    }
    return -1;
}

void LayerStack::forEachLayer(const std::function<void(const LayerPtr&, int32_t)>& callback) const {
    for (int32_t i = 0; i < count(); ++i) {
        const LayerPtr layer = layers[size_t(i)]; // the callback may change the stack
        callback(layer, i);
    }
}

int32_t LayerStack::countOrdinaryLayers() const {
    return int32_t(
        std::count_if(layers.begin(), layers.end(), [](const LayerPtr& l) { return l->isOrdinary(); }));
}

int32_t LayerStack::groupFolderOfEndMarker(int32_t endMarker) const {
    if (!contains(endMarker) || !layers[size_t(endMarker)]->isGroupEnd())
        return -1;
    return folderAbove(endMarker + 1, 0);
}

// Returns the folder itself only at depth 0; a folder met deeper just closes a nested group that
// was entered through its end marker.
int32_t LayerStack::folderAbove(int32_t from, int32_t depth) const {
    for (int32_t i = from; i < count(); ++i) {
        const Layer& l = *layers[size_t(i)];
        if (l.isGroupEnd()) {
            ++depth;
        } else if (l.isGroupFolder()) {
            if (depth == 0)
                return i;
            --depth;
        }
    }
    return -1;
}

// The mirror image of folderAbove: walking down, folders open levels and end markers close them.
int32_t LayerStack::groupEndMarkerOf(int32_t folder) const {
    if (!contains(folder) || !layers[size_t(folder)]->isGroupFolder())
        return -1;
    int32_t depth = 0;
    for (int32_t i = folder - 1; i >= 0; --i) {
        const Layer& l = *layers[size_t(i)];
        if (l.isGroupFolder()) {
            ++depth;
        } else if (l.isGroupEnd()) {
            if (depth == 0)
                return i;
            --depth;
        }
    }
    return -1;
}

int32_t LayerStack::groupFolderOf(int32_t index) const {
    if (!contains(index))
        return -1;
    // An end marker's own folder closes the level it opens.
    return folderAbove(index + 1, layers[size_t(index)]->isGroupEnd() ? 1 : 0);
}

LayerBlock LayerStack::blockRange(int32_t index) const {
    // A result of -1 covers ordinary layers, end markers and folders without a marker, which each
    // form a block of one. A folder at 6 with its marker at 2 gives {2, 5}.
    const int32_t e = groupEndMarkerOf(index);
    if (e < 0)
        return LayerBlock{index, 1};
    return LayerBlock{e, index - e + 1};
}

bool LayerStack::isShown(int32_t index) const {
    if (!contains(index) || !layers[size_t(index)]->visible)
        return false;
    // Each enclosing folder lies at a higher index than the entry before it, so the loop must end.
    for (int32_t f = groupFolderOf(index); f >= 0; f = groupFolderOf(f)) {
        if (!layers[size_t(f)]->visible)
            return false;
    }
    return true;
}

// Lists hits from the top down, so the first result is the uppermost layer. Opacity only rules out
// layers that are practically invisible; it does not scale the alpha that is tested.
std::vector<int32_t> LayerStack::layersAtPoint(int32_t x, int32_t y) const {
    std::vector<int32_t> result;
    if (x < 0 || y < 0 || x >= width || y >= height)
        return result;
    constexpr float kMinAlpha = 0.02f;
    for (int32_t i = count() - 1; i >= 0; --i) {
        const Layer& l = *layers[size_t(i)];
        if (!l.isOrdinary() || l.isAdjustmentLayer() || !isShown(i) || l.opacity <= 0.001f ||
            l.pixels->tileCount() == 0)
            continue;
        const float alpha = l.pixels->pixelAt(x, y).a;
        if (alpha < kMinAlpha)
            continue;
        if (l.mask && l.maskEnabled) {
            const Colour m = l.mask->pixelAt(x, y);
            // A mask pixel with no alpha hides nothing and counts as full coverage; otherwise red
            // is the coverage. Layer alpha 0.5 under a red of 0.03 gives 0.015, which is below the
            // threshold, so the layer is not hit.
            const float coverage = m.a <= 0.0f ? 1.0f : std::clamp(m.r, 0.0f, 1.0f);
            if (alpha * coverage < kMinAlpha)
                continue;
        }
        result.push_back(i);
    }
    return result;
}

BakedAdjustmentList LayerStack::bakeAdjustments() const {
    BakedAdjustmentList list;
    list.reserve(layers.size());
    for (const LayerPtr& layer : layers) {
        if (layer->isAdjustmentLayer())
            list.push_back(std::make_shared<const BakedAdjustment>(compileAdjustment(layer->adjustment)));
        else
            list.push_back(nullptr);
    }
    return list;
}

void LayerStack::repairGroupMarkers() {
    int32_t open = 0;
    for (const LayerPtr& layer : layers) {
        if (layer->isGroupEnd()) {
            ++open;
        } else if (layer->isGroupFolder()) {
            if (open > 0)
                --open;
            else
                layer->kind = LayerKind::Ordinary; // no end marker below it
        }
    }
    // After the first pass open is the number of end markers still lacking a folder. In [end, end,
    // A, folder] the upper marker owns the folder, so the one at index 0 becomes ordinary and the
    // scan stops.
    for (int32_t i = count() - 1; i >= 0 && open > 0; --i) {
        if (layers[size_t(i)]->isGroupEnd() && groupFolderOfEndMarker(i) < 0) {
            layers[size_t(i)]->kind = LayerKind::Ordinary;
            --open;
        }
    }
}

} // namespace vesk
