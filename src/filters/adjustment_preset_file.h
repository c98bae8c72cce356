#pragma once

#include "filters/adjustment_preset.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <vector>

namespace vesk {

// The adjustment preset file: one JSON object,
// {"kind": "vesk_adjustment_preset", "version": 1, "name", "type", "blend", "data": {...}},
// where "data" carries all thirteen parameter blocks whatever the type, so a preset keeps the
// settings of every kind. Keys match exactly (case counts).
//
// Reading merges into the record it is given: a key that is missing or of another JSON type
// leaves its field as it was, except where a block says otherwise. Integers are taken only
// when whole and within 32 bits. Nothing is clamped except the gradient map's stops, and the
// colour lookup block checks its table before it allocates one. Pure; any thread.

// Never fails. A type outside 1..13 is written "none", a blend mode above 20 (which has no
// key) "normal".
QJsonObject adjustmentPresetToJson(const AdjustmentPreset& preset);

// False, with preset untouched, unless "kind" is exactly "vesk_adjustment_preset". Otherwise
// sets name, data.type and blend and merges every block of "data" into data; builtIn and
// filePath are not touched.
bool adjustmentPresetFromJson(const QJsonObject& object, AdjustmentPreset& preset);

// The key tables of "type" and "blend" and their inverses. Any text not in a table reads as
// 0; "none" is written for types outside 1..13 and "normal" for blend modes above 20.
AdjustmentType adjustmentTypeFromKey(const QString& key);
QString adjustmentTypeKey(AdjustmentType type);
BlendMode blendModeFromKey(const QString& key);
QString blendModeKey(BlendMode mode);

// One reader and one writer per block of "data". Each reader changes its member in place by
// the block's rules; the small "brightness_contrast", "vibrance" and "posterise" blocks are
// handled by the two preset functions themselves.
namespace adjustmentjson {

void levelsFromJson(const QJsonObject& block, LevelsData& levels);
QJsonObject levelsToJson(const LevelsData& levels);

// Lists of fewer than two points are left as they were; longer ones are taken whole, in
// array order, neither sorted nor clamped.
void curvePointsFromJson(const QJsonArray& array, std::vector<Point2D>& points);
QJsonArray curvePointsToJson(const std::vector<Point2D>& points);
void curvesFromJson(const QJsonObject& block, CurvesData& curves);
QJsonObject curvesToJson(const CurvesData& curves);

// "space" is set on every read: 1 for exactly "lab", else 0.
void hueSaturationFromJson(const QJsonObject& block, HueSaturationData& hueSaturation);
QJsonObject hueSaturationToJson(const HueSaturationData& hueSaturation);

void invertFromJson(const QJsonObject& block, InvertData& invert);
QJsonObject invertToJson(const InvertData& invert);

void thresholdFromJson(const QJsonObject& block, ThresholdData& threshold);
QJsonObject thresholdToJson(const ThresholdData& threshold);

void colourBalanceFromJson(const QJsonObject& block, ColourBalanceData& colourBalance);
QJsonObject colourBalanceToJson(const ColourBalanceData& colourBalance);

// "ranges" by position: at most 9 rows of at most 4 numbers each.
void selectiveColourFromJson(const QJsonObject& block, SelectiveColourData& selectiveColour);
QJsonObject selectiveColourToJson(const SelectiveColourData& selectiveColour);

// The list is always emptied first, then one row per element of "entries"; each row starts
// from a new SelColourPlusEntry and takes the keys present.
void selColourPlusFromJson(const QJsonObject& block, std::vector<SelColourPlusEntry>& entries);
void selColourPlusEntryFromJson(const QJsonObject& object, SelColourPlusEntry& entry);
QJsonObject selColourPlusEntryToJson(const SelColourPlusEntry& entry);

// An empty block changes nothing; otherwise "amount" is set (1 when missing). A "size" of 2
// to 256 with a "data" text that decodes to at least size^3 * 3 little-endian floats replaces
// the table; any other size or a shorter "data" keeps the table as it was, so a damaged
// preset never blacks out the image or allocates a table it cannot fill.
void colourLookupFromJson(const QJsonObject& block, ColourLookupData& colourLookup);
QJsonObject colourLookupToJson(const ColourLookupData& colourLookup);

// An empty block changes nothing. "anchors" replaces the stops only with 2 to 4096 elements,
// and the result goes through normaliseGradientStops.
void gradientMapFromJson(const QJsonObject& block, GradientMapData& gradientMap);
QJsonObject gradientMapToJson(const GradientMapData& gradientMap);

} // namespace adjustmentjson

} // namespace vesk
