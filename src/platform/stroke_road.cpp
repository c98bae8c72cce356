/*
 * Chooses between the GPU and CPU roads for brush strokes and puts the choice into words. The
 * renderer name gives the default and a recognised override replaces it, with the forced flag
 * telling the description which of the two decided.
 */
#include "platform/stroke_road.h"

#include "platform/gl_adapter_probe.h"

#include <QtGlobal>

namespace vesk::gpu {

StrokeRoadChoice chooseStrokeRoad(const QString& renderer, const QByteArray& override) {
    StrokeRoadChoice c;
    c.renderer = renderer;
    c.softwareRenderer = platform::isSoftwareRenderer(renderer.toUtf8());
    c.road = c.softwareRenderer ? StrokeRoad::Cpu : StrokeRoad::Gpu;
    // Spaces and case do not matter, so " GPU " forces the GPU road. An unknown word such as "yes"
    // matches neither branch and keeps the renderer's choice with forced still false.
    const QByteArray o = override.trimmed().toLower();
    if (o == "1" || o == "gpu" || o == "on") {
        c.road = StrokeRoad::Gpu;
        c.forced = true;
    } else if (o == "0" || o == "cpu" || o == "off") {
        c.road = StrokeRoad::Cpu;
        c.forced = true;
    }
    return c;
}

StrokeRoadChoice chooseStrokeRoad(const QString& renderer) {
    return chooseStrokeRoad(renderer, qgetenv(kStrokeRoadVariable));
}

QString describeStrokeRoad(const StrokeRoadChoice& c) {
    const QString variable = QString::fromLatin1(kStrokeRoadVariable);
    if (c.forced)
        return c.gpu() ? QStringLiteral("GPU dab pass (forced by %1)").arg(variable)
                       : QStringLiteral("CPU road (forced by %1)").arg(variable);
    if (c.gpu())
        return QStringLiteral("GPU dab pass");
    // An unforced CPU choice comes only from a software renderer, which is why the text can name
    // it as the reason.
    return QStringLiteral("CPU road - %1 is a software rasteriser; the GPU composites only (%2=1 paints "
                          "on the GPU)")
        .arg(c.renderer, variable);
}

} // namespace vesk::gpu

namespace vesk {

// Callers get a reference to the one shared string and write the description through it.
QString& strokeRoadInfo() {
    static QString info;
    return info;
}

} // namespace vesk
