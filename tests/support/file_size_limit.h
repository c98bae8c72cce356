#pragma once

// For tests of saves that fail halfway, as root too: fn() runs with every file limited to
// limitBytes, so a write past it fails with EFBIG (SIGXFSZ is ignored meanwhile).

#include <sys/resource.h>

#include <csignal>

namespace vesk::test {

// False when the limit could not be set (fn() did not run).
template <typename Fn> bool underFileSizeLimit(rlim_t limitBytes, Fn&& fn) {
    rlimit old{};
    if (getrlimit(RLIMIT_FSIZE, &old) != 0)
        return false;
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tight = old;
    tight.rlim_cur = limitBytes;
    const bool set = setrlimit(RLIMIT_FSIZE, &tight) == 0;
    if (set)
        fn();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    return set;
}

} // namespace vesk::test
