#pragma once

#include "ui/adjust/adjustment_dialog.h"

#include <QImage>

#include <functional>

namespace vesk {

class Layer;

// The adjustment dialog turned on plain images for the texture editor: its controls edit a
// private one-pixel layer named "texture" (no canvas, no document, no history), every change is
// applied to the preview-size texture and handed to the preview callback, and OK adjusts the
// full-size texture once into adjustedImage(). The callback gets a null image whenever the
// preview ends (Preview off, OK, Cancel). The layer blend row is hidden and the three types
// that need a canvas or files (selective colour plus, colour lookup, gradient map) cannot be
// chosen.
//
// Lifetime: the base dialog is built over the layer, so the layer must exist before the base
// and outlive the base's destructor, which a member of this class cannot do (members are made
// after the base and destroyed before it). A static helper makes the layer in the base's
// initialiser inside a small QObject holder, which becomes a child of the dialog: QWidget
// deletes its children after ~AdjustmentDialog has run, so the layer lives exactly as long as
// the dialog. Main thread only.
class TextureAdjustDialog : public AdjustmentDialog {
    Q_OBJECT

public:
    using PreviewCallback = std::function<void(const QImage&)>;

    TextureAdjustDialog(AdjustmentType type, const QImage& full, const QImage& preview,
                        PreviewCallback callback, QWidget* parent = nullptr);
    ~TextureAdjustDialog() override;

    void accept() override;
    void reject() override;
    void refreshPreview() override;
    void setPreviewVisible(bool on) override;

    // The image through the current settings: RGBA8888, dithered per pixel, alpha as it was;
    // a null image gives a null copy.
    QImage applyTo(const QImage& image) const;
    // The adjusted full-size texture; null until OK.
    const QImage& adjustedImage() const { return adjustedImage_; }
    Layer* adjustLayer() const;

private:
    class LayerHolder;
    static LayerHolder* makeLayerHolder(AdjustmentType type);
    TextureAdjustDialog(LayerHolder* holder, const QImage& full, const QImage& preview,
                        PreviewCallback callback, QWidget* parent);
    void sendPreview(const QImage& image) const;

    LayerHolder* holder_ = nullptr; // a child of this dialog; owns the layer
    QImage fullImage_;
    QImage previewImage_;
    QImage adjustedImage_;
    PreviewCallback previewCallback_;
};

} // namespace vesk
