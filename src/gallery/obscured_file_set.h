#pragma once

#include <QHash>
#include <QIcon>
#include <QImage>
#include <QSet>
#include <QString>

#include <cstdint>
#include <functional>

namespace vesk {

// The files on "gallery/obscuredFiles", for thumbnails shown outside the gallery (the window's
// own page thumbnails and the Open Recent menu): keyed by pathKey, refilled from the settings
// store by reload(). It also keeps the menu's icons, rebuilt only when a file's time, size or
// obscured flag (or the fallback asked for) changed since its icon was made. Main thread.
class ObscuredFileSet {
public:
    void reload();
    bool contains(const QString& canonicalPath) const;
    bool isEmpty() const { return keys_.isEmpty(); }
    qsizetype size() const { return keys_.size(); }

    // Makes the icon of a file: its thumbnail (mosaic when obscured) or the fallback.
    using IconBuilder = std::function<QIcon(const QString& path, bool obscured, const QString& fallback)>;
    // The cached icon of path, built again through `build` when stale.
    QIcon iconFor(const QString& path, const QString& fallback, const IconBuilder& build);
    // Icons built over the set's life.
    int64_t iconBuilds() const { return iconBuilds_; }

private:
    struct CachedIcon {
        QIcon icon;
        qint64 modifiedMs = 0;
        qint64 size = 0;
        bool obscured = false;
        QString fallback;
    };
    QSet<QString> keys_;
    QHash<QString, CachedIcon> icons_;
    int64_t iconBuilds_ = 0;
};

// A menu thumbnail of the file: its gallery thumbnail (at most 256 x 256), a coarse mosaic when
// obscured, with a thin dark outline; null when the file is no regular file or gives none.
QImage recentThumbImage(const QString& path, bool obscured);

} // namespace vesk
