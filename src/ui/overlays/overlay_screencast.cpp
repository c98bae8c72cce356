/*
 * Shows recent keystrokes, wheel turns, mouse buttons and pen state on a floating panel. While the
 * panel is shown, an application-wide event filter watches input without consuming it and passes
 * keys and wheel turns to addKeystroke, which grows the last row, counts a repeat on it or appends
 * a new one. describeKey finds the command behind a key in a table that exists only while the
 * panel is shown, and that command's live actions report back through onCommandTriggered, so one
 * press can be counted by what it ran. A timer then ages the rows until they fade. Each row caches
 * its width, so a change to its text, label or count must be followed by rowWidth and then
 * fitToContent.
 */
#include "ui/overlays/overlay_screencast.h"

#include "settings/app_settings.h"
#include "ui/mainwindow/shortcut_registry.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

bool isModifierKey(int key) {
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Meta || key == Qt::Key_Alt ||
           key == Qt::Key_AltGr;
}

// AltGr gives GroupSwitchModifier, which modifierNames has no word for, so AltGr pressed with no
// other modifier yields empty text and handleKeyPress adds no row for it.
Qt::KeyboardModifiers ownModifier(int key) {
    switch (key) {
    case Qt::Key_Shift:
        return Qt::ShiftModifier;
    case Qt::Key_Control:
        return Qt::ControlModifier;
    case Qt::Key_Meta:
        return Qt::MetaModifier;
    case Qt::Key_Alt:
        return Qt::AltModifier;
    case Qt::Key_AltGr:
        return Qt::GroupSwitchModifier;
    default:
        return Qt::NoModifier;
    }
}

// Dropping the keypad bit lets a keypad digit match a shortcut bound to the same digit. The row's
// text and the table lookup both pass through here, so they describe the same combination.
Qt::KeyboardModifiers chordModifiers(Qt::KeyboardModifiers m) {
    return m & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier);
}

// Alpha is on the 0 to 255 scale and is truncated: a row at opacity 0.5 painted with weight 245
// gives 122.5, so 122.
QColor withAlpha(QColor c, float alpha) {
    c.setAlpha(std::clamp(int(alpha), 0, 255));
    return c;
}

// Strict: an object is not its own ancestor, and a null on either side gives false.
bool objectIsAncestorOf(const QObject* ancestor, const QObject* child) {
    if (!ancestor || !child)
        return false;
    for (const QObject* o = child->parent(); o; o = o->parent())
        if (o == ancestor)
            return true;
    return false;
}

} // namespace

QString ScreencastEntry::repeatText() const {
    return QStringLiteral("(x") + QString::number(repeatCount) + QLatin1Char(')');
}

// A null registry falls back to the shared instance. The order matters: the row height is measured
// with the enlarged bold font, and updateMinWidth must set minWidth_ before fitToContent reads it.
OverlayScreencast::OverlayScreencast(const QString& panelKey, QWidget* parent, ShortcutRegistry* registry)
    : OverlayPanel(panelKey, QStringLiteral("Screencast Keys"), parent),
      registry_(registry ? registry : &ShortcutRegistry::instance()) {
    QFont f = font();
    f.setPointSizeF(f.pointSizeF() * 1.15);
    f.setWeight(QFont::Bold);
    setFont(f);
    rowHeight_ = QFontMetrics(f).height() + 12;
    elapsed_.start();
    updateMinWidth();
    fitToContent();
    // About 30 ticks a second. The timer is only prepared here; addKeystroke starts it and onTick
    // stops it once no row is left.
    tickTimer_.setInterval(33);
    connect(&tickTimer_, &QTimer::timeout, this, &OverlayScreencast::onTick);
    // A binding changed while the panel is hidden needs no work, since showEvent rebuilds the
    // table anyway.
    connect(registry_, &ShortcutRegistry::bindingChanged, this, [this] {
        if (isVisible())
            rebuildShortcutTable();
    });
}

OverlayScreencast::~OverlayScreencast() {
    removeFilter();
}

// An empty function brings back the built-in elapsed timer. Rows already shown keep times read
// from the previous clock, so both clocks should be set up before the first keystroke.
void OverlayScreencast::setClock(Clock clock) {
    clock_ = std::move(clock);
}

