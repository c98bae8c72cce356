/*
 * Renders a document down to a small PNG, packs that PNG with a fixed-size trailer, and reads the
 * pair back from the end of a file. Rendering flattens at up to twice the wanted side, halves once
 * if needed, then encodes. Because the trailer comes last, the reader finds it from the file size
 * alone, without parsing what precedes it. Failed checks and failed reads give an empty result,
 * not an error code.
 */
#include "io/wip_thumbnail.h"

#include "document/document.h"
#include "document/layers/group_flatten.h"
#include "io/round_canvas_alpha.h"

#include <QFile>
#include <QString>
#include <QtEndian>

#include <algorithm>
#include <cstring>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace vesk::DocumentIO {

namespace {

// Write callback for stb: context is the PNG vector, which grows by each chunk handed over.
void appendPng(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const auto* p = static_cast<const uint8_t*>(data);
    out->insert(out->end(), p, p + size);
}

} // namespace

std::vector<uint8_t> halveRgba8(const std::vector<uint8_t>& rgba, int32_t width, int32_t height) {
    const int32_t w = std::max(1, width / 2);
    const int32_t h = std::max(1, height / 2);
    std::vector<uint8_t> out(size_t(w) * size_t(h) * 4);
    // Too short an input gives a zeroed image of the promised size, so callers can still index the
    // result.
    if (width < 1 || height < 1 || rgba.size() < size_t(width) * size_t(height) * 4)
        return out;
    for (int32_t y = 0; y < h; ++y) {
        // The clamp matters for a side of 1: with height 1, both y0 and y1 are row 0, which is
        // averaged with itself.
        const int32_t y0 = std::min(2 * y, height - 1);
        const int32_t y1 = std::min(2 * y + 1, height - 1);
        for (int32_t x = 0; x < w; ++x) {
            const int32_t x0 = std::min(2 * x, width - 1);
            const int32_t x1 = std::min(2 * x + 1, width - 1);
            const uint8_t* a = &rgba[(size_t(y0) * size_t(width) + size_t(x0)) * 4];
            const uint8_t* b = &rgba[(size_t(y0) * size_t(width) + size_t(x1)) * 4];
            const uint8_t* c = &rgba[(size_t(y1) * size_t(width) + size_t(x0)) * 4];
            const uint8_t* d = &rgba[(size_t(y1) * size_t(width) + size_t(x1)) * 4];
            uint8_t* o = &out[(size_t(y) * size_t(w) + size_t(x)) * 4];
            // Adding 2 before the shift rounds to nearest: 1, 1, 2, 2 sums to 6 and gives 2, not
            // 1.
            for (int k = 0; k < 4; ++k)
                o[k] = uint8_t((int(a[k]) + b[k] + c[k] + d[k] + 2) >> 2);
        }
    }
    return out;
}

WipThumbnail renderThumbnail(const Document& document, int32_t maxSide) {
    const int32_t width = document.width();
    const int32_t height = document.height();
    if (width < 1 || height < 1 || maxSide < 1)
        return {};
    int32_t w = 0, h = 0;
    std::vector<uint8_t> pixels = groupflat::flattenDocument(*document.layers, width, height, -1, 2 * maxSide,
                                                             &w, &h, document.backgroundColour);
    if (w < 1 || h < 1 || pixels.size() < size_t(w) * size_t(h) * 4)
        return {};
    // With maxSide 256, a 512 x 256 flatten becomes 256 x 128, while a 200 x 100 one stays as it
    // is. The new w and h must match halveRgba8's own rounding, since the row stride below comes
    // from them.
    if (w > maxSide || h > maxSide) {
        pixels = halveRgba8(pixels, w, h);
        w = std::max(1, w / 2);
        h = std::max(1, h / 2);
    }
    // Cut after the halving, so the ellipse is made for the final size.
    if (document.canvasShape == CanvasShape::Round)
        applyRoundCanvasAlpha(pixels.data(), pixels.size(), w, h);
    WipThumbnail result;
    result.png.reserve(64 * 1024);
    if (!stbi_write_png_to_func(appendPng, &result.png, w, h, 4, pixels.data(), w * 4) ||
        result.png.empty() || result.png.size() > kMaxThumbnailPng)
        return {};
    result.width = w;
    result.height = h;
    return result;
}

std::vector<uint8_t> appendThumbnailTrailer(const WipThumbnail& thumbnail) {
    if (thumbnail.width < 1 || thumbnail.height < 1 || thumbnail.png.empty() ||
        thumbnail.png.size() > kMaxThumbnailPng)
        return {};
    std::vector<uint8_t> out(thumbnail.png.size() + kTrailerBytes);
    std::memcpy(out.data(), thumbnail.png.data(), thumbnail.png.size());
    uint8_t* t = out.data() + thumbnail.png.size();
    // Byte offsets are 0 width, 4 height, 8 PNG length and 12 magic, 20 in all; the byte order is
    // fixed whatever the host.
    qToLittleEndian<uint32_t>(uint32_t(thumbnail.width), t);
    qToLittleEndian<uint32_t>(uint32_t(thumbnail.height), t + 4);
    qToLittleEndian<uint32_t>(uint32_t(thumbnail.png.size()), t + 8);
    std::memcpy(t + 12, kTrailerMagic, 8);
    return out;
}

WipThumbnail readThumbnail(const std::string& path) {
    QFile file(QString::fromUtf8(path.data(), qsizetype(path.size())));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const qint64 size = file.size();
    if (size < qint64(kTrailerBytes) || !file.seek(size - qint64(kTrailerBytes)))
        return {};
    uint8_t t[kTrailerBytes];
    if (file.read(reinterpret_cast<char*>(t), qint64(kTrailerBytes)) != qint64(kTrailerBytes))
        return {};
    if (std::memcmp(t + 12, kTrailerMagic, 8) != 0)
        return {};
    const uint32_t w = qFromLittleEndian<uint32_t>(t), h = qFromLittleEndian<uint32_t>(t + 4),
                   n = qFromLittleEndian<uint32_t>(t + 8);
    // Checked before the resize, so a damaged length cannot cause a huge allocation. The
    // subtraction cannot wrap, as size is at least kTrailerBytes here: a 1020-byte file allows n
    // up to 1000.
    if (w == 0 || h == 0 || n == 0 || w > kMaxTrailerSide || h > kMaxTrailerSide || n > kMaxThumbnailPng ||
        uint64_t(n) > uint64_t(size) - kTrailerBytes)
        return {};
    if (!file.seek(size - qint64(kTrailerBytes) - qint64(n)))
        return {};
    WipThumbnail result;
    result.png.resize(n);
    if (file.read(reinterpret_cast<char*>(result.png.data()), qint64(n)) != qint64(n))
        return {};
    result.width = int32_t(w);
    result.height = int32_t(h);
    return result;
}

} // namespace vesk::DocumentIO
