// Writes the starter brush pack that ships beside the program: one table of presets made with
// the brush engine's own fields, a grain texture and a bristle tip shape drawn here from a
// fixed seed, saved into one group of a scratch library and packed with the pack writer. The
// same sources give the same bytes on every build.
//
// Usage: make_starter_pack <output .vpack>
#include "brush/brush_preset.h"
#include "brush/brush_tip.h"
#include "brush/texture_asset.h"
#include "brush/texture_library.h"
#include "library/brush_preset_library.h"
#include "library/pack_io.h"
#include "library/pack_zip.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

using namespace vesk;

namespace {

// Both generated images depend on this value, so changing it changes the grain, the bristle tip
// and the pack's bytes.
constexpr uint32_t kSeed = 0x5EED1234u;
constexpr const char* kPackId = "vesk-starter-brushes";
// Fixed, so that the pack's bytes do not follow the day it was built.
constexpr const char* kCreated = "2026-01-01";

// A small, fully specified generator: the same seed gives the same numbers everywhere.
class XorShift {
public:
    // A zero state would stay zero through every shift and xor, so a zero seed is replaced by 1.
    explicit XorShift(uint32_t seed) : state_(seed ? seed : 1u) {}
    uint32_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    // Keeps the top 24 bits, which a float holds exactly. The result lies in [0, 1) and never
    // rounds up to 1.
    float unit() { return float(next() >> 8) / float(1u << 24); }

private:
    uint32_t state_;
};

// Paper grain: value noise on three octaves over a tiling 128 x 128 grid.
QImage grainImage() {
    constexpr int side = 128;
    XorShift rng(kSeed);
    std::vector<float> total(size_t(side * side), 0.0f);
    float weightSum = 0.0f;
    for (int cells : {8, 16, 32}) {
        std::vector<float> lattice(size_t(cells * cells));
        for (float& v : lattice)
            v = rng.unit();
        // Coarse octaves dominate: 8, 16 and 32 cells weigh 1, 0.5 and 0.25, so weightSum ends at
        // 1.75.
        const float weight = 8.0f / float(cells);
        weightSum += weight;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                // Position in lattice cells: with 8 cells, x = 20 gives 1.25, that is x0 = 1 and
                // tx = 0.25.
                const float fx = float(x) * float(cells) / float(side);
                const float fy = float(y) * float(cells) / float(side);
                const int x0 = int(fx);
                const int y0 = int(fy);
                const float tx = fx - float(x0);
                const float ty = fy - float(y0);
                const auto at = [&](int cx, int cy) {
                    // The modulo makes the texture tile. With 8 cells, x = 127 lies in cell 7,
                    // whose right neighbour 8 wraps to column 0, so the right edge blends into the
                    // left one.
                    return lattice[size_t((cy % cells) * cells + (cx % cells))];
                };
                // Smoothstep flattens the blend at the lattice points, which hides the grid's
                // creases; tx = 0.25 becomes about 0.156.
                const float sx = tx * tx * (3.0f - 2.0f * tx);
                const float sy = ty * ty * (3.0f - 2.0f * ty);
                const float top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
                const float bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
                total[size_t(y * side + x)] += (top + (bottom - top) * sy) * weight;
            }
    }
    QImage image(side, side, QImage::Format_Grayscale8);
    for (int y = 0; y < side; ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < side; ++x) {
            // Dividing by the sum of the weights brings the total back to the range 0 to 1.
            const float v = total[size_t(y * side + x)] / weightSum;
            // Stretched around the middle so the grain bites.
            const float c = std::clamp((v - 0.5f) * 2.2f + 0.5f, 0.0f, 1.0f);
            // For example v = 0.6 gives c = 0.72 and the byte 184; values below about 0.27 or
            // above about 0.73 saturate.
            row[x] = uchar(std::lround(c * 255.0f));
        }
    }
    return image;
}

