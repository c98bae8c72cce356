/*
 * Turns adjustment presets into JSON objects and back, with one named block per kind of
 * adjustment. Blocks of plain numbers and flags go through key tables that pair a JSON key with a
 * struct member; curves, lookup tables, gradients and colour lists have code of their own. Reading
 * is lenient: a bad or missing number or flag mostly leaves the field as the caller passed it, so
 * the state of the target before the call matters. Only a wrong kind marker makes reading a preset
 * fail. The block functions in adjustmentjson also work alone, on a single block.
 */
#include "filters/adjustment_preset_file.h"

#include "document/tiles/gradient_stops.h"

#include <QByteArray>
#include <QJsonValue>
#include <QtEndian>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <span>

namespace vesk {

namespace {

const QString kKind = QStringLiteral("vesk_adjustment_preset");

// Indexed by the AdjustmentType value; 0 is only ever written.
constexpr std::array<const char*, 14> kTypeKeys = {
    "none",          "levels",         "curves",           "brightness_contrast",
    "invert",        "posterise",      "hue_saturation",   "vibrance",
    "threshold",     "colour_balance", "selective_colour", "selective_colour_plus",
    "colour_lookup", "gradient_map",
};

// Indexed by the BlendMode value: the format has keys for modes 0 to 20 only.
constexpr std::array<const char*, 21> kBlendKeys = {
    "normal",       "darken",       "multiply",  "colour_burn", "linear_burn", "lighten",     "screen",
    "colour_dodge", "linear_dodge", "overlay",   "soft_light",  "hard_light",  "vivid_light", "linear_light",
    "pin_light",    "difference",   "exclusion", "hue",         "saturation",  "colour",      "luminosity",
};

QJsonValue value(const QJsonObject& o, const char* key) {
    return o.value(QLatin1String(key));
}

// A missing key or a value of another type leaves the field alone: the string "0.5" is not
// converted, and only a JSON number is taken.
void readFloat(const QJsonObject& o, const char* key, float& field) {
    const QJsonValue v = value(o, key);
    if (v.isDouble())
        field = float(v.toDouble());
}

void readBool(const QJsonObject& o, const char* key, bool& field) {
    const QJsonValue v = value(o, key);
    if (v.isBool())
        field = v.toBool();
}

// A whole number within 32 bits; anything else counts as missing.
std::optional<int32_t> readInt(const QJsonObject& o, const char* key) {
    const QJsonValue v = value(o, key);
    if (!v.isDouble())
        return std::nullopt;
    const double d = v.toDouble();
    // The range is tested before the cast because converting an out-of-range double to an integer
    // is undefined. The test is negated so that NaN fails it too. 3.0 passes; 3.5 and 2147483648.0
    // count as missing.
    if (!(d >= double(std::numeric_limits<int32_t>::min()) &&
          d <= double(std::numeric_limits<int32_t>::max())) ||
        d != std::floor(d))
        return std::nullopt;
    return int32_t(d);
}

// Every float widens to double exactly, and the JSON writer's shortest form of that double
// reads back as the same float.
QJsonValue number(float f) {
    return QJsonValue(double(f));
}

// A missing key, or one that holds something other than an object, gives an empty object, so the
// readers need no check of their own: every lookup in it simply finds nothing.
QJsonObject block(const QJsonObject& data, const char* key) {
    return value(data, key).toObject();
}

// The plain fields of a block, one key each: the reader and the writer both walk the same
// table, so the two directions cannot drift apart.
template <typename Block> struct NumberKey {
    // The JSON key is part of the file format: renaming one makes files already written lose that
    // field on reading, while the struct member can be renamed freely.
    const char* key;
    float Block::*member;
};
template <typename Block> struct FlagKey {
    const char* key;
    bool Block::*member;
};
// The two tables of one block. The spans only point at the arrays, so those must outlive them; the
// ones used here are namespace constants. Flags may be left out, and a block with flags alone
// passes an empty first span.
template <typename Block> struct BlockKeys {
    std::span<const NumberKey<Block>> numbers;
    std::span<const FlagKey<Block>> flags = {};
};

// Applies each table row to the member it points at. A key absent from the object changes nothing,
// so a file that lacks a field keeps the value b came in with.
template <typename Block> void readKeys(const QJsonObject& o, const BlockKeys<Block>& keys, Block& b) {
    for (const NumberKey<Block>& k : keys.numbers)
        readFloat(o, k.key, b.*k.member);
    for (const FlagKey<Block>& k : keys.flags)
        readBool(o, k.key, b.*k.member);
}

// Writes every field in the tables, defaults included, so reading the result sets each of them
// whatever the target held. Table order does not show in the output, since QJsonObject keeps its
// keys sorted.
template <typename Block> QJsonObject writeKeys(const BlockKeys<Block>& keys, const Block& b) {
    QJsonObject o;
    for (const NumberKey<Block>& k : keys.numbers)
        o.insert(QLatin1String(k.key), number(b.*k.member));
    for (const FlagKey<Block>& k : keys.flags)
        o.insert(QLatin1String(k.key), b.*k.member);
    return o;
}

constexpr NumberKey<LevelsData> kLevelsNumbers[] = {
    {"in_black", &LevelsData::inBlack},   {"in_white", &LevelsData::inWhite},   {"gamma", &LevelsData::gamma},
    {"out_black", &LevelsData::outBlack}, {"out_white", &LevelsData::outWhite},
};
constexpr BlockKeys<LevelsData> kLevelsKeys{kLevelsNumbers};

constexpr NumberKey<BrightnessContrastData> kBrightnessContrastNumbers[] = {
    {"brightness", &BrightnessContrastData::brightness},
    {"contrast", &BrightnessContrastData::contrast},
};
constexpr BlockKeys<BrightnessContrastData> kBrightnessContrastKeys{kBrightnessContrastNumbers};

constexpr NumberKey<HueSaturationData> kHueSaturationNumbers[] = {
    {"hue", &HueSaturationData::hue},
    {"sat", &HueSaturationData::saturation},
    {"light", &HueSaturationData::lightness},
};
constexpr BlockKeys<HueSaturationData> kHueSaturationKeys{kHueSaturationNumbers};

constexpr NumberKey<VibranceData> kVibranceNumbers[] = {
    {"vibrance", &VibranceData::vibrance},
    {"saturation", &VibranceData::saturation},
};
constexpr BlockKeys<VibranceData> kVibranceKeys{kVibranceNumbers};

// The numbers span of this block is empty, so it must be given explicitly as {} before the flags.
constexpr FlagKey<InvertData> kInvertFlags[] = {
    {"r", &InvertData::red},      {"g", &InvertData::green},    {"b", &InvertData::blue},
    {"lab_a", &InvertData::labA}, {"lab_b", &InvertData::labB}, {"swap_ab", &InvertData::swapAB},
};
constexpr BlockKeys<InvertData> kInvertKeys{{}, kInvertFlags};

constexpr NumberKey<ThresholdData> kThresholdNumbers[] = {
    {"level", &ThresholdData::level},
    {"black_falloff", &ThresholdData::blackFalloff},
    {"white_falloff", &ThresholdData::whiteFalloff},
};
constexpr BlockKeys<ThresholdData> kThresholdKeys{kThresholdNumbers};

constexpr NumberKey<ColourBalanceData> kColourBalanceNumbers[] = {
    {"red_cyan", &ColourBalanceData::redCyan},
    {"green_magenta", &ColourBalanceData::greenMagenta},
    {"blue_yellow", &ColourBalanceData::blueYellow},
    {"temperature", &ColourBalanceData::temperature},
    {"tint", &ColourBalanceData::tint},
};
constexpr FlagKey<ColourBalanceData> kColourBalanceFlags[] = {
    {"preserve_luminosity", &ColourBalanceData::preserveLuminosity},
};
constexpr BlockKeys<ColourBalanceData> kColourBalanceKeys{kColourBalanceNumbers, kColourBalanceFlags};

// One entry of the list, not the whole block. Its key colour is missing from these tables because
// it is stored as an array of four numbers, which the entry's own reader and writer handle.
constexpr NumberKey<SelColourPlusEntry> kEntryNumbers[] = {
    {"tol_hue", &SelColourPlusEntry::tolHue},         {"tol_sat", &SelColourPlusEntry::tolSat},
    {"tol_val", &SelColourPlusEntry::tolVal},         {"feather", &SelColourPlusEntry::feather},
    {"hue_shift", &SelColourPlusEntry::hueShift},     {"sat_shift", &SelColourPlusEntry::satShift},
    {"light_shift", &SelColourPlusEntry::lightShift}, {"strength", &SelColourPlusEntry::strength},
};
constexpr FlagKey<SelColourPlusEntry> kEntryFlags[] = {
    {"lab", &SelColourPlusEntry::lab},
    {"enabled", &SelColourPlusEntry::enabled},
};
constexpr BlockKeys<SelColourPlusEntry> kEntryKeys{kEntryNumbers, kEntryFlags};

} // namespace

// The search starts at 1, so "none" and an unknown key both end at the fallback. The index found
// is the enum value itself, which ties the order of kTypeKeys to AdjustmentType: "curves" is at
// index 2 and gives AdjustmentType(2).
AdjustmentType adjustmentTypeFromKey(const QString& key) {
    for (size_t i = 1; i < kTypeKeys.size(); ++i)
        if (key == QLatin1String(kTypeKeys[i]))
            return AdjustmentType(i);
    return AdjustmentType::None;
}

// The cast to size_t turns a negative value into a huge one, so the single comparison catches both
// ends of the range. Anything outside the table is written as "none".
QString adjustmentTypeKey(AdjustmentType type) {
    const size_t index = size_t(type);
    return QLatin1String(index < kTypeKeys.size() ? kTypeKeys[index] : kTypeKeys[0]);
}

// An unknown or empty key gives Normal, so a preset with an unreadable blend still loads.
BlendMode blendModeFromKey(const QString& key) {
    for (size_t i = 0; i < kBlendKeys.size(); ++i)
        if (key == QLatin1String(kBlendKeys[i]))
            return BlendMode(i);
    return BlendMode::Normal;
}

// A mode past 20 has no key and is written as "normal", so it reads back as Normal.
QString blendModeKey(BlendMode mode) {
    const size_t index = size_t(mode);
    return QLatin1String(index < kBlendKeys.size() ? kBlendKeys[index] : kBlendKeys[0]);
}

namespace adjustmentjson {

void levelsFromJson(const QJsonObject& block, LevelsData& levels) {
    readKeys(block, kLevelsKeys, levels);
}

QJsonObject levelsToJson(const LevelsData& levels) {
    return writeKeys(kLevelsKeys, levels);
}

// Replaces the whole curve or leaves it untouched: with fewer than two elements, which includes a
// missing array, the present points stay. Within an accepted array nothing is dropped; a
// coordinate that is not a number becomes 0, and an element that is not an object becomes the
// point (0, 0). Points keep the order of the file, without sorting or clamping.
void curvePointsFromJson(const QJsonArray& array, std::vector<Point2D>& points) {
    if (array.size() < 2)
        return;
    std::vector<Point2D> read;
    read.reserve(size_t(array.size()));
    for (const QJsonValue& element : array) {
        const QJsonObject p = element.toObject();
        read.push_back(Point2D{float(value(p, "x").toDouble(0.0)), float(value(p, "y").toDouble(0.0))});
    }
    points = std::move(read);
}

QJsonArray curvePointsToJson(const std::vector<Point2D>& points) {
    QJsonArray array;
    for (const Point2D& p : points)
        array.append(QJsonObject{{QStringLiteral("x"), number(p.x)}, {QStringLiteral("y"), number(p.y)}});
    return array;
}

// The four curves are read independently, and the channel curves are read even when per_channel is
// false. A block with only "red" changes that curve and leaves the other three as they were.
void curvesFromJson(const QJsonObject& block, CurvesData& curves) {
    curvePointsFromJson(value(block, "points").toArray(), curves.master);
    readBool(block, "per_channel", curves.perChannel);
    curvePointsFromJson(value(block, "red").toArray(), curves.red);
    curvePointsFromJson(value(block, "green").toArray(), curves.green);
    curvePointsFromJson(value(block, "blue").toArray(), curves.blue);
}

QJsonObject curvesToJson(const CurvesData& curves) {
    return QJsonObject{
        {QStringLiteral("points"), curvePointsToJson(curves.master)},
        {QStringLiteral("per_channel"), curves.perChannel},
        {QStringLiteral("red"), curvePointsToJson(curves.red)},
        {QStringLiteral("green"), curvePointsToJson(curves.green)},
        {QStringLiteral("blue"), curvePointsToJson(curves.blue)},
    };
}

// The numbers keep their old values when missing, but the space does not: anything except the
// exact string "lab" sets it to 0, even when the block is empty.
void hueSaturationFromJson(const QJsonObject& block, HueSaturationData& hueSaturation) {
    readKeys(block, kHueSaturationKeys, hueSaturation);
    const QJsonValue space = value(block, "space");
    hueSaturation.space = space.isString() && space.toString() == QLatin1String("lab") ? 1 : 0;
}

QJsonObject hueSaturationToJson(const HueSaturationData& hueSaturation) {
    QJsonObject o = writeKeys(kHueSaturationKeys, hueSaturation);
    // The space is stored as a word, and any value other than 1 is written as "hsl", matching the
    // reader's fallback to 0.
    o.insert(QStringLiteral("space"),
             hueSaturation.space == 1 ? QStringLiteral("lab") : QStringLiteral("hsl"));
    return o;
}

void invertFromJson(const QJsonObject& block, InvertData& invert) {
    readKeys(block, kInvertKeys, invert);
}

QJsonObject invertToJson(const InvertData& invert) {
    return writeKeys(kInvertKeys, invert);
}

void thresholdFromJson(const QJsonObject& block, ThresholdData& threshold) {
    readKeys(block, kThresholdKeys, threshold);
}

QJsonObject thresholdToJson(const ThresholdData& threshold) {
    return writeKeys(kThresholdKeys, threshold);
}

void colourBalanceFromJson(const QJsonObject& block, ColourBalanceData& colourBalance) {
    readKeys(block, kColourBalanceKeys, colourBalance);
}

QJsonObject colourBalanceToJson(const ColourBalanceData& colourBalance) {
    return writeKeys(kColourBalanceKeys, colourBalance);
}

// Rows are matched to colour ranges by position, so their order is part of the format. Surplus
// rows are ignored, and ranges without a row keep their values.
void selectiveColourFromJson(const QJsonObject& block, SelectiveColourData& selectiveColour) {
    readBool(block, "absolute", selectiveColour.absolute);
    const QJsonArray rows = value(block, "ranges").toArray();
    const qsizetype rowCount = std::min<qsizetype>(rows.size(), qsizetype(selectiveColour.ranges.size()));
    for (qsizetype i = 0; i < rowCount; ++i) {
        const QJsonValue row = rows.at(i);
        // A row that is not an array is skipped but still uses up its position, so the rows after
        // it stay with their own ranges.
        if (!row.isArray())
            continue;
        const QJsonArray inks = row.toArray();
        SelectiveColourRow& r = selectiveColour.ranges[size_t(i)];
        // The order of the pointers must match the order in which selectiveColourToJson writes the
        // four inks. A row of [0.1, "x", 0.3] sets cyan and yellow and leaves magenta and black as
        // they were.
        float* const fields[4] = {&r.cyan, &r.magenta, &r.yellow, &r.black};
        const qsizetype inkCount = std::min<qsizetype>(inks.size(), 4);
        for (qsizetype j = 0; j < inkCount; ++j)
            if (inks.at(j).isDouble())
                *fields[j] = float(inks.at(j).toDouble());
    }
}

QJsonObject selectiveColourToJson(const SelectiveColourData& selectiveColour) {
    QJsonArray rows;
    for (const SelectiveColourRow& r : selectiveColour.ranges)
        rows.append(QJsonArray{number(r.cyan), number(r.magenta), number(r.yellow), number(r.black)});
    return QJsonObject{{QStringLiteral("absolute"), selectiveColour.absolute},
                       {QStringLiteral("ranges"), rows}};
}

// The key colour needs an array of at least four elements; a shorter one is ignored whole. In a
// long enough array, each element that is not a number leaves just its own channel unchanged.
void selColourPlusEntryFromJson(const QJsonObject& object, SelColourPlusEntry& entry) {
    const QJsonArray key = value(object, "key").toArray();
    if (key.size() >= 4) {
        float* const channels[4] = {&entry.key.r, &entry.key.g, &entry.key.b, &entry.key.a};
        for (qsizetype i = 0; i < 4; ++i)
            if (key.at(i).isDouble())
                *channels[i] = float(key.at(i).toDouble());
    }
    readKeys(object, kEntryKeys, entry);
}

// Unlike the curves, the list is replaced in every case: a missing or empty array leaves it empty.
// Each element starts from a default entry, so fields it lacks get the struct's defaults, and an
// element that is not an object still adds a default entry.
void selColourPlusFromJson(const QJsonObject& block, std::vector<SelColourPlusEntry>& entries) {
    entries.clear();
    const QJsonArray array = value(block, "entries").toArray();
    entries.reserve(size_t(array.size()));
    for (const QJsonValue& element : array) {
        SelColourPlusEntry entry;
        selColourPlusEntryFromJson(element.toObject(), entry);
        entries.push_back(entry);
    }
}

QJsonObject selColourPlusEntryToJson(const SelColourPlusEntry& entry) {
    QJsonObject o = writeKeys(kEntryKeys, entry);
    o.insert(QStringLiteral("key"),
             QJsonArray{number(entry.key.r), number(entry.key.g), number(entry.key.b), number(entry.key.a)});
    return o;
}

// An empty block changes nothing. Otherwise the amount is set first, to 1 when missing, and the
// table is replaced only if its size and bytes pass the checks; on an early return the previous
// table stays beside the new amount.
void colourLookupFromJson(const QJsonObject& block, ColourLookupData& colourLookup) {
    if (block.isEmpty())
        return;
    colourLookup.amount = 1.0f;
    readFloat(block, "amount", colourLookup.amount);
    const int32_t n = readInt(block, "size").value_or(0);
    // The bounds also keep the product below small: at 256 it is 50,331,648 floats, far from
    // overflowing a 64-bit size_t.
    if (n < 2 || n > 256)
        return;
    // Three floats for each point of an n by n by n grid: size 2 gives 2 * 2 * 2 * 3 = 24 floats,
    // so at least 96 decoded bytes are needed. Extra bytes are ignored.
    const size_t count = size_t(n) * size_t(n) * size_t(n) * 3;
    const QByteArray bytes = QByteArray::fromBase64(value(block, "data").toString().toLatin1());
    // The table is made only once the bytes to fill it are known to be there: a table of
    // zeros would map every colour to black, and a few bytes of file could ask for 200 MB.
    if (size_t(bytes.size()) < count * sizeof(float))
        return;
    // A new table is filled and then swapped in, never the old one edited, because copies of the
    // adjustment share it through the pointer and must not see it change.
    auto lut = std::make_shared<Lut3D>();
    lut->size = n;
    lut->name = value(block, "name").toString().toUtf8().toStdString();
    lut->data.resize(count);
    const char* in = bytes.constData();
    for (size_t i = 0; i < count; ++i, in += sizeof(float)) {
        // The file holds the bits of each float in little-endian order. They are swapped as an
        // integer where the host needs it and then copied bit for bit, so the value survives
        // exactly and no unaligned float is read.
        const quint32 bits = qFromLittleEndian<quint32>(in);
        std::memcpy(&lut->data[i], &bits, sizeof(float));
    }
    colourLookup.lut = std::move(lut);
}

QJsonObject colourLookupToJson(const ColourLookupData& colourLookup) {
    QJsonObject o{{QStringLiteral("amount"), number(colourLookup.amount)}};
    const Lut3D* lut = colourLookup.lut.get();
    if (!lut || !lut->isValid()) {
        // Size 0 marks the absence of a table: the reader takes the amount, finds the size below 2
        // and returns without touching the table its target holds.
        o.insert(QStringLiteral("size"), 0);
        return o;
    }
    // The buffer starts uninitialised because the loop fills all of it, four bytes for each float.
    QByteArray bytes(qsizetype(lut->data.size() * sizeof(float)), Qt::Uninitialized);
    char* out = bytes.data();
    for (const float f : lut->data) {
        quint32 bits = 0;
        std::memcpy(&bits, &f, sizeof(float));
        qToLittleEndian(bits, out);
        out += sizeof(float);
    }
    o.insert(QStringLiteral("size"), lut->size);
    o.insert(QStringLiteral("name"), QString::fromStdString(lut->name));
    o.insert(QStringLiteral("data"), QString::fromLatin1(bytes.toBase64()));
    return o;
}

// An empty block leaves everything as it was. In any other block a missing flag goes back to a
// fixed default, not to the old value, so {"dither": true} also sets reverse to false and
// transparency to true.
void gradientMapFromJson(const QJsonObject& block, GradientMapData& gradientMap) {
    if (block.isEmpty())
        return;
    gradientMap.reverse = false;
    readBool(block, "reverse", gradientMap.reverse);
    gradientMap.dither = false;
    readBool(block, "dither", gradientMap.dither);
    gradientMap.transparency = true;
    readBool(block, "transparency", gradientMap.transparency);
    // Missing (or not a 32-bit integer) gives 0; a whole number other than 0 and 1 keeps the
    // choice as it was.
    const std::optional<int32_t> luma = readInt(block, "luma");
    if (!luma)
        gradientMap.luma = 0;
    else if (*luma == 0 || *luma == 1)
        gradientMap.luma = uint8_t(*luma);

    const QJsonArray anchors = value(block, "anchors").toArray();
    // With too few or too many anchors the stops stay as they were, although the flags and luma
    // above have already been applied.
    if (anchors.size() < 2 || anchors.size() > 4096)
        return;
    std::vector<GradientStop> stops;
    stops.reserve(size_t(anchors.size()));
    for (const QJsonValue& element : anchors) {
        const QJsonObject s = element.toObject();
        GradientStop stop;
        // Missing parts of an anchor get neutral values: position 0, black, full opacity, and a
        // midpoint of 0.5, halfway.
        stop.position = float(value(s, "pos").toDouble(0.0));
        stop.colour = Colour{float(value(s, "r").toDouble(0.0)), float(value(s, "g").toDouble(0.0)),
                             float(value(s, "b").toDouble(0.0)), float(value(s, "a").toDouble(1.0))};
        stop.midpoint = float(value(s, "mid").toDouble(0.5));
        stops.push_back(stop);
    }
    // The stops go through the same normalising step here as in gradientMapToJson, so raw file
    // data never reaches the gradient map directly.
    gradientMap.stops = normaliseGradientStops(std::move(stops));
}

QJsonObject gradientMapToJson(const GradientMapData& gradientMap) {
    QJsonArray anchors;
    // It is the normalised list that gets written, so the anchors can differ from the stops in
    // memory; gradientMap itself is not changed.
    for (const GradientStop& s : normaliseGradientStops(gradientMap.stops))
        anchors.append(QJsonObject{
            {QStringLiteral("pos"), number(s.position)},
            {QStringLiteral("r"), number(s.colour.r)},
            {QStringLiteral("g"), number(s.colour.g)},
            {QStringLiteral("b"), number(s.colour.b)},
            {QStringLiteral("a"), number(s.colour.a)},
            {QStringLiteral("mid"), number(s.midpoint)},
        });
    return QJsonObject{
        {QStringLiteral("reverse"), gradientMap.reverse},
        {QStringLiteral("dither"), gradientMap.dither},
        {QStringLiteral("transparency"), gradientMap.transparency},
        {QStringLiteral("luma"), int(gradientMap.luma)},
        {QStringLiteral("anchors"), anchors},
    };
}

} // namespace adjustmentjson

// Writes every block whatever the preset's type is, so settings of the kinds not in use survive a
// round trip as well.
QJsonObject adjustmentPresetToJson(const AdjustmentPreset& preset) {
    using namespace adjustmentjson;
    const AdjustmentData& d = preset.data;
    QJsonArray entries;
    for (const SelColourPlusEntry& entry : d.selColourPlus)
        entries.append(selColourPlusEntryToJson(entry));
    const QJsonObject data{
        {QStringLiteral("levels"), levelsToJson(d.levels)},
        {QStringLiteral("curves"), curvesToJson(d.curves)},
        {QStringLiteral("brightness_contrast"), writeKeys(kBrightnessContrastKeys, d.brightnessContrast)},
        {QStringLiteral("hue_saturation"), hueSaturationToJson(d.hueSaturation)},
        {QStringLiteral("vibrance"), writeKeys(kVibranceKeys, d.vibrance)},
        {QStringLiteral("invert"), invertToJson(d.invert)},
        {QStringLiteral("threshold"), thresholdToJson(d.threshold)},
        {QStringLiteral("colour_balance"), colourBalanceToJson(d.colourBalance)},
        {QStringLiteral("selective_colour"), selectiveColourToJson(d.selectiveColour)},
        {QStringLiteral("selective_colour_plus"), QJsonObject{{QStringLiteral("entries"), entries}}},
        {QStringLiteral("colour_lookup"), colourLookupToJson(d.colourLookup)},
        {QStringLiteral("gradient_map"), gradientMapToJson(d.gradientMap)},
        {QStringLiteral("posterise"), QJsonObject{{QStringLiteral("levels"), d.posteriseLevels}}},
    };
    return QJsonObject{
        {QStringLiteral("kind"), kKind},
        {QStringLiteral("version"), 1},
        {QStringLiteral("name"), QString::fromStdString(preset.name)},
        {QStringLiteral("type"), adjustmentTypeKey(d.type)},
        {QStringLiteral("blend"), blendModeKey(preset.blend)},
        {QStringLiteral("data"), data},
    };
}

// Returns false, with the preset untouched, only when the kind marker is missing or different.
// After that nothing fails: damaged parts fall back one by one as their readers decide. Many
// fields keep their incoming values when missing, so pass a freshly made preset unless old
// settings should show through. The members builtIn and filePath are not set here.
bool adjustmentPresetFromJson(const QJsonObject& object, AdjustmentPreset& preset) {
    using namespace adjustmentjson;
    const QJsonValue kind = value(object, "kind");
    if (!kind.isString() || kind.toString() != kKind)
        return false;
    preset.name = value(object, "name").toString().toUtf8().toStdString();
    AdjustmentData& d = preset.data;
    // An unknown type gives None and reading goes on, so the caller has to look at data.type if it
    // needs a usable kind.
    d.type = adjustmentTypeFromKey(value(object, "type").toString());
    preset.blend = blendModeFromKey(value(object, "blend").toString());

    const QJsonObject data = value(object, "data").toObject();
    levelsFromJson(block(data, "levels"), d.levels);
    curvesFromJson(block(data, "curves"), d.curves);
    readKeys(block(data, "brightness_contrast"), kBrightnessContrastKeys, d.brightnessContrast);
    hueSaturationFromJson(block(data, "hue_saturation"), d.hueSaturation);
    readKeys(block(data, "vibrance"), kVibranceKeys, d.vibrance);
    invertFromJson(block(data, "invert"), d.invert);
    thresholdFromJson(block(data, "threshold"), d.threshold);
    colourBalanceFromJson(block(data, "colour_balance"), d.colourBalance);
    selectiveColourFromJson(block(data, "selective_colour"), d.selectiveColour);
    selColourPlusFromJson(block(data, "selective_colour_plus"), d.selColourPlus);
    colourLookupFromJson(block(data, "colour_lookup"), d.colourLookup);
    gradientMapFromJson(block(data, "gradient_map"), d.gradientMap);
    // Posterise has a single integer, so it needs no table. A missing or fractional count, such as
    // 4.5, leaves the present one in place.
    if (const std::optional<int32_t> levels = readInt(block(data, "posterise"), "levels"))
        d.posteriseLevels = *levels;
    return true;
}

} // namespace vesk
