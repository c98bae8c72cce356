#pragma once

#include <QKeySequence>
#include <QString>
#include <Qt>

class QKeyEvent;

namespace vesk {

// Widgets below the main window (the canvas above all) handle many keys themselves but
// may not know the main window's shortcut registry. They ask this lookup for the current
// key of a command id instead; the registry installs itself as the process-wide lookup when
// it is created. GUI thread only.
class KeyBindingLookup {
public:
    virtual ~KeyBindingLookup() = default;
    // The current key of an id; empty when the id has no key or is unknown.
    virtual QKeySequence keyFor(const QString& id) const = 0;
};

// Installs (or, with null, removes) the process-wide lookup. Not owned.
void setKeyBindingLookup(const KeyBindingLookup* lookup);
const KeyBindingLookup* keyBindingLookup();
// The current key of an id through the installed lookup; empty when none is installed.
QKeySequence boundKey(const QString& id);

// Matching a key event against a binding. A binding matches only when it holds exactly one
// chord, and never for key 0 or the unknown key.
namespace keymatch {
// Key plus Shift, Ctrl, Alt and Meta equal the chord (the keypad flag is ignored); a lone
// modifier press never matches.
bool matches(const QKeySequence& binding, const QKeyEvent& event);
// As `matches` with Shift removed from both sides; with Shift held, a shifted US
// punctuation key also matches the chord of its unshifted partner ("+" and "=", ...).
bool matchesIgnoringShift(const QKeySequence& binding, const QKeyEvent& event);
// The event's key equals the chord's key, modifiers ignored (key releases).
bool matchesKeyOnly(const QKeySequence& binding, const QKeyEvent& event);
} // namespace keymatch

// The three tests against the id's current binding.
bool keyMatches(const QString& id, const QKeyEvent& event);
bool keyMatchesIgnoringShift(const QString& id, const QKeyEvent& event);
bool keyMatchesKeyOnly(const QString& id, const QKeyEvent& event);

// The offset of an arrow key moved `step` units (left and up negative); false, with the
// offsets untouched, for any other key.
template <typename T>
bool arrowKeyOffset(int key, T step, T& dx, T& dy) {
    switch (key) {
    case Qt::Key_Left:
        dx = -step;
        return true;
    case Qt::Key_Right:
        dx = step;
        return true;
    case Qt::Key_Up:
        dy = -step;
        return true;
    case Qt::Key_Down:
        dy = step;
        return true;
    default:
        return false;
    }
}

} // namespace vesk
