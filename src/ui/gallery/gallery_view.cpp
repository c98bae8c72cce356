/*
 * Builds and drives the gallery screen: a top bar, a shelf of sketchbooks, a grid of pages and
 * labels for empty states. refreshItems derives from the mode, the open book and the search terms
 * which widgets show and which paths the page model lists; changes to any of the three end there.
 * Files reach the index through rescan, and the index's change signal leads back to refreshItems.
 * Keys pass through one event filter, which first claims them from the window's shortcuts and then
 * handles them per widget. Construction order matters: the filter boxes come before the index, and
 * the index before the models.
 */
#include "ui/gallery/gallery_view.h"

#include "core/path_key.h"
#include "gallery/gallery_index.h"
#include "settings/app_settings.h"
#include "ui/gallery/gallery_delegate.h"
#include "ui/gallery/gallery_model.h"
#include "ui/gallery/shelf_view.h"
#include "ui/gallery/sketchbook_delegate.h"
#include "ui/widgets/svg_icons.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace vesk {

namespace {

const QString kShowDocumentsKey = QStringLiteral("gallery/showDocuments");
const QString kShowImagesKey = QStringLiteral("gallery/showImages");
// The value is a mode button's id: 0 for Recent Images, 1 for Sketchbooks.
const QString kModeKey = QStringLiteral("gallery/mode");
const QString kShelfSurfaceKey = QStringLiteral("gallery/shelfSurface");
const QString kTransparentList = QStringLiteral("QListView { background: transparent; border: none; }");

// Above this many selected pages, opening them all asks first: each gets a tab of its own.
constexpr int kOpenWithoutAsking = 8;

// A font sized in pixels reports a point size of -1; such a font keeps its size and only turns
// bold.
void growFont(QWidget* widget, int points) {
    QFont font = widget->font();
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() + points);
    font.setWeight(QFont::Bold);
    widget->setFont(font);
}

// Text of nothing but spaces gives an empty list, which the rest of the view takes as "no search".
// "  red  fox " gives "red" and "fox".
QStringList splitTerms(const QString& text) {
    static const QRegularExpression space(QStringLiteral("\\s+"));
    return text.split(space, Qt::SkipEmptyParts);
}

} // namespace

// Fits as many columns of at least 168 px as the width holds and spreads the spare pixels over
// them, keeping one pixel back so that rounding cannot push the last column to the next line.
// Width 1000 gives 5 columns of 999 / 5 = 199, so a cell of 199 x 233. Width 300 gives one column
// of 299, which is over 240 and is cut to 240. Width 100 is raised to the minimum of 120. A width
// of zero or less gives an invalid size, which the caller ignores.
QSize galleryCellSize(int viewportWidth) {
    const int w = viewportWidth;
    if (w <= 0)
        return QSize();
    int cell = (w - 1) / std::max(1, w / 168);
    if (cell > 240)
        cell = std::min(240, (w - 1) / std::max(1, w / 240));
    cell = std::max(cell, 120);
    return QSize(cell, cell + 34);
}

GalleryView::GalleryView(QWidget* parent, const QString& storePath)
    : GalleryView(parent, std::make_unique<SketchbookStore>(storePath), nullptr) {}

GalleryView::GalleryView(QWidget* parent, SketchbookStore& store) : GalleryView(parent, nullptr, &store) {}

