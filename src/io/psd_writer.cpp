#include "io/psd_writer.h"

#include "core/durable_save_file.h"
#include "core/parallel_for.h"
#include "document/document.h"
#include "document/layers/group_flatten.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/tiles/tiled_canvas.h"
#include "io/psd_pack_bits.h"
#include "io/psd_plane_packer.h"
#include "io/psd_reader.h"
#include "io/round_canvas_alpha.h"

#include <QString>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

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
    bool clipped = false;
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
    appendU8(out, head.clipped ? 1 : 0); // clipped to the layer below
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

// One entry of the layer section: its record without the channel lengths, which are known
// only once its pixels are packed, and the extra data that follows them.
struct Entry {
    int32_t index = -1; // the layer whose pixels or folder mask are written; -1 for none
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
            e.head.clipped = layer->clipped;
            e.head.hidden = !layer->visible;
            if (folder) {
                // A folder's colour channels are empty; its mask, when it has one, is stored
                // in full, as a layer's.
                e.head.channels = {{0, 2}, {1, 2}, {2, 2}, {-1, 2}};
                if (layer->mask) {
                    e.index = i;
                    e.head.channels.emplace_back(-2, 0);
                }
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

// Bytes for the file in the order they go there: spans into buffers the job owns.
struct WriteJob {
    std::vector<uint8_t> small; // tags and fixed fields, reserved before spans point into it
    std::vector<psdpack::PackedPlane> planes;
    std::vector<std::pair<const uint8_t*, size_t>> spans;
    uint64_t bytes = 0;

    void add(const uint8_t* p, size_t n) {
        if (n == 0)
            return;
        spans.emplace_back(p, n);
        bytes += n;
    }
    // Two bytes of small, which must have room for them.
    void addU16(uint16_t v) {
        const size_t at = small.size();
        appendU16(small, v);
        add(small.data() + at, 2);
    }
    void addRows(const psdpack::PackedPlane& plane) {
        for (const std::vector<uint8_t>& band : plane.bands)
            add(band.data(), band.size());
    }
    void addData(const psdpack::PackedPlane& plane) {
        if (plane.coded) {
            add(plane.counts.data(), plane.counts.size());
            addRows(plane);
        } else {
            add(plane.raw.data(), plane.raw.size());
        }
    }
};

// Writes jobs to the file on a thread of its own, so that the disk takes one layer while the
// next is packed. Small spans are gathered into large writes. The file belongs to this thread
// from the first push until finish returns; a writer destroyed before finish drops what it
// has not written yet.
class JobWriter {
public:
    explicit JobWriter(DurableSaveFile& file) : file_(file) {
        staging_.reserve(kStaging);
        try {
            thread_ = std::thread([this] { run(); });
        } catch (const std::system_error&) {
            // Without a thread of its own every job is written as it is pushed.
        }
    }
    ~JobWriter() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
            queue_.clear();
        }
        wake_.notify_all();
        if (thread_.joinable())
            thread_.join();
    }
    JobWriter(const JobWriter&) = delete;
    JobWriter& operator=(const JobWriter&) = delete;

    // Waits while a job is already waiting, which bounds the memory held to the job being
    // written, one waiting and the one being packed. False once a write has failed.
    bool push(std::unique_ptr<WriteJob> job) {
        if (!thread_.joinable()) {
            writeJob(*job);
            return !failed_.load();
        }
        std::unique_lock<std::mutex> lock(mutex_);
        room_.wait(lock, [&] { return queue_.empty() || failed_.load(); });
        if (failed_.load())
            return false;
        queue_.push_back(std::move(job));
        lock.unlock();
        wake_.notify_one();
        return true;
    }

    // Every pushed job written; true when all writes succeeded.
    bool finish() {
        if (thread_.joinable()) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                closing_ = true;
            }
            wake_.notify_all();
            thread_.join();
        }
        return !failed_.load();
    }

