/*
 * Words the clone state of the canvas's brush engine, trying a usable sample first, then a bare
 * source point, then the hint for setting one.
 */
#include "canvas/clone_source_status.h"

#include "brush/brush_engine.h"
#include "canvas/canvas_widget.h"

#include <QCoreApplication>

namespace vesk {

QString cloneSourceStatusText(const CanvasWidget* canvas) {
    auto tr = [](const char* text) { return QCoreApplication::translate("CloneSourcePanel", text); };
    if (!canvas)
        return tr("No clone source");
    const BrushEngine& engine = canvas->engine();
    const PickupCache& sample = engine.cloneCache;
    // A cache marked valid but without area does not count as a sample. The source point is cut to
    // whole pixels, so 12.9 shows as 12.
    if (sample.valid && sample.width > 0 && sample.height > 0)
        return tr("Sample %1 x %2 at canvas (%3, %4)\nSource point (%5, %6)")
            .arg(sample.width)
            .arg(sample.height)
            .arg(sample.x)
            .arg(sample.y)
            .arg(int(engine.cloneSource.x))
            .arg(int(engine.cloneSource.y));
    if (engine.cloneSourceSet)
        return tr("Source point set - no sample yet (Alt-click again to capture)");
    return tr("No clone source (Alt-click the canvas to set one)");
}

} // namespace vesk
