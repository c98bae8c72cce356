/*
 * Previews edits of a fill on the layer itself. workingChanged only arms the timer; applyWorking,
 * run by the timer, accept or reject, copies the working fill into the layer and repaints the
 * canvas if there is one.
 */
#include "ui/dialogs/fill_layer_dialog.h"

#include "canvas/canvas_widget.h"
#include "canvas/pane_renderer.h"
#include "document/layers/layer.h"

#include <QTimer>

namespace vesk {

FillLayerDialog::FillLayerDialog(Layer* layer, CanvasWidget* canvas, Document* document, QWidget* parent)
    : QDialog(parent), layer_(layer), canvas_(canvas), document_(document), initial_(layer->fill),
      working_(initial_) {
    previewTimer_ = new QTimer(this);
    previewTimer_->setSingleShot(true);
    previewTimer_->setInterval(kPreviewDelayMs);
    connect(previewTimer_, &QTimer::timeout, this, &FillLayerDialog::applyWorking);
}

void FillLayerDialog::workingChanged() {
    // Changes at 0, 50 and 100 ms give one render at about 220 ms.
    previewTimer_->start();
}

void FillLayerDialog::applyWorking() {
    layer_->fill = working_;
    layer_->refreshFillContent();
    if (!canvas_)
        return;
    if (PaneRenderer* renderer = canvas_->renderer()) {
        const bool gl = canvas_->isGlInitialised();
        if (gl)
            canvas_->makeCurrent();
        renderer->invalidateCanvas(layer_);
        renderer->invalidateAll();
        if (gl)
            canvas_->doneCurrent();
    }
    canvas_->update();
}

void FillLayerDialog::accept() {
    // A change still waiting on the timer is applied here at once.
    previewTimer_->stop();
    applyWorking();
    QDialog::accept();
}

void FillLayerDialog::reject() {
    previewTimer_->stop();
    // Working equals initial again, so the caller's comparison finds no change.
    working_ = initial_;
    applyWorking();
    QDialog::reject();
}

} // namespace vesk
