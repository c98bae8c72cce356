/*
 * Answers texture queries by id from the library. A null texture means an unknown id or an entry
 * still without its pixels, so ensureLoadedById has to come first.
 */
#include "brush/texture_library_lookup.h"

#include "brush/texture_library.h"

namespace vesk {

void TextureLibraryLookup::ensureLoadedById(const std::string& id) {
    library_->ensureLoadedById(id);
}

std::shared_ptr<const TextureAsset> TextureLibraryLookup::find(const std::string& id) const {
    const TexturePreset* entry = library_->find(id);
    return entry ? entry->asset : nullptr;
}

std::string TextureLibraryLookup::pathFor(const std::string& id) const {
    const TexturePreset* entry = library_->find(id);
    return entry ? library_->pathFor(*entry) : std::string();
}

} // namespace vesk
