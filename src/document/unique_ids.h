#pragma once

#include <string>

namespace vesk {

// A new random identifier in the text form of an RFC 4122 version-4 UUID:
// 36 lower-case characters, "xxxxxxxx-xxxx-4xxx-Nxxx-xxxxxxxxxxxx" with N one of 8, 9, a, b.
// Drawn from the system's non-deterministic random source, never from a seeded generator,
// so ids made in separate runs (or by separate processes) do not repeat. Any thread.
std::string makeUuidV4();

// 32 lower-case hexadecimal digits, no dashes: each digit is the low four bits of one draw
// from a process-wide 64-bit Mersenne twister seeded once, on first use, from the system's
// random source. For ids that only need to be unique, not to look like a UUID. Any thread.
std::string makeUuid();

} // namespace vesk
