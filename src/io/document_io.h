#pragma once

#include "core/colour.h"
#include "io/wip_filter_entry.h"
#include "io/wip_snapshot.h"
#include "io/wip_thumbnail.h"
#include "io/wip_tile_codec.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vesk {

class Document;

// What DocumentIO::readWip gives: the document (null when the read failed) and the stored
// filter-stack entries in file order.
struct WipReadResult {
    std::shared_ptr<Document> document;
    std::vector<StoredLayerFilter> filters;
    // The stored brightness curve of the process-wide limited palette (0.5 to 1) when the
    // file has one. The reader may run on any thread, so it does not apply it: the caller
    // does, on the main thread.
    std::optional<float> paletteGamma;
};

// The header of a file, read without its layers.
struct WipProbe {
    bool ok = false;
    int32_t version = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t tileSize = 0;
    int32_t layerCount = 0;
    uint8_t tileFormat = 0;
    uint8_t shape = 0;
    Colour background{1.0f, 1.0f, 1.0f, 1.0f};

    // A generous estimate of what the document needs in memory once read: every tile of every
    // layer at 8 bytes a pixel for 8-bit tiles and 16 for half floats; 0 for a failed probe.
    // In 64 bits: a 65536 x 65536 canvas of 1000 layers is far past 32.
    uint64_t estimatedBytes() const {
        if (!ok || width < 1 || height < 1 || tileSize < 1 || layerCount < 1)
            return 0;
        const uint64_t side = uint64_t(tileSize);
        const uint64_t across = (uint64_t(width) + side - 1) / side;
        const uint64_t down = (uint64_t(height) + side - 1) / side;
        return across * down * side * side * uint64_t(layerCount) * (tileFormat == 1 ? 16u : 8u);
    }
};

// Reading and writing native documents. Paths are UTF-8.
namespace DocumentIO {

// Main thread. The file content as of now: fields serialised, tiles referenced
// copy-on-write, the thumbnail rendered. filters may be null (no filter stacks then). Null
// when the document breaks a limit of the reader (over 1000 layers, a name over 4096 bytes),
// so that no file is written that could not be opened again. Allocation failures propagate
// as exceptions.
std::unique_ptr<WipSnapshot> buildWipSnapshot(Document& document, const std::string& path,
                                              const WipFilterProvider* filters);
// Any thread (the save thread). Encodes the tiles in parallel and writes the file through a
// temporary in the same folder that replaces the target only once it is complete and synced
// to disk (the folder too); on any failure the previous file stays as it was. True only then.
// May throw (out of memory); the temporary is removed either way.
bool writeSegments(WipSnapshot& snapshot);
// The synchronous save on the calling thread (main thread).
bool saveWip(Document& document, const std::string& path, const WipFilterProvider* filters);
// The per-tile body of the parallel encode (save thread); the tile's state becomes Saved even
// when encoding throws.
EncodedTile encodeSegmentTile(const WipSegment& segment);

// Any thread. A whole document of any version from 1 to 28 with tile paging off, or nothing:
// every count and size is checked against the format's limits before anything is allocated
// for it, and any fault discards everything read so far.
WipReadResult readWip(const std::string& path);
// readWip of bytes in memory; path is what the document records as its file.
WipReadResult readWipBytes(const uint8_t* data, size_t size, const std::string& path);
// Main thread: readWip, then finishWipOpen.
WipReadResult openWip(const std::string& path);
// Main thread: what an open adds to a read (maybe made on another thread): tile paging on
// and the palette gamma applied.
WipReadResult finishWipOpen(WipReadResult result);
WipProbe probeWip(const std::string& path);

// The stored brightness curve of the limited palette. Debt: stands in for the process-wide
// palette of the colour editors until they land. Main thread.
float paletteGamma();
void setPaletteGamma(float gamma);

} // namespace DocumentIO
} // namespace vesk
