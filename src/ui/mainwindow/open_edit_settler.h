#pragma once

#include <QString>

#include <functional>
#include <vector>

namespace vesk {

// The one place of a window that knows every kind of open edit of the painting it shows: the
// sessions that lift pixels out of a layer, hold a result that is not in it yet, or preview
// into it. Every reader and switch of the painting asks here first. Those that must see the
// painting as the painter does (saves, exports, copies, tab and pane switches, closing, a
// history jump, the end of a challenge's time) have it settled: each session is committed
// into its own layer and painting. Those that must not interrupt the painter (the backup
// tick, recovery copies, a timelapse frame) wait while anything is open. A new kind of
// session is added here once. Main thread only.
class OpenEditSettler {
public:
    struct Session {
        QString name;
        // True while the session holds lifted or pending pixels.
        std::function<bool()> open;
        // Commits it into the layer and the painting it began on; nothing when none is open.
        std::function<void()> settle;
    };

    void addSession(Session session);
    // Commits every session, in the order they were added.
    void settle();
    // True while any session is open.
    bool anythingOpen() const;

private:
    std::vector<Session> sessions_;
};

} // namespace vesk
