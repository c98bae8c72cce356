#pragma once

#include <QString>

namespace vesk {

// The path a new sketchbook page gets in folder: "baseName.wip" when no file of that name
// exists, else the first free "baseName_N.wip" for N = 2 .. 999. Empty when every one of those
// names is taken: the caller then writes nothing rather than overwrite a page. Any thread; it
// only asks the file system whether names exist, so a file made between the question and the
// write is not seen.
QString freePagePath(const QString& folder, const QString& baseName);

} // namespace vesk
