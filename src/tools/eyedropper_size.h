#pragma once

namespace vesk::eyedropper {

// The stored eyedropper sample size snapped to the nearest of 1, 3, 5, 11, 31, 51 and 101
// (the side of the sampled square); a tie goes to the smaller size.
int snapSampleSize(int stored);

} // namespace vesk::eyedropper
