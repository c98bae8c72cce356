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

template <typename Kind> FilterEntry entry(const char* name, const char* id) {
    return FilterEntry{QString::fromLatin1(name), QString::fromLatin1(id),
                       [] { return std::unique_ptr<Filter>(new Kind()); }};
}

} // namespace

std::vector<FilterEntry> kernelFilterRegistry() {
    // Ids are what documents and presets store, so they never change.
    return {
        entry<BlurFilter>("Gaussian Blur", "blur"),
        entry<SharpenFilter>("Sharpen", "sharpen"),
        entry<SobelFilter>("Sobel Edges", "sobel"),
        entry<HighPassFilter>("High Pass", "highpass"),
        entry<MosaicFilter>("Mosaic", "mosaic"),
        entry<MedianFilter>("Median", "median"),
        entry<TexturedBlurFilter>("Textured Blur", "texblur"),
        entry<LimitedPaletteFilter>("Limited Palette", "limitedpal"),
    };
}

} // namespace vesk
