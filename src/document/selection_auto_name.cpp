#include "document/selection_auto_name.h"

#include "document/selection_store.h"

#include <QSet>

namespace vesk {

QString nextSelectionAutoName(const SelectionStore& store) {
    QSet<QByteArray> taken;
    taken.reserve(qsizetype(store.size()));
    for (const StoredSelection& e : store.entries())
        taken.insert(e.name);
    // The names in use cannot cover more than size() numbers, so this ends by size() + 1.
    for (size_t n = 1;; ++n) {
        const QByteArray name = "Selection " + QByteArray::number(qulonglong(n));
        if (!taken.contains(name))
            return QString::fromUtf8(name);
    }
}

} // namespace vesk
