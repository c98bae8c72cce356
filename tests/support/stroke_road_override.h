#pragma once

#include "platform/stroke_road.h"

#include <QByteArray>
#include <QtGlobal>

namespace vesk::test {

// Sets the stroke road variable for a scope (nullptr: unset, the renderer chooses) and puts
// back what was there. The canvas reads it at each stroke start, so a test that proves the
// GPU dab pass on llvmpipe forces it with "1" around its strokes.
class ScopedStrokeRoad {
public:
    explicit ScopedStrokeRoad(const char* value)
        : had_(qEnvironmentVariableIsSet(gpu::kStrokeRoadVariable)),
          saved_(qgetenv(gpu::kStrokeRoadVariable)) {
        if (value)
            qputenv(gpu::kStrokeRoadVariable, value);
        else
            qunsetenv(gpu::kStrokeRoadVariable);
    }
    ~ScopedStrokeRoad() {
        if (had_)
            qputenv(gpu::kStrokeRoadVariable, saved_);
        else
            qunsetenv(gpu::kStrokeRoadVariable);
    }
    ScopedStrokeRoad(const ScopedStrokeRoad&) = delete;
    ScopedStrokeRoad& operator=(const ScopedStrokeRoad&) = delete;

private:
    bool had_;
    QByteArray saved_;
};

} // namespace vesk::test
