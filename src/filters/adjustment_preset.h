#pragma once

#include "core/blend_mode.h"
#include "document/layers/adjustment_data.h"

#include <QString>

#include <string>

namespace vesk {

// A named, reusable adjustment: every parameter block (data.type is the preset's kind) and
// the blend mode that choosing it gives the layer. A plain value held in lists; copies share
// the one immutable lookup table. The file stores name, data and blend; builtIn and filePath
// live only in memory.
struct AdjustmentPreset {
    std::string name; // UTF-8
    AdjustmentData data;
    BlendMode blend = BlendMode::Normal;
    bool builtIn = false; // such a preset has no file and cannot be deleted
    QString filePath;     // absolute; empty for built-ins and presets not read from a file
};

} // namespace vesk
