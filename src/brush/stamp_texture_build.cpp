#include "brush/asset_stream.h"
#include "brush/image_file.h"
#include "brush/stamp_texture.h"

#include <QFile>
#include <QString>

#include <algorithm>
#include <cmath>
#include <system_error>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vesk {

namespace {

constexpr int kBlurLevels = 5;
constexpr int kMaxLevels = 1 + kBlurLevels;
constexpr int kMinSize = 64;
constexpr int kMaxSize = 2048;

// 0.299 R + 0.587 G + 0.114 B in per mille, exact: the texture code's grey rule.
inline uint32_t lumaPerMille(const uint8_t* p) {
    return 299u * p[0] + 587u * p[1] + 114u * p[2];
}

// Where the cropped content lands in the square, and how plane pixels map back to it.
struct Fit {
    int x0 = 0, y0 = 0;
    float scale = 1.0f; // source pixels per plane pixel
    float ox = 0.0f, oy = 0.0f, dw = 0.0f, dh = 0.0f;
};

// Bilinear resampling of a W x H plane of values into the size x size target, inside the
// content only; everything else is left as it is.
template <typename Value>
void resample(const Fit& fit, int size, int w, int h, Value value, uint8_t* target) {
    for (int py = 0; py < size; ++py) {
        const float t = float(py) - fit.oy;
        if (!(t >= -0.5f && t < fit.dh)) {
            continue;
        }
        const float sy = t * fit.scale + float(fit.y0);
        const int ty = int(sy);
        const int iy = std::clamp(ty, 0, h - 1);
        // Clamped below as well: with a scale above 2 a point half a pixel left of the
        // content can lie more than a whole source pixel before column 0.
        const int lower = std::clamp(ty + 1, 0, h - 1);
        const float fy = sy - float(iy);
        for (int px = 0; px < size; ++px) {
            const float u = float(px) - fit.ox;
            if (!(u >= -0.5f && u < fit.dw)) {
                continue;
            }
            const float sx = u * fit.scale + float(fit.x0);
            const int tx = int(sx);
            const int ix = std::clamp(tx, 0, w - 1);
            const int right = std::clamp(tx + 1, 0, w - 1);
            const float fx = sx - float(ix);
            const float top = float(value(right, iy)) * fx + float(value(ix, iy)) * (1.0f - fx);
            const float bottom = float(value(right, lower)) * fx + float(value(ix, lower)) * (1.0f - fx);
            const float mixed = std::clamp(top * (1.0f - fy) + bottom * fy, 0.0f, 255.0f);
            target[size_t(py) * size_t(size) + size_t(px)] = uint8_t(mixed);
        }
    }
}

Fit fitContent(int x0, int y0, int cw, int ch, int size) {
    Fit f;
    f.x0 = x0;
    f.y0 = y0;
    f.scale = float(std::max(cw, ch)) / float(size);
    f.dw = float(cw) / f.scale;
    f.dh = float(ch) / f.scale;
    f.ox = (float(size) - f.dw) / 2.0f;
    f.oy = (float(size) - f.dh) / 2.0f;
    return f;
}

int stampSizeFor(int side) {
    if (side <= 1) {
        return kMinSize;
    }
    int s = 1;
    while (s < side && s < kMaxSize) {
        s <<= 1;
    }
    return std::clamp(s, kMinSize, kMaxSize);
}

// The crop rectangle of the last setFromImage, which the tone plane reuses.
struct Crop {
    int x0 = 0, y0 = 0, width = 0, height = 0;
};

Crop cropOf(const std::vector<uint8_t>& cov, int w, int h) {
    int left = w, right = -1, top = h, bottom = -1;
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = cov.data() + size_t(y) * size_t(w);
        for (int x = 0; x < w; ++x) {
            if (row[x] > 8) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right < 0) {
        left = 0;
        right = w - 1;
        top = 0;
        bottom = h - 1;
    }
    const int mx = std::max(1, (right - left + 1) / 50);
    const int my = std::max(1, (bottom - top + 1) / 50);
    Crop c;
    c.x0 = std::max(0, left - mx);
    c.y0 = std::max(0, top - my);
    const int x1 = std::min(w - 1, right + mx);
    const int y1 = std::min(h - 1, bottom + my);
    c.width = x1 - c.x0 + 1;
    c.height = y1 - c.y0 + 1;
    return c;
}

bool lightOnTransparent(const uint8_t* pixels, int64_t count, int channels) {
    if (channels != 2 && channels != 4) {
        return false;
    }
    const int64_t step = std::max<int64_t>(1, count / 1000);
    int64_t opaque = 0, light = 0;
    for (int64_t i = 0; i < count; i += step) {
        const uint8_t* p = pixels + i * channels;
        if (p[channels - 1] <= 20) {
            continue;
        }
        ++opaque;
        // brightness / 255 > 0.7, in per mille of 255 so that no rounding decides it
        const uint32_t bright = channels == 2 ? 1000u * p[0] : lumaPerMille(p);
        if (bright > 178500u) {
            ++light;
        }
    }
    return opaque > 0 && light * 10 > opaque * 6;
}

std::vector<uint8_t> coverageOf(const uint8_t* pixels, int64_t count, int channels) {
    std::vector<uint8_t> cov(size_t(count), 0);
    const bool light = lightOnTransparent(pixels, count, channels);
    for (int64_t i = 0; i < count; ++i) {
        const uint8_t* p = pixels + i * channels;
        uint32_t v = 0;
        switch (channels) {
        case 1:
            v = 255u - p[0];
            break;
        case 2:
            v = light ? p[1] : (255u - p[0]) * p[1] / 255u;
            break;
        case 3:
            v = (255000u - lumaPerMille(p)) / 1000u;
            break;
        case 4:
            v = light ? p[3] : (255000u - lumaPerMille(p)) * p[3] / 255000u;
            break;
        default:
            break;
        }
        cov[size_t(i)] = uint8_t(v);
    }
    return cov;
}

} // namespace