int64_t OverlayScreencast::now() const {
    return clock_ ? clock_() : elapsed_.elapsed();
}

void OverlayScreencast::installFilter() {
    if (filterInstalled_ || !qApp)
        return;
    qApp->installEventFilter(this);
    filterInstalled_ = true;
}

// The flag is cleared even when the application object is already gone, so a second call, such as
// the destructor's after a hide, does nothing.
void OverlayScreencast::removeFilter() {
    if (!filterInstalled_)
        return;
    if (qApp)
        qApp->removeEventFilter(this);
    filterInstalled_ = false;
}

// The table was dropped on hide, so it is built again here. applyLayout must come before
// snapIntoPlace, which starts from the current geometry and moves the panel aside if another one
// is in the way.
void OverlayScreencast::showEvent(QShowEvent* event) {
    OverlayPanel::showEvent(event);
    installFilter();
    rebuildShortcutTable();
    applyLayout();
    snapIntoPlace();
    raise();
}

// Without the filter, releases go unseen, so rows and buttons are cleared here rather than
// reappearing as held on the next show. The rows must go before fitToContent, which then shrinks
// the panel to the pointer row.
void OverlayScreencast::hideEvent(QHideEvent* event) {
    OverlayPanel::hideEvent(event);
    removeFilter();
    rows_.clear();
    mouseButtons_ = 0;
    tickTimer_.stop();
    dropShortcutTable();
    fitToContent();
}

// The old connections must be cut before a rebuild makes new ones, or one trigger would be counted
// twice.
void OverlayScreencast::dropShortcutTable() {
    for (const QMetaObject::Connection& c : actionConnections_)
        disconnect(c);
    actionConnections_.clear();
    shortcutTable_.clear();
}

// Takes only "global" actions bound to exactly one key combination; unbound actions and multi-step
// sequences are skipped. The table key is the key code joined with its modifiers, the same integer
// handleKeyPress forms: Ctrl+S is 0x53 | 0x04000000 = 0x04000053.
void OverlayScreencast::rebuildShortcutTable() {
    dropShortcutTable();
    for (const ShortcutAction& action : registry_->actions()) {
        if (action.context != QStringLiteral("global"))
            continue;
        const QKeySequence seq = registry_->binding(action.id);
        if (seq.count() != 1)
            continue;
        ScreencastShortcut value{action.id, action.label, false};
        const QString id = action.id;
        // One command may have several live actions, and each is connected. With none, hasAction
        // stays false and repeats are counted by key presses instead of triggers.
        for (QAction* live : registry_->liveActions(id)) {
            actionConnections_.append(
                connect(live, &QAction::triggered, this, [this, id] { onCommandTriggered(id); }));
            value.hasAction = true;
        }
        shortcutTable_.insert(seq[0].toCombined(), value);
    }
}

// Only the newest row can count, and only if it shows this command. A held shortcut that
// auto-repeats starts at 0, becomes 1 on its first trigger and shows "(x2)" on the second.
void OverlayScreencast::onCommandTriggered(const QString& commandId) {
    if (!isVisible() || rows_.isEmpty())
        return;
    ScreencastEntry& row = rows_.last();
    if (row.commandId != commandId || !row.countsTriggers)
        return;
    row.repeatCount += 1;
    row.expiry = now() + kHoldMs;
    row.width = rowWidth(row);
    fitToContent();
    update();
}

