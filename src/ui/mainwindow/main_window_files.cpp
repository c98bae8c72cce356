// Opening, saving and reverting files from the main window. Native documents are written in
// the background through the save queue; everything here runs on the GUI thread.
#include "ui/mainwindow/main_window.h"

#include "canvas/canvas_widget.h"
#include "document/document.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "filters/layer_filter_stacks.h"
#include "io/document_io.h"
#include "io/document_paths.h"
#include "io/image_import.h"
#include "io/psd_reader.h"
#include "io/psd_unshown_content.h"
#include "io/psd_writer.h"
#include "io/wip_filter_stacks.h"
#include "settings/app_settings.h"
#include "timelapse/timelapse_recorder.h"
#include "ui/dialogs/psd_inspector_dialog.h"
#include "ui/mainwindow/open_file_lookup.h"

#include <QDebug>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QStandardPaths>

#include <new>

namespace vesk {

namespace {

const QString kLastDirKey = QStringLiteral("ui/lastDir");

QString openFilter() {
    return QStringLiteral(
        "All Supported (*.wip *.psd *.psb *.png *.jpg *.jpeg *.bmp *.gif);;Vesk Paint Files "
        "(*.wip);;PSD documents (*.psd *.psb);;Images (*.png *.jpg *.jpeg *.bmp *.gif);;All "
        "Files (*)");
}

// A PSD file's colour as a painter names it: "16-bit RGB", "8-bit CMYK", "a 1-bit bitmap".
QString psdColourKind(const PsdReadReport& report) {
    switch (report.colourMode) {
    case 0:
        return QStringLiteral("a %1-bit bitmap").arg(report.depth);
    case 1:
        return QStringLiteral("%1-bit greyscale").arg(report.depth);
    case 2:
        return QStringLiteral("%1-bit indexed colour").arg(report.depth);
    case 3:
        return QStringLiteral("%1-bit RGB").arg(report.depth);
    case 4:
        return QStringLiteral("%1-bit CMYK").arg(report.depth);
    case 7:
        return QStringLiteral("%1-bit multichannel").arg(report.depth);
    case 8:
        return QStringLiteral("%1-bit duotone").arg(report.depth);
    case 9:
        return QStringLiteral("%1-bit Lab colour").arg(report.depth);
    default:
        return QStringLiteral("%1-bit, in colour mode %2").arg(report.depth).arg(report.colourMode);
    }
}

// What the PSD reader found, in a painter's words; empty when it gave no reason.
QString psdRefusalReason(const PsdReadReport& report) {
    using Refusal = PsdReadReport::Refusal;
    const QString kind = report.version == 2 ? QStringLiteral("PSB") : QStringLiteral("PSD");
    switch (report.refusal) {
    case Refusal::Depth:
    case Refusal::ColourMode:
        return QStringLiteral("Only 8-bit RGB PSD and PSB files can be opened. This %1 file is %2.")
            .arg(kind, psdColourKind(report));
    case Refusal::CanvasSize:
        return QStringLiteral("Its canvas is %1 x %2 pixels: a PSD file holds 1 to 30,000 pixels a side, a "
                              "PSB file 1 to 300,000.")
            .arg(report.width)
            .arg(report.height);
    case Refusal::NotPsd:
        return QStringLiteral("It is not a PSD or PSB document: its first bytes are not those of one.");
    case Refusal::Damaged:
        return QStringLiteral(
            "The file is damaged: it ends, or breaks off, before the picture it describes.");
    case Refusal::OutOfMemory:
        return QStringLiteral("It describes a picture larger than this computer's memory can hold.");
    case Refusal::CannotRead:
        return QStringLiteral("The file could not be read.");
    case Refusal::None:
        break;
    }
    return QString();
}

// Why a file did not open, for the log and the message's details. The readers other than the
// PSD reader report only success, so for them this looks at what can be told from outside.
QString openFailureReason(const QString& path, const PsdReadReport* psd) {
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("The file does not exist.");
    if (info.isDir())
        return QStringLiteral("This is a folder, not a file.");
    if (!info.isReadable())
        return QStringLiteral("The file cannot be read (no permission).");
    if (isPsdPath(path)) {
        const QString reason = psd ? psdRefusalReason(*psd) : QString();
        return reason.isEmpty() ? QStringLiteral("It is not a PSD or PSB document this program can read.")
                                : reason;
    }
    if (isWipPath(path))
        return QStringLiteral("It is not a painting this program can read: it is damaged, or too "
                              "large for this computer's memory.");
    return QStringLiteral("No image reader could decode it, or the picture is too large to open.");
}

std::string utf8(const QString& path) {
    return path.toUtf8().toStdString();
}

// An open painting pages its tiles like a native one.
std::shared_ptr<Document> readPsd(const QString& path, PsdReadReport* report) {
    std::shared_ptr<Document> doc = PsdReader::read(utf8(path), report);
    if (doc)
        doc->layers->setTilePaging(true);
    return doc;
}

// Written whole and durably: a failed save leaves the previous file as it was.
bool writePsd(Document& doc, const QString& path) {
    return PsdWriter::saveByExtension(doc, utf8(path));
}

} // namespace

// --- Dialogs

void MainWindow::setMessageHook(MessageHook hook) {
    messageHook_ = std::move(hook);
}

QMessageBox::StandardButton MainWindow::showMessageBox(QMessageBox::Icon icon, const QString& title,
                                                       const QString& text,
                                                       QMessageBox::StandardButtons buttons,
                                                       QMessageBox::StandardButton defaultButton,
                                                       const QString& detail) {
    lastMessageDetail_ = detail;
    if (messageHook_)
        return messageHook_(icon, title, text, buttons, defaultButton);
    QMessageBox box(icon, title, text, buttons, this);
    if (!detail.isEmpty())
        box.setDetailedText(detail);
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    return QMessageBox::StandardButton(box.exec());
}

void MainWindow::setFileDialogHook(FileDialogHook hook) {
    fileDialogHook_ = std::move(hook);
}

QString MainWindow::askForFile(FileDialog kind, const QString& caption, const QString& start,
                               const QString& filter) {
    if (fileDialogHook_)
        return fileDialogHook_(kind, caption, start, filter);
    return kind == FileDialog::Open ? QFileDialog::getOpenFileName(this, caption, start, filter)
                                    : QFileDialog::getSaveFileName(this, caption, start, filter);
}

// --- Folders and paths

QString MainWindow::lastDirectory() const {
    const AppSettings& settings = AppSettings::instance();
    const QString preferred = settings.defaultDocumentDirectory();
    if (!preferred.isEmpty() && QDir(preferred).exists())
        return preferred;
    const QString last = settings.settings.value(kLastDirKey).toString();
    if (!last.isEmpty() && QDir(last).exists())
        return last;
    // A fresh home may have no Pictures folder: a dialog started there would open in the
    // process's working folder instead.
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty() && QDir(pictures).exists())
        return pictures;
    return QDir::homePath();
}

