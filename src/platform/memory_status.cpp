/*
 * Finds the machine's physical memory by parsing /proc/meminfo, and asks sysinfo() when the file
 * cannot be opened or its parse is not ok. A failed result is a default MemoryStatus, with ok
 * false and both figures zero.
 */
#include "platform/memory_status.h"

#include <QFile>
#include <QList>

#include <sys/sysinfo.h>

#include <limits>

namespace vesk::platform {

namespace {

// One "Name:   value kB" line; false when the line is not of that form or overflows.
bool readKbLine(const QByteArray& line, const QByteArray& name, uint64_t* bytes) {
    // The colon is part of the match, so a longer field name that starts the same way is not
    // taken.
    if (!line.startsWith(name + ':'))
        return false;
    QByteArray rest = line.mid(name.size() + 1).trimmed();
    uint64_t unit = 1;
    // Without the suffix the number counts as bytes; "16318480 kB" becomes 16710123520.
    if (rest.endsWith(" kB")) {
        rest.chop(3);
        unit = 1024;
    }
    bool ok = false;
    const qulonglong value = rest.trimmed().toULongLong(&ok);
    // Dividing the limit avoids overflowing in the check itself: with a unit of 1024 the largest
    // value accepted is 2^54 - 1.
    if (!ok || value > std::numeric_limits<uint64_t>::max() / unit)
        return false;
    *bytes = value * unit;
    return true;
}

} // namespace

MemoryStatus parseMemInfo(const QByteArray& text) {
    MemoryStatus s;
    bool haveTotal = false, haveAvailable = false, haveFree = false;
    uint64_t freeBytes = 0;
    for (const QByteArray& line : text.split('\n')) {
        uint64_t v = 0;
        if (!haveTotal && readKbLine(line, "MemTotal", &v)) {
            s.totalBytes = v;
            haveTotal = true;
        } else if (!haveAvailable && readKbLine(line, "MemAvailable", &v)) {
            s.availableBytes = v;
            haveAvailable = true;
        } else if (!haveFree && readKbLine(line, "MemFree", &v)) {
            freeBytes = v;
            haveFree = true;
        }
    }
    if (!haveTotal || s.totalBytes == 0)
        return MemoryStatus{};
    // Decided after the loop, so the order of the lines does not matter. With neither figure the
    // available memory is 0 and the result is still ok.
    if (!haveAvailable)
        s.availableBytes = haveFree ? freeBytes : 0;
    s.ok = true;
    return s;
}

MemoryStatus queryMemoryStatus() {
    QFile f(QStringLiteral("/proc/meminfo"));
    if (f.open(QIODevice::ReadOnly)) {
        // The file is a few kilobytes; the cap keeps a strange procfs from feeding us without end.
        const MemoryStatus s = parseMemInfo(f.read(64 * 1024));
        if (s.ok)
            return s;
    }
    struct sysinfo info {};
    if (sysinfo(&info) != 0 || info.totalram == 0)
        return MemoryStatus{};
    MemoryStatus s;
    s.ok = true;
    // sysinfo() counts in blocks of mem_unit bytes; widening before the multiplication keeps a
    // 32-bit unsigned long from wrapping.
    s.totalBytes = uint64_t(info.totalram) * info.mem_unit;
    s.availableBytes = uint64_t(info.freeram) * info.mem_unit;
    return s;
}

} // namespace vesk::platform
