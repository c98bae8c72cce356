/*
 * Supplies an export's suggested file name text, starting folder and size label; the disk and the
 * settings store are read here, not changed.
 */
#include "timelapse/timelapse_export_names.h"

#include "settings/app_settings.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace vesk {

QString sanitiseFileName(const QString& name) {
    static const QString kUnsafe = QStringLiteral("\\/:*?\"<>|");
    QString out = name;
    for (QChar& c : out)
        if (kUnsafe.contains(c))
            c = QLatin1Char('_');
    return out;
}

QString defaultExportFolder(const QString& paintingPath) {
    if (!paintingPath.isEmpty()) {
        const QString folder = QFileInfo(paintingPath).absolutePath();
        if (!folder.isEmpty() && QDir(folder).exists())
            return folder;
    }
    // A remembered folder that has since been deleted, or a path that is no folder, fails isDir
    // and falls through to the movies folder.
    const QString last = AppSettings::instance().settings.value(QStringLiteral("ui/lastDir")).toString();
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return last;
    return QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
}

QString formatByteSize(qint64 bytes) {
    constexpr qint64 kMiB = qint64(1) << 20;
    constexpr qint64 kGiB = qint64(1) << 30;
    // The unit is picked by binary thresholds: 1610612736 bytes give "1.50 GB", 7168 give "7 KB",
    // and 0 gives "0 KB".
    if (bytes >= kGiB)
        return QString::number(double(bytes) / double(kGiB), 'f', 2) + QStringLiteral(" GB");
    if (bytes < kMiB)
        return QString::number(double(bytes) / 1024.0, 'f', 0) + QStringLiteral(" KB");
    return QString::number(double(bytes) / double(kMiB), 'f', 1) + QStringLiteral(" MB");
}

} // namespace vesk
