#pragma once

#include <QString>

namespace vesk {

// A release version as the update checker compares it: three numbers and a suffix of
// letters in lower case ("0.1.24b" is 0, 1, 24 and "b").
struct VersionValue {
    int major = 0;
    int minor = 0;
    int patch = 0;
    QString suffix;
};

// The running program's version; "0.0.0" when the application object has none.
QString currentVersionString();

// Reads "v1.2.3abc"-style text from its start: leading blanks and one "v" are skipped, a
// missing minor or patch number reads as 0, a number beyond 32 bits as 2147483647, and
// anything after the letters is ignored ("1.2.3-rc1" is 1.2.3). Text that does not start
// with a number reads as 0.0.0.
VersionValue parseVersion(const QString& text);

// True when candidate is a later release than current: the numbers decide first, then the
// longer suffix, then the suffixes' characters.
bool isNewerVersion(const QString& candidate, const QString& current);

} // namespace vesk
