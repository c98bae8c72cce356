// Opening the documents named on the command line, and what the window shows while any file
// opens. The window is shown and has drawn its first frame before any file is read, so a large
// file never leaves a black window behind; while each file loads, its name is in a tab and the
// title, and the canvas shows the loading preview at the place the painting will take.
#include "ui/mainwindow/main_window.h"

#include "canvas/canvas_widget.h"
#include "canvas/view_transform.h"
#include "io/document_io.h"
#include "io/document_paths.h"
#include "io/image_import.h"
#include "ui/mainwindow/doc_tab_bar.h"
#include "ui/mainwindow/page_placeholder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QImageReader>
#include <QPainter>
#include <QStackedWidget>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <exception>
#include <memory>
#include <thread>

namespace vesk {

namespace {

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
        if (thumb.width <= DocumentIO::kThumbnailSide && thumb.height <= DocumentIO::kThumbnailSide)
            source.thumbnail = decodeWipThumbnail(thumb);
    } else if (isPsdPath(path)) {
        // The header names the canvas: signature, version, 6 reserved bytes, channels, then
        // height and width as big-endian u32.
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray head = file.read(26);
            if (head.size() == 26 && head.startsWith("8BPS")) {
                auto be32 = [&head](int at) {
                    return (uint32_t(uint8_t(head[at])) << 24) | (uint32_t(uint8_t(head[at + 1])) << 16) |
                           (uint32_t(uint8_t(head[at + 2])) << 8) | uint32_t(uint8_t(head[at + 3]));
                };
                const uint32_t h = be32(14), w = be32(18);
                if (w >= 1 && h >= 1 && w <= 300000 && h <= 300000)
                    source.size = QSize(int(w), int(h));
            }
        }
    } else {
        QImageReader reader(path);
        source.size = reader.size();
    }
    return source;
}

} // namespace

void MainWindow::openStartupFiles(const QStringList& paths) {
    // With nothing named, the start-up chain's last step offers the recovery copies and
    // otherwise shows the start screen.
    if (paths.isEmpty())
        return;
    // The canvas stands in the window while the files load, so there is a frame to wait for
    // and a place for the loading preview; the start screen comes back if nothing opens.
    if (centralStack_ && canvas_)
        centralStack_->setCurrentWidget(canvas_);
    auto started = std::make_shared<bool>(false);
    startupFilesPending_ = true;
    auto open = [this, paths, started] {
        if (*started)
            return;
        *started = true;
        for (const QString& path : paths) {
            openFile(path); // shows the loading state itself
            if (canvas_)
                canvas_->discardPixmapCache();
        }
        // Pending until read: the layout's last step may come round inside a read's progress
        // loop, and with no painting open yet it would put the start screen over the loading one.
        startupFilesPending_ = false;
        recoverUnsavedDocuments();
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
    QTimer::singleShot(firstFrameWaitMs_, this, open);
}

void MainWindow::showLoadingPreviewFor(const QString& path) {
    if (!canvas_ || !canvas_->isVisible())
        return;
    const PreviewSource source = previewSourceFor(path);
    loading_ = LoadingState{};
    loading_.caption = QStringLiteral("Opening %1").arg(QFileInfo(path).fileName());
    if (!source.size.isEmpty()) {
        loading_.caption +=
            QStringLiteral(" - %1 x %2 pixels").arg(source.size.width()).arg(source.size.height());
        ViewCanvas viewCanvas;
        viewCanvas.width = source.size.width();
        viewCanvas.height = source.size.height();
        viewCanvas.present = true;
        const ViewState fit = ViewTransform::fitViewState(canvas_->rect(), viewCanvas);
        if (fit.valid) {
            if (!source.thumbnail.isNull()) {
                loading_.page = QPixmap::fromImage(source.thumbnail);
            } else {
                // No stored picture: the page itself, in paper white, where the painting will appear.
                loading_.page = QPixmap(16, 16);
                loading_.page.fill(Qt::white);
            }
            loading_.pageRect = QRectF(fit.panX, fit.panY, source.size.width() * double(fit.zoom),
                                       source.size.height() * double(fit.zoom));
        }
    }
    drawLoadingState();
}

// One frame of the loading state, drawn as a picture the size of the canvas that lies over
// the workspace: the page, and the caption with its bar in a dark plate at the page's centre.
void MainWindow::drawLoadingState() {
    if (!canvas_ || !canvas_->isVisible() || loading_.caption.isEmpty())
        return;
    const qreal ratio = canvas_->devicePixelRatioF();
    QPixmap frame(canvas_->size() * ratio);
    frame.setDevicePixelRatio(ratio);
    frame.fill(Qt::transparent);
    {
        QPainter painter(&frame);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        if (!loading_.page.isNull() && !loading_.pageRect.isEmpty())
            painter.drawPixmap(loading_.pageRect, loading_.page, QRectF(loading_.page.rect()));
        painter.setRenderHint(QPainter::Antialiasing, true);
        const QFontMetrics metrics(canvas_->font());
        const double w = canvas_->width(), h = canvas_->height();
        const double plateWidth =
            std::min(std::max(double(metrics.horizontalAdvance(loading_.caption)) + 32.0, 240.0), w - 16.0);
        const double plateHeight = metrics.height() + 34.0;
        const QPointF centre =
            loading_.pageRect.isEmpty() ? QPointF(w / 2, h / 2) : loading_.pageRect.center();
        const QRectF plate(std::clamp(centre.x() - plateWidth / 2, 8.0, std::max(8.0, w - plateWidth - 8)),
                           std::clamp(centre.y() - plateHeight / 2, 8.0, std::max(8.0, h - plateHeight - 8)),
                           plateWidth, plateHeight);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(30, 30, 34, 230));
        painter.drawRoundedRect(plate, 6, 6);
        painter.setPen(QColor(235, 235, 235));
        const QRectF text(plate.left() + 12, plate.top() + 8, plate.width() - 24, metrics.height());
        painter.drawText(text, Qt::AlignCenter,
                         metrics.elidedText(loading_.caption, Qt::ElideMiddle, int(text.width())));
        // The busy bar: a stripe a quarter of its length runs along it and comes in again.
        const QRectF bar(plate.left() + 16, text.bottom() + 9, plate.width() - 32, 6);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(70, 70, 78));
        painter.drawRoundedRect(bar, 3, 3);
        const double stripe = bar.width() / 4;
        const double phase = double(loading_.busyPhase) - std::floor(double(loading_.busyPhase));
        painter.setClipRect(bar);
        painter.setBrush(QColor(110, 170, 240));
        painter.drawRoundedRect(
            QRectF(bar.left() - stripe + (bar.width() + stripe) * phase, bar.top(), stripe, bar.height()), 3,
            3);
    }
    CanvasWidget::LoadingPreview& preview = canvas_->loadingPreview;
    preview.oneShot = true;
    preview.pixmap = frame;
    preview.primary = QRectF(canvas_->rect());
    preview.secondary = QRectF();
    canvas_->repaint();
}

