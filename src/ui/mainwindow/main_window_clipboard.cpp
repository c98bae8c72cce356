// The Edit menu's clipboard commands: Copy, Copy Merged, Cut, Paste (into a new layer or the
// quick mask) and New from Clipboard.

#include "ui/mainwindow/main_window.h"

#include "canvas/canvas_widget.h"
#include "commands/layer_commands.h"
#include "document/document.h"
#include "document/document_stats.h"
#include "document/layers/group_flatten.h"
#include "document/history/history.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/selection/selection.h"
#include "document/tiles/tiled_canvas.h"
#include "io/image_import.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QStatusBar>

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

// The cast drops the fraction rather than rounding: 0.5 gives 127.5 and is stored as 127, while
// only 1.0 and above reach 255. The clamp comes before the cast, so out-of-range values never
// wrap.
uint8_t unitToByte(float v) {
    return uint8_t(std::clamp(v * 255.0f, 0.0f, 255.0f));
}

void putOnClipboard(const QImage& image) {
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setImage(image, QClipboard::Clipboard);
}

} // namespace

// Takes the selection's bounding box, or the whole canvas when nothing is selected. Merged reads
// the flattened stack, otherwise only the active edit target is read. Both paths return straight
// alpha and weigh it by the selection mask. A null image means there was nothing to take, and the
// callers stop on it.
QImage MainWindow::selectedPixelsImage(bool merged) const {
    if (!current_)
        return {};
    const Document& doc = *current_;
    const bool selected = doc.hasSelection();
    const Rect area = selected ? doc.selectionBounds() : Rect{0, 0, doc.width(), doc.height()};
    if (area.width < 1 || area.height < 1)
        return {};
    const Selection* selection = selected ? doc.selection.get() : nullptr;

    if (merged) {
        // Only the area is flattened, straight into the image: a small copy of a large painting
        // neither allocates nor reads the rest of the canvas, and gives the bytes the whole
        // canvas flattened would hold there.
        QImage out(area.width, area.height, QImage::Format_RGBA8888);
        // The flatten gets a bare pointer and no stride, so its rows must lie packed at four bytes
        // a pixel.
        if (out.isNull() || out.bytesPerLine() != qsizetype(area.width) * 4)
            return {};
        groupflat::flattenAreaInto(*doc.layers, area, doc.layers->count(), Colour{0, 0, 0, 0}, out.bits());
        if (!selection)
            return out;
        for (int y = 0; y < area.height; ++y) {
            uint8_t* row = out.scanLine(y);
            for (int x = 0; x < area.width; ++x) {
                uint8_t* p = row + x * 4;
                const uint32_t m = selection->at(area.x + x, area.y + y);
                // Outside the selection the colour is wiped along with the alpha, so no hidden
                // pixels reach the clipboard. On a soft edge only the alpha is scaled, because the
                // format is not premultiplied: alpha 200 under mask 128 becomes 200 * 128 / 255 =
                // 100.
                if (m == 0)
                    std::fill(p, p + 4, uint8_t(0));
                else
                    p[3] = uint8_t(uint32_t(p[3]) * m / 255u);
            }
        }
        return out;
    }

    const TiledCanvas* canvas = doc.editTargetCanvas();
    if (!canvas)
        return {};
    QImage out(area.width, area.height, QImage::Format_RGBA8888);
    // The loop below skips masked-out and empty pixels without writing them, and a new QImage
    // starts with undefined contents.
    out.fill(Qt::transparent);
    for (int y = 0; y < area.height; ++y) {
        uint8_t* dst = out.scanLine(y);
        for (int x = 0; x < area.width; ++x) {
            const int cx = area.x + x;
            const int cy = area.y + y;
            float g = 1.0f;
            if (selection) {
                const uint8_t m = selection->at(cx, cy);
                if (m == 0)
                    continue;
                g = float(m) / 255.0f;
            }
            const Colour c = canvas->pixelAt(cx, cy);
            // The mask weighs alpha alone and the colour is stored unscaled. Alpha 0.8 under mask
            // 51 gives 0.8 * 0.2 = 0.16, stored as 40.
            const float a = c.a * g;
            if (a <= 0.0f)
                continue;
            dst[x * 4 + 0] = unitToByte(c.r);
            dst[x * 4 + 1] = unitToByte(c.g);
            dst[x * 4 + 2] = unitToByte(c.b);
            dst[x * 4 + 3] = unitToByte(a);
        }
    }
    return out;
}

