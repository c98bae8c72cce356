#include "ui/textures/texture_adjust_dialog.h"

#include "document/layers/baked_adjustment.h"
#include "document/layers/layer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QStandardItemModel>

#include <algorithm>
#include <memory>
#include <vector>

namespace vesk {

namespace {

// The types that need what a texture does not have: a canvas to pick colours from, a lookup file
// or a gradient editor's library.
bool availableForTextures(AdjustmentType type) {
    return type != AdjustmentType::SelectiveColourPlus && type != AdjustmentType::ColourLookup &&
           type != AdjustmentType::GradientMap;
}

// RGBA8888 rows packed without padding, the source form of the dialog's histograms.
std::vector<uint8_t> imageToRgbaBytes(const QImage& image) {
    if (image.isNull())
        return {};
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    const size_t rowBytes = size_t(rgba.width()) * 4;
    std::vector<uint8_t> bytes(rowBytes * size_t(rgba.height()));
    for (int y = 0; y < rgba.height(); ++y)
        std::copy_n(rgba.constScanLine(y), rowBytes, bytes.data() + size_t(y) * rowBytes);
    return bytes;
}

uint8_t toByte(float v) {
    return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

} // namespace

class TextureAdjustDialog::LayerHolder : public QObject {
public:
    explicit LayerHolder(AdjustmentType type) : layer(std::make_unique<Layer>("texture", 1, 1, 32, 0)) {
        layer->adjustment.type = type;
        setObjectName(QStringLiteral("textureAdjustLayerHolder"));
    }
    std::unique_ptr<Layer> layer;
};

TextureAdjustDialog::LayerHolder* TextureAdjustDialog::makeLayerHolder(AdjustmentType type) {
    return new LayerHolder(type);
}

TextureAdjustDialog::TextureAdjustDialog(AdjustmentType type, const QImage& full, const QImage& preview,
                                         PreviewCallback callback, QWidget* parent)
    : TextureAdjustDialog(makeLayerHolder(type), full, preview, std::move(callback), parent) {}

TextureAdjustDialog::TextureAdjustDialog(LayerHolder* holder, const QImage& full, const QImage& preview,
                                         PreviewCallback callback, QWidget* parent)
    : AdjustmentDialog(holder->layer.get(), nullptr, nullptr, parent, false, imageToRgbaBytes(preview),
                       preview.width(), preview.height()),
      holder_(holder), fullImage_(full), previewImage_(preview), previewCallback_(std::move(callback)) {
    holder_->setParent(this);
    setWindowTitle(QStringLiteral("Texture Adjustment"));
    // Hidden, not deleted: the base keeps pointers into the row and rebuilds and syncs it.
    if (QWidget* row = blendRow())
        row->hide();
    if (auto* model = qobject_cast<QStandardItemModel*>(typeCombo()->model()))
        for (size_t i = 0; i < adjustmentTypeOrder.size(); ++i)
            if (!availableForTextures(adjustmentTypeOrder[i]))
                if (QStandardItem* item = model->item(int(i)))
                    item->setFlags(Qt::NoItemFlags);
    if (previewCallback_)
        previewCallback_(applyTo(previewImage_));
}

TextureAdjustDialog::~TextureAdjustDialog() = default;

Layer* TextureAdjustDialog::adjustLayer() const {
    return holder_->layer.get();
}

QImage TextureAdjustDialog::applyTo(const QImage& image) const {
    QImage out = image.convertToFormat(QImage::Format_RGBA8888);
    if (out.isNull())
        return out;
    const BakedAdjustment baked = compileAdjustment(adjustLayer()->adjustment);
    for (int y = 0; y < out.height(); ++y) {
        uint8_t* row = out.scanLine(y);
        for (int x = 0; x < out.width(); ++x) {
            uint8_t* p = row + x * 4;
            const Colour c{p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
            const Colour adjusted = applyBakedAdjustment(baked, c, true, x, y);
            p[0] = toByte(adjusted.r);
            p[1] = toByte(adjusted.g);
            p[2] = toByte(adjusted.b);
        }
    }
    return out;
}

void TextureAdjustDialog::sendPreview(const QImage& image) const {
    if (previewCallback_)
        previewCallback_(image);
}

void TextureAdjustDialog::refreshPreview() {
    // With Preview off the texture stays as it was until the switch comes back on.
    if (previewCheck() && !previewCheck()->isChecked())
        return;
    sendPreview(applyTo(previewImage_));
}

void TextureAdjustDialog::setPreviewVisible(bool on) {
    sendPreview(on ? applyTo(previewImage_) : QImage());
}

// Neither calls the base's accept or reject: there is no document, history or layer state to
// keep or put back, only the preview to end.
void TextureAdjustDialog::accept() {
    adjustedImage_ = applyTo(fullImage_);
    sendPreview(QImage());
    QDialog::accept();
}

void TextureAdjustDialog::reject() {
    sendPreview(QImage());
    QDialog::reject();
}

} // namespace vesk
