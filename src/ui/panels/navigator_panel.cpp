/*
 * Builds the navigator panel: a thumbnail above a row of zoom, view mode and option controls. Sign
 * buttons, wheel and dragging all move the zoom slider, whose handler derives the zoom and emits
 * zoomChanged; presets set the zoom directly and move the slider under a guard. Border controls
 * write to AppSettings, and its navigatorBorderChanged signal leads back to syncBorderControls(),
 * which updates thumbnail and menu together. The panel does not apply zoom, panning or view mode
 * to the canvas itself but announces them by signals.
 */
#include "ui/panels/navigator_panel.h"

#include "settings/app_settings.h"
#include "ui/panels/navigator_thumbnail.h"

#include <QColorDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWidgetAction>

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

struct ViewModeText {
    const char* caption;
    const char* description;
};

// The position in this table is the value of viewMode_, and the order is the one clicking cycles
// through.
const ViewModeText kViewModes[] = {
    {"Img", "Navigator view: painting (click to cycle)"},
    {"Grey", "Navigator view: greyscale painting"},
    {"Heat", "Navigator view: paint heatmap"},
    {"Ovr", "Navigator view: heatmap over painting"},
    {"OvrG", "Navigator view: heatmap over greyscale"},
    {"Split", "Navigator view: painting + heatmap side by side"},
};
constexpr int kViewModeCount = int(sizeof(kViewModes) / sizeof(kViewModes[0]));

// Slider positions are spread evenly over the logarithm of the zoom, so equal steps multiply the
// zoom by an equal factor anywhere between 1% and 6400%.
const double kLogMinZoom = std::log(0.01);
const double kLogMaxZoom = std::log(64.0);

int roundedPercent(float zoom) {
    return int(std::trunc(double(zoom) * 100.0 + 0.5));
}

const char* const kSignStyle = "font-size: 14px; font-weight: bold; color: #aaa;";

} // namespace

// Zooms outside 0.01 to 64 land on the ends. Zoom 1.0 gives 525.4, truncated to 525.
int NavigatorPanel::sliderValueForZoom(float zoom) {
    const double z = std::clamp(double(zoom), 0.01, 64.0);
    const double v = (std::log(z) - kLogMinZoom) / (kLogMaxZoom - kLogMinZoom) * 1000.0;
    return int(std::trunc(std::clamp(v, 0.0, 1000.0)));
}

// The inverse of sliderValueForZoom() only up to the slider's whole steps: 525 comes back as about
// 0.996, not 1.0.
float NavigatorPanel::zoomForSliderValue(int value) {
    return float(std::exp(kLogMinZoom + value / 1000.0 * (kLogMaxZoom - kLogMinZoom)));
}

