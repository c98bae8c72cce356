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

// The four planes of an RGBA8 buffer, each PackBits-encoded row by row. The rows of a plane
// are packed in bands on parallel workers (every plane and band one task), each band into a
// buffer of its own, so that no worker waits on another and nothing is copied until the
// bands are appended to the channel data.
struct PackedPlanes {
    static constexpr int32_t kBandRows = 64;
    std::vector<uint8_t> counts[4];
    std::vector<std::vector<uint8_t>> bands[4];
    size_t rowBytes[4] = {0, 0, 0, 0};
    size_t size(int c) const { return counts[c].size() + rowBytes[c]; }
    void appendRows(int c, std::vector<uint8_t>& out) const {
        out.reserve(out.size() + rowBytes[c]);
        for (const std::vector<uint8_t>& band : bands[c])
            out.insert(out.end(), band.begin(), band.end());
    }
};

PackedPlanes packPlanes(const std::vector<unsigned char>& rgba, int32_t width, int32_t height, bool psb) {
    PackedPlanes packed;
    const int32_t bandCount = (height + PackedPlanes::kBandRows - 1) / PackedPlanes::kBandRows;
    std::vector<std::vector<uint32_t>> rowLengths[4];
    for (int c = 0; c < 4; ++c) {
        packed.bands[c].resize(size_t(bandCount));
        rowLengths[c].resize(size_t(bandCount));
    }
    const size_t rowBound = packBitsBound(width);
    parallel::forEachIndex(int64_t(bandCount) * 4, 0, 1, [&](int64_t task) {
        const int c = int(task % 4);
        const int32_t band = int32_t(task / 4);
        const int32_t y0 = band * PackedPlanes::kBandRows;
        const int32_t y1 = std::min(height, y0 + PackedPlanes::kBandRows);
        std::vector<uint8_t> row(static_cast<size_t>(width));
        std::vector<uint8_t>& out = packed.bands[c][size_t(band)];
        std::vector<uint32_t>& lengths = rowLengths[c][size_t(band)];
        out.resize(rowBound * size_t(y1 - y0));
        lengths.reserve(size_t(y1 - y0));
        size_t at = 0;
        for (int32_t y = y0; y < y1; ++y) {
            const unsigned char* src = rgba.data() + size_t(y) * size_t(width) * 4 + size_t(c);
            for (int32_t x = 0; x < width; ++x)
                row[size_t(x)] = src[size_t(x) * 4];
            const size_t n = packBitsRowInto(row.data(), width, out.data() + at);
            lengths.push_back(uint32_t(n));
            at += n;
        }
        out.resize(at);
        out.shrink_to_fit();
    });
    for (int c = 0; c < 4; ++c) {
        std::vector<uint8_t>& counts = packed.counts[c];
        counts.reserve(size_t(height) * (psb ? 4 : 2));
        for (const std::vector<uint32_t>& lengths : rowLengths[c])
            for (uint32_t n : lengths) {
                if (psb)
                    appendU32(counts, n);
                else
                    appendU16(counts, uint16_t(n));
            }
        for (const std::vector<uint8_t>& band : packed.bands[c])
            packed.rowBytes[c] += band.size();
    }
    return packed;
}

void appendRawPlane(std::vector<uint8_t>& out, const std::vector<unsigned char>& rgba, size_t area, int c) {
    const size_t at = out.size();
    out.resize(at + area);
    for (size_t p = 0; p < area; ++p)
        out[at + p] = rgba[p * 4 + size_t(c)];
}

// One entry of the layer section: its record without the channel lengths, which are known
// only once its pixels are packed, and the extra data that follows them.
struct Entry {
    int32_t index = -1; // the layer; -1 for records without pixels
    RecordHead head;
    std::vector<uint8_t> extra;
    bool pixels = false;
};

// The records of every entry with the channel lengths they have so far. The lengths are
// fixed-width fields, so the bytes have the same size before and after packing.
std::vector<uint8_t> recordsOf(const std::vector<Entry>& entries, bool psb) {
    std::vector<uint8_t> out;
    for (const Entry& e : entries)
        appendRecord(out, e.head, e.extra, psb);
    return out;
}

