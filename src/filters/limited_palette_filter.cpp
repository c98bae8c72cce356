/*
 * Reduces an image's colours by mapping each distinct 24-bit colour once and then looking up every
 * pixel. applyCpu hands mapDistinctColours a function that unpacks a key into a Colour, runs it
 * through settings_.quantise and packs the result again; the alpha byte is carried over unchanged.
 * The settings hold a pointer to this filter's palette_, so each path that fills settings_ has to
 * point it back there. parameters and setParameter share the row numbers of the enum at the top.
 */
#include "filters/limited_palette_filter.h"

#include "core/parallel_for.h"
#include "filters/filter_image.h"
#include "filters/filter_param_table.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <unordered_map>

namespace vesk {

namespace {

// These values are also the order in which parameters() pushes its rows, so moving one here means
// moving its row there. kParamCount is the number of rows.
enum : int32_t { kMatch, kBrightness, kMode, kBitsR, kBitsG, kBitsB, kLevels, kParamCount };

// Rows whose value lives in the settings; "Match" and "Brightness curve" are set by hand.
constexpr ParamSpec kMatchSpec{"Match", 0.0f, 1.0f, 1.0f, 0, 0.0f, ParamStore::Clamp, 0.0f, 1.0f};
constexpr ParamSpec kBrightnessSpec{"Brightness curve", 0.5f, 1.0f, 0.01f, 2, 0.95f,
                                    ParamStore::Clamp,  0.5f, 1.0f};
constexpr ParamSpec kModeSpec{"Mode", 0.0f, 2.0f, 1.0f, 0, 1.0f, ParamStore::RoundClamp, 0.0f, 2.0f};
constexpr ParamSpec kBitsSpec[] = {
    {"Bits R", 1.0f, 8.0f, 1.0f, 0, 6.0f, ParamStore::RoundClamp, 1.0f, 8.0f},
    {"Bits G", 1.0f, 8.0f, 1.0f, 0, 6.0f, ParamStore::RoundClamp, 1.0f, 8.0f},
    {"Bits B", 1.0f, 8.0f, 1.0f, 0, 6.0f, ParamStore::RoundClamp, 1.0f, 8.0f},
};
constexpr ParamSpec kLevelsSpec{"Levels", 1.0f, 8.0f, 1.0f, 0, 1.0f, ParamStore::RoundClamp, 1.0f, 8.0f};

constexpr int64_t kMaxChunks = 64;
// One slot for each possible 24-bit key; at four bytes a slot the table takes 64 MiB.
constexpr size_t kKeyCount = size_t(1) << 24;

// Alpha is left out, so pixels that differ only in alpha share a key. Bytes 255, 128, 0 give
// 0xFF8000.
uint32_t keyOf(const uint8_t* p) {
    return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | uint32_t(p[2]);
}

// Rounds to nearest with halves going up: 0.5 gives 127.5 and so 128. The clamp takes values
// outside 0 to 1 to the nearer end.
uint8_t roundByte(float v) {
    return uint8_t(std::clamp(std::lround(v * 255.0f), 0L, 255L));
}

} // namespace

LimitedPaletteFilter::LimitedPaletteFilter() : palette_(GrubPalette::instance()) {
    settings_.mode = 1;
    settings_.palette = &palette_;
}

LimitedPaletteFilter::LimitedPaletteFilter(const LimitedPaletteFilter& other)
    : Filter(other), palette_(other.palette_), settings_(other.settings_) {
    // The copied settings still point at the other filter's palette, which may be destroyed before
    // this copy; clone() depends on the pointer being moved here.
    settings_.palette = &palette_;
}

void LimitedPaletteFilter::adoptSettings(const QuantiseSettings& settings) {
    settings_ = settings;
    // Replaces the caller's palette pointer: the other settings are taken over, while palette_ and
    // its gamma stay as they were.
    settings_.palette = &palette_;
}

QString LimitedPaletteFilter::name() const {
    if (settings_.mode == 1)
        return QStringLiteral("Limited Palette (%1)").arg(QString::fromUtf8(palette_.name()));
    // greyBits is a bit count, so 3 is shown as 8 levels.
    if (settings_.mode == 2)
        return QStringLiteral("Limited Palette (greyscale, %1 levels)").arg(1 << settings_.greyBits);
    return QStringLiteral("Limited Palette (%1-%2-%3 bit)")
        .arg(settings_.bitsR)
        .arg(settings_.bitsG)
        .arg(settings_.bitsB);
}

QString LimitedPaletteFilter::id() const {
    return QString::fromLatin1(kId);
}

std::unique_ptr<Filter> LimitedPaletteFilter::clone() const {
    return std::unique_ptr<Filter>(new LimitedPaletteFilter(*this));
}

// Pushes all seven rows in every mode and only hides those the mode doesn't use, so a row's index
// stays the same when the mode changes.
std::vector<FilterParam> LimitedPaletteFilter::parameters() const {
    const uint8_t mode = settings_.mode;
    std::vector<FilterParam> out;
    out.reserve(kParamCount);
    FilterParam match = advertisedParam(kMatchSpec, settings_.engineRule == 1 ? 1.0f : 0.0f);
    match.choices = {QStringLiteral("Nearest reachable colour"), QStringLiteral("As the target converts it")};
    match.hidden = mode != 1;
    out.push_back(match);
    FilterParam brightness = advertisedParam(kBrightnessSpec, palette_.gamma());
    brightness.hidden = mode != 1;
    out.push_back(brightness);
    FilterParam modeRow = advertisedParam(kModeSpec, float(mode));
    modeRow.choices = {QStringLiteral("Bit depth"), QString::fromUtf8(palette_.name()),
                       QStringLiteral("Greyscale")};
    out.push_back(modeRow);
    const int bits[] = {settings_.bitsR, settings_.bitsG, settings_.bitsB};
    for (size_t i = 0; i < 3; ++i) {
        FilterParam row = advertisedParam(kBitsSpec[i], float(bits[i]));
        row.hidden = mode != 0;
        out.push_back(row);
    }
    FilterParam levels = advertisedParam(kLevelsSpec, float(settings_.greyBits));
    levels.hidden = mode != 2;
    out.push_back(levels);
    return out;
}

void LimitedPaletteFilter::setParameter(int32_t index, float value) {
    switch (index) {
    case kMatch:
        // NaN fails the comparison and so selects 0.
        settings_.engineRule = value >= 0.5f ? 1 : 0;
        break;
    case kBrightness:
        // NaN falls back to the gamma of GrubPalette::instance(), so it never reaches setGamma.
        palette_.setGamma(std::isnan(value) ? GrubPalette::instance().gamma() : value);
        break;
    case kMode:
        settings_.mode = uint8_t(storedParamValue(kModeSpec, value));
        break;
    case kBitsR:
        settings_.bitsR = int(storedParamValue(kBitsSpec[0], value));
        break;
    case kBitsG:
        settings_.bitsG = int(storedParamValue(kBitsSpec[1], value));
        break;
    case kBitsB:
        settings_.bitsB = int(storedParamValue(kBitsSpec[2], value));
        break;
    case kLevels:
        settings_.greyBits = int(storedParamValue(kLevelsSpec, value));
        break;
    default:
        break;
    }
}

void LimitedPaletteFilter::applyCpu(const QImage& source, QImage& destination) const {
    mapDistinctColours(source, destination, [this](uint32_t key) {
        const Colour c{float((key >> 16) & 0xFF) / 255.0f, float((key >> 8) & 0xFF) / 255.0f,
                       float(key & 0xFF) / 255.0f, 1.0f};
        const Colour q = settings_.quantise(c);
        return (uint32_t(roundByte(q.r)) << 16) | (uint32_t(roundByte(q.g)) << 8) | uint32_t(roundByte(q.b));
    });
}

// mapKey has to bear calls from several threads at once, as the chunks can run in parallel. It
// should depend on nothing but its key, since one result serves every pixel of that colour. Only
// the low 24 bits of the result reach the pixels.
void mapDistinctColours(const QImage& source, QImage& destination,
                        const std::function<uint32_t(uint32_t key)>& mapKey) {
    if (source.width() <= 0 || source.height() <= 0)
        return;
    const QImage src = filterimage::prepare(source, destination);
    if (destination.isNull())
        return;
    const int w = src.width();
    const int h = src.height();
    uint8_t* const dstBits = destination.bits();
    const qsizetype dstStride = destination.bytesPerLine();

    // One entry per 24-bit colour: -1 unseen, -2 seen, then the mapped colour.
    std::unique_ptr<int32_t[]> table(new (std::nothrow) int32_t[kKeyCount]);
    if (!table) {
        // Without room for the table, a hash of the colours met does the same work slower.
        std::unordered_map<uint32_t, uint32_t> mapped;
        for (int y = 0; y < h; ++y) {
            const uint8_t* in = src.constScanLine(y);
            uint8_t* out = dstBits + y * dstStride;
            for (int x = 0; x < w; ++x) {
                const uint32_t key = keyOf(in + 4 * x);
                auto it = mapped.find(key);
                if (it == mapped.end())
                    it = mapped.emplace(key, mapKey(key)).first;
                out[4 * x] = uint8_t(it->second >> 16);
                out[4 * x + 1] = uint8_t(it->second >> 8);
                out[4 * x + 2] = uint8_t(it->second);
                out[4 * x + 3] = in[4 * x + 3];
            }
        }
        return;
    }
    // Setting every byte to 0xFF makes each int32_t -1, the unseen mark.
    std::memset(table.get(), 0xFF, kKeyCount * sizeof(int32_t));

    std::vector<uint32_t> keys;
    keys.reserve(65536);
    for (int y = 0; y < h; ++y) {
        const uint8_t* in = src.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            const uint32_t key = keyOf(in + 4 * x);
            if (table[key] == -1) {
                // Marking the key at once keeps later pixels of the same colour from adding it
                // again, so keys holds no duplicates and mapKey runs once per colour.
                table[key] = -2;
                keys.push_back(key);
            }
        }
    }

