#pragma once

#include <QAction>
#include <QPointer>

#include <cstdint>
#include <vector>

namespace vesk {

// The locks that take menu actions away while the window is in a mode that forbids them: no
// document (or the start screen over the documents), liquify, quick mask. The locks overlap
// (quick mask entered during liquify, a document closed during quick mask), so each action
// remembers the set of locks holding it and whether it was enabled before the first of them
// took it; it comes back only when the last lock holding it lets go. An action that was
// disabled before any lock took it is never taken, so it stays disabled afterwards.
//
// Knows nothing of menus: the window walks them and hands over the candidates. Main thread.
class ActionLockSet {
public:
    enum class Lock : uint8_t { Document = 1, Liquify = 2, QuickMask = 4 };

    // Takes every candidate that is enabled, or already held by another lock, for `lock`, and
    // disables it. Calling it again while locked takes only candidates enabled since; what the
    // lock holds stays held.
    void lock(Lock lock, const std::vector<QAction*>& candidates);
    // Lets go of what `lock` holds; an action no other lock holds gets its enabled state back.
    // Nothing when the lock is not on.
    void unlock(Lock lock);
    bool isLocked(Lock lock) const { return (active_ & bit(lock)) != 0; }

    bool holds(const QAction* action, Lock lock) const;
    bool isHeld(const QAction* action) const;
    // The actions `lock` holds, in the order it took them.
    std::vector<QAction*> actionsOf(Lock lock) const;

    // How other code enables or disables an action that may be held: a held action keeps
    // the value for its release and stays disabled; a free one takes it at once.
    void setEnabled(QAction* action, bool enabled);

private:
    static uint8_t bit(Lock lock) { return uint8_t(lock); }
    struct Hold {
        QPointer<QAction> action;
        uint8_t locks = 0;
        bool enabledBefore = true;
    };
    Hold* find(const QAction* action);
    const Hold* find(const QAction* action) const;

    std::vector<Hold> holds_;
    uint8_t active_ = 0;
};

} // namespace vesk
