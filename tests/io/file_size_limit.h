#pragma once

// For tests of saves that fail halfway: a painting too noisy to compress, and a run under a
// file-size limit (writes past it fail with EFBIG instead of raising SIGXFSZ).

#include "document/document.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"

#include "support/file_size_limit.h"

#include <QRandomGenerator>

#include <memory>

namespace iotest {

// side must be a multiple of 256.
inline std::unique_ptr<vesk::Document> noisePainting(int side, quint32 seed) {
    auto doc = std::make_unique<vesk::Document>(side, side, 256, uint8_t(0), vesk::CanvasShape::Rectangle);
    QRandomGenerator rng(seed);
    for (int ty = 0; ty < side / 256; ++ty)
        for (int tx = 0; tx < side / 256; ++tx) {
            uint8_t* p = doc->layers->layerAt(0)->pixels->tileAt(tx, ty)->pixelsForWrite();
            for (int i = 0; i < 256 * 256 * 4; ++i)
                p[i] = uint8_t(rng.generate());
        }
    return doc;
}

using vesk::test::underFileSizeLimit;

} // namespace iotest
