#pragma once

#include <string>

namespace vesk {

// A new random identifier in the text form of an RFC 4122 version-4 UUID:
// 36 lower-case characters, "xxxxxxxx-xxxx-4xxx-Nxxx-xxxxxxxxxxxx" with N one of 8, 9, a, b.
// Drawn from the system's non-deterministic random source, never from a seeded generator,
// so ids made in separate runs (or by separate processes) do not repeat. Any thread.
std::string makeUuidV4();

} // namespace vesk
