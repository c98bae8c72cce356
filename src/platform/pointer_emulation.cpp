/*
 * Stands in for system pointer, window and key calls. Calls that would move the pointer or a
 * window only append to a record, while queries answer from Qt, the key tracker or a fixed
 * default. Tests can replace several of those answers through hooks kept in function-local
 * statics, and an empty hook brings the default back. Rectangles taken from Qt are scaled to
 * device pixels.
 */
#include "platform/pointer_emulation.h"

#include "platform/key_state_tracker.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <cmath>

namespace vesk::platform {

namespace {

std::optional<VirtualScreen>& screenOverride() {
    static std::optional<VirtualScreen> s;
    return s;
}

QList<PointerCall>& calls() {
    static QList<PointerCall> list;
    return list;
}

// At 4096 entries the oldest is dropped first, so the record holds the latest calls.
void record(const PointerCall& call) {
    // Bounded: a pen over the panels for a whole session must not grow the record without end.
    if (calls().size() >= 4096)
        calls().removeFirst();
    calls().append(call);
}

std::function<int(uintptr_t, int32_t, int32_t)>& hitTestHook() {
    static std::function<int(uintptr_t, int32_t, int32_t)> hook;
    return hook;
}

PointerTypeLookup& pointerTypeStore() {
    static PointerTypeLookup lookup;
    return lookup;
}

std::function<std::optional<bool>(int)>& keyStateHook() {
    static std::function<std::optional<bool>(int)> hook;
    return hook;
}

QWindow* windowOf(uintptr_t nativeWindow) {
    if (nativeWindow == 0 || !qGuiApp)
        return nullptr;
    for (QWindow* w : QGuiApplication::topLevelWindows()) {
        // handle() is tested first because winId() would create a native window for one that has
        // none yet.
        if (w->handle() && uintptr_t(w->winId()) == nativeWindow)
            return w;
    }
    return nullptr;
}

} // namespace

VirtualScreen virtualScreen() {
    // The override is checked before qGuiApp, so it works without an application object.
    if (screenOverride())
        return *screenOverride();
    VirtualScreen v;
    if (!qGuiApp)
        return v;
    QRect all;
    for (QScreen* s : QGuiApplication::screens()) {
        const QRect g = s->geometry();
        const double r = s->devicePixelRatio();
        // Origin and size are both scaled by the screen's own ratio before the union: 1920 x 1080
        // at 1.5 counts as 2880 x 1620. Without screens the rectangle stays empty, with width and
        // height 0.
        all |= QRect(int(std::lround(g.x() * r)), int(std::lround(g.y() * r)),
                     int(std::lround(g.width() * r)), int(std::lround(g.height() * r)));
    }
    v.left = all.left();
    v.top = all.top();
    v.width = all.width();
    v.height = all.height();
    return v;
}

void setVirtualScreenForTests(std::optional<VirtualScreen> screen) {
    screenOverride() = screen;
}

void sendMouseInput(int64_t dx, int64_t dy, uint32_t flags) {
    // The last value is the window handle, 0 here because the call names no window; setWindowPos()
    // fills it.
    record({PointerCall::SendInput, dx, dy, flags, 0});
}

void mouseEvent(uint32_t flags) {
    record({PointerCall::MouseEvent, 0, 0, flags, 0});
}

void setCursorPos(int32_t x, int32_t y) {
    record({PointerCall::SetCursorPos, x, y, 0, 0});
}

void setWindowPos(uintptr_t nativeWindow, int32_t x, int32_t y) {
    record({PointerCall::SetWindowPos, x, y, 0, nativeWindow});
}

QList<PointerCall> recordedPointerCalls() {
    return calls();
}

void clearRecordedPointerCalls() {
    calls().clear();
}

int nonClientHitTest(uintptr_t nativeWindow, int32_t x, int32_t y) {
    // Without a hook the arguments are ignored, so even a null handle answers kHitClient.
    if (hitTestHook())
        return hitTestHook()(nativeWindow, x, y);
    return kHitClient;
}

void setNonClientHitTestForTests(std::function<int(uintptr_t, int32_t, int32_t)> hitTest) {
    hitTestHook() = std::move(hitTest);
}

bool isWindowMaximised(uintptr_t nativeWindow) {
    const QWindow* w = windowOf(nativeWindow);
    // A null or unknown handle reads as not maximised.
    return w && (w->windowStates() & Qt::WindowMaximized);
}

QRect windowRect(uintptr_t nativeWindow) {
    const QWindow* w = windowOf(nativeWindow);
    if (!w)
        return {};
    // The frame geometry includes the title bar and borders the window system adds.
    const QRect g = w->frameGeometry();
    const double r = w->devicePixelRatio();
    return QRect(int(std::lround(g.x() * r)), int(std::lround(g.y() * r)), int(std::lround(g.width() * r)),
                 int(std::lround(g.height() * r)));
}

const PointerTypeLookup& pointerTypeLookup() {
    // Returns the stored object itself, so a reference kept by a caller sees a later replacement.
    return pointerTypeStore();
}

void setPointerTypeLookupForTests(PointerTypeLookup lookup) {
    pointerTypeStore() = std::move(lookup);
}

std::optional<bool> asyncKeyDown(int qtKey) {
    // The hook's answer is final: when it returns no value, the tracker is not asked instead.
    if (keyStateHook())
        return keyStateHook()(qtKey);
    return KeyStateTracker::instance().isDown(qtKey);
}

void setAsyncKeyStateForTests(std::function<std::optional<bool>(int)> state) {
    keyStateHook() = std::move(state);
}

} // namespace vesk::platform
