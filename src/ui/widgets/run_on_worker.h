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

} // namespace vesk::ui
