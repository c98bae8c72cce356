/*
 * Keeps one Hold per action it disabled, with a bit for each lock on it, and restores the action
 * when the last bit goes. While a Hold exists, setEnabled writes to its record instead of the
 * action, so code that calls QAction::setEnabled directly on a held action has its change
 * overwritten at release.
 */
#include "ui/mainwindow/action_lock_set.h"


namespace vesk {

ActionLockSet::Hold* ActionLockSet::find(const QAction* action) {
    for (Hold& h : holds_)
        if (h.action == action)
            return &h;
    return nullptr;
}

const ActionLockSet::Hold* ActionLockSet::find(const QAction* action) const {
    for (const Hold& h : holds_)
        if (h.action == action)
            return &h;
    return nullptr;
}

void ActionLockSet::lock(Lock lock, const std::vector<QAction*>& candidates) {
    active_ |= bit(lock);
    for (QAction* action : candidates) {
        if (!action)
            continue;
        // This test comes before isEnabled because a held action is already disabled and would be
        // skipped: held by Document (1) and then taken by Liquify (2), its locks become 3.
        if (Hold* held = find(action)) {
            held->locks |= bit(lock);
            continue;
        }
        if (!action->isEnabled())
            continue;
        holds_.push_back(Hold{action, bit(lock), true});
        action->setEnabled(false);
    }
}

void ActionLockSet::unlock(Lock lock) {
    if (!isLocked(lock))
        return;
    active_ &= uint8_t(~bit(lock));
    std::vector<Hold> kept;
    kept.reserve(holds_.size());
    for (Hold& h : holds_) {
        if (!h.action)
            continue; // the action went with its menu
        // Releasing Liquify turns locks of 3 into 1, so the record is kept and the action stays
        // disabled until Document lets go.
        h.locks &= uint8_t(~bit(lock));
        if (h.locks != 0)
            kept.push_back(h);
        else
            h.action->setEnabled(h.enabledBefore);
    }
    holds_ = std::move(kept);
}

bool ActionLockSet::holds(const QAction* action, Lock lock) const {
    const Hold* h = find(action);
    return h && (h->locks & bit(lock)) != 0;
}

bool ActionLockSet::isHeld(const QAction* action) const {
    return find(action) != nullptr;
}

std::vector<QAction*> ActionLockSet::actionsOf(Lock lock) const {
    std::vector<QAction*> out;
    for (const Hold& h : holds_)
        if (h.action && (h.locks & bit(lock)) != 0)
            out.push_back(h.action);
    return out;
}

void ActionLockSet::setEnabled(QAction* action, bool enabled) {
    if (!action)
        return;
    if (Hold* held = find(action))
        held->enabledBefore = enabled;
    else
        action->setEnabled(enabled);
}

} // namespace vesk
