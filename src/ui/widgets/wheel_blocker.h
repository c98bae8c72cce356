#pragma once

#include <QObject>

class QWidget;

namespace vesk {

// In long scrolling forms the wheel must scroll the page, not silently change whichever
// slider, spin box or combo box passes under the pointer. The blocker takes those
// controls' wheel events and hands them to the viewport of the enclosing scroll area;
// outside one the wheel is simply swallowed. Keys and clicks are untouched.
class WheelBlocker : public QObject {
    Q_OBJECT

public:
    explicit WheelBlocker(QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_forwarding = false;
};

namespace ui {

// Installs one WheelBlocker (owned by owner, else by root) on every slider, spin box and
// combo box under root. Controls created afterwards are not covered: call it once the
// form is built.
void installWheelBlocker(QWidget* root, QObject* owner = nullptr);

} // namespace ui

} // namespace vesk
