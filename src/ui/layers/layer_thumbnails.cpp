/*
 * Makes small pictures of layers by two main routes. Canvas pictures go through sampleFitted,
 * which takes its placement from fitCanvas and hands one canvas colour per fitted pixel to a
 * visitor that writes into a QImage; the layer and mask renderers supply their own background and
 * visitor. Badges start from one shared background and are drawn with QPainter. No state outlives
 * a call, but a caller of sampleFitted must first rule out a canvas without width or height.
 */
#include "ui/layers/layer_thumbnails.h"

#include "document/layers/adjustment_data.h"
#include "document/tiles/tile.h"
#include "document/tiles/tiled_canvas.h"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

// The part of a w x h thumbnail the canvas covers, its aspect kept.
struct FittedArea {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// The canvas fills the box along one side and is centred along the other: 200 x 100 in 40 x 40 has
// r = 2 > 1, so width is 40, height 20 and top 10. The floor of 1 keeps extreme shapes visible,
// since 1000 x 10 would otherwise get height int(0.4) = 0. ch must not be zero.
FittedArea fitCanvas(int cw, int ch, int w, int h) {
    FittedArea a;
    const float r = float(cw) / float(ch);
    if (r > float(w) / float(h)) {
        a.width = w;
        a.height = std::max(1, int(float(w) / r));
        a.top = (h - a.height) / 2;
    } else {
        a.height = h;
        a.width = std::max(1, int(float(h) * r));
        a.left = (w - a.width) / 2;
    }
    return a;
}

// Truncates, so 0.5 gives 127; 1.5 gives 382, which is clamped to 255.
int toByte(float v) {
    return std::clamp(int(v * 255.0f), 0, 255);
}

// Calls visit(x, y, sample) for every fitted thumbnail pixel, with the canvas pixel sampled
// nearest; a pixel of a missing tile gets no sample (null).
template <typename Visit> void sampleFitted(const TiledCanvas& canvas, int w, int h, Visit&& visit) {
    const int cw = canvas.width(), ch = canvas.height();
    const FittedArea a = fitCanvas(cw, ch, w, h);
    const int ts = canvas.tileSize();
    for (int t = 0; t < a.height; ++t) {
        // The added half samples at the middle of a thumbnail row: with 100 canvas rows on 20, t =
        // 0 reads row 2 and t = 19 row 97. The min holds back a float result that rounds up to ch.
        const int y = std::min(ch - 1, int((float(t) + 0.5f) * float(ch) / float(a.height)));
        for (int i = 0; i < a.width; ++i) {
            const int x = std::min(cw - 1, int((float(i) + 0.5f) * float(cw) / float(a.width)));
            // Division picks the tile and the remainder, further down, the pixel in it: with tiles
            // of 256, x = 300 is column 44 of tile 1.
            const std::shared_ptr<Tile> tile = canvas.findTile(x / ts, y / ts);
            const int px = a.left + i, py = a.top + t;
            if (px < 0 || py < 0 || px >= w || py >= h)
                continue;
            if (!tile) {
                visit(px, py, static_cast<const Colour*>(nullptr));
                continue;
            }
            const Colour c = tile->colourAt(x % ts, y % ts);
            // The pointer is to a local copy, so a visitor must not keep it after returning.
            visit(px, py, &c);
        }
    }
}

// The dark background every drawn badge shares.
QImage badgeBackground(int width, int height) {
    // A QImage with a zero side is null and cannot be painted on, hence the floor of 1.
    QImage image(std::max(1, width), std::max(1, height), QImage::Format_ARGB32);
    image.fill(QColor(48, 48, 58));
    return image;
}

// The bold caption font of the badges: a third of the height, but never below 8 pixels.
void setBadgeFont(QPainter& p, int height) {
    QFont font = p.font();
    font.setWeight(QFont::Bold);
    // Integer division: height 30 gives 10, while 26 gives 8 and 12 gives 4, which is lifted to 8.
    const int size = height / 3;
    font.setPixelSize(size < 9 ? 8 : size);
    p.setFont(font);
}

// A caption centred on the badge background, as the type and adjustment badges show it.
QPixmap captionBadge(const QString& caption, int width, int height) {
    QImage image = badgeBackground(width, height);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(QColor(232, 232, 238));
    setBadgeFont(p, image.height());
    p.drawText(image.rect(), Qt::AlignCenter, caption);
    p.end();
    return QPixmap::fromImage(image);
}

QString adjustmentAbbreviation(AdjustmentType type) {
    switch (type) {
    case AdjustmentType::Levels:
        return QStringLiteral("LVL");
    case AdjustmentType::Curves:
        return QStringLiteral("CRV");
    case AdjustmentType::BrightnessContrast:
        return QStringLiteral("B/C");
    case AdjustmentType::Invert:
        return QStringLiteral("INV");
    case AdjustmentType::Posterise:
        return QStringLiteral("PST");
    case AdjustmentType::HueSaturation:
        return QStringLiteral("H/S");
    case AdjustmentType::Vibrance:
        return QStringLiteral("VIB");
    case AdjustmentType::Threshold:
        return QStringLiteral("THR");
    case AdjustmentType::ColourBalance:
        return QStringLiteral("CB");
    case AdjustmentType::OldSelectiveColour:
        return QStringLiteral("SEL");
    case AdjustmentType::SelectiveColourPlus:
        return QStringLiteral("SC+");
    case AdjustmentType::ColourLookup:
        return QStringLiteral("LUT");
    case AdjustmentType::GradientMap:
        return QStringLiteral("GMP");
    case AdjustmentType::None:
        break;
    }
    // Kind 0 and kinds from newer files alike.
    return QStringLiteral("ADJ");
}

} // namespace

