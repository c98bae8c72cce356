#pragma once

// A tiny check harness for the Windows test program (no test framework is cross-built): each failed
// check prints its place and what was seen, and the program's exit code is the number of failures.

#include <cstdio>
#include <string>

namespace thumbtest {

struct Tally {
    int passed = 0;
    int failed = 0;
};

inline Tally& tally() {
    static Tally t;
    return t;
}

inline bool record(bool ok, const char* file, int line, const std::string& what) {
    if (ok) {
        ++tally().passed;
    } else {
        ++tally().failed;
        std::printf("FAIL %s:%d: %s\n", file, line, what.c_str());
        std::fflush(stdout);
    }
    return ok;
}

inline std::string hex(long v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08lX", static_cast<unsigned long>(v));
    return buf;
}

} // namespace thumbtest

#define CHECK(cond, ctx)                                                                                     \
    thumbtest::record((cond), __FILE__, __LINE__, std::string(#cond) + "  [" + (ctx) + "]")
#define CHECK_HR(expr, expected, ctx)                                                                        \
    [&] {                                                                                                    \
        const long got_ = static_cast<long>(expr);                                                           \
        const long want_ = static_cast<long>(expected);                                                      \
        return thumbtest::record(got_ == want_, __FILE__, __LINE__,                                          \
                                 std::string(#expr) + " gave " + thumbtest::hex(got_) + ", expected " +      \
                                     thumbtest::hex(want_) + "  [" + (ctx) + "]");                           \
    }()
