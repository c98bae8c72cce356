/*
 * Flattens a brush record into a list of "name=value" lines, so that two records can be compared
 * as plain string lists and a difference shows the field's name. The record's own fields come
 * first, then its texture settings under "t." and its dual brush under "d.". The order is fixed,
 * so the lists of two records line up entry by entry. The template accepts any record type with
 * these members, and one that lacks a member does not compile. A field not listed here goes
 * unnoticed in such a comparison.
 */
#pragma once

#include "brush/brush_texture_settings.h"
#include "brush/dual_brush_settings.h"

#include <QString>
#include <QStringList>

namespace vesk::test {

// Every field the later pages feed, by name, as the brush record holds it.
template <typename Record> QStringList pageFields(const Record& r) {
    QStringList out;
    // Every value passes through double, so true reads as 1 and false as 0. Nine significant
    // digits are enough to tell any two different floats apart: 0.1f is written as 0.100000001.
    const auto add = [&out](const char* name, auto value) {
        out << QStringLiteral("%1=%2").arg(QLatin1String(name)).arg(double(value), 0, 'g', 9);
    };
    add("hueJitter", r.hueJitter);
    add("hueJitterPerStroke", r.hueJitterPerStroke);
    add("saturationJitter", r.saturationJitter);
    add("saturationJitterPerStroke", r.saturationJitterPerStroke);
    add("valueJitter", r.valueJitter);
    add("valueJitterPerStroke", r.valueJitterPerStroke);
    add("fgBgJitter", r.fgBgJitter);
    add("fgBgJitterPerStroke", r.fgBgJitterPerStroke);
    add("fgBgPressure", r.fgBgPressure);
    add("purity", r.purity);
    add("fgBgReverse", r.fgBgReverse);
    add("opacityJitter", r.opacityJitter);
    add("opacityJitterPerStroke", r.opacityJitterPerStroke);
    add("flowJitter", r.flowJitter);
    add("flowJitterPerStroke", r.flowJitterPerStroke);
    add("sizeJitter", r.sizeJitter);
    add("sizeJitterPerStroke", r.sizeJitterPerStroke);
    add("angleJitter", r.angleJitter);
    add("angleJitterPerStroke", r.angleJitterPerStroke);
    add("roundnessJitter", r.roundnessJitter);
    add("roundnessMin", r.roundnessMin);
    add("scatterRotationRandom", r.scatterRotationRandom);
    add("pressureSize", r.pressureSize);
    add("pressureOpacity", r.pressureOpacity);
    add("pressureFlow", r.pressureFlow);
    // Enums are listed by their number, so renumbering one changes the text although the choice is
    // the same.
    add("rotationMode", int(r.rotationMode));
    add("rotationOffset", r.rotationOffset);
    add("scatter", r.scatter);
    add("scatterBothAxes", r.scatterBothAxes);
    add("scatterPressure", r.scatterPressure);
    add("count", r.count);
    add("countJitter", r.countJitter);
    add("countPressure", r.countPressure);
    add("blending", r.blending);
    add("persistence", r.persistence);
    add("blendMethod", int(r.blendMethod));
    add("mixSpace", int(r.mixSpace));
    add("pickupSize", r.pickupSize);
    add("lead", r.lead);
    add("colourInject", r.colourInject);
    add("load", r.load);
    add("drain", r.drain);
    add("cloneStamp", r.cloneStamp);
    // The prefix keeps apart fields that share a name, such as "t.mode" and "d.mode".
    const BrushTextureSettings& t = r.texture;
    add("t.enabled", t.enabled);
    // Asset ids are text and cannot go through add(), which turns its value into a double. An
    // empty id still gives a line, ending at the equals sign, so the list keeps its length.
    out << QStringLiteral("t.assetId=") + QString::fromStdString(t.assetId);
    out << QStringLiteral("t.colourAssetId=") + QString::fromStdString(t.colourAssetId);
    add("t.scale", t.scale);
    add("t.brightness", t.brightness);
    add("t.contrast", t.contrast);
    add("t.mode", int(t.mode));
    add("t.depth", t.depth);
    add("t.minDepth", t.minDepth);
    add("t.depthJitter", t.depthJitter);
    add("t.eachTip", t.eachTip);
    add("t.invert", t.invert);
    add("t.start", int(t.start));
    add("t.colourStart", int(t.colourStart));
    add("t.pin", int(t.pin));
    add("t.colourPin", int(t.colourPin));
    add("t.modulateAlpha", t.modulateAlpha);
    add("t.colourise", t.colourise);
    add("t.colourAmount", t.colourAmount);
    add("t.colourScale", t.colourScale);
    add("t.colourBrightness", t.colourBrightness);
    add("t.colourContrast", t.colourContrast);
    add("t.colourHue", t.colourHue);
    add("t.colourSaturation", t.colourSaturation);
    add("t.colourInvert", t.colourInvert);
    add("t.colourEachTip", t.colourEachTip);
    add("t.pressureDepth", t.pressureDepth);
    add("t.pressureDepthInvert", t.pressureDepthInvert);
    add("t.pressureColour", t.pressureColour);
    add("t.colourBlend", t.colourBlend);
    add("t.rotation", t.rotation);
    add("t.offsetX", t.offsetX);
    add("t.offsetY", t.offsetY);
    // Scatter and count also exist on the brush itself; "scatter=" is the main tip's, "d.scatter="
    // the dual brush's.
    const DualBrushSettings& d = r.dual;
    add("d.enabled", d.enabled);
    add("d.tipType", int(d.tipType));
    add("d.hardness", d.hardness);
    add("d.size", d.size);
    add("d.referenceSize", d.referenceSize);
    add("d.scaleWithBrush", d.scaleWithBrush);
    add("d.mode", int(d.mode));
    add("d.spacing", d.spacing);
    add("d.scatter", d.scatter);
    add("d.count", d.count);
    add("d.bothAxes", d.bothAxes);
    add("d.cells", d.cells);
    add("d.randomAngle", d.randomAngle);
    // Text again, so it is appended directly like the asset ids.
    out << QStringLiteral("d.stampName=") + QString::fromStdString(d.stampName);
    return out;
}

} // namespace vesk::test