// One of the two stores must be given: a shared one wins, otherwise the owned one is used. Since
// store_ binds to *ownStore_, ownStore_ has to be declared ahead of it in the class.
GalleryView::GalleryView(QWidget* parent, std::unique_ptr<SketchbookStore> own, SketchbookStore* shared)
    : QWidget(parent), ownStore_(std::move(own)), store_(shared ? *shared : *ownStore_) {
    // 1.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    buildTopBar(layout); // 2-6

    // 7.
    galleryIndex_ = new GalleryIndex(this);
    // Reads the check boxes, which buildTopBar has already set from the settings, so the index
    // starts with the stored filters.
    galleryIndex_->setFilters(paintingsBox_->isChecked(), imagesBox_->isChecked());

    buildShelf(); // 8-9
    layout->addWidget(shelf_);

    // 10.
    pagesHeading_ = new QLabel(QStringLiteral("Loose Pages:"), this);
    growFont(pagesHeading_, 1);
    pagesHeading_->setStyleSheet(
        QStringLiteral("border-bottom: 1px solid #4a3a2a; padding: 8px 2px 4px 2px;"));
    pagesHeading_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    pagesHeading_->hide();
    layout->addWidget(pagesHeading_);

    // 11.
    emptyShelfLabel_ = new QLabel(
        QStringLiteral(
            "No sketchbooks yet!  make one, then drag wips into it - or drop a wip straight onto the "
            "New Sketchbook card. Dropping one painting onto another makes a sketchbook of the two"),
        this);
    emptyShelfLabel_->setStyleSheet(QStringLiteral("color: #8a8a8a;"));
    emptyShelfLabel_->setWordWrap(true);
    emptyShelfLabel_->hide();
    layout->addWidget(emptyShelfLabel_);

    buildPageGrid(); // 12-13
    // The grid and the empty-state label carry the same stretch and updateEmptyState shows one at
    // a time, so either fills the space below the shelf.
    layout->addWidget(pageGrid_, 1);

    // 14.
    emptyStateLabel_ = new QLabel(this);
    emptyStateLabel_->setAlignment(Qt::AlignCenter);
    emptyStateLabel_->setStyleSheet(QStringLiteral("color: #888;"));
    emptyStateLabel_->hide();
    layout->addWidget(emptyStateLabel_, 1);

    // Runs once all widgets, models and the index exist, as it connects them directly. The event
    // filter follows for the same reason: it reads pageGrid_ and shelf_ without checking them.
    connectParts(); // 15

    // 16.
    for (QObject* watched : {static_cast<QObject*>(pageGrid_), static_cast<QObject*>(pageGrid_->viewport()),
                             static_cast<QObject*>(searchBox_), static_cast<QObject*>(shelf_),
                             static_cast<QObject*>(shelf_->viewport())})
        watched->installEventFilter(this);

    // Gives the chosen folder, or an empty string when the dialog is cancelled. Being held in a
    // member, it can be replaced by another callable.
    folderPrompt = [](QWidget* parent, const QString& title) {
        return QFileDialog::getExistingDirectory(parent, title, QString(), QFileDialog::ShowDirsOnly);
    };

    // 17.
    AppSettings& settings = AppSettings::instance();
    // A shared store was made ready by its owner.
    if (ownStore_)
        store_.prepare(settings.sketchbookExclusivePages());
    // The rule decides which pages count as loose and may affect what the books hold, so the
    // shelf, the index's sources and the grid are all brought up to date, in that order.
    connect(&settings, &AppSettings::sketchbookExclusivePagesChanged, this, [this](bool exclusive) {
        store_.setExclusivePages(exclusive);
        resetShelfModel();
        rescan();
        refreshItems();
    });

    // 18.
    const int storedMode = settings.settings.value(kModeKey, 1).toInt();
    // A stored number outside the range is pulled to the nearest mode, so 7 opens the sketchbooks
    // and -3 the recent images. This call also does the first refreshItems.
    setMode(std::clamp(storedMode, 0, 1));
}

GalleryView::~GalleryView() {
    // The shelf and its model read the store, which goes before the children do.
    delete shelf_;
    delete shelfModel_;
}

