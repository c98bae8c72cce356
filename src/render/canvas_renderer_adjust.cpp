// The adjustment layer pass of the composite road: the layer's record compiled with the same
// compileAdjustment the CPU flattener uses, its tables, ramp and lookup table uploaded, and
// its kind's program run over the accumulation below.
#include "render/canvas_renderer.h"

#include "document/layers/baked_adjustment.h"
#include "document/tiles/tiled_canvas.h"

#include <algorithm>
#include <vector>

namespace vesk {

namespace {

// The chosen program also picks the case in adjustmentLayerPass that fills its uniforms, so a
// program returned here needs a matching case there. Types not named in the switch are drawn from
// the three baked channel tables.
RendererProgram adjustmentProgramFor(const BakedAdjustment& baked) {
    switch (baked.type) {
    case AdjustmentType::Invert:
        return RendererProgram::AdjustInvert;
    case AdjustmentType::HueSaturation:
        return RendererProgram::AdjustHueSaturation;
    case AdjustmentType::Vibrance:
        return RendererProgram::AdjustVibrance;
    case AdjustmentType::Threshold:
        return RendererProgram::AdjustThreshold;
    case AdjustmentType::ColourBalance:
        return RendererProgram::AdjustColourBalance;
    case AdjustmentType::OldSelectiveColour:
        return RendererProgram::AdjustSelectiveColour;
    case AdjustmentType::SelectiveColourPlus:
        return RendererProgram::AdjustSelectiveColourPlus;
    case AdjustmentType::ColourLookup:
        // A missing or invalid table falls back to the table program. This check is what lets the
        // AdjustColourLookup case below dereference the table without testing it again.
        if (baked.colourLookup.lut && baked.colourLookup.lut->isValid())
            return RendererProgram::AdjustColourLookup;
        return RendererProgram::AdjustLookupTable; // identity tables
    case AdjustmentType::GradientMap:
        return RendererProgram::AdjustGradientMap;
    default:
        return RendererProgram::AdjustLookupTable;
    }
}

// Eleven floats per active entry, as adjust_selective_colour_plus.comp reads them. Every
// active entry is packed, however many a file holds, so the canvas shows what flatten and
// export give.
std::vector<float> packSelColourPlus(const std::vector<SelColourPlusEntry>& entries) {
    std::vector<float> rows;
    for (const SelColourPlusEntry& e : entries) {
        // Written as a negated comparison so that a NaN strength is skipped along with zero and
        // negative ones.
        if (!e.enabled || !(e.strength > 0.0f))
            continue;
        const Colour::Hsv key = e.key.toHsv();
        // The order of the values is the shader's layout, and the caller's row count and padding
        // repeat the length 11. Strength is folded into the shifts here: a satShift of 50 at
        // strength 0.5 is stored as 0.25, while a hueShift of 30 becomes 15 because hue is not
        // divided by 100.
        const float row[11] = {key.h,
                               key.s,
                               key.v,
                               e.tolHue,
                               e.tolSat,
                               e.tolVal,
                               e.feather,
                               e.hueShift * e.strength,
                               e.satShift / 100.0f * e.strength,
                               e.lightShift / 100.0f * e.strength,
                               e.lab ? 1.0f : 0.0f};
        rows.insert(rows.end(), row, row + 11);
    }
    return rows;
}

} // namespace

// layerTex_ serves twice: the mask is drawn into it first, then the compute program replaces it
// with the adjusted image, which compositeLayerPass blends back over the accumulation. The mask
// must therefore be drawn before the dispatch.
void CanvasRenderer::adjustmentLayerPass(const RenderLayer& layer, int slot, const QMatrix4x4& viewProjection,
                                         int width, int height, const Rect& visible, bool clipEnabled) {
    if (!layer.adjustmentData || !layer.adjustmentData->isAdjustment())
        return;
    const BakedAdjustment baked = compileAdjustment(*layer.adjustmentData);

    const bool hasMask = layer.mask && layer.maskEnabled;
    if (hasMask) {
        // visibleRect_ is shared by the whole walk, so it is put back after the mask is drawn, and
        // so is the cache slot. Otherwise later draws would run with this mask's settings.
        const Rect savedVisible = visibleRect_;
        visibleRect_ = visible;
        tileCache_.setCurrentSlot(slot | kMaskSlotBit);
        renderLayerToFBO(layer.mask, nullptr, 1.0f, viewProjection, width, height, nullptr, false, nullptr,
                         1.0f, 0.0f, 0.0f);
        tileCache_.setCurrentSlot(slot);
        visibleRect_ = savedVisible;
    }
    // Image writes of earlier passes must be visible before the program loads the accumulation as
    // an image.
    glMemoryBarrier(GL_SHADER_IMAGE_ACCESS_BARRIER_BIT | GL_FRAMEBUFFER_BARRIER_BIT);

    const RendererProgram id = adjustmentProgramFor(baked);
    const GLuint program = ensureProgram(id);
    if (!program)
        return; // the layer then contributes nothing
    glUseProgram(program);
    // A name the program does not have gives location -1, which GL ignores silently, so a misspelt
    // uniform raises no error.
    const auto uniform = [&](const char* name) { return glGetUniformLocation(program, name); };
    // Takes a bool, so it suits flags only; a real integer such as uSCPCount goes through
    // glUniform1i directly.
    const auto setInt = [&](const char* name, bool on) { glUniform1i(uniform(name), on ? 1 : 0); };
    const auto setFloat = [&](const char* name, float v) { glUniform1f(uniform(name), v); };
    // Without a mask nothing was drawn into layerTex_ in this pass and its contents are left over,
    // so the program has to be told.
    glUniform1i(uniform("uHasMask"), hasMask ? 1 : 0);

    const auto bindTexture = [&](GLenum target, GLuint texture) {
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(target, texture);
    };
    // Returns true only when it created the texture, which tells the caller to allocate storage
    // rather than update it. The new texture stays bound for that upload. Linear minification is
    // required, since the default filter expects mipmaps and only level 0 is filled.
    const auto makeTexture = [&](GLenum target, GLuint& texture) {
        if (texture)
            return false;
        glGenTextures(1, &texture);
        glBindTexture(target, texture);
        glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(target, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
        return true;
    };

    switch (id) {
    case RendererProgram::AdjustLookupTable: {
        // One row per channel in the order red, green, blue: green entry 10 lands at 256 + 10 =
        // 266. The layout relies on 256 entries per table.
        std::vector<float> strip(256 * 3);
        std::copy(baked.tableR.begin(), baked.tableR.end(), strip.begin());
        std::copy(baked.tableG.begin(), baked.tableG.end(), strip.begin() + 256);
        std::copy(baked.tableB.begin(), baked.tableB.end(), strip.begin() + 512);
        bindTexture(GL_TEXTURE_2D, lookupStripTexture_);
        if (makeTexture(GL_TEXTURE_2D, lookupStripTexture_))
            glTexImage2D(GL_TEXTURE_2D, 0, GL_R16F, 256, 3, 0, GL_RED, GL_FLOAT, strip.data());
        else
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 256, 3, GL_RED, GL_FLOAT, strip.data());
        glUniform1i(uniform("uLut"), 0);
        break;
    }
    case RendererProgram::AdjustInvert:
        setInt("uInvR", baked.invert.red);
        setInt("uInvG", baked.invert.green);
        setInt("uInvB", baked.invert.blue);
        // Despite its name, uInvA carries the labA flag, not alpha; uInvB is blue and uInvB_lab is
        // labB.
        setInt("uInvA", baked.invert.labA);
        setInt("uInvB_lab", baked.invert.labB);
        setInt("uSwap", baked.invert.swapAB);
        break;
    case RendererProgram::AdjustHueSaturation: {
        const HueSaturationData& d = baked.hueSaturation;
        setFloat("uHue", d.hue);
        // A multiplier around 1: -100 gives 0, 0 gives 1 and 100 gives 2. Lightness below is an
        // offset from -1 to 1 instead.
        setFloat("uSatScale", std::clamp(d.saturation, -100.0f, 100.0f) / 100.0f + 1.0f);
        setFloat("uLight", std::clamp(d.lightness, -100.0f, 100.0f) / 100.0f);
        setInt("uUseLab", d.space == 1);
        break;
    }
    case RendererProgram::AdjustVibrance:
        setFloat("uVib", std::clamp(baked.vibrance.vibrance, -100.0f, 100.0f) / 100.0f);
        setFloat("uSat", std::clamp(baked.vibrance.saturation, -100.0f, 100.0f) / 100.0f);
        setInt("uIgnoreSkin", baked.vibrance.ignoreSkin);
        break;
    case RendererProgram::AdjustThreshold:
        setFloat("uLevel", baked.threshold.level);
        setFloat("uBlack", baked.threshold.blackFalloff);
        setFloat("uWhite", baked.threshold.whiteFalloff);
        break;
    case RendererProgram::AdjustColourBalance: {
        const ColourBalanceData& d = baked.colourBalance;
        setFloat("uRC", d.redCyan);
        setFloat("uGM", d.greenMagenta);
        setFloat("uBY", d.blueYellow);
        setFloat("uTemp", d.temperature);
        setFloat("uTint", d.tint);
        setInt("uPreserve", d.preserveLuminosity);
        break;
    }
    case RendererProgram::AdjustSelectiveColour: {
        // Nine ranges of four values, flattened: the yellow of range 2 sits at 2 * 4 + 2 = 10.
        float rows[36];
        for (size_t r = 0; r < 9; ++r) {
            const SelectiveColourRow& row = baked.selectiveColour.ranges[r];
            rows[r * 4] = row.cyan;
            rows[r * 4 + 1] = row.magenta;
            rows[r * 4 + 2] = row.yellow;
            rows[r * 4 + 3] = row.black;
        }
        setInt("uAbs", baked.selectiveColour.absolute);
        glUniform1fv(uniform("uSel"), 36, rows);
        break;
    }
    case RendererProgram::AdjustSelectiveColourPlus: {
        std::vector<float> rows = packSelColourPlus(baked.selColourPlus);
        // Counted before the padding below. With no active entry the count is 0 although the
        // buffer then holds one row of zeros, so the count, not the buffer size, tells how many
        // rows are real.
        const GLint count = GLint(rows.size() / 11);
        rows.resize(std::max<size_t>(rows.size(), 11)); // a buffer is never empty
        if (!selColourPlusBuffer_)
            glGenBuffers(1, &selColourPlusBuffer_);
        glBindBuffer(GL_SHADER_STORAGE_BUFFER, selColourPlusBuffer_);
        glBufferData(GL_SHADER_STORAGE_BUFFER, GLsizeiptr(rows.size() * sizeof(float)), rows.data(),
                     GL_DYNAMIC_DRAW);
        glBindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
        glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, selColourPlusBuffer_);
        glUniform1i(uniform("uSCPCount"), count);
        break;
    }
    case RendererProgram::AdjustColourLookup: {
        const std::shared_ptr<const Lut3D>& lut = baked.colourLookup.lut;
        const int n = lut->size;
        bindTexture(GL_TEXTURE_3D, lookup3dTexture_);
        makeTexture(GL_TEXTURE_3D, lookup3dTexture_);
        // The table is recognised by object and size, not by contents. An expired weak reference
        // locks to null and so never matches, which forces an upload even if a new table reuses
        // the old address.
        if (lastLookup3d_.lock() != lut || lastLookup3dSize_ != n) {
            glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
            glTexImage3D(GL_TEXTURE_3D, 0, GL_RGB16F, n, n, n, 0, GL_RGB, GL_FLOAT, lut->data.data());
            lastLookup3d_ = lut;
            lastLookup3dSize_ = n;
            ++lookup3dUploads_;
        }
        glUniform1i(uniform("uLut3D"), 0);
        setFloat("uAmount", std::clamp(baked.colourLookup.amount, 0.0f, 1.0f));
        setFloat("uN", float(n));
        break;
    }
    case RendererProgram::AdjustGradientMap: {
        std::vector<float> ramp(256 * 4);
        for (size_t i = 0; i < 256; ++i) {
            const Colour& c = baked.ramp[i];
            ramp[i * 4] = c.r;
            ramp[i * 4 + 1] = c.g;
            ramp[i * 4 + 2] = c.b;
            ramp[i * 4 + 3] = c.a;
        }
        bindTexture(GL_TEXTURE_2D, gradientRampTexture_);
        if (makeTexture(GL_TEXTURE_2D, gradientRampTexture_))
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F, 256, 1, 0, GL_RGBA, GL_FLOAT, ramp.data());
        else
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 256, 1, GL_RGBA, GL_FLOAT, ramp.data());
        glUniform1i(uniform("uRamp"), 0);
        setInt("uDither", baked.rampDither);
        setInt("uRec601", baked.rampLuma == 1);
        // Viewport pixel to canvas pixel, so the noise is the CPU's at the same canvas pixel.
        QMatrix4x4 pixelToNdc;
        // Qt applies the last call first, so a pixel is scaled and then shifted: at width 800,
        // pixel 400 becomes 1 - 1 = 0, the centre. The max keeps a zero size from dividing by
        // zero.
        pixelToNdc.translate(-1.0f, -1.0f);
        pixelToNdc.scale(2.0f / float(std::max(width, 1)), 2.0f / float(std::max(height, 1)));
        const QMatrix4x4 screenToCanvas = viewProjection.inverted() * pixelToNdc;
        glUniformMatrix4fv(uniform("uScreenToCanvas"), 1, GL_FALSE, screenToCanvas.constData());
        break;
    }
    default:
        break;
    }

    // Zero stands for the top level. Inside an isolated or clipping group this is that level's own
    // texture, so the adjustment reaches only what the group has gathered so far.
    const GLuint accum = currentAccum_ ? currentAccum_ : compositeTex_;
    glBindImageTexture(0, accum, 0, GL_FALSE, 0, GL_READ_ONLY, GL_RGBA16F);
    glBindImageTexture(1, layerTex_, 0, GL_FALSE, 0, GL_READ_WRITE, GL_RGBA16F);
    // Rounded up so that a partial block of 16 pixels is still covered: width 1000 gives 63
    // groups, where plain division would give 62 and stop at pixel 992.
    glDispatchCompute(GLuint((width + 15) / 16), GLuint((height + 15) / 16), 1);
    glMemoryBarrier(GL_SHADER_IMAGE_ACCESS_BARRIER_BIT | GL_TEXTURE_FETCH_BARRIER_BIT);
    glUseProgram(0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindTexture(GL_TEXTURE_3D, 0);

    // The mask argument is false because layerTex_ now holds the adjusted image, no longer the
    // mask. Opacity, blend mode and blend-if are applied here, not by the adjustment program.
    compositeLayerPass(layer.blendMode, layer.blendIf, width, height, clipEnabled, layer.opacity, layerTex_,
                       false, layer.hueBlend);
}

} // namespace vesk
