#include "ui/mainwindow/main_window.h"

#include "canvas/canvas_widget.h"
#include "document/document.h"
#include "document/document_stats.h"
#include "settings/app_settings.h"
#include "ui/overlays/overlay_manager.h"
#include "ui/overlays/overlay_toast.h"

#include <QCoreApplication>
#include <QLabel>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>
#include <iterator>
#include <utility>

namespace vesk {

namespace {

QWidget* makeSpacer(QWidget* parent) {
    auto* spacer = new QWidget(parent);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return spacer;
}

QLabel* makeLabel(const QString& text, int minimumWidth, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    if (minimumWidth > 0)
        label->setMinimumWidth(minimumWidth);
    return label;
}

// A label is rewritten only when its text changes: the pointer read-outs arrive with every
// pen sample, and a relayout of the status bar per sample is not free.
void setLabelText(QLabel* label, const QString& text) {
    if (label && label->text() != text)
        label->setText(text);
}

// A read-out that changes while the user paints keeps one size, wide enough for its widest
// text: a label whose size hint moves with its text lays the whole window out again (and
// repaints the dock separators) each time it is rewritten, and a fixed size stops that at the
// label.
void keepReadoutSize(QLabel* label, const QString& widest) {
    label->ensurePolished();
    const QMargins m = label->contentsMargins();
    const int text =
        label->fontMetrics().horizontalAdvance(widest) + 2 * label->margin() + m.left() + m.right();
    label->setFixedSize(std::max(label->minimumWidth(), text + 4), label->sizeHint().height());
}

constexpr qint64 kIdleCutOffMs = 60000;
constexpr int kPointerReadoutMs = 100;

} // namespace

// Left widgets run left to right in the order added; permanent ones sit at the right end,
// also in the order added. So the bar reads: position, pressure, spacer, challenge, frame
// rate, spacer, then tool, painting time, canvas size, tablet, zoom, version.
void MainWindow::createStatusBar() {
    QStatusBar* bar = statusBar();
    toolLabel_ = makeLabel(QStringLiteral("Tool: Brush"), 120, bar);
    bar->addPermanentWidget(toolLabel_);
    // The canvas changes tools by its keys too, so the read-out follows the canvas.
    if (canvas_)
        connect(canvas_, &CanvasWidget::toolChanged, toolLabel_, [label = toolLabel_](ToolType tool) {
            const QString text = MainWindow::toolLabelText(tool);
            if (!text.isEmpty())
                label->setText(text);
        });
    paintTimeLabel_ = makeLabel(QString(), 125, bar);
    paintTimeLabel_->setToolTip(
        QStringLiteral("How long you have spent on this painting, totalled across every\nsession it has been "
                       "open for. Only counts while the window is in\nfront and you're not idle for over 60 "
                       "seconds."));
    bar->addPermanentWidget(paintTimeLabel_);
    positionLabel_ = makeLabel(QStringLiteral("X: 0  Y: 0"), 120, bar);
    bar->addWidget(positionLabel_);
    pressureLabel_ = makeLabel(QStringLiteral("Pressure: 0%"), 110, bar);
    bar->addWidget(pressureLabel_);
    bar->addWidget(makeSpacer(bar));
    challengeLabel_ = makeLabel(QString(), 0, bar);
    challengeLabel_->setObjectName(QStringLiteral("challengeStatusLabel"));
    challengeLabel_->setStyleSheet(
        QStringLiteral("QLabel { color: #e8a93a; font-weight: bold; padding: 0 8px; }"));
    bar->addWidget(challengeLabel_);
    challengeLabel_->hide();
    fpsLabel_ = makeLabel(QStringLiteral("FPS: -"), 0, bar);
    fpsLabel_->setStyleSheet(QStringLiteral("font-weight: bold;"));
    bar->addWidget(fpsLabel_);
    bar->addWidget(makeSpacer(bar));
    canvasSizeLabel_ = makeLabel(QString(), 160, bar);
    bar->addPermanentWidget(canvasSizeLabel_);
    tabletLabel_ = makeLabel(
        QStringLiteral("Tablet: ") + (canvas_ ? canvas_->tabletManager().apiName() : QString()), 0, bar);
    bar->addPermanentWidget(tabletLabel_);
    zoomLabel_ = makeLabel(QStringLiteral("Zoom: -"), 90, bar);
    bar->addPermanentWidget(zoomLabel_);
    versionLabel_ = makeLabel(QStringLiteral("v") + QCoreApplication::applicationVersion(), 0, bar);
    versionLabel_->setStyleSheet(QStringLiteral("QLabel { color: #808a96; padding: 0 4px; }"));
    bar->addPermanentWidget(versionLabel_);
    keepReadoutSize(positionLabel_, QStringLiteral("X: -00000  Y: -00000"));
    keepReadoutSize(pressureLabel_, QStringLiteral("Pressure: 100%"));
    keepReadoutSize(fpsLabel_, QStringLiteral("FPS: 000"));
    keepReadoutSize(paintTimeLabel_, QStringLiteral("Time: 0000:00:00"));
    refreshPaintTimeLabel();
}

void MainWindow::onCursorPosition(float x, float y, float pressure) {
    idleClock_.restart();
    pointerReadout_ = {x, y, pressure};
    // While a stroke paints, the read-outs follow at a pace of their own. Each repaint of the
    // status bar makes the window compose itself again, which on a software rasteriser costs as
    // much as the canvas's frame: so they are rewritten from a pen sample, at most once a
    // period, and Qt draws them in the same composite as the frame that sample asks for. The
    // timer only brings the last sample's values, at the latest one period after it.
    if (canvas_ && canvas_->isStroking()) {
        if (!pointerReadoutTimer_) {
            pointerReadoutTimer_ = new QTimer(this);
            pointerReadoutTimer_->setSingleShot(true);
            pointerReadoutTimer_->setInterval(kPointerReadoutMs);
            connect(pointerReadoutTimer_, &QTimer::timeout, this, &MainWindow::showPointerReadout);
        }
        if (!pointerReadoutClock_.isValid() || pointerReadoutClock_.elapsed() >= kPointerReadoutMs)
            showPointerReadout();
        else if (!pointerReadoutTimer_->isActive())
            pointerReadoutTimer_->start();
        return;
    }
    if (pointerReadoutTimer_)
        pointerReadoutTimer_->stop();
    showPointerReadout();
}

void MainWindow::showPointerReadout() {
    pointerReadoutClock_.start();
    if (pointerReadoutTimer_)
        pointerReadoutTimer_->stop();
    const auto [x, y, pressure] = pointerReadout_;
    setLabelText(positionLabel_, QStringLiteral("X: %1  Y: %2").arg(int(x)).arg(int(y)));
    setLabelText(pressureLabel_, QStringLiteral("Pressure: %1%").arg(int(pressure * 100.0f)));
    // What the status bar's clocks brought while the stroke painted shows in the same frame.
    if (!pendingFpsText_.isEmpty())
        setLabelText(fpsLabel_, std::exchange(pendingFpsText_, QString()));
    if (std::exchange(paintTimePending_, false))
        refreshPaintTimeLabel();
}

// Shows frames the canvas really drew: a canvas that does not repaint reads 0.
void MainWindow::onFpsUpdate() {
    const qint64 elapsed = fpsClock_.elapsed();
    if (elapsed > 0) {
        const QString text =
            QStringLiteral("FPS: %1").arg(int(double(frameCount_) * 1000.0 / double(elapsed) + 0.5));
        // During a stroke the read-out waits for the next pen sample's frame (see
        // onCursorPosition) rather than composing the window once more of its own.
        if (canvas_ && canvas_->isStroking()) {
            pendingFpsText_ = text;
        } else {
            pendingFpsText_.clear();
            setLabelText(fpsLabel_, text);
        }
    }
    frameCount_ = 0;
    fpsClock_.restart();
}

void MainWindow::onViewChangedForZoom() {
    if (!canvas_)
        return;
    const float z = canvas_->zoom();
    if (z == lastZoomShown_)
        return; // NaN on either side compares unequal and updates
    lastZoomShown_ = z;
    setLabelText(zoomLabel_, QStringLiteral("Zoom: %1%").arg(int(z * 100.0f)));
    if (current_ && canvas_->viewSettled())
        raiseStat(&current_->stats, &PaintStats::peakZoom, double(z));
}

qint64 MainWindow::idleElapsedMs() const {
    if (idleElapsed_)
        return idleElapsed_();
    return idleClock_.isValid() ? idleClock_.elapsed() : -1;
}

// Painting time counts only while the window is in front and the user has touched it within
// the last minute; the tick itself never restarts the idle clock.
void MainWindow::onPaintClockTick() {
    if (!current_ || !isActiveWindow())
        return;
    const qint64 idle = idleElapsedMs();
    if (idle > kIdleCutOffMs)
        return;
    addStat(&current_->stats, &PaintStats::msOnScreen, uint64_t(1000));
    if (canvas_ && canvas_->isStroking())
        paintTimePending_ = true; // shown with the next pen sample's frame
    else
        refreshPaintTimeLabel();
    if (canvas_) {
        const float z = canvas_->zoom();
        if (canvas_->viewSettled())
            raiseStat(&current_->stats, &PaintStats::peakZoom, double(z));
        if (z > 1.02f)
            addStat(&current_->stats, &PaintStats::pixelPeepMs, uint64_t(1000));
    }
    current_->noteLayerCount(current_->layers->count());
}

QString MainWindow::paintTimeText(uint64_t ms, int format) {
    const uint64_t h = ms / 3600000;
    const uint64_t m = (ms / 60000) % 60;
    const uint64_t s = (ms / 1000) % 60;
    if (format == 1)
        return h != 0 ? QStringLiteral("Time: %1h %2m").arg(h).arg(m) : QStringLiteral("Time: %1m").arg(m);
    return QStringLiteral("Time: %1:%2:%3")
        .arg(h)
        .arg(m, 2, 10, QLatin1Char('0'))
        .arg(s, 2, 10, QLatin1Char('0'));
}

void MainWindow::refreshPaintTimeLabel() {
    if (!paintTimeLabel_)
        return;
    const AppSettings& settings = AppSettings::instance();
    if (settings.paintTimerVisible() && current_) {
        setLabelText(paintTimeLabel_, paintTimeText(current_->stats.msOnScreen, settings.paintTimerFormat()));
        paintTimeLabel_->show();
    } else {
        paintTimeLabel_->hide();
    }
}

QString MainWindow::canvasSizeText(int width, int height, CanvasShape shape) {
    QString suffix;
    if (shape == CanvasShape::Round)
        suffix = width == height ? QStringLiteral("Circle %1px").arg(width)
                                 : QStringLiteral("Ellipse %1x%2").arg(width).arg(height);
    return QStringLiteral("%1 x %2 px%3").arg(width).arg(height).arg(suffix);
}

void MainWindow::updateCanvasSizeLabel() {
    if (!canvasSizeLabel_)
        return;
    if (!current_) {
        setLabelText(canvasSizeLabel_, QString());
        return;
    }
    setLabelText(canvasSizeLabel_,
                 canvasSizeText(current_->layers->width, current_->layers->height, current_->canvasShape));
}

void MainWindow::activateLayerFromCanvas(int index) {
    if (!current_ || index < 0 || index >= current_->layers->count() ||
        index == current_->layers->activeIndex)
        return;
    onActiveLayerChanged(index);
    // The status bar only: the toast would cover the layer being picked.
    statusBar()->showMessage(
        QStringLiteral("Layer: %1").arg(QString::fromUtf8(current_->layers->layerAt(index)->name.c_str())),
        2000);
}

// Every notice reaches both the status bar and the toast on the canvas, with one hold time.
void MainWindow::showStatus(const QString& text, int holdMs, const QString& foldKey) {
    statusBar()->showMessage(text, holdMs);
    if (toast_)
        toast_->showMessage(text, holdMs, foldKey);
}

void MainWindow::setInteractionProbe(std::function<bool()> probe) {
    interactionProbe_ = std::move(probe);
}

bool MainWindow::interactionActive() const {
    if (interactionProbe_)
        return interactionProbe_();
    return canvas_ && canvas_->isInteractionActive();
}

bool MainWindow::refuseWhileStroking(const QString& refusal) {
    if (!canvas_ || !interactionActive())
        return false;
    showStatus(QStringLiteral("%1 - finish the stroke first.").arg(refusal), 2500, QString());
    return true;
}

bool MainWindow::beginCanvasWideCommand(const QString& refusal) {
    if (!current_ || refuseWhileStroking(refusal))
        return false;
    if (canvas_)
        canvas_->finishActiveEdits();
    return true;
}

} // namespace vesk
