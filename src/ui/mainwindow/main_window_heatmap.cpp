/*
 * Exports the current document's stroke heat as a JPEG, taking the request from the menu to the
 * written file in one pass. Open edits are settled first, then a document without any painting is
 * turned away before a file name is asked for. The exporter does the drawing and writing, and its
 * result decides between a warning box and a status message.
 */
#include "ui/mainwindow/main_window.h"

#include "document/document.h"
#include "document/heat_map.h"
#include "stats/heatmap_export.h"

#include <QFileInfo>

namespace vesk {

// The painting in grey with its stroke heat laid over it soft-light, as a JPEG beside the file.
void MainWindow::onExportHeatmap() {
    if (!current_)
        return;
    settleOpenEdits(); // the picture under the heat is the painting as it is seen
    // Shares ownership, so the same document stays alive through the dialogs below even if
    // current_ changes meanwhile.
    const std::shared_ptr<Document> doc = current_;
    if (!doc->heatMap.painted) {
        showMessageBox(
            QMessageBox::Information, QStringLiteral("Export Heatmap"),
            QStringLiteral("Nothing has been painted yet, so there's no heatmap to export. Lay down "
                           "some brush strokes first."));
        return;
    }
    QString base = QStringLiteral("untitled");
    QString folder = lastDirectory();
    if (!doc->filePath.isEmpty()) {
        const QFileInfo info(QString::fromUtf8(doc->filePath));
        // Drops just the last suffix: "sky.v2.abc" gives "sky.v2", and the suggestion becomes
        // "sky.v2_heat_context.jpg".
        base = info.completeBaseName();
        folder = info.absolutePath();
    }
    QString fileName = askForFile(FileDialog::Save, QStringLiteral("Export Heatmap"),
                                  folder + QLatin1Char('/') + base + QStringLiteral("_heat_context.jpg"),
                                  QStringLiteral("JPEG Image (*.jpg)"));
    if (fileName.isEmpty())
        return;
    // Case is ignored, so "a.JPG" stays as typed, while "a.jpeg" becomes "a.jpeg.jpg".
    if (!fileName.endsWith(QStringLiteral(".jpg"), Qt::CaseInsensitive))
        fileName += QStringLiteral(".jpg");
    if (!exportHeatmapImage(*doc, HeatmapExport::Greyscale, fileName)) {
        showMessageBox(QMessageBox::Warning, QStringLiteral("Export Failed"),
                       QStringLiteral("Could not write the heatmap image."));
        return;
    }
    showStatus(QStringLiteral("Heatmap exported to ") + fileName, 4000);
}

} // namespace vesk
