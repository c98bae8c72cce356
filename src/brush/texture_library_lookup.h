#pragma once

#include "filters/filter_texture_lookup.h"

namespace vesk {

class TextureLibrary;

// The texture library as the lookup that putting a stored filter back asks for. Holds the
// library by pointer; the library must outlive it. Main thread.
class TextureLibraryLookup : public FilterTextureLookup {
public:
    explicit TextureLibraryLookup(TextureLibrary& library) : library_(&library) {}

    void ensureLoadedById(const std::string& id) override;
    std::shared_ptr<const TextureAsset> find(const std::string& id) const override;
    std::string pathFor(const std::string& id) const override;

private:
    TextureLibrary* library_;
};

} // namespace vesk