void MainWindow::rememberDirectory(const QString& filePath) {
    if (filePath.isEmpty())
        return;
    const QString folder = QFileInfo(filePath).absolutePath();
    if (!folder.isEmpty())
        AppSettings::instance().settings.setValue(kLastDirKey, folder);
}

QString MainWindow::defaultSavePath() const {
    QString name;
    QString folder;
    if (current_) {
        const QString path = QString::fromUtf8(current_->filePath);
        if (!path.isEmpty()) {
            const QFileInfo info(path);
            name = info.completeBaseName();
            folder = info.absolutePath();
        } else if (!current_->textureUuid.isEmpty()) {
            name = QString::fromUtf8(current_->textureName);
        } else {
            name = documents_.titleFor(current_.get());
        }
    }
    if (folder.isEmpty())
        folder = lastDirectory();
    if (name.isEmpty())
        return folder;
    if (folder.isEmpty())
        return name;
    return QDir(folder).filePath(name);
}

// --- View slots

void MainWindow::storeViewState() {
    if (!current_ || !canvas_)
        return;
    for (int i = 0; i < Document::kViewBookmarks; ++i)
        current_->viewBookmarks[size_t(i)] = canvas_->viewSlot(i);
}

void MainWindow::loadViewState() {
    if (!current_ || !canvas_)
        return;
    for (int i = 0; i < Document::kViewBookmarks; ++i)
        canvas_->setViewSlot(i, current_->viewBookmarks[size_t(i)]);
}

