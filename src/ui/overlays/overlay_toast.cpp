/*
 * Shows short messages as a stack of bubbles that hold for a while, fade and disappear.
 * showMessage adds or refreshes an entry and starts the timer; each tick derives the opacity of
 * expired entries from the clock, drops those fully faded, and hides the panel and stops the timer
 * once none are left. Whenever the stack changes size, fitToContent resizes and places the panel,
 * then moves it off covered areas. A mouse press freezes the fading, and the release gives the
 * entries more time.
 */
#include "ui/overlays/overlay_toast.h"

#include "settings/app_settings.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace vesk {

OverlayToast::OverlayToast(const QString& panelKey, QWidget* parent)
    : OverlayPanel(panelKey, QStringLiteral("Toasts"), parent) {
    // Starts the default time source, which now() uses as long as no clock has been set.
    elapsed_.start();
    QFont f = font();
    f.setPointSizeF(f.pointSizeF() * 1.65);
    f.setBold(false);
    setFont(f);
    setFixedSize(kMinWidth, kBubbleHeight);
    tickTimer_.setInterval(33);
    connect(&tickTimer_, &QTimer::timeout, this, &OverlayToast::onTick);
}

// The clock must count milliseconds, because hold times are added to it directly. Expiries already
// stored are not converted, so a clock with another starting point suits an empty stack. An empty
// function brings back the built-in timer.
void OverlayToast::setClock(Clock clock) {
    clock_ = std::move(clock);
}

int64_t OverlayToast::now() const {
    return clock_ ? clock_() : elapsed_.elapsed();
}

// A message that arrives while the panel is disabled, hidden by its layout or not meant for the
// current mode is dropped, not queued.
void OverlayToast::showMessage(const QString& text, int holdMs, const QString& foldKey) {
    if (!enabled || !layout.visible || (effectiveModes() & (1 << mode)) == 0)
        return;
    ToastEntry* found = nullptr;
    // A fold key finds its entry anywhere in the stack. Without one, only the newest entry can
    // match, and only if it has no key either: "Saved" twice gives one bubble, but "Saved",
    // "Undo", "Saved" gives three.
    if (!foldKey.isEmpty()) {
        for (ToastEntry& e : entries_)
            if (e.foldKey == foldKey) {
                found = &e;
                break;
            }
    } else if (!entries_.isEmpty() && entries_.last().foldKey.isEmpty() && entries_.last().text == text) {
        found = &entries_.last();
    }
    // A 100 px text asks for 144 px before clamping. Painting keeps back only 32 px, so text is
    // shortened only when kMaxWidth cuts the bubble.
    const int width = std::clamp(QFontMetrics(font()).horizontalAdvance(text) + 44, kMinWidth, kMaxWidth);
    const int64_t expiry = now() + holdMs;
    // A refreshed entry keeps its place in the stack, returns to full opacity and starts its hold
    // time afresh.
    if (found) {
        found->text = text;
        found->width = width;
        found->opacity = 1.0f;
        found->expiry = expiry;
    } else {
        entries_.append(ToastEntry{text, foldKey, width, 1.0f, expiry});
        // The oldest entries make room first.
        while (entries_.size() > kMaxEntries)
            entries_.removeFirst();
    }
    fitToContent();
    show();
    raise();
    update();
    if (!tickTimer_.isActive())
        tickTimer_.start();
}

void OverlayToast::onTick() {
    // The timer keeps running during a hold, so fading resumes without a restart.
    if (held_)
        return;
    const int64_t t = now();
    bool changed = false;
    for (ToastEntry& e : entries_)
        if (t >= e.expiry) {
            // Computed from elapsed time rather than lowered per tick, so late ticks do not
            // stretch the fade. A quarter of kFadeMs past expiry gives 0.75, and at kFadeMs it
            // reaches 0 and the entry is removed below.
            e.opacity = 1.0f - float(t - e.expiry) / float(kFadeMs);
            changed = true;
        }
    const qsizetype before = entries_.size();
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [](const ToastEntry& e) { return e.opacity <= 0.0f; }),
                   entries_.end());
    if (entries_.isEmpty()) {
        tickTimer_.stop();
        hide();
        return;
    }
    if (entries_.size() != before)
        fitToContent();
    if (changed)
        update();
}