void GalleryView::buildTopBar(QVBoxLayout* layout) {
    // Two groups, the modes and the filters: side by side where the window has the room, one
    // above the other where it has not, so that no button is squeezed below its text.
    topBar_ = new QBoxLayout(QBoxLayout::LeftToRight);
    layout->addLayout(topBar_);
    auto* bar = new QHBoxLayout();
    topFilters_ = new QHBoxLayout();
    topBar_->addLayout(bar, 1);
    topBar_->addLayout(topFilters_);

    // 2.
    const qreal ratio = devicePixelRatioF();
    const auto modeButton = [&](const QString& text, const QString& icon) {
        auto* button = new QPushButton(text, this);
        button->setCheckable(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setIcon(QIcon(ui::svgPixmap(icon, 21, ratio)));
        button->setIconSize(QSize(21, 21));
        growFont(button, 1);
        return button;
    };
    sketchbooksButton_ =
        modeButton(QStringLiteral("Sketchbooks"), QStringLiteral(":/resources/icons/gallery/sketchbook.svg"));
    recentButton_ =
        modeButton(QStringLiteral("Recent Images"), QStringLiteral(":/resources/icons/gallery/recent.svg"));
    modeButtons_ = new QButtonGroup(this);
    // Checking one button unchecks the other, so exactly one mode shows as active once setMode has
    // run.
    modeButtons_->setExclusive(true);
    modeButtons_->addButton(recentButton_, 0);
    modeButtons_->addButton(sketchbooksButton_, 1);

    // 3.
    backButton_ = new QPushButton(QStringLiteral("< All Sketchbooks"), this);
    backButton_->setFocusPolicy(Qt::NoFocus);
    backButton_->setToolTip(
        QStringLiteral("Back to the shelf\nDrop a page here to take it out of this sketchbook!"));
    backButton_->hide();
    titleLabel_ = new QLabel(this);
    growFont(titleLabel_, 2);
    titleLabel_->hide();

    // 4.
    searchBox_ = new QLineEdit(this);
    searchBox_->setPlaceholderText(QStringLiteral("Search...  (Ctrl+F)"));
    // The clear button's icon is the first the program looks up by name, which searches the
    // icon themes: it comes from the event loop, after the window first shows. (It shows only
    // once there is text to clear.)
    QTimer::singleShot(0, searchBox_, [box = searchBox_] { box->setClearButtonEnabled(true); });
    searchBox_->setFixedWidth(190);
    auto* find = new QShortcut(QKeySequence::Find, this);
    // Ctrl+F works only while the focus is in the gallery or one of its children, leaving the key
    // to other parts of the window.
    find->setContext(Qt::WidgetWithChildrenShortcut);
    connect(find, &QShortcut::activated, this, [this] {
        searchBox_->setFocus(Qt::OtherFocusReason);
        searchBox_->selectAll();
    });

    // 5.
    QSettings& store = AppSettings::instance().settings;
    paintingsBox_ = new QCheckBox(QStringLiteral("Paintings"), this);
    paintingsBox_->setToolTip(QStringLiteral("Show .wip and .psd documents"));
    // Set before connectParts connects the toggled signal, so restoring the value neither writes
    // the setting back nor reaches the index.
    paintingsBox_->setChecked(store.value(kShowDocumentsKey, true).toBool());
    imagesBox_ = new QCheckBox(QStringLiteral("Images"), this);
    imagesBox_->setToolTip(QStringLiteral("Show png, jpg and other regular images"));
    imagesBox_->setChecked(store.value(kShowImagesKey, false).toBool());

    // 6.
    shelfSurfaceButton_ = new QPushButton(this);
    shelfSurfaceButton_->setToolTip(QStringLiteral("Placeholder: cycle the shelf surface"));
    watchFoldersButton_ = new QPushButton(QStringLiteral("Watch Folders..."), this);
    watchFoldersButton_->setToolTip(
        QStringLiteral("\"Watch\" to track files in folders and have them populate this library"));

    bar->addWidget(sketchbooksButton_);
    bar->addWidget(recentButton_);
    bar->addWidget(backButton_);
    bar->addWidget(titleLabel_);
    bar->addStretch(1);
    topFilters_->addWidget(searchBox_);
    topFilters_->addWidget(paintingsBox_);
    topFilters_->addWidget(imagesBox_);
    topFilters_->addWidget(shelfSurfaceButton_);
    topFilters_->addWidget(watchFoldersButton_);
    topFilters_->addStretch(1);
}

// Hidden widgets do not count in a layout's size hint, so this has to run after buttons or the
// title change as well as on a resize. With hints of 400 and 600, a spacing of 6 and no margins,
// the groups need 1006 px: a width of 1005 stacks them, 1006 puts them side by side.
void GalleryView::fitTopBar() {
    // Both groups must be in the bar before the first is read below.
    if (!topBar_ || topBar_->count() < 2)
        return;
    const QLayoutItem* modes = topBar_->itemAt(0);
    const QMargins margins = layout() ? layout()->contentsMargins() : QMargins();
    const int sideBySide = modes->sizeHint().width() + topBar_->spacing() + topFilters_->sizeHint().width() +
                           margins.left() + margins.right();
    const auto direction = width() < sideBySide ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
    // Setting the direction invalidates the layout, so it is done only on a real change.
    if (topBar_->direction() != direction)
        topBar_->setDirection(direction);
}

void GalleryView::resizeEvent(QResizeEvent* event) {
    fitTopBar();
    QWidget::resizeEvent(event);
}

void GalleryView::buildShelf() {
    // 8.
    shelfModel_ = new SketchbookModel(&store_, galleryIndex_, this);
    // A loaded thumbnail may belong to a book's cover, so the shelf model listens to the index as
    // well as the page model.
    connect(galleryIndex_, &GalleryIndex::thumbReady, shelfModel_, &SketchbookModel::onThumbReady);

    // 9.
    shelfDelegate_ = new SketchbookDelegate(this);
    shelfDelegate_->tileSize = QSize(205, 241);
    shelf_ = new ShelfView(this);
    shelf_->setModel(shelfModel_);
    shelf_->setItemDelegate(shelfDelegate_);
    shelf_->setViewMode(QListView::IconMode);
    shelf_->setFlow(QListView::LeftToRight);
    // The books stay in a single row that scrolls sideways, however many there are.
    shelf_->setWrapping(false);
    shelf_->setMovement(QListView::Static);
    shelf_->setSelectionMode(QAbstractItemView::SingleSelection);
    shelf_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    shelf_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    shelf_->setFrameShape(QFrame::NoFrame);
    shelf_->setMouseTracking(true);
    shelf_->setContextMenuPolicy(Qt::CustomContextMenu);
    shelf_->setStyleSheet(kTransparentList);
    shelf_->viewport()->setAutoFillBackground(false);
    shelf_->setContentHeight(256);
    shelf_->fitHeight();
}

void GalleryView::buildPageGrid() {
    // 12.
    pageModel_ = new GalleryModel(galleryIndex_, this);
    // Connected before the view's own itemsChanged handler in connectParts. Qt calls direct
    // connections in the order they were made, so the model drops its outdated index rows before
    // refreshItems picks the paths anew.
    connect(galleryIndex_, &GalleryIndex::itemsChanged, pageModel_, &GalleryModel::onItemsChanged);
    connect(galleryIndex_, &GalleryIndex::thumbReady, pageModel_, &GalleryModel::onThumbReady);

    // 13.
    pageDelegate_ = new GalleryDelegate(this);
    // A starting size only, 168 wide and 168 + 34 high; updateGridCell replaces it when the
    // viewport is shown or resized.
    pageDelegate_->tileSize = QSize(168, 202);
    pageGrid_ = new QListView(this);
    pageGrid_->setModel(pageModel_);
    pageGrid_->setItemDelegate(pageDelegate_);
    pageGrid_->setViewMode(QListView::IconMode);
    pageGrid_->setResizeMode(QListView::Adjust);
    pageGrid_->setMovement(QListView::Static);
    pageGrid_->setUniformItemSizes(true);
    pageGrid_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    pageGrid_->setSelectionRectVisible(true);
    pageGrid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Always on, so the viewport keeps its width when the number of rows changes. A bar that came
    // and went would change the cell size, which could in turn bring the bar back.
    pageGrid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    pageGrid_->setFrameShape(QFrame::NoFrame);
    pageGrid_->setMouseTracking(true);
    pageGrid_->setContextMenuPolicy(Qt::CustomContextMenu);
    pageGrid_->setStyleSheet(kTransparentList);
    pageGrid_->viewport()->setAutoFillBackground(false);
}

void GalleryView::connectParts() {
    connect(pageGrid_, &QListView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            openItem(index.row());
    });
    connect(pageGrid_, &QListView::customContextMenuRequested, this, &GalleryView::pageContextMenu);
    connect(shelf_, &QListView::customContextMenuRequested, this, &GalleryView::bookContextMenu);
    connect(searchBox_, &QLineEdit::textChanged, this, &GalleryView::onSearchTextChanged);
    // Both boxes are read again whichever was toggled, because the index takes the two filters
    // together. The connections below hold copies of this lambda, since it goes out of scope when
    // the function returns.
    const auto filterToggled = [this](const QString& key, bool on) {
        AppSettings::instance().settings.setValue(key, on);
        galleryIndex_->setFilters(paintingsBox_->isChecked(), imagesBox_->isChecked());
    };
    connect(paintingsBox_, &QCheckBox::toggled, this,
            [filterToggled](bool on) { filterToggled(kShowDocumentsKey, on); });
    connect(imagesBox_, &QCheckBox::toggled, this,
            [filterToggled](bool on) { filterToggled(kShowImagesKey, on); });
    connect(watchFoldersButton_, &QPushButton::clicked, this, &GalleryView::foldersMenu);
    connect(galleryIndex_, &GalleryIndex::itemsChanged, this, [this] {
        refreshItems();
        // The books' covers show pages of the new rows: painting them asks for their thumbnails.
        shelf_->viewport()->update();
    });
    // idClicked comes only from a user's click and not from setChecked, so setMode can check the
    // buttons without ending up here again. The chosen mode is stored here and not in setMode, so
    // the constructor's call saves nothing.
    connect(modeButtons_, &QButtonGroup::idClicked, this, [this](int id) {
        AppSettings::instance().setGalleryMode(id);
        setMode(id);
    });
    updateShelfButton();
    connect(shelfSurfaceButton_, &QPushButton::clicked, this, [this] {
        shelf_->advanceSurface(); // writes "gallery/shelfSurface" and repaints
        updateShelfButton();
    });
    connect(backButton_, &QPushButton::clicked, this, [this] { openBook(QString()); });
    // The New Sketchbook card has no book id, and an empty id would mean "back to the shelf", so
    // it is turned away first.
    connect(shelf_, &QListView::activated, this, [this](const QModelIndex& index) {
        if (!index.isValid() || index.data(SketchbookModel::CreateCardRole).toBool())
            return;
        openBook(index.data(SketchbookModel::BookIdRole).toString());
    });
}