NavigatorPanel::NavigatorPanel(QWidget* parent) : QWidget(parent) {
    AppSettings& settings = AppSettings::instance();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);

    thumbnail_ = new NavigatorThumbnail(this);
    thumbnail_->setMinimumHeight(100);
    thumbnail_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addWidget(thumbnail_, 0);

    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    rotationLabel_ = new QLabel(QStringLiteral("0°"), this);
    rotationLabel_->setFixedWidth(32);
    rotationLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    rotationLabel_->setStyleSheet(QStringLiteral("color: #888; font-size: 10px;"));
    rotationLabel_->setToolTip(tr("Canvas rotation"));
    row->addWidget(rotationLabel_);

    // One step of the sign buttons is one wheel notch.
    const auto signButton = [this, row](const QString& text, const QString& tip, int step) {
        auto* button = new QToolButton(this);
        button->setText(text);
        button->setToolTip(tip);
        button->setAutoRaise(true);
        button->setAutoRepeat(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setStyleSheet(QLatin1String(kSignStyle));
        button->setFixedWidth(16);
        row->addWidget(button);
        // The slider is looked up at the time of the click, which is why the minus button can be
        // made before the slider exists. Setting the slider's value sends the change through
        // onZoomSlider().
        connect(button, &QToolButton::clicked, this,
                [this, step] { zoomSlider_->setValue(std::clamp(zoomSlider_->value() + step, 0, 1000)); });
        return button;
    };
    zoomOutButton_ = signButton(QStringLiteral("\u2212"), tr("Zoom out"), -kZoomStep);

    zoomSlider_ = new QSlider(Qt::Horizontal, this);
    zoomSlider_->setRange(0, 1000);
    zoomSlider_->setValue(500);
    zoomSlider_->setSingleStep(kZoomStep);
    zoomSlider_->setPageStep(kZoomStep * 3);
    zoomSlider_->setToolTip(tr("Zoom level"));
    // Squeezed by its neighbours to a few pixels, a small drag would run the whole range.
    zoomSlider_->setMinimumWidth(kZoomSliderMinWidth);
    zoomSlider_->setMaximumWidth(140);
    row->addWidget(zoomSlider_, 1);

    zoomInButton_ = signButton(QStringLiteral("+"), tr("Zoom in"), kZoomStep);

    zoomLabel_ = new QLabel(QStringLiteral("100%"), this);
    zoomLabel_->setFixedWidth(50);
    zoomLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    zoomLabel_->setCursor(Qt::PointingHandCursor);
    zoomLabel_->setToolTip(tr("Zoom - click to cycle presets, right-click to select one"));
    // The right button opens the preset menu; a context menu would fight it.
    zoomLabel_->setContextMenuPolicy(Qt::PreventContextMenu);
    // A QLabel has no click signal, so eventFilter() picks the presses up.
    zoomLabel_->installEventFilter(this);
    row->addWidget(zoomLabel_);

    modeButton_ = new QToolButton(this);
    modeButton_->setAutoRaise(true);
    modeButton_->setStyleSheet(QStringLiteral("QToolButton { color: #aaa; padding: 0 4px; font-size: 10px; }"
                                              "QToolButton:hover { color: #fff; background: #333; }"));
    connect(modeButton_, &QToolButton::clicked, this, &NavigatorPanel::cycleViewMode);
    updateModeButton();
    row->addWidget(modeButton_);

    optionsButton_ = new QToolButton(this);
    optionsButton_->setText(QStringLiteral("..."));
    optionsButton_->setPopupMode(QToolButton::InstantPopup);
    optionsButton_->setAutoRaise(true);
    optionsButton_->setToolTip(tr("Navigator options"));
    optionsButton_->setStyleSheet(QStringLiteral(
        "QToolButton { color: #aaa; padding: 0 4px; font-size: 11px;              font-weight: "
        "bold; }QToolButton:hover { color: #fff; background: #333; }QToolButton::menu-indicator { "
        "image: none; width: 0; }"));
    row->addWidget(optionsButton_);
    layout->addLayout(row);

    // The button does not take ownership through setMenu(), so the menu is made its child to be
    // destroyed with it.
    auto* menu = new QMenu(optionsButton_);
    menu->setToolTipsVisible(true);
    flipAction_ = menu->addAction(tr("Flip When Mirrored"));
    flipAction_->setCheckable(true);
    // The stored state is set before the signal is connected, so building the panel does not write
    // the setting back. The border checkbox and the width slider follow the same order.
    flipAction_->setChecked(settings.navigatorFlipWhenMirrored());
    flipAction_->setToolTip(tr("Flip the navigator preview when the view is mirrored"));
    connect(flipAction_, &QAction::toggled, this, &NavigatorPanel::onFlipToggled);
    menu->addSeparator();
    showBorderAction_ = menu->addAction(tr("Show Camera Border"));
    showBorderAction_->setCheckable(true);
    showBorderAction_->setChecked(settings.navigatorCameraBorderVisible());
    showBorderAction_->setToolTip(tr("Draw the rectangle showing where the viewport is"));
    connect(showBorderAction_, &QAction::toggled, this, &NavigatorPanel::onShowBorderToggled);
    borderColourAction_ = menu->addAction(tr("Border Colour..."));
    borderColourAction_->setToolTip(tr("Pick the camera border's colour"));
    connect(borderColourAction_, &QAction::triggered, this, &NavigatorPanel::pickBorderColour);

    auto* widthRow = new QWidget(menu);
    auto* widthLayout = new QHBoxLayout(widthRow);
    widthLayout->setContentsMargins(24, 2, 8, 4);
    widthLayout->setSpacing(6);
    auto* widthCaption = new QLabel(tr("Width"), widthRow);
    widthCaption->setStyleSheet(QStringLiteral("font-size: 11px;"));
    widthLayout->addWidget(widthCaption);
    borderWidthSlider_ = new QSlider(Qt::Horizontal, widthRow);
    borderWidthSlider_->setRange(1, 8);
    borderWidthSlider_->setValue(settings.navigatorCameraBorderThickness());
    borderWidthSlider_->setMinimumWidth(90);
    widthLayout->addWidget(borderWidthSlider_, 1);
    borderWidthLabel_ = new QLabel(widthRow);
    borderWidthLabel_->setFixedWidth(30);
    borderWidthLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    borderWidthLabel_->setStyleSheet(QStringLiteral("color: #888; font-size: 11px;"));
    widthLayout->addWidget(borderWidthLabel_);
    connect(borderWidthSlider_, &QSlider::valueChanged, this, &NavigatorPanel::onBorderWidthChanged);
    // A plain menu entry cannot hold a slider; the widget action carries the whole row and takes
    // ownership of it.
    auto* widthAction = new QWidgetAction(menu);
    widthAction->setDefaultWidget(widthRow);
    menu->addAction(widthAction);
    optionsButton_->setMenu(menu);

    // Changes to the border made elsewhere through the settings reach this panel by the same route
    // as its own.
    connect(&settings, &AppSettings::navigatorBorderChanged, this, &NavigatorPanel::syncBorderControls);
    // Connected after the slider got its initial value, so construction emits no zoomChanged.
    connect(zoomSlider_, &QSlider::valueChanged, this, &NavigatorPanel::onZoomSlider);
    connect(thumbnail_, &NavigatorThumbnail::panRequested, this, &NavigatorPanel::panRequested);

    // The checkbox was set before its signal was connected, so the thumbnail has to be given the
    // initial flip state here.
    thumbnail_->setFlipWhenMirrored(settings.navigatorFlipWhenMirrored());
    syncBorderControls();
    setMinimumWidth(200);
}