// The header, colour mode data and image resources.
std::vector<uint8_t> headOf(const Document& document, int32_t width, int32_t height, bool psb) {
    std::vector<uint8_t> head;
    head.reserve(64);
    appendBytes(head, "8BPS", 4);
    appendU16(head, psb ? 2 : 1);
    head.insert(head.end(), 6, 0);
    appendU16(head, 4);
    appendU32(head, uint32_t(height));
    appendU32(head, uint32_t(width));
    appendU16(head, 8);
    appendU16(head, 3);
    appendU32(head, 0);
    appendU32(head, 22);
    appendBytes(head, "8BIM", 4);
    appendU16(head, 1010);
    appendU16(head, 0);
    appendU32(head, 10);
    appendU16(head, 0);
    appendU16(head, toU16Colour(document.backgroundColour.r));
    appendU16(head, toU16Colour(document.backgroundColour.g));
    appendU16(head, toU16Colour(document.backgroundColour.b));
    appendU16(head, 0);
    return head;
}

// Every record of the layer section, bottom layer first; adjustment layers have none.
bool planEntries(const LayerStack& stack, std::vector<Entry>& entries) {
    for (int32_t i = 0; i < stack.count(); ++i) {
        const LayerPtr& layer = stack.layers[size_t(i)];
        if (layer->adjustment.isAdjustment())
            continue;
        if (entries.size() == UINT16_MAX)
            return false;
        Entry e;
        if (layer->isGroupEnd()) {
            e.head.channels = {{0, 2}, {1, 2}, {2, 2}, {-1, 2}};
            e.head.hidden = true;
            appendMaskData(e.extra, nullptr, stack.width, stack.height);
            appendU32(e.extra, 0);
            appendLayerName(e.extra, "</Layer group>");
            appendUnicodeName(e.extra, "</Layer group>");
            appendSectionDivider(e.extra, 3, "norm");
        } else {
            const bool folder = layer->isGroupFolder();
            e.head.blendKey = folder && layer->passThrough ? "pass" : blendKeyOf(layer->blendMode);
            e.head.opacity = toByte(layer->opacity);
            e.head.hidden = !layer->visible;
            if (folder) {
                e.head.channels = {{0, 2}, {1, 2}, {2, 2}, {-1, 2}};
            } else {
                e.index = i;
                e.pixels = true;
                e.head.bottom = stack.height;
                e.head.right = stack.width;
                e.head.channels = {{0, 0}, {1, 0}, {2, 0}, {-1, 0}};
                if (layer->mask)
                    e.head.channels.emplace_back(-2, 0);
            }
            appendMaskData(e.extra, layer.get(), stack.width, stack.height);
            appendU32(e.extra, 0);
            appendLayerName(e.extra, layer->name);
            appendUnicodeName(e.extra, layer->name);
            if (folder)
                appendSectionDivider(e.extra, layer->groupOpen ? 1 : 2, e.head.blendKey);
        }
        entries.push_back(std::move(e));
    }
    return true;
}

// The channel data of a pixel layer, its lengths set in the entry's record.
std::vector<uint8_t> packLayer(const Document& document, Entry& e, bool psb) {
    const LayerStack& stack = *document.layers;
    const int32_t width = stack.width, height = stack.height;
    const size_t area = size_t(width) * size_t(height);
    std::vector<uint8_t> data;
    {
        const std::vector<unsigned char> rgba = ImageExporter::layerToRGBA8(document, e.index);
        const PackedPlanes packed = packPlanes(rgba, width, height, psb);
        // As writeChannel: PackBits only when smaller than the raw plane.
        for (int c = 0; c < 4; ++c) {
            const size_t before = data.size();
            if (packed.size(c) < area) {
                appendU16(data, 1);
                data.insert(data.end(), packed.counts[c].begin(), packed.counts[c].end());
                packed.appendRows(c, data);
            } else {
                appendU16(data, 0);
                appendRawPlane(data, rgba, area, c);
            }
            e.head.channels[size_t(c)].second = data.size() - before;
        }
    }
    if (const auto& mask = stack.layers[size_t(e.index)]->mask) {
        const std::vector<uint8_t> grey = maskToGrey(*mask, width, height);
        e.head.channels[4].second = writeChannel(grey.data(), width, height, psb, data);
    }
    return data;
}

// The merged image: its compression tag and data.
std::vector<uint8_t> mergedOf(const LayerStack& stack, bool psb) {
    const int32_t width = stack.width, height = stack.height;
    const size_t area = size_t(width) * size_t(height);
    const std::vector<uint8_t> composite = flattenComposite(stack, width, height);
    const PackedPlanes packed = packPlanes(composite, width, height, psb);
    std::vector<uint8_t> merged;
    if (packed.size(0) + packed.size(1) + packed.size(2) + packed.size(3) < 4 * area) {
        appendU16(merged, 1);
        for (const std::vector<uint8_t>& counts : packed.counts)
            merged.insert(merged.end(), counts.begin(), counts.end());
        for (int c = 0; c < 4; ++c)
            packed.appendRows(c, merged);
    } else {
        appendU16(merged, 0);
        for (int c = 0; c < 4; ++c)
            appendRawPlane(merged, composite, area, c);
    }
    return merged;
}

