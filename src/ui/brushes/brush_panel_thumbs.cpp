// Stroke thumbnails of the preset tiles: asked for by the tiles as they are painted, rendered a
// few at a time on the main thread and stored with the preset, so each is drawn once per scale.
#include "brush/stamp_texture.h"
#include "brush/texture_asset.h"
#include "ui/brushes/brush_panel.h"
#include "ui/brushes/brush_preset_widget.h"
#include "ui/brushes/preset_preview_scale.h"

#include <QComboBox>
#include <QTimer>

#include <algorithm>
#include <cstring>

namespace vesk {

namespace {

// Cached levels are shared with the live brush, other presets and preview workers; only a
// level set this preset alone holds may be released. Workers start on this thread, so the
// count cannot rise behind the test.
template <typename T> void dropIfSoleOwner(const std::shared_ptr<T>& asset) {
    if (asset && asset.use_count() == 1)
        asset->dropLevels();
}

} // namespace

void BrushPanel::queueStrokePreview(int index) {
    if (!viewModeCombo_)
        return;
    const int mode = viewModeCombo_->currentIndex();
    if (mode != 1 && mode != 2)
        return;
    if (index < 0 || index >= int(library_.presets.size()))
        return;
    if (std::find(pendingStrokePreviews_.begin(), pendingStrokePreviews_.end(), index) !=
        pendingStrokePreviews_.end())
        return;
    pendingStrokePreviews_.push_back(index);
    if (!strokePreviewTimer_) {
        strokePreviewTimer_ = new QTimer(this);
        strokePreviewTimer_->setInterval(8);
        connect(strokePreviewTimer_, &QTimer::timeout, this, &BrushPanel::previewTick);
    }
    if (!strokePreviewTimer_->isActive())
        strokePreviewTimer_->start();
}

// Newest first: the tiles just scrolled into view asked last.
void BrushPanel::previewTick() {
    for (int n = 0; n < 3 && !pendingStrokePreviews_.empty(); ++n) {
        const int index = pendingStrokePreviews_.back();
        pendingStrokePreviews_.pop_back();
        if (BrushPresetWidget* tile = tileForIndex(index))
            renderPresetPreview(tile, index);
    }
    if (pendingStrokePreviews_.empty() && strokePreviewTimer_)
        strokePreviewTimer_->stop();
}

void BrushPanel::renderPresetPreview(BrushPresetWidget* tile, int index) {
    if (!tile || index < 0 || index >= int(library_.presets.size()))
        return;
    BrushPreset& preset = library_.presets[size_t(index)];
    const int scale = presetPreviewScale();
    const int stored = storedPreviewScale(preset);
    if (stored > 0 && stored >= scale) {
        const QImage image(preset.preview.data(), preset.previewWidth, preset.previewHeight,
                           qsizetype(preset.previewWidth) * 4, QImage::Format_RGBA8888);
        tile->preview = image.convertToFormat(QImage::Format_ARGB32);
        tile->preview.setDevicePixelRatio(stored);
        tile->update();
        return;
    }

    preset.ensureStampLoaded(library_.folder);

    Colour foreground{0.88f, 0.88f, 0.88f, 1.0f};
    Colour background{0.55f, 0.55f, 0.55f, 1.0f};
    if (preset.highlight != 0) {
        const uint32_t c = preset.highlight;
        const double lightness =
            (0.299 * ((c >> 16) & 0xFF) + 0.587 * ((c >> 8) & 0xFF) + 0.114 * (c & 0xFF)) / 255.0;
        if (lightness > 0.55) {
            foreground = Colour{0.12f, 0.12f, 0.12f, 1.0f};
            background = Colour{0.42f, 0.42f, 0.42f, 1.0f};
        }
    }
    if (preset.saveColours)
        foreground = preset.foreground;

    // The settings share the preset's assets; they are gone again before the release below.
    QImage image = renderStrokePreview(BrushSettings::fromPreset(preset), 120 * scale, 30 * scale, foreground,
                                       background);
    if (image.isNull())
        image = QImage(120 * scale, 30 * scale, QImage::Format_ARGB32);
    if (image.size() != QSize(120 * scale, 30 * scale))
        image = image.scaled(120 * scale, 30 * scale);
    image = image.convertToFormat(QImage::Format_ARGB32);
    image.setDevicePixelRatio(scale);
    tile->preview = image;
    tile->update();

    // Stored as R, G, B, A bytes, row by row, like every preview the library reads.
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    const int w = rgba.width();
    const int h = rgba.height();
    preset.preview.resize(size_t(w) * size_t(h) * 4);
    for (int y = 0; y < h; ++y)
        std::memcpy(preset.preview.data() + size_t(y) * size_t(w) * 4, rgba.constScanLine(y), size_t(w) * 4);
    preset.previewWidth = w;
    preset.previewHeight = h;
    library_.savePreset(preset);

    if (index != currentIndex_) {
        dropIfSoleOwner(preset.stamp);
        dropIfSoleOwner(preset.texture.asset);
        dropIfSoleOwner(preset.texture.colourAsset);
        dropIfSoleOwner(preset.dual.stamp);
    }
}

void BrushPanel::refreshPresetTile(int index) {
    BrushPresetWidget* tile = tileForIndex(index);
    if (!tile || index < 0 || index >= int(library_.presets.size()))
        return;
    const uint32_t c = library_.presets[size_t(index)].highlight;
    tile->highlight =
        c == 0 ? QColor()
               : QColor(int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF), int((c >> 24) & 0xFF));
    tile->prepareImages();
    tile->update();
    const int mode = viewMode();
    if (mode == 1 || mode == 2)
        renderPresetPreview(tile, index);
}

void BrushPanel::refreshGroupTiles(const std::string& groupId) {
    for (size_t i = 0; i < library_.presets.size(); ++i)
        if (library_.presets[i].groupId == groupId)
            refreshPresetTile(int(i));
}

} // namespace vesk
