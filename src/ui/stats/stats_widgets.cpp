/*
 * Paints the statistics page background and two charts, a strip of colour swatches and a 24-hour
 * bar chart. Both charts take their data in the constructor and recompute the layout from the
 * current width and height at each paint, so resizing needs no extra handling. Tooltips run
 * through event() to toolTipAt(), which maps the pointer's x back to a swatch or hour without any
 * stored geometry. A change to the horizontal layout in a paintEvent therefore has to be matched
 * in its toolTipAt().
 */
#include "ui/stats/stats_widgets.h"

#include "stats/stats_text.h"
#include "ui/widgets/textured_background.h"

#include <QHelpEvent>
#include <QPainter>
#include <QPolygonF>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

// Chart text: values light, placeholders muted.
void useChartPalette(QWidget* widget) {
    // Works on a copy of the widget's palette and changes only the text roles, so Highlight, which
    // fills the hour bars, stays as inherited. Active and Inactive get the same colour so the text
    // does not change when the window loses focus.
    QPalette p = widget->palette();
    for (const QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText}) {
        p.setColor(QPalette::Active, role, QColor(0xf2, 0xea, 0xd9));
        p.setColor(QPalette::Inactive, role, QColor(0xf2, 0xea, 0xd9));
        p.setColor(QPalette::Disabled, role, QColor(0xa9, 0xa2, 0x94));
    }
    widget->setPalette(p);
}

// The common tooltip road of both charts: the text at the pointer, or no tooltip.
bool showChartToolTip(QWidget* widget, QEvent* event, const QString& text) {
    // The cast relies on callers having checked for QEvent::ToolTip first. Returning true marks
    // the event as handled even when there is nothing to show.
    auto* help = static_cast<QHelpEvent*>(event);
    if (text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), text, widget);
    return true;
}

} // namespace

// --- StatsPage

StatsPage::StatsPage(QWidget* parent) : QWidget(parent) {}

StatsPage::~StatsPage() = default;

void StatsPage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    ui::paintTexturedBackground(painter, rect());
}

// --- ColourSwatchStrip

ColourSwatchStrip::ColourSwatchStrip(std::vector<Swatch> swatches, QWidget* parent)
    : QWidget(parent), swatches_(std::move(swatches)) {
    // Cuts from the end, so the caller must put the most important colours first.
    if (swatches_.size() > size_t(kMaxSwatches))
        swatches_.resize(size_t(kMaxSwatches));
    setMouseTracking(true);
    useChartPalette(this);
    setMinimumHeight(68);
    setObjectName(QStringLiteral("ColourSwatchStrip"));
}

ColourSwatchStrip::~ColourSwatchStrip() = default;

// Reads the low twelve bits only. For example, 0xF84 becomes (248, 136, 72), shown in the tooltip
// as #F88848.
QColor ColourSwatchStrip::keyColour(uint32_t key) {
    const auto level = [key](int shift) { return int((key >> shift) & 0xFu) * 16 + 8; };
    return QColor(level(8), level(4), level(0));
}

QString ColourSwatchStrip::toolTipAt(int x) const {
    const int w = width();
    if (swatches_.empty() || w <= 0 || x < 0 || x > w - 1)
        return {};
    const int n = int(swatches_.size());
    // Widened to 64 bits before multiplying so the product cannot overflow. With 24 swatches over
    // 480 pixels, x = 100 gives 2400 / 480 = swatch 5.
    const int index = std::min(int(int64_t(x) * n / w), n - 1);
    const Swatch& s = swatches_[size_t(index)];
    const QColor c = keyColour(s.key);
    const auto hex = [](int v) { return QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper(); };
    return QStringLiteral("#%1  -  %2 %3, %4")
        .arg(hex(c.red()) + hex(c.green()) + hex(c.blue()), statsNumberText(s.uses),
             s.uses == 1 ? QStringLiteral("use") : QStringLiteral("uses"), statsDurationText(s.weight));
}

bool ColourSwatchStrip::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip)
        return showChartToolTip(this, event, toolTipAt(static_cast<QHelpEvent*>(event)->pos().x()));
    // Everything but tooltips must reach the base class, which dispatches painting, mouse and
    // resize events.
    return QWidget::event(event);
}

