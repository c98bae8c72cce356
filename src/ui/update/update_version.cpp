/*
 * Reads version text into numbers and a suffix and orders two such values. isNewerVersion parses
 * both texts with parseVersion and compares the results field by field, so equal versions are not
 * newer and unreadable text ranks as 0.0.0.
 */
#include "ui/update/update_version.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <limits>

namespace vesk {

namespace {

int versionNumber(const QRegularExpressionMatch& match, int group) {
    // Minor and patch are optional in the pattern; a group that took no part counts as 0, so "1.2"
    // equals "1.2.0".
    if (!match.hasCaptured(group))
        return 0;
    bool ok = false;
    const qlonglong value = match.capturedView(group).toLongLong(&ok);
    // Digits only, so a failed conversion can only mean the value overflowed 64 bits.
    if (!ok || value > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    return int(value);
}

int compareVersions(const VersionValue& a, const VersionValue& b) {
    if (a.major != b.major)
        return a.major < b.major ? -1 : 1;
    if (a.minor != b.minor)
        return a.minor < b.minor ? -1 : 1;
    if (a.patch != b.patch)
        return a.patch < b.patch ? -1 : 1;
    // Length goes before letters, so "aa" is later than "z": 1 is less than 2. With equal numbers,
    // no suffix is the oldest.
    if (a.suffix.size() != b.suffix.size())
        return a.suffix.size() < b.suffix.size() ? -1 : 1;
    return a.suffix.compare(b.suffix, Qt::CaseSensitive);
}

} // namespace

QString currentVersionString() {
    const QString version = QCoreApplication::applicationVersion();
    return version.isEmpty() ? QStringLiteral("0.0.0") : version;
}

VersionValue parseVersion(const QString& text) {
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*v?(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?([A-Za-z]*)"));
    VersionValue v;
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return v;
    v.major = versionNumber(match, 1);
    v.minor = versionNumber(match, 2);
    v.patch = versionNumber(match, 3);
    v.suffix = match.captured(4).toLower();
    return v;
}

bool isNewerVersion(const QString& candidate, const QString& current) {
    return compareVersions(parseVersion(candidate), parseVersion(current)) > 0;
}

} // namespace vesk
