#include "platform/pen_service_property.h"

namespace vesk::platform {

namespace {

QList<PenServicePropertyCall>& calls() {
    static QList<PenServicePropertyCall> list;
    return list;
}

} // namespace

void setPenServiceProperty(uintptr_t nativeWindow, uint32_t flags) {
    if (nativeWindow == 0)
        return;
    // Bounded so a long session with many pop-ups does not grow the record without end.
    if (calls().size() >= 4096)
        calls().removeFirst();
    calls().append({nativeWindow, flags});
}

QList<PenServicePropertyCall> recordedPenServiceCalls() {
    return calls();
}

void clearRecordedPenServiceCalls() {
    calls().clear();
}

} // namespace vesk::platform
