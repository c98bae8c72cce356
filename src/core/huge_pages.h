#pragma once

#include <cstddef>

namespace vesk {

// Asks the system to back the whole 2 MiB pages inside a fresh, not yet touched buffer with
// huge pages where it offers them: writing a big new image page by page can cost more in
// page faults than the work that fills it. Advice only; small buffers and other systems are
// left as they are.
void adviseHugePages(void* data, size_t bytes);

// adviseHugePages, then every page of the buffer faulted in at once, writable, where the
// system can (Linux 5.14 on): one call in place of a fault per page on first touch, and huge
// pages taken while the advice is fresh. Advice only; the contents are left as they were
// (fresh memory reads as zero).
void prefaultHugePages(void* data, size_t bytes);

} // namespace vesk
