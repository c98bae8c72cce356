#pragma once

#include "core/blend_mode.h"
#include "core/colour.h"
#include "core/core_types.h"
#include "document/layers/adjustment_data.h"
#include "document/layers/fill_data.h"
#include "document/history/history_filter_stack.h"
#include "document/layers/layer_properties.h"
#include "document/layers/text_settings.h"
#include "document/tiles/tile_record.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vesk {

class Layer;
class TiledCanvas;

// Stored as an unsigned 32-bit value; the numbers are fixed.
enum class HistoryEntryKind : uint32_t {
    TileStep = 0,        // pixels of one canvas: the touched tiles before the change
    FilterStack = 1,     // a layer's filter stack
    Adjustment = 2,      // an adjustment layer's settings
    TypeLayer = 3,       // a type layer's text and settings
    FillLayer = 4,       // a fill layer's data
    Structure = 5,       // layers added, removed, moved, merged, grouped
    LayerProperties = 6, // a layer's own properties
    MaskChange = 7,      // a mask added, deleted or replaced
    MaskApplied = 8,     // a mask applied to the pixels: the pixels before
    MaskMoved = 9,       // a mask moved to another layer
    LayerMoved = 10,     // a canvas's content moved by an offset
    Selection = 11,      // the selection mask before, in chunks
    Resize = 12,         // canvas or image size
    CanvasFlip = 13,     // the whole canvas flipped
};
constexpr uint32_t kHistoryEntryKindCount = 14;

// The layer-structure operation of a Structure entry; stored as an unsigned 32-bit value.
enum class StructureOp : uint32_t {
    Insert = 0,
    Remove = 1,
    MoveBlock = 2,
    MergeDown = 3,
    GroupLayers = 4,
    DissolveGroup = 5,
    RemoveBlock = 6,
    DuplicateBlock = 7,
    MultiMove = 8,
    MergeSelected = 9,
};

// A block of `count` layers moved from index `from` to index `to`.
struct LayerBlockMove {
    int32_t from = 0;
    int32_t count = 0;
    int32_t to = 0;
    bool operator==(const LayerBlockMove&) const = default;
};

// Edit-target codes: a layer index designates that layer's pixels; with this bit, its mask.
constexpr int32_t kEditTargetMaskBit = 0x8000;
// The document's quick-mask canvas.
constexpr int32_t kEditTargetQuickMask = 0x4000;
// Selection masks are kept as records of at most this many bytes.
constexpr size_t kSelectionChunkBytes = 4u * 1024u * 1024u;

// One undoable step of a document. Built by a command, then owned by the document's History.
// Every field a kind does not use keeps its default.
//
// `layer`, `sourceLayer` and `targetLayer` only identify layers (compared by identity with
// the layers of the current stack) and never keep them alive; `layerA`, `layerB`, `layers`,
// `savedLayers` and the mask canvases share ownership.
//
// Threads: the main thread owns an entry. While `queued` is set the history's compression
// worker may be compressing its tile records; the main thread then goes through
// History::takeFromCompressionQueue before touching them.
struct HistoryEntry {
    HistoryEntryKind kind = HistoryEntryKind::TileStep;
    std::string label; // UTF-8, shown in the history list
    int32_t target = 0;
    uint32_t groupId = 0;
    std::vector<TileRecord> tiles;
    std::weak_ptr<Layer> layer;

    // Filter stack (kind 1): the stack to install when the entry is applied, and the one in
    // place before.
    HistoryFilterStack filtersBefore;
    HistoryFilterStack filtersAfter;

    AdjustmentData adjustmentBefore; // kind 2, with the adjustment layer's blend mode
    AdjustmentData adjustmentAfter;
    BlendMode blendModeBefore = BlendMode::Normal;
    BlendMode blendModeAfter = BlendMode::Normal;
    TextSettings textBefore; // kind 3
    TextSettings textAfter;
    FillData fillBefore; // kind 4
    FillData fillAfter;

    // Structure (kind 5).
    StructureOp structureOp = StructureOp::Insert;
    int32_t index = 0;
    int32_t index2 = 0;
    int32_t activeBefore = 0;
    int32_t activeAfter = 0;
    std::shared_ptr<Layer> layerA;
    std::shared_ptr<Layer> layerB;
    uint64_t layerBytes = 0;
    HistoryFilterStack filtersA;
    HistoryFilterStack filtersB;
    int32_t blockCount = 1;
    std::vector<std::shared_ptr<Layer>> layers;
    std::vector<HistoryFilterStack> layerFilters;
    std::vector<int32_t> indices;
    std::vector<LayerBlockMove> moves;

