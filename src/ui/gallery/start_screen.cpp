#include "ui/gallery/start_screen.h"

#include "core/path_key.h"
#include "gallery/sketchbook_store.h"
#include "settings/app_settings.h"
#include "ui/commands/new_canvas_form.h"
#include "ui/gallery/gallery_view.h"
#include "ui/widgets/textured_background.h"

#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

// The picture lives in the gallery's resources, which a static library must register.
static void initStartScreenImages() {
    static const bool registered = [] {
        Q_INIT_RESOURCE(gallery_images);
        return true;
    }();
    Q_UNUSED(registered);
}

namespace vesk {

namespace {

const QString kCreateButtonStyle = QStringLiteral(
    "QPushButton { background-color: #3c5a4a; border: 1px solid #55806a;  border-radius: 3px; color: "
    "#e2f1e6; "
    "padding: 5px 16px; }QPushButton:hover { background-color: #476b58; border-color: #6a9c83; }"
    "QPushButton:pressed { background-color: #2f4a3c; }QPushButton:disabled { background-color: #333a36; "
    "border-color: #4a544d;  color: #7d867f; }");

} // namespace

StartScreen::StartScreen(QWidget* parent, const QString& storePath, Build build)
    : QWidget(parent), storePath_(storePath) {
    initStartScreenImages();
    // 1. paintEvent draws the whole background.
    setAutoFillBackground(false);
    if (build == Build::Now)
        ensureBuilt();
}

StartScreen::~StartScreen() {
    // The gallery reads the store to its end, and the store goes before the children do.
    delete gallery_;
    gallery_ = nullptr;
}

SketchbookStore& StartScreen::store() {
    if (!store_) {
        store_ = std::make_unique<SketchbookStore>(storePath_);
        AppSettings& settings = AppSettings::instance();
        store_->prepare(settings.sketchbookExclusivePages());
        connect(&settings, &AppSettings::sketchbookExclusivePagesChanged, this, [this](bool exclusive) {
            if (!gallery_) // the gallery keeps it from then on, with its views
                store_->setExclusivePages(exclusive);
        });
    }
    return *store_;
}

void StartScreen::ensureBuilt() {
    if (built_)
        return;
    built_ = true;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 12, 6, 0);
    layout->setSpacing(10);

    // 2.
    gallery_ = new GalleryView(this, store());
    gallery_->setMinimumHeight(140);
    layout->addWidget(gallery_, 1);

    // 3.
    bar_ = new QWidget(this);
    bar_->setObjectName(QStringLiteral("newPaintingBar"));
    bar_->setAttribute(Qt::WA_StyledBackground, true);
    bar_->setStyleSheet(QStringLiteral(
        "#newPaintingBar { background: rgba(0,0,0,110); border-top: 1px solid rgba(255,255,255,20); }"));
    auto* column = new QVBoxLayout(bar_);
    column->setContentsMargins(14, 8, 14, 10);
    column->setSpacing(8);

    title_ = new QLabel(QStringLiteral("New Painting"), bar_);
    QFont titleFont = title_->font();
    if (titleFont.pointSizeF() > 0)
        titleFont.setPointSizeF(titleFont.pointSizeF() + 3);
    titleFont.setWeight(QFont::Bold);
    title_->setFont(titleFont);
    column->addWidget(title_);

    auto* separator = new QFrame(bar_);
    separator->setFrameShape(QFrame::NoFrame);
    separator->setFixedHeight(1);
    separator->setStyleSheet(QStringLiteral("background: rgba(255,255,255,14);"));
    column->addWidget(separator);

    // The form's four columns want more width than a small window's start screen has: they
    // go into two rows there (fitFormColumns); only a box too narrow even for that scrolls
    // sideways rather than crush the fields.
    formScroll_ = new QScrollArea(bar_);
    formScroll_->setFrameShape(QFrame::NoFrame);
    formScroll_->setWidgetResizable(true);
    formScroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    formScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    formScroll_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; border: none; }"));
    formScroll_->viewport()->setAutoFillBackground(false);
    form_ = new NewCanvasForm(false, this, true);
    formScroll_->setWidget(form_);
    form_->setAutoFillBackground(false); // after setWidget, which turns it on
    column->addWidget(formScroll_);

    createButton_ = new QPushButton(QStringLiteral("Create New Painting"), bar_);
    createButton_->setMinimumHeight(34);
    createButton_->setMinimumWidth(260);
    createButton_->setMaximumWidth(460);
    createButton_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    createButton_->setDefault(true);
    createButton_->setStyleSheet(kCreateButtonStyle);
    column->addWidget(createButton_, 0, Qt::AlignHCenter);
    layout->addWidget(bar_);

    // 4.
    connect(formScroll_->horizontalScrollBar(), &QScrollBar::rangeChanged, this, &StartScreen::fitFormHeight);
    formScroll_->installEventFilter(this);
    connect(form_, &NewCanvasForm::sizeHintChanged, this, [this, layout] {
        fitFormColumns();
        fitFormHeight();
        layout->activate();
    });
    fitFormHeight();
    connect(createButton_, &QPushButton::clicked, this, &StartScreen::createRequested);
    connect(form_, &NewCanvasForm::createRequested, this, &StartScreen::createRequested);
    connect(gallery_, &GalleryView::openRequested, this, &StartScreen::openRequested);
    connect(gallery_, &GalleryView::openPageRequested, this, &StartScreen::openPageRequested);
    connect(gallery_, &GalleryView::addPageRequested, this, &StartScreen::addPageRequested);
    connect(gallery_, &GalleryView::fileRenamed, this, &StartScreen::fileRenamed);
    connect(gallery_, &GalleryView::openBookChanged, this, &StartScreen::refreshNewButton);

    // 5.
    refreshNewButton();

    // Children added to a page already on screen would be placed and shown only from the event
    // loop, after a first frame with the form's box still the height of a squeezed form.
    if (isVisible()) {
        gallery_->show();
        bar_->show();
        // Shown, the form's box fits its form and the bar has a new height: place it now, not
        // from the layout requests the event loop would deliver after a frame.
        column->activate();
        layout->invalidate();
        layout->activate();
    }
    if (buildHook_)
        buildHook_(*this);
}

