#pragma once

#include "platform/screen_metrics.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace vesk {

// The interface scale that fits a screen: 100, or less on a small logical screen (the logical
// size is the pixel size divided by dpi / 96), in steps of 5 down to 50.
int suggestedScalePercent(const platform::ScreenMetrics& screen);

struct InterfaceScaleDecision {
    int suggestedPercent = 100;
    int runningPercent = 100;
    std::optional<int> storeValue;            // written to "interface/scalePercent" when set
    std::optional<QByteArray> setEnvironment; // new QT_SCALE_FACTOR when set
};

// storedValue: "interface/scalePercent" as read (0 when absent or unreadable).
// environment: QT_SCALE_FACTOR when set (even empty), which always wins and is never touched.
InterfaceScaleDecision decideInterfaceScale(const platform::ScreenMetrics& screen, int storedValue,
                                            const std::optional<QByteArray>& environment);

// Settles the scale before the application object exists: asks the screen, reads and perhaps
// writes the settings store directly (the settings object cannot be used yet), perhaps sets
// QT_SCALE_FACTOR, and fills the two scale figures of startupFacts(). Main thread.
void applyInterfaceScale();
void applyInterfaceScale(const platform::ScreenMetrics& screen); // with a given screen, for tests

} // namespace vesk
