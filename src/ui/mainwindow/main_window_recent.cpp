// The recent lists (the Open Recent menu's files, the gallery's longer list and the recent
// sketchbooks), their settings arrays, and the menu with its thumbnails.

#include "ui/mainwindow/main_window.h"

#include "settings/app_settings.h"
#include "gallery/sketchbook.h"
#include "ui/widgets/svg_icons.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QMenu>
#include <QPalette>
#include <QSettings>

// Keeps three newest-first lists in memory, reads them from and writes them to QSettings arrays,
// and builds one menu from two of them. Adding, dropping or clearing entries takes the same path:
// the lists are edited, saveRecentLists stores all three arrays, then rebuildRecentMenu makes the
// entries anew. Pictures come separately: the rebuild only tags an entry with its picture's path,
// and updateRecentMenuIcons turns the tags into icons.
static void initRecentIcons() {
    // Q_INIT_RESOURCE must be expanded outside any namespace, which is why this sits in a function
    // of its own above vesk.
    Q_INIT_RESOURCE(recent_icons);
}

namespace vesk {

namespace {

const QString kRecentIcon = QStringLiteral(":/resources/icons/gallery/recent.svg");
const QString kSketchbookIcon = QStringLiteral(":/resources/icons/gallery/sketchbook.svg");
const char* const kThumbPathProperty = "vpThumbPath";

QStringList readPathArray(QSettings& store, const QString& name, int limit) {
    QStringList out;
    const int size = store.beginReadArray(name);
    // The limit counts stored slots, not files found: with a limit of 10 and two of the first ten
    // files gone, eight paths come back.
    for (int i = 0; i < size && i < limit; ++i) {
        store.setArrayIndex(i);
        const QString path = store.value(QStringLiteral("path")).toString();
        if (!path.isEmpty() && QFileInfo::exists(path))
            out << path;
    }
    store.endArray();
    return out;
}

void writePathArray(QSettings& store, const QString& name, const QStringList& paths) {
    // Passing the size stores it even for an empty list, so the next read stops there and ignores
    // higher slots left from a longer list.
    store.beginWriteArray(name, int(paths.size()));
    for (int i = 0; i < paths.size(); ++i) {
        store.setArrayIndex(i);
        store.setValue(QStringLiteral("path"), paths[i]);
    }
    store.endArray();
}

// Moves a path already listed instead of repeating it, comparing exactly, case included. With a
// limit of 3, putting b into [a, b, c] gives [b, a, c], and then d gives [d, b, a]. A limit of
// zero or less empties the list.
void putFirst(QStringList& list, const QString& path, int limit) {
    list.removeAll(path);
    list.prepend(path);
    while (list.size() > std::max(0, limit))
        list.removeLast();
}

QIcon recentThumbIcon(const QString& path, bool obscured, const QString& fallback) {
    const QImage thumb = recentThumbImage(path, obscured);
    if (!thumb.isNull())
        return QIcon(QPixmap::fromImage(thumb));
    if (fallback.isEmpty())
        return QIcon();
    QColor colour = QApplication::palette().color(QPalette::WindowText);
    colour.setAlpha(150);
    const QPixmap tinted = ui::tintedSvgPixmap(fallback, colour, 32, qApp->devicePixelRatio());
    return tinted.isNull() ? QIcon() : QIcon(tinted);
}

} // namespace

void MainWindow::loadRecentLists() {
    initRecentIcons();
    QSettings& store = AppSettings::instance().settings;
    recentFiles_ = readPathArray(store, QStringLiteral("recentFiles"), AppSettings::instance().recentFilesCount());
    galleryRecentFiles_ = readPathArray(store, QStringLiteral("galleryRecentFiles"), kGalleryRecentLimit);
    // An empty gallery list starts as a copy of the menu's list; the copy reaches the store only
    // at the next save.
    if (galleryRecentFiles_.isEmpty() && !recentFiles_.isEmpty())
        galleryRecentFiles_ = recentFiles_;
    recentSketchbooks_.clear();
    const int size = store.beginReadArray(QStringLiteral("recentSketchbooks"));
    for (int i = 0; i < size; ++i) {
        store.setArrayIndex(i);
        RecentSketchbook record{store.value(QStringLiteral("id")).toString(),
                                store.value(QStringLiteral("page")).toString()};
        // Only the id is required here. Whether the book and its page still exist is settled when
        // the menu is built.
        if (!record.id.isEmpty())
            recentSketchbooks_.push_back(std::move(record));
    }
    store.endArray();
}

void MainWindow::saveRecentLists() {
    QSettings& store = AppSettings::instance().settings;
    writePathArray(store, QStringLiteral("recentFiles"), recentFiles_);
    writePathArray(store, QStringLiteral("galleryRecentFiles"), galleryRecentFiles_);
    store.beginWriteArray(QStringLiteral("recentSketchbooks"), int(recentSketchbooks_.size()));
    for (size_t i = 0; i < recentSketchbooks_.size(); ++i) {
        store.setArrayIndex(int(i));
        store.setValue(QStringLiteral("id"), recentSketchbooks_[i].id);
        store.setValue(QStringLiteral("page"), recentSketchbooks_[i].page);
    }
    store.endArray();
}

void MainWindow::addRecentFile(const QString& path) {
    if (path.isEmpty())
        return;
    putFirst(recentFiles_, path, AppSettings::instance().recentFilesCount());
    putFirst(galleryRecentFiles_, path, kGalleryRecentLimit);
    saveRecentLists();
    rebuildRecentMenu();
}

void MainWindow::addRecentSketchbookPage(const QString& bookId, const QString& pagePath) {
    if (bookId.isEmpty() || pagePath.isEmpty())
        return;
    // The same page of the book already in front changes nothing, so the settings write and the
    // menu rebuild are skipped.
    if (!recentSketchbooks_.empty() && recentSketchbooks_.front().id == bookId &&
        recentSketchbooks_.front().page.compare(pagePath, Qt::CaseInsensitive) == 0)
        return;
    // A book has one record, holding its latest page: adding page 3 of B to [A page 1, B page 2]
    // gives [B page 3, A page 1].
    std::erase_if(recentSketchbooks_, [&](const RecentSketchbook& r) { return r.id == bookId; });
    recentSketchbooks_.insert(recentSketchbooks_.begin(), RecentSketchbook{bookId, pagePath});
    if (recentSketchbooks_.size() > size_t(kRecentSketchbookLimit))
        recentSketchbooks_.resize(size_t(kRecentSketchbookLimit));
    saveRecentLists();
    rebuildRecentMenu();
}

// The file may have vanished since the menu was built, so it is looked for again on the click. A
// missing one leaves both file lists, or it would still be offered in the other.
void MainWindow::openRecentFile(const QString& path) {
    if (QFileInfo::exists(path)) {
        openFile(path);
        rememberDirectory(path);
        return;
    }
    showMessageBox(QMessageBox::Warning, QStringLiteral("File Not Found"),
                   QStringLiteral("The file no longer exists:\n%1").arg(path));
    recentFiles_.removeAll(path);
    galleryRecentFiles_.removeAll(path);
    saveRecentLists();
    rebuildRecentMenu();
    if (documents_.count() == 0)
        updateStartScreen();
}

void MainWindow::rebuildRecentMenu() {
    QMenu* menu = actions_.recentMenu;
    if (!menu)
        return;
    menu->clear();
    const int limit = AppSettings::instance().recentFilesCount();
    if (recentFiles_.isEmpty())
        menu->addAction(QStringLiteral("(No recent files)"))->setEnabled(false);
    for (const QString& path : recentFiles_) {
        QAction* entry = menu->addAction(QFileInfo(path).fileName());
        entry->setToolTip(path);
        // Only file entries carry their path as data; updateRecentMenuIcons tells them from
        // sketchbook pages by it.
        entry->setData(path);
        entry->setProperty(kThumbPathProperty, path);
        connect(entry, &QAction::triggered, this, [this, path] { openRecentFile(path); });
    }

    struct BookEntry {
        QString id;
        QString name;
        QStringList pages;
        int index = 0;
        QString page;
    };
    std::vector<BookEntry> books;
    for (const RecentSketchbook& record : recentSketchbooks_) {
        if (record.id.isEmpty() || !sketchbookLookup_)
            continue;
        // A book that is not found or has no pages is passed over, but its record stays in the
        // list.
        const Sketchbook* book = sketchbookLookup_(record.id);
        if (!book || book->items.isEmpty())
            continue;
        // A recorded page no longer in the book falls back to the first one. With pages [a, b, c]
        // and a record of B, the index is 1 and the label reads "page 2 of 3".
        int index = 0;
        for (int i = 0; i < book->items.size(); ++i) {
            if (book->items[i].compare(record.page, Qt::CaseInsensitive) == 0) {
                index = i;
                break;
            }
        }
        books.push_back(BookEntry{book->id, book->name, book->items, index, book->items[index]});
        if (int(books.size()) >= limit)
            break;
    }
    if (!books.empty()) {
        menu->addSeparator();
        QAction* header = menu->addAction(QStringLiteral("Recent Sketchbooks"));
        QFont bold = menu->font();
        bold.setWeight(QFont::Bold);
        header->setFont(bold);
        header->setEnabled(false);
        for (const BookEntry& b : books) {
            QAction* entry = menu->addAction(
                b.name + QLatin1Char('\n') + QStringLiteral("page %1 of %2").arg(b.index + 1).arg(b.pages.size()));
            entry->setToolTip(b.page);
            entry->setProperty(kThumbPathProperty, b.page);
            // The entry is captured by value, so the click needs neither the local vector nor the
            // looked-up book to be still there.
            connect(entry, &QAction::triggered, this, [this, b] {
                if (sketchbookPageRequest_)
                    sketchbookPageRequest_(b.page, b.id, b.name, b.pages, b.index);
            });
        }
    }
    menu->addSeparator();
    connect(menu->addAction(QStringLiteral("Clear Recent Items")), &QAction::triggered, this, [this] {
        // The gallery's list is not touched, so it keeps its files after the menu is cleared.
        recentFiles_.clear();
        recentSketchbooks_.clear();
        saveRecentLists();
        rebuildRecentMenu();
    });
}

void MainWindow::updateRecentMenuIcons() {
    QMenu* menu = actions_.recentMenu;
    if (!menu)
        return;
    recentIcons_.reload();
    for (QAction* entry : menu->actions()) {
        const QString path = entry->property(kThumbPathProperty).toString();
        // The header, the separators, the placeholder and the clear entry have no path property
        // and get no icon.
        if (path.isEmpty())
            continue;
        // Sketchbook entries have no data, so the comparison differs and picks their icon; a
        // file's data equals its path.
        const QString fallback = entry->data().toString() != path ? kSketchbookIcon : kRecentIcon;
        entry->setIcon(recentIcons_.iconFor(path, fallback, recentThumbIcon));
    }
}

} // namespace vesk