void GalleryView::updateShelfButton() {
    shelfSurfaceButton_->setText(QStringLiteral("Shelf: ") + shelfSurfaceCaption(shelf_->surface()));
}

QAbstractButton* GalleryView::recentButton() const {
    return recentButton_;
}

QAbstractButton* GalleryView::sketchbooksButton() const {
    return sketchbooksButton_;
}

void GalleryView::onSearchTextChanged(const QString& text) {
    const QStringList terms = splitTerms(text);
    // Compares the terms and not the text, so typing a space after a word does not refill the grid
    // or lose the selection.
    if (terms == searchTerms_)
        return;
    searchTerms_ = terms;
    refreshItems();
}

void GalleryView::resetShelfModel() {
    shelfModel_->storeChanged();
}

// Tells the index where to look: recent files, watched folders and single pages. The pages of the
// books and the added files are named one by one, so that they are known even when they lie
// outside the watched folders and have dropped out of the recent list.
void GalleryView::rescan() {
    QStringList pages;
    for (const Sketchbook& book : store_.books())
        pages += book.items;
    pages += addedFiles_;
    galleryIndex_->setSources(recentFiles_, AppSettings::instance().galleryWatchedFolders(), pages);
}

// For a store whose books have changed: the shelf reads them again, the index learns of their
// pages, then the grid is refilled.
void GalleryView::reloadBooks() {
    resetShelfModel();
    rescan();
    refreshItems();
}

// Leaving the sketchbooks mode also closes the open book, so coming back shows the shelf. In an
// exclusive group the checked button ignores setChecked(false); it is checking the other one that
// switches them.
void GalleryView::setMode(int mode) {
    mode_ = mode;
    recentButton_->setChecked(mode == 0);
    sketchbooksButton_->setChecked(mode == 1);
    if (mode != 1)
        openBookId_.clear();
    refreshItems();
}