// --- Opening

void MainWindow::onOpen() {
    const QString path = askForFile(FileDialog::Open, QStringLiteral("Open"), lastDirectory(), openFilter());
    if (path.isEmpty())
        return;
    rememberDirectory(path);
    openFile(path);
}

std::shared_ptr<Document> MainWindow::readLayeredFile(const QString& path, PsdReadReport* psdReport) {
    WipReadResult result;
    try {
        // The layers are read away from the window, which keeps drawing the loading state: a
        // small file can describe a painting that takes long to set up.
        if (isPsdPath(path)) {
            std::shared_ptr<Document> doc;
            readWhileShowingProgress([&doc, &path, psdReport] { doc = readPsd(path, psdReport); });
            return doc;
        }
        const std::string file = utf8(path);
        readWhileShowingProgress([&result, &file] { result = DocumentIO::readWip(file); });
        result = DocumentIO::finishWipOpen(std::move(result));
        return rebuildLayerFilterStacks(result, filterStacks_.get());
    } catch (const std::bad_alloc&) {
        // A file within every limit can still describe more than this machine holds: a
        // failed read like any other. The half-built document goes, and so do the filter
        // stacks already made for its layers.
        if (filterStacks_)
            for (const StoredLayerFilter& record : result.filters)
                filterStacks_->erase(record.layer.get());
        return nullptr;
    }
}

bool MainWindow::showOpenFile(const QString& path) {
    const int index = openfiles::indexOfOpenFile(documents_, path);
    if (index < 0)
        return false;
    if (documents_.at(index) != current_ || galleryOverDocuments_)
        refreshForCurrentDocument(index);
    return true;
}

bool MainWindow::openFile(const QString& path, WipReadResult* preloaded, bool showOpening) {
    if (path.isEmpty())
        return false;
    if (showOpenFile(path))
        return true;
    std::shared_ptr<Document> doc;
    QString title;
    PsdReadReport psd;
    const OpeningShow opening = showOpening ? beginOpening(path) : OpeningShow{};
    if (preloaded && preloaded->document && isWipPath(path)) {
        doc = rebuildLayerFilterStacks(*preloaded, filterStacks_.get());
    } else if (isPsdPath(path) || isWipPath(path)) {
        doc = readLayeredFile(path, &psd);
    } else {
        try {
            if ((doc = documentFromImage(readImageWhileShowingProgress(path)))) {
                // An imported picture has no file of its own: it is unsaved from the start,
                // and its first save asks where to put the painting.
                title = QFileInfo(path).fileName();
                doc->modified = true;
            }
        } catch (const std::bad_alloc&) {
            doc.reset(); // a picture larger than this machine holds: a failed open
        }
    }
    if (showOpening)
        endOpening(opening);
    // The screen keeps the last loading frame until the painting's first frame replaces it;
    // none of it may come back in a later frame.
    if (canvas_)
        canvas_->discardPixmapCache();
    if (!doc) {
        const QString reason = openFailureReason(path, isPsdPath(path) ? &psd : nullptr);
        qWarning().noquote() << "[Open] Could not open" << path << "-" << reason;
        // A PSD refusal that knows its reason says it in the box itself, with the file's name.
        const QString psdReason = isPsdPath(path) ? psdRefusalReason(psd) : QString();
        showMessageBox(
            QMessageBox::Warning, QStringLiteral("Open Failed"),
            psdReason.isEmpty()
                ? QStringLiteral("Could not open the file. It may be corrupted or in an unsupported format.")
                : QStringLiteral("Could not open \"%1\". %2").arg(QFileInfo(path).fileName(), psdReason),
            QMessageBox::Ok, QMessageBox::NoButton,
            QStringLiteral("%1\n\n%2").arg(QDir::toNativeSeparators(path), reason));
        return false;
    }
    if (psd.layersDamaged) {
        // What could be read opens untitled and unsaved: a Save must never put the damaged
        // copy in place of the file, which may still be whole for another program.
        doc->filePath.clear();
        doc->modified = true;
        const QString name = QFileInfo(path).fileName();
        const QString read =
            psd.layersRead == 0
                ? QStringLiteral("none of its %1 layers could be read, only the flattened picture it "
                                 "keeps beside them")
                      .arg(psd.layersInFile)
                : QStringLiteral("%1 of its %2 layers could be read")
                      .arg(psd.layersRead)
                      .arg(psd.layersInFile);
        qWarning().noquote() << "[Open] Damaged PSD" << path << "-" << read;
        addDocument(doc, QString(), true);
        showMessageBox(QMessageBox::Warning, QStringLiteral("Damaged File"),
                       QStringLiteral("\"%1\" is damaged: its layer data ends early, and %2. What was read "
                                      "opens as an untitled painting, so saving it cannot replace the file.")
                           .arg(name, read),
                       QMessageBox::Ok, QMessageBox::NoButton, QDir::toNativeSeparators(path));
        return true;
    }
    if (title.isEmpty())
        title = documents_.titleFor(doc.get());
    addDocument(doc, title, true);
    addRecentFile(path);
    if (isPsdPath(path))
        notePsdContent(doc, path, psd);
    return true;
}

