#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace vesk::gpu {

// Which road a brush stroke's dabs take. The GPU dab pass paints them in the cached tile
// textures and reads them back; the CPU road rasterises them into the tiles and the renderer
// only uploads and composites what changed. On a software rasteriser the dab pass runs the
// shader on the CPU at a small fraction of the CPU road's rate, so there the CPU road wins.
enum class StrokeRoad : uint8_t { Cpu, Gpu };

// The environment variable that overrides the choice: "1" (or "gpu", "on") paints every stroke
// the GPU dab pass serves on the GPU, "0" (or "cpu", "off") keeps strokes on the CPU; unset or
// anything else leaves the choice to the renderer.
inline constexpr char kStrokeRoadVariable[] = "VESK_GPU_DABS";

struct StrokeRoadChoice {
    StrokeRoad road = StrokeRoad::Gpu;
    bool forced = false;           // the override decided
    bool softwareRenderer = false; // the renderer is a software rasteriser
    QString renderer;              // GL_RENDERER as given

    bool gpu() const { return road == StrokeRoad::Gpu; }
};

// The road for strokes on a context whose GL_RENDERER is `renderer`, with `override` as the
// variable's value (empty when unset).
StrokeRoadChoice chooseStrokeRoad(const QString& renderer, const QByteArray& override);
// The same with the variable as this process has it now.
StrokeRoadChoice chooseStrokeRoad(const QString& renderer);

// One line for the log and the machine profile, e.g. "CPU road - llvmpipe is a software
// rasteriser; the GPU composites only (VESK_GPU_DABS=1 paints on the GPU)".
QString describeStrokeRoad(const StrokeRoadChoice& choice);

} // namespace vesk::gpu

namespace vesk {

// The description of the last choice: taken from the start-up probe, then overwritten by the
// canvas each time it initialises OpenGL. Empty until one of them ran. Main thread only.
QString& strokeRoadInfo();

} // namespace vesk
