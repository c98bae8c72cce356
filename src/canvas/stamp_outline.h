#pragma once

#include <QImage>
#include <QPainterPath>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace vesk {

class StampTexture;

// The outline of a stamp mask (side x side bytes, rows top to bottom) in tip units, -0.5..0.5
// about the tip centre: marching squares at the coverage 64 over cells of
// ceil(side / 192) pixels, so even a 2048 stamp is traced on at most 192 x 192 cells.
// Empty when the mask holds fewer than side * side bytes.
QPainterPath stampOutlinePath(const uint8_t* bytes, size_t count, int side);

// The outline of a stamp's sharp level, kept per stamp object for the life of the process and
// traced again when its side or its content generation changes. Main thread only.
const QPainterPath& stampOutlineCached(const std::shared_ptr<const StampTexture>& stamp);
// The sharp level as a Grayscale8 image (the cursor's stamp preview) and as Alpha8 (the
// hatched and clone previews), built once per stamp object and content. Null without levels.
QImage stampTipImage(const std::shared_ptr<const StampTexture>& stamp);
QImage stampAlphaImage(const std::shared_ptr<const StampTexture>& stamp);

} // namespace vesk