private:
    static constexpr size_t kStaging = size_t(4) << 20;

    void run() {
        for (;;) {
            std::unique_ptr<WriteJob> job;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [&] { return !queue_.empty() || closing_ || stopping_; });
                if (stopping_ || queue_.empty())
                    return;
                job = std::move(queue_.front());
                queue_.pop_front();
            }
            room_.notify_all();
            try {
                writeJob(*job);
            } catch (...) {
                std::lock_guard<std::mutex> lock(mutex_);
                failed_.store(true);
            }
            if (failed_.load()) {
                room_.notify_all();
                return;
            }
        }
    }

    void writeJob(const WriteJob& job) {
        for (const auto& [p, n] : job.spans) {
            if (failed_.load())
                return;
            if (n >= kStaging / 4) {
                flushStaging();
                write(p, n);
            } else {
                if (staging_.size() + n > kStaging)
                    flushStaging();
                staging_.insert(staging_.end(), p, p + n);
            }
        }
        flushStaging();
        if (!failed_.load())
            file_.startWriteback();
    }

    void flushStaging() {
        if (!staging_.empty())
            write(staging_.data(), staging_.size());
        staging_.clear();
    }

    void write(const uint8_t* p, size_t n) {
        if (!failed_.load() && !file_.write(p, n)) {
            std::lock_guard<std::mutex> lock(mutex_);
            failed_.store(true);
        }
    }

    DurableSaveFile& file_;
    std::vector<uint8_t> staging_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_, room_;
    std::deque<std::unique_ptr<WriteJob>> queue_;
    bool closing_ = false, stopping_ = false;
    std::atomic<bool> failed_{false};
};

// The channel data of a pixel layer or of a folder with a mask, its lengths set in the
// entry's record.
std::unique_ptr<WriteJob> packEntry(const Document& document, Entry& e, bool psb) {
    const LayerStack& stack = *document.layers;
    const int32_t width = stack.width, height = stack.height;
    const Layer& layer = *stack.layers[size_t(e.index)];
    auto job = std::make_unique<WriteJob>();
    job->small.reserve(16);
    if (e.pixels) {
        const psdpack::PlaneSource source = psdpack::tileSource(*layer.pixels, width, height);
        job->planes = psdpack::packPlanes(source, width, height, psb, false);
    } else {
        // A folder: the four colour channels raw and empty.
        for (int c = 0; c < 4; ++c)
            job->addU16(0);
    }
    if (layer.mask) {
        const std::vector<uint8_t> grey = maskToGrey(*layer.mask, width, height);
        std::vector<psdpack::PackedPlane> mask =
            psdpack::packPlanes(psdpack::planeSource(grey.data()), width, height, psb, false);
        job->planes.push_back(std::move(mask[0]));
    }
    const size_t first = e.pixels ? 0 : 4;
    for (size_t c = 0; c < job->planes.size(); ++c) {
        const psdpack::PackedPlane& plane = job->planes[c];
        const uint64_t before = job->bytes;
        job->addU16(plane.coded ? 1 : 0);
        job->addData(plane);
        e.head.channels[first + c].second = job->bytes - before;
    }
    return job;
}

// The merged image: its compression tag and data. transparent tells whether any pixel of it
// is less than opaque.
std::unique_ptr<WriteJob> mergedOf(const Document& document, bool psb, bool& transparent) {
    const LayerStack& stack = *document.layers;
    const int32_t width = stack.width, height = stack.height;
    auto job = std::make_unique<WriteJob>();
    job->small.reserve(2);
    {
        PixelBytes composite = mergedImage(document);
        transparent = blendOverWhite(composite);
        job->planes = psdpack::packPlanes(psdpack::imageSource(composite.data(), width, height), width,
                                          height, psb, true);
    }
    const bool coded = job->planes[0].coded;
    job->addU16(coded ? 1 : 0);
    if (coded) {
        for (const psdpack::PackedPlane& plane : job->planes)
            job->add(plane.counts.data(), plane.counts.size());
        for (const psdpack::PackedPlane& plane : job->planes)
            job->addRows(plane);
    } else {
        for (const psdpack::PackedPlane& plane : job->planes)
            job->add(plane.raw.data(), plane.raw.size());
    }
    return job;
}

