#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace vesk::ui {

// Runs work on a thread of its own while the calling (GUI) thread goes on drawing: the window
// repaints, and once the work has run past kProgressAfterMs a busy progress dialog over parent
// says what is being done. Input to the program waits until the work is done (it is neither
// lost nor handled against the half-done state), then the call returns. work must touch no
// widget and nothing the GUI thread may change meanwhile; an exception it throws is thrown
// here once the thread has ended.
inline constexpr int kProgressAfterMs = 300;
void runOnWorker(QWidget* parent, const QString& label, const std::function<void()>& work);
// As runOnWorker for a caller that shows progress of its own in an application-modal dialog:
// no dialog here, and the events of that dialog (its Cancel button) go on while the work runs.
void waitForWorker(const std::function<void()>& work);
// True while a runOnWorker or waitForWorker call of any window has work on its thread: the
// command that started it has left the painting part-way and finishes it once the call
// returns. GUI thread only.
bool workerRunning();

} // namespace vesk::ui
