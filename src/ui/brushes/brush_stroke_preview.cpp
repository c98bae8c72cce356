#include "ui/brushes/brush_stroke_preview.h"

#include "filters/gaussian_blur.h"
#include "ui/brushes/brush_panel.h"

#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <mutex>

namespace vesk {

namespace strokepreview {

CurvePoint curvePoint(float t) {
    const float u = 1.0f - t;
    const float a = u * u * u;
    const float b = 3.0f * u * u * t;
    const float c = 3.0f * u * t * t;
    const float d = t * t * t;
    CurvePoint p;
    p.x = 0.06f * a + 0.34f * b + 0.66f * c + 0.94f * d;
    p.y = 0.60f * a + 0.04f * b + 0.96f * c + 0.40f * d;
    // In single precision sin(pi) comes out a hair below zero, and a negative base to a
    // fractional power is NaN: the last sample would have no pressure at all.
    const float s = std::max(0.0f, std::sin(3.1415927f * std::clamp(t, 0.0f, 1.0f)));
    p.pressure = std::pow(s, 0.55f) * 0.92f + 0.08f;
    return p;
}

} // namespace strokepreview

namespace {

constexpr int kDebounceMs = 60;
constexpr int kButtonSide = 20;
constexpr int kButtonInset = 4;
const QColor kDarkFill(28, 28, 28);
const QColor kWhiteFill(245, 245, 245);
const QColor kBorder(60, 60, 60);

// Qt's pool hands a job to its thread under a lock inside Qt, where the thread sanitizer cannot
// see it; taking this lock on both sides of the hand-off shows it the order that is there.
std::mutex jobHandOff;

struct ModeLook {
    const char* text;
    const char* toolTip;
};

const std::array<ModeLook, 4> kModeLooks{{
    {"D", "Background: dark (matches UI)"},
    {"W", "Background: white"},
    {"C", "Background: canvas sample"},
    {"B", "Background: canvas sample, blurred"},
}};

} // namespace

struct BrushStrokePreview::Link {
    std::atomic<uint64_t> generation{0};
    QMutex mutex;
    BrushStrokePreview* target = nullptr; // under mutex; null once the widget is going
};

BrushStrokePreview::BrushStrokePreview(QThreadPool* pool, QWidget* parent)
    : QWidget(parent), link_(std::make_shared<Link>()), pool_(pool) {
    link_->target = this;
    setMinimumHeight(64);
    setMaximumHeight(96);

    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    timer_->setInterval(kDebounceMs);
    connect(timer_, &QTimer::timeout, this, &BrushStrokePreview::regenerate);

    backdropButton_ = new QToolButton(this);
    backdropButton_->setFixedSize(kButtonSide, kButtonSide);
    backdropButton_->setFocusPolicy(Qt::NoFocus);
    connect(backdropButton_, &QToolButton::clicked, this, &BrushStrokePreview::cycleBackdrop);
    updateBackdropButton();
    placeBackdropButton();
    backdropButton_->raise();
}

BrushStrokePreview::~BrushStrokePreview() {
    // Workers still running finish their image and find nobody to hand it to; those not yet
    // started see a newer number and do not render at all.
    QMutexLocker lock(&link_->mutex);
    link_->target = nullptr;
    link_->generation.fetch_add(1);
}

uint64_t BrushStrokePreview::generation() const {
    return link_->generation.load();
}

void BrushStrokePreview::setSettings(const BrushSettings& settings) {
    settings_ = settings;
    hasSettings_ = true;
    timer_->start();
}

void BrushStrokePreview::setColours(const Colour& foreground, const Colour& background) {
    foreground_ = foreground;
    background_ = background;
    timer_->start();
}

void BrushStrokePreview::setBackdropSource(BackdropSource source) {
    backdropSource_ = std::move(source);
}

void BrushStrokePreview::cycleBackdrop() {
    backdropMode_ = (backdropMode_ + 1) % 4;
    timer_->start();
    updateBackdropButton();
}

void BrushStrokePreview::updateBackdropButton() {
    const ModeLook& look = kModeLooks[size_t(backdropMode_)];
    backdropButton_->setText(QString::fromLatin1(look.text));
    backdropButton_->setToolTip(QString::fromLatin1(look.toolTip));
}

void BrushStrokePreview::placeBackdropButton() {
    backdropButton_->move(width() - backdropButton_->width() - kButtonInset, kButtonInset);
}

void BrushStrokePreview::regenerate() {
    if (!hasSettings_ || width() < 8 || height() < 8)
        return;
    const uint64_t number = link_->generation.fetch_add(1) + 1;
    const qreal ratio = devicePixelRatioF();
    // lround takes halves away from zero.
    const int w = int(std::lround(double(width()) * ratio));
    const int h = int(std::lround(double(height()) * ratio));
    QThreadPool* pool = pool_.data();
    if (!pool)
        return; // the owner is going: nothing more is rendered

    // The link's target is the weak pointer: the widget's destructor clears it.
    std::shared_ptr<Link> link = link_;
    auto work = [link, settings = settings_, fg = foreground_, bg = background_, w, h, number, ratio] {
        { const std::lock_guard<std::mutex> seen(jobHandOff); }
        // A request overtaken before its turn came is not worth rendering.
        if (link->generation.load() != number)
            return;
        QImage image = BrushPanel::renderStrokePreview(settings, w, h, fg, bg);
        image.setDevicePixelRatio(ratio);
        QMutexLocker lock(&link->mutex);
        if (!link->target)
            return;
        QMetaObject::invokeMethod(
            link->target,
            [link, image, number] {
                if (link->target) // read on the main thread, the only one that writes it
                    link->target->deliver(image, number);
            },
            Qt::QueuedConnection);
    };
    std::function<void()> job = std::move(work);
    { const std::lock_guard<std::mutex> seen(jobHandOff); }
    // When no thread can be had the request is dropped and the previous image stays.
    pool->tryStart(std::move(job));
}

void BrushStrokePreview::deliver(const QImage& image, uint64_t number) {
    if (number != link_->generation.load())
        return;
    stroke_ = image;
    refreshBackdrop();
    update();
}

void BrushStrokePreview::refreshBackdrop() {
    backdrop_ = QImage();
    if (backdropMode_ != CanvasSample && backdropMode_ != CanvasBlurred)
        return;
    if (!backdropSource_)
        return;
    const QImage source = backdropSource_();
    if (source.isNull())
        return;
    const qreal ratio = devicePixelRatioF();
    const int w = int(std::lround(double(width()) * ratio));
    const int h = int(std::lround(double(height()) * ratio));
    if (w <= 0 || h <= 0)
        return;
    const QImage scaled = source.scaled(w, h, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    QImage cut = scaled.copy((scaled.width() - w) / 2, (scaled.height() - h) / 2, w, h);
    if (backdropMode_ == CanvasBlurred) {
        const QImage argb = cut.convertToFormat(QImage::Format_ARGB32);
        QImage blurred;
        gaussianBlurImage(argb, blurred, float(8.0 * ratio));
        cut = blurred;
    }
    cut.setDevicePixelRatio(ratio);
    backdrop_ = cut;
}

void BrushStrokePreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.fillRect(rect(), backdropMode_ == White ? kWhiteFill : kDarkFill);
    if (!backdrop_.isNull())
        painter.drawImage(QPoint(0, 0), backdrop_);
    if (!stroke_.isNull())
        painter.drawImage(QPoint(0, 0), stroke_);
    painter.setPen(kBorder);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(0, 0, width() - 1, height() - 1);
}

void BrushStrokePreview::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeBackdropButton();
    timer_->start();
}

} // namespace vesk
