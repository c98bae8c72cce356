/*
 * Builds settings equality from the field table, checks preview sizes and registers the Qt
 * meta-types.
 */
#include "tools/lasso_paint_settings.h"

namespace vesk {

bool LassoPaintSettings::operator==(const LassoPaintSettings& o) const {
#define VESK_LASSO_EQUAL(type, name, def, key, kind) &&name == o.name
    return carve == o.carve VESK_LASSO_PAINT_FIELDS(VESK_LASSO_EQUAL);
#undef VESK_LASSO_EQUAL
}

bool LassoPaintPreset::hasPreview() const {
    // Testing the signs first keeps a negative side from becoming a huge size_t.
    return previewWidth > 0 && previewHeight > 0 &&
           previewPixels.size() == size_t(previewWidth) * size_t(previewHeight) * 4u;
}

void registerLassoPaintMetaTypes() {
    qRegisterMetaType<LassoPaintSettings>();
    qRegisterMetaType<LassoPaintPreset>();
}

} // namespace vesk
