// The gallery's context menus and its sketchbook and file commands: members of GalleryView.
// Files are never deleted outright and never overwritten: removal goes to the trash, copies
// and renames refuse existing targets, and per-file failures are reported once. Main thread.
#include "ui/gallery/gallery_view.h"

#include "settings/app_settings.h"
#include "core/path_key.h"
#include "gallery/gallery_index.h"
#include "platform/file_reveal.h"
#include "ui/gallery/gallery_model.h"
#include "ui/gallery/shelf_view.h"

#include <QAction>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QInputDialog>
#include <QListView>
#include <QMenu>
#include <QMessageBox>

namespace vesk {

namespace {

// No is the default button, so a stray Enter declines. Anything but an explicit Yes, closing the
// box included, returns false.
bool askYesNo(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void warn(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
    box.exec();
}

// The dot and last suffix of a file name, or nothing.
QString extensionOf(const QFileInfo& info) {
    // QFileInfo gives the suffix without its dot, and an empty one for "README" as well as for
    // "README.", so the dot is added only when something follows it.
    const QString suffix = info.suffix();
    return suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
}

// The name without its last extension ("a.tar" for "a.tar.gz").
QString nameWithoutExtension(const QFileInfo& info) {
    const QString name = info.fileName();
    // Cutting by the length of extensionOf keeps the two halves complementary: joined, they give
    // the full file name again. renameFile and duplicateFiles depend on that when they build new
    // names.
    const QString ext = extensionOf(info);
    return ext.isEmpty() ? name : name.left(name.size() - ext.size());
}

// Paths are compared with samePath, as elsewhere in these commands, and not as plain strings. The
// first match wins; -1 means none.
int indexOfPath(const QStringList& list, const QString& path) {
    for (int i = 0; i < list.size(); ++i)
        if (samePath(list[i], path))
            return i;
    return -1;
}

} // namespace

// A count of 0 leaves the text bare, which is how the page menu marks an action on a single file;
// 3 gives "Open (3)".
QAction* GalleryView::addCounted(QMenu* menu, const QString& text, int count) {
    return menu->addAction(count > 0 ? QStringLiteral("%1 (%2)").arg(text).arg(count) : text);
}

// --- Sketchbook menu

std::unique_ptr<QMenu> GalleryView::makeBookMenu(const QPoint& shelfPosition) {
    // Empty shelf space and the card for creating a sketchbook have no menu; the null result tells
    // bookContextMenu to show nothing.
    const QModelIndex cell = shelf_->indexAt(shelfPosition);
    if (!cell.isValid() || cell.data(SketchbookModel::CreateCardRole).toBool())
        return nullptr;
    // The actions capture the id and not the model index, because an index does not survive a
    // reset of the shelf model.
    const QString id = cell.data(SketchbookModel::BookIdRole).toString();
    const bool shelved = cell.data(SketchbookModel::ShelvedRole).toBool();
    auto menu = std::make_unique<QMenu>(this);
    connect(menu->addAction(QStringLiteral("Open")), &QAction::triggered, this, [this, id] { openBook(id); });
    QAction* rename = menu->addAction(QStringLiteral("Rename..."));
    rename->setShortcut(Qt::Key_F2);
    connect(rename, &QAction::triggered, this, [this, id] { renameSketchbook(id); });
    menu->addSeparator();
    QAction* shelve = menu->addAction(shelved ? QStringLiteral("Unshelve") : QStringLiteral("Shelve"));
    shelve->setToolTip(shelved ? QStringLiteral("Open the Sketchbook up again")
                               : QStringLiteral("Close the Sketchbook"));
    // The new state is the opposite of the one seen when the menu was built, which matches the
    // wording the user clicked. The views are rebuilt only if the store reports success.
    connect(shelve, &QAction::triggered, this, [this, id, shelved] {
        if (store_.setShelved(id, !shelved)) {
            resetShelfModel();
            refreshItems();
        }
    });
    menu->addSeparator();
    QAction* remove = menu->addAction(QStringLiteral("Delete Sketchbook"));
    remove->setShortcut(QKeySequence::Delete);
    connect(remove, &QAction::triggered, this, [this, id] { deleteSketchbook(id); });
    // QMenu shows no tooltips unless told to, so the text set on the shelve action would otherwise
    // stay invisible.
    menu->setToolTipsVisible(true);
    return menu;
}

void GalleryView::bookContextMenu(const QPoint& shelfPosition) {
    // The menu is owned here and exec blocks, so it lives until the user has chosen. indexAt and
    // mapToGlobal both work in the viewport's coordinates, not in those of the view with its
    // frame.
    if (std::unique_ptr<QMenu> menu = makeBookMenu(shelfPosition))
        menu->exec(shelf_->viewport()->mapToGlobal(shelfPosition));
}

// --- Page menu

std::unique_ptr<QMenu> GalleryView::makePageMenu(const QPoint& gridPosition) {
    // Builds a menu with two scopes: some actions always concern the clicked page, the others the
    // whole target list worked out below.
    const QModelIndex cell = pageGrid_->indexAt(gridPosition);
    const QString clicked = cell.isValid() ? cell.data(GalleryModel::PathRole).toString() : QString();
    if (clicked.isEmpty())
        return nullptr;
    // 1.
    const int row = cell.row();
    // The grid's row is a position in the page model, which maps it to a row of the gallery index.
    // A row beyond the mapping becomes -1 and counts as not obscured.
    const int itemRow = row < int(pageModel_->rows().size()) ? pageModel_->rows()[size_t(row)] : -1;
    const bool obscured = itemRow >= 0 && galleryIndex_->isObscured(itemRow);
    // 2.
    const QStringList selected = selectedPaths();
    // The selection counts only if it has several pages and the clicked one is among them. With a,
    // b and c selected, a click on b targets all three with count 3; a click on d targets d alone
    // with count 0.
    const bool counting = selected.size() > 1 && indexOfPath(selected, clicked) >= 0;
    const QStringList targets = counting ? selected : QStringList{clicked};
    const int count = counting ? int(targets.size()) : 0;

    // 3.
    auto menu = std::make_unique<QMenu>(this);
    menu->setToolTipsVisible(true);
    connect(addCounted(menu.get(), QStringLiteral("Open"), count), &QAction::triggered, this,
            [this, counting, clicked] {
                if (counting)
                    openSelected();
                else
                    openPath(clicked);
            });
    connect(menu->addAction(QStringLiteral("Show in File Manager")), &QAction::triggered, this,
            [this, clicked] { revealInExplorer(clicked); });
    menu->addSeparator();
    QAction* obscure =
        menu->addAction(obscured ? QStringLiteral("Reveal Thumbnail") : QStringLiteral("Obscure Thumbnail"));
    obscure->setToolTip(QStringLiteral("Mosaic this thumbnail to hide that NDA stuff while streaming!"));
    // The index is searched again by path when the action fires, since rows may have moved since
    // the menu was built. A file that has left the index is passed over.
    connect(obscure, &QAction::triggered, this, [this, clicked, obscured] {
        const int at = galleryIndex_->indexOf(clicked);
        if (at >= 0)
            galleryIndex_->setObscured(at, !obscured);
    });
    QAction* ignore = menu->addAction(QStringLiteral("Ignore This File"));
    ignore->setToolTip(QStringLiteral("Never list this file in the gallery again"));
    connect(ignore, &QAction::triggered, this, [this, clicked] {
        // 5.
        if (askYesNo(
                this, QStringLiteral("Ignore This File?"),
                QStringLiteral("Stop listing \"%1\" in the gallery?\n\nThe file itself is untouched. You can "
                               "unhide it from Folders... > Ignored files.")
                    .arg(QFileInfo(clicked).fileName())))
            galleryIndex_->setIgnored(clicked);
    });
    menu->addSeparator();
    QAction* rename = menu->addAction(QStringLiteral("Rename..."));
    rename->setShortcut(Qt::Key_F2);
    // A rename asks for one name, so it is disabled while several pages are targeted.
    rename->setEnabled(!counting);
    connect(rename, &QAction::triggered, this, [this, clicked] { renameFile(clicked); });
    QAction* duplicate = addCounted(menu.get(), QStringLiteral("Duplicate"), count);
    duplicate->setToolTip(QStringLiteral("Make a copy into a new page"));
    connect(duplicate, &QAction::triggered, this, [this, targets] { duplicateFiles(targets); });
    QAction* remove = addCounted(menu.get(), QStringLiteral("Delete File..."), count);
    remove->setShortcut(QKeySequence::Delete);
    remove->setToolTip(QStringLiteral("Send the file to the Trash"));
    connect(remove, &QAction::triggered, this, [this, targets] { deleteFiles(targets); });
    if (!openBookId_.isEmpty()) {
        menu->addSeparator();
        connect(addCounted(menu.get(), QStringLiteral("Remove From This Sketchbook"), count),
                &QAction::triggered, this, [this, targets] {
                    // The views are refreshed once after the loop and not for every page.
                    for (const QString& path : targets)
                        store_.removePage(openBookId_, path);
                    fullRefresh();
                });
    }
    // 4.
    if (!store_.books().empty()) {
        menu->addSeparator();
        const QStringList holders = store_.booksContaining(clicked);
        // Only the wording depends on this: the entries below call addPage under either label. The
        // clicked page alone decides it, even when several are targeted.
        const bool move = store_.exclusivePages() && !holders.isEmpty();
        QMenu* books = menu->addMenu(
            count > 0
                ? QStringLiteral("%1 (%2)")
                      .arg(move ? QStringLiteral("Move To Sketchbook") : QStringLiteral("Add To Sketchbook"))
                      .arg(count)
                : (move ? QStringLiteral("Move To Sketchbook") : QStringLiteral("Add To Sketchbook")));
        for (const Sketchbook& book : store_.books()) {
            QAction* entry = books->addAction(book.name);
            entry->setData(book.id);
            entry->setCheckable(true);
            // For a single page, a sketchbook that already holds it is ticked and cannot be chosen
            // again. For several pages nothing is ticked and every sketchbook stays available.
            const bool holds = !counting && holders.contains(book.id);
            entry->setChecked(holds);
            entry->setEnabled(!holds);
            // The id is copied because book refers into the store's own list, which may have
            // changed by the time the action fires.
            const QString id = book.id;
            connect(entry, &QAction::triggered, this, [this, id, targets] {
                for (const QString& path : targets)
                    store_.addPage(id, path);
                fullRefresh();
            });
        }
    }
    return menu;
}

void GalleryView::pageContextMenu(const QPoint& gridPosition) {
    if (std::unique_ptr<QMenu> menu = makePageMenu(gridPosition))
        menu->exec(pageGrid_->viewport()->mapToGlobal(gridPosition));
}

// --- Folders menu

std::unique_ptr<QMenu> GalleryView::makeFoldersMenu() {
    // The lists read here only fill the menu. The actions read the settings afresh when they fire,
    // so that storing a list does not undo a change made in between.
    AppSettings& settings = AppSettings::instance();
    const QStringList folders = settings.galleryWatchedFolders();
    const QStringList ignored =
        settings.settings.value(QStringLiteral("gallery/ignoredFiles")).toStringList();
    auto menu = std::make_unique<QMenu>(this);
    menu->setToolTipsVisible(true);

    // A folder or ignored-file entry: the path leaves the watched list when it is there, else the
    // ignored list.
    const auto forget = [this](const QString& path) {
        if (path.isEmpty())
            return;
        AppSettings& s = AppSettings::instance();
        QStringList watched = s.galleryWatchedFolders();
        if (watched.contains(path)) {
            watched.removeAll(path);
            s.setGalleryWatchedFolders(watched);
        } else {
            QStringList ignoredNow = s.settings.value(QStringLiteral("gallery/ignoredFiles")).toStringList();
            ignoredNow.removeAll(path);
            s.settings.setValue(QStringLiteral("gallery/ignoredFiles"), ignoredNow);
        }
        rescan();
    };

    connect(menu->addAction(QStringLiteral("Add folder...")), &QAction::triggered, this, [this] {
        // Without a folderPrompt, or when it returns an empty path, nothing is stored and no scan
        // starts.
        const QString folder =
            folderPrompt ? folderPrompt(this, QStringLiteral("Watch Folder In Gallery")) : QString();
        if (folder.isEmpty())
            return;
        AppSettings& s = AppSettings::instance();
        QStringList watched = s.galleryWatchedFolders();
        // A folder already on the list is not added twice, but the scan still runs, so picking it
        // again acts as a rescan.
        if (!watched.contains(folder))
            watched.append(folder);
        s.setGalleryWatchedFolders(watched);
        rescan();
    });
    if (!folders.isEmpty()) {
        QMenu* stop = menu->addMenu(QStringLiteral("Stop watching"));
        for (const QString& folder : folders) {
            QAction* entry = stop->addAction(folder);
            entry->setData(folder);
            // forget is captured by copy: the local lambda is gone once this function returns,
            // while the menu and its connections live on.
            connect(entry, &QAction::triggered, this, [forget, folder] { forget(folder); });
        }
    }
    menu->addSeparator();
    if (!ignored.isEmpty()) {
        QMenu* list = menu->addMenu(QStringLiteral("Ignored files (%1)").arg(ignored.size()));
        list->setToolTipsVisible(true);
        for (const QString& path : ignored) {
            QAction* entry = list->addAction(QStringLiteral("Stop ignoring: ") + QFileInfo(path).fileName());
            // The entry shows only the file name; the full path in the tooltip tells files of the
            // same name in different folders apart.
            entry->setToolTip(path);
            entry->setData(path);
            connect(entry, &QAction::triggered, this, [forget, path] { forget(path); });
        }
        menu->addSeparator();
        connect(menu->addAction(QStringLiteral("Stop ignoring all")), &QAction::triggered, this, [this] {
            AppSettings::instance().setGalleryIgnoredFiles(QStringList());
            rescan();
        });
    } else {
        // A disabled entry stands in for the list, so the menu still says that nothing is ignored.
        menu->addAction(QStringLiteral("No ignored files"))->setEnabled(false);
    }
    return menu;
}

void GalleryView::foldersMenu() {
    // Unlike the other two builders, makeFoldersMenu returns a menu in every case, so no null
    // check is needed.
    std::unique_ptr<QMenu> menu = makeFoldersMenu();
    menu->exec(QCursor::pos());
}

// --- Sketchbooks

void GalleryView::newSketchbook() {
    bool ok = false;
    const QString name =
        QInputDialog::getText(this, QStringLiteral("New Sketchbook"), QStringLiteral("Name:"),
                              QLineEdit::Normal, store_.uniqueName(), &ok);
    // ok tells Cancel apart from an emptied field, since getText returns an empty string for
    // Cancel too.
    if (!ok)
        return;
    store_.create(name, {});
    fullRefresh();
}

void GalleryView::renameSketchbook(const QString& id) {
    // The book serves only to fill in the current name. Once the dialog has run, the rename goes
    // by id and does not touch the pointer, which the store may have invalidated meanwhile.
    const Sketchbook* book = store_.find(id);
    bool ok = false;
    const QString name =
        QInputDialog::getText(this, QStringLiteral("Rename Sketchbook"), QStringLiteral("Name:"),
                              QLineEdit::Normal, book ? book->name : QString(), &ok);
    if (!ok)
        return;
    if (store_.rename(id, name)) {
        resetShelfModel();
        refreshItems();
    }
}

void GalleryView::deleteSketchbook(const QString& id) {
    const Sketchbook* book = store_.find(id);
    if (!book)
        return;
    // Counted before the question so that its wording can say what happens to the paintings: none,
    // one or several.
    const int pages = int(book->items.size());
    QString detail;
    if (pages == 0)
        detail = QStringLiteral("It's empty, so nothing else changes.");
    else if (pages == 1)
        detail = QStringLiteral("The painting in it isn't edited - it stays in your gallery and on disk.");
    else
        detail =
            QStringLiteral("The %1 paintings in it aren't edited - they stay in your gallery and on disk.")
                .arg(pages);
    if (!askYesNo(this, QStringLiteral("Delete Sketchbook?"),
                  QStringLiteral("Delete \"%1\"?\n\n%2").arg(book->name, detail)))
        return;
    store_.removeBook(id);
    // The open sketchbook must be forgotten before the refresh, or the view would go on referring
    // to a book that no longer exists.
    if (openBookId_ == id)
        openBookId_.clear();
    fullRefresh();
}

// --- Files

void GalleryView::renameFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists())
        return;
    // Only the part before the last extension is offered and the extension is put back afterwards,
    // so a rename cannot change the file type: for "a.tar.gz" the user edits "a.tar", and the
    // answer "b" gives "b.gz".
    const QString proposed = nameWithoutExtension(info);
    bool ok = false;
    QString answer = QInputDialog::getText(this, QStringLiteral("Rename Painting"), QStringLiteral("Name:"),
                                           QLineEdit::Normal, proposed, &ok);
    if (!ok)
        return;
    answer = answer.trimmed();
    // These characters are not allowed in Windows file names, and removing the slashes also keeps
    // the answer from naming another folder. Removal can bare new spaces, hence the second trim:
    // "? cat" becomes " cat" and then "cat".
    for (const QChar c : QStringLiteral("\\/:*?\"<>|"))
        answer.remove(c);
    answer = answer.trimmed();
    if (answer.isEmpty() || answer == proposed)
        return;
    // The new name stays in the file's own folder. Besides the check below, QFile::rename itself
    // refuses an existing target, so a file that appears in between is not overwritten.
    const QString target = info.dir().filePath(answer + extensionOf(info));
    // 1.
    if (QFileInfo::exists(target)) {
        warn(this, QStringLiteral("Rename Painting"),
             QStringLiteral("There is already a \"%1\" in that folder!").arg(QFileInfo(target).fileName()));
        return;
    }
    // 3.
    if (!QFile::rename(path, target)) {
        warn(this, QStringLiteral("Rename Painting"),
             QStringLiteral("Couldn't rename the file! It may be open in another program."));
        return;
    }
    // 2.
    const QString renamed = SketchbookStore::normalisePath(target);
    for (const QString& id : store_.booksContaining(path))
        store_.replacePage(id, path, renamed);
    // An entry for the old path is changed in place; if there was none, the new path is appended.
    // Either way addedFiles_ holds the renamed file before the refresh.
    bool listed = false;
    for (QString& added : addedFiles_)
        if (samePath(added, path)) {
            added = renamed;
            listed = true;
        }
    if (!listed)
        addedFiles_.append(renamed);
    emit fileRenamed(path, renamed);
    fullRefresh();
}

