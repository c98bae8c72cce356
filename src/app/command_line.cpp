#include "app/command_line.h"

#include <QFileInfo>
#include <QImageReader>

namespace vesk {

bool isOpenablePath(const QString& path) {
    for (const char* ext : {".wip", ".psd", ".psb"})
        if (path.endsWith(QLatin1String(ext), Qt::CaseInsensitive))
            return true;
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    return !reader.format().isEmpty();
}

QStringList commandLineFiles(const QStringList& arguments) {
    QStringList out;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a.startsWith(QLatin1Char('-')))
            continue;
        // A path that names nothing would only end in an "Open Failed" box for a file the
        // user never meant to open (a stale shortcut, a mistyped name).
        if (!QFileInfo(a).isFile())
            continue;
        if (isOpenablePath(a))
            out << a;
    }
    return out;
}

} // namespace vesk
