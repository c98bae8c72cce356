/*
 * Returns the newest undo or redo entry if it is a Resize, still owned by its list, with spilled
 * records loaded and the entry remeasured.
 */
#include "document/history/history.h"

namespace vesk {

HistoryEntry* History::takeResizeStep(bool fromUndo) {
    std::deque<HistoryEntryPtr>& list = fromUndo ? undoList_ : redoList_;
    if (list.empty() || list.back()->kind != HistoryEntryKind::Resize)
        return nullptr;
    HistoryEntry* entry = list.back().get();
    takeFromCompressionQueue(entry);
    if (entry->spilled) {
        loadFromScratch(entry);
        remeasure(*entry);
    }
    return entry;
}

} // namespace vesk
