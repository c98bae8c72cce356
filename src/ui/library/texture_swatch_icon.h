#pragma once

#include <QIcon>

namespace vesk {

struct TexturePreset;

// The square icon of a library texture (the texture combos): textureSwatchImage's picture.
QIcon textureSwatchIcon(const TexturePreset& texture, int size);

} // namespace vesk
