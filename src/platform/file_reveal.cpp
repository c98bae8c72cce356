/*
 * Opens the folder that contains a path through the desktop's handler for local file URLs, and
 * refuses an empty path.
 */
#include "platform/file_reveal.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace vesk::platform {

bool revealInFileManager(const QString& path) {
    if (path.isEmpty())
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

} // namespace vesk::platform
