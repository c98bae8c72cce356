/*
 * Expands the header's lists again into name and value tables, so a constant added to a list
 * reaches the tables with no edit here.
 */
#include "core/shader_constants.h"

namespace vesk::shaderconst {

namespace {
// The address of a scalar and an array's own name both fit the row's pointer, with count 1 for the
// scalar.
#define VESK_FLOAT_ROW(name, value) {#name, &name, 1},
#define VESK_ARRAY_ROW(name, count, ...) {#name, name, count},
#define VESK_UINT_ROW(name, value) {#name, name},
constexpr ShaderFloatConstant kFloatTable[] = {VESK_SHADER_FLOATS(VESK_FLOAT_ROW) VESK_SHADER_FLOAT_ARRAYS(
    VESK_ARRAY_ROW) VESK_BRUSH_SHADER_FLOATS(VESK_FLOAT_ROW)};
constexpr ShaderUintConstant kUintTable[] = {VESK_SHADER_UINTS(VESK_UINT_ROW)
                                                 VESK_BRUSH_SHADER_UINTS(VESK_UINT_ROW)};
#undef VESK_FLOAT_ROW
#undef VESK_ARRAY_ROW
#undef VESK_UINT_ROW
} // namespace

std::span<const ShaderFloatConstant> shaderFloatConstants() {
    return kFloatTable;
}
std::span<const ShaderUintConstant> shaderUintConstants() {
    return kUintTable;
}

} // namespace vesk::shaderconst
