/*
 * Holds the table of lasso paint controls, with captions, ranges, defaults, settings keys and
 * choice items, all fixed at compile time. The item lists come first, then kRows, whose choice
 * rows view them through spans. Callers get the whole table or a single row of the same static
 * data, and the single lookup uses the enum value as an index. A compile-time check ties the row
 * order to LassoControl, so that lookup needs no search.
 */
#include "ui/panels/lasso_paint_controls.h"

#include <array>

namespace vesk {

namespace {

using K = LassoControlKind;
using C = LassoControl;

// The Fill row's default of 0 names Colour by its data, not by its place in the list. Here the two
// agree, but in several lists below they don't, so code that turns a value into an item has to
// compare data.
constexpr LassoChoiceItem kFillItems[] = {
    {"Colour", "Colour", 0}, {"Texture", "Texture", 1}, {"Fan", "Fan", 2}};
// The data has gaps and doesn't follow the list order: Soft Light is at position 0 but holds 10,
// the default in the Blend row. That row's range of 0 to 11 only spans the lowest and highest
// data, so a value such as 3 is in range and still matches no item.
constexpr LassoChoiceItem kBlendItems[] = {{"Soft Light", "Soft Light", 10}, {"Hard Light", "Hard Light", 11},
                                           {"Multiply", "Multiply", 2},      {"Screen", "Screen", 6},
                                           {"Overlay", "Overlay", 9},        {"Normal", "Normal", 0}};
// The two texts differ here while the value is shared: the bar's "Dark" and the dock's "Dark
// clear" both mean 1. Rewording a text leaves stored settings alone, but renumbering an item
// changes what an already stored value selects.
constexpr LassoChoiceItem kClearItems[] = {{"Texture", "Texture", 0},
                                           {"Dark", "Dark clear", 1},
                                           {"Light", "Light clear", 2},
                                           {"Mask", "Mask texture", 3},
                                           {"Mask inv", "Mask texture inverted", 4}};
// Random is listed first but holds 1, and the Placement row's default is 1, so the control starts
// on Random. Taking that default for a position would pick Canvas instead.
constexpr LassoChoiceItem kPlacementItems[] = {
    {"Random", "Random", 1}, {"Canvas", "Canvas", 0}, {"Aligned", "Aligned", 2}};
// The data lines up with the positions in kLassoBandKeys and kLassoBandDefaults: Wrap is 2, and
// entry 2 holds the Wrap key and a band of 200. A further source needs an entry in both arrays and
// a higher maximum in the FanSource row.
constexpr LassoChoiceItem kFanSourceItems[] = {
    {"Noise", "Noise", 0}, {"Slice", "Slice", 1}, {"Wrap", "Wrap", 2}};
// The FanPivot row's range of 0 to 1 has to grow with this list.
constexpr LassoChoiceItem kPivotItems[] = {{"Start", "Start point", 0}, {"Centre", "Shape centre", 1}};
// Names that also occur in kBlendItems carry the same numbers there, for instance Multiply 2 and
// Overlay 9, so a number means the same mode in either list. Behind is the one choice value below
// zero, and the Mode row uses the same constant as its minimum; a minimum of 0 would put Behind
// out of range.
constexpr LassoChoiceItem kModeItems[] = {
    {"Normal", "Normal", 0},   {"Multiply", "Multiply", 2},           {"Screen", "Screen", 6},
    {"Overlay", "Overlay", 9}, {"Soft Light", "Soft Light", 10},      {"Hard Light", "Hard Light", 11},
    {"Colour", "Colour", 19},  {"Luminosity", "Luminosity", 20},      {"Darken", "Darken", 1},
    {"Lighten", "Lighten", 5}, {"Behind", "Behind", kLassoBehindMode}};
constexpr LassoChoiceItem kProfileItems[] = {
    {"Round", "Round", 0}, {"Linear", "Linear", 1}, {"Smooth", "Smooth", 2}};
// By data the order would be Off, Opacity, Width, Bg Colour, Texture, Fade. The Pressure row's
// default of 2 is therefore Width, the first item here, and not Fade, which stands at position 2.
constexpr LassoChoiceItem kPressureItems[] = {
    {"Width", "Stroke width", 2},  {"Opacity", "Opacity", 1},          {"Fade", "Edge fade", 5},
    {"Bg Colour", "Bg colour", 3}, {"Texture", "Texture strength", 4}, {"Off", "Off", 0}};

// Rows that aren't choices carry this empty span, so a loop over their items runs zero times and
// needs no test of the kind.
constexpr std::span<const LassoChoiceItem> kNone{};

// The initialisers are positional, in the member order of LassoControlRow, so two neighbours of
// the same type can be swapped without a compile error. In the StrokeWidth row, 1, 512 and 8 are
// minimum, maximum and default; the bar's suffix, the dock's suffix and the settings key follow.
// Opacity's default of 100 is a percentage, not a fraction. Field and key are separate strings and
// can differ, as textureRandomRotate and lassoPaint/texRotate do, so neither can be derived from
// the other. Band's default of 6 repeats the Noise entry of kLassoBandDefaults.
constexpr std::array<LassoControlRow, kLassoControlCount> kRows = {{
    {C::FillOn, "fillShape", "F", "Fill the shape", "Shape / Shape", K::Check, 0, 1, 1, "", "",
     "lassoPaint/fillOn", "Fill the enclosed area", false, kNone},
    {C::StrokeOn, "strokeShape", "S", "Stroke the outline", "Shape / Shape", K::Check, 0, 1, 0, "", "",
     "lassoPaint/strokeOn", "Stroke around the shape", false, kNone},
    {C::Advanced, nullptr, "Advanced", nullptr, nullptr, K::Check, 0, 1, 0, "", "", "lassoPaint/advanced",
     "Show the rest of the controls", false, kNone},
    {C::StrokeWidth, "strokeWidth", "Width:", "Stroke width", "Shape / Shape", K::Spin, 1, 512, 8, "px", "px",
     "lassoPaint/strokeWidth", "Stroke thickness, in canvas pixels", false, kNone},
    {C::Fill, "fill", "Fill:", "Fill with", "Paint / Paint", K::Choice, 0, 2, 0, "", "", "lassoPaint/fill",
     "Flat colour, a library texture, or pattern smeared round the point the drag started from", true,
     kFillItems},
    {C::Opacity, "opacity", "Opacity:", "Opacity", "Shape / Shape", K::Percent, 0, 100, 100, "", "",
     "lassoPaint/opacity", "How opaque the placed shape is", false, kNone},
    {C::Texture, "textureUuid", "Texture:", "Texture", "Paint / Paint", K::Texture, 0, 0, 0, "", "",
     "lassoPaint/textureUuid", "Which library texture to fill with", false, kNone},
    {C::Strength, "strength", "Strength:", "Strength", "Paint / Paint", K::Percent, 0, 100, 100, "", "",
     "lassoPaint/strength", "Blend between flat colour (0%) and fully textured (100%)", false, kNone},
    {C::Blend, "blend", "Blend:", "Pattern blend", "Paint / Paint", K::Choice, 0, 11, 10, "", "",
     "lassoPaint/blend", "How the pattern combines with the foreground colour", true, kBlendItems},
    {C::Clear, "textureAlpha", "Clear:", "Transparency", "Paint / Paint", K::Choice, 0, 4, 0, "", "",
     "lassoPaint/textureAlpha",
     "Where the pattern's transparency comes from.\nTexture: the alpha channel the texture was imported "
     "with.\n"
     "Dark clear, Light clear: the texture's own brightness, so that any texture can carve out "
     "transparency.\n"
     "Mask texture: a second texture, which leaves the first free to be any colour.",
     false, kClearItems},
    {C::ClearAmount, "textureAlphaAmount", "", "Transparency amount", "Paint / Paint", K::Percent, 0, 100,
     100, "", "", "lassoPaint/textureAlphaAmount",
     "How much can brightness clear the texture.  0% leaves the pattern always solid, 100% takes black (or "
     "white) to fully transparent",
     false, kNone},
    {C::Mask, "alphaTextureUuid", "Mask:", "Mask texture", "Paint / Paint", K::Texture, 0, 0, 0, "", "",
     "lassoPaint/alphaTextureUuid",
     "A second texture used only for transparency, so that a colourful pattern can be cut out by a shape "
     "unrelated to its brightness. It is positioned like the fill texture, so a matched pair lines up.",
     false, kNone},
    {C::Placement, "placement", "Place:", "Tile anchor", "Paint / Paint", K::Choice, 0, 2, 1, "", "",
     "lassoPaint/placement",
     "Where the pattern is anchored: Canvas pins it to the canvas like a paper texture, Random is random, "
     "Aligned starts it where the first mark is placed",
     false, kPlacementItems},
    {C::Scale, "textureScale", "Scale:", "Tile scale", "Paint / Paint", K::Spin, 5, 800, 100, "%", "%",
     "lassoPaint/scale", "Size, % of original texture size", false, kNone},
    {C::OffsetX, "offsetX", "Offset:", "Tile offset X", "Paint / Paint", K::Spin, -8192, 8192, 0, "", "px",
     "lassoPaint/offsetX", "Shift pattern horizontally, in canvas pixels", false, kNone},
    {C::OffsetY, "offsetY", "", "Tile offset Y", "Paint / Paint", K::Spin, -8192, 8192, 0, "", "px",
     "lassoPaint/offsetY", "Shift pattern vertically, in canvas pixels", false, kNone},
    {C::Rotate, "textureRandomRotate", "Rotate", "Random tile rotation", "Paint / Paint", K::Check, 0, 1, 0,
     "", "", "lassoPaint/texRotate", "Randomly rotates the texture", false, kNone},
    {C::FillHue, "fillHue", "Jitter hue:", "Hue jitter", "Paint / Fill colour", K::Spin, 0, 180, 0, "deg",
     "deg", "lassoPaint/fillHue",
     "Patchy hue modulation using some noise that sits on top to change the colour", false, kNone},
    {C::FillShade, "fillShade", "Shade:", "Shade jitter", "Paint / Fill colour", K::Percent, 0, 100, 0, "",
     "", "lassoPaint/fillShade", "Darkens the same patches by varying amounts", false, kNone},
    {C::FillPatch, "fillPatch", "Patch:", "Patch size", "Paint / Fill colour", K::Spin, 4, 4096, 96, "px",
     "px", "lassoPaint/fillPatch", "How big those patches of colour are, in canvas pixels", false, kNone},
    {C::FillShapeHue, "fillShapeHue", "Shape:", "Shape hue", "Paint / Fill colour", K::Spin, 0, 180, 0, "deg",
     "deg", "lassoPaint/fillShapeHue",
     "Shifts the hue once for the WHOLE shape per placement.  Adds on top of above patchy noise hues", false,
     kNone},
    {C::FanSource, "fanSource", "Fan:", "Source", "Fan / Fan", K::Choice, 0, 2, 0, "", "",
     "lassoPaint/fanSource",
     "What gets smeared around the starting point: Noise is textureless, Slice stretches one row of the "
     "texture "
     "along it, Wrap stretches the whole texture across the shape like a concertina",
     false, kFanSourceItems},
    {C::Band, "fanScale", "Band:", "Band", "Fan / Fan", K::Spin, 2, 2000, 6, "px", "px", nullptr,
     "How far apart the bands are, in canvas pixels, measured where the shape reaches furthest", false,
     kNone},
    {C::FanDensity, "fanDensity", "Density:", "Density", "Fan / Fan", K::Percent, 0, 100, 70, "", "",
     "lassoPaint/fanDensity", "How dense the gaps/bands are", false, kNone},
    {C::FanBreakup, "fanBreakup", "Break:", "Break", "Fan / Fan", K::Percent, 0, 100, 35, "", "",
     "lassoPaint/fanBreakup", "Breaks stuff up a bit", false, kNone},
    {C::FanSlice, "fanSlice", "Row:", "Texture row", "Fan / Fan", K::Percent, 0, 100, 50, "", "",
     "lassoPaint/fanSlice", "Which row of the texture is used as a slice", false, kNone},
    {C::FanRepeat, "fanRepeat", "Pleats:", "Pleats", "Fan / Fan", K::Spin, 1, 64, 6, "", "",
     "lassoPaint/fanRepeat", "How many times texture repeats around a full turn", false, kNone},
    {C::FanJitter, "fanJitter", "Jitter:", "Width jitter", "Fan / Fan", K::Percent, 0, 100, 50, "", "",
     "lassoPaint/fanJitter", "How uneven the band widths are", false, kNone},
    {C::FanWobble, "fanWobble", "Wobble:", "Wobble", "Fan / Fan", K::Percent, 0, 100, 30, "", "",
     "lassoPaint/fanWobble", "How far bands diverge from being circles", false, kNone},
    {C::FanPivot, "fanPivot", "From:", "Shrink toward", "Fan / Fan", K::Choice, 0, 1, 0, "", "",
     "lassoPaint/fanPivot",
     "Where the bands go from: the point where the shape was started, or a centre found for the shape", false,
     kPivotItems},
    {C::FanRays, "fanRays", "Rays", "Rays instead of bands", "Fan / Fan", K::Check, 0, 1, 0, "", "",
     "lassoPaint/fanRays", "Bands go outwards from centre", false, kNone},
    {C::FanHue, "fanHue", "Hue:", "Hue jitter", "Fan / Fan colour", K::Spin, 0, 180, 20, "deg", "deg",
     "lassoPaint/fanHue", "How much each band's hue strays from the foreground colour, either way (max 180)",
     false, kNone},
    {C::FanValue, "fanValue", "Shade:", "Shade jitter", "Fan / Fan colour", K::Percent, 0, 100, 45, "", "",
     "lassoPaint/fanValue", "How much bands can darken compared to neighbours", false, kNone},
    {C::FanStreak, "fanStreak", "Streak:", "Streak jitter", "Fan / Fan colour", K::Spin, 0, 180, 15, "deg",
     "deg", "lassoPaint/fanStreak",
     "Hue jitter per RAY: the lines coming out from the centre for some variance", false, kNone},
    {C::Pickup, "pickup", "Pickup:", "Pickup", "Paint / Underneath", K::Percent, 0, 100, 0, "", "",
     "lassoPaint/pickup",
     "Take the fill's colour from what is already underneath instead of the foreground colour. WIP - will do "
     "blendy things later",
     false, kNone},
    {C::Mode, "layerBlend", "Mode:", "Mode", "Paint / Underneath", K::Choice, kLassoBehindMode, 20, 0, "", "",
     "lassoPaint/layerBlend",
     "How the shape combines with what is underneath. Behind is a mode of this tool only and paints in "
     "transparent areas only.",
     false, kModeItems},
    {C::Fade, "fade", "Fade:", "Edge fade", "Shape / Shape", K::Percent, 0, 100, 0, "", "", "lassoPaint/fade",
     "Fades the fill out towards its edge: a soft, blobby look, best for textured fills. When pressure "
     "drives "
     "the edge fade, this is the fullest-opacity edge that a hard press gives.",
     false, kNone},
    {C::Soften, "fadeSmooth", "Soften:", "Soften", "Shape / Shape", K::Percent, 0, 100, 100, "", "",
     "lassoPaint/fadeSmooth", "Soften the sharp creases the fade can make inside the shape", false, kNone},
    {C::Bevel, "bevel", "Bevel:", "Bevel", "Shape / Surface", K::Percent, 0, 100, 0, "", "",
     "lassoPaint/bevel", "A lighting simulation that works best on a very soft effect", false, kNone},
    {C::BevelSize, "bevelSize", "Size:", "Bevel size", "Shape / Surface", K::Percent, 0, 100, 100, "", "",
     "lassoPaint/bevelSize", "How far in from the outline the rounding reaches", true, kNone},
    {C::Profile, "bevelProfile", "Profile:", "Bevel profile", "Shape / Surface", K::Choice, 0, 2, 0, "", "",
     "lassoPaint/bevelProfile",
     "Round: an inflated, blobby effect. Linear: a chamfer, a flat top with a hard crease. Smooth: eases at "
     "both start and end.",
     false, kProfileItems},
    {C::Light, "bevelAngle", "Light:", "Light angle", "Shape / Surface", K::Spin, 0, 359, 135, "deg", "deg",
     "lassoPaint/bevelAngle", "Light direction, anticlockwise from the right", true, kNone},
    {C::Pressure, "pressure", "Pressure:", "Drives", "Shape / Pressure", K::Choice, 0, 5, 2, "", "",
     "lassoPaint/pressure",
     "What pen pressure changes across the shape. One target rather than several, because two at once fight "
     "each other.",
     true, kPressureItems},
    {C::PressureAmount, "pressureAmount", "Amount:", "Amount", "Shape / Pressure", K::Percent, 0, 100, 100,
     "", "", "lassoPaint/pressureAmount", "How much of the range pressure spans", true, kNone},
    {C::PressureFloor, "pressureFloor", "Min:", "Minimum", "Shape / Pressure", K::Percent, 0, 100, 25, "", "",
     "lassoPaint/pressureFloor", "Set a minimum for pressure to lessen the effect's contrast", true, kNone},
    {C::Outline, nullptr, "Outline", nullptr, nullptr, K::Check, 0, 1, 1, "", "", "lassoPaint/outline",
     "Draws a helpful outline just to show you where the shape is, won't affect final image.", false, kNone},
}};

// Compares each row's id with its position. This also catches a row left out: the array has
// kLassoControlCount elements, so the later rows move up and the last element is zero-filled. Its
// id then reads as 0, FillOn, at position 45, where Outline belongs.
constexpr bool rowsInOrder() {
    for (int i = 0; i < kLassoControlCount; ++i)
        if (int(kRows[size_t(i)].id) != i)
            return false;
    return true;
}
// A new control needs an enumerator before Count and a row at the matching place. An enumerator
// alone stops the build here, and a row alone overfills the array. Without this check, rows in the
// wrong order would compile and lassoControlRow would hand out another control's range and
// settings key.
static_assert(rowsInOrder(), "the rows follow the order of LassoControl");

} // namespace

// The span views static constant data, so a caller can keep it, or a reference to one of its rows,
// for the life of the program. Position i holds the control whose enum value is i.
std::span<const LassoControlRow> lassoControlRows() {
    return kRows;
}

// A plain index with no range check: StrokeWidth is 3 and gives the fourth row. Count must not be
// passed, as its value is the size of the array, one past the last row.
const LassoControlRow& lassoControlRow(LassoControl id) {
    return kRows[size_t(id)];
}

} // namespace vesk
