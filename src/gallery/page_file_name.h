#pragma once

#include <QString>

namespace vesk {

// The path a new sketchbook page gets in folder: "baseName.wip" when no file of that name
// exists, else the first free "baseName_N.wip" for N = 2 .. 999. Empty when every one of those
// names is taken: the caller then writes nothing rather than overwrite a page. Any thread; it
// only asks the file system whether names exist, so a file made between the question and the
// write is not seen.
QString freePagePath(const QString& folder, const QString& baseName);

// A painting's name made fit to name a page file: the characters no file name of the platforms
// the books travel between may hold (\ / : * ? " < > |) removed, then trimmed. Empty when
// nothing is left; the caller then names the page after the time.
QString pageBaseName(const QString& name);

} // namespace vesk