void MainWindow::notePsdContent(const std::shared_ptr<Document>& document, const QString& path,
                                const PsdReadReport& report) {
    std::erase_if(psdNotes_, [&](const PsdFileNote& note) {
        const std::shared_ptr<Document> held = note.document.lock();
        return !held || held == document;
    });
    psdNotes_.push_back(PsdFileNote{document, path, report.unshown, false});
    if (report.unshown != 0)
        showStatus(psdUnshownNotice(QFileInfo(path).fileName(), report.unshown), 10000, QString());
}

bool MainWindow::confirmPsdOverwrite(const std::shared_ptr<Document>& document, const QString& path) {
    PsdFileNote* note = nullptr;
    for (PsdFileNote& n : psdNotes_)
        if (n.document.lock() == document && n.path == path)
            note = &n;
    if (!note || note->asked)
        return true;
    // The writer leaves adjustment layers out as well.
    uint32_t lost = note->unshown;
    for (int32_t i = 0; i < document->layers->count(); ++i)
        if (document->layers->layerAt(i)->isAdjustmentLayer())
            lost |= PsdAdjustmentLayers;
    if (lost == 0)
        return true;
    if (showMessageBox(QMessageBox::Question, QStringLiteral("Save Over PSD"),
                       psdOverwriteQuestion(QFileInfo(path).fileName(), lost),
                       QMessageBox::Save | QMessageBox::Cancel, QMessageBox::Cancel) != QMessageBox::Save)
        return false;
    note->asked = true;
    return true;
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    const QMimeData* data = event->mimeData();
    if (!data || !data->hasUrls())
        return;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile() && isOpenableDocumentPath(url.toLocalFile())) {
            event->acceptProposedAction();
            return;
        }
}

void MainWindow::dropEvent(QDropEvent* event) {
    const QMimeData* data = event->mimeData();
    if (!data || !data->hasUrls())
        return;
    int opened = 0;
    int notOpened = 0;
    for (const QUrl& url : data->urls()) {
        const QString path = url.isLocalFile() ? url.toLocalFile() : QString();
        if (!path.isEmpty() && !isOpenableDocumentPath(path))
            qWarning().noquote() << "[Open] Dropped file skipped, no reader knows it:" << path;
        else if (path.isEmpty())
            qWarning().noquote() << "[Open] Dropped item skipped, not a local file:" << url.toString();
        if (!path.isEmpty() && isOpenableDocumentPath(path) && openFile(path))
            ++opened;
        else
            ++notOpened;
    }
    if (opened > 0)
        event->acceptProposedAction();
    else if (notOpened > 0)
        showStatus(QStringLiteral("Nothing opened - drop a .wip, .psd or image file"), 4000);
}

// --- Saving

