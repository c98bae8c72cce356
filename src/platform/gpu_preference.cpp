/*
 * Keeps the graphics preference as text in the user's settings. Both functions open the same store
 * and key, so what the setter writes is what the getter searches.
 */
#include "platform/gpu_preference.h"

#include <QSettings>

namespace vesk {

namespace {

const char* const kKey = "platform/userGpuPreference";

} // namespace

int currentGpuPreference() {
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Quorrin Studios"),
                QStringLiteral("Vesk Paint"));
    const QVariant v = s.value(QLatin1String(kKey));
    // Only a text value counts, as only a string value does in the system's own store.
    if (v.typeId() != QMetaType::QString)
        return 0;
    const QString text = v.toString();
    // A substring search, so other text around the entry does not matter; when both entries are
    // present, 2 wins.
    if (text.contains(QLatin1String("GpuPreference=2")))
        return 2;
    if (text.contains(QLatin1String("GpuPreference=1")))
        return 1;
    return 0;
}

bool setWindowsGpuPreference(int preference) {
    if (preference < 0 || preference > 2)
        return false;
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Quorrin Studios"),
                QStringLiteral("Vesk Paint"));
    if (preference == 0)
        s.remove(QLatin1String(kKey));
    else
        s.setValue(QLatin1String(kKey), QStringLiteral("GpuPreference=%1;").arg(preference));
    // setValue() and remove() may only change memory; a failed write shows in status() after the
    // sync.
    s.sync();
    return s.status() == QSettings::NoError;
}

} // namespace vesk
