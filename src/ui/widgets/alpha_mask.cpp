/*
 * Tints an 8-bit mask with one colour, pixel by pixel, and optionally flips the finished image.
 */
#include "ui/widgets/alpha_mask.h"

namespace vesk::ui {

QImage colouriseAlphaMask(const QImage& mask, const QColor& colour, bool mirror) {
    if (mask.width() <= 0 || mask.height() <= 0)
        return QImage();
    // Both formats hold one byte per pixel, which is what lets the loop below index src by x.
    const QImage bytes = mask.format() == QImage::Format_Alpha8 || mask.format() == QImage::Format_Grayscale8
                             ? mask
                             : mask.convertToFormat(QImage::Format_Alpha8);
    const int w = bytes.width();
    const int h = bytes.height();
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    if (out.isNull())
        return QImage();
    const uint r = uint(colour.red());
    const uint g = uint(colour.green());
    const uint b = uint(colour.blue());
    for (int y = 0; y < h; ++y) {
        const uchar* src = bytes.constScanLine(y);
        auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const uint a = src[x];
            // Premultiplied: red 200 under mask 128 is stored as 200 * 128 / 255 = 100. The
            // colour's own alpha plays no part.
            dst[x] = qRgba(int(r * a / 255), int(g * a / 255), int(b * a / 255), int(a));
        }
    }
    return mirror ? out.mirrored(true, false) : out;
}

} // namespace vesk::ui
