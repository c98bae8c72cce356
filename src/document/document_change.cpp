/*
 * Translates a history entry into the flags a view should react to, going by the entry's kind and,
 * for pixel steps, by whether its target is the quick mask.
 */
#include "document/document_change.h"

#include "document/history/history_entry.h"

namespace vesk {

DocumentChanges changesOfEntry(const HistoryEntry& entry) {
    using C = DocumentChange;
    const bool quickMask = entry.target == kEditTargetQuickMask;
    switch (entry.kind) {
    case HistoryEntryKind::TileStep:
    case HistoryEntryKind::LayerMoved:
        return quickMask ? DocumentChanges(C::QuickMask) : DocumentChanges(C::Pixels);
    case HistoryEntryKind::Structure:
        return C::LayerStructure | C::Pixels;
    case HistoryEntryKind::LayerProperties:
        return C::LayerProperties | C::Pixels;
    case HistoryEntryKind::FilterStack:
    case HistoryEntryKind::Adjustment:
    case HistoryEntryKind::TypeLayer:
    case HistoryEntryKind::FillLayer:
    case HistoryEntryKind::MaskChange:
    case HistoryEntryKind::MaskApplied:
    case HistoryEntryKind::MaskMoved:
        return C::LayerProperties | C::Pixels;
    case HistoryEntryKind::Selection:
        return C::Selection;
    case HistoryEntryKind::Resize:
    case HistoryEntryKind::CanvasFlip:
        return kEveryDocumentChange;
    }
    // Reached only by a value outside the listed kinds. Reporting everything costs a view some
    // extra work but cannot make it miss a change.
    return kEveryDocumentChange;
}

} // namespace vesk