void GalleryView::duplicateFiles(const QStringList& paths) {
    // A failure is noted and the loop goes on with the next file, so one bad file does not stop
    // the rest.
    QStringList failures;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        // 1.
        if (!info.exists()) {
            failures << info.fileName();
            continue;
        }
        // 2.
        const QString base = nameWithoutExtension(info);
        const QString ext = extensionOf(info);
        const QDir dir = info.dir();
        // "cat.png" is tried as "cat copy.png", then "cat copy 2.png" and so on up to "cat copy
        // 999.png". If all are taken, the last name still exists, the copy is refused and the file
        // lands among the failures.
        QString copy = dir.filePath(base + QStringLiteral(" copy") + ext);
        for (int n = 2; n <= 999 && QFileInfo::exists(copy); ++n)
            copy = dir.filePath(QStringLiteral("%1 copy %2%3").arg(base).arg(n).arg(ext));
        // 3. QFile::copy refuses an existing target.
        if (!QFile::copy(path, copy)) {
            failures << info.fileName();
            continue;
        }
        const QString made = SketchbookStore::normalisePath(copy);
        addedFiles_.append(made);
        if (const Sketchbook* book = store_.find(openBookId_); book && store_.addPage(openBookId_, made)) {
            // The sketchbook is looked up again because addPage has just changed the store. An
            // original at position 2 puts its copy at 3, right behind it; if the original is not
            // in this sketchbook, the copy stays where addPage put it.
            const int at = indexOfPath(store_.find(openBookId_)->items, path);
            if (at >= 0)
                store_.movePage(openBookId_, made, at + 1);
        }
    }
    fullRefresh();
    showFailures(this, QStringLiteral("Couldn't Duplicate!"), QStringLiteral("These wouldn't copy"),
                 failures);
}

