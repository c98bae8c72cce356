/*
 * Renders SVG files into square pixmaps, plain or tinted, and keeps both the parsed renderers and
 * the results in process-wide hashes. A request first gets the renderer for its path, then looks
 * up a text key made of all the inputs, and renders only on a miss. The two pixmap functions share
 * one render routine, which takes a null tint for the plain icon.
 */
#include "ui/widgets/svg_icons.h"

#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vesk::ui {

namespace {

// Process-wide and never cleared; deliberately not destroyed at exit, when the
// application object (and with it the pixmap backend) may already be gone.
struct SvgCaches {
    QHash<QString, QSvgRenderer*> renderers;
    QHash<QString, QPixmap> plain;
    QHash<QString, QPixmap> tinted;
};

SvgCaches& caches() {
    static SvgCaches* c = new SvgCaches;
    return *c;
}

// Two decimals decide which ratios share a cached pixmap: 1.25 and 1.251 both become "1.25".
QString ratioText(qreal ratio) {
    return QString::number(ratio, 'f', 2);
}

QPixmap render(QSvgRenderer* renderer, int n, qreal ratio, const QColor* tint) {
    // Half away from zero, kept inside the int range so a wild ratio cannot overflow the side.
    const double wanted = std::clamp(double(n) * ratio, 0.0, double(std::numeric_limits<int>::max()));
    const int side = int(std::llround(wanted));
    QPixmap pixmap(side, side);
    // From here the painter works in logical units. For n = 16 at ratio 1.5 the pixmap has 24 x 24
    // device pixels, yet the icon is still fitted into 16 x 16.
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    renderer->render(&p, svgFitRect(renderer, n));
    if (tint) {
        // SourceIn keeps the alpha already drawn, multiplied by the tint's own alpha, and takes
        // the colour from the tint.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(QRectF(0, 0, n, n), *tint);
    }
    return pixmap;
}

} // namespace

QSvgRenderer* cachedSvgRenderer(const QString& path) {
    QHash<QString, QSvgRenderer*>& renderers = caches().renderers;
    auto it = renderers.constFind(path);
    // An invalid renderer is stored as well, so a bad path is not parsed again on the next call.
    if (it == renderers.constEnd())
        it = renderers.insert(path, new QSvgRenderer(path));
    return it.value()->isValid() ? it.value() : nullptr;
}

QRectF svgFitRect(const QSvgRenderer* renderer, int n) {
    const QSize size = renderer ? renderer->defaultSize() : QSize();
    if (size.width() > 0 && size.height() > 0) {
        // The smaller scale keeps the aspect ratio. A 48 x 24 image in n = 16 gets s = 1/3 and
        // lands at (0, 4) with size 16 x 8.
        const qreal s = std::min(qreal(n) / size.width(), qreal(n) / size.height());
        const qreal w = s * size.width();
        const qreal h = s * size.height();
        return QRectF((n - w) / 2, (n - h) / 2, w, h);
    }
    return QRectF(0, 0, n, n);
}

QString svgPixmapKey(const QString& path, int n, qreal devicePixelRatio) {
    return path + QStringLiteral("|raw|") + QString::number(n) + QLatin1Char('|') +
           ratioText(devicePixelRatio);
}

QString tintedSvgPixmapKey(const QString& path, const QColor& colour, int n, qreal devicePixelRatio) {
    // HexArgb includes the alpha, so tints that differ only in opacity get separate entries.
    return path + QLatin1Char('|') + colour.name(QColor::HexArgb) + QLatin1Char('|') + QString::number(n) +
           QLatin1Char('|') + ratioText(devicePixelRatio);
}

QPixmap svgPixmap(const QString& path, int n, qreal devicePixelRatio) {
    if (n <= 0)
        return QPixmap();
    QSvgRenderer* renderer = cachedSvgRenderer(path);
    if (!renderer)
        return QPixmap();
    const QString key = svgPixmapKey(path, n, devicePixelRatio);
    QHash<QString, QPixmap>& plain = caches().plain;
    auto it = plain.constFind(key);
    if (it != plain.constEnd())
        return it.value();
    const QPixmap pixmap = render(renderer, n, devicePixelRatio, nullptr);
    plain.insert(key, pixmap);
    return pixmap;
}

QPixmap tintedSvgPixmap(const QString& path, const QColor& colour, int n, qreal devicePixelRatio) {
    if (n <= 0)
        return QPixmap();
    QSvgRenderer* renderer = cachedSvgRenderer(path);
    if (!renderer)
        return QPixmap();
    const QString key = tintedSvgPixmapKey(path, colour, n, devicePixelRatio);
    QHash<QString, QPixmap>& tinted = caches().tinted;
    auto it = tinted.constFind(key);
    if (it != tinted.constEnd())
        return it.value();
    const QPixmap pixmap = render(renderer, n, devicePixelRatio, &colour);
    tinted.insert(key, pixmap);
    return pixmap;
}

QStringList svgPixmapCacheKeys() {
    return caches().plain.keys();
}

QStringList tintedSvgPixmapCacheKeys() {
    return caches().tinted.keys();
}

} // namespace vesk::ui
