#pragma once

#include <QString>
#include <QStringList>

namespace vesk {

// The documents to open from the command line: of arguments[1..] (arguments[0] is the
// program), in order, those that do not begin with "-" and pass isOpenableDocumentPath.
// Existence is not tested here: a named document that is missing goes to the open, which
// tells the user. Anything else is skipped without a message.
QStringList commandLineFiles(const QStringList& arguments);

} // namespace vesk
