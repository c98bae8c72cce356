#pragma once

#include <QString>

namespace vesk {

// Keeps a store file that existed but could not be read (damaged JSON, a wrong shape, briefly
// unreadable) from being overwritten by the store's next save, which would lose everything it
// held. The store tells the guard what its load found; before each save it asks beforeWrite(),
// which on the first save after an unreadable load renames the old file aside to
// "<name>.unreadable-<n>" (the lowest free n, so every such file is kept) and logs where it
// went. When the rename fails, no save is allowed for the rest of the run. Main thread only.
class UnreadableFileGuard {
public:
    // The file at path existed but did not load.
    void markUnreadable(const QString& path);
    // The load found no file, or read it whole: saving may replace it.
    void markReadable();

    // True when the store may write its file now. areaTag starts the log lines ("[Stats]").
    bool beforeWrite(const char* areaTag);

    // Where the unreadable file went; empty until it was moved.
    QString setAsidePath() const { return setAside_; }
    bool writeBlocked() const { return blocked_; }

private:
    QString pending_;
    QString setAside_;
    bool blocked_ = false;
};

} // namespace vesk
