/*
 * Learns about the graphics adapter from a short-lived OpenGL context. probeGlAdapters collects
 * the raw texts and memory figures as GlAdapterFacts, and adapterFromGlFacts turns them into a
 * record without touching OpenGL, so that step also works on facts from elsewhere.
 */
#include "platform/gl_adapter_probe.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>

namespace vesk::platform {

namespace {

constexpr unsigned kNvxDedicatedVidmem = 0x9047; // GL_GPU_MEMORY_INFO_DEDICATED_VIDMEM_NVX, in KiB
constexpr unsigned kAtiVboFreeMemory = 0x87FB;   // GL_VBO_FREE_MEMORY_ATI, four KiB figures

bool hasExtension(const QByteArray& list, const char* name) {
    // Compares whole names, so an extension whose name only begins with the wanted one does not
    // count.
    for (const QByteArray& e : list.split(' '))
        if (e == name)
            return true;
    return false;
}

uint32_t guessVendorId(const QByteArray& vendor, const QByteArray& renderer) {
    // Both texts are searched in lower case and the first match wins. The result is a PCI vendor
    // id, or 0 when no name is known.
    const QByteArray v = (vendor + ' ' + renderer).toLower();
    if (v.contains("nvidia"))
        return 0x10de;
    if (v.contains("amd") || v.contains("ati technologies") || v.contains("radeon"))
        return 0x1002;
    if (v.contains("intel"))
        return 0x8086;
    return 0;
}

} // namespace

bool isSoftwareRenderer(const QByteArray& renderer) {
    const QByteArray r = renderer.toLower();
    for (const char* marker : {"llvmpipe", "softpipe", "swiftshader", "software rasterizer", "swrast",
                               "microsoft basic render", "gdi generic"})
        if (r.contains(marker))
            return true;
    return false;
}

RawGpuAdapter adapterFromGlFacts(const GlAdapterFacts& f) {
    RawGpuAdapter a;
    const QByteArray renderer = f.renderer.trimmed();
    if (renderer.isEmpty())
        return a;
    a.described = true;
    a.description = QString::fromUtf8(renderer);
    a.software = isSoftwareRenderer(renderer);
    a.vendorId = guessVendorId(f.vendor, renderer);
    // Zero and -1 both count as unknown. Figures are in KiB, so 2097152 becomes 2 GiB; widening
    // before the multiplication avoids overflow.
    if (f.nvxDedicatedKB > 0)
        a.dedicatedBytes = uint64_t(f.nvxDedicatedKB) * 1024;
    else if (f.atiFreeKB > 0)
        a.dedicatedBytes = uint64_t(f.atiFreeKB) * 1024;
    return a;
}

QList<RawGpuAdapter> probeGlAdapters() {
    if (!QGuiApplication::instance())
        return {};
    // Declared before the context so that it is destroyed after it.
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    if (!surface.isValid() || !context.create() || !context.makeCurrent(&surface))
        return {};
    QOpenGLFunctions* gl = context.functions();
    GlAdapterFacts f;
    auto text = [gl](unsigned name) {
        const auto* s = reinterpret_cast<const char*>(gl->glGetString(name));
        return s ? QByteArray(s) : QByteArray();
    };
    f.vendor = text(GL_VENDOR);
    f.renderer = text(GL_RENDERER);
    QByteArrayList names;
    for (const QByteArray& e : context.extensions())
        names << e;
    f.extensions = names.join(' ');
    // Clears older errors, so the checks below judge only their own query.
    while (gl->glGetError() != GL_NO_ERROR) {
    }
    if (hasExtension(f.extensions, "GL_NVX_gpu_memory_info")) {
        GLint kb = 0;
        gl->glGetIntegerv(kNvxDedicatedVidmem, &kb);
        if (gl->glGetError() == GL_NO_ERROR)
            f.nvxDedicatedKB = kb;
    } else if (hasExtension(f.extensions, "GL_ATI_meminfo")) {
        // The query fills four values, so the array needs all four places although only the first
        // is used.
        GLint kb[4] = {};
        gl->glGetIntegerv(kAtiVboFreeMemory, kb);
        if (gl->glGetError() == GL_NO_ERROR)
            f.atiFreeKB = kb[0];
    }
    // Releases the context before it and the surface are destroyed.
    context.doneCurrent();
    return {adapterFromGlFacts(f)};
}

} // namespace vesk::platform
