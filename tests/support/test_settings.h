#pragma once

#include <QTemporaryDir>

namespace vesk::test {

// Points every QSettings of this process (native and INI, user and system scope) at a
// fresh temporary folder and switches QStandardPaths to test mode, so a test never
// reads or writes a real user's preferences. Create one per test function.
class ScopedSettingsStore {
public:
    ScopedSettingsStore();
    ~ScopedSettingsStore();

    QString path() const { return dir_.path(); }
    // The file Qt's native store uses on this platform for the program's two names.
    QString storeFile() const;

private:
    QTemporaryDir dir_;
};

} // namespace vesk::test