// An empty id closes the book and returns to the shelf. The signal goes out after the refresh, so
// its receivers find the view already showing the new state.
void GalleryView::openBook(const QString& id) {
    openBookId_ = id;
    refreshItems();
    emit openBookChanged(openBookId_);
}

// Works out everything visible from mode_, openBookId_ and searchTerms_, so whoever changes one of
// them calls this afterwards. It reads the index as it is and does not rescan. The three branches
// are an open book, the recent images and the shelf.
void GalleryView::refreshItems() {
    // 1.
    const bool book = inBook();
    const bool onShelf = mode_ == 1 && !book;
    const bool noBooks = store_.books().empty();
    shelf_->setVisible(onShelf);
    emptyShelfLabel_->setVisible(onShelf && noBooks);
    pagesHeading_->setVisible(onShelf || !searchTerms_.isEmpty());
    recentButton_->setVisible(!book);
    sketchbooksButton_->setVisible(!book);
    backButton_->setVisible(book);
    titleLabel_->setVisible(book);
    // The buttons shown or hidden just above change the width the bar needs.
    fitTopBar();

    if (book) {
        // 2.
        const Sketchbook* open = store_.find(openBookId_);
        // The id may no longer name a book. open is null then, which leaves a blank title, no card
        // and an empty page list.
        titleLabel_->setText(open ? open->name : QString());
        // Again, because the new title may be wider or narrower than the last one.
        fitTopBar();
        // An empty book gets no card: the card would count as a row and keep updateEmptyState from
        // showing its hint.
        pageModel_->setCreateCardShown(searchTerms_.isEmpty() && open && !open->items.isEmpty());
        const QStringList pages = filterBySearch(open ? open->items : QStringList());
        // Has to come before the summary, which counts the model's rows. A matching page that the
        // index does not know is left out of that number, and so is the card.
        pageModel_->setPaths(pages);
        if (!searchTerms_.isEmpty())
            pagesHeading_->setText(searchSummary(int(pageModel_->rows().size()), false));
    } else if (mode_ == 0) {
        // 3.
        pageModel_->setCreateCardShown(false);
        if (!searchTerms_.isEmpty()) {
            // Searches every item in the index's order; the shelf's search below goes through the
            // stored page order instead.
            QStringList all;
            for (const GalleryItem& item : galleryIndex_->items())
                all << item.path;
            pageModel_->setPaths(filterBySearch(all));
            pagesHeading_->setText(searchSummary(int(pageModel_->rows().size()), true));
        } else {
            pageModel_->showAll();
        }
    } else {
        // 4.
        pageModel_->setCreateCardShown(false);
        if (!searchTerms_.isEmpty()) {
            pageModel_->setPaths(filterBySearch(orderedPages()));
            pagesHeading_->setText(searchSummary(int(pageModel_->rows().size()), true));
        } else {
            const QStringList pages = loosePages();
            pageModel_->setPaths(pages);
            // The heading follows the list before the index filters it, and loosePages holds only
            // paths the index knows, so both agree on whether there are none.
            pagesHeading_->setText(pagesHeading(pages.isEmpty()));
        }
    }
    // 5.
    updateEmptyState();
}

// Counts the card as content, so it must run after the model is filled. A search without matches
// is explained first, whatever the mode. On the shelf, with files in the index but none loose, the
// text stays blank because the heading already says "(none!)". After that come the empty book and
// the empty library.
void GalleryView::updateEmptyState() {
    if (pageModel_->rowCount() > 0) {
        pageGrid_->show();
        emptyStateLabel_->hide();
        return;
    }
    pageGrid_->hide();
    emptyStateLabel_->show();
    if (!searchTerms_.isEmpty())
        emptyStateLabel_->setText(
            QStringLiteral("Nothing called \"%1\".\n\nClear the search box to see everything again")
                .arg(searchTerms_.join(QLatin1Char(' '))));
    else if (mode_ == 1 && openBookId_.isEmpty() && galleryIndex_->count() > 0)
        emptyStateLabel_->setText(QString());
    else if (!openBookId_.isEmpty())
        emptyStateLabel_->setText(
            QStringLiteral("This sketchbook is empty!\n\nGo back and drag wips into it, or use "
                           "right-click > Add To Sketchbook."));
    else
        emptyStateLabel_->setText(QStringLiteral(
            "Nothing here yet!\n\nWips you open or save will appear here, or add a folder to watch."));
}

// Keeps the given order. Each term must occur in the file's name, in any order and any case: "fox
// red" finds "Red Fox 2.png".
QStringList GalleryView::filterBySearch(const QStringList& paths) const {
    if (searchTerms_.isEmpty())
        return paths;
    QStringList kept;
    for (const QString& path : paths) {
        // The folder and the last extension are left out, so "png" does not match every image;
        // "red.fox.png" is searched as "red.fox".
        const QString name = QFileInfo(path).completeBaseName();
        const bool all = std::all_of(searchTerms_.begin(), searchTerms_.end(), [&](const QString& term) {
            return name.contains(term, Qt::CaseInsensitive);
        });
        if (all)
            kept << path;
    }
    return kept;
}