const WipFilterProvider* MainWindow::filterProviderFor(const Document& document) {
    // The stacks are keyed by layer and hold every open document's layers, so they serve any
    // document: a background copy of a painting that is not current keeps its filters too.
    Q_UNUSED(document);
    return filterStacks_ ? &filterProvider_ : nullptr;
}

void MainWindow::enqueueSave(std::shared_ptr<Document> document, const QString& path,
                             std::function<void()> onSnapshot, std::function<void(bool)> onDone) {
    saveQueue_->enqueueSave(std::move(document), path, std::move(onSnapshot), std::move(onDone));
}

void MainWindow::waitForAllSaveJobs() {
    if (saveQueue_)
        saveQueue_->waitForAllSaveJobs();
}

void MainWindow::countSaveStart(Document& document) {
    ++document.stats.saves;
    document.foldUnsavedStats();
}

// The document counts as saved from the moment its state is captured; an edit made while
// the file is written marks it modified again, and nothing later clears that.
void MainWindow::markSaved(Document& document, const QString& path) {
    document.modified = false;
    const int index = documents_.indexOf(&document);
    if (index >= 0)
        documents_.titles[&document] = QFileInfo(path).fileName();
    updateWindowTitle();
    updateTabText(index);
    if (index >= 0)
        setBackupPending(documents_.docs[size_t(index)], true);
    document.unsavedStrokes = 0;
    document.unsavedTimer.restart();
}

void MainWindow::queueWipSave(const std::shared_ptr<Document>& document, const QString& path,
                              bool rememberFolder) {
    if (canvas_)
        canvas_->finishLassoPaintCommit(); // the file holds the last lasso paint shape
    // The callbacks hold the document: the queue lets go of it before it reports.
    auto onSnapshot = [this, document, path] { markSaved(*document, path); };
    auto onDone = [this, document, path, rememberFolder](bool ok) {
        if (ok) {
            // A folder the write failed in would be where the next file dialog opens.
            if (rememberFolder)
                rememberDirectory(path);
            addRecentFile(path);
            discardRecoveryCopy(*document);
            StatsStore::instance().countSave();
            return;
        }
        document->modified = true;
        if (document->stats.saves > 0)
            --document->stats.saves;
        updateWindowTitle();
        updateTabText(documents_.indexOf(document.get()));
        showMessageBox(QMessageBox::Warning, QStringLiteral("Save Failed"),
                       QStringLiteral("Could not save the file."));
    };
    enqueueSave(document, path, std::move(onSnapshot), std::move(onDone));
}

// Every open edit is committed before a save, so the file holds what the painter sees (a
// transform or liquify would otherwise write its layer with the hole it lifted); texture
// documents go back to the texture library.
void MainWindow::onSave() {
    if (!current_)
        return;
    settleOpenEdits();
    const std::shared_ptr<Document> doc = current_;
    if (!doc->textureUuid.isEmpty()) {
        saveTextureDocument();
        return;
    }
    if (doc->filePath.isEmpty()) {
        onSaveAs();
        return;
    }
    storeViewState();
    waitForAllSaveJobs();
    const QString path = QString::fromUtf8(doc->filePath);
    if (isPsdPath(path) && !confirmPsdOverwrite(doc, path))
        return;
    countSaveStart(*doc);
    if (!isPsdPath(path)) {
        queueWipSave(doc, path);
        return;
    }
    if (!writePsd(*doc, path)) {
        if (doc->stats.saves > 0)
            --doc->stats.saves;
        showMessageBox(
            QMessageBox::Warning, QStringLiteral("Save Failed"),
            QStringLiteral("Could not save the PSD.\n\nOnly 8-bit RGB documents can be written as psd - "
                           "use Save As to keep it as a .wip instead."));
        return;
    }
    markSaved(*doc, path);
    addRecentFile(path);
    discardRecoveryCopy(*doc);
    StatsStore::instance().countSave();
}

