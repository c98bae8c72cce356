#pragma once

#include <QString>

namespace vesk::platform {

// A named marker that exists while any process holds it, standing in for a system named mutex.
// Here it is a lock file "<folder>/<name>.lock" held with a shared flock(), so any number of
// processes can hold it at once and the lock goes away with the last holder (the file stays).
// A "Global\" prefix (the system-wide namespace elsewhere) becomes "global-" in the file name;
// the folder is the user's runtime folder, so here both names are per user.
class NamedMutex {
public:
    // folder empty: the user's runtime folder (QStandardPaths::RuntimeLocation).
    explicit NamedMutex(const QString& name, const QString& folder = QString());
    ~NamedMutex();
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    // False when the file could not be created or locked; nothing else depends on it.
    bool isValid() const { return fd_ >= 0; }
    QString filePath() const { return path_; }

    // The file name a marker name maps to ("Global\A.B" -> "global-A.B.lock"). Characters that
    // cannot stand in a file name become "_".
    static QString fileNameFor(const QString& name);

private:
    QString path_;
    int fd_ = -1;
};

} // namespace vesk::platform
