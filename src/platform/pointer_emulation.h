#pragma once

#include <QList>
#include <QRect>

#include <cstdint>
#include <functional>
#include <optional>

namespace vesk::platform {

// The system pointer services the pen code drives when a Wintab pen works outside the canvas:
// absolute mouse input, cursor placement and dragging a window by its title bar. On Windows
// these are SendInput, mouse_event, SetCursorPos and SetWindowPos; here the calls only record
// what they were asked (the X server's pointer is left alone), so tests can check them.
// Main thread only.

namespace mouseflag {
constexpr uint32_t kMove = 0x0001;
constexpr uint32_t kLeftDown = 0x0002;
constexpr uint32_t kLeftUp = 0x0004;
constexpr uint32_t kRightDown = 0x0008;
constexpr uint32_t kRightUp = 0x0010;
constexpr uint32_t kVirtualDesk = 0x4000;
constexpr uint32_t kAbsolute = 0x8000;
} // namespace mouseflag

constexpr int kHitClient = 1;
constexpr int kHitCaption = 2;

// The virtual screen in physical pixels (every screen together): left, top, width, height.
struct VirtualScreen {
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
};
// The union of Qt's screens in device pixels, unless a test set one.
VirtualScreen virtualScreen();
void setVirtualScreenForTests(std::optional<VirtualScreen> screen);

struct PointerCall {
    enum Kind { SendInput, MouseEvent, SetCursorPos, SetWindowPos };
    Kind kind = SendInput;
    int64_t x = 0; // SendInput: normalised 0..65535 dx; others: screen pixels
    int64_t y = 0;
    uint32_t flags = 0;
    uintptr_t window = 0;
};

// One absolute mouse input (SendInput with MOUSEINPUT).
void sendMouseInput(int64_t dx, int64_t dy, uint32_t flags);
void mouseEvent(uint32_t flags);
void setCursorPos(int32_t x, int32_t y);
// Moves a top-level window's top-left to (x, y) without size, z-order or activation changes.
void setWindowPos(uintptr_t nativeWindow, int32_t x, int32_t y);

QList<PointerCall> recordedPointerCalls();
void clearRecordedPointerCalls();

// WM_NCHITTEST of a window at a screen point. Here every point is client area (kHitClient):
// the title bars belong to the window manager, which does not answer; tests may script it.
int nonClientHitTest(uintptr_t nativeWindow, int32_t x, int32_t y);
void setNonClientHitTestForTests(std::function<int(uintptr_t, int32_t, int32_t)> hitTest);
// IsZoomed and GetWindowRect through Qt's window of that handle; false and an empty rect when
// no window of the program has it.
bool isWindowMaximised(uintptr_t nativeWindow);
QRect windowRect(uintptr_t nativeWindow);

// GetPointerType, looked up at run time: absent when the system has none (always here unless
// a test installed one), otherwise the pointer type of an id (3 = pen).
using PointerTypeLookup = std::function<uint32_t(uint32_t pointerId)>;
const PointerTypeLookup& pointerTypeLookup();
void setPointerTypeLookupForTests(PointerTypeLookup lookup);
constexpr uint32_t kPointerTypePen = 3;

// GetAsyncKeyState of a key (a Qt key code): whether it is physically down now, from the
// application's key-state tracker once it is installed. Absent when
// the system cannot tell (here, unless a test set an answer).
std::optional<bool> asyncKeyDown(int qtKey);
void setAsyncKeyStateForTests(std::function<std::optional<bool>(int)> state);

} // namespace vesk::platform
