#pragma once

#include <QString>
#include <QStringList>

namespace vesk {

// True for a path ending in ".wip", ".psd" or ".psb" (letter case ignored), or a file that opens
// and whose image format a reader recognises from its content.
bool isOpenablePath(const QString& path);

// The documents to open from the command line: of arguments[1..] (arguments[0] is the
// program), in order, those that do not begin with "-", name an existing file and pass
// isOpenablePath. Anything else is skipped without a message.
QStringList commandLineFiles(const QStringList& arguments);

} // namespace vesk
