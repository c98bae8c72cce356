#pragma once

#include <QList>
#include <QString>

#include <cstdint>

namespace vesk {

// One hardware graphics adapter as the diagnostics and the settings dialog show it.
struct GpuAdapterInfo {
    QString description;
    uint32_t vendorId = 0;
    uint32_t deviceId = 0;
    int64_t dedicatedMB = 0; // dedicated video memory, bytes >> 20

    bool operator==(const GpuAdapterInfo&) const = default;
};

// What the platform reports of one adapter before the program's rules are applied.
struct RawGpuAdapter {
    bool described = false; // false when the adapter's description could not be read
    bool software = false;  // a software rasteriser (llvmpipe and kin)
    QString description;
    uint32_t vendorId = 0;
    uint32_t deviceId = 0;
    uint64_t dedicatedBytes = 0;
};

// The enumeration's outcome: the kept adapters in order and the one with the most dedicated
// memory (strictly more than every earlier one; an equal later adapter does not replace it).
struct GpuAdapterSurvey {
    QList<GpuAdapterInfo> adapters;
    int64_t vramMB = 0;         // 0 when no adapter reports dedicated memory
    QString largestAdapterName; // empty when vramMB is 0
    QString softwareRenderer;   // the first described software adapter (skipped above); empty when none
};

namespace gpu {

// Skips undescribed and software adapters and every adapter whose vendor and device id pair
// was already taken (the first one wins), and finds the largest.
GpuAdapterSurvey surveyAdapters(const QList<RawGpuAdapter>& raw);

// Enumerates this machine's adapters (see gl_adapter_probe.h), replaces adapterList() and
// returns the survey. Main thread, after the application object exists, before any window.
GpuAdapterSurvey enumerateAdapters();

// The process-wide list, empty until enumerateAdapters() ran. Written once at start-up on the
// main thread, before other threads exist; read-only afterwards.
QList<GpuAdapterInfo>& adapterList();

// Adapters with at least 512 MiB of dedicated memory count as dedicated, the rest as built in.
QList<GpuAdapterInfo> dedicatedAdapters();
QList<GpuAdapterInfo> integratedAdapters();
bool hasHybridGpus();

QString describeAdapter(const GpuAdapterInfo& adapter);
QString describeGpuAdapters(const QList<GpuAdapterInfo>& dedicated, const QList<GpuAdapterInfo>& builtIn);

} // namespace gpu

// "vendor | renderer | version" of the canvas's OpenGL context; empty until the canvas widget
// initialises OpenGL, which overwrites it each time. Main thread only.
QString& glRendererInfo();
void recordGlRendererInfo(const QString& vendor, const QString& renderer, const QString& version);
// The renderer part of it alone (GL_RENDERER), which tells the road strokes take; empty until then.
QString& glRendererName();

} // namespace vesk
