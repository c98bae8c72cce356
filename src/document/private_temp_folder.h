#pragma once

#include <QString>

namespace vesk {

// The program's own folder under the system temporary folder, where the tile pager keeps its
// page file and the undo history its scratch files when no folder is configured, so that
// nobody else can place or watch files there.
//
// On Unix the folder is "<temp>/vesk-paint-<uid>", made on first use with mode 0700. It is
// used only when it is a real directory (not a link) owned by this user; access for group or
// others is taken away. Elsewhere it is "<temp>/vesk-paint". Empty when the folder cannot be
// made or fails a check.
//
// Any thread may call it; it keeps no state.
QString privateTempFolder();

} // namespace vesk