// Puts the pages in the stored order first, then the rest as the index lists them, so new files
// show up without having been placed. With the stored order c, x, a and the index a, b, c, d,
// where x is unknown, the result is c, a, b, d.
QStringList GalleryView::orderedPages() const {
    QStringList pages;
    QSet<QString> listed;
    for (const QString& path : store_.order()) {
        // Compared by key, so two spellings with the same key count as one page and the first is
        // kept.
        if (galleryIndex_->indexOf(path) < 0 || listed.contains(pathKey(path)))
            continue;
        pages << path;
        listed.insert(pathKey(path));
    }
    for (const GalleryItem& item : galleryIndex_->items()) {
        const QString key = pathKey(item.path);
        if (listed.contains(key))
            continue;
        pages << item.path;
        listed.insert(key);
    }
    return pages;
}

// When pages may be both loose and in books, the whole list is returned; otherwise pages held by a
// book are taken out.
QStringList GalleryView::loosePages() const {
    QStringList pages = orderedPages();
    if (!store_.exclusivePages())
        return pages;
    const QSet<QString> inBooks = store_.allPages();
    // allPages is looked up by key, so the path must go through pathKey here too.
    pages.removeIf([&](const QString& path) { return inBooks.contains(pathKey(path)); });
    return pages;
}

QString GalleryView::pagesHeading(bool empty) const {
    QString text = store_.exclusivePages() ? QStringLiteral("Loose Pages:") : QStringLiteral("All Pages:");
    if (empty)
        text += QStringLiteral(" (none!)");
    return text;
}

// Gives for instance "1 match for "fox" everywhere" or "3 matches for "fox" in this sketchbook".
// The values go in with a single arg call, so a search for "%4" is shown as typed.
QString GalleryView::searchSummary(int count, bool everywhere) const {
    const QString scope = everywhere ? QStringLiteral("everywhere") : QStringLiteral("in this sketchbook");
    const QString terms = searchTerms_.join(QLatin1Char(' '));
    if (count > 0)
        return QStringLiteral("%1 match%2 for \"%3\" %4")
            .arg(QString::number(count), count == 1 ? QString() : QStringLiteral("es"), terms, scope);
    return QStringLiteral("No matches for \"%1\" %2").arg(terms, scope);
}

QList<int> GalleryView::selectedRows() const {
    QList<int> rows;
    if (!pageGrid_->selectionModel())
        return rows;
    for (const QModelIndex& index : pageGrid_->selectionModel()->selectedIndexes())
        if (!rows.contains(index.row()))
            rows << index.row();
    // The selection model lists indexes in no promised order; sorted rows make pages open, and
    // paths be handed on, in grid order.
    std::sort(rows.begin(), rows.end());
    return rows;
}

QStringList GalleryView::selectedPaths() const {
    QStringList paths;
    for (const int row : selectedRows()) {
        // The New Page card has no path, so selecting it along with pages adds nothing here.
        const QString path = pageModel_->index(row).data(GalleryModel::PathRole).toString();
        if (!path.isEmpty())
            paths << path;
    }
    return paths;
}

// Moves the paths, in their given order, to just before the target, or to the end when the target
// is empty or not listed. With a, b, c, d, moving d onto b first leaves a, b, c, then inserts at 1
// and gives a, d, b, c.
void GalleryView::reorderPages(const QStringList& paths, const QString& target) {
    const auto holds = [](const QStringList& list, const QString& path) {
        return std::any_of(list.begin(), list.end(), [&](const QString& p) { return samePath(p, path); });
    };
    // Pages dropped onto one of themselves stay put; the target would otherwise be removed along
    // with them and the pages would land at the end.
    if (!target.isEmpty() && holds(paths, target))
        return;
    const QStringList before = orderedPages();
    QStringList order = before;
    for (const QString& path : paths)
        for (int i = 0; i < order.size(); ++i)
            if (samePath(order[i], path)) {
                order.removeAt(i);
                break;
            }
    // Looked up only after the moved pages are gone, since removing pages ahead of the target
    // shifts its position.
    int at = int(order.size());
    if (!target.isEmpty())
        for (int i = 0; i < order.size(); ++i)
            if (samePath(order[i], target)) {
                at = i;
                break;
            }
    // Adding k keeps the moved pages in their own order; inserting each at the same place would
    // reverse them.
    for (int k = 0; k < paths.size(); ++k)
        order.insert(at + k, paths[k]);
    // The order saved is the full list as shown, not just the moved pages, and a move that changes
    // nothing is not written.
    if (order != before)
        store_.setOrder(order);
}

namespace {

// A child of the viewport, so the rectangles from visualRect fit it unchanged and the viewport
// deletes it. Mouse events pass through to the tiles below.
QWidget* makeInsertionBar(QWidget* viewport, const QString& colour) {
    auto* bar = new QWidget(viewport);
    bar->setAttribute(Qt::WA_StyledBackground, true);
    bar->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    bar->setStyleSheet(QStringLiteral("background-color: %1;").arg(colour));
    bar->hide();
    return bar;
}

} // namespace

