/*
 * Reads and writes named panel arrangements in the user's native settings, one group for each pair
 * of mode and set name. The key helpers build the paths the other functions share, so a set "Ink"
 * of mode 0 lives under overlayModeSets/brush/Ink. The current name is stored beside the mode
 * groups rather than inside them, so it is not listed as a set. Nothing is cached between calls.
 */
#include "ui/overlays/overlay_sets.h"

#include <QSettings>

#include <algorithm>
#include <utility>
#include <vector>

namespace vesk {

namespace {

QSettings openStore() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Quorrin Studios"),
                     QStringLiteral("Vesk Paint"));
}

QString setKey(int mode, const QString& name) {
    return overlaySetModeKey(mode) + QLatin1Char('/') + name;
}

} // namespace

QString overlaySetModeWord(int mode) {
    return mode == 1 ? QStringLiteral("lassoPaint") : QStringLiteral("brush");
}

QString overlaySetModeName(int mode) {
    return mode == 1 ? QStringLiteral("Lasso Paint") : QStringLiteral("Brush");
}

QString overlaySetModeKey(int mode) {
    return QStringLiteral("overlayModeSets/") + overlaySetModeWord(mode);
}

QString overlaySetCurrentKey(int mode) {
    return QStringLiteral("overlayModeSets/current_") + overlaySetModeWord(mode);
}

QString currentOverlaySetName(int mode) {
    return openStore().value(overlaySetCurrentKey(mode)).toString();
}

void setCurrentOverlaySetName(int mode, const QString& name) {
    openStore().setValue(overlaySetCurrentKey(mode), name);
}

QStringList overlaySetNames(int mode) {
    QSettings store = openStore();
    store.beginGroup(overlaySetModeKey(mode));
    QStringList names = store.childGroups();
    store.endGroup();
    // Names that differ only in case compare equal at first, so the exact comparison settles them
    // and "Ink" and "ink" keep a fixed order.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

bool overlaySetExists(int mode, const QString& name) {
    return !name.isEmpty() && overlaySetNames(mode).contains(name, Qt::CaseSensitive);
}

bool readOverlaySetIds(int mode, const QString& name, QStringList& sliderIds, QStringList& buttonBarIds) {
    if (!overlaySetExists(mode, name))
        return false;
    const QSettings store = openStore();
    const QString key = setKey(mode, name);
    sliderIds = store.value(key + QStringLiteral("/sliderIds")).toStringList();
    buttonBarIds = store.value(key + QStringLiteral("/buttonBarIds")).toStringList();
    return true;
}

void removeOverlaySet(int mode, const QString& name) {
    if (name.isEmpty())
        return;
    // The empty name had to be turned away first: its key would be the mode's own group, and
    // remove would take every set in it.
    openStore().remove(setKey(mode, name));
    if (currentOverlaySetName(mode) == name)
        setCurrentOverlaySetName(mode, QString());
}

bool isReservedOverlaySetName(const QString& name) {
    return name.compare(QStringLiteral("Default"), Qt::CaseInsensitive) == 0;
}

bool overlaySetNameHasSeparator(const QString& name) {
    return name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'));
}

void copySettingsGroup(QSettings& store, const QString& from, const QString& to) {
    std::vector<std::pair<QString, QVariant>> values;
    store.beginGroup(from);
    for (const QString& key : store.allKeys())
        values.emplace_back(key, store.value(key));
    store.endGroup();
    // The values were collected before this point, so clearing the destination cannot lose them
    // even when it overlaps the source. The destination must not be empty, because remove with an
    // empty key clears the whole current group.
    store.remove(to);
    store.beginGroup(to);
    for (const auto& [key, value] : values)
        store.setValue(key, value);
    store.endGroup();
}

} // namespace vesk
