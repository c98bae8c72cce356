#pragma once

#include <QObject>

#include <optional>
#include <unordered_set>

class QCoreApplication;

namespace vesk::platform {

// Which keys are physically down, as far as this program can tell: the stand-in for
// GetAsyncKeyState. Windows answers for the whole system; here the tracker watches every key
// press and release the application receives (an application event filter) and forgets every
// held key when the application loses the keyboard, since a key let go in another program
// sends us nothing. So a key released elsewhere reads as up on return, which is what the
// callers want to find out (Space released outside the window). Main thread only.
class KeyStateTracker : public QObject {
    Q_OBJECT

public:
    // The process-wide tracker, made on first use.
    static KeyStateTracker& instance();
    // Installs the tracker on the application once; later calls do nothing.
    void install(QCoreApplication* app);
    bool isInstalled() const { return installed_; }

    // Whether a Qt key code is down; absent before the tracker is installed and nothing was
    // set for tests.
    std::optional<bool> isDown(int qtKey) const;
    // Tests set the state of a key directly (and so get an answer without installing).
    void setDown(int qtKey, bool down);
    void clear();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    KeyStateTracker() = default;
    std::unordered_set<int> down_;
    bool installed_ = false;
    bool set_ = false;
};

// The digit of a key on the top row of the main keyboard from its native scan code (X
// keycodes 10..19 stand for 1..9 and 0, whatever Shift makes of them), or -1. Shift with a
// top-row digit gives "!" or "@" as the key; the scan code still names the digit.
int topRowDigitFromScanCode(quint32 nativeScanCode);

} // namespace vesk::platform
