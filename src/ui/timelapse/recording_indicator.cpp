/*
 * Draws a rounded pill with an icon and a label for the current state and emits clicked() on a
 * left press. A new state or frame count refreshes the tooltip and the fixed size before
 * geometryHintChanged() is emitted, so listeners see the new size. While recording, a timer only
 * asks for repaints; each paint works out the icon's opacity from the clock, so late ticks do not
 * slow the pulse. States outside Recording to Problem hide the widget.
 */
#include "ui/timelapse/recording_indicator.h"

#include "ui/widgets/svg_icons.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cmath>

// The brush icon lives in the tool strip's resources.
static void initIndicatorIcons() {
    // Q_INIT_RESOURCE cannot be used inside a namespace, so this wrapper stands at global scope.
    Q_INIT_RESOURCE(panel_icons);
}

namespace vesk {

namespace {

const QString kIconPath = QStringLiteral(":/resources/icons/tools/brush.svg");
constexpr int kIconSize = 14;
constexpr int kRepaintMs = 50;
constexpr qint64 kPulseCycleMs = 1600;

} // namespace

RecordingIndicator::RecordingIndicator(QWidget* parent) : QWidget(parent) {
    initIndicatorIcons();
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    // The area outside the rounded ends is never painted, so the background is left to show
    // through there.
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    repaintTimer_.setInterval(kRepaintMs);
    connect(&repaintTimer_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    // elapsed() is meaningful only on a started timer, and pulseNow falls back on it when no clock
    // function is set.
    pulseStart_.start();
    hide();
}

RecordingIndicator::Look RecordingIndicator::lookOf(int state) {
    switch (state) {
    case Recording:
        return {QColor(0x7a2b2b), QColor(0x4a1c1c), QColor(0xe23a33), QColor(0xffd9d6)};
    case Paused:
        return {QColor(0x4a4a4a), QColor(0x333333), QColor(0x888888), QColor(0xbbbbbb)};
    case Problem:
        return {QColor(0x8a6622), QColor(0x4a3814), QColor(0xe89c2a), QColor(0xffe4b9)};
    default:
        return {};
    }
}

void RecordingIndicator::setState(int state) {
    if (state == state_)
        return;
    state_ = state;
    // Only Recording animates; the other states have a constant opacity and need no regular
    // repaints.
    if (state_ != Recording)
        repaintTimer_.stop();
    else if (!repaintTimer_.isActive())
        repaintTimer_.start();
    // This range test, like the one in paintEvent, relies on Paused lying between Recording and
    // Problem in value.
    setVisible(state_ >= Recording && state_ <= Problem);
    refreshToolTip();
    refreshSize();
    emit geometryHintChanged();
    update();
}

void RecordingIndicator::setFrames(int frames) {
    if (frames == frames_)
        return;
    frames_ = frames;
    refreshToolTip();
    refreshSize();
    emit geometryHintChanged();
    update();
}

void RecordingIndicator::setDetail(const QString& detail) {
    detail_ = detail;
    // The detail appears only in the tooltip, so neither size nor picture has to be refreshed.
    refreshToolTip();
}

QString RecordingIndicator::labelText() const {
    switch (state_) {
    case Recording:
        return frames_ > 0 ? QStringLiteral("Recording Timelapse: Frame %1").arg(frames_)
                           : QStringLiteral("Recording Timelapse");
    case Paused:
        return QStringLiteral("Timelapse Paused");
    case Problem:
        return QStringLiteral("Timelapse Problem!");
    default:
        return QString();
    }
}

QSize RecordingIndicator::sizeHint() const {
    const QFontMetrics metrics = fontMetrics();
    // The 36 matches paintEvent, where the text starts 28 into the pill and leaves 8 after it;
    // change them together.
    return QSize(metrics.horizontalAdvance(labelText()) + 36, std::max(18, metrics.height() + 4));
}

void RecordingIndicator::refreshSize() {
    setFixedSize(sizeHint());
}

void RecordingIndicator::refreshToolTip() {
    QString tip;
    switch (state_) {
    case Recording:
        tip = QStringLiteral("Recording a timelapse of this piece - %1 image%2 so far.")
                  .arg(frames_)
                  .arg(frames_ == 1 ? QString() : QStringLiteral("s"));
        break;
    case Paused:
        tip = QStringLiteral("Timelapse recording is paused. Everything recorded so far is kept!");
        break;
    case Problem:
        tip = QStringLiteral("Timelapse recording has a problem!");
        break;
    default:
        break;
    }
    if (!detail_.isEmpty())
        tip += QLatin1Char('\n') + detail_;
    if (!tip.isEmpty())
        tip += QStringLiteral("\n\nClick to open the Timelapse menu");
    setToolTip(tip);
}

qint64 RecordingIndicator::pulseNow() const {
    return pulseClock_ ? pulseClock_() : pulseStart_.elapsed();
}

qreal RecordingIndicator::pulseOpacity(int state, qint64 ms) {
    if (state != Recording)
        return 1.0;
    // The second remainder handles a clock that returns negative values: -100 % 1600 is -100,
    // which becomes 1500.
    const qint64 phase = ((ms % kPulseCycleMs) + kPulseCycleMs) % kPulseCycleMs;
    // A raised cosine between 0.45 and 1.0, so the icon never vanishes: phase 0 gives 0.45, 400
    // gives 0.725 and 800 gives 1.0, then it falls back without a jump.
    return 0.45 + 0.55 * (0.5 - 0.5 * std::cos(2.0 * M_PI * double(phase) / double(kPulseCycleMs)));
}

void RecordingIndicator::paintIcon(QPainter& painter, const QPixmap& icon, const QPointF& topLeft,
                                   const QColor& colour, qreal opacity) {
    if (!icon.isNull()) {
        painter.save();
        painter.setOpacity(opacity);
        painter.drawPixmap(topLeft, icon);
        painter.restore();
        return;
    }
    // Without a usable icon a round dot of the same size takes its place. Its opacity goes into
    // the colour's alpha, clamped because setAlphaF accepts only 0 to 1.
    QColor dot = colour;
    dot.setAlphaF(float(std::clamp(opacity, 0.0, 1.0)));
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(dot);
    painter.drawEllipse(QRectF(topLeft, QSizeF(kIconSize, kIconSize)));
    painter.restore();
}

void RecordingIndicator::paintEvent(QPaintEvent*) {
    if (state_ < Recording || state_ > Problem)
        return;
    const Look look = lookOf(state_);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    // The half-pixel inset lets the antialiased one-pixel border fill whole pixels. At height 18
    // the pill runs from 1.5 to 16.5, and its radius of 7.5 makes the ends half circles.
    const QRectF pill(0.5, 1.5, width() - 1, height() - 3);
    const qreal radius = pill.height() / 2.0;
    painter.setPen(QPen(look.border, 1));
    painter.setBrush(look.fill);
    painter.drawRoundedRect(pill, radius, radius);

    const qreal opacity = pulseOpacity(state_, pulseNow());
    const QPixmap icon = ui::tintedSvgPixmap(kIconPath, look.icon, kIconSize, devicePixelRatioF());
    // The 7 is half of kIconSize and centres the icon vertically, so the two must change together.
    paintIcon(painter, icon, QPointF(pill.left() + 8, pill.center().y() - 7), look.icon, opacity);

    painter.setPen(look.text);
    painter.setFont(font());
    const QRectF textRect(pill.left() + 28, pill.top(), pill.width() - 36, pill.height());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, labelText());
}

void RecordingIndicator::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        emit clicked();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

} // namespace vesk
