/*
 * Sets the process-wide QSettings paths to a temporary folder and reports the native store's file;
 * setPath() affects only QSettings objects made afterwards, so construct this first.
 */
#include "support/test_settings.h"

#include <QSettings>
#include <QStandardPaths>

namespace vesk::test {

ScopedSettingsStore::ScopedSettingsStore() {
    QStandardPaths::setTestModeEnabled(true);
    for (auto format : {QSettings::NativeFormat, QSettings::IniFormat}) {
        QSettings::setPath(format, QSettings::UserScope, dir_.path());
        // A subfolder of its own keeps system values apart from user ones.
        QSettings::setPath(format, QSettings::SystemScope, dir_.path() + QStringLiteral("/system"));
    }
}

ScopedSettingsStore::~ScopedSettingsStore() = default;

QString ScopedSettingsStore::storeFile() const {
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Quorrin Studios"),
                QStringLiteral("Vesk Paint"));
    return s.fileName();
}

} // namespace vesk::test