// A bristle tip: a few dozen soft dots scattered in an ellipse, dark ink on white.
QImage bristleImage() {
    constexpr int side = 96;
    // A different seed gives the tip its own number sequence, independent of how many numbers the
    // grain draws.
    XorShift rng(kSeed ^ 0xB815u);
    struct Dot {
        float x, y, r, ink;
    };
    std::vector<Dot> dots;
    while (dots.size() < 36) {
        const float x = rng.unit() * 2.0f - 1.0f;
        const float y = rng.unit() * 2.0f - 1.0f;
        // Rejects points outside an ellipse of half-axes 1 and about 0.67, which scale to 40 and
        // 27 pixels. The loop runs until 36 points are kept, and rejected ones still use up two
        // numbers each.
        if (x * x + y * y * 2.2f > 1.0f)
            continue;
        // Radii run from 3 to 8, so the farthest dot reaches 48 + 40 + 8 = 96 and stays inside the
        // image. The braces evaluate left to right, which fixes the order of the two random draws.
        dots.push_back(
            {48.0f + x * 40.0f, 48.0f + y * 40.0f, 3.0f + rng.unit() * 5.0f, 0.55f + rng.unit() * 0.45f});
    }
    QImage image(side, side, QImage::Format_Grayscale8);
    for (int py = 0; py < side; ++py) {
        uchar* row = image.scanLine(py);
        for (int px = 0; px < side; ++px) {
            float ink = 0.0f;
            for (const Dot& d : dots) {
                // The half-pixel offset measures from the pixel's centre.
                const float dist = std::hypot(float(px) + 0.5f - d.x, float(py) + 0.5f - d.y);
                const float t = std::clamp(1.0f - dist / d.r, 0.0f, 1.0f);
                // Taking the strongest dot instead of the sum keeps overlapping dots distinct and
                // the ink at 1 or less. Halfway out along its radius a dot has half its ink.
                ink = std::max(ink, t * t * (3.0f - 2.0f * t) * d.ink);
            }
            // Inverted for dark ink on white: no ink gives 255 and full ink gives 0.
            row[px] = uchar(std::lround((1.0f - ink) * 255.0f));
        }
    }
    return image;
}

// Sets only the identity. Fields that a table entry leaves alone keep BrushPreset's defaults, so a
// change to those defaults also changes the pack.
BrushPreset base(const char* id, const char* name) {
    BrushPreset p;
    p.id = id;
    p.name = name;
    return p;
}