void ColourSwatchStrip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int w = width();
    const int h = height();
    if (swatches_.empty()) {
        // The Disabled colour is asked for by name to get the muted placeholder tone, although the
        // widget itself is enabled.
        painter.setPen(palette().color(QPalette::Disabled, QPalette::Text));
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("no colours logged yet"));
        return;
    }
    const int n = int(swatches_.size());
    uint64_t maxUses = 0;
    for (const Swatch& s : swatches_)
        maxUses = std::max(maxUses, s.uses);

    QPolygonF curve;
    for (int i = 0; i < n; ++i) {
        // Each swatch's right edge is computed like the next one's left edge, so rounding leaves
        // no gap or overlap. Three swatches over 100 pixels meet at 33 and 67, giving widths of
        // 33, 34 and 33.
        const int x0 = int(std::lround(double(w) * i / n));
        const int x1 = int(std::lround(double(w) * (i + 1) / n));
        painter.fillRect(QRect(x0, 0, x1 - x0, h), keyColour(swatches_[size_t(i)].key));
        const double ratio = maxUses == 0 ? 0.0 : double(swatches_[size_t(i)].uses) / double(maxUses);
        // One point at the middle of each swatch, scaled to the highest use count with a 6 pixel
        // margin above and below. At height 68 the most used colour sits at y = 6, half as many
        // uses at 34 and none at 62.
        curve << QPointF(x0 + (x1 - x0) * 0.5, (h - 6) - (h - 12) * ratio);
    }

    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(0, 0, 0, 130), 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    // A dark copy one pixel lower, drawn first so the coloured curve lies over it and stays
    // readable on similar swatches.
    painter.drawPolyline(curve.translated(0.0, 1.0));
    painter.setPen(QPen(QColor(196, 118, 46, 210), 1.6, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.drawPolyline(curve);
}

// --- HourHistogramWidget

HourHistogramWidget::HourHistogramWidget(const std::array<uint64_t, 24>& msPerHour, QWidget* parent)
    : QWidget(parent), values_(msPerHour) {
    setMouseTracking(true);
    useChartPalette(this);
    setMinimumHeight(96);
    setObjectName(QStringLiteral("HourHistogramWidget"));
}

HourHistogramWidget::~HourHistogramWidget() = default;

QString HourHistogramWidget::toolTipAt(int x) const {
    const int w = width();
    if (w <= 0 || x < 0 || x > w - 1)
        return {};
    // At width 240, x = 100 falls in hour 10.
    const int hour = std::min(x * 24 / w, 23);
    const uint64_t value = values_[size_t(hour)];
    const QString hh = QStringLiteral("%1").arg(hour, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:00 - %2:59  -  %3")
        .arg(hh, hh, value == 0 ? QStringLiteral("nothing painted") : statsDurationText(value));
}

bool HourHistogramWidget::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip)
        return showChartToolTip(this, event, toolTipAt(static_cast<QHelpEvent*>(event)->pos().x()));
    return QWidget::event(event);
}

void HourHistogramWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const int w = width();
    const int h = height();
    const uint64_t max = *std::max_element(values_.begin(), values_.end());
    if (max == 0) {
        painter.setPen(palette().color(QPalette::Disabled, QPalette::Text));
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("no painting time logged yet"));
        return;
    }
    // Kept fractional so rounding does not add up across the bars: at width 250 a slot is about
    // 10.4 pixels and a bar 8. Very narrow widgets still get bars one pixel wide.
    const float d = float(w) / 24.0f;
    const int barWidth = std::max(int(d) - 2, 1);
    const int bottom = h - 15;
    const QColor bar = palette().color(QPalette::Highlight);
    for (int i = 0; i < 24; ++i) {
        const float ratio = float(values_[size_t(i)]) / float(max);
        // At height 96 the tallest bar is 78 pixels, covering rows 4 to 81, with the labels
        // starting at row 82. An hour at 1% of the maximum truncates to zero and draws nothing,
        // though its tooltip still gives the time.
        const int barHeight = int(float(h - 18) * ratio);
        if (barHeight <= 0)
            continue;
        painter.fillRect(QRect(int(float(i) * d) + 1, bottom - barHeight + 1, barWidth, barHeight), bar);
    }
    painter.setPen(palette().color(QPalette::Text));
    for (const int k : {0, 6, 12, 18})
        painter.drawText(QRect(int(float(k) * d), h - 14, int(6.0f * d), 14),
                         Qt::AlignLeft | Qt::AlignVCenter, QString::number(k));
}

} // namespace vesk
