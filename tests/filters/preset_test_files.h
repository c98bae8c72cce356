#pragma once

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
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tight = old;
    tight.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &tight);
    auto result = func();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    return result;
}

} // namespace vesk::presettest