// The table. Pressure follows what a painter expects of each tool: pencils and pens thin out,
// airbrushes and watercolours lay down less paint, erasers fade.
std::vector<BrushPreset> presetTable(const std::string& grainPath, const std::string& bristlePath) {
    // The order of the push_back calls matters: main numbers the presets in this sequence.
    std::vector<BrushPreset> out;

    BrushPreset pencil = base("starter-pencil", "Pencil");
    pencil.size = 4.0f;
    pencil.hardness = 0.9f;
    pencil.opacity = 0.85f;
    pencil.spacing = 0.05f;
    pencil.noise = true;
    // Each entry sets all three pressure switches (size, opacity, flow) explicitly, so none of
    // them depends on a default.
    pencil.pressureSize = true;
    // Sizes use numbers such as 40 here, while opacityMin and flowMin are fractions such as 0.2;
    // the values cannot be copied from one kind to the other.
    pencil.minSizePercent = 40.0f;
    pencil.pressureOpacity = true;
    pencil.opacityMin = 0.2f;
    pencil.pressureFlow = false;
    out.push_back(pencil);

    BrushPreset pen = base("starter-inking-pen", "Inking Pen");
    pen.size = 8.0f;
    pen.hardness = 1.0f;
    pen.spacing = 0.02f;
    pen.pressureSize = true;
    pen.minSizePercent = 10.0f;
    pen.pressureOpacity = false;
    pen.pressureFlow = false;
    out.push_back(pen);

    BrushPreset hard = base("starter-hard-round", "Hard Round");
    hard.size = 24.0f;
    hard.hardness = 0.95f;
    hard.pressureSize = false;
    hard.pressureOpacity = true;
    hard.opacityMin = 0.3f;
    hard.pressureFlow = false;
    out.push_back(hard);

    // The soft rim's falloff bends toward a spike as it nears 1, with half strength at a
    // tenth of the radius there: a soft brush keeps it low, so that half strength lies a third
    // of the radius out and the line is about as wide as the size.
    BrushPreset air = base("starter-soft-airbrush", "Soft Airbrush");
    air.size = 80.0f;
    air.hardness = 0.0f;
    air.falloff = 0.15f;
    air.flow = 0.15f;
    air.spacing = 0.04f;
    air.buildUp = true;
    air.pressureSize = false;
    air.pressureOpacity = false;
    // Flow is the only thing pressure drives here, with a minimum of zero; size and opacity stay
    // out of it.
    air.pressureFlow = true;
    air.flowMin = 0.0f;
    out.push_back(air);

    BrushPreset square = base("starter-square", "Square");
    square.tipKind = BrushTip::Square;
    square.size = 30.0f;
    square.hardness = 1.0f;
    square.pressureSize = true;
    square.minSizePercent = 50.0f;
    square.pressureOpacity = false;
    square.pressureFlow = false;
    out.push_back(square);

    BrushPreset chalk = base("starter-textured-chalk", "Textured Chalk");
    chalk.size = 40.0f;
    chalk.hardness = 0.7f;
    chalk.spacing = 0.05f;
    chalk.pressureSize = true;
    chalk.minSizePercent = 60.0f;
    chalk.pressureOpacity = true;
    chalk.opacityMin = 0.2f;
    chalk.pressureFlow = false;
    chalk.texture.enabled = true;
    // The asset is named by its path in the scratch texture library, so the grain must be stored
    // before this table is built.
    chalk.texture.assetId = grainPath;
    chalk.texture.mode = TextureMode::Subtract;
    chalk.texture.depth = 0.9f;
    chalk.texture.start = TextureStart::Canvas;
    chalk.texture.pin = TexturePin::Canvas;
    out.push_back(chalk);

    BrushPreset bristle = base("starter-bristle-stamp", "Bristle Stamp");
    bristle.tipKind = BrushTip::Stamp;
    // Only the path is set here; main calls ensureStampLoaded on each preset later.
    bristle.stampName = bristlePath;
    bristle.size = 50.0f;
    bristle.spacing = 0.08f;
    bristle.rotationMode = RotationMode::Direction;
    bristle.pressureSize = true;
    bristle.minSizePercent = 30.0f;
    bristle.pressureOpacity = true;
    bristle.opacityMin = 0.3f;
    bristle.pressureFlow = false;
    out.push_back(bristle);

    BrushPreset water = base("starter-watercolour", "Watercolour");
    water.size = 60.0f;
    water.hardness = 0.3f;
    water.opacity = 0.6f;
    water.flow = 0.5f;
    water.wetEdges = true;
    water.pressureSize = true;
    water.minSizePercent = 50.0f;
    water.pressureOpacity = false;
    water.pressureFlow = true;
    water.flowMin = 0.2f;
    out.push_back(water);

    BrushPreset smudge = base("starter-smudge", "Smudge");
    // Smudge sets both the brush type and the blend method, whereas the mixer below sets only the
    // blend method and keeps the default type.
    smudge.brushType = BrushType::Smudge;
    smudge.blendMethod = BlendMethod::Smudge;
    smudge.size = 40.0f;
    smudge.hardness = 0.5f;
    smudge.blending = 0.8f;
    smudge.persistence = 0.9f;
    smudge.pressureSize = false;
    smudge.pressureOpacity = true;
    smudge.opacityMin = 0.2f;
    smudge.pressureFlow = false;
    out.push_back(smudge);

    BrushPreset mixer = base("starter-mixer", "Mixer Blender");
    mixer.blendMethod = BlendMethod::Mixer;
    mixer.size = 36.0f;
    mixer.hardness = 0.6f;
    mixer.blending = 0.6f;
    mixer.colourInject = 0.4f;
    mixer.load = 1.0f;
    mixer.drain = 0.3f;
    mixer.pressureSize = true;
    mixer.minSizePercent = 50.0f;
    mixer.pressureOpacity = false;
    // No flowMin is set here, unlike in the other presets with flow pressure, so the default
    // minimum applies.
    mixer.pressureFlow = true;
    out.push_back(mixer);

    BrushPreset softEraser = base("starter-soft-eraser", "Soft Eraser");
    softEraser.brushType = BrushType::Eraser;
    softEraser.size = 60.0f;
    softEraser.hardness = 0.0f;
    softEraser.falloff = 0.2f;
    softEraser.flow = 0.15f; // builds up over a pass instead of clearing a hard core at once
    softEraser.pressureSize = false;
    softEraser.pressureOpacity = true;
    softEraser.opacityMin = 0.1f;
    softEraser.pressureFlow = false;
    out.push_back(softEraser);

    BrushPreset hardEraser = base("starter-hard-eraser", "Hard Eraser");
    hardEraser.brushType = BrushType::Eraser;
    hardEraser.size = 20.0f;
    hardEraser.hardness = 1.0f;
    hardEraser.pressureSize = true;
    hardEraser.minSizePercent = 40.0f;
    hardEraser.pressureOpacity = false;
    hardEraser.pressureFlow = false;
    out.push_back(hardEraser);

    return out;
}

