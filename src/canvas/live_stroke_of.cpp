/*
 * Fills a LiveStroke from the document's state in two stages. The first checks that a buffered
 * stroke is running on an existing layer and copies the commit settings; failing it returns false.
 * The second adds the texture and second-tip passes from the stroke state, each only when it has
 * something to draw with.
 */
#include "canvas/live_stroke_of.h"

#include "brush/stroke_state.h"
#include "document/document.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"

namespace vesk {

// The renderer reads the trail as (x, y, angle) triples.
static_assert(sizeof(strokedual::Stamp) == 3 * sizeof(float));

bool liveStrokeOf(const Document& doc, LiveStroke& out) {
    // Resetting first means each early return leaves a blank description, and a pass skipped below
    // stays at its defaults instead of keeping the last frame's values.
    out = LiveStroke{};
    if (!doc.strokeInProgress() || !doc.buffered || !doc.strokeBuffer || doc.quickMaskTarget)
        return false;
    if (!doc.layers->contains(doc.commitTarget))
        return false;
    const LayerPtr layer = doc.layers->layerAt(doc.commitTarget);
    if (!layer)
        return false;

    out.canvas = doc.strokeBuffer->pixels.get();
    out.targetLayer = doc.commitTarget;
    out.opacity = doc.commitOpacity;
    out.erase = doc.bufferErase;
    out.paintsMask = doc.maskTarget;
    // As the commit decides it: a layer keeps its alpha only while its pixels are painted.
    out.alphaLock = layer->alphaLock && !doc.quickMaskActive && !layer->editMask;
    out.blendMode = BlendMode(doc.commitBlendMode);
    out.oneCoatBand = doc.oneCoatBand;
    out.wetEdges = doc.wetEdgesOn;
    out.wetRimRadius = doc.wetEdgeWidthPx;
    out.wetFill = doc.wetFill;

    // A stroke without this state is still shown, just without the two extra passes.
    if (!doc.strokeState)
        return true;
    const StrokeState& st = *doc.strokeState;
    const stroketex::State& t = st.textureState;
    if (t.on && t.texture) {
        LiveStroke::Texture& o = out.texture;
        o.on = true;
        o.asset = t.texture;
        o.tileX = t.tileWidth;
        o.tileY = t.tileHeight;
        o.phaseX = t.startU;
        o.phaseY = t.startV;
        o.offsetX = t.offsetX;
        o.offsetY = t.offsetY;
        o.rotation = t.rotation;
        o.brightness = t.brightness;
        o.contrast = t.contrast;
        o.invert = t.invert != 0;
        o.mode = uint8_t(t.mode);
        o.depth = t.depth;
    }
    const strokedual::State& d = st.dualState;
    // A second tip that is enabled but has no stamps yet stays off, so `on` here implies a
    // non-empty trail.
    if (d.enabled && !st.dualStamps.empty()) {
        LiveStroke::Dual& o = out.dual;
        o.on = true;
        o.tipKind = int(d.tipType);
        o.stamp = d.stamp;
        o.hardness = d.hardness;
        o.size = d.size;
        o.mode = uint8_t(d.mode);
        o.combineMax = d.cells;
        // The span views the stamps in place as flat floats: 4 stamps give 12. Growing the vector
        // can move its storage and leave the span dangling.
        o.dabs = std::span<const float>(reinterpret_cast<const float*>(st.dualStamps.data()),
                                        st.dualStamps.size() * 3);
    }
    return true;
}

} // namespace vesk