QPixmap renderLayerThumbnail(const TiledCanvas& canvas, int width, int height) {
    const int w = std::max(1, width), h = std::max(1, height);
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            row[x] = ((y / 4 + x / 4) % 2) ? qRgb(0xbe, 0xbe, 0xbe) : qRgb(0x8c, 0x8c, 0x8c);
    }
    // fitCanvas divides by the canvas height, so an empty canvas stops here with the bare
    // checkerboard.
    if (canvas.width() <= 0 || canvas.height() <= 0)
        return QPixmap::fromImage(image);
    if (canvas.tileCount() == 0) {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(27, 27, 27), 1.5));
        p.drawLine(QPointF(0, 0), QPointF(w - 1, h - 1));
        p.drawLine(QPointF(0, h - 1), QPointF(w - 1, 0));
        p.end();
        return QPixmap::fromImage(image);
    }
    sampleFitted(canvas, w, h, [&image](int x, int y, const Colour* c) {
        if (!c || c->a <= 0.0f)
            return;
        const float a = std::min(c->a, 1.0f);
        const QRgb bg = image.pixel(x, y);
        // The channels are taken as straight, not premultiplied, so alpha is applied here: 1.0 at
        // alpha 0.5 over grey 140 gives 127.5 + 70, cut to 197.
        auto mix = [a](float channel, int back) {
            return int(float(toByte(channel)) * a + float(back) * (1.0f - a));
        };
        image.setPixel(x, y, qRgb(mix(c->r, qRed(bg)), mix(c->g, qGreen(bg)), mix(c->b, qBlue(bg))));
    });
    return QPixmap::fromImage(image);
}

QPixmap renderMaskThumbnail(const TiledCanvas& mask, int width, int height) {
    const int w = std::max(1, width), h = std::max(1, height);
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::white);
    if (mask.width() > 0 && mask.height() > 0)
        sampleFitted(mask, w, h, [&image](int x, int y, const Colour* c) {
            // Red alone carries the mask value; alpha merely decides whether a sample counts, so a
            // faint one is not dimmed.
            const int v = (c && c->a > 0.0f) ? toByte(c->r) : 255;
            image.setPixel(x, y, qRgb(v, v, v));
        });
    return QPixmap::fromImage(image);
}

QPixmap typeLayerThumbnail(int width, int height) {
    return captionBadge(QStringLiteral("Abc"), width, height);
}

QPixmap adjustmentLayerThumbnail(AdjustmentType type, int width, int height) {
    return captionBadge(adjustmentAbbreviation(type), width, height);
}

QPixmap groupLayerThumbnail(bool open, int width, int height) {
    QImage image = badgeBackground(width, height);
    const double w = image.width(), h = image.height();
    // The corners scale with the badge, at 40 x 40 to l = 7.2, r = 32.8, t = 12 and b = 29.6, but
    // the offsets of 2 to 4 used below are fixed pixels.
    const double l = 0.18 * w, r = 0.82 * w, t = 0.3 * h, b = 0.74 * h;
    const double m = l + 0.4 * (r - l);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(216, 200, 168), 1.4, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    p.setBrush(Qt::NoBrush);
    // The tab, which both states share.
    p.drawLine(QPointF(l, t), QPointF(m, t));
    p.drawLine(QPointF(m, t), QPointF(m + 3, t + 3));
    if (open) {
        p.drawLine(QPointF(l, t), QPointF(l, b));
        p.drawLine(QPointF(l, b), QPointF(r, b));
        p.drawLine(QPointF(r, b), QPointF(r - 2, t + 4));
        p.drawLine(QPointF(r - 2, t + 4), QPointF(m + 3, t + 4));
    } else {
        p.drawRect(QRectF(l, t + 3, r - l, b - (t + 3)));
    }
    p.end();
    return QPixmap::fromImage(image);
}

QIcon layerIconFromSvg(const QWidget* widget, const QString& resourcePath, int size) {
    const qreal ratio = widget ? widget->devicePixelRatioF() : 1.0;
    // std::lround rounds halves away from zero.
    const int device = std::max(1, int(std::lround(double(size) * ratio)));
    QPixmap pixmap(device, device);
    // Set before painting, so the painter works in logical units and the target rectangle is size,
    // not device: 15 at ratio 1.5 fills 23 device pixels.
    pixmap.setDevicePixelRatio(ratio);
    // A new QPixmap has undefined content, and this fill is all that shows when the SVG is not
    // valid.
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(resourcePath);
    if (renderer.isValid()) {
        QPainter p(&pixmap);
        renderer.render(&p, QRectF(0, 0, size, size));
    }
    return QIcon(pixmap);
}

} // namespace vesk
