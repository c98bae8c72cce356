/*
 * Keeps a set of held Qt key codes and answers queries from it. install() hooks the tracker into
 * the application, eventFilter() then updates the set, and isDown() reads it; setDown() writes to
 * the same set. The digit lookup at the end uses none of this state.
 */
#include "platform/key_state_tracker.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>

namespace vesk::platform {

KeyStateTracker& KeyStateTracker::instance() {
    static KeyStateTracker* tracker = new KeyStateTracker; // lives as long as the process
    return *tracker;
}

void KeyStateTracker::install(QCoreApplication* app) {
    // A null application leaves installed_ false, so a later call can still install.
    if (installed_ || !app)
        return;
    app->installEventFilter(this);
    installed_ = true;
}

std::optional<bool> KeyStateTracker::isDown(int qtKey) const {
    // clear() leaves set_ alone, so after a setDown() and a clear() the answer is false, not
    // absent.
    if (!installed_ && !set_)
        return std::nullopt;
    return down_.count(qtKey) != 0;
}

void KeyStateTracker::setDown(int qtKey, bool down) {
    set_ = true;
    if (down)
        down_.insert(qtKey);
    else
        down_.erase(qtKey);
}

void KeyStateTracker::clear() {
    down_.clear();
}

bool KeyStateTracker::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const auto* key = static_cast<const QKeyEvent*>(event);
        // A held key repeats press and release pairs on X11; only the real ones count.
        if (!key->isAutoRepeat()) {
            if (event->type() == QEvent::KeyPress)
                down_.insert(key->key());
            else
                down_.erase(key->key());
        }
        break;
    }
    case QEvent::ApplicationDeactivate:
        down_.clear();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

int topRowDigitFromScanCode(quint32 nativeScanCode) {
    // Code 10 gives 1 and 18 gives 9; 19 is the 0 key, which sits after the 9.
    if (nativeScanCode >= 10 && nativeScanCode <= 18)
        return int(nativeScanCode) - 9;
    if (nativeScanCode == 19)
        return 0;
    return -1;
}

} // namespace vesk::platform
