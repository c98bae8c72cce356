#pragma once

#include "document/tiles/tile_record.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vesk {

class Document;

// Records one pixel-tile step on the document: the tiles' bytes before a change of the canvas
// the edit-target code names (a layer index, with kEditTargetMaskBit for its mask, or
// kEditTargetQuickMask). A layer target remembers its layer, so undo finds it by identity.
// Without records nothing is recorded.
void pushPixelStep(Document& document, const std::string& label, int32_t target,
                   std::vector<TileRecord> before);

} // namespace vesk