// Returns false on every path, so the application still receives the event. Button state is kept
// as bits, so seeing one press at both the window and the widget changes nothing.
bool OverlayScreencast::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        mouseButtons_ |= int(static_cast<const QMouseEvent*>(event)->button());
        // A click soon after pen activity may come from the pen itself, so the mouse glyph returns
        // only after the pen has been idle for longer than kPenIdleMs.
        if (penShown_ && now() - lastPenActivity_ > kPenIdleMs)
            setPenShown(false);
        update();
        break;
    case QEvent::MouseButtonRelease:
        mouseButtons_ &= ~int(static_cast<const QMouseEvent*>(event)->button());
        update();
        break;
    case QEvent::KeyPress:
    // When a shortcut takes the key, no KeyPress follows, so ShortcutOverride is the one event
    // that shows it. It also comes before the action triggers, so the row already exists when
    // onCommandTriggered looks for it.
    case QEvent::ShortcutOverride:
        handleKeyPress(*static_cast<const QKeyEvent*>(event), watched);
        break;
    case QEvent::KeyRelease:
        handleKeyRelease(*static_cast<const QKeyEvent*>(event));
        break;
    case QEvent::Wheel:
        handleWheel(watched, event);
        break;
    case QEvent::ApplicationStateChange:
        if (static_cast<const QApplicationStateChangeEvent*>(event)->applicationState() !=
            Qt::ApplicationActive) {
            // Once another application is active, the key and button releases go there, so
            // everything held is let go now.
            releaseAllRows();
            mouseButtons_ = 0;
            barrelDown_ = false;
            update();
        }
        break;
    default:
        break;
    }
    return false;
}

namespace {

// A field that takes typed text: a key typed there writes into it and runs no command.
bool isTextField(const QObject* object) {
    if (const auto* edit = qobject_cast<const QLineEdit*>(object))
        return !edit->isReadOnly();
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(object))
        return !spin->isReadOnly();
    if (const auto* text = qobject_cast<const QTextEdit*>(object))
        return !text->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(object))
        return !plain->isReadOnly();
    return false;
}

// Shift is allowed, since a capital letter is still typing. Ctrl, Alt or Meta make the press a
// command even inside a field, and keys without text, such as F5, are not typed either.
bool isTypedKey(const QKeyEvent& event) {
    return !(event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) &&
           !event.text().isEmpty();
}

} // namespace

void OverlayScreencast::handleKeyPress(const QKeyEvent& event, const QObject* watched) {
    const int key = event.key();
    if (key == 0)
        return;
    // Auto-repeats, and the second event of one press, land on the row that holds the key.
    for (ScreencastEntry& row : rows_)
        if (row.held && row.heldKeys.contains(key)) {
            row.expiry = now() + kHoldMs;
            return;
        }
    const QString text = chordText(event);
    if (text.isEmpty())
        return;
    const bool modifierKey = isModifierKey(key);
    // A key typed into a field is shown as the key it is, not as the command it would run on
    // the canvas.
    const bool typed = isTextField(watched) && isTypedKey(event);
    // -1 means no lookup: the row then has no label and belongs to no command.
    const int combination =
        modifierKey || typed || key == Qt::Key_unknown ? -1 : key | int(chordModifiers(event.modifiers()));
    addKeystroke(text, key, modifierKey, combination);
}

// With Ctrl+S the row holds both keys, so releasing S leaves it held by Ctrl, and its hold time
// starts when Ctrl goes up too. An auto-repeat release is skipped because the key is still down.
void OverlayScreencast::handleKeyRelease(const QKeyEvent& event) {
    if (event.isAutoRepeat())
        return;
    const int key = event.key();
    for (ScreencastEntry& row : rows_) {
        if (!row.held || !row.heldKeys.contains(key))
            continue;
        row.heldKeys.removeAll(key);
        if (row.heldKeys.isEmpty()) {
            row.held = false;
            row.expiry = now() + kHoldMs;
        }
        update();
        // Stopping at the first match is enough: handleKeyPress refuses a key that a held row
        // already has, so no two held rows share one.
        return;
    }
}

bool OverlayScreencast::handleWheel(QObject* watched, const QEvent* event) {
    // The window's copy of the event is followed by the widget's own.
    if (!watched || !watched->isWidgetType())
        return false;
    const auto* wheel = static_cast<const QWheelEvent*>(event);
    // A wheel event that a widget ignores is offered to its parents, and the filter sees it each
    // time. The same address, the same timestamp and a receiver above the previous one mark it as
    // the same turn. The stored event pointer is only compared, never read, since that event may
    // be gone.
    const bool passedOn = event == lastWheel_ && wheel->timestamp() == lastWheelTimestamp_ &&
                          objectIsAncestorOf(watched, lastWheelReceiver_.data());
    lastWheel_ = event;
    lastWheelTimestamp_ = wheel->timestamp();
    lastWheelReceiver_ = watched;
    if (passedOn)
        return false;
    const int dy = wheel->angleDelta().y();
    // A purely horizontal turn has no vertical angle and adds no row.
    if (dy == 0)
        return false;
    wheelDirection_ = dy > 0 ? 1 : -1;
    wheelFlashUntil_ = now() + kWheelFlashMs;
    // Key 0 means nothing is held, so the row's hold time runs at once. Ctrl held during a turn
    // keeps its own row and the turn gets a new one; the next turn the same way makes that "(x2)".
    addKeystroke(dy > 0 ? QStringLiteral("Wheel Up") : QStringLiteral("Wheel Down"), 0, false, -1);
    return true;
}

