/*
 * Provides the behaviour a filter kind inherits unless it overrides it, and puts stored values
 * back into a filter. The defaults describe a kind without GPU path, texture or canvas lock.
 * Restoring works through the virtual methods, so a kind with a texture must override usesTexture
 * as well as setTexture, or its stored path is ignored.
 */
#include "filters/filter.h"

#include "brush/texture_asset.h"
#include "filters/filter_texture_lookup.h"

#include <utility>

namespace vesk {

bool Filter::applyGpu(FilterGpuRunner&) const {
    return false;
}

bool Filter::usesTexture() const {
    return false;
}

void Filter::setTexture(std::shared_ptr<const TextureAsset>, std::string) {}

std::shared_ptr<const TextureAsset> Filter::texture() const {
    return {};
}

std::string Filter::texturePath() const {
    return {};
}

bool Filter::supportsCanvasLock() const {
    return false;
}

bool Filter::followsCanvasRotation() const {
    return true;
}

void Filter::setFollowsCanvasRotation(bool) {}

void Filter::restoreParameters(const FilterPreset& preset, FilterTextureLookup* textures) {
    const std::vector<FilterParam> current = parameters();
    std::vector<std::string> labels;
    labels.reserve(current.size());
    for (const FilterParam& p : current)
        labels.push_back(p.label.toUtf8().toStdString());

    for (size_t i = 0; i < preset.params.size(); ++i) {
        const FilterPresetParam& stored = preset.params[i];
        size_t target = labels.size();
        // Trying the own index first keeps parameters with equal labels apart; a search alone
        // would send both values to the first.
        if (i < labels.size() && labels[i] == stored.label) {
            target = i;
        } else {
            for (size_t j = 0; j < labels.size(); ++j) {
                if (labels[j] == stored.label) {
                    target = j;
                    break;
                }
            }
            // Covers a changed label: with two parameters, an unknown label stored at index 1
            // still sets parameter 1, while at index 2 it is dropped.
            if (target == labels.size() && i < labels.size())
                target = i;
        }
        if (target < labels.size())
            setParameter(int32_t(target), stored.value);
    }

    if (!usesTexture() || preset.texturePath.empty())
        return;
    if (textures) {
        const std::string id = textureIdOfPath(preset.texturePath);
        textures->ensureLoadedById(id);
        std::shared_ptr<const TextureAsset> asset = textures->find(id);
        if (asset && asset->hasPixels()) {
            setTexture(std::move(asset), textures->pathFor(id));
            return;
        }
    }
    // Passes the stored path unchanged, whereas the branch above takes the path the lookup
    // reports.
    setTexture(nullptr, preset.texturePath);
}

std::string Filter::textureIdOfPath(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    // A leading dot is no extension: ".png" stays whole, while "a/paper.v2.png" gives "paper.v2".
    if (dot != std::string::npos && dot > 0)
        name.resize(dot);
    return name;
}

} // namespace vesk
