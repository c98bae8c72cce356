#pragma once

#include <QSet>
#include <QString>

namespace vesk {

// The files on "gallery/obscuredFiles", for thumbnails shown outside the gallery (the window's
// own page thumbnails): keyed by pathKey, refilled from the settings store by reload().
// Main thread.
class ObscuredFileSet {
public:
    void reload();
    bool contains(const QString& canonicalPath) const;
    bool isEmpty() const { return keys_.isEmpty(); }
    qsizetype size() const { return keys_.size(); }

private:
    QSet<QString> keys_;
};

} // namespace vesk