// The pack writer dates its manifest; the archive is written again with a fixed date and the
// entries in the writer's order (manifest, blobs by name, brushes in manifest order).
bool rewriteWithFixedDate(const QString& from, const QString& to, std::string& error) {
    std::vector<uint8_t> archive;
    if (!PackIO::readFileCapped(from, archive, PackIO::kPackCap)) {
        error = "could not read the written pack";
        return false;
    }
    // The map sorts by name, which gives the blobs their stable order below.
    std::map<std::string, std::vector<uint8_t>> entries;
    if (!ZipReader::readAllEntries(archive, entries, error))
        return false;
    PackInfo info;
    // If the archive has no manifest, operator[] creates an empty entry, and parseManifest
    // receives no bytes.
    if (!PackIO::parseManifest(entries["manifest.json"], info, error))
        return false;
    // The manifest is rebuilt from PackInfo, so only what parseManifest puts into it reaches the
    // new archive.
    info.created = kCreated;
    ZipWriter writer;
    const std::vector<uint8_t> manifest = PackIO::writeManifest(info);
    // The first failure sticks in ok, and the short-circuit then skips the remaining writes.
    bool ok = writer.addStoredEntry("manifest.json", manifest.data(), manifest.size());
    // Entries that are neither the manifest, a blob nor a brush named in the manifest are not
    // copied.
    for (const auto& [name, bytes] : entries)
        if (name.rfind("blobs/", 0) == 0)
            ok = ok && writer.addStoredEntry(name, bytes.data(), bytes.size());
    // Follows the manifest rather than the map, whose order would be that of the uuids.
    for (const PackBrushRef& ref : info.brushes) {
        const std::vector<uint8_t>& bytes = entries["brushes/" + ref.uuid + ".brush"];
        ok = ok && writer.addStoredEntry("brushes/" + ref.uuid + ".brush", bytes.data(), bytes.size());
    }
    // The archive is finished only when every entry was added; either kind of failure reports the
    // writer's own error text.
    if (!ok || !writer.finish(to)) {
        error = "could not write " + to.toStdString() + " " + writer.errorString().toStdString();
        return false;
    }
    return true;
}

} // namespace

// Builds everything in a scratch folder and writes only the final pack to the output path. Returns
// 2 for wrong usage, 1 for a failed step and 0 on success.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_starter_pack <output .vpack>\n");
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
    // Removed with its contents when main returns, on the error paths as well, so it must outlive
    // the two libraries and the intermediate pack.
    QTemporaryDir work;
    if (!work.isValid()) {
        std::fprintf(stderr, "make_starter_pack: no temporary folder\n");
        return 1;
    }
    const std::filesystem::path brushes = QDir(work.path()).filePath(QStringLiteral("brushes")).toStdString();
    const std::filesystem::path textureFolder =
        QDir(work.path()).filePath(QStringLiteral("textures")).toStdString();

    TextureLibrary textures(textureFolder);
    const int32_t grain =
        textures.addTexture("Chalk Grain", makeTextureAsset(grainImage(), false), "starter-chalk-grain");
    // The negative result has to be caught before the index is cast to size_t below.
    if (grain < 0) {
        std::fprintf(stderr, "make_starter_pack: could not write the grain texture\n");
        return 1;
    }
    const std::string grainPath = textures.pathFor(textures.entries[size_t(grain)]);

    BrushPresetLibrary library(brushes);
    std::string error;
    // The folder must exist before the bristle image is saved straight into it.
    if (!library.ensureFolder(&error)) {
        std::fprintf(stderr, "make_starter_pack: %s\n", error.c_str());
        return 1;
    }
    const std::string bristlePath = (brushes / "starter_bristles.png").string();
    if (!bristleImage().save(QString::fromStdString(bristlePath), "PNG")) {
        std::fprintf(stderr, "make_starter_pack: could not write the bristle tip\n");
        return 1;
    }

    // The returned value ties things together: each preset stores it as its groupId, and the
    // export selects by it.
    const std::string group = library.createGroup("Starter Brushes");
    int32_t order = 0;
    // The loop keeps the temporary table alive until it ends, so the presets can be modified and
    // moved out. They get the orders 0 to 11.
    for (BrushPreset& preset : presetTable(grainPath, bristlePath)) {
        preset.groupId = group;
        preset.order = order++;
        // Comes before the thumbnails, so that a stamp brush has its tip loaded when they are
        // rendered.
        preset.ensureStampLoaded(library.folder);
        preset.renderThumbnails();
        // The preset is moved from here, so this has to stay its last use.
        library.presets.push_back(std::move(preset));
    }

    PackInfo info;
    info.packId = kPackId;
    info.packVersion = 1;
    info.title = "Starter Brushes";
    info.author = "Vesk Paint";
    info.description =
        "Pencil, pen, rounds, airbrush, chalk, bristles, watercolour, smudge, mixer and erasers.";
    // An intermediate pack that still carries the day's date; it stays in the scratch folder.
    const QString dated = QDir(work.path()).filePath(QStringLiteral("dated.vpack"));
    // The rewrite runs only after a successful export, and both report through the same error
    // string.
    if (!PackIO::exportBrushGroup(library, group, info, dated, &error) ||
        !rewriteWithFixedDate(dated, output, error)) {
        std::fprintf(stderr, "make_starter_pack: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
