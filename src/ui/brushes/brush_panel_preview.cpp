// The brush panel's side of the live stroke preview: what the main window gives it and the
// brush it is fed on every edit.
#include "ui/brushes/brush_panel.h"
#include "ui/brushes/brush_stroke_preview.h"

namespace vesk {

void BrushPanel::setPreviewBackdropSource(std::function<QImage()> source) {
    if (strokePreview_)
        strokePreview_->setBackdropSource(std::move(source));
}

void BrushPanel::setPreviewColours(const Colour& foreground, const Colour& background) {
    if (strokePreview_)
        strokePreview_->setColours(foreground, background);
}

void BrushPanel::feedStrokePreview() {
    if (strokePreview_)
        strokePreview_->setSettings(settingsFromControls());
}

} // namespace vesk
