#include "ui/mainwindow/open_edit_settler.h"

#include <algorithm>

namespace vesk {

void OpenEditSettler::addSession(Session session) {
    sessions_.push_back(std::move(session));
}

void OpenEditSettler::settle() {
    // Each settle does nothing when its session is closed, so none is skipped on a guess.
    for (const Session& session : sessions_)
        if (session.settle)
            session.settle();
}

bool OpenEditSettler::anythingOpen() const {
    return std::any_of(sessions_.begin(), sessions_.end(),
                       [](const Session& session) { return session.open && session.open(); });
}

} // namespace vesk
