#pragma once

#include <QList>

#include <cstdint>

namespace vesk::platform {

// The flags that turn off pen press-and-hold, tap and barrel feedback and flicks on a window.
constexpr uint32_t kPenServiceFlags = 0x190219;

// Sets the pen service property on a native window. The pen service that reads it exists only
// on Windows; here the call does nothing but remember its arguments for tests. A null handle is
// ignored (and not recorded). Main thread.
void setPenServiceProperty(uintptr_t nativeWindow, uint32_t flags);

struct PenServicePropertyCall {
    uintptr_t nativeWindow = 0;
    uint32_t flags = 0;
};
QList<PenServicePropertyCall> recordedPenServiceCalls();
void clearRecordedPenServiceCalls();

} // namespace vesk::platform
