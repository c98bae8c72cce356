/*
 * Decides by the suffix of a path, and for other suffixes by the content of the file, whether it
 * can be opened as a document.
 */
#include "io/document_paths.h"

#include <QImageReader>

namespace vesk {

bool isPsdPath(const QString& path) {
    return path.endsWith(QLatin1String(".psd"), Qt::CaseInsensitive) ||
           path.endsWith(QLatin1String(".psb"), Qt::CaseInsensitive);
}

bool isWipPath(const QString& path) {
    return path.endsWith(QLatin1String(".wip"), Qt::CaseInsensitive);
}

bool isOpenableDocumentPath(const QString& path) {
    if (isWipPath(path) || isPsdPath(path))
        return true;
    // The suffix plays no part here, so a PNG image named .txt passes.
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    return !reader.format().isEmpty();
}

} // namespace vesk
