#pragma once

#include <memory>
#include <string>

namespace vesk {

class TextureAsset;

// What putting a stored filter back needs of the texture library: a texture by its id, loaded
// on demand. The library lives above the filters, so it serves this interface (its own calls
// of the same names). Main thread.
class FilterTextureLookup {
public:
    virtual ~FilterTextureLookup() = default;
    // Loads the texture of that id when the library knows it but has not read it yet.
    virtual void ensureLoadedById(const std::string& id) = 0;
    // The texture of that id; null when the library holds none.
    virtual std::shared_ptr<const TextureAsset> find(const std::string& id) const = 0;
    // The file the library keeps that texture in now.
    virtual std::string pathFor(const std::string& id) const = 0;

protected:
    FilterTextureLookup() = default;
    FilterTextureLookup(const FilterTextureLookup&) = default;
    FilterTextureLookup& operator=(const FilterTextureLookup&) = default;
};

} // namespace vesk
