/*
 * Assembles GLSL text from embedded files or overrides, filling in constants and feature defines
 * so that shaders match the CPU's numbers. Each text passes through source(), which expands the
 * constants marker. brushSource() then splices helper blocks and defines into the compute shader
 * purely by text search, so the "#version" and "local_size" lines of that shader are its anchors.
 * The override table is the only state; the splicing functions are static and return new text.
 */
#include "render/shader_sources.h"

#include "core/shader_constants.h"

#include <QFile>
#include <QList>

#include <cmath>
#include <cstdio>
#include <utility>

// Outside any namespace: the resource initialiser of a static library has to be referenced,
// or the linker leaves it out.
static void initRenderShaderResources() {
    Q_INIT_RESOURCE(render_shaders);
}

namespace vesk {

namespace {
constexpr char kConstantsMarker[] = "@vesk-constants";
constexpr char kShaderFolder[] = ":/vesk/render/shaders/";
// The CPU tip profile's constants (falloff steepness, widest edge band) and the brush dither.
constexpr double kFalloffMaxSpikeK = 8.0;
constexpr double kEdgeAaMaxPx = 2.0;
constexpr int kDitherSalt = 7919;
constexpr double kDitherStep = 1.0 / 255.0;
} // namespace

// Registers the embedded files before source() can look for them.
ShaderSources::ShaderSources() {
    initRenderShaderResources();
}

// Nine significant digits are enough to restore any finite float: 0.1f becomes 0.100000001. A
// whole number such as 1 gains ".0", as GLSL would otherwise read an integer; text with an
// exponent already counts as a float. Infinity has no GLSL literal, so a huge finite value takes
// its place.
QByteArray ShaderSources::glslFloat(float value) {
    if (std::isinf(value))
        return value > 0 ? "1.0e38" : "-1.0e38";
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%.9g", double(value));
    QByteArray text(buffer);
    if (!text.contains('.') && !text.contains('e') && !text.contains('n'))
        text += ".0";
    return text;
}

QByteArray ShaderSources::constantsBlock() {
    QByteArray block = "#ifndef VESK_SHADER_CONSTANTS\n#define VESK_SHADER_CONSTANTS 1\n";
    for (const auto& c : shaderconst::shaderFloatConstants()) {
        if (c.count == 1) {
            block += "const float " + QByteArray(c.name) + " = " + glslFloat(c.values[0]) + ";\n";
            continue;
        }
        // An entry of three values becomes a declaration of the form const float NAME[3] =
        // float[3](a, b, c);
        const QByteArray count = QByteArray::number(c.count);
        block += "const float " + QByteArray(c.name) + "[" + count + "] = float[" + count + "](";
        for (int i = 0; i < c.count; ++i)
            block += (i ? ", " : "") + glslFloat(c.values[i]);
        block += ");\n";
    }
    for (const auto& c : shaderconst::shaderUintConstants())
        block += "const uint " + QByteArray(c.name) + " = " + QByteArray::number(c.value) + "u;\n";
    block += "#endif\n";
    return block;
}

QByteArray ShaderSources::expandConstants(const QByteArray& text) {
    if (!text.contains(kConstantsMarker))
        return text;
    QByteArray out;
    const QList<QByteArray> lines = text.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // The whole marker line is dropped, along with anything else on it. The block ends in its
        // own newline, so the next line still starts fresh.
        if (lines[i].contains(kConstantsMarker))
            out += constantsBlock();
        else
            out += lines[i] + (i + 1 < lines.size() ? "\n" : "");
    }
    return out;
}

// Falling back to "#version" lets the same call serve shaders without a work group size. A block
// always goes directly below the anchor line, so of two blocks inserted in turn, the later one
// ends up first.
QByteArray ShaderSources::insertAfterLocalSize(const QByteArray& text, const QByteArray& block) {
    qsizetype at = text.indexOf("local_size");
    if (at < 0)
        at = text.indexOf("#version");
    if (at < 0)
        return text;
    const qsizetype newline = text.indexOf('\n', at);
    if (newline < 0)
        return text;
    return text.left(newline + 1) + "\n" + block + "\n" + text.mid(newline + 1);
}

