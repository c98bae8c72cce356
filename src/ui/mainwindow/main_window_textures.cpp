// A texture of the library painted as a document: opened with wrap around on, written back
// over its texture by Save, filed as a further texture by "Save as New Texture", and the other
// way round, a texture captured from the selected pixels.
#include "ui/mainwindow/main_window.h"

#include "brush/texture_image_ops.h"
#include "brush/texture_library.h"
#include "canvas/canvas_widget.h"
#include "document/document.h"
#include "io/image_import.h"
#include "ui/panels/textures_panel.h"

#include <QDockWidget>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>

namespace vesk {

namespace {

// Shared by opening and by "Save as New Texture", so a tab reads the same either way: "Bark"
// becomes "Bark (texture)".
QString textureTitle(const QString& name) {
    return name + QStringLiteral(" (texture)");
}

} // namespace

void MainWindow::openTextureAsDocument(const QImage& image, const QString& uuid, const QString& name,
                                       bool colour) {
    // An empty uuid is how the other methods here recognise an ordinary painting, so a document
    // opened without one could never be saved back to its texture.
    if (image.isNull() || uuid.isEmpty())
        return;
    const QByteArray id = uuid.toUtf8();
    // One texture has at most one document opened from here: a second request for the same uuid
    // only switches to the existing tab. Two documents on one texture would overwrite each other's
    // saves. The match is on the uuid, so textures that share a name still open separately.
    for (int i = 0; i < documents_.count(); ++i) {
        if (documents_.docs[size_t(i)]->textureUuid == id) {
            refreshForCurrentDocument(i);
            showStatus(QStringLiteral("\"%1\" is already open").arg(name), 3000, QString());
            return;
        }
    }
    std::shared_ptr<Document> doc = documentFromImage(image);
    if (!doc)
        return;
    // The texture's identity and settings are filled in before addDocument hands the document to
    // the window, so whatever is refreshed from it there already finds a texture and not a plain
    // painting.
    doc->backgroundColour = Colour{0.0f, 0.0f, 0.0f, 0.0f};
    doc->wrapAround = true;
    doc->textureUuid = id;
    doc->textureName = name.toUtf8();
    doc->textureColour = colour;
    doc->modified = false;
    const QString title = textureTitle(name);
    documents_.titles[doc.get()] = title;
    addDocument(doc, title, true);
    showStatus(
        QStringLiteral("Painting texture \"%1\" - wrap around is on, and Save writes it back to the library")
            .arg(name),
        6000, QString());
}

// True means one thing: the library has taken the flattened document. Every other outcome gives
// false, whether the document is no texture, the write failed, or the user was sent on to Save As.
// The layers themselves are not stored by this path, only the single image made from them.
bool MainWindow::saveTextureDocument() {
    TexturesPanel* panel = panels_.texturesPanel;
    if (!current_ || current_->textureUuid.isEmpty() || !panel)
        return false;
    // A reference of its own keeps this document alive and the steps below on the same one, even
    // if current_ changes while a message box is up.
    const std::shared_ptr<Document> doc = current_;
    const QString id = QString::fromUtf8(doc->textureUuid);
    const QString name = QString::fromUtf8(doc->textureName);
    const bool keepColour = doc->textureColour;
    // Looked up by uuid before any flattening; a negative index means the entry is gone and there
    // is nothing to write over.
    if (panel->library().indexOf(doc->textureUuid.toStdString()) < 0) {
        const QMessageBox::StandardButton answer = showMessageBox(
            QMessageBox::Question, QStringLiteral("Texture Gone"),
            QStringLiteral(
                "\"%1\" is no longer in the texture library - it was deleted while this document was "
                "open.\n\nSave it as a .wip file instead?")
                .arg(name),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
        if (answer == QMessageBox::Yes) {
            // The save target is reset before the actions are refreshed, since their texts are
            // worked out from the document's state, and both come before Save As opens.
            doc->resetSaveTarget();
            updateTextureSaveActions();
            onSaveAs();
        }
        return false;
    }
    const QImage image = flattenForTexture(*doc);
    if (image.isNull()) {
        showMessageBox(QMessageBox::Warning, QStringLiteral("Save Texture"),
                       QStringLiteral("Could not flatten this document into a texture."));
        return false;
    }
    if (!panel->replaceTextureImage(id, image, name, keepColour)) {
        showMessageBox(QMessageBox::Warning, QStringLiteral("Save Texture"),
                       QStringLiteral("Could not write \"%1\" to the texture library.").arg(name));
        return false;
    }
    // Cleared only once the library has accepted the image. The failure paths return earlier, so
    // the document still counts as changed after a failed save.
    doc->modified = false;
    updateWindowTitle();
    showStatus(QStringLiteral("Saved texture \"%1\"").arg(name), 4000, QString());
    return true;
}

void MainWindow::onSaveAsNewTexture() {
    TexturesPanel* panel = panels_.texturesPanel;
    if (!current_ || current_->textureUuid.isEmpty() || !panel)
        return;
    // Open edits are finished before the document is flattened further down, so the new texture is
    // not taken from a half-done edit.
    if (canvas_)
        canvas_->finishActiveEdits();
    const std::shared_ptr<Document> doc = current_;
    const QString old = QString::fromUtf8(doc->textureName);
    // The one variable carries the suggestion in and the user's answer out: "Bark" offers "Bark
    // copy". Cancelling or clearing the name leaves the document tied to its old texture.
    QString name = old + QStringLiteral(" copy");
    if (!askForText(QStringLiteral("Save as New Texture"), QStringLiteral("Name for the new texture:"),
                    name) ||
        name.isEmpty())
        return;
    const QImage image = flattenForTexture(*doc);
    if (image.isNull()) {
        showMessageBox(QMessageBox::Warning, QStringLiteral("Save as New Texture"),
                       QStringLiteral("Could not flatten this document into a texture."));
        return;
    }
    // The new entry's uuid comes back, or an empty string on failure. The document is tied to the
    // new texture only after this check, so a failure leaves the old tie whole.
    const QString id = panel->addTextureFromImage(image, name, doc->textureColour);
    if (id.isEmpty()) {
        showMessageBox(QMessageBox::Warning, QStringLiteral("Save as New Texture"),
                       QStringLiteral("Could not add the texture to the library."));
        return;
    }
    // From here the document belongs to the new texture: after "Bark" is saved as "Bark copy", the
    // next Save writes over "Bark copy" and "Bark" stays as it was.
    doc->textureUuid = id.toUtf8();
    doc->textureName = name.toUtf8();
    doc->modified = false;
    documents_.titles[doc.get()] = textureTitle(name);
    updateTabText(documents_.indexOf(doc.get()));
    updateWindowTitle();
    if (QDockWidget* dock = panels_.texturesDock) {
        dock->show();
        // Showing alone would leave a dock that is tabbed with others behind them; raising brings
        // it to the front.
        dock->raise();
    }
    showStatus(QStringLiteral("Saved as new texture \"%1\" - \"%2\" is untouched").arg(name, old), 5000,
               QString());
}

void MainWindow::updateTextureSaveActions() {
    // The uuid alone decides all three actions, so this has to run again whenever the current
    // document changes or gains or loses its uuid.
    const bool texture = current_ && !current_->textureUuid.isEmpty();
    if (actions_.saveAsNewTexture)
        actions_.saveAsNewTexture->setVisible(texture);
    if (actions_.save) {
        actions_.save->setText(texture ? QStringLiteral("&Save Current Texture") : QStringLiteral("&Save"));
        // With an empty tooltip Qt falls back to the action's own text, which is what an ordinary
        // painting gets.
        actions_.save->setToolTip(texture
                                      ? QStringLiteral("Write this document back over the texture it came "
                                                       "from.  Brushes using it will magically be updated")
                                      : QString());
    }
    if (actions_.saveAs) {
        actions_.saveAs->setText(texture ? QStringLiteral("Save As .&wip...")
                                         : QStringLiteral("Save &As..."));
        actions_.saveAs->setToolTip(
            texture ? QStringLiteral("Save a layered .wip copy. The document stops being "
                                     "a texture - Save writes back to the texture library "
                                     "until you do this")
                    : QString());
    }
}

void MainWindow::onCaptureTextureFromSelection(bool merged) {
    TexturesPanel* panel = panels_.texturesPanel;
    if (!current_ || !panel || refuseWhileStroking(QStringLiteral("Can't capture a texture")))
        return;
    // Comes after the stroke check, so a refused capture leaves open edits alone, and before the
    // pixels are read, so they include the finished edits.
    if (canvas_)
        canvas_->finishActiveEdits();
    // Only a capture of the active layer needs that layer to have pixels; a merged one skips this
    // test.
    if (!merged && !current_->editTargetCanvas()) {
        showStatus(QStringLiteral("Nothing to capture - the active layer has no pixels!"), 3000, QString());
        return;
    }
    QImage image = selectedPixelsImage(merged);
    if (image.isNull() || image.width() < 2 || image.height() < 2) {
        showStatus(QStringLiteral("Nothing to capture - select a larger area"), 3000, QString());
        return;
    }
    constexpr int kMaxSide = 2048;
    const int longest = std::max(image.width(), image.height());
    QString suffix;
    // The longer side is brought down to 2048 and the other follows in proportion: 4096 x 1024
    // becomes 2048 x 512, and the message reads "Captured 2048x512 (scaled down from 4096px)". A
    // side of exactly 2048 is left alone.
    if (longest > kMaxSide) {
        image = image.scaled(kMaxSide, kMaxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        suffix = QStringLiteral(" (scaled down from %1px)").arg(longest);
    }
    if (QDockWidget* dock = panels_.texturesDock) {
        dock->show();
        dock->raise();
    }
    showStatus(QStringLiteral("Captured %1x%2%3").arg(image.width()).arg(image.height()).arg(suffix), 4000,
               QString());
    // Named after the painting, without its file's extension; a painting with no name of its
    // own gives the next free "Texture N".
    QString name = documents_.titleFor(current_.get());
    // Only a known file extension is cut, so a dot within a title survives: "forest.wip" gives
    // "forest" and "sky.final.png" gives "sky.final", but "study.v2" stays whole. The suffix is
    // lowercased first because Qt lists its formats in lower case.
    if (const QString suffix = QFileInfo(name).suffix().toLower();
        suffix == QLatin1String("wip") || suffix == QLatin1String("psd") || suffix == QLatin1String("psb") ||
        (!suffix.isEmpty() && QImageReader::supportedImageFormats().contains(suffix.toLatin1())))
        name = QFileInfo(name).completeBaseName();
    if (name.trimmed().isEmpty() || name == QLatin1String("Untitled")) {
        const TextureLibrary& library = panel->library();
        int n = 1;
        // Case is ignored, so with "texture 1" and "Texture 3" in the library the loop stops at
        // "Texture 2". Gaps are filled before the numbers grow.
        const auto taken = [&library](const QString& candidate) {
            return std::any_of(
                library.entries.begin(), library.entries.end(), [&candidate](const auto& entry) {
                    return QString::fromStdString(entry.name).compare(candidate, Qt::CaseInsensitive) == 0;
                });
        };
        while (taken(QStringLiteral("Texture %1").arg(n)))
            ++n;
        name = QStringLiteral("Texture %1").arg(n);
    }
    panel->defineTextureFromSelection(image, name);
}

void MainWindow::connectTextureDocuments() {
    TexturesPanel* panel = panels_.texturesPanel;
    if (!panel)
        return;
    connect(panel, &TexturesPanel::openAsDocumentRequested, this, &MainWindow::openTextureAsDocument);
    connect(panel, &TexturesPanel::captureFromSelectionRequested, this,
            &MainWindow::onCaptureTextureFromSelection);
    connect(panel, &TexturesPanel::textureAssetChanged, this, &MainWindow::dropTextureCopies);
}

// A texture whose pixels were replaced in place: every pane lets its old upload go at once
// rather than when it next paints with it.
void MainWindow::dropTextureCopies(int index) {
    TexturesPanel* panel = panels_.texturesPanel;
    if (!panel || !canvas_ || canvas_->paneCount() == 0 || index < 0)
        return;
    const TextureLibrary& library = panel->library();
    // The index may lie past the end of the list, and an entry may hold no asset; either way there
    // is no upload to look for.
    if (size_t(index) >= library.entries.size() || !library.entries[size_t(index)].asset)
        return;
    // The asset's address is all the renderers are given to find their copy by; its pixels are not
    // read here.
    const void* asset = library.entries[size_t(index)].asset.get();
    // Releasing GL textures needs the canvas's context current. Before GL is initialised there is
    // none to bind, so the panes are still told but without the make and done pair.
    const bool gl = canvas_->isGlInitialised();
    if (gl)
        canvas_->makeCurrent();
    for (int i = 0; i < canvas_->paneCount(); ++i)
        if (PaneRenderer* renderer = canvas_->pane(i).renderer.get())
            renderer->dropTextureAsset(asset);
    if (gl)
        canvas_->doneCurrent();
}

} // namespace vesk
