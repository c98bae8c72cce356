#pragma once

#include <QString>

class QOpenGLContext;

namespace vesk {

// What an OpenGL context says about itself, for the log and the unavailable message.
struct GlContextInfo {
    int majorVersion = 0;
    int minorVersion = 0;
    bool coreProfile = false;
    QString vendor;
    QString renderer;
    QString version;
};

// Version and profile from the context's format; the strings through the context's own
// function table ("(unavailable)" when the driver returns null; empty when the context
// has no function table). All zero or empty without a context. The context is current.
GlContextInfo queryGlContextInfo(QOpenGLContext* context);

// The text of the one message box that says the canvas cannot render.
QString openGlUnavailableMessage(const GlContextInfo& info, const QString& logPath);

} // namespace vesk
