#pragma once

#include <cstdint>

#include "core/colour.h"

namespace vesk {

class Document;
class TiledCanvas;

// Filling the edit target (a layer's pixels, its mask or the quick mask) with one colour,
// within the selection when there is one, as one undoable step. Main thread only.
namespace colourfill {

struct Result {
    bool filled = false;     // false: refused, nothing changed or recorded
    bool maskTarget = false; // a layer mask or the quick mask (filled with luma grey)
    TiledCanvas* target = nullptr;
};

// Rec. 709 luma of the colour as opaque grey: what a mask target receives.
Colour maskGrey(Colour c);

// The fill and its history entry ("Fill Selection", "Fill Mask" or "Fill Layer"). Refuses
// without an edit target canvas, on a locked layer outside quick mask and when the
// challenge's time is up (checked at nowMs of the challenge clock). Keeps the transparency
// under the layer's alpha lock, or with preserveTransparency on a layer's own pixels. Every
// tile of the target is marked written afterwards; the caller invalidates its views.
Result fill(Document& doc, const Colour& colour, bool preserveTransparency, int64_t nowMs);

} // namespace colourfill
} // namespace vesk