void NavigatorPanel::setMirrored(bool mirrored) {
    thumbnail_->setMirrored(mirrored);
}

void NavigatorPanel::updateModeButton() {
    // The clamp keeps the lookup inside the table whatever viewMode_ holds.
    const ViewModeText& mode = kViewModes[std::clamp(viewMode_, 0, kViewModeCount - 1)];
    modeButton_->setText(tr(mode.caption));
    modeButton_->setToolTip(tr(mode.description));
}

void NavigatorPanel::cycleViewMode() {
    // Wraps from the last mode to the first: (5 + 1) % 6 is 0.
    viewMode_ = (viewMode_ + 1) % kViewModeCount;
    updateModeButton();
    emit refreshRequested();
}

void NavigatorPanel::onZoomSlider(int value) {
    // Set while applyZoomPreset() moves the slider; the preset has then already fixed the zoom and
    // announces it itself.
    if (zoomGuard_)
        return;
    zoom_ = zoomForSliderValue(value);
    zoomLabel_->setText(QStringLiteral("%1%").arg(roundedPercent(zoom_)));
    emit zoomChanged(zoom_);
}

// Keeps the exact preset value. Without the guard, 200% would put the slider at 604, and
// onZoomSlider() would turn that into about 1.99 and emit a second zoomChanged.
void NavigatorPanel::applyZoomPreset(int percent) {
    zoom_ = float(percent) / 100.0f;
    zoomGuard_ = true;
    zoomSlider_->setValue(sliderValueForZoom(zoom_));
    zoomGuard_ = false;
    zoomLabel_->setText(QStringLiteral("%1%").arg(percent));
    emit zoomChanged(zoom_);
}

// Goes to the first preset above the current zoom, which relies on kZoomPresets being in ascending
// order; from the largest preset or beyond it wraps to the first.
void NavigatorPanel::cycleZoomPreset() {
    // Comparing rounded percents makes a slider zoom of 0.996 count as 100%, so a click moves past
    // 100 instead of to it.
    const int current = roundedPercent(zoom_);
    for (int preset : kZoomPresets) {
        if (preset > current) {
            applyZoomPreset(preset);
            return;
        }
    }
    applyZoomPreset(kZoomPresets[0]);
}

