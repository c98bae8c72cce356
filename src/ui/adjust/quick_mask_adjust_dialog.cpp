#include "ui/adjust/quick_mask_adjust_dialog.h"

#include "canvas/canvas_widget.h"
#include "document/document.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "render/gpu_tile_cache.h"

#include <QComboBox>
#include <QPushButton>
#include <QStandardItemModel>
#include <QWidget>

#include <algorithm>

namespace vesk {

namespace {

constexpr AdjustmentType kQuickMaskTypes[] = {
    AdjustmentType::Levels, AdjustmentType::Curves,    AdjustmentType::BrightnessContrast,
    AdjustmentType::Invert, AdjustmentType::Posterise, AdjustmentType::Threshold};

bool appliesToQuickMask(AdjustmentType type) {
    return std::find(std::begin(kQuickMaskTypes), std::end(kQuickMaskTypes), type) !=
           std::end(kQuickMaskTypes);
}

std::unique_ptr<Layer> makeCarrier(const Document* document, AdjustmentType type) {
    const uint8_t format = document && document->layers ? document->layers->tileFormat : 0;
    auto layer = std::make_unique<Layer>("quickmask", 1, 1, 32, format);
    layer->adjustment.type = type;
    return layer;
}

// The histograms' source: the coverage from before as opaque grey RGBA.
std::vector<uint8_t> pixelsOf(const QImage& image) {
    if (image.isNull())
        return {};
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    std::vector<uint8_t> pixels(size_t(rgba.width()) * size_t(rgba.height()) * 4);
    for (int y = 0; y < rgba.height(); ++y)
        std::copy_n(rgba.constScanLine(y), size_t(rgba.width()) * 4,
                    pixels.data() + size_t(y) * rgba.width() * 4);
    return pixels;
}

QuickMaskAdjustment makeAdjustment(const Document* document, AdjustmentType type) {
    static const Document empty(1, 1, 32, 0, CanvasShape::Rectangle);
    return QuickMaskAdjustment(document ? *document : empty, type);
}

} // namespace

QuickMaskAdjustDialog::Setup QuickMaskAdjustDialog::makeSetup(AdjustmentType type, const Document* document) {
    QuickMaskAdjustment adjustment = makeAdjustment(document, type);
    const QImage preview = adjustment.previewImage();
    return Setup{makeCarrier(document, type), std::move(adjustment), pixelsOf(preview), preview.width(),
                 preview.height()};
}

QuickMaskAdjustDialog::QuickMaskAdjustDialog(AdjustmentType type, CanvasWidget* canvas, Document* document,
                                             QWidget* parent)
    : QuickMaskAdjustDialog(makeSetup(type, document), canvas, document, parent) {}

QuickMaskAdjustDialog::QuickMaskAdjustDialog(Setup&& setup, CanvasWidget* canvas, Document* document,
                                             QWidget* parent)
    : AdjustmentDialog(setup.carrier.get(), canvas, document, parent, false, std::move(setup.pixels),
                       setup.width, setup.height),
      carrier_(std::move(setup.carrier)), adjustment_(std::move(setup.adjustment)) {
    setWindowTitle(QStringLiteral("Quickmask Adjustments"));
    // Blend modes mean nothing to a coverage mask.
    if (QWidget* row = blendRow())
        row->hide();
    if (auto* model = qobject_cast<QStandardItemModel*>(typeCombo()->model())) {
        for (size_t i = 0; i < adjustmentTypeOrder.size(); ++i)
            if (!appliesToQuickMask(adjustmentTypeOrder[i]))
                if (QStandardItem* item = model->item(int(i)))
                    item->setFlags(item->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable));
    }
    setStyleSheet(
        QStringLiteral("QDialog { background: rgb(74, 34, 34); }QLabel { color: rgb(255, 226, 226); }"
                       "QCheckBox { color: rgb(255, 226, 226); }QGroupBox { color: rgb(255, 226, 226); }"));
    // The style change lays the button box out again, which shows every button in it.
    addAsLayerButton()->hide();
    pushPreview();
}

QuickMaskAdjustDialog::~QuickMaskAdjustDialog() {
    switchLookupOff();
}

QuickMaskAdjustment::Table QuickMaskAdjustDialog::lookupTable() const {
    return QuickMaskAdjustment::lookupTable(carrier_->adjustment);
}

void QuickMaskAdjustDialog::pushPreview() {
    if (!previewOn_ || !canvas())
        return;
    const QuickMaskAdjustment::Table table = lookupTable();
    for (int i = 0; i < canvas()->paneCount(); ++i)
        if (PaneRenderer* renderer = canvas()->pane(i).renderer.get())
            renderer->setQuickMaskAdjustment(table.data(), true);
}

void QuickMaskAdjustDialog::switchLookupOff() {
    if (!canvas())
        return;
    for (int i = 0; i < canvas()->paneCount(); ++i)
        if (PaneRenderer* renderer = canvas()->pane(i).renderer.get())
            renderer->switchOffQuickMaskAdjustment();
}

void QuickMaskAdjustDialog::markWritten(const std::vector<TileKey>& keys) {
    if (!canvas() || keys.empty())
        return;
    const bool gl = canvas()->isGlInitialised();
    if (gl)
        canvas()->makeCurrent();
    for (int i = 0; i < canvas()->paneCount(); ++i)
        if (PaneRenderer* renderer = canvas()->pane(i).renderer.get())
            renderer->invalidateTiles(kQuickMaskSlot, keys);
    if (gl)
        canvas()->doneCurrent();
}

void QuickMaskAdjustDialog::refreshPreview() {
    pushPreview();
    repaintCanvas();
}

void QuickMaskAdjustDialog::setPreviewVisible(bool on) {
    previewOn_ = on;
    if (on)
        pushPreview();
    else
        switchLookupOff();
    repaintCanvas();
}

void QuickMaskAdjustDialog::accept() {
    switchLookupOff();
    if (document()) {
        std::vector<TileKey> written;
        if (adjustment_.apply(*document(), lookupTable(), &written)) {
            markWritten(written);
            document()->modified = true;
        }
    }
    repaintCanvas();
    // The adjustment dialog's own accept would record a layer step for the carrier.
    QDialog::accept();
}

void QuickMaskAdjustDialog::reject() {
    switchLookupOff();
    repaintCanvas();
    QDialog::reject();
}

} // namespace vesk
