#pragma once

// Lasso presets in the lasso library's own folder (under the test's HOME), written through the
// library itself, for the quick bars' lasso mode.
#include "library/lasso_library.h"

#include <QFile>
#include <QString>
#include <QStringList>

namespace vesk::test {

// Three presets, "Stripes" (with an 8 x 8 preview and the one favourite), "Dots" and "Wash";
// returns their uuids in that order.
inline QStringList writeLassoPresets() {
    LassoLibrary library(lassoPresetFolder());
    library.load();
    QStringList uuids;
    for (const char* name : {"Stripes", "Dots", "Wash"}) {
        LassoPaintPreset preset;
        preset.name = name;
        if (uuids.isEmpty()) {
            preset.previewWidth = 8;
            preset.previewHeight = 8;
            preset.previewPixels.assign(8 * 8 * 4, 200);
        }
        const int index = library.appendPreset(preset);
        uuids << QString::fromStdString(library.presets[size_t(index)].uuid);
    }
    library.favourites = {uuids[0].toStdString()};
    library.saveFavourites();
    return uuids;
}

// The uuids stored in the folder's "favourites.txt": one a line, a tab and the name after it.
inline QStringList storedLassoFavourites(const QString& folder) {
    QFile file(folder + QStringLiteral("/favourites.txt"));
    QStringList uuids;
    if (file.open(QIODevice::ReadOnly))
        for (const QString& line : QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts))
            uuids << line.section('\t', 0, 0);
    return uuids;
}

} // namespace vesk::test