    const int64_t n = int64_t(keys.size());
    const int64_t chunks = std::min(n, kMaxChunks);
    // Rounds up so that the chunks cover all keys. 130 keys in 64 chunks give 3 per chunk: chunk
    // 43 takes just key 129, and chunk 44 would start at 132, past the end, so it does nothing.
    // The image has at least one pixel here, so chunks is never 0.
    const int64_t perChunk = (n + chunks - 1) / chunks;
    std::vector<uint32_t> results(keys.size());
    parallel::forEachIndex(chunks, 0, 1, [&](int64_t k) {
        const int64_t end = std::min(n, (k + 1) * perChunk);
        for (int64_t i = k * perChunk; i < end; ++i)
            results[size_t(i)] = mapKey(keys[size_t(i)]);
    });
    // results runs parallel to keys, so index i joins a colour to its mapping. This overwrites
    // every -2 before the last pass reads the table.
    for (size_t i = 0; i < keys.size(); ++i)
        table[keys[i]] = int32_t(results[i]);

    for (int y = 0; y < h; ++y) {
        const uint8_t* in = src.constScanLine(y);
        uint8_t* out = dstBits + y * dstStride;
        for (int x = 0; x < w; ++x) {
            const uint32_t mappedColour = uint32_t(table[keyOf(in + 4 * x)]);
            out[4 * x] = uint8_t(mappedColour >> 16);
            out[4 * x + 1] = uint8_t(mappedColour >> 8);
            out[4 * x + 2] = uint8_t(mappedColour);
            out[4 * x + 3] = in[4 * x + 3];
        }
    }
}

} // namespace vesk
