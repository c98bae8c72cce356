/*
 * Measures how much memory a history entry holds and converts its tile records between raw and
 * packed form. A record is either raw, or packed with its raw length in rawSize, and the
 * compressed flag tells which. Packing runs in parallel over an entry, while reading unpacks
 * records in place. Selection masks are cut into records of the same type, so they share this path
 * and are joined again in list order.
 */
#include "document/history/history_entry.h"

#include "core/parallel_for.h"
#include "document/tiles/tile_buffer_pool.h"
#include "document/tiles/tile_pack.h"
#include "document/tiles/tiled_canvas.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace vesk {

namespace {

// A record is kept compressed only when packing saves more than this many bytes.
constexpr size_t kCompressionMargin = 16;

} // namespace

HistoryEntry::HistoryEntry() = default;
HistoryEntry::~HistoryEntry() = default;

// An estimate rather than an exact count: tiles are measured, while filters and small fields get
// flat amounts. A spilled entry counts no tile bytes but keeps its other costs. Two filters before
// and three after add 5 * 1024 = 5120.
uint64_t HistoryEntry::measureResidentBytes() const {
    uint64_t total = spilled ? 0 : historytiles::recordBytes(tiles);
    total += 1024ull * uint64_t(filtersBefore.size()) + 1024ull * uint64_t(filtersAfter.size());
    switch (kind) {
    case HistoryEntryKind::Adjustment:
    case HistoryEntryKind::FillLayer:
        total += 1024;
        break;
    case HistoryEntryKind::TypeLayer:
        total += textBefore.text.size() + textAfter.text.size() + 1024;
        break;
    case HistoryEntryKind::Structure:
        // layerFilters counts one unit per stored stack, whatever its length. Two filters in A,
        // one in B and no stacks give 1024 * (2 + 1 + 0 + 1) = 4096, plus layerBytes.
        total += 1024ull * (uint64_t(filtersA.size()) + uint64_t(filtersB.size()) + layerFilters.size() + 1) +
                 layerBytes;
        break;
    case HistoryEntryKind::LayerProperties:
        total += 256;
        break;
    case HistoryEntryKind::MaskChange:
    case HistoryEntryKind::MaskApplied:
    case HistoryEntryKind::MaskMoved:
        total += maskBytes + 256;
        break;
    case HistoryEntryKind::LayerMoved:
    case HistoryEntryKind::CanvasFlip:
        total += 64;
        break;
    case HistoryEntryKind::Resize:
        total += savedBytes + 256;
        break;
    case HistoryEntryKind::TileStep:
    case HistoryEntryKind::FilterStack:
    case HistoryEntryKind::Selection:
        break;
    }
    return total;
}

void HistoryEntry::compressTiles() {
    const int64_t n = int64_t(tiles.size());
    if (n == 0)
        return;
    // One thread per four records at most: ceil(n / 4), and never more than the hardware.
    const int threads = int(std::min<int64_t>(parallel::hardwareThreads(), (n + 3) / 4));
    // Workers handle separate records, but they return buffers to the shared tile pool, so those
    // calls happen on several threads at once.
    parallel::forEachIndex(n, threads, 1,
                           [this](int64_t i) { historytiles::compressRecord(tiles[size_t(i)]); });
}

// Unpacks the records in place, so the entry takes more memory afterwards. After a failure out is
// still filled to the end, and the result must be checked before it is used.
bool HistoryEntry::joinedTileBytes(std::vector<uint8_t>& out) {
    out.clear();
    if (selectionWidth > 0 && selectionHeight > 0)
        out.reserve(size_t(selectionWidth) * size_t(selectionHeight));
    bool intact = true;
    for (TileRecord& record : tiles) {
        if (!historytiles::decompressRecord(record))
            intact = false;
        out.insert(out.end(), record.data.begin(), record.data.end());
    }
    return intact;
}

namespace historytiles {

// Packing a record twice would replace rawSize with the packed length, hence the early return.
// With 1000 raw bytes, a packed size of 984 is rejected (984 + 16 >= 1000) and 983 is kept.
void compressRecord(TileRecord& record) {
    if (record.compressed || record.data.empty())
        return;
    const QByteArray packed = tilepack::pack(record.data.data(), record.data.size());
    if (packed.isEmpty() || size_t(packed.size()) + kCompressionMargin >= record.data.size())
        return;
    const auto* p = reinterpret_cast<const uint8_t*>(packed.constData());
    record.rawSize = int64_t(record.data.size());
    // The raw bytes go back to the tile buffer pool: the next stroke's before-images take them.
    tilebuffers::give(std::exchange(record.data, PixelBytes(p, p + packed.size())));
    record.compressed = true;
}

// The record ends up marked raw even when unpacking fails, and its packed bytes are gone. A second
// call would return true, so the caller has to act on the first false.
bool decompressRecord(TileRecord& record) {
    if (!record.compressed)
        return true;
    const size_t expected = record.rawSize > 0 ? size_t(record.rawSize) : 0;
    const QByteArray packed(reinterpret_cast<const char*>(record.data.data()), qsizetype(record.data.size()));
    PixelBytes plain = tilebuffers::take(expected);
    const bool ok = tilepack::unpack(packed, plain, expected);
    record.data.swap(plain);
    record.compressed = false;
    record.rawSize = 0;
    return ok;
}

// The last chunk takes what is left: two and a half chunks of input give three records, with keys
// (0,0), (1,0) and (2,0). The key is a running number, not a canvas position. Null or empty input
// gives no records.
std::vector<TileRecord> chunkSelectionBytes(const uint8_t* bytes, size_t length) {
    std::vector<TileRecord> records;
    if (!bytes)
        return records;
    records.reserve((length + kSelectionChunkBytes - 1) / kSelectionChunkBytes);
    for (size_t offset = 0, n = 0; offset < length; offset += kSelectionChunkBytes, ++n) {
        const size_t take = std::min(kSelectionChunkBytes, length - offset);
        TileRecord record;
        record.key = TileKey{int32_t(n), 0};
        record.present = true;
        record.data.assign(bytes + offset, bytes + offset + take);
        records.push_back(std::move(record));
    }
    return records;
}

// Counts the bytes as held now, so a packed record counts at its packed size and the total changes
// with packing and unpacking.
uint64_t recordBytes(const std::vector<TileRecord>& records) {
    uint64_t total = 0;
    for (const TileRecord& record : records)
        total += record.data.size();
    return total;
}

} // namespace historytiles

} // namespace vesk