void MainWindow::onSaveAs() {
    if (!current_)
        return;
    settleOpenEdits();
    const std::shared_ptr<Document> doc = current_;
    const bool texture = !doc->textureUuid.isEmpty();
    if (texture &&
        showMessageBox(
            QMessageBox::Question, QStringLiteral("Save As .wip"),
            QStringLiteral("Save a layered .wip copy of \"%1\"?\n\nThis document will stop being a "
                           "texture - Save will write to the .wip from then on, not back to the "
                           "texture library. Save as texture first if you want the library copy "
                           "updated too, or later you can use select>define as texture")
                .arg(QString::fromUtf8(doc->textureName)),
            QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel) != QMessageBox::Yes)
        return;
    QString path = askForFile(FileDialog::Save, QStringLiteral("Save As"), defaultSavePath(),
                              QStringLiteral("Vesk Paint Files (*.wip)"));
    if (path.isEmpty())
        return;
    if (!isWipPath(path))
        path += QStringLiteral(".wip");
    doc->filePath = path.toUtf8();
    if (recorder_ && doc == current_)
        recorder_->renameSession(QFileInfo(path).fileName());
    if (texture) {
        doc->resetSaveTarget();
        refreshFileMenu();
    }
    storeViewState();
    waitForAllSaveJobs();
    countSaveStart(*doc);
    queueWipSave(doc, path, true);
}

// --- Reverting

void MainWindow::forgetFilterStacksOf(const Document& document) {
    if (!filterStacks_ || !document.layers)
        return;
    for (int32_t i = 0; i < document.layers->count(); ++i)
        filterStacks_->erase(document.layers->layerAt(i).get());
}

void MainWindow::onRevert() {
    if (!current_)
        return;
    if (refuseWhileStroking(QStringLiteral("Can't revert")))
        return;
    const std::shared_ptr<Document> old = current_;
    const QString title = QStringLiteral("Revert");
    if (!old->textureUuid.isEmpty()) {
        showMessageBox(
            QMessageBox::Information, title,
            QStringLiteral("\"%1\" is a texture from the library, not a file on disk - there's nothing "
                           "to revert to.\n\nClose it without saving to go back to the stored texture.")
                .arg(QString::fromUtf8(old->textureName)));
        return;
    }
    if (old->filePath.isEmpty()) {
        showMessageBox(QMessageBox::Information, title,
                       QStringLiteral("This document hasn't been saved yet - there's nothing to revert to."));
        return;
    }
    if (showMessageBox(
            QMessageBox::Question, title,
            QStringLiteral("Revert to the last saved version?\n\nAll unsaved changes will be lost."),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    waitForAllSaveJobs();

    const QString path = QString::fromUtf8(old->filePath);
    PsdReadReport psd;
    const std::shared_ptr<Document> fresh = readLayeredFile(path, &psd);
    // A file damaged since it was opened would revert to part of the painting.
    if (!fresh || psd.layersDamaged) {
        showMessageBox(QMessageBox::Warning, QStringLiteral("Revert Failed"),
                       QStringLiteral("Could not reload the file. It may have been moved or corrupted."));
        return;
    }
    const int index = documents_.indexOf(old.get());
    if (index < 0)
        return;
    forgetFilterStacksOf(*old);
    canvasViews_.erase(old.get());
    viewStates_.erase(old.get());
    documents_.docs[size_t(index)] = fresh;
    documents_.titles.erase(old.get());
    documents_.titles[fresh.get()] = QFileInfo(path).fileName();
    // The file keeps one painting: the fresh copy takes over the old one's book page and its
    // timelapse session, which would otherwise gain a second, stale claimant.
    if (const SketchbookPageContext* page = sketchbookPageContext(old.get()))
        setSketchbookPageContext(fresh, *page);
    if (recorder_)
        recorder_->replaceDocument(old.get(), fresh.get());
    current_.reset();
    refreshForCurrentDocument(index);
    if (isPsdPath(path))
        notePsdContent(fresh, path, psd);
}

// --- Inspecting

void MainWindow::onPsdInspector() {
    if (!current_)
        return;
    const QString path = QString::fromUtf8(current_->filePath);
    if (!isPsdPath(path))
        return;
    auto* dialog = new PsdInspectorDialog(path, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
}

} // namespace vesk
