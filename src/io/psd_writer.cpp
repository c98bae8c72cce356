#include "io/psd_writer.h"

#include "core/durable_save_file.h"
#include "core/parallel_for.h"
#include "document/document.h"
#include "document/group_flatten.h"
#include "document/layer.h"
#include "document/layer_stack.h"
#include "document/tiled_canvas.h"
#include "io/image_exporter.h"
#include "io/psd_reader.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace vesk::PsdWriter {

namespace {

constexpr int32_t kMaxPsdSide = 30000;
constexpr int32_t kMaxPsbSide = 300000;
constexpr uint64_t kPsdLimit = uint64_t(1) << 31;

bool endsWithIgnoringCase(const std::string& s, const char* suffix) {
    const size_t n = std::strlen(suffix);
    if (s.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != suffix[i])
            return false;
    return true;
}

void appendBytes(std::vector<uint8_t>& out, const void* data, size_t n) {
    const auto* p = static_cast<const uint8_t*>(data);
    out.insert(out.end(), p, p + n);
}

uint8_t toByte(float v) {
    return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

const char* blendKeyOf(BlendMode mode) {
    const char* key = psdKeyForBlendMode(mode);
    return key ? key : "norm";
}

// The record fields every kind shares, from the channel list to the flags byte.
struct RecordHead {
    int32_t bottom = 0, right = 0;
    std::vector<std::pair<int16_t, uint64_t>> channels;
    const char* blendKey = "norm";
    uint8_t opacity = 255;
    bool hidden = false;
};

void appendRecord(std::vector<uint8_t>& out, const RecordHead& head, const std::vector<uint8_t>& extra,
                  bool psb) {
    appendU32(out, 0);
    appendU32(out, 0);
    appendU32(out, uint32_t(head.bottom));
    appendU32(out, uint32_t(head.right));
    appendU16(out, uint16_t(head.channels.size()));
    for (const auto& [id, length] : head.channels) {
        appendU16(out, uint16_t(id));
        appendLength(out, length, psb);
    }
    appendBytes(out, "8BIM", 4);
    appendBytes(out, head.blendKey, 4);
    appendU8(out, head.opacity);
    appendU8(out, 0); // clipping
    appendU8(out, head.hidden ? 2 : 0);
    appendU8(out, 0);
    appendU32(out, uint32_t(extra.size() + (extra.size() & 1)));
    appendBytes(out, extra.data(), extra.size());
    if (extra.size() & 1)
        appendU8(out, 0);
}

void appendMaskData(std::vector<uint8_t>& extra, const Layer* layer, int32_t width, int32_t height) {
    if (!layer || !layer->mask) {
        appendU32(extra, 0);
        return;
    }
    appendU32(extra, 20);
    appendU32(extra, 0);
    appendU32(extra, 0);
    appendU32(extra, uint32_t(height));
    appendU32(extra, uint32_t(width));
    appendU8(extra, 0);
    appendU8(extra, layer->maskEnabled ? 0 : 2);
    appendU16(extra, 0);
}

void appendSectionDivider(std::vector<uint8_t>& extra, uint32_t type, const char* blendKey) {
    appendBytes(extra, "8BIMlsct", 8);
    appendU32(extra, 12);
    appendU32(extra, type);
    appendBytes(extra, "8BIM", 4);
    appendBytes(extra, blendKey, 4);
}

// The four planes of an RGBA8 buffer, each PackBits-encoded row by row (the row byte counts
// and the rows kept apart), the planes on parallel workers.
struct PackedPlanes {
    std::vector<uint8_t> counts[4];
    std::vector<uint8_t> rows[4];
    size_t size(int c) const { return counts[c].size() + rows[c].size(); }
};

PackedPlanes packPlanes(const std::vector<unsigned char>& rgba, int32_t width, int32_t height, bool psb) {
    PackedPlanes packed;
    const size_t area = size_t(width) * size_t(height);
    parallel::forEachIndex(4, 4, 1, [&](int64_t c) {
        std::vector<uint8_t> plane(area);
        for (size_t p = 0; p < area; ++p)
            plane[p] = rgba[p * 4 + size_t(c)];
        std::vector<uint8_t>& counts = packed.counts[c];
        std::vector<uint8_t>& rows = packed.rows[c];
        counts.reserve(size_t(height) * (psb ? 4 : 2));
        for (int32_t y = 0; y < height; ++y) {
            const size_t before = rows.size();
            packBitsRow(plane.data() + size_t(y) * size_t(width), width, rows);
            if (psb)
                appendU32(counts, uint32_t(rows.size() - before));
            else
                appendU16(counts, uint16_t(rows.size() - before));
        }
    });
    return packed;
}

void appendRawPlane(std::vector<uint8_t>& out, const std::vector<unsigned char>& rgba, size_t area, int c) {
    const size_t at = out.size();
    out.resize(at + area);
    for (size_t p = 0; p < area; ++p)
        out[at + p] = rgba[p * 4 + size_t(c)];
}

struct Built {
    std::vector<uint8_t> head; // header, colour mode data, resources
    std::vector<uint8_t> records;
    // The channel data of each record, kept apart so that no buffer of every layer's data is
    // ever copied whole.
    std::vector<std::vector<uint8_t>> channels;
    uint64_t channelBytes = 0;
    uint16_t count = 0;
    uint16_t mergedCompression = 0;
    std::vector<uint8_t> merged;
};

int build(const Document& document, bool psb, Built& b) {
    const LayerStack& stack = *document.layers;
    const int32_t width = stack.width, height = stack.height;
    if (stack.tileFormat != 0 || width <= 0 || height <= 0)
        return Failed;
    const int32_t limit = psb ? kMaxPsbSide : kMaxPsdSide;
    if (width > limit || height > limit)
        return !psb && width <= kMaxPsbSide && height <= kMaxPsbSide ? TooLargeForPsd : Failed;

    b.head.reserve(1024);
    appendBytes(b.head, "8BPS", 4);
    appendU16(b.head, psb ? 2 : 1);
    b.head.insert(b.head.end(), 6, 0);
    appendU16(b.head, 4);
    appendU32(b.head, uint32_t(height));
    appendU32(b.head, uint32_t(width));
    appendU16(b.head, 8);
    appendU16(b.head, 3);
    appendU32(b.head, 0);
    appendU32(b.head, 22);
    appendBytes(b.head, "8BIM", 4);
    appendU16(b.head, 1010);
    appendU16(b.head, 0);
    appendU32(b.head, 10);
    appendU16(b.head, 0);
    appendU16(b.head, toU16Colour(document.backgroundColour.r));
    appendU16(b.head, toU16Colour(document.backgroundColour.g));
    appendU16(b.head, toU16Colour(document.backgroundColour.b));
    appendU16(b.head, 0);

    const size_t area = size_t(width) * size_t(height);
    for (int32_t i = 0; i < stack.count(); ++i) {
        const LayerPtr& layer = stack.layers[size_t(i)];
        if (layer->adjustment.isAdjustment())
            continue;
        if (b.count == UINT16_MAX)
            return Failed;
        RecordHead head;
        std::vector<uint8_t> extra;
        std::vector<uint8_t> data;
        if (layer->isGroupEnd()) {
            head.channels = {{0, 2}, {1, 2}, {2, 2}, {-1, 2}};
            head.hidden = true;
            appendMaskData(extra, nullptr, width, height);
            appendU32(extra, 0);
            appendLayerName(extra, "</Layer group>");
            appendUnicodeName(extra, "</Layer group>");
            appendSectionDivider(extra, 3, "norm");
            data.insert(data.end(), 8, 0);
        } else {
            const bool folder = layer->isGroupFolder();
            head.blendKey = folder && layer->passThrough ? "pass" : blendKeyOf(layer->blendMode);
            head.opacity = toByte(layer->opacity);
            head.hidden = !layer->visible;
            if (folder) {
                head.channels = {{0, 2}, {1, 2}, {2, 2}, {-1, 2}};
                data.insert(data.end(), 8, 0);
            } else {
                head.bottom = height;
                head.right = width;
                const std::vector<unsigned char> rgba = ImageExporter::layerToRGBA8(document, i);
                const PackedPlanes packed = packPlanes(rgba, width, height, psb);
                const int16_t ids[4] = {0, 1, 2, -1};
                // As writeChannel: PackBits only when smaller than the raw plane.
                for (int c = 0; c < 4; ++c) {
                    const size_t before = data.size();
                    if (packed.size(c) < area) {
                        appendU16(data, 1);
                        data.insert(data.end(), packed.counts[c].begin(), packed.counts[c].end());
                        data.insert(data.end(), packed.rows[c].begin(), packed.rows[c].end());
                    } else {
                        appendU16(data, 0);
                        appendRawPlane(data, rgba, area, c);
                    }
                    head.channels.emplace_back(ids[c], data.size() - before);
                }
            }
            if (layer->mask) {
                const std::vector<uint8_t> grey = maskToGrey(*layer->mask, width, height);
                head.channels.emplace_back(-2, writeChannel(grey.data(), width, height, psb, data));
            }
            appendMaskData(extra, layer.get(), width, height);
            appendU32(extra, 0);
            appendLayerName(extra, layer->name);
            appendUnicodeName(extra, layer->name);
            if (folder)
                appendSectionDivider(extra, layer->groupOpen ? 1 : 2, head.blendKey);
            if (!psb && !folder && b.channelBytes + data.size() > kPsdLimit)
                return TooLargeForPsd;
        }
        appendRecord(b.records, head, extra, psb);
        b.channelBytes += data.size();
        b.channels.push_back(std::move(data));
        ++b.count;
    }

    const std::vector<uint8_t> composite = flattenComposite(stack, width, height);
    const PackedPlanes packed = packPlanes(composite, width, height, psb);
    if (packed.size(0) + packed.size(1) + packed.size(2) + packed.size(3) < 4 * area) {
        b.mergedCompression = 1;
        for (const std::vector<uint8_t>& counts : packed.counts)
            b.merged.insert(b.merged.end(), counts.begin(), counts.end());
        for (const std::vector<uint8_t>& rows : packed.rows)
            b.merged.insert(b.merged.end(), rows.begin(), rows.end());
    } else {
        for (int c = 0; c < 4; ++c)
            appendRawPlane(b.merged, composite, area, c);
    }
    return Written;
}

} // namespace

void appendU8(std::vector<uint8_t>& out, uint8_t v) {
    out.push_back(v);
}

void appendU16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

void appendU32(std::vector<uint8_t>& out, uint32_t v) {
    appendU16(out, uint16_t(v >> 16));
    appendU16(out, uint16_t(v));
}

void appendU64(std::vector<uint8_t>& out, uint64_t v) {
    appendU32(out, uint32_t(v >> 32));
    appendU32(out, uint32_t(v));
}

void appendLength(std::vector<uint8_t>& out, uint64_t v, bool psb) {
    if (psb)
        appendU64(out, v);
    else
        appendU32(out, uint32_t(v));
}

uint16_t toU16Colour(float v) {
    return uint16_t(std::clamp(v, 0.0f, 1.0f) * 65535.0f + 0.5f);
}

void packBitsRow(const uint8_t* row, int64_t length, std::vector<uint8_t>& out) {
    int64_t i = 0;
    while (i < length) {
        int64_t run = 1;
        while (i + run < length && run < 128 && row[i + run] == row[i])
            ++run;
        if (run >= 2) {
            out.push_back(uint8_t(int8_t(1 - run)));
            out.push_back(row[i]);
            i += run;
            continue;
        }
        const int64_t start = i;
        while (i < length && i - start < 128 && !(i + 1 < length && row[i + 1] == row[i]))
            ++i;
        out.push_back(uint8_t(i - start - 1));
        out.insert(out.end(), row + start, row + i);
    }
}

std::vector<uint8_t> packBitsChannel(const uint8_t* plane, int32_t width, int32_t height, bool psb) {
    std::vector<uint8_t> counts, rows;
    counts.reserve(size_t(height) * (psb ? 4 : 2));
    for (int32_t y = 0; y < height; ++y) {
        const size_t before = rows.size();
        packBitsRow(plane + size_t(y) * size_t(width), width, rows);
        if (psb)
            appendU32(counts, uint32_t(rows.size() - before));
        else
            appendU16(counts, uint16_t(rows.size() - before));
    }
    counts.insert(counts.end(), rows.begin(), rows.end());
    return counts;
}

uint64_t writeChannel(const uint8_t* plane, int32_t width, int32_t height, bool psb,
                      std::vector<uint8_t>& out) {
    const size_t raw = size_t(width) * size_t(height);
    const std::vector<uint8_t> packed = packBitsChannel(plane, width, height, psb);
    if (packed.size() < raw) {
        appendU16(out, 1);
        out.insert(out.end(), packed.begin(), packed.end());
        return 2 + packed.size();
    }
    appendU16(out, 0);
    out.insert(out.end(), plane, plane + raw);
    return 2 + raw;
}

std::vector<uint8_t> maskToGrey(const TiledCanvas& mask, int32_t width, int32_t height) {
    std::vector<uint8_t> grey(size_t(width) * size_t(height), 255);
    const int32_t s = mask.tileSize();
    mask.forEachTile([&](const std::shared_ptr<Tile>& tile) {
        if (!tile->isRgba8())
            return;
        const uint8_t* px = tile->pixelsForRead();
        const int64_t x0 = int64_t(tile->tx()) * s, y0 = int64_t(tile->ty()) * s;
        for (int32_t y = 0; y < s; ++y) {
            const int64_t cy = y0 + y;
            if (cy < 0 || cy >= height)
                continue;
            for (int32_t x = 0; x < s; ++x) {
                const int64_t cx = x0 + x;
                if (cx < 0 || cx >= width)
                    continue;
                const uint8_t* p = px + (size_t(y) * size_t(s) + size_t(x)) * 4;
                const float luma = p[0] / 255.0f * 0.299f + p[1] / 255.0f * 0.587f + p[2] / 255.0f * 0.114f;
                grey[size_t(cy) * size_t(width) + size_t(cx)] =
                    uint8_t(std::clamp(luma * 255.0f + 0.5f, 0.0f, 255.0f));
            }
        }
    });
    return grey;
}

void appendLayerName(std::vector<uint8_t>& out, const std::string& name) {
    size_t n = std::min<size_t>(name.size(), 255);
    // Never cut a UTF-8 character in two: back up to the byte that starts one.
    while (n > 0 && n < name.size() && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80)
        --n;
    out.push_back(uint8_t(n));
    appendBytes(out, name.data(), n);
    for (size_t total = n + 1; total % 4 != 0; ++total)
        out.push_back(0);
}

void appendUnicodeName(std::vector<uint8_t>& out, const std::string& name) {
    const QString text = QString::fromUtf8(name.data(), qsizetype(name.size()));
    appendBytes(out, "8BIMluni", 8);
    appendU32(out, uint32_t(4 + 2 * text.size()));
    appendU32(out, uint32_t(text.size()));
    for (QChar unit : text)
        appendU16(out, unit.unicode());
}

std::vector<uint8_t> flattenComposite(const LayerStack& stack, int32_t width, int32_t height) {
    return groupflat::flattenRegion(stack, width, height, -1, Colour{0.0f, 0.0f, 0.0f, 0.0f});
}

int write(const Document& document, const std::string& path, bool psb) {
    Built b;
    try {
        const int built = build(document, psb, b);
        if (built != Written)
            return built;
    } catch (const std::bad_alloc&) {
        return Failed;
    }
    uint64_t info = 2 + b.records.size() + b.channelBytes;
    const bool pad = info & 1;
    info += pad ? 1 : 0;
    const uint64_t section = info + (psb ? 8 : 4) + 4;
    if (!psb && b.head.size() + section + (psb ? 8 : 4) + 2 + b.merged.size() > kPsdLimit)
        return TooLargeForPsd;

    std::vector<uint8_t> lengths;
    appendLength(lengths, section, psb);
    appendLength(lengths, info, psb);
    appendU16(lengths, b.count);
    std::vector<uint8_t> tail;
    if (pad)
        appendU8(tail, 0);
    appendU32(tail, 0); // global layer mask info
    appendU16(tail, b.mergedCompression);

    DurableSaveFile file(QString::fromStdString(path));
    if (!file.open())
        return Failed;
    file.write(b.head.data(), b.head.size());
    file.write(lengths.data(), lengths.size());
    file.write(b.records.data(), b.records.size());
    for (const std::vector<uint8_t>& data : b.channels)
        file.write(data.data(), data.size());
    file.write(tail.data(), tail.size());
    file.write(b.merged.data(), b.merged.size());
    return file.commit() ? Written : Failed;
}

bool saveByExtension(const Document& document, const std::string& path) {
    return write(document, path, endsWithIgnoringCase(path, ".psb")) == Written;
}

bool exportPsd(const Document& document, const std::string& path, std::string* writtenPath) {
    if (endsWithIgnoringCase(path, ".psb")) {
        if (write(document, path, true) != Written)
            return false;
        if (writtenPath)
            *writtenPath = path;
        return true;
    }
    const int result = write(document, path, false);
    if (result == Failed)
        return false;
    std::string target = path;
    if (result == TooLargeForPsd) {
        if (endsWithIgnoringCase(target, ".psd"))
            target.resize(target.size() - 4);
        target += ".psb";
        if (write(document, target, true) != Written)
            return false;
    }
    if (writtenPath)
        *writtenPath = target;
    return true;
}

} // namespace vesk::PsdWriter
