#pragma once

#include <QByteArray>

#include <cstdint>

namespace vesk::platform {

// Physical memory of the machine, in bytes. ok is false when the figures could not be read.
struct MemoryStatus {
    bool ok = false;
    uint64_t totalBytes = 0;
    uint64_t availableBytes = 0;
};

// Reads /proc/meminfo, falling back to sysinfo() when that file is missing or unreadable.
MemoryStatus queryMemoryStatus();

// Parses the text of /proc/meminfo ("MemTotal:  16318480 kB" lines). ok needs a MemTotal line;
// MemAvailable (or MemFree on old kernels) gives the available figure. Values that would not fit
// in 64 bits once turned into bytes make the parse fail rather than wrap.
MemoryStatus parseMemInfo(const QByteArray& text);

} // namespace vesk::platform