int stampBlurRadius(int size, int level) {
    int r = 1;
    for (int i = 1; i < level; ++i) {
        r = std::min(size / 8, 2 * r);
    }
    return r;
}

bool StampTexture::setFromImage(const uint8_t* pixels, int width, int height, int channels,
                                bool skipBlurLevels) {
    if (!pixels || width < 1 || height < 1) {
        return false;
    }
    const int64_t count = int64_t(width) * height;
    const std::vector<uint8_t> cov = coverageOf(pixels, count, channels);
    const Crop crop = cropOf(cov, width, height);
    contentWidth = crop.width;
    contentHeight = crop.height;
    size = stampSizeFor(std::max(crop.width, crop.height));
    levels.assign(1, std::vector<uint8_t>(size_t(size) * size_t(size), 0));
    const Fit fit = fitContent(crop.x0, crop.y0, crop.width, crop.height, size);
    const size_t w = size_t(width);
    resample(
        fit, size, width, height, [&](int x, int y) { return cov[size_t(y) * w + size_t(x)]; },
        levels[0].data());
    if (!skipBlurLevels) {
        buildBlurLevels();
    }
    markChanged();
    return true;
}

bool StampTexture::setFromImageKeepColour(const uint8_t* pixels, int width, int height, int channels,
                                          bool skipBlurLevels) {
    if (!setFromImage(pixels, width, height, channels, skipBlurLevels)) {
        return false;
    }
    // The crop is the one setFromImage just made; rebuilding it costs one more pass.
    const Crop crop = cropOf(coverageOf(pixels, int64_t(width) * height, channels), width, height);
    const Fit fit = fitContent(crop.x0, crop.y0, crop.width, crop.height, size);
    tone.assign(size_t(size) * size_t(size), 128);
    const size_t w = size_t(width);
    auto toneAt = [&](int x, int y) -> uint32_t {
        const uint8_t* p = pixels + (size_t(y) * w + size_t(x)) * size_t(channels);
        switch (channels) {
        case 1:
        case 2:
            return p[0];
        case 3:
            return lumaPerMille(p) / 1000u;
        case 4:
            return p[3] > 9 ? lumaPerMille(p) / 1000u : 128u;
        default:
            return 128u;
        }
    };
    resample(fit, size, width, height, toneAt, tone.data());
    hasTone = true;
    markChanged();
    return true;
}

