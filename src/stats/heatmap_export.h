#pragma once

#include <QImage>
#include <QString>

namespace vesk {

class Document;
struct HeatMap;

namespace heatmap {

// The painting 60 % desaturated and dimmed to 42 %, the colourised heat drawn over it
// source-over; a null painting is returned as it is.
QImage renderContext(const HeatMap& map, const QImage& painting);

} // namespace heatmap

// The three heat-map exports of the statistics dialog: 0 the overlay on the dimmed painting,
// 1 the greyscale soft-light composite, 2 the 16-bit height map at canvas size.
enum class HeatmapExport : int { Overlay = 0, Greyscale = 1, Height = 2 };

// What the file dialog of an export shows and how its file is written.
struct HeatmapExportKind {
    QString caption;              // "Export Heatmap Overlay" ...
    QString suffix;               // appended to the default name: "_heatmap.png" ...
    QString filter;               // "PNG Image (*.png)" ...
    QString extension;            // ".png" or ".jpg", added to a chosen name without it
    const char* format = nullptr; // null: from the file name
    int quality = -1;
};

HeatmapExportKind heatmapExportKind(HeatmapExport kind);

// The proposed file: beside the painting's file under its name without the last extension,
// or "untitled" with no folder, then the kind's suffix.
QString heatmapExportDefaultPath(const Document& document, HeatmapExport kind);

// The chosen name with the kind's extension appended unless it already ends with it (in
// any case).
QString heatmapExportFileName(const QString& chosen, HeatmapExport kind);

// The image of the kind; null when the painting has nothing to flatten.
QImage heatmapExportImage(const Document& document, HeatmapExport kind);

// Builds the image and writes it to path in one step (a failure leaves an older file there
// whole); false when the image is null or encoding or writing fails. The kinds without a
// format of their own take it from the path's suffix.
bool exportHeatmapImage(const Document& document, HeatmapExport kind, const QString& path);

} // namespace vesk
