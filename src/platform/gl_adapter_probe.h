#pragma once

#include "platform/gpu_adapters.h"

#include <QByteArray>
#include <QList>

namespace vesk::platform {

// What one OpenGL context tells about the adapter behind it.
struct GlAdapterFacts {
    QByteArray vendor;           // GL_VENDOR
    QByteArray renderer;         // GL_RENDERER
    QByteArray extensions;       // the extension names, blank-separated
    int64_t nvxDedicatedKB = -1; // GL_GPU_MEMORY_INFO_DEDICATED_VIDMEM_NVX, -1 when not asked
    int64_t atiFreeKB = -1;      // first value of GL_VBO_FREE_MEMORY_ATI, -1 when not asked
};

// Whether a GL_RENDERER text names a software rasteriser (llvmpipe, softpipe, swrast and kin).
bool isSoftwareRenderer(const QByteArray& renderer);

// Turns the facts of one context into an adapter record. A context that reports no renderer
// gives an undescribed record; a known software rasteriser is flagged software. Dedicated
// memory comes from the NVX extension, else from the ATI one (free memory, the nearest figure
// that driver gives), else 0. The vendor id is guessed from the vendor or renderer text; the
// device id is not available through OpenGL and stays 0.
RawGpuAdapter adapterFromGlFacts(const GlAdapterFacts& facts);

// Makes a throw-away context on an offscreen surface and asks it. Only one adapter is visible
// this way: the one the driver picked for this process. Returns an empty list when no context
// can be made (the offscreen platform, no driver). Main thread, with a QGuiApplication.
QList<RawGpuAdapter> probeGlAdapters();

} // namespace vesk::platform
