#pragma once

#include <QImage>

namespace vesk {

struct TexturePreset;

// The square picture of a library texture that its icons show (the texture combos, the library
// tiles and pickers): the loaded pixels through the texture's own wrap-around bilinear sampler
// (the colour plane when there is one, else the grey plane), else the stored 64 x 64 grey
// thumbnail by nearest sample, else a flat (50, 50, 50). Opaque RGB32, side x side with the side at least 1.
// Loads nothing: an entry whose pixels are not loaded yet shows its thumbnail.
QImage textureSwatchImage(const TexturePreset& entry, int side);

} // namespace vesk
