#pragma once

namespace vesk {

// The per-application graphics preference: 2 high performance, 1 power saving, 0 the system
// decides. Windows keeps it in its own per-user store, named by the executable; this machine
// has no such store, so it lives in the program's settings store under
// "platform/userGpuPreference" with the same data text ("GpuPreference=2;"). Main thread.
int currentGpuPreference();

// Writes "GpuPreference=1;" or "GpuPreference=2;"; 0 removes the value (a missing value counts
// as success). Any other number is refused. True when the store took the change.
bool setWindowsGpuPreference(int preference);

} // namespace vesk
