#pragma once

#include <QString>
#include <QVariant>

class QSettings;

namespace vesk {

// Whether a store that holds `stored` under a key would keep the same text there if given
// `value`: the settings file is text, so a number read back as text, or a one-entry list read
// back as a single text, is the value it was written as.
bool sameStoredValue(const QVariant& stored, const QVariant& value);

// Sets `key` to `value` unless the store holds it already. QSettings rewrites its whole file
// for every key it is given, changed or not, so the values a window writes back as it
// restores itself would otherwise rewrite the file at every start. Returns whether it wrote.
bool storeIfChanged(QSettings& store, const QString& key, const QVariant& value);

} // namespace vesk
