/*
 * Builds the log, crash and program cache paths by joining text to the standard writable folders;
 * no folder is created here, so code that writes there must make sure it exists.
 */
#include "platform/local_data_paths.h"

#include <QStandardPaths>

namespace vesk {

namespace {

QString localData() {
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
}

} // namespace

QString logDirectory() {
    return localData() + QStringLiteral("/logs");
}

QString logFilePath() {
    return logDirectory() + QStringLiteral("/vesk.log");
}

QString crashDirectory() {
    return localData() + QStringLiteral("/crashes");
}

QString programCacheDirectory() {
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/programs");
}

} // namespace vesk