void StartScreen::setBuildHook(std::function<void(StartScreen&)> hook) {
    buildHook_ = std::move(hook);
    if (built_ && buildHook_)
        buildHook_(*this);
}

GalleryView* StartScreen::gallery() const {
    ensureBuiltForAccess();
    return gallery_;
}

NewCanvasForm* StartScreen::form() const {
    ensureBuiltForAccess();
    return form_;
}

QLabel* StartScreen::titleLabel() const {
    ensureBuiltForAccess();
    return title_;
}

QPushButton* StartScreen::createButton() const {
    ensureBuiltForAccess();
    return createButton_;
}

// The window shows the page at its own first show and puts the canvas in front of it before the
// event loop runs: a page still on screen once the loop comes round is one to make.
void StartScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!built_)
        QTimer::singleShot(0, this, [this] {
            if (isVisible())
                ensureBuilt();
        });
}

void StartScreen::fitFormHeight() {
    const QScrollBar* sideways = formScroll_->horizontalScrollBar();
    int height = std::max(form_->sizeHint().height(), form_->minimumSizeHint().height());
    if (sideways->maximum() > sideways->minimum())
        height += sideways->sizeHint().height();
    if (formScroll_->height() != height || formScroll_->maximumHeight() != height)
        formScroll_->setFixedHeight(height);
}

void StartScreen::fitFormColumns() {
    if (!form_ || !formScroll_)
        return;
    form_->fitBarToWidth(formScroll_->width());
}

bool StartScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == formScroll_ && event->type() == QEvent::Resize) {
        fitFormColumns();
        fitFormHeight();
    }
    return QWidget::eventFilter(watched, event);
}

QSize StartScreen::minimumSizeHint() const {
    // The central stack takes the widest minimum of its pages, the canvas's included: a full
    // width here would hold every window wider than the new-painting form.
    const QSize full = QWidget::minimumSizeHint();
    return QSize(std::min(full.width(), kMinimumWidth), full.height());
}

void StartScreen::refreshNewButton() {
    ensureBuilt();
    const QString& id = gallery_->openBookId();
    const Sketchbook* book = id.isEmpty() ? nullptr : gallery_->store().find(id);
    if (!book) {
        title_->setText(QStringLiteral("New Painting"));
        createButton_->setText(QStringLiteral("Create New Painting"));
        createButton_->setToolTip(QString());
        return;
    }
    title_->setText(QStringLiteral("New Page"));
    // Room for "Create Page in " and the padding within the widest the button gets.
    const int room = std::max(120, createButton_->maximumWidth() - 130);
    const QString name = QFontMetrics(createButton_->font()).elidedText(book->name, Qt::ElideMiddle, room);
    createButton_->setText(QStringLiteral("Create Page in %1").arg(name));
    createButton_->setToolTip(
        QStringLiteral("The new painting is saved beside this sketchbook's other pages and filed into \"%1\"")
            .arg(book->name));
}

bool StartScreen::addPageToBook(const QString& bookId, const QString& newPath, const QString& afterPath) {
    if (bookId.isEmpty() || newPath.isEmpty())
        return false;
    SketchbookStore& store = this->store();
    if (!store.addPage(bookId, newPath))
        return false;
    if (const Sketchbook* book = store.find(bookId); book && !afterPath.isEmpty()) {
        const QString after = SketchbookStore::normalisePath(afterPath);
        for (int k = 0; k < book->items.size(); ++k)
            if (samePath(book->items[k], after)) {
                store.movePage(bookId, newPath, k + 1);
                break;
            }
    }
    if (gallery_)
        gallery_->reloadBooks();
    return true;
}

// The picture under its veil that the other textured surfaces show too.
void StartScreen::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    ui::paintTexturedBackground(painter, rect());
}

} // namespace vesk
