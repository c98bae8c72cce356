#pragma once

#include <QImage>

namespace vesk {

// Every pixel of a Format_RGBA8888 image becomes opaque grey of its Rec. 709 luma (0.2126,
// 0.7152, 0.0722) times its alpha: how a filter sees and leaves the quick mask. Images of
// another format are converted first.
void lumaGreyscaleInPlace(QImage& image);

} // namespace vesk
