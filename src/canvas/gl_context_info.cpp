/*
 * Fills a plain struct with what a context reports about itself, and turns such a struct into the
 * text of a message box. The struct is the only link between the two functions: a version left at
 * zero, or a renderer or version string left empty, makes the message drop its line.
 */
#include "canvas/gl_context_info.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QStringList>

namespace vesk {

GlContextInfo queryGlContextInfo(QOpenGLContext* context) {
    GlContextInfo info;
    if (!context)
        return info;
    const QSurfaceFormat format = context->format();
    info.majorVersion = format.majorVersion();
    info.minorVersion = format.minorVersion();
    info.coreProfile = format.profile() == QSurfaceFormat::CoreProfile;
    QOpenGLFunctions* f = context->functions();
    // The version and profile are already filled in here, so the message can still name the OpenGL
    // version without any driver strings.
    if (!f)
        return info;
    auto read = [f](GLenum name) {
        const GLubyte* s = f->glGetString(name);
        // The placeholder is not empty, so a driver that returns null still gets its line in the
        // message, reading "(unavailable)".
        return s ? QString::fromUtf8(reinterpret_cast<const char*>(s)) : QStringLiteral("(unavailable)");
    };
    info.vendor = read(GL_VENDOR);
    info.renderer = read(GL_RENDERER);
    info.version = read(GL_VERSION);
    return info;
}

QString openGlUnavailableMessage(const GlContextInfo& info, const QString& logPath) {
    QStringList lines;
    lines << QStringLiteral("Vesk Paint needs a graphics processor with OpenGL 4.5 support, and this "
                            "computer's graphics can't provide it.")
          << QString();
    if (info.majorVersion > 0) {
        // Version 3.3 without a core profile reads "This computer reports OpenGL 3.3, and not as a
        // core profile."
        lines << QStringLiteral("This computer reports OpenGL %1.%2%3.")
                     .arg(info.majorVersion)
                     .arg(info.minorVersion)
                     .arg(info.coreProfile ? QString() : QStringLiteral(", and not as a core profile"))
              << QString();
    }
    bool wroteDetails = false;
    if (!info.renderer.isEmpty()) {
        lines << QStringLiteral("Graphics processor:  %1").arg(info.renderer);
        wroteDetails = true;
    }
    if (!info.version.isEmpty()) {
        lines << QStringLiteral("Driver reports:  %1").arg(info.version);
        wroteDetails = true;
    }
    // The blank line closes the details block, so it is added only if that block has a line.
    if (wroteDetails)
        lines << QString();
    lines << QStringLiteral(
                 "If this computer has more than one graphics processor, setting Vesk Paint to use "
                 "the high performance one in the system's graphics settings will often resolve "
                 "this. Otherwise the graphics hardware or its driver is older than Vesk Paint can "
                 "run on.")
          << QString() << QStringLiteral("Painting won't work until this is resolved.");
    if (!logPath.isEmpty())
        lines << QString() << QStringLiteral("Full details were written to:") << logPath;
    return lines.join(QLatin1Char('\n'));
}

} // namespace vesk