// Three entries need three bubble heights and two gaps; an empty stack still gets the height of
// one bubble.
void OverlayToast::fitToContent() {
    const int n = int(entries_.size());
    int w = kMinWidth;
    for (const ToastEntry& e : entries_)
        w = std::max(w, e.width);
    const int h = kBubbleHeight * std::max(n, 1) + kGap * std::max(n - 1, 0);
    setFixedSize(w, h);
    if (QWidget* parent = parentWidget()) {
        fitToParent(parent->size());
        // Placement starts again from the layout each time, so an earlier step aside does not add
        // up. The size must be set before this, as the position depends on it.
        move(geometryFor(layout, size()).topLeft());
        stepAsideFromCoveredAreas(*parent);
    }
    update();
}

// Covered areas come in global coordinates, so the panel is mapped to global for the test and the
// area back to the parent for the move.
void OverlayToast::stepAsideFromCoveredAreas(const QWidget& parent) {
    if (!coveredAreas_)
        return;
    const QList<QRect> areas = coveredAreas_();
    // Each step clears one area; as many steps as areas, so a crowded canvas cannot loop.
    for (qsizetype step = 0; step < areas.size(); ++step) {
        // Taken afresh in each step, because the previous move may have brought the panel onto
        // another area.
        const QRect mine(parent.mapToGlobal(pos()), size());
        const auto hit = std::find_if(areas.begin(), areas.end(),
                                      [&mine](const QRect& area) { return area.intersects(mine); });
        if (hit == areas.end())
            return;
        // Beside the area, on whichever side leaves the bubbles whole on the canvas; below it
        // when neither does.
        const QRect area(parent.mapFromGlobal(hit->topLeft()), hit->size());
        QPoint to = pos();
        if (area.left() - kGap - width() >= 0)
            to.setX(area.left() - kGap - width());
        else if (area.right() + kGap + width() < parent.width())
            to.setX(area.right() + kGap + 1);
        else
            to.setY(area.bottom() + kGap + 1);
        move(to);
    }
}

// Brings half-faded bubbles back to full opacity; held_ then keeps onTick from fading them again
// until the release.
void OverlayToast::mousePressEvent(QMouseEvent* event) {
    held_ = true;
    for (ToastEntry& e : entries_)
        e.opacity = 1.0f;
    update();
    OverlayPanel::mousePressEvent(event);
}

void OverlayToast::mouseReleaseEvent(QMouseEvent* event) {
    OverlayPanel::mouseReleaseEvent(event);
    held_ = false;
    // Grants at least three more seconds without shortening a longer hold: at time 10000, an
    // expiry of 9000 becomes 13000, while 15000 stays.
    const int64_t until = now() + 3000;
    for (ToastEntry& e : entries_)
        e.expiry = std::max(e.expiry, until);
}

void OverlayToast::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(font());
    const QFontMetrics metrics(font());
    for (int i = 0; i < entries_.size(); ++i) {
        const ToastEntry& e = entries_[i];
        // Oldest at the top, each centred in the panel's width. The vertical step must match the
        // height computed in fitToContent, or the last bubble would be cut off.
        const QRectF bubble((width() - e.width) / 2, (kBubbleHeight + kGap) * i, e.width, kBubbleHeight);
        paintFrame(p, bubble, e.opacity, palette());
        QColor text = palette().color(QPalette::WindowText);
        text.setAlpha(int(e.opacity * 245));
        p.setPen(text);
        p.drawText(bubble, Qt::AlignCenter, metrics.elidedText(e.text, Qt::ElideRight, e.width - 32));
    }
}

} // namespace vesk
