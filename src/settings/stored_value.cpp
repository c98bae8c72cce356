#include "settings/stored_value.h"

#include <QSettings>
#include <QStringList>

namespace vesk {

bool sameStoredValue(const QVariant& stored, const QVariant& value) {
    // The store keeps an empty list as no value at all.
    const auto nothing = [](const QVariant& v) {
        return !v.isValid() || (v.metaType().id() == QMetaType::QStringList && v.toStringList().isEmpty());
    };
    if (!stored.isValid() || !value.isValid())
        return nothing(stored) && nothing(value);
    if (stored.metaType() == value.metaType())
        return stored == value;
    if (value.metaType().id() == QMetaType::QStringList || stored.metaType().id() == QMetaType::QStringList)
        return stored.toStringList() == value.toStringList();
    // Numbers and truth values are kept as their text; anything else without a text of its
    // own (a rectangle, a byte array) is only the same as itself.
    if (!stored.canConvert<QString>() || !value.canConvert<QString>())
        return false;
    return stored.toString() == value.toString();
}

bool storeIfChanged(QSettings& store, const QString& key, const QVariant& value) {
    if (store.contains(key) && sameStoredValue(store.value(key), value))
        return false;
    store.setValue(key, value);
    return true;
}

} // namespace vesk