namespace {

// Exact truncated division of a window sum by d = 2r + 1 for every sum a pass can hold (at
// most 255 d). For d from 3 to 127 a 16-bit high multiply and a shift do it, which the compiler
// turns into eight or sixteen lanes at once; m = ceil(2^(16 + k) / d) with 2^k <= d keeps m in
// 16 bits and the error below one step.
struct NarrowDivide {
    uint16_t m = 0;
    int k = 0;
    explicit NarrowDivide(uint32_t d) {
        while ((2u << k) <= d) {
            ++k;
        }
        m = uint16_t(((uint32_t(1) << (16 + k)) + d - 1) / d);
    }
    uint16_t operator()(uint16_t s) const { return uint16_t(uint16_t((uint32_t(s) * m) >> 16) >> k); }
};

// out[x] = window sum hi[x] - lo[x] divided; the plain form, and the 16-bit one in SIMD.
template <typename Sum, typename Divide>
void windowRow(const Sum* hi, const Sum* lo, uint8_t* out, size_t n, const Divide& divide, size_t x = 0) {
    for (; x < n; ++x) {
        out[x] = uint8_t(divide(Sum(hi[x] - lo[x])));
    }
}

// out[x] = sum[x] divided, then the column sums move one row down.
template <typename Sum, typename Divide>
void columnStep(Sum* sum, const uint8_t* add, const uint8_t* sub, uint8_t* out, size_t n,
                const Divide& divide, size_t x = 0) {
    for (; x < n; ++x) {
        out[x] = uint8_t(divide(sum[x]));
        sum[x] = Sum(sum[x] + add[x] - sub[x]);
    }
}

#if defined(__SSE2__)
inline __m128i divide8(__m128i s, __m128i m, __m128i k) {
    return _mm_srl_epi16(_mm_mulhi_epu16(s, m), k);
}

void windowRow(const uint16_t* hi, const uint16_t* lo, uint8_t* out, size_t n, const NarrowDivide& divide) {
    const __m128i m = _mm_set1_epi16(short(divide.m));
    const __m128i k = _mm_cvtsi32_si128(divide.k);
    size_t x = 0;
    for (; x + 16 <= n; x += 16) {
        auto load = [](const uint16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
        const __m128i a = divide8(_mm_sub_epi16(load(hi + x), load(lo + x)), m, k);
        const __m128i b = divide8(_mm_sub_epi16(load(hi + x + 8), load(lo + x + 8)), m, k);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(a, b));
    }
    windowRow<uint16_t>(hi, lo, out, n, divide, x);
}

void columnStep(uint16_t* sum, const uint8_t* add, const uint8_t* sub, uint8_t* out, size_t n,
                const NarrowDivide& divide) {
    const __m128i m = _mm_set1_epi16(short(divide.m));
    const __m128i k = _mm_cvtsi32_si128(divide.k);
    const __m128i zero = _mm_setzero_si128();
    size_t x = 0;
    for (; x + 16 <= n; x += 16) {
        __m128i* s = reinterpret_cast<__m128i*>(sum + x);
        __m128i s0 = _mm_loadu_si128(s);
        __m128i s1 = _mm_loadu_si128(s + 1);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                         _mm_packus_epi16(divide8(s0, m, k), divide8(s1, m, k)));
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(add + x));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sub + x));
        s0 = _mm_sub_epi16(_mm_add_epi16(s0, _mm_unpacklo_epi8(a, zero)), _mm_unpacklo_epi8(b, zero));
        s1 = _mm_sub_epi16(_mm_add_epi16(s1, _mm_unpackhi_epi8(a, zero)), _mm_unpackhi_epi8(b, zero));
        _mm_storeu_si128(s, s0);
        _mm_storeu_si128(s + 1, s1);
    }
    columnStep<uint16_t>(sum, add, sub, out, n, divide, x);
}
#endif

