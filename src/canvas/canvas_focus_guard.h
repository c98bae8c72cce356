#pragma once

#include <QObject>
#include <QPointer>

namespace vesk {

class CanvasWidget;

// Keeps the keyboard on the canvas so that its keys keep working: when another widget of the
// canvas's window takes the focus, the canvas takes it back on the next turn of the event
// loop. Text and number fields (line edits, spin boxes) and widgets of other windows (popups,
// dialogs, floating docks) keep theirs; a click into a field of a window that is not active
// activates that window and gives the field the keyboard. Installed by the main window on the
// application object; never consumes an event. Main thread only.
class CanvasFocusGuard : public QObject {
    Q_OBJECT

public:
    CanvasFocusGuard(CanvasWidget* canvas, QObject* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<CanvasWidget> canvas_;
};

} // namespace vesk
