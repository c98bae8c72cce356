/*
 * Filters the program's arguments down to the document paths it can open, keeping their order and
 * any duplicates.
 */
#include "app/command_line.h"

#include "io/document_paths.h"

#include <QDebug>

namespace vesk {

QStringList commandLineFiles(const QStringList& arguments) {
    QStringList out;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        // Tested first, so a document whose name begins with a dash is dropped too.
        if (a.startsWith(QLatin1Char('-')))
            continue;
        if (isOpenableDocumentPath(a))
            out << a;
        else
            qInfo().noquote() << "[Open] Command-line argument skipped, no reader knows it:" << a;
    }
    return out;
}

} // namespace vesk
