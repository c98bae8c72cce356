#pragma once

#include <QImage>

namespace vesk {

struct StampPreset;

// The 64 x 64 picture of a tip shape on its library tiles: the stored coverage thumbnail as
// grey, or a flat (50, 50, 50) while the thumbnail is not built. Opaque RGB32.
QImage stampSwatchImage(const StampPreset& entry);

} // namespace vesk
