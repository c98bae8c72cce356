#pragma once

#include <QString>
#include <QStringList>

namespace vesk {

// One sketchbook: a named, ordered list of page files. Held by value in SketchbookStore.
struct Sketchbook {
    QString id;           // a UUID without braces, fixed for the book's life; compared exactly
    QString name;         // never empty, stored trimmed
    QStringList items;    // page paths in page order, each normalised (SketchbookStore::normalisePath)
    bool shelved = false; // put away on the shelf
};

} // namespace vesk
