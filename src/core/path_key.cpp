/*
 * Builds and compares path keys, folding letter case only where kFileSystemFoldsCase is set.
 */
#include "core/path_key.h"

namespace vesk {

QString pathKey(const QString& path) {
    if constexpr (kFileSystemFoldsCase)
        return path.toLower();
    else
        return path;
}

bool samePath(const QString& a, const QString& b) {
    return a.compare(b, kFileSystemFoldsCase ? Qt::CaseInsensitive : Qt::CaseSensitive) == 0;
}

} // namespace vesk
