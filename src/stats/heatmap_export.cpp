/*
 * Turns a document's heat map into one of three images and writes it to disk. The export kind
 * selects both the rendering in heatmapExportImage and the dialog texts, name suffix and encoding
 * in heatmapExportKind. exportHeatmapImage joins the two: it renders, stops on a null image,
 * encodes into memory and then hands the bytes to saveFileDurably.
 */
#include "stats/heatmap_export.h"

#include "core/durable_save_file.h"
#include "document/document.h"
#include "document/heat_map.h"
#include "document/layers/group_flatten.h"

#include <QBuffer>
#include <QFileInfo>
#include <QPainter>

namespace vesk {

namespace heatmap {

QImage renderContext(const HeatMap& map, const QImage& painting) {
    // The conversion gives pixels that can be addressed as QRgb and leaves the caller's painting
    // unchanged.
    QImage out = painting.convertToFormat(QImage::Format_ARGB32);
    if (out.isNull())
        return out;
    for (int y = 0; y < out.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb p = row[x];
            // The weights add up to 256, so white gives exactly 255 and the result stays within a
            // byte.
            const int luma = (54 * qRed(p) + 183 * qGreen(p) + 19 * qBlue(p)) / 256;
            // Three parts luma to two parts colour, truncated at each division. Pure red has luma
            // 53, so its red becomes (159 + 510) / 5 = 133 and then 55, its green 31 and then 13.
            const auto dim = [luma](int c) { return (3 * luma + 2 * c) / 5 * 42 / 100; };
            row[x] = qRgba(dim(qRed(p)), dim(qGreen(p)), dim(qBlue(p)), qAlpha(p));
        }
    }
    // Made at the painting's size, so it can be drawn at the origin without scaling. Without a
    // usable grid it is null and the dimmed painting goes out alone.
    const QImage heat = colourise(map, out.width(), out.height());
    if (!heat.isNull()) {
        QPainter painter(&out);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.drawImage(0, 0, heat);
    }
    return out;
}

} // namespace heatmap

HeatmapExportKind heatmapExportKind(HeatmapExport kind) {
    switch (kind) {
    case HeatmapExport::Overlay:
        return {QStringLiteral("Export Heatmap Overlay"),
                QStringLiteral("_heatmap.png"),
                QStringLiteral("PNG Image (*.png)"),
                QStringLiteral(".png"),
                nullptr,
                -1};
    case HeatmapExport::Greyscale:
        return {QStringLiteral("Export Greyscale Heatmap"),
                QStringLiteral("_heat_context.jpg"),
                QStringLiteral("JPEG Image (*.jpg)"),
                QStringLiteral(".jpg"),
                "JPG",
                92};
    case HeatmapExport::Height:
        break;
    }
    return {QStringLiteral("Export Height Map"),
            QStringLiteral("_heat_height.png"),
            QStringLiteral("PNG Image (*.png)"),
            QStringLiteral(".png"),
            nullptr,
            -1};
}

QString heatmapExportDefaultPath(const Document& document, HeatmapExport kind) {
    const QString suffix = heatmapExportKind(kind).suffix;
    if (document.filePath.isEmpty())
        return QStringLiteral("untitled") + suffix;
    const QFileInfo file(QString::fromUtf8(document.filePath));
    // "/art/cat.v2.psd" gives "/art/cat.v2_heatmap.png" for the overlay.
    return file.path() + QLatin1Char('/') + file.completeBaseName() + suffix;
}

QString heatmapExportFileName(const QString& chosen, HeatmapExport kind) {
    const QString extension = heatmapExportKind(kind).extension;
    // A different extension is kept, not replaced: "cat.png" becomes "cat.png.jpg" for the
    // greyscale kind.
    return chosen.endsWith(extension, Qt::CaseInsensitive) ? chosen : chosen + extension;
}

QImage heatmapExportImage(const Document& document, HeatmapExport kind) {
    switch (kind) {
    case HeatmapExport::Overlay: {
        const PixelBytes rows = groupflat::flattenWithCanvasColour(document);
        if (rows.empty())
            return {};
        // This image only wraps the buffer of rows, so rows must stay alive until renderContext
        // has made its own copy.
        const QImage painting(rows.data(), document.width(), document.height(), document.width() * 4,
                              QImage::Format_RGBA8888);
        return heatmap::renderContext(document.heatMap, painting); // a converted copy
    }
    case HeatmapExport::Greyscale:
        return heatmap::renderGreyscaleComposite(document);
    case HeatmapExport::Height:
        break;
    }
    return heatmapToImage(document.heatMap, document.width(), document.height());
}

bool exportHeatmapImage(const Document& document, HeatmapExport kind, const QString& path) {
    const QImage image = heatmapExportImage(document, kind);
    if (image.isNull())
        return false;
    const HeatmapExportKind k = heatmapExportKind(kind);
    // Encoded first and then written in one step, so that a failed export leaves an older
    // file of that name whole.
    const QByteArray format = k.format ? QByteArray(k.format) : QFileInfo(path).suffix().toLatin1();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The && keeps a failed encoding from reaching the file. A quality of -1 leaves the choice to
    // Qt.
    return image.save(&buffer, format.constData(), k.quality) && saveFileDurably(path, bytes);
}

} // namespace vesk
