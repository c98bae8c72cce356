/*
 * Fills one record for the statistics dialog from up to three sources, skipping those that are
 * null. The counts are taken once, while the function runs, whereas the preview and membership
 * callables search the panel's library anew at each call. Presets are found by name and their
 * stored RGBA bytes turned into images; a null image stands for a deleted panel, an unknown name
 * or a preview that cannot be shown.
 */
#include "ui/mainwindow/stats_library_info.h"

#include "gallery/sketchbook_store.h"
#include "library/brush_preset_library.h"
#include "library/lasso_library.h"
#include "ui/brushes/brush_panel.h"
#include "ui/brushes/preset_preview_scale.h"
#include "ui/gallery/start_screen.h"
#include "ui/panels/lasso_preset_panel.h"

#include <QPointer>

#include <algorithm>

namespace vesk {

namespace {

// The result points into the library's own list, so it holds only until that list changes. Callers
// use it at once and keep nothing.
const BrushPreset* firstBrushNamed(const BrushPresetLibrary& library, const QString& name) {
    const std::string key = name.toStdString();
    for (const BrushPreset& preset : library.presets)
        if (preset.name == key)
            return &preset;
    return nullptr;
}

// The stored preview at 120 x 30 logical pixels. The brush panel stores the bytes as R, G, B, A,
// so they are read in that order and only then turned into the dialog's 32-bit format.
QImage brushPreviewImage(const BrushPreset& preset) {
    const int scale = storedPreviewScale(preset);
    if (scale <= 0)
        return QImage();
    // This image only borrows the preset's bytes. The conversion below allocates pixels of its
    // own, so the returned image may outlive the preset.
    const QImage stored(preset.preview.data(), preset.previewWidth, preset.previewHeight,
                        qsizetype(preset.previewWidth) * 4, QImage::Format_RGBA8888);
    QImage image = stored.convertToFormat(QImage::Format_ARGB32);
    // At a scale of 2, a preview of 240 x 60 pixels is laid out as 120 x 30.
    image.setDevicePixelRatio(scale);
    return image;
}

// Previews drawn before version 9 were rendered differently and are not shown.
constexpr int32_t kFirstShownLassoPreviewVersion = 9;

QImage lassoPreviewImage(const LassoPaintPreset& preset) {
    if (!preset.hasPreview() || preset.previewVersion < kFirstShownLassoPreviewVersion)
        return QImage();
    const QImage stored(preset.previewPixels.data(), preset.previewWidth, preset.previewHeight,
                        qsizetype(preset.previewWidth) * 4, QImage::Format_RGBA8888);
    // copy() detaches the picture from the preset's bytes before scaling. The aspect ratio is
    // kept, so 128 x 64 becomes 64 x 32.
    return stored.copy().scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

} // namespace

StatsDialog::LibraryInfo statsLibraryInfo(BrushPanel* brushes, LassoPresetPanel* lassoPresets,
                                          StartScreen* startScreen) {
    StatsDialog::LibraryInfo info;

    if (brushes) {
        const QPointer<BrushPanel> panel(brushes);
        info.brushPreview = [panel](const QString& name) {
            if (!panel)
                return QImage();
            const BrushPreset* preset = firstBrushNamed(panel->library(), name);
            return preset ? brushPreviewImage(*preset) : QImage();
        };
        info.brushInLibrary = [panel](const QString& name) {
            return panel && firstBrushNamed(panel->library(), name) != nullptr;
        };
        const BrushPresetLibrary& library = brushes->library();
        info.brushCount = int32_t(library.presets.size());
        // Counts the presets whose id is among the favourites, not the favourites themselves, so
        // an id that no preset carries adds nothing.
        info.favouriteBrushCount = int32_t(std::count_if(
            library.presets.begin(), library.presets.end(), [&library](const BrushPreset& preset) {
                return std::find(library.favourites.begin(), library.favourites.end(), preset.id) !=
                       library.favourites.end();
            }));
    }

    if (lassoPresets) {
        const QPointer<LassoPresetPanel> panel(lassoPresets);
        info.lassoPresetPreview = [panel](const QString& name) {
            if (!panel)
                return QImage();
            const std::string key = name.toStdString();
            for (const LassoPaintPreset& preset : panel->library().presets)
                if (preset.name == key)
                    return lassoPreviewImage(preset);
            return QImage();
        };
    }

    if (startScreen) {
        const std::vector<Sketchbook>& books = startScreen->store().books();
        info.sketchbookCount = int32_t(books.size());
        for (const Sketchbook& book : books) {
            const int32_t pages = int32_t(book.items.size());
            info.sketchbookPageCount += pages;
            // Strictly greater: of equally full books the earlier one stays the fullest.
            if (pages > info.fullestSketchbookPages) {
                info.fullestSketchbookPages = pages;
                info.fullestSketchbookName = book.name;
            }
        }
    }
    return info;
}

} // namespace vesk