// The file is written as it is packed, one layer's channels at a time on a thread of its
// own, so that the disk works while the next layer packs and no copy of the whole file is
// ever held. The section lengths and the records, which hold the channel lengths, go first
// in the file but are known last: their bytes are reserved and written once everything else
// is in.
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
    const std::vector<uint8_t> reserved(lengthsSize + recordsSize, 0);
    if (!file.write(head.data(), head.size()) || !file.write(reserved.data(), reserved.size()))
        return Failed;

    uint64_t info = 0, section = 0;
    bool transparent = false;
    {
        JobWriter writer(file);
        uint64_t channelBytes = 0;
        for (Entry& e : entries) {
            std::unique_ptr<WriteJob> job;
            if (e.index >= 0) {
                job = packEntry(document, e, psb);
            } else {
                job = std::make_unique<WriteJob>();
                job->small.assign(8, 0);
                job->add(job->small.data(), 8);
            }
            if (!psb && e.index >= 0 && channelBytes + job->bytes > kPsdLimit)
                return TooLargeForPsd;
            channelBytes += job->bytes;
            if (!writer.push(std::move(job)))
                return Failed;
        }

        info = 2 + recordsSize + channelBytes;
        const bool pad = info & 1;
        info += pad ? 1 : 0;
        section = info + (psb ? 8 : 4) + 4;
        std::unique_ptr<WriteJob> merged = mergedOf(document, psb, transparent);
        if (!psb && head.size() + section + 4 + merged->bytes > kPsdLimit)
            return TooLargeForPsd;
        auto tail = std::make_unique<WriteJob>();
        if (pad)
            appendU8(tail->small, 0);
        appendU32(tail->small, 0); // global layer mask info
        tail->add(tail->small.data(), tail->small.size());
        if (!writer.push(std::move(tail)) || !writer.push(std::move(merged)) || !writer.finish())
            return Failed;
    }

    std::vector<uint8_t> lengths;
    appendLength(lengths, section, psb);
    appendLength(lengths, info, psb);
    // A negative count tells readers that the merged image's fourth channel is its
    // transparency; with a positive one they show that image as opaque.
    const int count = int(entries.size());
    appendU16(lengths, uint16_t(transparent && count <= INT16_MAX ? -count : count));
    const std::vector<uint8_t> records = recordsOf(entries, psb);
    if (lengths.size() != lengthsSize || records.size() != recordsSize || !file.seek(qint64(head.size())))
        return Failed;
    if (!file.write(lengths.data(), lengths.size()) || !file.write(records.data(), records.size()))
        return Failed;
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
    if (length <= 0)
        return 0;
    std::vector<uint64_t> mask(psdpack::maskWords(length));
    psdpack::equalNextMask(row, length, mask.data());
    return psdpack::codeRow(row, length, mask.data(), out);
}

void packBitsRow(const uint8_t* row, int64_t length, std::vector<uint8_t>& out) {
    const size_t at = out.size();
    out.resize(at + packBitsBound(length));
    out.resize(at + packBitsRowInto(row, length, out.data() + at));
}

std::vector<uint8_t> packBitsChannel(const uint8_t* plane, int32_t width, int32_t height, bool psb) {
    std::vector<uint8_t> counts, rows;
    if (width <= 0 || height <= 0)
        return counts;
    counts.reserve(size_t(height) * (psb ? 4 : 2));
    std::vector<uint64_t> mask(psdpack::maskWords(width));
    std::vector<uint8_t> coded(packBitsBound(width));
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = plane + size_t(y) * size_t(width);
        psdpack::equalNextMask(row, width, mask.data());
        const size_t n = psdpack::codeRow(row, width, mask.data(), coded.data());
        rows.insert(rows.end(), coded.begin(), coded.begin() + ptrdiff_t(n));
        if (psb)
            appendU32(counts, uint32_t(n));
        else
            appendU16(counts, uint16_t(n));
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
    struct Job {
        const uint8_t* px;
        int64_t x0, y0;
    };
    std::vector<Job> jobs;
    // Paged in here; the workers only read the bytes.
    mask.forEachTile([&](const std::shared_ptr<Tile>& tile) {
        if (tile->isRgba8())
            jobs.push_back({tile->pixelsForRead(), int64_t(tile->tx()) * s, int64_t(tile->ty()) * s});
    });
    parallel::forEachIndex(int64_t(jobs.size()), 0, 1, [&](int64_t i) {
        const Job& j = jobs[size_t(i)];
        for (int32_t y = 0; y < s; ++y) {
            const int64_t cy = j.y0 + y;
            if (cy < 0 || cy >= height)
                continue;
            for (int32_t x = 0; x < s; ++x) {
                const int64_t cx = j.x0 + x;
                if (cx < 0 || cx >= width)
                    continue;
                const uint8_t* p = j.px + (size_t(y) * size_t(s) + size_t(x)) * 4;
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

PixelBytes flattenComposite(const LayerStack& stack, int32_t width, int32_t height) {
    return groupflat::flattenRegion(stack, width, height, -1, Colour{0.0f, 0.0f, 0.0f, 0.0f});
}

PixelBytes mergedImage(const Document& document) {
    const LayerStack& stack = *document.layers;
    PixelBytes rgba =
        groupflat::flattenRegion(stack, stack.width, stack.height, -1, document.backgroundColour);
    if (document.canvasShape == CanvasShape::Round)
        applyRoundCanvasAlpha(rgba.data(), rgba.size(), stack.width, stack.height);
    return rgba;
}

bool blendOverWhite(PixelBytes& rgba) {
    bool transparent = false;
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
        const uint32_t a = rgba[i + 3];
        if (a == 255)
            continue;
        transparent = true;
        for (size_t c = 0; c < 3; ++c)
            rgba[i + c] = uint8_t((uint32_t(rgba[i + c]) * a + 127) / 255 + (255 - a));
    }
    return transparent;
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