QByteArray ShaderSources::brushDefineBlock(bool batched, uint32_t features) {
    QByteArray block;
    block += "#define VP_FALLOFF_MAX_SPIKE_K " + QByteArray::number(kFalloffMaxSpikeK, 'f', 9) + "\n";
    block += "#define VP_EDGE_AA_MAX_PX " + QByteArray::number(kEdgeAaMaxPx, 'f', 9) + "\n";
    block += "#define VP_DITHER_SALT " + QByteArray::number(kDitherSalt) + "\n";
    block += "#define VP_DITHER_STEP " + QByteArray::number(kDitherStep, 'f', 9) + "\n";
    static const std::pair<uint32_t, const char*> kFeatureNames[] = {
        {kBrushFeatureStamp, "VB_STAMP"},
        {kBrushFeatureTexture, "VB_TEXTURE"},
        {kBrushFeatureDual, "VB_DUAL"},
        {kBrushFeatureClone, "VB_CLONE"},
        {kBrushFeatureTone, "VB_TONE"},
        {kBrushFeatureNoise, "VB_NOISE"},
        {kBrushFeatureSelection, "VB_SELECTION"},
        {kBrushFeatureClip, "VB_CLIP"},
        {kBrushFeatureAlphaLock, "VB_ALPHA_LOCK"},
        {kBrushFeatureCeiling, "VB_CEILING"},
    };
    // Bits without an entry here are ignored, so a new BrushFeature needs its row. For example,
    // features = 0x41 sets bits 0 and 6 and defines VB_STAMP and VB_SELECTION; the other names
    // stay undefined.
    for (const auto& [bit, name] : kFeatureNames) {
        if (features & bit)
            block += "#define " + QByteArray(name) + " 1\n";
    }
    if (batched)
        block += "#define BATCHED 1\n";
    return block;
}

// An override wins over the embedded file and has its marker expanded as well. An unknown name
// yields empty text, not an error.
QByteArray ShaderSources::source(const QString& fileName) const {
    auto it = overrides_.constFind(fileName);
    if (it != overrides_.constEnd())
        return expandConstants(*it);
    QFile file(QString::fromLatin1(kShaderFolder) + fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return expandConstants(file.readAll());
}

void ShaderSources::setOverride(const QString& fileName, const QByteArray& text) {
    overrides_.insert(fileName, text);
}

QByteArray ShaderSources::blendBlock() const {
    return source(QStringLiteral("blend_library.glsl")) + "\n" + source(QStringLiteral("one_coat.glsl"));
}

QByteArray ShaderSources::linearHeightBlock() const {
    return source(QStringLiteral("linear_height.glsl"));
}

// The order of insertion sets the final order: defines below "#version", then the "local_size"
// line, the linear-height helper and the blend block. The defines go in above everything else so
// that all the code after them can test them.
QByteArray ShaderSources::brushSource(bool batched, uint32_t features) const {
    QByteArray text = source(QStringLiteral("brush.comp"));
    text = insertAfterLocalSize(text, blendBlock());
    text = insertAfterLocalSize(text, linearHeightBlock());
    return insertAfterVersion(text, brushDefineBlock(batched, features));
}

// Unlike insertAfterLocalSize(), a missing anchor gives empty text, because GLSL accepts nothing
// but comments and white space before "#version".
QByteArray ShaderSources::insertAfterVersion(const QByteArray& text, const QByteArray& block) {
    const qsizetype at = text.indexOf("#version");
    if (at < 0)
        return {};
    const qsizetype newline = text.indexOf('\n', at);
    if (newline < 0)
        return {};
    return text.left(newline + 1) + block + text.mid(newline + 1);
}

} // namespace vesk