// Marks the gap before the given row, or the right edge of the last tile when the row is past the
// end. A negative row counts as the first. The bar is 3 px wide and starts 2 px left of the tile,
// so a tile at x = 168 gets a bar over 166 to 168.
void GalleryView::showPageDropIndicator(int row) {
    const int rows = pageModel_->rowCount();
    if (rows == 0)
        return;
    if (!pageDropIndicator_)
        pageDropIndicator_ = makeInsertionBar(pageGrid_->viewport(), QStringLiteral("#78aaff"));
    QRect bar;
    if (row < rows) {
        const QRect item = pageGrid_->visualRect(pageModel_->index(std::max(0, row)));
        bar = QRect(item.left() - 2, item.top(), 3, item.height());
    } else {
        const QRect last = pageGrid_->visualRect(pageModel_->index(rows - 1));
        bar = QRect(last.right() - 1, last.top(), 3, last.height());
    }
    pageDropIndicator_->setGeometry(bar);
    pageDropIndicator_->show();
    pageDropIndicator_->raise();
}

// A negative index hides the bar. Only books are counted, not the New Sketchbook card, so an index
// equal to their number marks the gap between the last book and the card.
void GalleryView::showShelfDropIndicator(int index) {
    const int books = int(store_.books().size());
    if (index < 0 || books == 0) {
        if (shelfDropIndicator_)
            shelfDropIndicator_->hide();
        return;
    }
    if (!shelfDropIndicator_)
        shelfDropIndicator_ = makeInsertionBar(shelf_->viewport(), QStringLiteral("#e8b25c"));
    QRect bar;
    if (index < books) {
        const QRect item = shelf_->visualRect(shelfModel_->index(index));
        bar = QRect(item.left() - 2, item.top(), 3, item.height());
    } else {
        const QRect last = shelf_->visualRect(shelfModel_->index(books - 1));
        bar = QRect(last.right() + 1, last.top(), 3, last.height());
    }
    shelfDropIndicator_->setGeometry(bar);
    shelfDropIndicator_->show();
    shelfDropIndicator_->raise();
}

void GalleryView::openItem(int row) {
    openPath(pageModel_->index(row).data(GalleryModel::PathRole).toString());
}

// Opens a page as part of a book where it can: the open book first, otherwise the first one that
// contains the page. A page in no book is opened by itself through openRequested.
void GalleryView::openPath(const QString& path) {
    if (path.isEmpty())
        return; // the "New Page" card
    const Sketchbook* book = store_.find(openBookId_);
    if (!book) {
        const QStringList holders = store_.booksContaining(path);
        book = holders.isEmpty() ? nullptr : store_.find(holders.first());
    }
    if (!book) {
        emit openRequested(path);
        return;
    }
    // The page's position in the book, found with samePath because the grid's path comes from the
    // index and may be spelled differently from the book's.
    int index = 0;
    for (int i = 0; i < book->items.size(); ++i)
        if (samePath(book->items[i], path)) {
            index = i;
            break;
        }
    // Copies: a receiver that changes the store must not pull the arguments from under itself.
    const QString id = book->id, name = book->name;
    const QStringList pages = book->items;
    emit openPageRequested(path, id, name, pages, index);
}

void GalleryView::openSelected() {
    const QList<int> rows = selectedRows();
    if (rows.isEmpty())
        return;
    // In a book only the first selected page is opened, as the request already carries all of the
    // book's pages and the position to start at.
    if (inBook()) {
        openItem(rows.first());
        return;
    }
    // Eight pages open at once without a question; the ninth brings it up, with No as the default
    // button.
    if (rows.size() > kOpenWithoutAsking) {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Open All Of Them?"),
                        QStringLiteral("Open %1 paintings? Each one gets its own tab.").arg(rows.size()),
                        QMessageBox::Yes | QMessageBox::No, this);
        box.setDefaultButton(QMessageBox::No);
        if (box.exec() != QMessageBox::Yes)
            return;
    }
    // The paths first: a tab opened for one row may refill the grid before the next is read.
    QStringList paths;
    for (const int row : rows)
        paths << pageModel_->index(row).data(GalleryModel::PathRole).toString();
    for (const QString& path : paths)
        openPath(path);
}

// Setting the grid size and laying out can resize the viewport, which comes back here through the
// event filter; updatingCell_ stops that second call. An unchanged cell size returns early and
// spares the layout.
void GalleryView::updateGridCell() {
    if (updatingCell_)
        return;
    const QSize cell = galleryCellSize(pageGrid_->viewport()->width());
    if (!cell.isValid() || cell == pageGrid_->gridSize())
        return;
    updatingCell_ = true;
    // The delegate's tile and the view's grid must have the same size, or tiles would be drawn
    // smaller or larger than the cells they sit in.
    pageDelegate_->tileSize = cell;
    pageGrid_->setGridSize(cell);
    pageGrid_->doItemsLayout();
    updatingCell_ = false;
}