void MainWindow::onCopy() {
    if (!current_)
        return;
    // Open edits are committed first, so the copy holds what the user sees. This may change the
    // edit target, which is why it is tested only afterwards.
    settleOpenEdits();
    if (!current_->editTargetCanvas()) {
        showStatus(QStringLiteral("Nothing to copy - the active layer has no pixels"), 3000);
        return;
    }
    const QImage image = selectedPixelsImage(false);
    if (image.isNull())
        return;
    putOnClipboard(image);
    showStatus(QStringLiteral("Copied %1x%2").arg(image.width()).arg(image.height()), 3000);
}

void MainWindow::onCopyMerged() {
    if (!current_)
        return;
    settleOpenEdits();
    // No edit target is needed here: the merged path reads the whole stack, so this works even
    // when the active layer has no pixels.
    const QImage image = selectedPixelsImage(true);
    if (image.isNull())
        return;
    putOnClipboard(image);
    showStatus(QStringLiteral("Copied merged %1x%2").arg(image.width()).arg(image.height()), 3000);
}

void MainWindow::onCut() {
    if (!current_)
        return;
    if (refuseWhileStroking(QStringLiteral("Can't cut")))
        return;
    // Without this stop the copy would fall back to the whole canvas, as a plain Copy does.
    if (!current_->hasSelection()) {
        showStatus(QStringLiteral("Cut needs a selection - select an area first"), 3000);
        return;
    }
    // Tested before the copy, so a refused cut leaves the clipboard as it was.
    if (current_->activeLayerAlphaLocked()) {
        showStatus(QStringLiteral("Transparency is locked on this layer - unlock it to cut!"), 3000);
        return;
    }
    onCopy();
    // Without pixels to take (a fill, type or adjustment layer) nothing was copied and
    // nothing can be cleared: the copy's message stands and the painting stays unmodified.
    if (!current_ || !current_->editTargetCanvas())
        return;
    const Rect bounds = current_->selectionBounds();
    layerCommands_->clearSelectionPixels();
    current_->modified = true;
    updateWindowTitle();
    refreshLayerUi();
    showStatus(QStringLiteral("Cut %1x%2").arg(bounds.width).arg(bounds.height), 3000);
}

// A reader set in clipboardReader_ takes the place of the system clipboard for every paste command
// here.
ClipboardImage MainWindow::readClipboard() const {
    return clipboardReader_ ? clipboardReader_() : readClipboardImage();
}

// Returns the image's top left corner in canvas pixels; current_ must be set. The selection's
// centre comes first: bounds at x 100, 50 wide, put a 20 wide image at 100 + 25 - 10 = 115. A
// larger image can give a negative corner.
QPoint MainWindow::pastePosition(const QSize& image, bool useSelection) const {
    if (useSelection && current_->hasSelection()) {
        const Rect b = current_->selection->bounds();
        if (b.width > 0 && b.height > 0)
            return QPoint(b.x + b.width / 2 - image.width() / 2, b.y + b.height / 2 - image.height() / 2);
    }
    // An image of exactly the canvas size goes back in register, wherever the view is scrolled.
    if (image.width() == current_->width() && image.height() == current_->height())
        return QPoint(0, 0);
    const QRectF r = canvas_ ? canvas_->visibleCanvasRect() : QRectF();
    // The view's centre is cut toward zero before half the image is taken off: a view from -20.5,
    // 100 wide, has its centre at 29.5, so a 40 wide image starts at 29 - 20 = 9.
    return QPoint(int(std::trunc(r.x() + r.width() * 0.5)) - image.width() / 2,
                  int(std::trunc(r.y() + r.height() * 0.5)) - image.height() / 2);
}

