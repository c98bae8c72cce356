#include "ui/mainwindow/page_placeholder.h"

#include "io/wip_thumbnail.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include <algorithm>

namespace vesk {

WriterThumbnailSize writerThumbnailSize(int canvasWidth, int canvasHeight) {
    WriterThumbnailSize size;
    if (canvasWidth < 1 || canvasHeight < 1)
        return size;
    // The writer flattens at twice the thumbnail side, one sample per step canvas pixels.
    const int64_t longer = std::max(canvasWidth, canvasHeight);
    size.step = int(std::max<int64_t>(1, (longer + 511) / 512));
    size.width = int((int64_t(canvasWidth) + size.step - 1) / size.step);
    size.height = int((int64_t(canvasHeight) + size.step - 1) / size.step);
    if (size.width > DocumentIO::kThumbnailSide || size.height > DocumentIO::kThumbnailSide) {
        size.width = std::max(1, size.width / 2);
        size.height = std::max(1, size.height / 2);
        size.halved = true;
    }
    return size;
}

PagePlaceholderRects pagePlaceholderRects(QSize canvas, bool round, QSize picture, const QRect& pane) {
    const double paneWidth = pane.width();
    const double paneHeight = pane.height();
    const double w = canvas.width();
    const double h = canvas.height();
    PagePlaceholderRects rects;
    rects.fitted = QRectF(pane.left(), pane.top(), paneWidth, paneHeight);
    if (w >= 1 && h >= 1 && paneWidth >= 1 && paneHeight >= 1) {
        // A round canvas is fitted by its circle, which leaves the square's corners outside.
        const double s = std::min(paneWidth / w, paneHeight / h) * (round ? 1.1 : 0.98);
        const double fw = s * w;
        const double fh = s * h;
        rects.fitted = QRectF(pane.left() + (paneWidth - fw) / 2, pane.top() + (paneHeight - fh) / 2, fw, fh);
    }
    const QRectF& f = rects.fitted;
    rects.image = f;
    const WriterThumbnailSize writer = writerThumbnailSize(canvas.width(), canvas.height());
    if (writer.width > 0 && picture == QSize(writer.width, writer.height)) {
        // Canvas pixels per thumbnail pixel, and where the first thumbnail pixel starts: its
        // sample is the first pixel of its block, or the middle of two blocks once halved.
        const int k = writer.step;
        const double o = writer.halved ? 2.0 * k : double(k);
        const double u = (writer.halved ? k / 2.0 + 0.5 : 0.5) - o / 2.0;
        rects.image = QRectF(f.left() + u * f.width() / w, f.top() + u * f.height() / h,
                             picture.width() * o * f.width() / w, picture.height() * o * f.height() / h);
    }
    rects.frame = f;
    if (round && picture.width() > 4 && picture.height() > 4) {
        // The frame is drawn beneath the picture: the picture grown until its part inside the
        // faded rim covers the fitted circle.
        const double pw = picture.width();
        const double ph = picture.height();
        const double kx = (pw / std::max(pw - 3.5, 1.0) * 0.999 - 1.0) * f.width() / 2;
        const double ky = (ph / std::max(ph - 3.5, 1.0) * 0.999 - 1.0) * f.height() / 2;
        rects.frame = f.adjusted(-kx, -ky, kx, ky);
    }
    return rects;
}

QImage decodeWipThumbnail(const WipThumbnail& thumbnail) {
    if (thumbnail.isEmpty() || thumbnail.width > int32_t(DocumentIO::kMaxTrailerSide) ||
        thumbnail.height > int32_t(DocumentIO::kMaxTrailerSide))
        return QImage();
    QByteArray bytes(reinterpret_cast<const char*>(thumbnail.png.data()), qsizetype(thumbnail.png.size()));
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer, "PNG");
    if (reader.size() != QSize(thumbnail.width, thumbnail.height))
        return QImage();
    return reader.read();
}

} // namespace vesk