// Says whether the gallery will handle a key in the watched widget. It has to match gridKey,
// shelfKey and searchBoxKey: a key handled there but not claimed here can be taken by a window
// shortcut before it arrives, and a key claimed here without being handled keeps the shortcut from
// working.
bool GalleryView::claimsKey(QObject* watched, const QKeyEvent* event) const {
    const int key = event->key();
    if (watched == searchBox_)
        return key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Down;
    // Without a current book, as when the New Sketchbook card is current, F2 and Delete stay free
    // for the window.
    if (watched == shelf_ || watched == shelf_->viewport())
        return (key == Qt::Key_F2 || event->matches(QKeySequence::Delete)) && !currentBookId().isEmpty();
    if (watched != pageGrid_ && watched != pageGrid_->viewport())
        return false;
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        return true;
    if (key == Qt::Key_F2)
        return selectedPaths().size() == 1;
    if (event->matches(QKeySequence::Delete))
        return !selectedPaths().isEmpty();
    // Escape is claimed only while there is search text to clear; otherwise the window's own
    // Escape still works.
    if (key == Qt::Key_Escape)
        return !searchBox_->text().isEmpty();
    return isSearchText(event);
}

// Printable text typed without Ctrl or Alt. Shift is allowed for capitals, while Escape, Backspace
// and Delete fall out because their text is empty or a control character.
bool GalleryView::isSearchText(const QKeyEvent* event) {
    const QString text = event->text();
    return !text.isEmpty() && text.at(0).isPrint() &&
           !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
}

// Returns true when the key was used, which keeps it from the list view; false lets the view
// handle it, as with the arrow keys.
bool GalleryView::gridKey(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        openSelected();
        return true;
    }
    if (key == Qt::Key_Escape) {
        if (searchBox_->text().isEmpty())
            return false;
        searchBox_->clear();
        return true;
    }
    // Typing in the grid starts or extends a search: the first character is added by hand, and
    // moving the focus sends the following ones straight to the box. Taking the key here also
    // keeps the list view from jumping to a matching item.
    if (isSearchText(event)) {
        searchBox_->setText(searchBox_->text() + event->text());
        searchBox_->setFocus(Qt::OtherFocusReason);
        return true;
    }
    if (key == Qt::Key_F2) {
        const QStringList paths = selectedPaths();
        // Renaming needs exactly one page; the card alone gives no path and several pages give too
        // many.
        if (paths.size() != 1)
            return false;
        renameFile(paths.first());
        return true;
    }
    if (event->matches(QKeySequence::Delete)) {
        const QStringList paths = selectedPaths();
        if (paths.isEmpty())
            return false;
        deleteFiles(paths);
        return true;
    }
    return false;
}

// Empty when nothing is current or the New Sketchbook card is, so callers need only test for an
// empty id.
QString GalleryView::currentBookId() const {
    const QModelIndex current = shelf_->currentIndex();
    if (!current.isValid() || current.data(SketchbookModel::CreateCardRole).toBool())
        return QString();
    return current.data(SketchbookModel::BookIdRole).toString();
}

bool GalleryView::shelfKey(QKeyEvent* event) {
    const QString id = currentBookId();
    if (id.isEmpty())
        return false;
    if (event->key() == Qt::Key_F2) {
        renameSketchbook(id);
        return true;
    }
    if (event->matches(QKeySequence::Delete)) {
        deleteSketchbook(id);
        return true;
    }
    return false;
}

bool GalleryView::searchBoxKey(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Escape) {
        // Clearing comes first because it refills the grid at once, bringing back one that a
        // search without matches had hidden before it is given the focus.
        searchBox_->clear();
        pageGrid_->setFocus(Qt::OtherFocusReason);
        return true;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Down) {
        // Moves from the box to the first tile, so the arrow keys carry on from there. Without any
        // rows the focus stays in the box, but the key still counts as used.
        if (pageModel_->rowCount() > 0) {
            pageGrid_->setCurrentIndex(pageModel_->index(0));
            pageGrid_->setFocus(Qt::OtherFocusReason);
        }
        return true;
    }
    return false;
}

// The viewport is watched as well as the list itself, because in a scroll area the resize, mouse
// and drag events go to the viewport. The resize branch does not end the event, so the list still
// does its own layout.
bool GalleryView::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == pageGrid_->viewport() && (type == QEvent::Resize || type == QEvent::Show))
        updateGridCell();
    // The window's own keys (Escape resets the view's rotation) yield to the keys the
    // gallery answers, which then arrive as key presses.
    if (type == QEvent::ShortcutOverride && claimsKey(watched, static_cast<QKeyEvent*>(event))) {
        // Accepting the override makes Qt deliver the key as an ordinary KeyPress to the same
        // widget, where the branch below picks it up.
        event->accept();
        return true;
    }
    if (type == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((watched == pageGrid_ || watched == pageGrid_->viewport()) && gridKey(key))
            return true;
        if ((watched == shelf_ || watched == shelf_->viewport()) && shelfKey(key))
            return true;
        if (watched == searchBox_ && searchBoxKey(key))
            return true;
    }
    // Whatever was not used above, unused keys included, goes on to the drag and drop handling,
    // whose answer decides whether the widget sees the event.
    return dragDropFilter(watched, event);
}

// The mouse's back button leaves an open book, just as the "< All Sketchbooks" button does. On the
// shelf or among the recent images the press goes on to the base class.
void GalleryView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::BackButton && inBook()) {
        openBook(QString());
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

} // namespace vesk