void GalleryView::deleteFiles(const QStringList& paths) {
    if (paths.isEmpty())
        return;
    // One file is named in the question, without its extension; several are only counted.
    const QString subject = paths.size() == 1
                                ? QStringLiteral("\"%1\"").arg(nameWithoutExtension(QFileInfo(paths.first())))
                                : QStringLiteral("%1 files").arg(paths.size());
    if (!askYesNo(this, QStringLiteral("Delete?"),
                  QStringLiteral(
                      "Send %1 to the Trash?\n\nYou can recover them back from there - not from in here!")
                      .arg(subject)))
        return;
    QStringList failures;
    for (const QString& path : paths) {
        // If the trash refuses a file, its sketchbook pages and its entry in addedFiles_ stay,
        // since the file is still there. Both are removed only after the move has succeeded.
        if (!QFile::moveToTrash(path)) {
            failures << QFileInfo(path).fileName();
            continue;
        }
        for (const QString& id : store_.booksContaining(path))
            store_.removePage(id, path);
        addedFiles_.removeIf([&](const QString& added) { return samePath(added, path); });
    }
    fullRefresh();
    showFailures(this, QStringLiteral("Couldn't Delete!"), QStringLiteral("The Trash wouldn't take"),
                 failures);
}

void GalleryView::revealInExplorer(const QString& path) {
    platform::revealInFileManager(path);
}

// Does nothing for an empty list, so callers can call it unconditionally. The message says the
// files are untouched, so pass only names of files whose operation failed without changing them.
void GalleryView::showFailures(QWidget* parent, const QString& title, const QString& lead,
                               const QStringList& names) {
    if (names.isEmpty())
        return;
    warn(parent, title,
         QStringLiteral("%1:\n\n%2\n\nThey are untouched.").arg(lead, names.join(QLatin1Char('\n'))));
}

} // namespace vesk
