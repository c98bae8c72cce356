#pragma once

#include <QColor>
#include <QImage>

namespace vesk::ui {

// An 8-bit alpha mask (Alpha8 or Grayscale8 bytes; other formats contribute their alpha)
// turned into colour: a premultiplied ARGB32 image of the mask's size in which each
// pixel is colour premultiplied by the mask value, mirrored left to right when asked.
// Brush-cursor previews pass square masks. Null for an empty mask. Pure; any thread.
QImage colouriseAlphaMask(const QImage& mask, const QColor& colour, bool mirror);

} // namespace vesk::ui