void MainWindow::onPaste() {
    if (!current_)
        return;
    // A new layer under a stroke in flight would take the stroke's commit.
    if (refuseWhileStroking(QStringLiteral("Can't paste")))
        return;
    const bool quickMask = canvas_ && canvas_->isQuickMaskActive();
    const LimitedMode& limits = current_->limits;
    // A clock that has not started, with timerStartMs at 0, does not block pasting. The ban on new
    // layers spares quick mask, where the paste goes into the mask and adds no layer.
    if ((limits.limitTime && limits.timerStartMs != 0 && limits.secondsLeft() <= 0) ||
        (limits.blockNewLayers && !quickMask))
        return;
    ClipboardImage read = readClipboard();
    if (read.image.isNull()) {
        showStatus(QStringLiteral("Nothing to paste - ") + read.note, 6000);
        qWarning().noquote() << "paste failed:" << read.note;
        return;
    }
    if (!read.note.isEmpty())
        qWarning().noquote() << "paste:" << read.note;
    QImage image = read.image.format() == QImage::Format_RGBA8888
                       ? read.image
                       : read.image.convertToFormat(QImage::Format_RGBA8888);
    if (quickMask) {
        pasteIntoQuickMask(image);
        return;
    }
    const QPoint at = pastePosition(image.size(), true);

    Document& doc = *current_;
    LayerStack& stack = *doc.layers;
    const int before = stack.activeIndex;
    const bool intoGroup = stack.contains(before) && stack.layers[size_t(before)]->isGroupFolder();
    // With a plain layer active at 3 the paste is inserted at 4, just above it. With a group
    // folder active at 3 it is inserted at 3, the folder's own index.
    const int index = stack.count() == 0 ? 0 : (intoGroup ? before : before + 1);
    const LayerPtr layer =
        stack.insertLayer(index, read.placeholder ? std::string("Clipboard placeholder") : std::string("Pasted"));
    // Read back after the insert, because the history step needs both the old and the new active
    // index.
    const int inserted = stack.activeIndex;
    layer->pixels->blitImage(image, at.x(), at.y(), doc.width(), doc.height());
    // Recorded after the blit, so the copy kept for redo already holds the pasted pixels.
    doc.history->pushLayerInsert("Paste", inserted, layer->duplicate(), before, inserted);
    addStat(&doc.stats, &PaintStats::layersCreated);
    addStat(&doc.stats, &PaintStats::pastes);
    doc.noteLayerCount(stack.count());
    doc.modified = true;
    invalidateCanvasCaches();
    updateWindowTitle();
    refreshLayerUi();
    if (canvas_)
        canvas_->update();
    // A note that came with a usable image, such as a placeholder's, matters more than the size
    // and replaces that message.
    if (!read.note.isEmpty())
        statusBar()->showMessage(read.note, 12000);
    else
        showStatus(QStringLiteral("Pasted %1x%2 image at (%3, %4)")
                       .arg(image.width())
                       .arg(image.height())
                       .arg(at.x())
                       .arg(at.y()),
                   4000);
}

void MainWindow::pasteIntoQuickMask(const QImage& source) {
    if (!current_ || !canvas_ || !canvas_->isQuickMaskActive())
        return;
    if (source.width() < 1 || source.height() < 1)
        return;
    const QPoint at = pastePosition(source.size(), false);
    // Writing through scanLine detaches this copy, so the caller's image keeps its colours.
    QImage grey = source.convertToFormat(QImage::Format_RGBA8888);
    bool anyAlpha = false;
    for (int y = 0; y < grey.height(); ++y) {
        uint8_t* p = grey.scanLine(y);
        for (int x = 0; x < grey.width(); ++x, p += 4) {
            const double v = 0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2];
            // Weighted luma, rounded by the added half: pure red gives 0.2126 * 255 = 54.2, stored
            // as 54. Alpha is left alone, so transparent parts stay transparent.
            const uint8_t g = uint8_t(std::clamp(v, 0.0, 255.0) + 0.5);
            p[0] = p[1] = p[2] = g;
            anyAlpha = anyAlpha || p[3] != 0;
        }
    }
    if (!anyAlpha) {
        showStatus(QStringLiteral("Nothing pasted - the clipboard image is fully transparent !"), 4000);
        return;
    }
    // The canvas may decline the paste; the hint about Enter and Esc appears only when it
    // accepted.
    if (canvas_->pasteIntoQuickMask(grey, at.x(), at.y()))
        statusBar()->showMessage(QStringLiteral("Pasted %1x%2 into the quick mask - move or scale it, Enter to "
                                                "commit, Esc to cancel (white selects, black masks)")
                                     .arg(grey.width())
                                     .arg(grey.height()),
                                 6000);
}

// Needs no open painting, so unlike the other commands it does not test current_.
void MainWindow::onNewFromClipboard() {
    // Making the tab current switches the canvas away from a stroke in flight.
    if (refuseWhileStroking(QStringLiteral("Can't paste")))
        return;
    const ClipboardImage read = readClipboard();
    // Paste accepts a placeholder as a layer named for it, but a whole new document is not made
    // from one.
    if (read.placeholder) {
        statusBar()->showMessage(read.note, 12000);
        qWarning().noquote() << "new from clipboard refused:" << read.note;
        return;
    }
    std::shared_ptr<Document> doc = documentFromImage(read.image);
    if (!doc) {
        showStatus(read.note.isEmpty() ? QStringLiteral("Clipboard has no image") : read.note, 6000);
        qWarning().noquote() << "new from clipboard failed:" << read.note;
        return;
    }
    doc->modified = true;
    // The size is read now because the move below leaves doc empty before the message is built.
    const int width = doc->width();
    const int height = doc->height();
    addDocument(std::move(doc), QStringLiteral("Clipboard"), true);
    showStatus(QStringLiteral("New %1x%2 document from clipboard").arg(width).arg(height), 4000);
}

} // namespace vesk
