#pragma once

#include <QString>

namespace vesk {

// Whether the file systems this program runs on treat "A.wip" and "a.wip" as one file. On
// Linux they do not; the platforms whose usual file systems fold letter case do.
#if defined(Q_OS_WIN) || defined(Q_OS_DARWIN)
inline constexpr bool kFileSystemFoldsCase = true;
#else
inline constexpr bool kFileSystemFoldsCase = false;
#endif

// The form in which two paths of one file compare equal: the path folded to lower case where
// the file system folds case, else the path unchanged. It does not resolve anything, so pass
// paths that are already normalised (canonical, forward slashes). Any thread.
QString pathKey(const QString& path);

// pathKey(a) == pathKey(b), without building the keys.
bool samePath(const QString& a, const QString& b);

} // namespace vesk