// The file is written as it is packed, one layer's channels at a time, so that the disk
// works while the next layer packs and no copy of the whole file is ever held. The section
// lengths and the records, which hold the channel lengths, go first in the file but are
// known last: their bytes are reserved and written once everything else is in.
int writeStreamed(const Document& document, const std::string& path, bool psb) {
    const LayerStack& stack = *document.layers;
    const int32_t width = stack.width, height = stack.height;
    if (stack.tileFormat != 0 || width <= 0 || height <= 0)
        return Failed;
    const int32_t limit = psb ? kMaxPsbSide : kMaxPsdSide;
    if (width > limit || height > limit)
        return !psb && width <= kMaxPsbSide && height <= kMaxPsbSide ? TooLargeForPsd : Failed;

    std::vector<Entry> entries;
    if (!planEntries(stack, entries))
        return Failed;
    const std::vector<uint8_t> head = headOf(document, width, height, psb);
    const size_t lengthsSize = (psb ? 16 : 8) + 2;
    const size_t recordsSize = recordsOf(entries, psb).size();

    DurableSaveFile file(QString::fromStdString(path));
    if (!file.open())
        return Failed;
    file.write(head.data(), head.size());
    const std::vector<uint8_t> reserved(lengthsSize + recordsSize, 0);
    file.write(reserved.data(), reserved.size());

    uint64_t channelBytes = 0;
    for (Entry& e : entries) {
        std::vector<uint8_t> data;
        if (e.pixels)
            data = packLayer(document, e, psb);
        else
            data.assign(8, 0);
        if (!psb && e.pixels && channelBytes + data.size() > kPsdLimit)
            return TooLargeForPsd;
        channelBytes += data.size();
        if (!file.write(data.data(), data.size()))
            return Failed;
        file.startWriteback();
    }

    uint64_t info = 2 + recordsSize + channelBytes;
    const bool pad = info & 1;
    info += pad ? 1 : 0;
    const uint64_t section = info + (psb ? 8 : 4) + 4;
    std::vector<uint8_t> tail;
    if (pad)
        appendU8(tail, 0);
    appendU32(tail, 0); // global layer mask info
    const std::vector<uint8_t> merged = mergedOf(stack, psb);
    if (!psb && head.size() + section + (psb ? 8 : 4) + merged.size() > kPsdLimit)
        return TooLargeForPsd;
    file.write(tail.data(), tail.size());
    file.write(merged.data(), merged.size());

    std::vector<uint8_t> lengths;
    appendLength(lengths, section, psb);
    appendLength(lengths, info, psb);
    appendU16(lengths, uint16_t(entries.size()));
    const std::vector<uint8_t> records = recordsOf(entries, psb);
    if (lengths.size() != lengthsSize || records.size() != recordsSize || !file.seek(qint64(head.size())))
        return Failed;
    file.write(lengths.data(), lengths.size());
    file.write(records.data(), records.size());
    return file.commit() ? Written : Failed;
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

// Runs of two bytes count as runs, so a one-byte literal between two of them is the worst
// case: three bytes become four. Half as much again, plus the end, is always enough.
size_t packBitsBound(int64_t length) {
    return length <= 0 ? 0 : size_t(length) + size_t(length) / 2 + 2;
}

size_t packBitsRowInto(const uint8_t* row, int64_t length, uint8_t* out) {
    uint8_t* o = out;
    int64_t i = 0;
    while (i < length) {
        const uint8_t v = row[i];
        const int64_t maxRun = std::min<int64_t>(128, length - i);
        int64_t run = 1;
        while (run < maxRun && row[i + run] == v)
            ++run;
        if (run >= 2) {
            *o++ = uint8_t(int8_t(1 - run));
            *o++ = v;
            i += run;
            continue;
        }
        // A literal ends where a run of two begins or at 128 bytes.
        const int64_t start = i;
        const int64_t end = std::min<int64_t>(length, start + 128);
        ++i;
        while (i < end && !(i + 1 < length && row[i + 1] == row[i]))
            ++i;
        *o++ = uint8_t(i - start - 1);
        std::memcpy(o, row + start, size_t(i - start));
        o += i - start;
    }
    return size_t(o - out);
}

void packBitsRow(const uint8_t* row, int64_t length, std::vector<uint8_t>& out) {
    const size_t at = out.size();
    out.resize(at + packBitsBound(length));
    out.resize(at + packBitsRowInto(row, length, out.data() + at));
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
    try {
        return writeStreamed(document, path, psb);
    } catch (const std::bad_alloc&) {
        return Failed;
    }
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
