#pragma once

#include "support/file_size_limit.h"

// Shared by the preset tests: real files in the user preset folders (QStandardPaths test
// mode), and a save that fails halfway through.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QString>

#include <csignal>
#include <sys/resource.h>

namespace vesk::presettest {

inline QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

inline QJsonObject object(const char* json) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(json), &error);
    Q_ASSERT(error.error == QJsonParseError::NoError);
    return doc.object();
}

// Removes everything the preset tests of this executable wrote in the test-mode data folder.
inline void clearPresetFolders() {
    QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + "/presets")
        .removeRecursively();
}

// Runs func with writes limited to `bytes` per file, so a write fails halfway for root too.
template <typename F> auto withFileSizeLimit(rlim_t bytes, F&& func) {
    decltype(func()) result{};
    // Without the limit the save runs whole, so a test expecting it to fail fails.
    if (!test::underFileSizeLimit(bytes, [&] { result = func(); }))
        result = func();
    return result;
}

} // namespace vesk::presettest
