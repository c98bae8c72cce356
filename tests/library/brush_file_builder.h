/*
 * Produces the bytes of a brush file from a set of raw values, a version and an optional cut.
 * file() lists the items in file order and passes each to Builder::item with its number, the
 * version that introduced it and a function that writes it. Builder runs the function only if both
 * the version and the cut allow it. The numbers are fixed labels, so a test can name the same cut
 * point whatever the version.
 */
#pragma once

// A writer of ".brush" files of any version for the tests, written field by field from the
// format's table independently of the program's writer: each field carries the version that
// introduced it, and the file can be cut after any item. The raw values all lie away from
// the reader's defaults, so a field that is read, dropped or defaulted shows.

#include <QByteArray>
#include <QtEndian>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

namespace bfb {

// One member for each stored value, in the raw form of the file: flags packed in bytes, enums as
// integers. A test changes single members and passes the result to file().
struct Raw {
    std::string name = "Old Brush";
    std::string id = "old-1";
    float minSize = 30, size = 44, opacityMin = 0.2f, opacity = 0.7f, spacing = 0.1f, flow = 0.6f,
          hardness = 0.4f;
    uint8_t pressure = 0b100; // opacity only
    int32_t tipKind = 1;      // square
    std::string stamp = "tips/a.png";
    float blending = 0.3f, persistence = 0.5f;
    uint8_t cloneStamp = 1;
    float hueJitter = 0.1f, valueJitter = 0.2f, fgBgJitter = 0.3f;
    float textureStrength = 0.9f;
    int32_t rotationMode = 2;
    float rotationOffset = 45;
    float scatter = 0.5f;
    // The flag bytes have several bits set, so a reader that misses one of them shows.
    uint8_t scatterFlags = 0b111;
    int32_t count = 3;
    float countJitter = 0.25f;
    uint8_t textureFlags = 0b111;
    int32_t textureMode = 3;
    float texScale = 2, texBrightness = 0.1f, texContrast = 0.2f, texDepth = 0.6f, texMinDepth = 0.1f,
          texDepthJitter = 0.3f;
    std::string texturePath = "tex/p.png";
    uint8_t colourFlags = 0b01;
    int32_t colourBlend = 5;
    float texRotation = 30, texOffsetX = 3, texOffsetY = 4;
    uint8_t start = 0;
    float colourAmount = 0.4f;
    uint8_t texPressure = 0b100;
    std::string colourPath = "tex/c.png";
    uint8_t colourStart = 2;
    float colourScale = 3, colourBrightness = 0.1f, colourContrast = 0.2f, colourHue = 20,
          colourSaturation = 0.5f;
    uint8_t colourTexFlags = 0b11;
    uint8_t altDrag = 2;
    uint8_t altDragLimit = 0;
    // Four pairs; file() writes each pair as one item.
    float limits[8] = {1, 2, 0.1f, 0.9f, 0.2f, 0.8f, 0.3f, 0.7f};
    float flowMin = 0.1f, opacityJitter = 0.2f, flowJitter = 0.3f;
    float sizeJitter = 0.4f, angleJitter = 0.5f;
    uint8_t perStroke = 0b1111;
    float scatterRotation = 0.6f;
    QByteArray tipThumb = QByteArray(4096, 5);
    // Empty, so item 67 is a bare zero length, while the tip thumbnail above covers the case with
    // data.
    QByteArray texThumb;
    uint32_t previewTag = 1;
    // 4 x 2 pixels at four bytes each make the 32 bytes below. Changing the size alone makes the
    // two disagree.
    int32_t previewW = 4, previewH = 2;
    QByteArray previewPixels = QByteArray(32, 9);
    uint8_t dualFlags = 0b1111;
    int32_t dualKind = 2;
    float dualHardness = 0.5f, dualSize = 30;
    int32_t dualBlend = 3;
    float dualSpacing = 0.5f, dualScatter = 0.2f;
    int32_t dualCount = 4;
    std::string dualStamp = "tips/d.png";
    uint8_t brushType = 1;
    float falloff = 0.5f;
    uint8_t dither = 1;
    int32_t mixer = 1, mixSpace = 2;
    float pickup = 0.3f, lead = 0.4f, mixColour = 0.5f, load = 0.6f, drain = 0.7f;
    uint8_t saveColours = 1;
    float fg[3] = {0.1f, 0.2f, 0.3f}, bg[3] = {0.4f, 0.5f, 0.6f};
    float fgBgPressure = 0.5f;
    uint8_t fgBgReverse = 1;
    float roundness = 0.5f;
    uint8_t flips = 0b11;
    // Above 0 the two strings below are written to the file; at 0 or less they are left out
    // altogether.
    int32_t simulated = 2;
    std::string simKey = "cls", simData = "params";
    uint8_t wet = 0b111;
    float wetFill = 0.3f, wetEdge = 1.5f;
    uint8_t blendMode = 7;
    // purity is negative here, so losing the sign would be noticed.
    float coat = 0.4f, purity = -0.5f, roundJitter = 0.2f, roundMin = 0.3f, dualRef = 50;
    uint8_t dualScale = 0;
    uint8_t pins = 0;
};

class Builder {
public:
    // cutAfter is the number of the last item that may be written; 0 gives an empty file.
    Builder(uint32_t version, int cutAfter) : version_(version), cutAfter_(cutAfter) {}

