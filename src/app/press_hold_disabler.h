#pragma once

#include <QObject>

namespace vesk {

// Installed on the application object, so it sees the events of every object: each top-level
// window that is shown gets the pen service property that turns press-and-hold (right-click
// emulation), tap and barrel feedback and flicks off. Never consumes an event. Main thread.
class PressHoldDisabler : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace vesk
