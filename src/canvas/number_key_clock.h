#pragma once

#include <cstdint>
#include <functional>

namespace vesk::numberkeys {

// A second digit this soon after the first makes a two-digit opacity ("2" then "5" is 25 %).
inline constexpr int64_t kDigitPairMs = 600;

// Replaces the milliseconds since the first digit, as every canvas reads them, with what
// `elapsed` returns; an empty function gives the canvases their own timers back. Main thread.
void setDigitElapsedForTests(std::function<int64_t()> elapsed);

} // namespace vesk::numberkeys
