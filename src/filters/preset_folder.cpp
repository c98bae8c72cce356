#include "filters/preset_folder.h"

#include "core/durable_save_file.h"
#include "core/preset_file_stem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QStandardPaths>

namespace vesk::presetfolder {

QString folder(const QString& relative) {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    // Without a data folder the relative part alone would name a folder under the root.
    if (base.isEmpty())
        return QString();
    const QString path = base + relative;
    QDir().mkpath(path);
    return path;
}

void forEachFile(const QString& dir, const std::function<void(const QJsonObject&, const QString&)>& visit) {
    if (dir.isEmpty() || !QFileInfo(dir).isDir())
        return;
    const QFileInfoList entries =
        QDir(dir).entryInfoList({QStringLiteral("*.json")}, QDir::Files | QDir::Readable, QDir::Name);
    for (const QFileInfo& entry : entries) {
        QFile file(entry.absoluteFilePath());
        if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileBytes)
            continue;
        // One byte past the size seen, so that a file still growing is caught as well (read(n)
        // sets aside n bytes first: never the limit itself for a small file).
        const QByteArray bytes = file.read(file.size() + 1);
        if (bytes.size() > kMaxFileBytes)
            continue;
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
        if (error.error != QJsonParseError::NoError)
            continue;
        visit(document.object(), entry.absoluteFilePath());
    }
}

std::string save(const QString& dir, const std::string& name, const QJsonObject& object) {
    if (dir.isEmpty())
        return std::string();
    const QString path =
        dir + QLatin1Char('/') + QString::fromStdString(presetFileStem(name)) + QStringLiteral(".json");
    if (!saveFileDurably(path, QJsonDocument(object).toJson(QJsonDocument::Indented)))
        return std::string();
    return path.toUtf8().toStdString();
}

} // namespace vesk::presetfolder
