#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <cstdint>

namespace vesk {

// The renderer's GLSL texts. Shader files live in the resources under ":/vesk/render/shaders/";
// a line holding "@vesk-constants" is replaced by the constants block generated from
// core/shader_constants.h, so the numbers the shaders share with the CPU compositing exist in
// one place only. Tests may put a text of their own in place of a file (setOverride), for
// instance a broken brush shader to check the fall-back.
//
// Main thread; no GL.
// The optional steps of the brush compute program, compiled in only when a flush needs them.
enum BrushFeature : uint32_t {
    kBrushFeatureStamp = 1u << 0,     // stamp and textured tips
    kBrushFeatureTexture = 1u << 1,   // the brush texture
    kBrushFeatureDual = 1u << 2,      // the second tip
    kBrushFeatureClone = 1u << 3,     // clone stamp
    kBrushFeatureTone = 1u << 4,      // a textured tip's tone plane
    kBrushFeatureNoise = 1u << 5,     // edge noise
    kBrushFeatureSelection = 1u << 6, // a selection mask
    kBrushFeatureClip = 1u << 7,      // the round canvas
    kBrushFeatureAlphaLock = 1u << 8,
    kBrushFeatureCeiling = 1u << 9,
};
constexpr uint32_t kBrushFeaturesAll = (1u << 10) - 1;

class ShaderSources {
public:
    ShaderSources();

    // The file's text with the constants expanded; empty when there is no such file.
    QByteArray source(const QString& fileName) const;
    void setOverride(const QString& fileName, const QByteArray& text);
    void clearOverrides() { overrides_.clear(); }

    // The blend library followed by the one-coat helper, inserted as one block.
    QByteArray blendBlock() const;
    QByteArray linearHeightBlock() const;

    // The brush compute source: the blend block and the linear-height helper inserted after
    // the "local_size" line, then the define block directly after the "#version" line
    // (with "#define BATCHED 1" for the batched variant). Empty when the source has no
    // "#version" line ending in a newline.
    // `features` picks the optional steps compiled in (BrushFeature bits; every one by default).
    QByteArray brushSource(bool batched, uint32_t features = kBrushFeaturesAll) const;

    // Every constant of core/shader_constants.h as GLSL "const" declarations, guarded so that
    // a text holding the block twice still compiles.
    static QByteArray constantsBlock();
    // Replaces every "@vesk-constants" line with constantsBlock().
    static QByteArray expandConstants(const QByteArray& text);
    // The text up to and including the line that holds the first "local_size" (or, without
    // one, the first "#version"), an empty line, the block, a newline, then the rest. The
    // text unchanged when neither word is found or no newline follows.
    static QByteArray insertAfterLocalSize(const QByteArray& text, const QByteArray& block);
    // The text with `block` on the lines right after its "#version" line; empty when the text
    // has no "#version" line ending in a newline.
    static QByteArray insertAfterVersion(const QByteArray& text, const QByteArray& block);
    // The brush defines: falloff spike, edge band, dither salt and step.
    // With one "#define VB_..." line per feature bit set.
    static QByteArray brushDefineBlock(bool batched, uint32_t features = kBrushFeaturesAll);
    // A float as GLSL spells it so that it rounds back to the same float.
    static QByteArray glslFloat(float value);

private:
    QHash<QString, QByteArray> overrides_;
};

} // namespace vesk
