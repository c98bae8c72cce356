#pragma once

#include <cstdint>
#include <span>

// Every constant that the colour, blend and compositing code shares with the GPU
// shaders, by name. The composite and brush shaders are to repeat these numbers
// under the same names, so that the renderer's tests can read the shader sources
// and compare each one with shaderFloatConstants() and shaderUintConstants(): a
// number changed on one side only then fails a test instead of giving the GPU a
// slightly different picture from the CPU.
//
// Values are float32 exactly as written: the CPU code computes in float, and the
// shaders must spell the same decimal so that both round to the same float.
//
// Rules the shaders must share beyond these numbers:
// - blend-if range factor: a value strictly below blackLow gives 0 (not "at or
//   below"), so that a range whose black limits are both 0 keeps pure black; the
//   value is clamped to 0..255 first (see blendIfRangeFactor).
// - tests are strict or not exactly as in blend_mode.cpp, and products are taken
//   left to right as written there and in compositing.cpp.

// Scalars: X(name, value).
#define VESK_SHADER_FLOATS(X)                                                                                \
    /* sRGB transfer curve */                                                                                \
    X(kSrgbDecodeThreshold, 0.04045f)                                                                        \
    X(kSrgbEncodeThreshold, 0.0031308f)                                                                      \
    X(kSrgbLinearSlope, 12.92f)                                                                              \
    X(kSrgbOffset, 0.055f)                                                                                   \
    X(kSrgbScale, 1.055f)                                                                                    \
    X(kSrgbGamma, 2.4f)                                                                                      \
    X(kSrgbInverseGamma, 0.41666666f)                                                                        \
    /* CIE L*a*b* with the D65 white */                                                                      \
    X(kD65WhiteX, 0.95047f)                                                                                  \
    X(kD65WhiteZ, 1.08883f)                                                                                  \
    X(kLabEpsilon, 0.008856f)                                                                                \
    X(kLabKappaSlope, 7.787f)                                                                                \
    X(kLab16Over116, 0.13793103f)                                                                            \
    X(kLabInverseSlopeLinear, 0.0011070617f) /* 1 / (7.787 * 116) */                                         \
    X(kLabProjectSlackL, 2.0f)               /* L* units a projected colour may drift */                     \
    /* Rec. 709 luminance used by the Lab projection, and the luma of blend-if and masks */                  \
    X(kLuminanceR, 0.2126f)                                                                                  \
    X(kLuminanceG, 0.7152f)                                                                                  \
    X(kLuminanceB, 0.0722f)                                                                                  \
    X(kLumaR, 0.299f)                                                                                        \
    X(kLumaG, 0.587f)                                                                                        \
    X(kLumaB, 0.114f)                                                                                        \
    /* angles */                                                                                             \
    X(kRadToDeg, 57.29578f)                                                                                  \
    X(kDegToRad, 0.017453292f)                                                                               \
    /* HSV and HSL: below this spread a colour is grey */                                                    \
    X(kGreyEpsilon, 1e-6f)                                                                                   \
    /* dither noise */                                                                                       \
    X(kDitherUnit, 1.0f / 65535.0f) /* the float nearest 1/65535 */                                          \
    X(kDitherScale, 0.003921569f)   /* 1/255 */                                                              \
    /* hue arc */                                                                                            \
    X(kHueArcMinStrength, 0.001f)                                                                            \
    X(kHueArcNeutralChroma, 8.0f) /* below this chroma a colour has no usable hue */                         \
    X(kHueArcMinColouredC, 9.0f)  /* floor of the caller's "fully coloured" chroma */                        \
    X(kHueArcChromaKnee, 45.0f)   /* chroma falls back to the chord over the last 45 degrees */              \
    X(kHueArcHueKnee, 30.0f)      /* hue falls back to the chord over the last 30 degrees */                 \
    X(kHueArcWeightEpsilon, 1e-6f)                                                                           \
    X(kHueArcDefaultChromaRef, 90.0f)                                                                        \
    X(kHueBlendSoftFull, 55.0f)     /* the layer compositor's colouredC */                                   \
    X(kHueMixBrushColouredC, 28.0f) /* the brush mixing spaces' colouredC */                                 \
    X(kHueBlendOff, 0.001f)         /* a Hue Blending amount at or below this is off */                      \
    X(kHueBlendCoverageKnee, 0.5f)  /* full hue blending up to this source alpha */                          \
    /* gamut search of the mixing inspector */                                                               \
    X(kGamutMaxChroma, 132.0f)                                                                               \
    X(kGamutChromaSlack, 1.5f)                                                                               \
    X(kGamutLightnessSlack, 2.0f)                                                                            \
    X(kGamutOklabScale, 400.0f)                                                                              \
    /* blend modes */                                                                                        \
    X(kBlendEpsilon, 1e-6f)                                                                                  \
    X(kBlendMinExponent, 0.001f) /* the Gamma modes' floor on the exponent */                                \
    /* compositing */                                                                                        \
    X(kOneCoatDefaultBand, 0.04f)                                                                            \
    X(kOneCoatMinBand, 1.0f / 512.0f)                                                                        \
    X(kOneCoatBandPerStrength, 0.2f)                                                                         \
    X(kOpaqueOpacity, 0.999f) /* a layer opacity from here up counts as fully opaque */                      \
    X(kBlendIfScale, 255.0f)                                                                                 \
    X(kBlendIfMaxDistance, 1.7320508f) /* sqrt(3), the widest RGB distance */                                \
    X(kBlendIfGpuCutoff, 0.001f)       /* the composite shader leaves a pixel below this weight */