struct WideDivide {
    uint32_t d;
    uint32_t operator()(uint32_t s) const { return s / d; }
};

// Sums are kept in Sum; with 16-bit sums the running prefix wraps, which is harmless: a
// difference of two wrapped prefixes is exact while the true window sum fits (255 d < 65536).
template <typename Sum, typename Divide>
void boxBlurPasses(const uint8_t* source, uint8_t* target, int side, int r, Divide divide,
                   std::vector<uint8_t>& tmp) {
    const size_t n = size_t(side);
    const size_t window = size_t(2 * r + 1);
    auto clampIndex = [side](long i) { return i < 0 ? 0 : (i >= side ? side - 1 : int(i)); };

    tmp.resize(n * n);
    // Horizontal: a prefix sum over the row padded with its edge pixels; each output is then
    // the difference of two prefixes, which vectorises.
    std::vector<Sum> prefix(n + window + 1);
    for (size_t y = 0; y < n; ++y) {
        const uint8_t* row = source + y * n;
        Sum running = 0;
        prefix[0] = 0;
        Sum* p = prefix.data() + 1;
        for (int i = 0; i < r; ++i) { // the left edge repeated
            running = Sum(running + row[0]);
            *p++ = running;
        }
        for (size_t i = 0; i < n; ++i) {
            running = Sum(running + row[i]);
            *p++ = running;
        }
        for (int i = 0; i < r; ++i) { // the right edge repeated
            running = Sum(running + row[n - 1]);
            *p++ = running;
        }
        windowRow(prefix.data() + window, prefix.data(), tmp.data() + y * n, n, divide);
    }
    // Vertical: one running sum per column, advanced a whole row at a time so that the inner
    // loop walks memory in order.
    std::vector<Sum> sums(n, 0);
    for (int k = -r; k <= r; ++k) {
        const uint8_t* row = tmp.data() + size_t(clampIndex(k)) * n;
        for (size_t x = 0; x < n; ++x) {
            sums[x] = Sum(sums[x] + row[x]);
        }
    }
    Sum* sum = sums.data();
    for (int y = 0; y < side; ++y) {
        uint8_t* out = target + size_t(y) * n;
        const uint8_t* add = tmp.data() + size_t(clampIndex(y + r + 1)) * n;
        const uint8_t* sub = tmp.data() + size_t(clampIndex(y - r)) * n;
        columnStep(sum, add, sub, out, n, divide);
    }
}

void boxBlurWith(const uint8_t* source, uint8_t* target, int side, int radius,
                 std::vector<uint8_t>& scratch) {
    if (side <= 0) {
        return;
    }
    const int r = std::max(0, radius);
    const uint32_t d = uint32_t(2 * r + 1);
    if (d > 1 && d <= 127) {
        boxBlurPasses<uint16_t>(source, target, side, r, NarrowDivide(d), scratch);
    } else {
        boxBlurPasses<uint32_t>(source, target, side, r, WideDivide{d}, scratch);
    }
}

} // namespace

void boxBlur(const uint8_t* source, uint8_t* target, int side, int radius) {
    std::vector<uint8_t> scratch;
    boxBlurWith(source, target, side, radius, scratch);
}

void StampTexture::buildBlurLevels() {
    if (levels.empty() || size <= 0 || !hasLevels()) {
        return;
    }
    const size_t plane = size_t(size) * size_t(size);
    // Planes already there are reused: every byte of them is written below.
    levels.resize(1 + kBlurLevels);
    std::vector<uint8_t> scratch;
    for (int i = 1; i <= kBlurLevels; ++i) {
        levels[size_t(i)].resize(plane);
        boxBlurWith(levels[size_t(i - 1)].data(), levels[size_t(i)].data(), size, stampBlurRadius(size, i),
                    scratch);
    }
    markChanged();
}

std::string mipCachePath(const std::string& imagePath) {
    const std::filesystem::path p(imagePath);
    return (p.parent_path() / (p.stem().string() + ".mipcache")).string();
}

