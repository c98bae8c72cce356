#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "core/core_types.h"

// The limits a settings key applies to a stored value and to a setter's argument.
// Getters and setters share them, so a value can never be stored out of range
// through a setter and never read out of range from a hand-edited store.
namespace vesk::lim {

struct None {};
struct IntRange {
    int lo;
    int hi;
};
struct FloatRange {
    float lo;
    float hi;
};
struct OneOf {
    int fallback;
    std::vector<int> allowed;
};
struct LowBits {
    int bits; // keep the low bits; all clear reads as all set
};

inline None none() {
    return {};
}
inline IntRange range(int lo, int hi) {
    return {lo, hi};
}
inline FloatRange range(float lo, float hi) {
    return {lo, hi};
}
template <class... V> OneOf oneOf(int fallback, V... allowed) {
    return {fallback, {int(allowed)...}};
}
inline LowBits lowBits(int bits) {
    return {bits};
}

template <class T> T apply(None, const T& v) {
    return v;
}
inline int apply(const IntRange& r, int v) {
    return std::clamp(v, r.lo, std::max(r.lo, r.hi));
}
inline float apply(const FloatRange& r, float v) {
    if (!(v == v)) // NaN from a hand-edited store
        return r.lo;
    return std::clamp(v, r.lo, r.hi);
}
inline int apply(const OneOf& s, int v) {
    return std::find(s.allowed.begin(), s.allowed.end(), v) != s.allowed.end() ? v : s.fallback;
}
inline int apply(const LowBits& m, int v) {
    const int all = (1 << m.bits) - 1;
    const int kept = v & all;
    return kept == 0 ? all : kept;
}

// Human-readable form for the settings dialog's tooltips and for test failure messages.
inline QString describe(None) {
    return QStringLiteral("-");
}
inline QString describe(const IntRange& r) {
    return QStringLiteral("%1..%2").arg(r.lo).arg(r.hi);
}
inline QString describe(const FloatRange& r) {
    return QStringLiteral("%1..%2").arg(r.lo).arg(r.hi);
}
inline QString describe(const OneOf& s) {
    QStringList parts;
    for (int v : s.allowed)
        parts << QString::number(v);
    return QStringLiteral("{%1}/%2").arg(parts.join(QLatin1Char(','))).arg(s.fallback);
}
inline QString describe(const LowBits& m) {
    return QStringLiteral("bits%1").arg(m.bits);
}

} // namespace vesk::lim
