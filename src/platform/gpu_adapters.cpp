/*
 * Turns raw probe results into the process-wide adapter list and sorts that list by dedicated
 * memory. enumerateAdapters() probes, filters through surveyAdapters() and stores the kept
 * adapters in adapterList(). The dedicated, integrated and hybrid queries read that list afresh at
 * each call, so until it is filled they answer empty or false. The OpenGL renderer texts are
 * separate statics that recordGlRendererInfo() sets together.
 */
#include "platform/gpu_adapters.h"

#include "platform/gl_adapter_probe.h"

#include <QSet>
#include <QStringList>

namespace vesk {

namespace {

// Compared with whole megabytes already rounded down: an adapter one byte short of 512 MiB has
// dedicatedMB 511 and counts as built in, while exactly 512 counts as dedicated.
constexpr int64_t kDedicatedThresholdMB = 512;

// Pads with zeros to at least four lowercase digits, so 0x2d5 gives "02d5"; a wider value keeps
// all its digits.
QString hex4(uint32_t v) {
    return QStringLiteral("%1").arg(v, 4, 16, QLatin1Char('0'));
}

} // namespace

namespace gpu {

GpuAdapterSurvey surveyAdapters(const QList<RawGpuAdapter>& raw) {
    GpuAdapterSurvey out;
    QSet<uint64_t> seen;
    uint64_t largestBytes = 0;
    for (const RawGpuAdapter& a : raw) {
        // Must come before the skip below, which drops software adapters.
        if (a.described && a.software && out.softwareRenderer.isEmpty())
            out.softwareRenderer = a.description;
        if (!a.described || a.software)
            continue;
        // The vendor fills the high 32 bits and the device the low 32, so different pairs cannot
        // collide. The cast has to precede the shift, as a 32-bit value cannot be shifted by 32.
        const uint64_t pair = (uint64_t(a.vendorId) << 32) | a.deviceId;
        // Two identical cards therefore give one entry, and the memory of the second is not looked
        // at.
        if (seen.contains(pair))
            continue;
        seen.insert(pair);
        GpuAdapterInfo info;
        info.description = a.description;
        info.vendorId = a.vendorId;
        info.deviceId = a.deviceId;
        info.dedicatedMB = int64_t(a.dedicatedBytes >> 20);
        out.adapters.append(info);
        // Compares bytes, so a difference of less than a megabyte still decides.
        if (a.dedicatedBytes > largestBytes) {
            largestBytes = a.dedicatedBytes;
            out.largestAdapterName = a.description;
        }
    }
    if (largestBytes > 0)
        out.vramMB = int64_t(largestBytes >> 20);
    else
        out.largestAdapterName.clear();
    return out;
}

GpuAdapterSurvey enumerateAdapters() {
    GpuAdapterSurvey survey = surveyAdapters(platform::probeGlAdapters());
    // Assigns the whole list, so enumerating again does not pile up entries.
    adapterList() = survey.adapters;
    return survey;
}

QList<GpuAdapterInfo>& adapterList() {
    static QList<GpuAdapterInfo> list;
    return list;
}

QList<GpuAdapterInfo> dedicatedAdapters() {
    QList<GpuAdapterInfo> out;
    for (const GpuAdapterInfo& a : adapterList())
        if (a.dedicatedMB >= kDedicatedThresholdMB)
            out.append(a);
    return out;
}

QList<GpuAdapterInfo> integratedAdapters() {
    QList<GpuAdapterInfo> out;
    for (const GpuAdapterInfo& a : adapterList())
        if (a.dedicatedMB < kDedicatedThresholdMB)
            out.append(a);
    return out;
}

// Needs one adapter on each side of the threshold; two dedicated cards alone are not hybrid.
bool hasHybridGpus() {
    return !dedicatedAdapters().isEmpty() && !integratedAdapters().isEmpty();
}

QString describeAdapter(const GpuAdapterInfo& a) {
    // One arg() call fills all five places in a single pass, so a "%2" inside an adapter's
    // description is left as it is.
    return QStringLiteral("%1 (%2, %3 MB dedicated) [%4:%5]")
        .arg(a.description,
             a.dedicatedMB >= kDedicatedThresholdMB ? QStringLiteral("dedicated")
                                                    : QStringLiteral("built-in"),
             QString::number(a.dedicatedMB), hex4(a.vendorId), hex4(a.deviceId));
}

QString describeGpuAdapters(const QList<GpuAdapterInfo>& dedicated, const QList<GpuAdapterInfo>& builtIn) {
    QStringList parts;
    for (const GpuAdapterInfo& a : dedicated)
        parts << a.description + QStringLiteral(" (dedicated)");
    for (const GpuAdapterInfo& a : builtIn)
        parts << a.description + QStringLiteral(" (built in)");
    QString text = QStringLiteral("Found: ") + parts.join(QStringLiteral("  |  "));
    if (dedicated.size() >= 2)
        text += QStringLiteral(
            "\nThe system cannot be told which dedicated card to use, only that you want one - it "
            "picks between them.");
    return text;
}

} // namespace gpu

QString& glRendererInfo() {
    static QString info;
    return info;
}

QString& glRendererName() {
    static QString name;
    return name;
}

void recordGlRendererInfo(const QString& vendor, const QString& renderer, const QString& version) {
    glRendererInfo() = QStringLiteral("%1 | %2 | %3").arg(vendor, renderer, version);
    glRendererName() = renderer;
}

} // namespace vesk