    // Appends the item when the file's version has it and the cut has not come yet.
    template <typename F> void item(int number, uint32_t since, F&& write) {
        // The cut compares item numbers and does not count what was written. A version 1 file cut
        // after item 20 thus ends with item 14, because 15 to 20 arrived with version 2.
        if (version_ >= since && number <= cutAfter_) {
            write();
        }
    }
    void u8(uint8_t v) { out.append(char(v)); }
    void u32(uint32_t v) {
        char b[4];
        // The file is little-endian whatever the host; signed integers and floats pass through
        // here too.
        qToLittleEndian(v, b);
        out.append(b, 4);
    }
    void i32(int32_t v) { u32(uint32_t(v)); }
    void f32(float v) {
        uint32_t u;
        // Copies the bit pattern, so the float is stored exactly.
        std::memcpy(&u, &v, 4);
        u32(u);
    }
    // The length and the data come from one call. An item that uses this is cut before or after
    // both, never between them.
    void bytes(const QByteArray& b) {
        u32(uint32_t(b.size()));
        out.append(b);
    }
    void str(const std::string& s) { bytes(QByteArray::fromStdString(s)); }

    QByteArray out;

private:
    uint32_t version_;
    int cutAfter_;
};

// Version 0 yields no bytes, as no item starts below 1. Above 26 nothing new is added and only the
// stored version number changes. As an example, version 1 cut after item 3 gives 21 bytes: 4 for
// the tag, 4 for the version, 4 for the name length and 9 for "Old Brush".
inline QByteArray file(uint32_t version, const Raw& r = Raw(),
                       int cutAfter = std::numeric_limits<int>::max()) {
    Builder b(version, cutAfter);
    // Written without a length, unlike the strings below.
    b.item(1, 1, [&] { b.out.append("BRSH", 4); });
    // The same number drives the gates in item(), so the header and the fields present always
    // agree.
    b.item(2, 1, [&] { b.u32(version); });
    b.item(3, 1, [&] { b.str(r.name); });
    b.item(4, 1, [&] { b.str(r.id); });
    b.item(5, 1, [&] { b.f32(r.minSize); });
    b.item(6, 1, [&] { b.f32(r.size); });
    b.item(7, 1, [&] { b.f32(r.opacityMin); });
    b.item(8, 1, [&] { b.f32(r.opacity); });
    b.item(9, 1, [&] { b.f32(r.spacing); });
    b.item(10, 1, [&] { b.f32(r.flow); });
    b.item(11, 1, [&] { b.f32(r.hardness); });
    b.item(12, 1, [&] { b.u8(r.pressure); });
    b.item(13, 1, [&] { b.i32(r.tipKind); });
    b.item(14, 1, [&] { b.str(r.stamp); });
    b.item(15, 2, [&] { b.f32(r.blending); });
    b.item(16, 2, [&] { b.f32(r.persistence); });
    b.item(17, 2, [&] { b.u8(r.cloneStamp); });
    b.item(18, 2, [&] { b.f32(r.hueJitter); });
    b.item(19, 2, [&] { b.f32(r.valueJitter); });
    b.item(20, 2, [&] { b.f32(r.fgBgJitter); });
    b.item(21, 3, [&] { b.f32(r.textureStrength); });
    b.item(22, 4, [&] { b.i32(r.rotationMode); });
    b.item(23, 4, [&] { b.f32(r.rotationOffset); });
    b.item(24, 5, [&] { b.f32(r.scatter); });
    b.item(25, 5, [&] { b.u8(r.scatterFlags); });
    b.item(26, 5, [&] { b.i32(r.count); });
    b.item(27, 5, [&] { b.f32(r.countJitter); });
    b.item(28, 6, [&] { b.u8(r.textureFlags); });
    b.item(29, 6, [&] { b.i32(r.textureMode); });
    b.item(30, 6, [&] { b.f32(r.texScale); });
    b.item(31, 6, [&] { b.f32(r.texBrightness); });
    b.item(32, 6, [&] { b.f32(r.texContrast); });
    b.item(33, 6, [&] { b.f32(r.texDepth); });
    b.item(34, 6, [&] { b.f32(r.texMinDepth); });
    b.item(35, 6, [&] { b.f32(r.texDepthJitter); });
    b.item(36, 6, [&] { b.str(r.texturePath); });
    b.item(37, 7, [&] { b.u8(r.colourFlags); });
    b.item(38, 7, [&] { b.i32(r.colourBlend); });
    b.item(39, 7, [&] { b.f32(r.texRotation); });
    b.item(40, 7, [&] { b.f32(r.texOffsetX); });
    b.item(41, 7, [&] { b.f32(r.texOffsetY); });
    b.item(42, 8, [&] { b.u8(r.start); });
    // No item starts at version 9, so a version 9 file differs from a version 8 one just in its
    // number. The same holds for 14 and 13.
    b.item(43, 10, [&] { b.f32(r.colourAmount); });
    b.item(44, 10, [&] { b.u8(r.texPressure); });
    b.item(45, 10, [&] { b.str(r.colourPath); });
    b.item(46, 10, [&] { b.u8(r.colourStart); });
    b.item(47, 10, [&] { b.f32(r.colourScale); });
    b.item(48, 10, [&] { b.f32(r.colourBrightness); });
    b.item(49, 10, [&] { b.f32(r.colourContrast); });
    b.item(50, 10, [&] { b.f32(r.colourHue); });
    b.item(51, 10, [&] { b.f32(r.colourSaturation); });
    b.item(52, 10, [&] { b.u8(r.colourTexFlags); });
    b.item(53, 11, [&] { b.u8(r.altDrag); });
    b.item(54, 12, [&] { b.u8(r.altDragLimit); });
    for (int k = 0; k < 4; ++k) {
        // Gives items 55 to 58, each with two floats: k = 3 writes limits[6] and limits[7] as item
        // 58. The numbering goes on at 59 after the loop.
        b.item(55 + k, 13, [&] {
            b.f32(r.limits[2 * k]);
            b.f32(r.limits[2 * k + 1]);
        });
    }
    b.item(59, 15, [&] { b.f32(r.flowMin); });
    b.item(60, 15, [&] { b.f32(r.opacityJitter); });
    b.item(61, 15, [&] { b.f32(r.flowJitter); });
    b.item(62, 16, [&] { b.f32(r.sizeJitter); });
    b.item(63, 16, [&] { b.f32(r.angleJitter); });
    b.item(64, 16, [&] { b.u8(r.perStroke); });
    b.item(65, 17, [&] { b.f32(r.scatterRotation); });
    b.item(66, 18, [&] { b.bytes(r.tipThumb); });
    b.item(67, 18, [&] { b.bytes(r.texThumb); });
    b.item(68, 19, [&] { b.u32(r.previewTag); });
    // Width and height form one item, so a cut cannot separate them.
    b.item(69, 19, [&] {
        b.i32(r.previewW);
        b.i32(r.previewH);
    });
    // Length and pixels are separate items here, unlike in bytes(). A cut after 70 leaves a file
    // that announces 32 bytes and ends before the first.
    b.item(70, 19, [&] { b.u32(uint32_t(r.previewPixels.size())); });
    b.item(71, 19, [&] { b.out.append(r.previewPixels); });
    b.item(72, 20, [&] { b.u8(r.dualFlags); });
    b.item(73, 20, [&] { b.i32(r.dualKind); });
    b.item(74, 20, [&] { b.f32(r.dualHardness); });
    b.item(75, 20, [&] { b.f32(r.dualSize); });
    b.item(76, 20, [&] { b.i32(r.dualBlend); });
    b.item(77, 20, [&] { b.f32(r.dualSpacing); });
    b.item(78, 20, [&] { b.f32(r.dualScatter); });
    b.item(79, 20, [&] { b.i32(r.dualCount); });
    b.item(80, 20, [&] { b.str(r.dualStamp); });
    b.item(81, 21, [&] { b.u8(r.brushType); });
    b.item(82, 22, [&] { b.f32(r.falloff); });
    b.item(83, 22, [&] { b.u8(r.dither); });
    b.item(84, 23, [&] { b.i32(r.mixer); });
    b.item(85, 23, [&] { b.i32(r.mixSpace); });
    b.item(86, 23, [&] { b.f32(r.pickup); });
    b.item(87, 23, [&] { b.f32(r.lead); });
    b.item(88, 23, [&] { b.f32(r.mixColour); });
    b.item(89, 23, [&] { b.f32(r.load); });
    b.item(90, 23, [&] { b.f32(r.drain); });
    b.item(91, 24, [&] { b.u8(r.saveColours); });
    // The three channels are one item of 12 bytes.
    b.item(92, 24, [&] {
        for (float c : r.fg)
            b.f32(c);
    });
    b.item(93, 24, [&] {
        for (float c : r.bg)
            b.f32(c);
    });
    b.item(94, 25, [&] { b.f32(r.fgBgPressure); });
    b.item(95, 25, [&] { b.u8(r.fgBgReverse); });
    b.item(96, 26, [&] { b.f32(r.roundness); });
    b.item(97, 26, [&] { b.u8(r.flips); });
    b.item(98, 26, [&] { b.i32(r.simulated); });
    // The strings exist only for a positive value, so a reader must look at item 98 before it
    // expects them. Without them the numbers 99 and 100 stay unused and later items keep theirs: a
    // cut after 100 then ends the file with item 98.
    if (r.simulated > 0) {
        b.item(99, 26, [&] { b.str(r.simKey); });
        b.item(100, 26, [&] { b.str(r.simData); });
    }
    b.item(101, 26, [&] { b.u8(r.wet); });
    b.item(102, 26, [&] { b.f32(r.wetFill); });
    b.item(103, 26, [&] { b.f32(r.wetEdge); });
    b.item(104, 26, [&] { b.u8(r.blendMode); });
    b.item(105, 26, [&] { b.f32(r.coat); });
    b.item(106, 26, [&] { b.f32(r.purity); });
    b.item(107, 26, [&] { b.f32(r.roundJitter); });
    b.item(108, 26, [&] { b.f32(r.roundMin); });
    b.item(109, 26, [&] { b.f32(r.dualRef); });
    b.item(110, 26, [&] { b.u8(r.dualScale); });
    // The last item. The default cut is the largest int, so it lets everything up to here through.
    // A new item takes the next number and its own version.
    b.item(111, 26, [&] { b.u8(r.pins); });
    return b.out;
}

} // namespace bfb
