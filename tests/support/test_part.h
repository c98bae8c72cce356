#pragma once

namespace vesk::test {

// A long table of rows spread over several ctest entries of one executable (see vesk_test_parts
// in tests/CMakeLists.txt): VESK_TEST_PART="k/n" keeps row i when i % n == k - 1. Without the
// variable (the executable run by hand) every row is kept. Part 1 also runs every other test
// function, so a new row or function is never left out of the run.
bool rowInThisPart(int row);

} // namespace vesk::test
