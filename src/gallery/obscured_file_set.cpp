#include "gallery/obscured_file_set.h"

#include "app/settings/app_settings.h"
#include "core/path_key.h"

namespace vesk {

void ObscuredFileSet::reload() {
    keys_.clear();
    for (const QString& path : AppSettings::instance().galleryObscuredFiles())
        keys_.insert(pathKey(path));
}

bool ObscuredFileSet::contains(const QString& canonicalPath) const {
    return keys_.contains(pathKey(canonicalPath));
}

} // namespace vesk
