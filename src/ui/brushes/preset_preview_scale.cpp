/*
 * Judges the scale of stored previews from their dimensions and byte count, and settles one render
 * scale per run, which a positive override replaces.
 */
#include "ui/brushes/preset_preview_scale.h"

#include "brush/brush_preset.h"

#include <QGuiApplication>
#include <QScreen>

namespace vesk {

int storedPreviewScale(const BrushPreset& preset) {
    const int w = preset.previewWidth;
    const int h = preset.previewHeight;
    if (w <= 0 || h <= 0 || w % 120 != 0)
        return 0;
    const int s = w / 120;
    // A width of 240 gives s = 2, so only height 60 and 57600 bytes pass.
    if (h != 30 * s || preset.preview.size() != size_t(w) * size_t(h) * 4)
        return 0;
    return s;
}

namespace {
int scaleOverride = 0;
}

void overridePresetPreviewScale(int scale) {
    scaleOverride = scale;
}

int presetPreviewScale() {
    if (scaleOverride > 0)
        return scaleOverride;
    static const int scale = [] {
        for (const QScreen* screen : QGuiApplication::screens())
            if (screen->devicePixelRatio() > 1.0)
                return 2;
        return 1;
    }();
    return scale;
}

} // namespace vesk
