#pragma once

#include "platform/screen_metrics.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace vesk {

// The interface scale that fits a screen: 100, or less on a small logical screen (the logical
// size is the pixel size divided by dpi / 96), in steps of 5 down to 50.
int suggestedScalePercent(const platform::ScreenMetrics& screen);

// Qt 6.4 on X11 draws popups and dialogs larger than their windows, and hit-tests them at other
// places, at every device scale factor below 1 (menus lose their last entries, dialogs their
// buttons). So a scale below this is never applied as a device factor here: the interface is
// made smaller through its fonts instead, which the style's metrics follow.
inline constexpr int kSmallestDeviceScalePercent = 100;

struct InterfaceScaleDecision {
    int suggestedPercent = 100;
    int runningPercent = 100;
    int fontPercent = 100;                    // the application font's share of its normal size
    std::optional<int> storeValue;            // written to "interface/scalePercent" when set
    std::optional<QByteArray> setEnvironment; // new QT_SCALE_FACTOR when set
    QString note;                             // what was applied and why, for the log
};

// storedValue: "interface/scalePercent" as read (0 when absent or unreadable).
// environment: QT_SCALE_FACTOR when set (even empty), which always wins and is never touched.
InterfaceScaleDecision decideInterfaceScale(const platform::ScreenMetrics& screen, int storedValue,
                                            const std::optional<QByteArray>& environment);

// Settles the scale before the application object exists: asks the screen, reads and perhaps
// writes the settings store directly (the settings object cannot be used yet), perhaps sets
// QT_SCALE_FACTOR, and fills the two scale figures of startupFacts(). Main thread.
void applyInterfaceScale();
// With the application object in place: shrinks the application font when the scale is carried
// by the font, and logs what was applied ("[Scale]"). Main thread, after the log is installed.
void applyInterfaceFontScale();
void applyInterfaceScale(const platform::ScreenMetrics& screen); // with a given screen, for tests

} // namespace vesk