MainWindow::OpeningShow MainWindow::beginOpening(const QString& path) {
    OpeningShow show;
    const QString name = QFileInfo(path).fileName();
    setWindowTitle(QStringLiteral("Vesk Paint - ") + name);
    if (tabBar_) {
        suppressTabSignals_ = true;
        show.previousTab = tabBar_->currentIndex();
        tabBar_->setCurrentIndex(tabBar_->addTab(name));
        suppressTabSignals_ = false;
        show.tab = true;
    }
    // From the start screen the canvas comes forward, so there is a place for the loading
    // state; the start screen returns if nothing opens.
    if (centralStack_ && canvas_ && centralStack_->currentWidget() != canvas_) {
        centralStack_->setCurrentWidget(canvas_);
        show.leftStartScreen = true;
    }
    showLoadingPreviewFor(path);
    return show;
}

void MainWindow::endOpening(const OpeningShow& show) {
    loading_ = LoadingState{};
    if (show.tab && tabBar_ && tabBar_->count() > documents_.count()) {
        suppressTabSignals_ = true;
        tabBar_->removeTab(tabBar_->count() - 1);
        if (show.previousTab >= 0 && show.previousTab < tabBar_->count())
            tabBar_->setCurrentIndex(show.previousTab);
        suppressTabSignals_ = false;
    }
    updateWindowTitle();
    if (show.leftStartScreen)
        updateStartScreen();
}

QImage MainWindow::readImageWhileShowingProgress(const QString& path) {
    QImage image;
    readWhileShowingProgress([&image, &path] { image = readImageFile(path); });
    return image;
}

void MainWindow::readWhileShowingProgress(const std::function<void()>& read) {
    // The events processed below may run the backup tick, which must leave the window's
    // paintings alone meanwhile, as during any long operation.
    struct Busy {
        int& depth;
        explicit Busy(int& d) : depth(d) { ++depth; }
        ~Busy() { --depth; }
    } busy(longOperations_);
    std::atomic<bool> done{false};
    std::exception_ptr failure;
    std::thread worker([&, gate = fileReadGate_] {
        try {
            if (gate)
                gate();
            read();
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
    });
    // Events are let through only while the loading state is on an exposed window: a window
    // still being shown would have its first expose handled in the middle of the open.
    const bool showing = canvas_ && canvas_->isVisible() && !loading_.caption.isEmpty() && windowHandle() &&
                         windowHandle()->isExposed();
    QElapsedTimer clock;
    clock.start();
    while (showing && !done) {
        // Paint and timer events only: a click or a key waits for the painting to be open.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 30);
        if (done)
            break;
        // One pass of the stripe along the bar every 1.2 seconds.
        loading_.busyPhase = float(clock.elapsed() % 1200) / 1200.0f;
        drawLoadingState();
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
    worker.join();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace vesk
