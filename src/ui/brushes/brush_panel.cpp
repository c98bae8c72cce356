// The brush panel's frame: the order of construction, the settings editor with its pages, the
// edit handler and the event filter. The browser, the row builders and each page live in
// files of their own beside this one.
#include "ui/brushes/brush_panel.h"

#include "brush/stamp_texture.h"
#include "brush/texture_asset.h"
#include "ui/brushes/brush_stroke_preview.h"
#include "ui/mainwindow/shortcut_registry.h"
#include "ui/widgets/wheel_blocker.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPalette>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QThread>
#include <QThreadPool>
#include <QVBoxLayout>

namespace vesk {

namespace {

const QString kScrollAreaStyle =
    QStringLiteral("QScrollArea { background-color: #000000; border: none; }"
                   "QScrollArea > QWidget > QWidget { background-color: #000000; }");
const QString kUnsavedButtonStyle =
    QStringLiteral("QPushButton { background-color: #ca2d00; color: #ffffff; font-weight: bold; }");

void paintBlack(QWidget* widget) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, Qt::black);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

const std::array<QString, BrushPanel::PageCount> kPageTitles{
    QStringLiteral("Tip"),     QStringLiteral("Colour"),     QStringLiteral("Dynamics"),
    QStringLiteral("Texture"), QStringLiteral("Dual Brush"), QStringLiteral("Blend"),
    QStringLiteral("Session")};

} // namespace

// Pages and the browser take their places in a fixed order: the browser is built after the
// first page exists and before its controls, and the libraries load only once every control
// is there to show them. Made on first show, a later page holds a bare placeholder in the
// stack until then, and its values wait in the panel.
BrushPanel::BrushPanel(QWidget* parent, Build build)
    : QWidget(parent), previewPool_(std::make_unique<QThreadPool>()) {
    previewPool_->setMaxThreadCount(QThread::idealThreadCount());
    cloneStampText_ = ShortcutRegistry::withShortcutHint(QStringLiteral("Clone Stamp"),
                                                         QStringLiteral("paint.cloneStampToggle"));
    presetBrowser_ = new QWidget(this);
    paintBlack(presetBrowser_);
    presetBrowser_->setFocusPolicy(Qt::StrongFocus);
    presetBrowser_->installEventFilter(this);
    auto* browserLayout = new QVBoxLayout(presetBrowser_);
    browserLayout->setContentsMargins(4, 4, 4, 4);
    browserLayout->setSpacing(4);

    buildSettingsEditor();

    pageBuilt_[TipPage] = true;
    QVBoxLayout* tipPage = addTabPage(kPageTitles[TipPage]);
    buildBrowser();
    connect(this, &BrushPanel::settingsChanged, this, &BrushPanel::onSettingsEdited);
    buildTipPage(tipPage);
    connectTipPage();
    if (build == Build::Now) {
        for (int page = ColourPage; page < PageCount; ++page) {
            pageBuilt_[size_t(page)] = true;
            buildPageContents(page, addTabPage(kPageTitles[size_t(page)]));
            if (page == DynamicsPage)
                updateFalloffRow();
        }
    } else {
        updateFalloffRow();
        for (int page = ColourPage; page < PageCount; ++page) {
            auto* placeholder = new QWidget;
            pagePlaceholders_[size_t(page)] = placeholder;
            pageStack_->addWidget(placeholder);
            tabBar_->addTab(kPageTitles[size_t(page)]);
        }
    }
    for (int page = TipPage; page < PageCount; ++page)
        if (pageBuilt_[size_t(page)])
            connectChoosers(page);

    loadLibraries();
    refreshStampList();
    syncTextureButtons();
    feedStrokePreview();

    if (tabBar_->count() > 0 && tabBar_->currentIndex() < 0)
        tabBar_->setCurrentIndex(0);
    ui::installWheelBlocker(settingsEditor_, this);
}

void BrushPanel::buildPageContents(int page, QVBoxLayout* layout) {
    switch (page) {
    case ColourPage:
        buildColourPage(layout);
        break;
    case DynamicsPage:
        buildDynamicsPage(layout);
        break;
    case TexturePage:
        buildTexturePage(layout);
        break;
    case DualPage:
        buildDualPage(layout);
        break;
    case BlendPage:
        buildBlendPage(layout);
        break;
    case SessionPage:
        buildSessionPage(layout);
        break;
    default:
        break;
    }
}

bool BrushPanel::isPageBuilt(int page) const {
    return page >= 0 && page < PageCount && pageBuilt_[size_t(page)];
}

void BrushPanel::ensurePageBuilt(int page) {
    if (page <= TipPage || page >= PageCount || pageBuilt_[size_t(page)])
        return;
    pageBuilt_[size_t(page)] = true;
    QVBoxLayout* layout = nullptr;
    QScrollArea* scroll = makeTabPage(layout);
    buildPageContents(page, layout);
    connectChoosers(page);
    showKeptValues(page);
    ui::installWheelBlocker(scroll, this);

    // The page takes the placeholder's place; the stack keeps the page it showed.
    QWidget* placeholder = pagePlaceholders_[size_t(page)];
    pagePlaceholders_[size_t(page)] = nullptr;
    const int current = pageStack_->currentIndex();
    const int at = placeholder ? pageStack_->indexOf(placeholder) : -1;
    if (at < 0) {
        pageStack_->addWidget(scroll);
        return;
    }
    pageStack_->insertWidget(at, scroll);
    pageStack_->removeWidget(placeholder);
    delete placeholder;
    if (current >= 0)
        pageStack_->setCurrentIndex(current);
}