void NavigatorPanel::showZoomPresetMenu(const QPoint& globalPosition) {
    QMenu menu(this);
    const int current = roundedPercent(zoom_);
    for (int preset : kZoomPresets) {
        QAction* action = menu.addAction(QStringLiteral("%1%").arg(preset));
        action->setCheckable(true);
        // A zoom that lies between presets leaves all entries unticked.
        action->setChecked(preset == current);
        connect(action, &QAction::triggered, this, [this, preset] { applyZoomPreset(preset); });
    }
    // Blocks until the menu closes, so the menu can live on the stack; the chosen entry's handler
    // runs before this returns.
    menu.exec(globalPosition);
}

bool NavigatorPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == zoomLabel_ &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            cycleZoomPreset();
            return true;
        }
        if (mouse->button() == Qt::RightButton) {
            showZoomPresetMenu(mouse->globalPosition().toPoint());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void NavigatorPanel::wheelEvent(QWheelEvent* event) {
    // One notch (120) is one zoom step of the slider's 1000.
    const int step = int(event->angleDelta().y() / 120.0 * kZoomStep);
    zoomSlider_->setValue(std::clamp(zoomSlider_->value() + step, 0, 1000));
    // Accepting keeps the wheel from also scrolling a parent widget, even when the slider is
    // already at its end.
    event->accept();
}

void NavigatorPanel::onBorderWidthChanged(int value) {
    // The setter writes and announces only a changed value.
    AppSettings::instance().setNavigatorCameraBorderThickness(std::clamp(value, 1, 8));
}

// The flip is handed to the thumbnail directly, since syncBorderControls() deals with the border
// alone.
void NavigatorPanel::onFlipToggled(bool on) {
    AppSettings::instance().setNavigatorFlipWhenMirrored(on);
    thumbnail_->setFlipWhenMirrored(on);
}

void NavigatorPanel::onShowBorderToggled(bool on) {
    AppSettings::instance().setNavigatorCameraBorderVisible(on);
}

void NavigatorPanel::pickBorderColour() {
    AppSettings& settings = AppSettings::instance();
    const QColor stored = settings.navigatorCameraBorderColour();
    const QColor picked =
        QColorDialog::getColor(stored, this, tr("Camera Border Colour"), QColorDialog::ShowAlphaChannel);
    // A cancelled dialog returns an invalid colour, which leaves the setting as it is.
    if (picked.isValid() && picked != stored)
        settings.setNavigatorCameraBorderColour(picked);
}

// Reads the settings anew on each call, so it serves both for the first fill and for later
// changes, whichever control or caller made them.
void NavigatorPanel::syncBorderControls() {
    const AppSettings& settings = AppSettings::instance();
    const QColor colour = settings.navigatorCameraBorderColour();
    const int width = settings.navigatorCameraBorderThickness();
    const bool visible = settings.navigatorCameraBorderVisible();
    thumbnail_->setCameraBorder(colour, width, visible);

    {
        // Without the blockers, setting the controls would fire their handlers and write to the
        // settings again in the middle of an update. They apply to this block only.
        const QSignalBlocker blockAction(showBorderAction_);
        const QSignalBlocker blockSlider(borderWidthSlider_);
        showBorderAction_->setChecked(visible);
        borderWidthSlider_->setValue(width);
    }
    // onBorderWidthChanged() does not touch the label, so this line is what keeps the text in step
    // with the slider.
    borderWidthLabel_->setText(tr("%1 px").arg(width));

    QPixmap swatch(12, 12);
    swatch.fill(colour);
    {
        // The scope ends the painter before the swatch is copied into the icon.
        QPainter p(&swatch);
        p.setPen(QPen(QColor(120, 120, 120), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(0, 0, 10, 10);
    }
    borderColourAction_->setIcon(QIcon(swatch));

    // Width and colour have no effect while the border is hidden; the checkbox stays enabled so it
    // can be shown again.
    borderWidthSlider_->setEnabled(visible);
    borderColourAction_->setEnabled(visible);
}

} // namespace vesk
