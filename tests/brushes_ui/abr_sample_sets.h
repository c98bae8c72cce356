#pragma once
// ".abr" sets for the brush panel's import tests, built byte by byte: a sectioned (version 6)
// set whose brushes cover every support level, with tips a painter would recognise.
#include "../library/abr_test_writer.h"

#include <cmath>
#include <string>
#include <vector>

namespace abrtest {

// A w x h tip: a disc of coverage (255 full) with a soft rim, grained by seed so two tips differ.
inline Bytes discTip(int w, int h, int seed) {
    Bytes b(size_t(w) * size_t(h));
    const double cx = (w - 1) / 2.0, cy = (h - 1) / 2.0, r = std::min(w, h) / 2.0 - 1.0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double d = std::hypot(x - cx, y - cy) / r;
            double v = d >= 1.0 ? 0.0 : 1.0 - d * d;
            if (seed)
                v *= 0.55 + 0.45 * (((x * 7 + y * 13 + seed * 31) * 2654435761u >> 24) & 0xff) / 255.0;
            b[size_t(y) * size_t(w) + size_t(x)] = uint8_t(std::lround(v * 255.0));
        }
    return b;
}

inline Bytes presetEntry(const std::u16string& name, const std::string& tipClass,
                         const std::vector<Bytes>& tipItems, const std::vector<Bytes>& more = {}) {
    std::vector<Bytes> items{text("Nm  ", name), objItem("Brsh", object(tipClass, tipItems))};
    items.insert(items.end(), more.begin(), more.end());
    return object("brushPreset", items);
}

inline Bytes sampledPreset(const std::u16string& name, const std::u16string& bitmap, double diameter,
                           const std::vector<Bytes>& more = {}) {
    return presetEntry(
        name, "sampledBrush",
        {text("sampledData", bitmap), untf("Dmtr", "#Pxl", diameter), untf("Spcn", "#Prc", 10)}, more);
}

inline Bytes roundPreset(const std::u16string& name, double diameter, double hardness,
                         const std::vector<Bytes>& more = {}) {
    return presetEntry(
        name, "computedBrush",
        {untf("Dmtr", "#Pxl", diameter), untf("Hrdn", "#Prc", hardness), untf("Spcn", "#Prc", 8)}, more);
}

// Ink Disc and Grain (sampled), Hard Round (computed), Rough Paper (computed, its texture
// pattern missing: a partial import), Bristle Fan (a simulated tip) and Ghost (unusable).
inline Bytes inkSet() {
    const Bytes samp = sampData({sampBrush(2, "disc", 40, 40, 8, discTip(40, 40, 0), true),
                                 sampBrush(2, "grain", 48, 32, 8, discTip(48, 32, 5), true)});
    const Bytes desc = descData(brushList({
        sampledPreset(u"Ink Disc", u"disc", 40),
        sampledPreset(u"Grain", u"grain", 48),
        roundPreset(u"Hard Round", 24, 100),
        roundPreset(u"Rough Paper", 30, 60,
                    {doub("useTexture", 1),
                     objItem("Txtr", object("Ptrn", {text("Nm  ", u"Paper"), text("Idnt", u"missing")}))}),
        presetEntry(u"Bristle Fan", "dBrush", {doub("Dmtr", 25), doub("bristles", 3)}),
        presetEntry(u"Ghost", "oddTip", {doub("Hrdn", 1)}),
    }));
    return cat({header(6, 2), block("samp", samp), block("desc", desc)});
}

} // namespace abrtest