// Arrays: X(name, count, values...). Matrices are row-major.
#define VESK_SHADER_FLOAT_ARRAYS(X)                                                                          \
    X(kSrgbToXyz, 9, 0.4124564f, 0.3575761f, 0.1804375f, 0.2126729f, 0.7151522f, 0.0721750f, 0.0193339f,     \
      0.1191920f, 0.9503041f)                                                                                \
    X(kXyzToSrgb, 9, 3.2404542f, -1.5371385f, -0.4985314f, -0.9692660f, 1.8760108f, 0.0415560f, 0.0556434f,  \
      -0.2040259f, 1.0572252f)                                                                               \
    X(kLinearToLms, 9, 0.41222146f, 0.53633255f, 0.051445995f, 0.2119035f, 0.6806995f, 0.10739696f,          \
      0.08830246f, 0.28171885f, 0.6299787f)                                                                  \
    X(kLmsToOklab, 9, 0.21045426f, 0.7936178f, -0.004072047f, 1.9779985f, -2.4285922f, 0.4505937f,           \
      0.025904037f, 0.78277177f, -0.80867577f)                                                               \
    /* Oklab to cube-root LMS: L + c1 a + c2 b per row */                                                    \
    X(kOklabToLms, 6, 0.39633778f, 0.21580376f, -0.105561346f, -0.06385417f, -0.08948418f, -1.2914855f)      \
    X(kLmsToLinear, 9, 4.0767417f, -3.3077116f, 0.23096994f, -1.268438f, 2.6097574f, -0.34131938f,           \
      -0.0041960864f, -0.7034186f, 1.7076147f)                                                               \
    /* the RYB artist's wheel against CIELAB hue; row 12 closes the loop past 360 */                         \
    X(kHueAnchorLabHue, 13, 35.1f, 46.3f, 67.1f, 83.8f, 99.4f, 123.5f, 148.7f, 186.1f, 271.5f, 300.1f,       \
      314.3f, 352.3f, 395.1f)                                                                                \
    X(kHueAnchorRybHue, 13, 0.0f, 30.0f, 60.0f, 90.0f, 120.0f, 150.0f, 180.0f, 210.0f, 240.0f, 270.0f,       \
      300.0f, 330.0f, 360.0f)                                                                                \
    X(kHueAnchorCmax, 13, 98.3f, 95.7f, 83.2f, 83.9f, 93.3f, 104.8f, 89.8f, 53.4f, 58.2f, 108.5f, 122.2f,    \
      87.7f, 98.3f)

// Integer hash constants of the dither: X(name, value). All arithmetic modulo 2^32.
#define VESK_SHADER_UINTS(X)                                                                                 \
    X(kDitherHashX, 374761393u)                                                                              \
    X(kDitherHashY, 668265263u)                                                                              \
    X(kDitherHashMul, 1274126177u)                                                                           \
    X(kDitherHashShift1, 13u)                                                                                \
    X(kDitherHashShift2, 16u)                                                                                \
    X(kDitherHashMask, 0xFFFFu)                                                                              \
    X(kDitherAlphaSalt, 88945243u) /* subtracted from the hash for the alpha noise */

