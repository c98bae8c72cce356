/*
 * Builds the list of filters by pairing each class's static name and id with a factory, so a class
 * listed here needs kName, kId and a default constructor.
 */
#include "filters/blur_filter.h"
#include "filters/filter.h"
#include "filters/high_pass_filter.h"
#include "filters/limited_palette_filter.h"
#include "filters/median_filter.h"
#include "filters/mosaic_filter.h"
#include "filters/sharpen_filter.h"
#include "filters/sobel_filter.h"
#include "filters/textured_blur_filter.h"

namespace vesk {

namespace {

// The lambda captures nothing and makes a new filter on each call, so two calls give separate
// objects.
template <typename Kind> FilterEntry entry() {
    return FilterEntry{QString::fromLatin1(Kind::kName), QString::fromLatin1(Kind::kId),
                       [] { return std::unique_ptr<Filter>(new Kind()); }};
}

} // namespace

std::vector<FilterEntry> kernelFilterRegistry() {
    // In menu order. Ids are what documents and presets store, so they never change.
    return {
        entry<BlurFilter>(),         entry<SharpenFilter>(),        entry<SobelFilter>(),
        entry<HighPassFilter>(),     entry<MosaicFilter>(),         entry<MedianFilter>(),
        entry<TexturedBlurFilter>(), entry<LimitedPaletteFilter>(),
    };
}

} // namespace vesk
