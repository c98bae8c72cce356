// The File menu's exports: flattened PNG and JPEG pictures, one PNG per layer, and a layered
// PSD (PSB when the painting is too large for PSD). None of them touches the painting's path,
// title or modified mark.

#include "ui/mainwindow/main_window.h"

#include "settings/app_settings.h"
#include "canvas/canvas_widget.h"
#include "document/document.h"
#include "document/document_stats.h"
#include "io/image_exporter.h"
#include "io/psd_writer.h"

#include <QFileInfo>

namespace vesk {

namespace {

// The exporters and the PSD writer take paths as std::string, so names outside ASCII cross over as
// UTF-8 bytes, whatever the local encoding is.
std::string utf8Path(const QString& path) {
    return path.toUtf8().toStdString();
}

} // namespace

// Shared front half of the exports: settles edits, asks for a path, completes its ending and
// remembers the folder. An empty result means the dialog was cancelled, and callers then stop
// without a message. The first entry of endings is the default; an empty list leaves the path as
// typed.
QString MainWindow::askExportPath(const QString& caption, const QString& filter, const QStringList& endings) {
    // Runs before the dialog, so the export includes edits still open on the canvas. They stay
    // committed even if the dialog is then cancelled.
    settleOpenEdits();
    QString path = askForFile(FileDialog::Save, caption, defaultSavePath(), filter);
    if (path.isEmpty())
        return {};
    // With .jpg and .jpeg accepted, "sky" becomes "sky.jpg", "sky.JPEG" stays as it is, and
    // "sky.png" becomes "sky.png.jpg", since an ending is added and never swapped.
    if (!endings.isEmpty() &&
        std::none_of(endings.begin(), endings.end(),
                     [&](const QString& e) { return path.endsWith(e, Qt::CaseInsensitive); }))
        path += endings.first();
    // Remembered before anything is written: a failed write still leaves the dialog there.
    rememberDirectory(path);
    return path;
}

void MainWindow::onExportPNG() {
    runExportPNG(false);
}

void MainWindow::onExportPNGTransparent() {
    runExportPNG(true);
}

void MainWindow::runExportPNG(bool transparentBackground) {
    if (!current_)
        return;
    const QString caption =
        transparentBackground ? QStringLiteral("Export PNG (Transparent)") : QStringLiteral("Export PNG");
    const QString path = askExportPath(caption, QStringLiteral("PNG Images (*.png)"), {QStringLiteral(".png")});
    if (path.isEmpty())
        return;
    // Only a successful export counts in the painting's statistics.
    if (ImageExporter::exportPng(*current_, utf8Path(path), transparentBackground))
        addStat(&current_->stats, &PaintStats::imageExports);
    else
        showMessageBox(QMessageBox::Warning, QStringLiteral("Export Failed"),
                       QStringLiteral("Could not export the PNG file."));
}

void MainWindow::onExportJPG() {
    if (!current_)
        return;
    const QString path = askExportPath(QStringLiteral("Export JPG"), QStringLiteral("JPEG Images (*.jpg *.jpeg)"),
                                       {QStringLiteral(".jpg"), QStringLiteral(".jpeg")});
    if (path.isEmpty())
        return;
    // The stored setting is forced into 1 to 100 before use: 0 becomes 1 and 250 becomes 100.
    const int quality = std::clamp(AppSettings::instance().defaultExportQuality(), 1, 100);
    if (ImageExporter::exportJpeg(*current_, utf8Path(path), quality))
        addStat(&current_->stats, &PaintStats::imageExports);
    else
        showMessageBox(QMessageBox::Warning, QStringLiteral("Export Failed"),
                       QStringLiteral("Could not export the JPG file."));
}

void MainWindow::onExportLayersPNG() {
    if (!current_)
        return;
    const QString path = askExportPath(QStringLiteral("Export Layers as PNG"), QStringLiteral("PNG Images (*.png)"), {});
    if (path.isEmpty())
        return;
    if (ImageExporter::exportLayers(*current_, utf8Path(path))) {
        // Counted once for the whole set, however many layers it holds.
        addStat(&current_->stats, &PaintStats::imageExports);
        showMessageBox(QMessageBox::Information, QStringLiteral("Export Complete"),
                       QStringLiteral("Exported %1 layers as separate PNG files.").arg(current_->layers->count()));
    } else {
        showMessageBox(QMessageBox::Warning, QStringLiteral("Export Failed"),
                       QStringLiteral("Some layers could not be exported."));
    }
}

void MainWindow::onExportPSD() {
    if (!current_)
        return;
    const QString path = askExportPath(QStringLiteral("Export PSD"), QStringLiteral("PSD documents (*.psd *.psb)"),
                                       {QStringLiteral(".psd"), QStringLiteral(".psb")});
    if (path.isEmpty())
        return;
    // Copies the canvas's view slots into the document first, as the saves do, so the writer gets
    // the current ones and not those last stored.
    storeViewState();
    // Receives the path the writer really used, which can differ from the one asked for when the
    // painting goes out as PSB.
    std::string written;
    if (!PsdWriter::exportPsd(*current_, utf8Path(path), &written)) {
        showMessageBox(QMessageBox::Warning, QStringLiteral("Export Failed"),
                       QStringLiteral("Could not export the file.\n\nOnly 8-bit RGB documents are supported (16-bit "
                                      "float isn't yet), and the canvas must be within 300,000px on a side."));
        return;
    }
    // Decoding from UTF-8 reverses utf8Path, so an unchanged path compares equal below and brings
    // up no PSB notice. An empty result falls back to the path asked for.
    const QString writtenPath = written.empty() ? path : QString::fromStdString(written);
    // Lists the file that exists on disk: if "mural.psd" was written as "mural.psb", the .psb is
    // the entry.
    addRecentFile(writtenPath);
    if (writtenPath != path)
        showMessageBox(QMessageBox::Information, QStringLiteral("Exported as PSB"),
                       QStringLiteral("This document is too large for the PSD format (which is limited to 2GB and "
                                      "30,000px), so it was saved as a Large Document .PSB instead:\n\n") +
                           QFileInfo(writtenPath).fileName());
}

} // namespace vesk
