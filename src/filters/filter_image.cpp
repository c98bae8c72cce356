/*
 * Brings a filter's images to RGBA8888 and hands its row loop out in bands. A filter calls prepare
 * first, and only then takes the destination's bits.
 */
#include "filters/filter_image.h"

#include "core/parallel_for.h"

namespace vesk::filterimage {

QImage prepare(const QImage& source, QImage& destination) {
    // Holds its own reference to the pixels: when one image is passed as both arguments,
    // destination detaches on its first write and src keeps the old pixels.
    QImage src =
        source.format() == QImage::Format_RGBA8888 ? source : source.convertToFormat(QImage::Format_RGBA8888);
    if (destination.size() != src.size() || destination.format() != QImage::Format_RGBA8888)
        destination = QImage(src.size(), QImage::Format_RGBA8888);
    return src;
}

void copyInto(const QImage& source, QImage& destination) {
    destination = source.format() == QImage::Format_RGBA8888
                      ? source.copy()
                      : source.convertToFormat(QImage::Format_RGBA8888);
}

void forRowBands(int64_t n, const std::function<void(int64_t, int64_t)>& body) {
    vesk::parallel::forChunks(n, 0, 64, body);
}

} // namespace vesk::filterimage
