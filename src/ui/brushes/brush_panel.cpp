// The brush panel's frame: the order of construction, the settings editor with its pages, the
// edit handler and the event filter. The browser, the row builders and each page live in
// files of their own beside this one.
#include "ui/brushes/brush_panel.h"

#include "brush/stamp_texture.h"
#include "brush/texture_asset.h"
#include "ui/brushes/brush_stroke_preview.h"
#include "ui/widgets/wheel_blocker.h"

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

} // namespace

// Pages and the browser take their places in a fixed order: the browser is built after the
// first page exists and before its controls, and the libraries load only once every control
// is there to show them.
BrushPanel::BrushPanel(QWidget* parent) : QWidget(parent), previewPool_(std::make_unique<QThreadPool>()) {
    previewPool_->setMaxThreadCount(QThread::idealThreadCount());
    presetBrowser_ = new QWidget(this);
    paintBlack(presetBrowser_);
    presetBrowser_->setFocusPolicy(Qt::StrongFocus);
    presetBrowser_->installEventFilter(this);
    auto* browserLayout = new QVBoxLayout(presetBrowser_);
    browserLayout->setContentsMargins(4, 4, 4, 4);
    browserLayout->setSpacing(4);

    buildSettingsEditor();

    QVBoxLayout* tipPage = addTabPage(QStringLiteral("Tip"));
    buildBrowser();
    connect(this, &BrushPanel::settingsChanged, this, &BrushPanel::onSettingsEdited);
    buildTipPage(tipPage);
    connectTipPage();
    buildColourPage(addTabPage(QStringLiteral("Colour")));
    buildDynamicsPage(addTabPage(QStringLiteral("Dynamics")));
    updateFalloffRow();
    buildTexturePage(addTabPage(QStringLiteral("Texture")));
    buildDualPage(addTabPage(QStringLiteral("Dual Brush")));
    buildBlendPage(addTabPage(QStringLiteral("Blend")));
    buildSessionPage(addTabPage(QStringLiteral("Session")));
    connectChoosers();

    loadLibraries();
    refreshStampList();
    syncTextureButtons();
    feedStrokePreview();

    if (tabBar_->count() > 0 && tabBar_->currentIndex() < 0)
        tabBar_->setCurrentIndex(0);
    ui::installWheelBlocker(settingsEditor_, this);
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
    connect(tabBar_, &QTabBar::currentChanged, pageStack_, &QStackedWidget::setCurrentIndex);
}

// The pages and the preset area scroll only up and down, on black.
void BrushPanel::styleScrollArea(QScrollArea* area) {
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setStyleSheet(kScrollAreaStyle);
}

QVBoxLayout* BrushPanel::addTabPage(const QString& title) {
    auto* scroll = new QScrollArea;
    styleScrollArea(scroll);
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);
    scroll->setWidget(content);
    pageStack_->addWidget(scroll);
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
