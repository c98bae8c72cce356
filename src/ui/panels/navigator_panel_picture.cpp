// The navigator's picture as the main window feeds it: the composition by view mode and the
// camera, zoom and rotation read-outs.
#include "ui/panels/navigator_panel.h"

#include "document/heat_map.h"
#include "ui/panels/navigator_images.h"
#include "ui/panels/navigator_thumbnail.h"

#include <QLabel>
#include <QPainter>
#include <QSlider>

#include <cmath>

namespace vesk {

// Only stores the values. The next setThumbnail reads them to choose the split direction and
// passes them on to the picture widget, so call this first when the canvas changes.
void NavigatorPanel::setCanvasInfo(int width, int height, bool round) {
    canvasWidth_ = width;
    canvasHeight_ = height;
    roundCanvas_ = round;
}

void NavigatorPanel::setThumbnail(const QImage& thumbnail, const HeatMap& heat) {
    const int w = thumbnail.width(), h = thumbnail.height();
    // A heat map without a size leaves modes 3 and 4 showing their plain base picture.
    const bool usableHeat = heat.width > 0 && heat.height > 0;
    auto heatOver = [&](const QImage& base) {
        return usableHeat ? softLightOverlay(base, heatmap::colourise(heat, w, h)) : base;
    };
    QImage shown;
    int layout = 0;
    QSize half;
    switch (viewMode_) {
    case 1:
        shown = greyscaleImage(thumbnail);
        break;
    case 2:
        shown = heatmapBackdropImage(heat, w, h);
        break;
    case 3:
        shown = heatOver(thumbnail);
        break;
    case 4:
        shown = heatOver(greyscaleImage(thumbnail));
        break;
    case 5: {
        const QImage second = heatmapBackdropImage(heat, w, h);
        // Stacked only for a canvas wider than tall; a square one goes side by side.
        const bool stacked = canvasHeight_ < canvasWidth_;
        // Two extra pixels separate the halves. A 200 x 100 thumbnail of a wide canvas gives a 200
        // x 202 picture with the heat map drawn from y = 102.
        shown =
            stacked ? QImage(w, 2 * h + 2, QImage::Format_RGB32) : QImage(2 * w + 2, h, QImage::Format_RGB32);
        shown.fill(QColor(40, 40, 40));
        QPainter p(&shown);
        p.drawImage(0, 0, thumbnail);
        p.drawImage(stacked ? QPoint(0, h + 2) : QPoint(w + 2, 0), second);
        p.end();
        layout = stacked ? 2 : 1;
        half = QSize(w, h);
        break;
    }
    default:
        shown = thumbnail;
        break;
    }
    if (layout != pictureLayout_ || half != pictureHalf_) {
        pictureLayout_ = layout;
        pictureHalf_ = half;
        thumbnail_->setSideBySide(layout != 0, half.width(), half.height());
        thumbnail_->update();
    }
    // A split picture is never cut to a disc, because one ellipse would span both halves.
    thumbnail_->setRoundCanvas(layout == 0 && roundCanvas_);
    thumbnail_->setCanvasSize(canvasWidth_, canvasHeight_);
    thumbnail_->setImage(shown);
    thumbnail_->update();
    emit thumbnailShown();
}

void NavigatorPanel::clearThumbnail() {
    thumbnail_->setImage(QImage());
    thumbnail_->update();
}

void NavigatorPanel::setViewState(float x, float y, float width, float height, float zoom, float rotation) {
    thumbnail_->setCamera(x, y, width, height);
    thumbnail_->update();
    zoom_ = zoom;
    // setValue emits valueChanged before it returns, so the guard has to span just this call.
    zoomGuard_ = true;
    zoomSlider_->setValue(sliderValueForZoom(zoom));
    zoomGuard_ = false;
    zoomLabel_->setText(QStringLiteral("%1%").arg(int(zoom * 100.0f + 0.5f)));
    // fmod keeps the sign of its dividend, so 360 is added first: -90 becomes 270. The last modulo
    // catches rounding up, where 359.7 would otherwise read 360 instead of 0.
    const double r = std::fmod(double(rotation) + 360.0, 360.0);
    rotationLabel_->setText(QStringLiteral("%1°").arg(int(r + 0.5) % 360));
}

} // namespace vesk
