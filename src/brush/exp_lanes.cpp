#include "brush/exp_lanes.h"

namespace vesk::explanes {

namespace detail {

namespace {
// e^x by its series, in double at compile time: within a few steps of the last bit for the
// x below ln 2 the table needs, far inside what the midpoint test leaves room for.
constexpr double seriesExp(double x) {
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 30; ++k) {
        term *= x / double(k);
        sum += term;
    }
    return sum;
}
struct Steps {
    double v[32] = {};
    constexpr Steps() {
        for (int j = 0; j < 32; ++j)
            v[j] = seriesExp(double(j) * (0.6931471805599453 / 32.0));
    }
};
constexpr Steps kSteps;
} // namespace

alignas(64) constexpr double kExp2Steps[32] = {
#define VESK_S(i) kSteps.v[i]
#define VESK_S4(i) VESK_S(i), VESK_S(i + 1), VESK_S(i + 2), VESK_S(i + 3)
    VESK_S4(0),  VESK_S4(4),  VESK_S4(8), VESK_S4(12), VESK_S4(16),
    VESK_S4(20), VESK_S4(24), VESK_S4(28)
#undef VESK_S4
#undef VESK_S
};

} // namespace detail

#if VESK_EXP_AVX2
namespace {
VESK_EXP_AVX2_TARGET int exp8Wide(const float* x, int n, float* out) {
    int i = 0;
    for (; i + 8 <= n; i += 8)
        _mm256_storeu_ps(out + i, exp8(_mm256_loadu_ps(x + i)));
    return i;
}
} // namespace
#endif

void exp(const float* x, int n, float* out) {
    int i = 0;
#if VESK_EXP_AVX2
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2)
        i = exp8Wide(x, n, out);
#endif
#if VESK_EXP_SSE2
    for (; i + 4 <= n; i += 4)
        _mm_storeu_ps(out + i, exp4(_mm_loadu_ps(x + i)));
#endif
    for (; i < n; ++i)
        out[i] = std::exp(x[i]);
}

} // namespace vesk::explanes
