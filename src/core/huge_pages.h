#pragma once

#include <cstddef>

namespace vesk {

// Asks the system to back the whole 2 MiB pages inside a fresh, not yet touched buffer with
// huge pages where it offers them: writing a big new image page by page can cost more in
// page faults than the work that fills it. Advice only; small buffers and other systems are
// left as they are.
void adviseHugePages(void* data, size_t bytes);

} // namespace vesk
