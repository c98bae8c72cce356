#include "ui/mainwindow/main_window.h"

#include "timelapse/timelapse_recorder.h"

#include "brush/brush_engine.h"
#include "canvas/canvas_widget.h"
#include "core/path_key.h"
#include "document/document.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/tiles/tile.h"
#include "document/tiles/tiled_canvas.h"
#include "gallery/page_file_name.h"
#include "gallery/sketchbook_store.h"
#include "io/document_io.h"
#include "settings/app_settings.h"
#include "ui/commands/about_dialog.h"
#include "ui/commands/new_canvas_dialog.h"
#include "ui/commands/new_canvas_form.h"
#include "ui/gallery/gallery_view.h"
#include "ui/gallery/start_screen.h"

#include <QDir>
#include <QFileInfo>
#include <QStackedWidget>
#include <QStandardPaths>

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
    // Read before the new document takes the stack's front. Only the start screen's own form
    // makes pages: File > New while the start screen shows makes an ordinary painting.
    const bool fromStartScreen = centralStack_ && startScreen_ && startScreen_->isBuilt() &&
                                 centralStack_->currentWidget() == startScreen_ &&
                                 form == startScreen_->form();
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
    if (fromStartScreen)
        newSketchbookPage(form);
}

void MainWindow::newSketchbookPage(NewCanvasForm* form) {
    if (!current_ || !startScreen_ || !startScreen_->gallery())
        return;
    GalleryView* gallery = startScreen_->gallery();
    const QString bookId = gallery->openBookId();
    const Sketchbook* book = bookId.isEmpty() ? nullptr : gallery->store().find(bookId);
    if (!book)
        return;
    const QString bookName = book->name;
    const QString lastPage = book->items.isEmpty() ? QString() : book->items.last();

    QString folder = lastPage.isEmpty() ? lastDirectory() : QFileInfo(lastPage).absolutePath();
    if (folder.isEmpty() || !QDir(folder).exists()) {
        folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        if (folder.isEmpty() || !QDir(folder).exists())
            folder = QDir::homePath();
    }
    QString name = pageBaseName(form ? form->documentName() : QString());
    if (name.isEmpty())
        name = autoDocumentName();
    // Empty when every name up to "_999" is taken: then nothing is written, so no page of the
    // folder is ever overwritten.
    const QString path = freePagePath(folder, name);

    const std::shared_ptr<Document> doc = current_;
    // At once and on this thread: the page must exist before the book can list it.
    if (path.isEmpty() || !DocumentIO::saveWip(*doc, path.toUtf8().toStdString(), filterProviderFor(*doc))) {
        showStatus(QStringLiteral("Made the painting, but couldn't write it into the sketchbook!"), 5000,
                   QString());
        return;
    }
    doc->filePath = path.toUtf8();
    doc->modified = false;
    const QString fileName = QFileInfo(path).fileName();
    documents_.titles[doc.get()] = fileName;
    if (recorder_)
        recorder_->renameSession(fileName);
    addRecentFile(path);
    rememberDirectory(path);

    // Added, placed right after the former last page while the book still has it, and the
    // gallery refilled.
    if (!startScreen_->addPageToBook(bookId, path, lastPage)) {
        showStatus(QStringLiteral("Made the painting, but couldn't add it to this sketchbook!"), 5000,
                   QString());
        // Saved all the same: the tab shows the file's name like the title does.
        updateTabText(documents_.indexOf(doc.get()));
        updateWindowTitle();
        return;
    }
    SketchbookPageContext context;
    context.bookId = bookId;
    context.bookName = bookName;
    if (const Sketchbook* grown = startScreen_->gallery()->store().find(bookId))
        context.pages = grown->items;
    const QString page = SketchbookStore::normalisePath(path);
    context.index = 0;
    for (int i = 0; i < context.pages.size(); ++i)
        if (samePath(context.pages[i], page)) {
            context.index = i;
            break;
        }
    setSketchbookPageContext(doc, context);
    addRecentSketchbookPage(bookId, path);
    updateTabText(documents_.indexOf(doc.get()));
    refreshTabDecorations();
    updateWindowTitle();
    showStatus(QStringLiteral("New page in %1").arg(bookName), 3000, QString());
}

} // namespace vesk