void OverlayScreencast::releaseAllRows() {
    const int64_t expiry = now() + kHoldMs;
    for (ScreencastEntry& row : rows_)
        if (row.held) {
            row.heldKeys.clear();
            row.held = false;
            row.expiry = expiry;
        }
}

// The order is fixed whatever the order of pressing, so Shift then Ctrl reads "Ctrl+Shift".
// Modifiers without a name here give an empty string.
QString OverlayScreencast::modifierNames(Qt::KeyboardModifiers m) {
    QStringList names;
    if (m & Qt::ControlModifier)
        names << QStringLiteral("Ctrl");
    if (m & Qt::AltModifier)
        names << QStringLiteral("Alt");
    if (m & Qt::ShiftModifier)
        names << QStringLiteral("Shift");
    if (m & Qt::MetaModifier)
        names << QStringLiteral("Meta");
    return names.join(QLatin1Char('+'));
}

QString OverlayScreencast::chordText(const QKeyEvent& event) {
    const int key = event.key();
    if (key == Qt::Key_unknown || key == 0)
        return event.text().trimmed();
    // The modifiers reported with a modifier's own press may leave that key out, so it is added
    // here.
    if (isModifierKey(key))
        return modifierNames(event.modifiers() | ownModifier(key));
    const QString native =
        QKeySequence(key | int(chordModifiers(event.modifiers()))).toString(QKeySequence::NativeText);
    return native.isEmpty() ? event.text().trimmed() : native;
}

// The order of the cases matters. A held row of modifiers absorbs the next key; a released row
// with the same text that has not begun to fade is reused; otherwise a row is appended. With Ctrl
// kept down, a second S finds a held row that is no longer modifiers only, so it gets a row of its
// own.
void OverlayScreencast::addKeystroke(const QString& text, int key, bool modifierKey, int combination) {
    const int64_t t = now();
    const int64_t expiry = t + kHoldMs;
    if (!rows_.isEmpty()) {
        ScreencastEntry& last = rows_.last();
        if (last.held) {
            if (last.modifierOnly && key != 0) {
                // The chord grows in place: Ctrl, then Ctrl+S.
                last.text = text;
                last.modifierOnly = modifierKey;
                last.heldKeys.append(key);
                last.pressTime = t;
                last.expiry = expiry;
                last.opacity = 1.0f;
                // This resets the count, so Ctrl tapped twice and then grown to Ctrl+S loses its
                // "(x2)". It must run before rowWidth, which measures the label and the count.
                describeKey(last, combination);
                last.width = rowWidth(last);
                restartFade();
                return;
            }
        } else if (last.text == text && last.opacity >= 1.0f) {
            // A row that counts triggers is left alone here, because the action's own signal will
            // add the one; counting both would turn two presses into four.
            if (!last.countsTriggers)
                last.repeatCount += 1;
            last.held = key != 0;
            last.heldKeys = key != 0 ? QList<int>{key} : QList<int>{};
            last.pressTime = t;
            last.expiry = expiry;
            last.width = rowWidth(last);
            restartFade();
            return;
        }
    }
    ScreencastEntry row;
    row.text = text;
    row.modifierOnly = modifierKey;
    row.held = key != 0;
    if (key != 0)
        row.heldKeys.append(key);
    row.repeatCount = 1;
    row.opacity = 1.0f;
    row.pressTime = t;
    row.expiry = expiry;
    describeKey(row, combination);
    row.width = rowWidth(row);
    rows_.append(row);
    // The oldest row goes even if its key is still down; the later release then finds no row and
    // changes nothing.
    while (rows_.size() > kMaxRows)
        rows_.removeFirst();
    fitToContent();
    if (!tickTimer_.isActive())
        tickTimer_.start();
    update();
}