// ---- Brush dab pass ----------------------------------------------------------------------
// What the CPU dab rasteriser (src/brush/dab_pixel.h) shares with the GPU dab shader: the
// thresholds of the dab evaluation and the integer hashes of the dither, the edge noise and
// the second-tip trail. The eraser is multiplicative on both sides (alpha x (1 - amount)).
#define VESK_BRUSH_SHADER_FLOATS(X)                                                                          \
    X(kBrushOff, 0.001f)               /* an amount at or below this is off */                               \
    X(kBrushMinDabRadius, 0.25f)       /* smaller dabs paint nothing */                                      \
    X(kBrushGpuMinDiameter, 16.0f)     /* without a routing choice, dabs from here up go to the GPU */       \
    X(kBrushGpuPickupMaxSize, 4020.0f) /* the GPU pickup serves brushes up to this size */                   \
    X(kBrushDirectionBlend, 0.3f)      /* smoothing of the stroke direction between dabs */                  \
    X(kBrushPickupMinAlpha, 0.01f)     /* pickup samples below this alpha do not count */                    \
    X(kBrushCloneMinAlpha, 0.005f)     /* clone source pixels below this alpha are skipped */                \
    X(kBrushRoundTipExact, 0.999f)     /* roundness from here up is a circle */                              \
    X(kBrushMinRoundness, 0.01f)                                                                             \
    X(kBrushDualCoverageExponent, 1.28f)   /* a sampled second tip covers 1 - (1 - v)^1.28 */                \
    X(kBrushGoldenAngle, 2.3999631f)       /* step of the pickup kernel, radians */                          \
    X(kBrushHashUnit, 5.9604645e-8f)       /* 2^-24: a 24-bit hash to 0..1 */                                \
    X(kBrushEdgeNoiseDivisor, 16777215.0f) /* the edge noise divides its 24-bit hash by this */              \
    X(kBrushDitherScale, 0.003921569f)     /* 1/255 */

#define VESK_BRUSH_SHADER_UINTS(X)                                                                           \
    X(kBrushHashK, 374761393u)  /* trail and dither hash: first coordinate */                                \
    X(kBrushHashC, 668265263u)  /* second coordinate */                                                      \
    X(kBrushHashJ, 2246822519u) /* third coordinate of the trail hash */                                     \
    X(kBrushHashMul, 1274126177u)                                                                            \
    X(kBrushDitherSalt, 7919u)        /* added to the seed of BrushEngine::dithered */                       \
    X(kBrushDabIndexMul, 2048144777u) /* the rasteriser's dither: dab index term */                          \
    X(kBrushDabDitherBias, 1461979367u)                                                                      \
    X(kBrushNoiseY, 19349663u) /* edge noise */                                                              \
    X(kBrushNoiseX, 73856093u)                                                                               \
    X(kBrushNoiseMul1, 2146121005u)                                                                          \
    X(kBrushNoiseMul2, 0x846ca68bu)                                                                          \
    X(kBrushHashMask, 0xFFFFFFu)

namespace vesk::shaderconst {

#define VESK_DEFINE_SHADER_FLOAT(name, value) inline constexpr float name = value;
#define VESK_DEFINE_SHADER_ARRAY(name, count, ...) inline constexpr float name[count] = {__VA_ARGS__};
#define VESK_DEFINE_SHADER_UINT(name, value) inline constexpr uint32_t name = value;
VESK_SHADER_FLOATS(VESK_DEFINE_SHADER_FLOAT)
VESK_SHADER_FLOAT_ARRAYS(VESK_DEFINE_SHADER_ARRAY)
VESK_SHADER_UINTS(VESK_DEFINE_SHADER_UINT)
VESK_BRUSH_SHADER_FLOATS(VESK_DEFINE_SHADER_FLOAT)
VESK_BRUSH_SHADER_UINTS(VESK_DEFINE_SHADER_UINT)
#undef VESK_DEFINE_SHADER_FLOAT
#undef VESK_DEFINE_SHADER_ARRAY
#undef VESK_DEFINE_SHADER_UINT

inline constexpr int kHueAnchorCount = 13;

// One named constant for the shader check: a scalar has count 1.
struct ShaderFloatConstant {
    const char* name;
    const float* values;
    int count;
};
struct ShaderUintConstant {
    const char* name;
    uint32_t value;
};

// Every constant above, in the order written. Static storage; safe from any thread.
std::span<const ShaderFloatConstant> shaderFloatConstants();
std::span<const ShaderUintConstant> shaderUintConstants();

} // namespace vesk::shaderconst
