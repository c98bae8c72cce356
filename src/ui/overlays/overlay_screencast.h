#pragma once

#include "ui/overlays/overlay_panel.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <functional>

class QKeyEvent;

namespace vesk {

class ShortcutRegistry;

// One row of keys on the screencast panel.
struct ScreencastEntry {
    QString text;      // the chord as shown: "Ctrl+Shift+S", "Wheel Down", "Ctrl"
    QString label;     // the bound command's label, empty when none
    QString commandId; // the bound command's id, empty when none
    QList<int> heldKeys;
    int width = 64;
    // 1 for a fresh row; 0 for a row whose repeats are counted by its command's triggers.
    int repeatCount = 1;
    bool countsTriggers = false;
    bool modifierOnly = false;
    bool held = false;
    int64_t pressTime = 0;
    int64_t expiry = 0; // fading starts here
    float opacity = 1.0f;

    QString repeatText() const;
};

// A global command reachable by one key combination.
struct ScreencastShortcut {
    QString commandId;
    QString label;
    bool hasAction = false;
};

// The panel for recording tutorials: while shown it watches every key, mouse button and wheel
// step of the application (through an application event filter that never consumes anything)
// and shows them as a short stack of rows that fade 1.6 s after their keys are let go, with a
// mouse glyph below, or a pen glyph and a pressure bar while a pen is near. A row names the
// command its key runs; a command's repeat mark counts how often it really ran. Main thread
// only.
class OverlayScreencast : public OverlayPanel {
    Q_OBJECT
public:
    static constexpr int kMaxRows = 8;
    static constexpr int kHoldMs = 1600;
    static constexpr int kFadeMs = 500;
    static constexpr int kStuckMs = 10000;
    static constexpr int kPenIdleMs = 1000;
    static constexpr int kPressureRepaintMs = 32;
    static constexpr int kWheelFlashMs = 220;
    static constexpr int kPointerHeight = 40;
    static constexpr int kRowGap = 4;

    // The registry whose global commands the rows name; the process-wide one when null.
    OverlayScreencast(const QString& key, QWidget* parent, ShortcutRegistry* registry = nullptr);
    ~OverlayScreencast() override;

    bool wantsVisible() const override { return true; }

    // The clock all times are read from (milliseconds, monotonic). Tests replace it to step
    // through time without sleeping.
    using Clock = std::function<int64_t()>;
    void setClock(Clock clock);

    const QList<ScreencastEntry>& rows() const { return rows_; }
    const QHash<int, ScreencastShortcut>& shortcutTable() const { return shortcutTable_; }
    bool isFilterInstalled() const { return filterInstalled_; }
    bool isTicking() const { return tickTimer_.isActive(); }
    bool penShown() const { return penShown_; }
    bool barrelDown() const { return barrelDown_; }
    float pressure() const { return pressure_; }
    int mouseButtons() const { return mouseButtons_; }
    int wheelDirection() const { return wheelDirection_; }
    int minWidth() const { return minWidth_; }
    int rowHeight() const { return rowHeight_; }

    // "Ctrl", "Alt", "Shift", "Meta" for the bits set, in that order, joined by "+". Qt's own
    // chord text names the Meta key "Meta" here, so one press shows one name throughout.
    static QString modifierNames(Qt::KeyboardModifiers modifiers);
    // The chord a key event shows.
    static QString chordText(const QKeyEvent& event);

public slots:
    void notePressure(float pressure);
    void noteProximity(bool entering);
    void noteBarrel(bool down);
    void onTick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int64_t now() const;
    void installFilter();
    void removeFilter();
    // watched: the object the key is delivered to; a text field there takes typed keys.
    void handleKeyPress(const QKeyEvent& event, const QObject* watched);
    void handleKeyRelease(const QKeyEvent& event);
    bool handleWheel(QObject* watched, const QEvent* event);
    void releaseAllRows();
    void addKeystroke(const QString& text, int key, bool modifierKey, int combination);
    void describeKey(ScreencastEntry& row, int combination) const;
    int rowWidth(const ScreencastEntry& row) const;
    void rebuildShortcutTable();
    void dropShortcutTable();
    void onCommandTriggered(const QString& commandId);
    void updateMinWidth();
    void setPenShown(bool on);
    void fitToContent();
    void restartFade();
    void paintMouseGlyph(QPainter& p, const QRectF& r) const;
    void paintPenGlyph(QPainter& p, const QRectF& r) const;

    ShortcutRegistry* registry_ = nullptr;
    QList<ScreencastEntry> rows_;
    QElapsedTimer elapsed_;
    Clock clock_;
    QTimer tickTimer_;
    QHash<int, ScreencastShortcut> shortcutTable_;
    QList<QMetaObject::Connection> actionConnections_;
    int mouseButtons_ = 0;
    float pressure_ = 0.0f;
    int wheelDirection_ = 0;
    int64_t wheelFlashUntil_ = 0;
    int64_t lastPenRepaint_ = 0;
    int64_t lastPenActivity_ = -100000;
    bool penShown_ = false;
    bool barrelDown_ = false;
    bool filterInstalled_ = false;
    int rowHeight_ = 28;
    int minWidth_ = 44;
    // A wheel event travels from the widget under the pointer up through its parents, passing
    // the filter at each: one step is counted once.
    const QEvent* lastWheel_ = nullptr;
    quint64 lastWheelTimestamp_ = 0;
    QPointer<QObject> lastWheelReceiver_;
};

} // namespace vesk