void OverlayScreencast::describeKey(ScreencastEntry& row, int combination) const {
    const auto it = shortcutTable_.constFind(combination);
    if (it != shortcutTable_.constEnd()) {
        row.label = it->label;
        row.commandId = it->commandId;
        row.countsTriggers = it->hasAction;
        // A counted command starts at 0 because its first trigger adds the one. If the action
        // never fires, the count stays at 0 and nothing extra is drawn.
        row.repeatCount = it->hasAction ? 0 : 1;
    } else {
        row.label.clear();
        row.commandId.clear();
        row.countsTriggers = false;
        row.repeatCount = 1;
    }
}

// The paddings mirror paintEvent: 12 on each side, 10 before the label and 12 before the count. A
// text 60 wide, a label 80 wide and a count 30 wide give 84, then 174, then 216.
int OverlayScreencast::rowWidth(const ScreencastEntry& row) const {
    const QFontMetrics m(font());
    int w = m.horizontalAdvance(row.text) + 24;
    if (!row.label.isEmpty())
        w += m.horizontalAdvance(row.label) + 10;
    if (row.repeatCount > 1)
        w += m.horizontalAdvance(row.repeatText()) + 12;
    return std::max(w, 64);
}

void OverlayScreencast::onTick() {
    const int64_t t = now();
    bool changed = false;
    if (wheelDirection_ != 0 && wheelFlashUntil_ < t) {
        wheelDirection_ = 0;
        changed = true;
    }
    for (ScreencastEntry& row : rows_) {
        if (row.held) {
            // A release that never came (the key went up in another window).
            if (t - row.pressTime > kStuckMs) {
                row.heldKeys.clear();
                row.held = false;
                changed = true;
            }
            // A held row's expiry moves ahead on each tick, so it cannot fade while held. A row
            // just declared stuck gets it once more and so still has a full hold time before
            // fading.
            row.expiry = t + kHoldMs;
        } else if (t >= row.expiry) {
            // Linear fade: a quarter of kFadeMs past the expiry gives 0.75. At kFadeMs or later
            // the value is 0 or less, and the row is removed below before it can be painted.
            row.opacity = 1.0f - float(t - row.expiry) / float(kFadeMs);
            changed = true;
        }
    }
    const qsizetype before = rows_.size();
    rows_.erase(std::remove_if(rows_.begin(), rows_.end(),
                               [](const ScreencastEntry& row) { return row.opacity <= 0.0f; }),
                rows_.end());
    if (rows_.size() != before)
        fitToContent();
    if (rows_.isEmpty())
        tickTimer_.stop();
    if (changed)
        update();
}

// Refits, restarts the timer if needed and repaints after a row was changed in place. The caller
// has already set that row's expiry and width.
void OverlayScreencast::restartFade() {
    fitToContent();
    if (!tickTimer_.isActive())
        tickTimer_.start();
    update();
}

void OverlayScreencast::fitToContent() {
    int w = minWidth_;
    for (const ScreencastEntry& row : rows_)
        w = std::max(w, row.width);
    // Every row brings its own gap, so the last gap separates the rows from the pointer row.
    const int h = kPointerHeight + int(rows_.size()) * (rowHeight_ + kRowGap);
    if (size() == QSize(w, h))
        return;
    setFixedSize(w, h);
    // Placement depends on the panel's size, so it is worked out again after each resize; an
    // unchanged size returns earlier and leaves the panel where it is.
    applyLayout();
}

// 44 is the 20 wide glyph with 12 on each side. The pen adds 92, which is a gap of 10, the 74 wide
// track and a gap of 8, plus room for the widest reading. These must change together with
// paintEvent.
void OverlayScreencast::updateMinWidth() {
    minWidth_ = 44;
    if (penShown_)
        minWidth_ += 92 + QFontMetrics(font()).horizontalAdvance(QStringLiteral("100%"));
}

void OverlayScreencast::setPenShown(bool on) {
    if (on == penShown_)
        return;
    penShown_ = on;
    if (!on)
        barrelDown_ = false;
    updateMinWidth();
    fitToContent();
}

