/*
 * Seeds each default-made generator from one 32-bit system draw.
 */
#include "brush/brush_random.h"

namespace vesk {

BrushRandom::BrushRandom() {
    std::random_device device;
    gen_.seed(static_cast<uint32_t>(device()));
}

} // namespace vesk
