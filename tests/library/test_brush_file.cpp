/*
 * Checks writing and reading of BrushPreset files from two sides. A preset with its fields moved
 * off their defaults goes through writeBrushFile and back, while bfb::file builds raw files of a
 * chosen version, with chosen stored values or a cut after a chosen item, and hands them to the
 * reader. Between them the tests fix three outcomes for bad input: a value is clamped or
 * defaulted, a field is skipped, or the whole file is refused. Most reads go through readBytes,
 * and expectations about built files rest on the values that bfb::Raw holds by default.
 */
#include <QBuffer>
#include <QTest>

#include "brush/brush_preset.h"
#include "brush_file_builder.h"
#include "library/brush_file.h"

#include <cmath>
#include <vector>

using namespace vesk;

namespace {

bool readBytes(const QByteArray& bytes, BrushPreset& out) {
    // An exact-size copy, so that a read past the end lands outside the allocation.
    std::vector<uint8_t> exact(bytes.begin(), bytes.end());
    // The pointer leads into a local vector that is gone after the return, which works because
    // BrushPreset owns its strings and buffers.
    return readBrushBytes(exact.data(), exact.size(), out);
}

// Returns the preset whether or not the read succeeded, so callers must look at ok before they
// trust any field. The pointer is written without a null check.
BrushPreset readOrFail(const QByteArray& bytes, bool* ok) {
    BrushPreset p;
    *ok = readBytes(bytes, p);
    return p;
}

// Every field the file carries, away from its default.
BrushPreset richPreset() {
    BrushPreset p;
    // The last two bytes are one UTF-8 character, so the name also shows that text outside ASCII
    // survives.
    p.name = "Rich \xc3\xa9";
    p.id = "7c9e6679-7425-40de-944b-e07fc1f90ae7";
    p.minSizePercent = 12;
    p.size = 77;
    p.opacityMin = 0.1f;
    p.opacity = 0.9f;
    p.spacing = 0.3f;
    p.flow = 0.4f;
    p.hardness = 0.25f;
    p.falloff = 0.6f;
    p.dither = true;
    p.flowMin = 0.05f;
    p.opacityJitter = 0.15f;
    p.flowJitter = 0.25f;
    p.opacityJitterPerStroke = true;
    p.flowJitterPerStroke = true;
    p.sizeJitter = 0.35f;
    p.sizeJitterPerStroke = true;
    p.angleJitter = 0.45f;
    p.angleJitterPerStroke = true;
    p.scatterRotationRandom = 0.55f;
    p.pressureSize = false;
    p.pressureOpacity = true;
    p.pressureFlow = false;
    p.roundness = 0.65f;
    p.flipX = true;
    p.flipY = true;
    p.buildUp = true;
    p.noise = true;
    p.wetEdges = true;
    p.wetFill = 0.2f;
    p.wetEdgeSize = 1.25f;
    // Stroke blend modes up to 41 are kept on reading, so 9 comes back unchanged. In general a
    // fixture value must lie inside the range the reader accepts, or the round trip would compare
    // a clamped value with the original.
    p.strokeBlendMode = 9;
    p.coatStrength = 0.3f;
    p.tipKind = 2;
    // 3 is a kind the reader keeps; clampsOnRead shows that a stored 4 reads as 0.
    p.simulatedTip = 3;
    // The lengths of these two strings, 9 and 7 bytes, enter the tail computed in
    // cutAtEveryOffset, which takes them from the preset and so follows a change here.
    p.simulatedTipClass = "sim.class";
    p.simulatedTipParams = "k=v;x=y";
    p.brushType = BrushType::Smudge;
    p.stampName = "tips/round.png";
    p.textureStrength = 0.7f;
    p.rotationMode = RotationMode::PenRotation;
    p.rotationOffset = -30;
    p.blending = 0.6f;
    p.persistence = 0.4f;
    p.blendMethod = BlendMethod::Average;
    p.mixSpace = MixSpace::Subtractive;
    p.pickupSize = 0.2f;
    p.lead = 0.3f;
    p.colourInject = 0.4f;
    p.load = 0.5f;
    p.drain = 0.6f;
    p.cloneStamp = true;
    p.hueJitter = 0.11f;
    p.valueJitter = 0.12f;
    p.fgBgJitter = 0.13f;
    p.purity = -0.4f;
    p.roundnessJitter = 0.14f;
    p.roundnessMin = 0.2f;
    p.fgBgPressure = 0.7f;
    p.fgBgReverse = true;
    p.saveColours = true;
    // Alpha stays at 1 in both colours. The round trip therefore checks it with a plain comparison
    // and not with FIELD, which insists on a value away from the default.
    p.foreground = {0.1f, 0.2f, 0.3f, 1.0f};
    p.background = {0.7f, 0.8f, 0.9f, 1.0f};
    p.scatter = 1.5f;
    p.scatterBothAxes = true;
    p.scatterPressure = true;
    // Inside the accepted range of 1 to 16, so it is not clamped.
    p.count = 5;
    p.countJitter = 0.5f;
    p.countPressure = true;
    BrushTextureSettings& t = p.texture;
    t.enabled = true;
    t.assetId = "/abs/paper.png";
    t.colourAssetId = "colour.png";
    t.scale = 2.5f;
    t.brightness = 0.2f;
    t.contrast = -0.3f;
    t.mode = TextureMode::LinearHeight;
    t.depth = 0.5f;
    t.minDepth = 0.1f;
    t.depthJitter = 0.2f;
    t.eachTip = true;
    t.invert = true;
    t.start = TextureStart::Aligned;
    t.colourStart = TextureStart::Canvas;
    t.pin = TexturePin::Canvas;
    t.colourPin = TexturePin::Canvas;
    t.modulateAlpha = false;
    t.colourise = true;
    t.colourAmount = 0.3f;
    t.colourScale = 1.5f;
    t.colourBrightness = 0.1f;
    t.colourContrast = 0.2f;
    t.colourHue = 45;
    t.colourSaturation = -0.5f;
    t.colourInvert = true;
    t.colourEachTip = true;
    t.pressureDepth = false;
    t.pressureDepthInvert = true;
    t.pressureColour = false;
    // Inside the range for this field, whose top is 41.
    t.colourBlend = 33;
    t.rotation = 12;
    t.offsetX = 5;
    t.offsetY = 6;
    DualBrushSettings& d = p.dual;
    d.enabled = true;
    d.tipType = DualTipType::Sampled;
    d.hardness = 0.3f;
    d.stampName = "tips/dual.png";
    d.size = 40;
    d.referenceSize = 60;
    d.scaleWithBrush = false;
    d.mode = TextureMode::Height;
    d.spacing = 0.5f;
    d.scatter = 0.4f;
    d.bothAxes = true;
    d.count = 6;
    d.cells = true;
    d.randomAngle = true;
    p.altDragAttribute = 3;
    p.altDragLimit = false;
    // An unset limit reads as -1, so any ordinary value here differs from the default.
    p.sizeLimitMin = 2;
    p.sizeLimitMax = 200;
    p.opacityLimitMin = 0.1f;
    p.opacityLimitMax = 0.9f;
    p.flowLimitMin = 0.2f;
    p.flowLimitMax = 0.8f;
    p.hardnessLimitMin = 0.3f;
    p.hardnessLimitMax = 0.7f;
    // The tip thumbnail must be exactly 4096 bytes: the reader drops one of 10 or 5000 bytes.
    p.tipThumbnail.assign(4096, 0);
    for (size_t i = 0; i < 4096; ++i)
        p.tipThumbnail[i] = uint8_t(i * 7);
    // 16384 is the size accepted for the texture thumbnail. One of 4096 bytes, right for the tip,
    // is dropped here.
    p.textureThumbnail.assign(16384, 3);
    p.previewWidth = 3;
    p.previewHeight = 2;
    // 3 x 2 pixels at 4 bytes each make 24 bytes. The size has to agree with previewWidth and
    // previewHeight when either is changed.
    p.preview.assign(24, 200);
    return p;
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data fills the
// table for the slot of the same name, which then runs once per row with fresh locals, so no state
// passes from one row to the next.
class TestBrushFile : public QObject {
    Q_OBJECT

private slots:
    void roundTripOfEveryField();
    void readsThroughADevice();
    void oldVersions_data();
    void oldVersions();
    void clampsOnRead_data();
    void clampsOnRead();
    void cutAfterItem95();
    void cutAtEveryOffset();
    void ids_data();
    void ids();
    void headerRejections_data();
    void headerRejections();
    void overLongFieldsAreSkipped_data();
    void overLongFieldsAreSkipped();
    void lengthsPastTheEndReject_data();
    void lengthsPastTheEndReject();
    void longNamesStayReadable();
};

// A field-by-field comparison that also proves the fixture sets the field away from its
// default, so a field both the writer and the reader forgot cannot pass.
#define FIELD(x)                                                                                             \
    do {                                                                                                     \
        QVERIFY2(!(a.x == def.x), #x " is at its default in the fixture");                                   \
        QVERIFY2(b.x == a.x, #x " did not survive");                                                         \
    } while (0)

// Writes the rich preset, reads it into a default one and compares the two. A field added to the
// file needs both a value in richPreset and a FIELD line here.
void TestBrushFile::roundTripOfEveryField() {
    const BrushPreset def;
    BrushPreset a = richPreset();
    a.saturationJitter = 0.5f; // not in the file: reads as 0 and off
    // These flags are not stored either. They are switched on so that the checks near the end can
    // tell a reader that leaves them off from a writer that saved them.
    a.hueJitterPerStroke = a.saturationJitterPerStroke = a.valueJitterPerStroke = a.fgBgJitterPerStroke =
        true;
    const QByteArray bytes = writeBrushFile(a);
    // The length 8 is given because the text holds zero bytes and would otherwise end at the first
    // one. After the four letters comes the version as a little-endian 32-bit number, 0x1b, which
    // is 27.
    QVERIFY(bytes.startsWith(QByteArray("BRSH\x1b\0\0\0", 8)));
    BrushPreset b;
    QVERIFY(readBytes(bytes, b));
    // FIELD relies on locals named a, b and def. It returns from the test at the first failure, so
    // later fields go unreported until that one is mended.
    FIELD(name);
    FIELD(id);
    FIELD(minSizePercent);
    FIELD(size);
    FIELD(opacityMin);
    FIELD(opacity);
    FIELD(spacing);
    FIELD(flow);
    FIELD(hardness);
    FIELD(falloff);
    FIELD(dither);
    FIELD(flowMin);
    FIELD(opacityJitter);
    FIELD(flowJitter);
    FIELD(opacityJitterPerStroke);
    FIELD(flowJitterPerStroke);
    FIELD(sizeJitter);
    FIELD(sizeJitterPerStroke);
    FIELD(angleJitter);
    FIELD(angleJitterPerStroke);
    FIELD(scatterRotationRandom);
    FIELD(pressureSize);
    FIELD(pressureOpacity);
    FIELD(pressureFlow);
    FIELD(roundness);
    FIELD(flipX);
    FIELD(flipY);
    FIELD(buildUp);
    FIELD(noise);
    FIELD(wetEdges);
    FIELD(wetFill);
    FIELD(wetEdgeSize);
    FIELD(strokeBlendMode);
    FIELD(coatStrength);
    FIELD(tipKind);
    FIELD(simulatedTip);
    FIELD(simulatedTipClass);
    FIELD(simulatedTipParams);
    FIELD(brushType);
    FIELD(stampName);
    FIELD(textureStrength);
    FIELD(rotationMode);
    FIELD(rotationOffset);
    FIELD(blending);
    FIELD(persistence);
    FIELD(blendMethod);
    FIELD(mixSpace);
    FIELD(pickupSize);
    FIELD(lead);
    FIELD(colourInject);
    FIELD(load);
    FIELD(drain);
    FIELD(cloneStamp);
    FIELD(hueJitter);
    FIELD(valueJitter);
    FIELD(fgBgJitter);
    FIELD(purity);
    FIELD(roundnessJitter);
    FIELD(roundnessMin);
    FIELD(fgBgPressure);
    FIELD(fgBgReverse);
    FIELD(saveColours);
    // Colours are compared channel by channel, which leaves alpha out.
    FIELD(foreground.r);
    FIELD(foreground.g);
    FIELD(foreground.b);
    FIELD(background.r);
    FIELD(background.g);
    FIELD(background.b);
    FIELD(scatter);
    FIELD(scatterBothAxes);
    FIELD(scatterPressure);
    FIELD(count);
    FIELD(countJitter);
    FIELD(countPressure);
    FIELD(texture.enabled);
    FIELD(texture.assetId);
    FIELD(texture.colourAssetId);
    FIELD(texture.scale);
    FIELD(texture.brightness);
    FIELD(texture.contrast);
    FIELD(texture.mode);
    FIELD(texture.depth);
    FIELD(texture.minDepth);
    FIELD(texture.depthJitter);
    FIELD(texture.eachTip);
    FIELD(texture.invert);
    FIELD(texture.start);
    FIELD(texture.colourStart);
    FIELD(texture.pin);
    FIELD(texture.colourPin);
    FIELD(texture.modulateAlpha);
    FIELD(texture.colourise);
    FIELD(texture.colourAmount);
    FIELD(texture.colourScale);
    FIELD(texture.colourBrightness);
    FIELD(texture.colourContrast);
    FIELD(texture.colourHue);
    FIELD(texture.colourSaturation);
    FIELD(texture.colourInvert);
    FIELD(texture.colourEachTip);
    FIELD(texture.pressureDepth);
    FIELD(texture.pressureDepthInvert);
    FIELD(texture.pressureColour);
    FIELD(texture.colourBlend);
    FIELD(texture.rotation);
    FIELD(texture.offsetX);
    FIELD(texture.offsetY);
    FIELD(dual.enabled);
    FIELD(dual.tipType);
    FIELD(dual.hardness);
    FIELD(dual.stampName);
    FIELD(dual.size);
    FIELD(dual.referenceSize);
    FIELD(dual.scaleWithBrush);
    FIELD(dual.mode);
    FIELD(dual.spacing);
    FIELD(dual.scatter);
    FIELD(dual.bothAxes);
    FIELD(dual.count);
    FIELD(dual.cells);
    FIELD(dual.randomAngle);
    FIELD(altDragAttribute);
    FIELD(altDragLimit);
    FIELD(sizeLimitMin);
    FIELD(sizeLimitMax);
    FIELD(opacityLimitMin);
    FIELD(opacityLimitMax);
    FIELD(flowLimitMin);
    FIELD(flowLimitMax);
    FIELD(hardnessLimitMin);
    FIELD(hardnessLimitMax);
    FIELD(tipThumbnail);
    FIELD(textureThumbnail);
    FIELD(preview);
    FIELD(previewWidth);
    FIELD(previewHeight);
    QCOMPARE(b.foreground.a, 1.0f);
    QCOMPARE(b.background.a, 1.0f);
    // The preset that was written held 0.5, so 0 here shows that the value did not travel with the
    // file.
    QCOMPARE(b.saturationJitter, 0.0f);
    QVERIFY(!b.hueJitterPerStroke && !b.saturationJitterPerStroke && !b.valueJitterPerStroke &&
            !b.fgBgJitterPerStroke);
    // Written again, the bytes are the same: nothing of the file is lost on a second pass.
    QCOMPARE(writeBrushFile(b), bytes);
}

// Covers the QIODevice entry point, readBrushFile, where the size of the input comes from the
// device and not from the caller.
void TestBrushFile::readsThroughADevice() {
    QByteArray bytes = writeBrushFile(richPreset());
    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    BrushPreset p;
    QVERIFY(readBrushFile(buffer, p));
    QCOMPARE(p.name, richPreset().name);
    // A device larger than any preset file is refused without reading it.
    QByteArray huge(int(brushfile::kMaxFileBytes) + 16, '\0');
    // A complete preset is laid over the start of the oversized buffer without changing its
    // length. The header is thus valid, and the refusal can only come from the size.
    huge.replace(0, bytes.size(), bytes);
    QBuffer big(&huge);
    QVERIFY(big.open(QIODevice::ReadOnly));
    BrushPreset untouched;
    untouched.name = "keep";
    QVERIFY(!readBrushFile(big, untouched));
    // A refusal for size must leave the caller's preset as it was.
    QCOMPARE(untouched.name, std::string("keep"));
}

void TestBrushFile::oldVersions_data() {
    // The column type must be the same as the one named in QFETCH, or the fetch fails at run time.
    QTest::addColumn<uint>("version");
    for (uint v : {1u, 2u, 5u, 6u, 7u, 8u, 9u, 10u, 13u, 18u, 19u, 20u, 21u, 22u, 23u, 24u, 25u, 26u, 27u})
        QTest::addRow("version %u", v) << v;
}

// Reads one built file per version. The usual check has the form "v >= N ? stored value :
// default", where N is the version that brought the field in. Where an old file means something
// other than the default, the check says so.
void TestBrushFile::oldVersions() {
    QFETCH(uint, version);
    const uint v = version;
    bfb::Raw raw;
    // Versions 7 and 8 take modulate alpha as the opposite of bit 0; bit 1 would say on.
    raw.colourFlags = v < 9 ? 0b11 : 0b01;
    bool ok = false;
    const BrushPreset p = readOrFail(bfb::file(v, raw), &ok);
    QVERIFY(ok);
    const BrushPreset def;
    QCOMPARE(p.name, raw.name);
    QCOMPARE(p.size, 44.0f);
    QVERIFY(!p.pressureSize && !p.pressureFlow && p.pressureOpacity);
    QCOMPARE(p.tipKind, 1);
    QCOMPARE(p.stampName, raw.stamp);
    // Square tips were hard before version 22.
    QCOMPARE(p.hardness, v < 22 ? 1.0f : 0.4f);
    // The 0.3 is the value bfb::Raw stores. Comparing with def.blending keeps the check right if
    // the program's default changes.
    QCOMPARE(p.blending, v >= 2 ? 0.3f : def.blending);
    QCOMPARE(p.cloneStamp, v >= 2);
    QCOMPARE(p.textureStrength, v >= 3 ? 0.9f : def.textureStrength);
    QCOMPARE(int(p.rotationMode), v >= 4 ? 2 : 0);
    QCOMPARE(p.count, v >= 5 ? 3u : 1u);
    QCOMPARE(p.countPressure, v >= 5);
    const BrushTextureSettings& t = p.texture;
    QCOMPARE(t.enabled, v >= 6);
    QCOMPARE(int(t.mode), v >= 6 ? 3 : 0);
    QCOMPARE(t.assetId, v >= 6 ? raw.texturePath : std::string());
    QCOMPARE(t.colourise, v >= 7);
    // Off from version 7 by two routes: in 7 and 8 because bit 0 is set, from 9 because the flags
    // are 0b01 and bit 1 is clear. Below 7 there are no such flags and the default, on, remains.
    QCOMPARE(t.modulateAlpha, v < 7);
    QCOMPARE(int(t.colourBlend), v >= 7 ? 5 : 10);
    // Version 7 already has a texture but no start mode, so it still reads 1 there; the stored 0
    // counts from version 8.
    QCOMPARE(int(t.start), v >= 8 ? 0 : 1);
    // The two sides are compared with each other instead of with numbers, so the same lines also
    // hold below version 6, where no texture is stored and both keep matching defaults.
    if (v < 10) {
        // The colour role followed the pattern's settings.
        QCOMPARE(t.colourAmount, t.depth);
        QCOMPARE(t.colourScale, t.scale);
        QCOMPARE(int(t.colourStart), int(t.start));
        QCOMPARE(t.colourInvert, t.invert);
        QCOMPARE(t.colourEachTip, t.eachTip);
        QCOMPARE(int(t.colourPin), int(t.pin));
        QCOMPARE(t.colourHue, 0.0f);
        QVERIFY(t.colourAssetId.empty());
        QVERIFY(t.pressureDepth && t.pressureColour);
    } else {
        QCOMPARE(t.colourAmount, 0.4f);
        QCOMPARE(t.colourScale, 3.0f);
        // Differs from the pattern's own start, which is 0 here, so a reader that still copied the
        // pattern's settings would fail.
        QCOMPARE(int(t.colourStart), 2);
        QCOMPARE(t.colourHue, 20.0f);
        QCOMPARE(t.colourAssetId, raw.colourPath);
        QVERIFY(!t.pressureDepth && !t.pressureColour && t.pressureDepthInvert);
    }
    QCOMPARE(int(p.altDragAttribute), v >= 11 ? 2 : 1);
    QCOMPARE(p.altDragLimit, v < 12);
    // Before version 13 the limit is absent and stays at -1, the value for no limit.
    QCOMPARE(p.hardnessLimitMax, v >= 13 ? 0.7f : -1.0f);
    QCOMPARE(p.flowJitter, v >= 15 ? 0.3f : 0.0f);
    QCOMPARE(p.angleJitterPerStroke, v >= 16);
    QCOMPARE(p.scatterRotationRandom, v >= 17 ? 0.6f : 0.0f);
    QCOMPARE(p.tipThumbnail.size(), size_t(v >= 18 ? 4096 : 0));
    QCOMPARE(p.previewWidth, v >= 19 ? 4 : 0);
    // 32 bytes are 4 x 2 pixels of 4 bytes.
    QCOMPARE(p.preview.size(), size_t(v >= 19 ? 32 : 0));
    QCOMPARE(p.dual.enabled, v >= 20);
    QCOMPARE(p.dual.count, v >= 20 ? 4 : 1);
    QCOMPARE(p.dual.stampName, v >= 20 ? raw.dualStamp : std::string());
    QCOMPARE(int(p.brushType), v >= 21 ? 1 : 0);
    QCOMPARE(p.falloff, v >= 22 ? 0.5f : 0.0f);
    QCOMPARE(p.dither, v >= 22);
    // Method 1 reads as the mixer with a paint load that never drains.
    QCOMPARE(int(p.blendMethod), v >= 23 ? 2 : 0);
    // 0.3 is the default drain. From version 23 the built file stores method 1, which forces the
    // drain to 0 whatever the file says.
    QCOMPARE(p.drain, v >= 23 ? 0.0f : 0.3f);
    QCOMPARE(p.load, v >= 23 ? 0.6f : 1.0f);
    QCOMPARE(int(p.mixSpace), v >= 23 ? 2 : 0);
    QCOMPARE(p.saveColours, v >= 24);
    QCOMPARE(p.background.g, v >= 24 ? 0.5f : 1.0f);
    QCOMPARE(p.fgBgPressure, v >= 25 ? 0.5f : 0.0f);
    QCOMPARE(p.fgBgReverse, v >= 25);
    QCOMPARE(p.roundness, v >= 26 ? 0.5f : 1.0f);
    QCOMPARE(p.flipY, v >= 26);
    QCOMPARE(p.simulatedTip, v >= 26 ? 2u : 0u);
    QCOMPARE(p.simulatedTipParams, v >= 26 ? raw.simData : std::string());
    QCOMPARE(p.wetEdgeSize, v >= 26 ? 1.5f : 0.5f);
    QCOMPARE(int(p.strokeBlendMode), v >= 26 ? 7 : 0);
    QCOMPARE(p.roundnessMin, v >= 26 ? 0.3f : 0.01f);
    // On is the default, and the built file stores off from version 26.
    QCOMPARE(p.dual.scaleWithBrush, v < 26);
    QCOMPARE(int(p.texture.pin), v >= 26 ? 0 : 1);
    // A second tip without a recorded reference size takes the brush size.
    QCOMPARE(p.dual.referenceSize, v >= 26 ? 50.0f : 44.0f);
}

// Each row stores one bad or extreme number and gives the value that must come out. Both columns
// are double so that integers, floats, NaN and infinities fit in one table.
void TestBrushFile::clampsOnRead_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<double>("stored");
    QTest::addColumn<double>("expected");
    const double nan = std::nan("");
    const double inf = INFINITY;
    QTest::newRow("texture mode 12") << "textureMode" << 12.0 << 9.0;
    QTest::newRow("texture mode -3") << "textureMode" << -3.0 << 0.0;
    QTest::newRow("colourise blend 50") << "colourBlend" << 50.0 << 41.0;
    // This field falls back to its default when out of range, unlike the colourise blend in the
    // row for 50, which is clamped to 41.
    QTest::newRow("blend mode 42 keeps default") << "blendMode" << 42.0 << 0.0;
    QTest::newRow("blend mode 41") << "blendMode" << 41.0 << 41.0;
    // The count is stored signed, so a negative number must be raised to 1 and not taken for a
    // huge unsigned one.
    QTest::newRow("count -1") << "count" << -1.0 << 1.0;
    QTest::newRow("count 2147483647") << "count" << 2147483647.0 << 16.0;
    QTest::newRow("dual count -5") << "dualCount" << -5.0 << 1.0;
    QTest::newRow("dual count 1000") << "dualCount" << 1000.0 << 16.0;
    QTest::newRow("size 1e30") << "size" << 1e30 << 3000.0;
    QTest::newRow("size 0") << "size" << 0.0 << 1.0;
    // NaN has no nearest limit, so the default of 20 is used, whereas 1e30 is clamped to 3000 and
    // 0 to 1.
    QTest::newRow("size NaN") << "size" << nan << 20.0;
    QTest::newRow("dual size 1e30") << "dualSize" << 1e30 << 500.0;
    // Infinity counts as not a number in this respect: the result is the default 20 and not the
    // lower end of the range.
    QTest::newRow("dual size -inf") << "dualSize" << -inf << 20.0;
    QTest::newRow("spacing NaN") << "spacing" << nan << 0.02;
    QTest::newRow("size limit inf") << "sizeLimitMin" << inf << -1.0;
    QTest::newRow("drain NaN") << "drain" << nan << 0.3;
    QTest::newRow("roundness NaN") << "roundness" << nan << 1.0;
    QTest::newRow("roundness 0") << "roundness" << 0.0 << 0.01;
    QTest::newRow("falloff 2") << "falloff" << 2.0 << 1.0;
    QTest::newRow("wet edge 5") << "wetEdge" << 5.0 << 2.0;
    QTest::newRow("purity -3") << "purity" << -3.0 << -1.0;
    QTest::newRow("texture start 7") << "start" << 7.0 << 2.0;
    QTest::newRow("alt-drag 9") << "altDrag" << 9.0 << 3.0;
    // An unknown brush type becomes the default, 0, while an unknown alt-drag attribute is clamped
    // to the last one, 3.
    QTest::newRow("brush type 3 keeps default") << "brushType" << 3.0 << 0.0;
    // The expected number is blendMethod as read and not the stored one. The two numberings
    // differ: a stored 1 reads as 2.
    QTest::newRow("mixer method 9") << "mixer" << 9.0 << 4.0;
    QTest::newRow("mix space 9") << "mixSpace" << 9.0 << 2.0;
    QTest::newRow("simulated tip 4 is none") << "simulated" << 4.0 << 0.0;
    // 44 is the brush size in the built file, used in place of a reference size that is not
    // positive. It is not a fixed default.
    QTest::newRow("dual reference -3 takes the size") << "dualRef" << -3.0 << 44.0;
}

// Each branch changes one stored value, reads a version 26 file and picks out the matching field.
// Everything else in the file keeps its ordinary value.
void TestBrushFile::clampsOnRead() {
    QFETCH(QString, field);
    QFETCH(double, stored);
    QFETCH(double, expected);
    bfb::Raw raw;
    const float f = float(stored);
    const int32_t i = stored > 2147483647.0 ? INT32_MAX : int32_t(stored);
    // No row expects -999, so a branch that forgets to set got fails.
    double got = -999;
    BrushPreset p;
    // Captures raw by reference and builds the file when called, so a branch must set its field
    // first.
    const auto read = [&] { QVERIFY(readBytes(bfb::file(26, raw), p)); };
    if (field == "textureMode") {
        raw.textureMode = i;
        read();
        got = int(p.texture.mode);
    } else if (field == "colourBlend") {
        raw.colourBlend = i;
        read();
        got = p.texture.colourBlend;
    } else if (field == "blendMode") {
        raw.blendMode = uint8_t(i);
        read();
        got = p.strokeBlendMode;
    } else if (field == "count") {
        raw.count = i;
        read();
        got = p.count;
    } else if (field == "dualCount") {
        raw.dualCount = i;
        read();
        got = p.dual.count;
    } else if (field == "size") {
        raw.size = f;
        raw.dualRef = 10;
        read();
        got = p.size;
    } else if (field == "dualSize") {
        raw.dualSize = f;
        read();
        got = p.dual.size;
    } else if (field == "spacing") {
        raw.spacing = f;
        read();
        got = p.spacing;
    } else if (field == "sizeLimitMin") {
        raw.limits[0] = f;
        read();
        got = p.sizeLimitMin;
    } else if (field == "drain") {
        // Mixer method 1, which the built file stores by default, forces the drain to 0 and would
        // hide the stored NaN. Method 0 lets the drain's own fallback of 0.3 show.
        raw.mixer = 0;
        raw.drain = f;
        read();
        got = p.drain;
    } else if (field == "roundness") {
        raw.roundness = f;
        read();
        got = p.roundness;
    } else if (field == "falloff") {
        raw.falloff = f;
        read();
        got = p.falloff;
    } else if (field == "wetEdge") {
        raw.wetEdge = f;
        read();
        got = p.wetEdgeSize;
    } else if (field == "purity") {
        raw.purity = f;
        read();
        got = p.purity;
    } else if (field == "start") {
        raw.start = uint8_t(i);
        read();
        got = int(p.texture.start);
    } else if (field == "altDrag") {
        raw.altDrag = uint8_t(i);
        read();
        got = p.altDragAttribute;
    } else if (field == "brushType") {
        raw.brushType = uint8_t(i);
        read();
        got = int(p.brushType);
    } else if (field == "mixer") {
        raw.mixer = i;
        read();
        got = int(p.blendMethod);
    } else if (field == "mixSpace") {
        raw.mixSpace = i;
        read();
        got = int(p.mixSpace);
    } else if (field == "simulated") {
        raw.simulated = i;
        read();
        got = p.simulatedTip;
        QCOMPARE(p.simulatedTipClass, raw.simKey); // the strings follow any positive kind
    } else if (field == "dualRef") {
        raw.dualRef = f;
        read();
        got = p.dual.referenceSize;
    } else {
        // Catches a field name in the table that has no branch here.
        QFAIL("unknown field");
    }
    // Both sides are narrowed to float because the fields are floats: 0.02f widened to double is
    // not equal to the double 0.02.
    QCOMPARE(float(got), float(expected));
    QCOMPARE(p.coatStrength, 0.4f); // the rest of the file still reads in place
}

// The third argument of bfb::file is the last item written. A file that ends after item 95 is
// accepted, and what follows takes its default.
void TestBrushFile::cutAfterItem95() {
    bool ok = false;
    const BrushPreset p = readOrFail(bfb::file(27, bfb::Raw(), 95), &ok);
    QVERIFY(ok);
    QCOMPARE(p.fgBgPressure, 0.5f);
    QVERIFY(p.fgBgReverse);
    // From here on the fields lie behind the cut. The full built file has a roundness of 0.5, so 1
    // shows that the default was used.
    QCOMPARE(p.roundness, 1.0f);
    QVERIFY(!p.flipX && !p.flipY);
    QCOMPARE(p.simulatedTip, 0u);
    QCOMPARE(p.wetFill, 150.0f / 255.0f);
    QCOMPARE(p.coatStrength, 0.8f);
    QCOMPARE(int(p.texture.pin), int(TexturePin::Tip));
    // With no reference size in the file, the brush size stands in, as it does for versions below
    // 26.
    QCOMPARE(p.dual.referenceSize, 44.0f);
    // Cut inside a pair: neither half applies.
    const BrushPreset q = readOrFail(bfb::file(27, bfb::Raw(), 94), &ok);
    QVERIFY(ok);
    // The pressure itself was in the file as item 94, but it counts only together with the reverse
    // flag that follows it.
    QCOMPARE(q.fgBgPressure, 0.0f);
    QVERIFY(!q.fgBgReverse);
    // Before item 94 a short file is not a preset.
    readOrFail(bfb::file(27, bfb::Raw(), 92), &ok);
    // The returned preset is dropped on purpose; only ok matters here.
    QVERIFY(!ok);
}

// Tries each prefix of a written file, from nothing to the whole. Because readBytes allocates
// exactly the bytes given, a memory checker can catch a read past any of the cuts.
void TestBrushFile::cutAtEveryOffset() {
    const BrushPreset rich = richPreset();
    const QByteArray full = writeBrushFile(rich);
    // The full read is the yardstick for the shorter ones, so this test judges only what the cut
    // changes and not the round trip.
    BrushPreset whole;
    QVERIFY(readBytes(full, whole));
    // Items 94 to 111 may be missing; 46 fixed bytes plus the two simulated-tip strings.
    const int tail = 46 + 4 + int(rich.simulatedTipClass.size()) + 4 + int(rich.simulatedTipParams.size());
    // With the fixture's strings the tail is 46 + 4 + 9 + 4 + 7 = 70 bytes. A prefix that lacks up
    // to 70 bytes is accepted, and one that lacks 71 is refused. A new item at the end of the file
    // changes the 46.
    const int firstAccepted = full.size() - tail;
    for (int n = 0; n <= full.size(); ++n) {
        BrushPreset p;
        const bool ok = readBytes(full.left(n), p);
        // The equality works both ways: it also fails when a prefix that is too short is accepted.
        QVERIFY2(ok == (n >= firstAccepted), qPrintable(QString("cut at %1").arg(n)));
        if (ok) {
            // These three are stored before the part that may be missing, so each accepted prefix
            // must give them in full.
            QCOMPARE(p.name, whole.name);
            QCOMPARE(p.background.b, whole.background.b);
            QCOMPARE(p.preview, whole.preview);
            // The pin is the last thing in the file. Losing even one byte loses it, and it falls
            // back to Tip, although the fixture wrote Canvas.
            QCOMPARE(int(p.texture.pin), n == full.size() ? int(TexturePin::Canvas) : int(TexturePin::Tip));
        }
    }
}

void TestBrushFile::ids_data() {
    QTest::addColumn<QByteArray>("id");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("uuid") << QByteArray("7c9e6679-7425-40de-944b-e07fc1f90ae7") << true;
    QTest::newRow("plain") << QByteArray("my_brush-2") << true;
    QTest::newRow("../x") << QByteArray("../x") << false;
    QTest::newRow("a/b") << QByteArray("a/b") << false;
    QTest::newRow("empty") << QByteArray() << false;
    // The explicit length keeps the zero byte and the two letters after it. Without it the id
    // would be the harmless "ab" and the row would test nothing.
    QTest::newRow("NUL byte") << QByteArray("ab\0cd", 5) << false;
    QTest::newRow("65 bytes") << QByteArray(65, 'x') << false;
}

// A bad id refuses the whole file, in contrast to an over-long path, which is only dropped.
void TestBrushFile::ids() {
    QFETCH(QByteArray, id);
    QFETCH(bool, accepted);
    bfb::Raw raw;
    // toStdString copies by length, so the zero byte reaches the built file.
    raw.id = id.toStdString();
    BrushPreset p;
    QCOMPARE(readBytes(bfb::file(27, raw), p), accepted);
}

void TestBrushFile::headerRejections_data() {
    QTest::addColumn<QByteArray>("bytes");
    QByteArray v27 = bfb::file(27);
    QByteArray magic = v27;
    // Writing through the index detaches this copy from v27, so the later copies still start from
    // a valid file.
    magic[0] = 'b';
    QByteArray v0 = v27;
    // Byte 4 is the low byte of the little-endian version. The other three are zero, so changing
    // this one sets the whole number.
    v0[4] = 0;
    QByteArray v28 = v27;
    v28[4] = 28;
    bfb::Raw longName;
    // One byte over the 256 that the file allows. A name that is too long refuses the file and is
    // not skipped.
    longName.name = std::string(257, 'n');
    QTest::newRow("magic") << magic;
    QTest::newRow("version 0") << v0;
    QTest::newRow("version 28") << v28;
    QTest::newRow("name 257 bytes") << bfb::file(27, longName);
    QTest::newRow("empty") << QByteArray();
    // Ends where the version should begin.
    QTest::newRow("magic only") << QByteArray("BRSH");
}

void TestBrushFile::headerRejections() {
    QFETCH(QByteArray, bytes);
    BrushPreset p;
    QVERIFY(!readBytes(bytes, p));
}

void TestBrushFile::overLongFieldsAreSkipped_data() {
    QTest::addColumn<QString>("field");
    QTest::newRow("stamp path 1024") << "stamp";
    QTest::newRow("texture path 5000") << "texture";
    QTest::newRow("tip thumbnail 5000") << "tipThumb";
    QTest::newRow("tip thumbnail 10") << "tipThumb10";
    QTest::newRow("texture thumbnail 16385") << "texThumb";
    QTest::newRow("texture thumbnail 4096") << "texThumbGrey";
    QTest::newRow("preview 600 wide") << "preview600";
    QTest::newRow("preview over 1 MiB") << "previewHuge";
    QTest::newRow("preview tag 2") << "previewTag";
    QTest::newRow("simulated tip class 65") << "simKey";
    QTest::newRow("simulated tip data 8193") << "simData";
}

// Each row makes one field unacceptable and leaves the others good. The file must still read, with
// that field empty and the rest in place.
void TestBrushFile::overLongFieldsAreSkipped() {
    QFETCH(QString, field);
    bfb::Raw raw;
    // Given the accepted size here so that it is filled in every row that is not about it; the
    // emptiness check below needs that.
    raw.texThumb = QByteArray(16384, 4);
    if (field == "stamp")
        raw.stamp = std::string(1024, 's');
    else if (field == "texture")
        raw.texturePath = std::string(5000, 't');
    else if (field == "tipThumb")
        raw.tipThumb = QByteArray(5000, 1);
    else if (field == "tipThumb10")
        raw.tipThumb = QByteArray(10, 1);
    else if (field == "texThumb")
        raw.texThumb = QByteArray(16385, 1);
    else if (field == "texThumbGrey")
        raw.texThumb = QByteArray(4096, 1);
    else if (field == "preview600") {
        // 600 x 1 x 4 is 2400 bytes, so the pixel data agrees with the dimensions and the width
        // alone is at fault.
        raw.previewW = 600;
        raw.previewH = 1;
        raw.previewPixels = QByteArray(2400, 1);
    } else if (field == "previewHuge") {
        // 512 x 512 x 4 is exactly 1 MiB, but 2 MiB of pixels are supplied. The reader has to pass
        // over all of them to find the next item.
        raw.previewW = 512;
        raw.previewH = 512;
        raw.previewPixels = QByteArray(2 * 1024 * 1024, 1);
    } else if (field == "previewTag")
        raw.previewTag = 2;
    else if (field == "simKey")
        raw.simKey = std::string(65, 'k');
    else if (field == "simData")
        raw.simData = std::string(8193, 'd');
    // The preset starts out at its defaults, where the fields checked below are empty, so a filled
    // one must have come from the file.
    BrushPreset p;
    QVERIFY(readBytes(bfb::file(27, raw), p));
    // The skipped field is empty ...
    QCOMPARE(p.stampName.empty(), field == "stamp");
    QCOMPARE(p.texture.assetId.empty(), field == "texture");
    // startsWith covers both tip rows, the one that is too long and the one that is too short.
    QCOMPARE(p.tipThumbnail.empty(), field.startsWith("tipThumb"));
    QCOMPARE(p.textureThumbnail.empty(), field.startsWith("texThumb"));
    QCOMPARE(p.preview.empty(), field.startsWith("preview"));
    QCOMPARE(p.previewWidth == 0, field.startsWith("preview"));
    // The two strings are dropped independently: in the row for the class, the data must still be
    // there, and the other way round.
    QCOMPARE(p.simulatedTipClass.empty(), field == "simKey");
    QCOMPARE(p.simulatedTipParams.empty(), field == "simData");
    // ... and everything after it was read from its own place.
    QCOMPARE(p.blending, 0.3f);
    QCOMPARE(p.texture.colourAssetId, raw.colourPath);
    QCOMPARE(p.dual.stampName, raw.dualStamp);
    QCOMPARE(p.drain, 0.0f);
    QCOMPARE(p.wetEdgeSize, 1.5f);
    QCOMPARE(p.dual.referenceSize, 50.0f);
    QCOMPARE(int(p.texture.pin), 0);
}

void TestBrushFile::lengthsPastTheEndReject_data() {
    QTest::addColumn<QByteArray>("bytes");
    // A stored length that runs past the end: the field's length word and a few bytes.
    const auto cutWithLength = [](int afterItem, uint32_t length) {
        // Cutting after an item leaves the reader about to take the length of the next field,
        // which is then supplied by hand.
        QByteArray b = bfb::file(27, bfb::Raw(), afterItem);
        char n[4];
        qToLittleEndian(length, n);
        // The count is needed because a little-endian length such as 500 contains zero bytes.
        b.append(n, 4);
        b.append("abc");
        return b;
    };
    QTest::newRow("stamp path") << cutWithLength(13, 500);
    // A length over the limit normally means the field is skipped, but skipping needs the bytes to
    // be there too, so this is refused and not passed over.
    QTest::newRow("stamp path over the limit") << cutWithLength(13, 0x7FFFFFFF);
    // 4096 is the right size for this field, so only the missing bytes can be the reason for the
    // refusal.
    QTest::newRow("tip thumbnail") << cutWithLength(65, 4096);
    // The largest 32-bit length: added to a 32-bit position it would wrap round to a small number
    // and seem to fit.
    QTest::newRow("tip thumbnail huge") << cutWithLength(65, 0xFFFFFFFF);
    QTest::newRow("dual stamp path") << cutWithLength(79, 2000);
    bfb::Raw preview;
    preview.previewPixels = QByteArray(32, 1);
    QByteArray shortPreview = bfb::file(27, preview, 70);
    // 31 bytes where the 4 x 2 preview needs 32, so the data is short by a single byte.
    shortPreview.append(QByteArray(31, 1));
    QTest::newRow("preview pixels") << shortPreview;
}

void TestBrushFile::lengthsPastTheEndReject() {
    QFETCH(QByteArray, bytes);
    BrushPreset p;
    QVERIFY(!readBytes(bytes, p));
}

void TestBrushFile::longNamesStayReadable() {
    // Names may be up to 1,024 bytes in the program; the file holds 256, cut on a character.
    BrushPreset a = richPreset();
    a.name.assign(255, 'a');
    a.name += "\xc3\xa9";
    // 255 letters and a two-byte character make 257 bytes, so a plain cut at 256 would split that
    // character. The writer must drop it whole, which leaves 255. The letters after it make sure
    // that the name is cut and does not merely end there.
    a.name.append(100, 'b');
    BrushPreset b;
    // The reader refuses a name of 257 bytes, so if the writer did not shorten it the program
    // could not open its own file.
    QVERIFY(readBytes(writeBrushFile(a), b));
    QCOMPARE(b.name, std::string(255, 'a'));
}

// Runs under QCoreApplication, so no display is needed. The moc include after it is required
// because a class with Q_OBJECT is defined in a source file.
QTEST_GUILESS_MAIN(TestBrushFile)
#include "test_brush_file.moc"