const BrushPanel::ColourControls& BrushPanel::colourControls() const {
    ensurePageBuiltForAccess(ColourPage);
    return colour_;
}

const BrushPanel::DynamicsControls& BrushPanel::dynamicsControls() const {
    ensurePageBuiltForAccess(DynamicsPage);
    return dynamics_;
}

const BrushPanel::BlendControls& BrushPanel::blendControls() const {
    ensurePageBuiltForAccess(BlendPage);
    return blend_;
}

const BrushPanel::TextureControls& BrushPanel::textureControls() const {
    ensurePageBuiltForAccess(TexturePage);
    return textureControls_;
}

const BrushPanel::DualControls& BrushPanel::dualControls() const {
    ensurePageBuiltForAccess(DualPage);
    return dual_;
}

QCheckBox* BrushPanel::sizeDragControl() const {
    ensurePageBuiltForAccess(SessionPage);
    return sizeDrag_;
}

bool BrushPanel::sizeDragEnabled() const {
    return sizeDrag_ ? sizeDrag_->isChecked() : keptSizeDrag_;
}

const std::vector<std::pair<QSpinBox*, QSlider*>>& BrushPanel::intSliderPairs() const {
    for (int page = ColourPage; page < PageCount; ++page)
        ensurePageBuiltForAccess(page);
    return intSliderPairs_;
}

// A rendering takes milliseconds; waiting for it here means no worker outlives the panel.
BrushPanel::~BrushPanel() {
    previewPool_->clear();
    previewPool_->waitForDone();
}

void BrushPanel::buildSettingsEditor() {
    settingsEditor_ = new QWidget(this);
    paintBlack(settingsEditor_);
    auto* layout = new QVBoxLayout(settingsEditor_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    previewRow_ = new QHBoxLayout;
    previewRow_->setContentsMargins(4, 4, 4, 2);
    previewRow_->setSpacing(4);
    strokePreview_ = new BrushStrokePreview(previewPool_.get(), settingsEditor_);
    previewRow_->addWidget(strokePreview_, 1);
    layout->addLayout(previewRow_);

    tabBar_ = new QTabBar(settingsEditor_);
    tabBar_->setExpanding(false);
    tabBar_->setDrawBase(false);
    tabBar_->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 2px 8px; margin: 0px; min-width: 0px; }"));
    layout->addWidget(tabBar_);

    pageStack_ = new QStackedWidget(settingsEditor_);
    layout->addWidget(pageStack_, 1);
    connect(tabBar_, &QTabBar::currentChanged, this, [this](int index) {
        ensurePageBuilt(index);
        pageStack_->setCurrentIndex(index);
    });
}

// The pages and the preset area scroll only up and down, on black.
void BrushPanel::styleScrollArea(QScrollArea* area) {
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setStyleSheet(kScrollAreaStyle);
}

QScrollArea* BrushPanel::makeTabPage(QVBoxLayout*& layout) {
    auto* scroll = new QScrollArea;
    styleScrollArea(scroll);
    auto* content = new QWidget;
    layout = new QVBoxLayout(content);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);
    scroll->setWidget(content);
    return scroll;
}

QVBoxLayout* BrushPanel::addTabPage(const QString& title) {
    QVBoxLayout* layout = nullptr;
    pageStack_->addWidget(makeTabPage(layout));
    tabBar_->addTab(title);
    return layout;
}

void BrushPanel::loadLibraries() {
    library_.load();
    library_.repairPresetStamps();
    stampLibrary_.load(library_.folder);
    stampLibrary_.refreshUsage(library_.presets);
}

// The first edit after a preset was applied lights Update and Save As, so the painter sees
// that the brush in hand is no longer the stored one.
void BrushPanel::onSettingsEdited() {
    if (!applyingPreset_ && !unsavedEdits_) {
        unsavedEdits_ = true;
        for (QPushButton* button : {updateButton_, saveAsButton_})
            if (button)
                button->setStyleSheet(kUnsavedButtonStyle);
    }
    feedStrokePreview();
}

void BrushPanel::setUnsavedEdits(bool on) {
    unsavedEdits_ = on;
    for (QPushButton* button : {updateButton_, saveAsButton_})
        if (button)
            button->setStyleSheet(on ? kUnsavedButtonStyle : QString());
}

void BrushPanel::onManageStamps() {
    emit manageStampsRequested();
}

bool BrushPanel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        // The press reaches the browser from whatever child ignored it; the widget under the
        // pointer is the one pressed.
        if (auto* widget = qobject_cast<QWidget*>(watched)) {
            const auto* press = static_cast<QMouseEvent*>(event);
            QWidget* pressed = widget->childAt(press->position().toPoint());
            if (!pressed)
                pressed = widget;
            libraryFocus_ =
                presetScroll_ && (pressed == presetScroll_ || pressed == presetScroll_->viewport() ||
                                  presetScroll_->isAncestorOf(pressed));
        }
        return false;
    }
    if (watched == searchEdit_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && !searchEdit_->text().isEmpty()) {
        searchEdit_->clear();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace vesk