void OverlayScreencast::notePressure(float p) {
    if (!isVisible())
        return;
    // A value that is not finite counts as no pressure, so the bar and the percentage stay within
    // range.
    p = std::isfinite(p) ? std::clamp(p, 0.0f, 1.0f) : 0.0f;
    const int64_t t = now();
    // A hovering pen reports 0 and a mouse 1: only a pressure in between tells of a pen.
    if (p > 0.0f && p < 1.0f) {
        lastPenActivity_ = t;
        setPenShown(true);
    }
    if (!penShown_)
        return;
    // Touching down and lifting repaint at once, while changes in between are limited by
    // kPressureRepaintMs. Going from 0.4 to 0.5 may only be stored, but 0.1 to 0 always shows.
    const bool crossed = (p > 0.0f) != (pressure_ > 0.0f);
    pressure_ = p;
    lastPenActivity_ = t;
    if (crossed || t - lastPenRepaint_ > kPressureRepaintMs) {
        lastPenRepaint_ = t;
        update();
    }
}

void OverlayScreencast::noteProximity(bool entering) {
    if (!isVisible())
        return;
    if (entering) {
        lastPenActivity_ = now();
        setPenShown(true);
    } else {
        // Hiding the pen also releases the barrel button, and the pressure is zeroed so the next
        // approach does not start with an old reading.
        setPenShown(false);
        pressure_ = 0.0f;
    }
    update();
}

void OverlayScreencast::noteBarrel(bool down) {
    if (!isVisible() || down == barrelDown_)
        return;
    barrelDown_ = down;
    lastPenActivity_ = now();
    setPenShown(true);
    update();
}

// Draws the oldest row at the top and the pointer row below the last one, stepping by the same
// height and gap that fitToContent used to size the panel.
void OverlayScreencast::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(font());
    const QPalette& pal = palette();
    const QColor text = pal.color(QPalette::WindowText);
    const QFontMetrics m(font());

    int y = 0;
    for (const ScreencastEntry& row : rows_) {
        const QRectF frame(0, y, row.width, rowHeight_);
        paintFrame(p, frame, row.opacity, pal);
        const QRectF area(12, y, row.width - 24, rowHeight_);
        p.setPen(withAlpha(text, row.opacity * 245));
        p.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, row.text);
        if (!row.label.isEmpty()) {
            p.setPen(withAlpha(text, row.opacity * 165));
            p.drawText(area.adjusted(m.horizontalAdvance(row.text) + 10, 0, 0, 0),
                       Qt::AlignLeft | Qt::AlignVCenter, row.label);
        }
        if (row.repeatCount > 1) {
            p.setPen(withAlpha(text, row.opacity * 200));
            p.drawText(area, Qt::AlignRight | Qt::AlignVCenter, row.repeatText());
        }
        y += rowHeight_ + kRowGap;
    }

    const QRectF pointer(0, y, minWidth_, kPointerHeight);
    paintFrame(p, pointer, 1.0f, pal);
    const qreal cy = pointer.center().y();
    const QRectF glyph(pointer.x() + 12, cy - 14, 20, 28);
    if (penShown_) {
        paintPenGlyph(p, glyph);
        const QRectF track(glyph.right() + 10, cy - 4, 74, 8);
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(text, 40));
        p.drawRoundedRect(track, 4, 4);
        if (pressure_ > 0.0f) {
            p.setBrush(pal.color(QPalette::Highlight));
            // The bar is at least 8 wide, twice its corner radius, so a light touch stays visible:
            // 0.05 would give 3.7 and is drawn as 8, while 0.5 gives 37.
            p.drawRoundedRect(QRectF(track.x(), track.y(), std::max(double(pressure_) * 74.0, 8.0), 8), 4, 4);
        }
        p.setPen(withAlpha(text, 210));
        p.setBrush(Qt::NoBrush);
        const QRectF readout(track.right() + 8, pointer.y(), pointer.right() - track.right() - 8,
                             kPointerHeight);
        p.drawText(readout, Qt::AlignLeft | Qt::AlignVCenter,
                   QString::number(int(std::lround(pressure_ * 100.0f))) + QLatin1Char('%'));
    } else {
        paintMouseGlyph(p, glyph);
    }
}

