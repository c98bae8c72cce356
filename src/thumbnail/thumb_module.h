#pragma once

// Module-wide state of the VeskPaintThumb library: its module handle, the class id it serves and the
// count of live objects and server locks that DllCanUnloadNow reports. Windows only.

#include <windows.h>

namespace vesk::thumb {

// {7FE51BBA-876D-4D93-8DCA-A9CB42821494}
inline constexpr CLSID kHandlerClsid = {
    0x7fe51bba, 0x876d, 0x4d93, {0x8d, 0xca, 0xa9, 0xcb, 0x42, 0x82, 0x14, 0x94}};
inline constexpr wchar_t kHandlerClsidText[] = L"{7FE51BBA-876D-4D93-8DCA-A9CB42821494}";

// The module handle remembered on process attach.
HMODULE moduleHandle();

// Live factories, live providers and LockServer(TRUE) calls, changed with interlocked operations
// from any thread.
void moduleAddRef();
void moduleRelease();
LONG moduleCount();

} // namespace vesk::thumb