bool isInsideFolder(const std::string& imagePath, const std::filesystem::path& folder) {
    if (folder.empty() || imagePath.empty()) {
        return false;
    }
    std::error_code ec;
    const std::filesystem::path image = std::filesystem::weakly_canonical(imagePath, ec);
    if (ec) {
        return false;
    }
    const std::filesystem::path root = std::filesystem::weakly_canonical(folder, ec);
    if (ec) {
        return false;
    }
    auto i = image.begin();
    for (auto f = root.begin(); f != root.end(); ++f, ++i) {
        if (f->empty() && std::next(f) == root.end()) {
            break; // a trailing separator
        }
        if (i == image.end() || *i != *f) {
            return false;
        }
    }
    return i != image.end();
}

bool StampTexture::readMipCache(const std::string& imagePath) {
    if (!hasLevels()) {
        return false;
    }
    QFile file(QString::fromStdString(mipCachePath(imagePath)));
    return file.open(QIODevice::ReadOnly) && readMipCache(file);
}

bool StampTexture::readMipCache(QIODevice& device) {
    if (!hasLevels()) {
        return false;
    }
    AssetReader in(device);
    uint32_t version = 0;
    int32_t side = 0, count = 0;
    if (!in.readMagic("MCCH") || !in.readU32(version) || version != 1 || !in.readI32(side) || side != size ||
        !in.readI32(count) || count < 1 || count > kMaxLevels) {
        return false;
    }
    const int64_t plane = int64_t(size) * size;
    std::vector<std::vector<uint8_t>> read(static_cast<size_t>(count));
    for (auto& level : read) {
        if (!in.readBytes(level, plane)) {
            return false;
        }
    }
    // Level 0 was just made from the image: a cache whose sharp plane differs belongs to an
    // older version of the image, and its blurs would paint the old shape.
    if (read[0] != levels[0]) {
        return false;
    }
    levels = std::move(read);
    markChanged();
    return true;
}

void StampTexture::writeMipCache(const std::string& imagePath) const {
    if (!hasLevels()) {
        return;
    }
    const int n = completeLevels();
    AssetWriter out;
    out.raw("MCCH", 4);
    out.u32(1);
    out.i32(size);
    out.i32(n);
    const size_t plane = size_t(size) * size_t(size);
    for (int i = 0; i < n; ++i) {
        out.raw(levels[size_t(i)].data(), plane);
    }
    // A plain write: the reader checks every field and level 0 against the image, so a
    // cut file is only ever rebuilt.
    QFile file(QString::fromStdString(mipCachePath(imagePath)));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(out.bytes());
    }
}

bool StampTexture::loadImpl(const std::string& imagePath, const std::filesystem::path& cacheFolder,
                            bool keepColour) {
    int w = 0, h = 0, c = 0;
    DecodedPixels pixels = decodeImageFile(imagePath, w, h, c, 0);
    if (!pixels) {
        return false;
    }
    const bool ok = keepColour ? setFromImageKeepColour(pixels.get(), w, h, c, true)
                               : setFromImage(pixels.get(), w, h, c, true);
    pixels.reset();
    if (!ok) {
        return false;
    }
    const bool useCache = isInsideFolder(imagePath, cacheFolder);
    if (!useCache || !readMipCache(imagePath)) {
        buildBlurLevels();
        if (useCache) {
            writeMipCache(imagePath);
        }
    }
    return true;
}

bool StampTexture::loadFromFile(const std::string& imagePath, const std::filesystem::path& cacheFolder) {
    return loadImpl(imagePath, cacheFolder, false);
}

bool StampTexture::loadColourFromFile(const std::string& imagePath,
                                      const std::filesystem::path& cacheFolder) {
    return loadImpl(imagePath, cacheFolder, true);
}

void StampTexture::dropLevels() {
    std::vector<std::vector<uint8_t>>().swap(levels);
    std::vector<uint8_t>().swap(tone);
    markChanged();
}

} // namespace vesk
