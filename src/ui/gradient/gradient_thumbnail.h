#pragma once

#include "document/layers/fill_data.h"

#include <QPixmap>

#include <vector>

namespace vesk {

// A preset swatch picture: the ramp from left to right over opaque black (so transparent parts
// read dark), framed by a 1-pixel grey outline.
QPixmap renderGradientThumbnail(const std::vector<GradientStop>& stops, int width, int height);

} // namespace vesk
