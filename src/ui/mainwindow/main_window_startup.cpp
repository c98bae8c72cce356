// Opening the documents named on the command line. The window is shown and has drawn its first
// frame before any file is read, so a large file never leaves a black window behind; while each
// file loads, the canvas shows the loading preview at the place the painting will take.
#include "ui/mainwindow/main_window.h"

#include "canvas/canvas_widget.h"
#include "canvas/view_transform.h"
#include "io/document_io.h"
#include "io/document_paths.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QStackedWidget>
#include <QTimer>

#include <memory>

namespace vesk {

namespace {

// Waiting for the first frame is bounded: without a GL context no frame ever comes.
constexpr int kFirstFrameWaitMs = 1000;

// The painting's size and, for a native document, its stored thumbnail, read without decoding
// the file. A zero size when neither is known.
struct PreviewSource {
    QSize size;
    QImage thumbnail;
};

PreviewSource previewSourceFor(const QString& path) {
    PreviewSource source;
    if (isWipPath(path)) {
        const std::string native = path.toUtf8().toStdString();
        const WipProbe probe = DocumentIO::probeWip(native);
        if (probe.ok)
            source.size = QSize(probe.width, probe.height);
        const WipThumbnail thumb = DocumentIO::readThumbnail(native);
        if (!thumb.isEmpty()) {
            // Decoded only when the PNG's own header agrees with the trailer, so a crafted
            // trailer cannot make the start-up decode a huge picture.
            QByteArray bytes(reinterpret_cast<const char*>(thumb.png.data()), qsizetype(thumb.png.size()));
            QBuffer buffer(&bytes);
            QImageReader reader(&buffer, "PNG");
            if (reader.size() == QSize(thumb.width, thumb.height) &&
                thumb.width <= DocumentIO::kThumbnailSide && thumb.height <= DocumentIO::kThumbnailSide)
                source.thumbnail = reader.read();
        }
    } else if (!isPsdPath(path)) {
        QImageReader reader(path);
        source.size = reader.size();
    }
    return source;
}

} // namespace

void MainWindow::openStartupFiles(const QStringList& paths) {
    if (paths.isEmpty()) {
        if (!recoverUnsavedDocuments())
            addDocument(makeBlankDocument(), QString(), true);
        return;
    }
    // The canvas stands in the window while the files load, so there is a frame to wait for
    // and a place for the loading preview; the start screen comes back if nothing opens.
    if (centralStack_ && canvas_)
        centralStack_->setCurrentWidget(canvas_);
    auto started = std::make_shared<bool>(false);
    auto open = [this, paths, started] {
        if (*started)
            return;
        *started = true;
        for (const QString& path : paths) {
            showLoadingPreviewFor(path);
            openFile(path);
            if (canvas_)
                canvas_->discardPixmapCache();
        }
        recoverUnsavedDocuments();
        if (documents().empty())
            addDocument(makeBlankDocument(), QString(), true);
        updateStartScreen();
    };
    if (canvas_) {
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = connect(canvas_, &CanvasWidget::frameRendered, this, [this, open, connection] {
            QObject::disconnect(*connection);
            logBootStep(QStringLiteral("first frame; opening the command-line documents"));
            // Let the frame reach the screen before the main thread goes into the reader.
            QTimer::singleShot(0, open);
        });
    }
    QTimer::singleShot(kFirstFrameWaitMs, this, open);
}

void MainWindow::showLoadingPreviewFor(const QString& path) {
    if (!canvas_ || !canvas_->isVisible())
        return;
    const PreviewSource source = previewSourceFor(path);
    if (source.size.isEmpty())
        return;
    ViewCanvas viewCanvas;
    viewCanvas.width = source.size.width();
    viewCanvas.height = source.size.height();
    viewCanvas.present = true;
    const ViewState fit = ViewTransform::fitViewState(canvas_->rect(), viewCanvas);
    if (!fit.valid)
        return;
    QPixmap pixmap;
    if (!source.thumbnail.isNull()) {
        pixmap = QPixmap::fromImage(source.thumbnail);
    } else {
        // No stored picture: the page itself, in paper white, where the painting will appear.
        pixmap = QPixmap(16, 16);
        pixmap.fill(Qt::white);
    }
    CanvasWidget::LoadingPreview& preview = canvas_->loadingPreview;
    preview.oneShot = true;
    preview.pixmap = pixmap;
    preview.primary = QRectF(fit.panX, fit.panY, source.size.width() * double(fit.zoom),
                             source.size.height() * double(fit.zoom));
    preview.secondary = QRectF();
    canvas_->repaint();
}

} // namespace vesk
