#include "core/limited_palette.h"

namespace vesk {

namespace {

class BuiltinPalette final : public LimitedPalette {
public:
    const char* id() const override { return "grub"; }
};

} // namespace

const std::vector<const LimitedPalette*>& limitedPalettes() {
    static const BuiltinPalette builtin;
    static const std::vector<const LimitedPalette*> list{&builtin};
    return list;
}

} // namespace vesk
