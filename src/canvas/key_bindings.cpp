/*
 * Answers whether a key event is the one bound to a command id, for widgets that don't hold the
 * shortcuts themselves. One process-wide pointer supplies the bindings. The id-based tests at the
 * end fetch the current binding through boundKey and hand it to the matching test in keymatch, so
 * a changed binding takes effect on the next event. With no lookup installed the binding is an
 * empty sequence, which fails the one-chord check, and no id matches.
 */
#include "canvas/key_bindings.h"

#include <QKeyEvent>

namespace vesk {

namespace {

// Not owned: whoever installs a lookup must remove it with null before destroying it, or the next
// key event reads a dead object.
const KeyBindingLookup* g_lookup = nullptr;

// Masking both sides with these four drops other flags such as KeypadModifier, so a keypad 5
// carrying that flag still equals a binding on plain 5.
constexpr Qt::KeyboardModifiers kChordModifiers =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

bool isModifierKey(int key) {
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Meta || key == Qt::Key_Alt ||
           key == Qt::Key_AltGr;
}

bool usableKey(int key) {
    return key != 0 && key != Qt::Key_unknown;
}

// The unshifted partner of a shifted US punctuation key, or 0.
int unshiftedPartner(int key) {
    // Letters need no entry here, because Qt reports the same key code for them with or without
    // Shift.
    switch (key) {
    case Qt::Key_Plus:
        return Qt::Key_Equal;
    case Qt::Key_Colon:
        return Qt::Key_Semicolon;
    case Qt::Key_Less:
        return Qt::Key_Comma;
    case Qt::Key_Greater:
        return Qt::Key_Period;
    case Qt::Key_Question:
        return Qt::Key_Slash;
    case Qt::Key_Underscore:
        return Qt::Key_Minus;
    case Qt::Key_BraceLeft:
        return Qt::Key_BracketLeft;
    case Qt::Key_Bar:
        return Qt::Key_Backslash;
    case Qt::Key_BraceRight:
        return Qt::Key_BracketRight;
    default:
        return 0;
    }
}

} // namespace

void setKeyBindingLookup(const KeyBindingLookup* lookup) {
    g_lookup = lookup;
}

const KeyBindingLookup* keyBindingLookup() {
    return g_lookup;
}

QKeySequence boundKey(const QString& id) {
    return g_lookup ? g_lookup->keyFor(id) : QKeySequence();
}

namespace keymatch {

bool matches(const QKeySequence& binding, const QKeyEvent& event) {
    const int key = event.key();
    if (binding.count() != 1 || !usableKey(key) || isModifierKey(key))
        return false;
    const QKeyCombination chord = binding[0];
    const Qt::KeyboardModifiers mods = event.modifiers() & kChordModifiers;
    return chord.key() == Qt::Key(key) && (chord.keyboardModifiers() & kChordModifiers) == mods;
}

bool matchesIgnoringShift(const QKeySequence& binding, const QKeyEvent& event) {
    const int key = event.key();
    if (binding.count() != 1 || !usableKey(key) || isModifierKey(key))
        return false;
    const QKeyCombination chord = binding[0];
    const Qt::KeyboardModifiers chordMods = chord.keyboardModifiers() & kChordModifiers & ~Qt::ShiftModifier;
    const Qt::KeyboardModifiers mods = event.modifiers() & kChordModifiers;
    const Qt::KeyboardModifiers modsNoShift = mods & ~Qt::ShiftModifier;
    if (chord.key() == Qt::Key(key) && chordMods == modsNoShift)
        return true;
    // Example: the binding is Ctrl+= and the event is Key_Plus with Ctrl and Shift. Plus differs
    // from Equal above, but its partner is Equal and both sides reduce to Ctrl, so it matches. The
    // mapping runs one way: an event for "=" doesn't match a binding on "+".
    if (mods & Qt::ShiftModifier) {
        const int partner = unshiftedPartner(key);
        if (partner != 0 && chord.key() == Qt::Key(partner) && chordMods == modsNoShift)
            return true;
    }
    return false;
}

bool matchesKeyOnly(const QKeySequence& binding, const QKeyEvent& event) {
    const int key = event.key();
    // Modifier keys aren't turned away as in the other two tests, so a binding on a lone modifier
    // can match. Ctrl+Z still matches Z when Ctrl was let go first.
    if (binding.count() != 1 || !usableKey(key))
        return false;
    return binding[0].key() == Qt::Key(key);
}

} // namespace keymatch

bool keyMatches(const QString& id, const QKeyEvent& event) {
    return keymatch::matches(boundKey(id), event);
}

bool keyMatchesIgnoringShift(const QString& id, const QKeyEvent& event) {
    return keymatch::matchesIgnoringShift(boundKey(id), event);
}

bool keyMatchesKeyOnly(const QString& id, const QKeyEvent& event) {
    return keymatch::matchesKeyOnly(boundKey(id), event);
}

} // namespace vesk
