/*
 * Decides whether a file is listed as obscured and hands out icons and thumbnails to match.
 * reload() fills a set of path keys, contains() tests a path against it, and iconFor() combines
 * that answer with the file's time and size to tell whether a cached icon still holds.
 * recentThumbImage() does not consult the set: it takes the obscured flag from its caller and
 * draws the picture.
 */
#include "gallery/obscured_file_set.h"

#include "settings/app_settings.h"
#include "core/path_key.h"
#include "gallery/gallery_index.h"

#include <QFileInfo>
#include <QPainter>

namespace vesk {

void ObscuredFileSet::reload() {
    keys_.clear();
    for (const QString& path : AppSettings::instance().galleryObscuredFiles())
        keys_.insert(pathKey(path));
}

bool ObscuredFileSet::contains(const QString& canonicalPath) const {
    return keys_.contains(pathKey(canonicalPath));
}

QIcon ObscuredFileSet::iconFor(const QString& path, const QString& fallback, const IconBuilder& build) {
    const QFileInfo info(path);
    bool obscured = contains(path);
    // A path spelled unlike its listed form, through a link for example, misses the first test.
    // The canonical path is looked up on disk only then, and only when there are keys to match.
    if (!obscured && !keys_.isEmpty()) {
        const QString canonical = info.canonicalFilePath();
        obscured = !canonical.isEmpty() && contains(canonical);
    }
    const bool exists = info.exists();
    const qint64 modifiedMs = exists ? info.lastModified().toMSecsSinceEpoch() : 0;
    const qint64 size = exists ? info.size() : 0;
    CachedIcon& entry = icons_[pathKey(path)];
    // A null icon counts as stale, so a build that gave none is tried again on the next call.
    // reload() leaves the icons alone; comparing the obscured flag here is what replaces them
    // afterwards.
    if (entry.icon.isNull() || entry.modifiedMs != modifiedMs || entry.size != size || entry.obscured != obscured ||
        entry.fallback != fallback) {
        entry.modifiedMs = modifiedMs;
        entry.size = size;
        entry.obscured = obscured;
        entry.fallback = fallback;
        entry.icon = build ? build(path, obscured, fallback) : QIcon();
        ++iconBuilds_;
    }
    return entry.icon;
}

QImage recentThumbImage(const QString& path, bool obscured) {
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return {};
    int fullWidth = 0;
    int fullHeight = 0;
    QImage thumb = GalleryIndex::loadThumbnail(path, GalleryIndex::fileKind(path), &fullWidth, &fullHeight);
    if (thumb.isNull())
        return {};
    if (obscured)
        thumb = GalleryIndex::mosaic(thumb, GalleryIndex::kObscuredCells);
    // QPainter cannot draw on every image format, indexed ones for instance, so the conversion
    // comes before the painter is opened.
    thumb = thumb.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&thumb);
    painter.setPen(QColor(0, 0, 0, 90));
    painter.setBrush(Qt::NoBrush);
    // The half-pixel inset keeps the one-pixel line inside the image: at a width of 256 it runs
    // from 0.5 to 255.5.
    painter.drawRect(QRectF(0.5, 0.5, thumb.width() - 1, thumb.height() - 1));
    painter.end();
    return thumb;
}

} // namespace vesk