void OverlayScreencast::paintMouseGlyph(QPainter& p, const QRectF& r) const {
    const QPalette& pal = palette();
    const QColor highlight = pal.color(QPalette::Highlight);
    const qreal w = r.width();
    const qreal h = r.height();
    QPainterPath body;
    body.addRoundedRect(r, 0.44 * w, 0.44 * w);
    const qreal split = r.top() + 0.44 * h;
    const qreal cx = r.center().x();

    p.save();
    // The buttons are filled as plain rectangles, and the clip gives them the body's rounded
    // corners. It is lifted before the outline, which would otherwise lose its outer half.
    p.setClipPath(body);
    p.setPen(Qt::NoPen);
    if (mouseButtons_ & Qt::LeftButton)
        p.fillRect(QRectF(r.left(), r.top(), cx - r.left(), split - r.top()), highlight);
    if (mouseButtons_ & Qt::RightButton)
        p.fillRect(QRectF(cx, r.top(), r.right() - cx, split - r.top()), highlight);
    p.restore();

    QColor line = pal.color(QPalette::WindowText);
    line.setAlpha(190);
    p.setPen(QPen(line, 1.3));
    p.setBrush(Qt::NoBrush);
    p.drawPath(body);
    p.drawLine(QPointF(r.left(), split), QPointF(r.right(), split));
    // The line between the buttons starts at 0.34 of the height, where the wheel ends: 0.1 from
    // the top plus its own 0.24.
    p.drawLine(QPointF(cx, r.top() + 0.34 * h), QPointF(cx, split));

    const QRectF wheel(cx - 0.11 * w, r.top() + 0.1 * h, 0.22 * w, 0.24 * h);
    const qreal radius = 0.11 * w;
    QPainterPath wheelPath;
    wheelPath.addRoundedRect(wheel, radius, radius);
    p.fillPath(wheelPath,
               (mouseButtons_ & Qt::MiddleButton) ? highlight : pal.color(QPalette::Window).darker(160));
    if (wheelDirection_ != 0) {
        p.save();
        p.setClipPath(wheelPath);
        const QRectF half = wheelDirection_ > 0
                                ? QRectF(wheel.left(), wheel.top(), wheel.width(), wheel.height() / 2)
                                : QRectF(wheel.left(), wheel.center().y(), wheel.width(), wheel.height() / 2);
        p.fillRect(half, highlight);
        p.restore();
    }
    p.drawPath(wheelPath);
}

// The tip is the lower 0.4 of the glyph and fills from its point upwards. At 28 high the tip
// measures 11.2, so a pressure of 0.5 colours the lowest 5.6.
void OverlayScreencast::paintPenGlyph(QPainter& p, const QRectF& r) const {
    const QPalette& pal = palette();
    const QColor highlight = pal.color(QPalette::Highlight);
    const qreal bw = 0.62 * r.width();
    const QRectF barrel(r.center().x() - bw / 2, r.top(), bw, 0.6 * r.height());
    QPolygonF tip;
    tip << barrel.bottomLeft() << barrel.bottomRight() << QPointF(r.center().x(), r.bottom());
    QPainterPath tipPath;
    tipPath.addPolygon(tip);
    tipPath.closeSubpath();
    if (pressure_ > 0.0f) {
        const qreal tipHeight = r.bottom() - barrel.bottom();
        const qreal filled = double(pressure_) * tipHeight;
        p.save();
        p.setClipRect(QRectF(r.left(), r.bottom() - filled, r.width(), filled));
        p.fillPath(tipPath, highlight);
        p.restore();
    }
    QColor line = pal.color(QPalette::WindowText);
    line.setAlpha(190);
    p.setPen(QPen(line, 1.3));
    p.setBrush(Qt::NoBrush);
    p.drawRect(barrel);
    p.drawPath(tipPath);
    const QRectF button(barrel.left() + 0.33 * barrel.width(), barrel.top() + 0.16 * barrel.height(),
                        0.34 * barrel.width(), 0.56 * barrel.height());
    if (barrelDown_)
        p.fillRect(button, highlight);
    p.drawRect(button);
}

} // namespace vesk
