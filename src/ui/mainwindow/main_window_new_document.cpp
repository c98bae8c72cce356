#include "ui/mainwindow/main_window.h"

#include "timelapse/timelapse_recorder.h"

#include "app/settings/app_settings.h"
#include "brush/brush_engine.h"
#include "canvas/canvas_widget.h"
#include "document/document.h"
#include "document/layer.h"
#include "document/layer_stack.h"
#include "document/tile.h"
#include "document/tiled_canvas.h"
#include "ui/commands/about_dialog.h"
#include "ui/commands/new_canvas_dialog.h"
#include "ui/commands/new_canvas_form.h"

#include <QStackedWidget>

namespace vesk {

void MainWindow::onNewDocument() {
    NewCanvasDialog dialog(this);
    const bool accepted =
        newCanvasPrompt_ ? newCanvasPrompt_(*dialog.form()) : dialog.exec() == QDialog::Accepted;
    if (accepted)
        createDocument(dialog.form());
}

void MainWindow::onAbout() {
    AboutDialog dialog(this);
    dialog.exec();
}

void MainWindow::createDocument(NewCanvasForm* form) {
    if (!form)
        return;
    const CanvasShape shape = form->shapeIndex() == 1 ? CanvasShape::Round : CanvasShape::Rectangle;
    auto doc =
        std::make_shared<Document>(form->canvasWidth(), form->canvasHeight(),
                                   AppSettings::instance().tileSize(), uint8_t(TileFormat::Rgba8), shape);
    // The painting being left keeps the camera slots set since the last switch: once the new
    // document is current the tab switch no longer sees the old one.
    if (current_ && canvas_ && documents_.indexOf(current_.get()) >= 0) {
        viewStates_[current_.get()] = canvas_->viewState();
        storeViewState();
    }
    current_ = doc;
    const QColor bg = form->backgroundColour();
    doc->backgroundColour = Colour{float(bg.redF()), float(bg.greenF()), float(bg.blueF()), 1.0f};
    doc->modified = false;
    const QString title = form->documentName();
    documents_.titles[doc.get()] = title;

    const LimitedMode limits = form->limitedMode();
    doc->setLimitedMode(limits);
    timeUpNoticeShown_ = false;
    challengeExportDone_ = false;
    if (limits.limitColours && !limits.palette.empty()) {
        const Colour fg = limits.palette[0];
        const Colour second = limits.palette.size() > 1 ? limits.palette[1] : Colour{1.0f, 1.0f, 1.0f, 1.0f};
        if (canvas_) {
            canvas_->engine().foregroundColour = fg;
            // The brush paints with its own colour, which follows the foreground only when
            // that is chosen: without this the first strokes stay in the colour before.
            canvas_->engine().colour = fg;
            canvas_->engine().backgroundColour = second;
        }
        if (limits.fillBackground && doc->layers && doc->layers->count() > 0 &&
            doc->layers->layers[0]->pixels)
            doc->layers->layers[0]->pixels->fill(second, false);
    }
    recordNextDocument_ = form->recordTimelapse();
    // The recorder takes the choice for the document that becomes current next: this one.
    if (recorder_)
        recorder_->setNextDocumentChoice(recordNextDocument_);
    addDocument(doc, documents_.titleFor(doc.get()), true);
}

} // namespace vesk
