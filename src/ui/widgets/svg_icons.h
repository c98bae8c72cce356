#pragma once

#include <QColor>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QStringList>

class QSvgRenderer;

namespace vesk::ui {

// Icons are SVG files rendered at the size a control needs and the screen's device pixel
// ratio, and kept for the life of the process: one render per (path, size, ratio), or per
// (path, colour, size, ratio) for a tint, then a hash lookup. A path that is not a valid
// SVG is opened once and stays null.
//
// Main thread only: the caches take no lock. Code on worker threads (brush stroke
// previews) must not call these.

// The renderer for path, or null when the file is not a valid SVG.
QSvgRenderer* cachedSvgRenderer(const QString& path);

// Where the SVG's own size fits a square of side n, centred (the whole square when the
// SVG has no size).
QRectF svgFitRect(const QSvgRenderer* renderer, int n);

// A square, transparent pixmap of round(n x ratio) device pixels with that device pixel
// ratio; null when n <= 0 or the SVG is invalid.
QPixmap svgPixmap(const QString& path, int n, qreal devicePixelRatio);

// The same icon in one colour, each drawn pixel keeping its coverage.
QPixmap tintedSvgPixmap(const QString& path, const QColor& colour, int n, qreal devicePixelRatio);

// The keys of the two pixmap caches, for diagnostics and tests.
QString svgPixmapKey(const QString& path, int n, qreal devicePixelRatio);
QString tintedSvgPixmapKey(const QString& path, const QColor& colour, int n, qreal devicePixelRatio);
QStringList svgPixmapCacheKeys();
QStringList tintedSvgPixmapCacheKeys();

} // namespace vesk::ui
