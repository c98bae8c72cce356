#pragma once

#include <QFlags>

#include <cstdint>

namespace vesk {

struct HistoryEntry;

// What one change of a painting touched. A view reads the flags to skip work it does not
// need; every change carries at least one.
enum class DocumentChange : uint32_t {
    Pixels = 1u << 0,          // a canvas's pixels (a layer, its mask)
    LayerProperties = 1u << 1, // a layer's own record: name, opacity, locks, filters, data
    LayerStructure = 1u << 2,  // layers added, removed, moved, merged, grouped; the active layer
    Selection = 1u << 3,
    QuickMask = 1u << 4,
    History = 1u << 5,   // the undo or redo list
    FileState = 1u << 6, // the modified mark, the path, the title
};
Q_DECLARE_FLAGS(DocumentChanges, DocumentChange)
Q_DECLARE_OPERATORS_FOR_FLAGS(DocumentChanges)

// Every flag: a jump through the history or a change the caller cannot name.
constexpr DocumentChanges kEveryDocumentChange = DocumentChanges::fromInt(0x7f);

// What undoing, redoing or pushing this entry changes in the painting, the history itself
// aside.
DocumentChanges changesOfEntry(const HistoryEntry& entry);

} // namespace vesk