    // Layer properties (kind 6).
    LayerProperties propsBefore;
    LayerProperties propsAfter;
    // The other layers of a kind-6 step that changed several layers at once (an opacity drag
    // over selected rows), each restored with the entry's own layer.
    struct LayerPropsChange {
        std::weak_ptr<Layer> layer;
        int32_t target = 0;
        LayerProperties before;
        LayerProperties after;
    };
    std::vector<LayerPropsChange> morePropsChanges;

    // Content move (kind 10).
    int32_t dx = 0;
    int32_t dy = 0;
    bool mergeable = false;

    // Tile step (kind 0): the selection moved with the content.
    int32_t selectionDx = 0;
    int32_t selectionDy = 0;

    bool horizontal = true; // kind 13

    // Kinds 11 and 12: the size of the selection whose bytes are in `tiles`.
    int32_t selectionWidth = 0;
    int32_t selectionHeight = 0;
    // Kind 11 with no records: every byte of the selection read this value (0..255).
    int16_t selectionWholeValue = -1;

    // Masks (kinds 7, 8, 9); null is no mask.
    std::shared_ptr<TiledCanvas> maskBefore;
    std::shared_ptr<TiledCanvas> maskAfter;
    bool editMaskBefore = false;
    bool editMaskAfter = false;
    uint64_t maskBytes = 0;
    std::weak_ptr<Layer> sourceLayer;
    std::weak_ptr<Layer> targetLayer;
    std::shared_ptr<TiledCanvas> sourceMask;
    std::shared_ptr<TiledCanvas> targetMask;
    bool sourceEditMask = false;
    bool targetEditMask = false;

    // Resize (kind 12).
    bool resample = false;
    int32_t oldWidth = 0;
    int32_t oldHeight = 0;
    int32_t newWidth = 0;
    int32_t newHeight = 0;
    int32_t offsetX = 0;
    int32_t offsetY = 0;
    int32_t resampleMode = 1;
    CanvasShape shapeBefore = CanvasShape::Rectangle;
    CanvasShape shapeAfter = CanvasShape::Rectangle;
    Colour backgroundBefore{1.0f, 1.0f, 1.0f, 1.0f};
    Colour backgroundAfter{1.0f, 1.0f, 1.0f, 1.0f};
    std::vector<std::shared_ptr<Layer>> savedLayers;
    uint64_t savedBytes = 0;

    // Spill state: the tile records live in the scratch file at scratchPath.
    bool spilled = false;
    std::string scratchPath;
    uint64_t scratchBytes = 0;
    uint32_t scratchRecordCount = 0; // what the file must hold when it is read back
    // The tile records could not be read back (a damaged or missing scratch file, or a
    // stream that no longer unpacks): applying the entry would restore nothing.
    bool damaged = false;

    std::atomic<bool> queued{false};
    uint64_t residentBytes = 0; // the charge the history counts for this entry

    HistoryEntry();
    ~HistoryEntry();
    HistoryEntry(const HistoryEntry&) = delete;
    HistoryEntry& operator=(const HistoryEntry&) = delete;

    // The memory charge: record bytes as held (compressed where compressed), 1024 per filter
    // of filtersBefore and filtersAfter, and a fixed or stored amount by kind. An estimate of
    // what the entry keeps alive: shared layers are charged in full.
    uint64_t measureResidentBytes() const;

    // Compresses the tile records in place (zlib level 1, the qCompress layout), keeping a
    // record raw unless that saves more than 16 bytes. Uses up to one thread per four
    // records, never more than the hardware threads. Safe on the compression worker for an
    // entry no other thread touches.
    void compressTiles();

    // The records' bytes joined in order (a selection mask), each decompressed in place
    // first. False when a record could not be unpacked (its bytes are then zero).
    bool joinedTileBytes(std::vector<uint8_t>& out);

    // The kinds whose tile records are compressed in the background and spilled to disk.
    bool hasSpillableTiles() const {
        return kind == HistoryEntryKind::TileStep || kind == HistoryEntryKind::Selection ||
               kind == HistoryEntryKind::Resize;
    }
};

using HistoryEntryPtr = std::unique_ptr<HistoryEntry>;

namespace historytiles {

// Compresses one record in place when that saves more than 16 bytes; skips records that
// are compressed or empty.
void compressRecord(TileRecord& record);
// Unpacks a compressed record in place. False when the stored stream is damaged: the record
// then holds rawSize zero bytes, flagged raw.
bool decompressRecord(TileRecord& record);
// A selection mask cut into records of at most kSelectionChunkBytes, keys (n, 0), present.
std::vector<TileRecord> chunkSelectionBytes(const uint8_t* bytes, size_t length);
// Sum of the records' byte lengths as held.
uint64_t recordBytes(const std::vector<TileRecord>& records);

} // namespace historytiles

} // namespace vesk
