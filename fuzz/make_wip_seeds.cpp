// Writes the seed corpus of fuzz_wip_reader (fuzz/seeds/fuzz_wip_reader) with the program's own
// writer: small documents that between them reach every part of the format, so that a seeded
// run starts deep inside the reader. Usage: make_wip_seeds <folder>.
#include "document/document.h"
#include "document/tiles/tile.h"
#include "io/document_io.h"

#include <QDir>

#include <cstdio>
#include <string>
#include <vector>

using namespace vesk;

namespace {

void paint(TiledCanvas& canvas, int x0, int y0, int w, int h, uint32_t seed) {
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x)
            canvas.setPixel(x, y,
                            Colour::fromRgba8(((uint32_t(x) * 3 + seed) & 255) |
                                              ((uint32_t(y) * 5 & 255) << 8) | ((seed * 40 & 255) << 16) |
                                              0xff000000u));
}

bool save(Document& doc, const QString& folder, const char* name, const WipFilterProvider* filters) {
    const std::string path = QDir(folder).filePath(QString::fromLatin1(name)).toStdString();
    if (DocumentIO::saveWip(doc, path, filters))
        return true;
    std::fprintf(stderr, "could not write %s\n", path.c_str());
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    bool ok = true;

    // The least a file holds: one empty layer.
    Document blank(64, 48, 32, uint8_t(TileFormat::Rgba8), CanvasShape::Rectangle);
    ok = save(blank, folder, "blank.wip", nullptr) && ok;

    // Pixel tiles of every record kind, a mask stored in one corner, a group, filters.
    Document layered(96, 64, 32, uint8_t(TileFormat::Rgba8), CanvasShape::Rectangle);
    LayerStack& stack = *layered.layers;
    paint(*stack.layerAt(0)->pixels, 0, 0, 40, 40, 1);
    stack.layerAt(0)->pixels->tileAt(2, 1); // an all-zero tile
    LayerPtr masked = stack.addLayer("Masked");
    paint(*masked->pixels, 30, 10, 50, 30, 2);
    masked->ensureMask();
    paint(*masked->mask, 0, 0, 20, 20, 3);
    masked->blendMode = BlendMode::Screen;
    masked->opacity = 0.5f;
    const int32_t first = stack.count();
    stack.addLayer("In group");
    stack.groupLayers(first, 1, "Group");
    const WipFilterProvider filters = [&](const Layer& layer) {
        if (&layer != masked.get())
            return std::vector<WipFilterEntry>{};
        return std::vector<WipFilterEntry>{WipFilterEntry{true, true, "blur", {{"Radius", 2.0f}}, "", true}};
    };
    layered.selection->fillRect(5, 5, 20, 10, 255);
    layered.namedSelections.add("Box", *layered.selection);
    ok = save(layered, folder, "layered.wip", &filters) && ok;

    // Adjustment, fill and type layers.
    Document kinds(64, 64, 16, uint8_t(TileFormat::Rgba8), CanvasShape::Rectangle);
    LayerPtr curves = kinds.layers->addAdjustmentLayer(AdjustmentType::Curves, "Curves");
    curves->adjustment.curves.master = {{0, 0.1f}, {0.5f, 0.6f}, {1, 0.9f}};
    kinds.layers->addAdjustmentLayer(AdjustmentType::GradientMap, "Map");
    FillData fill;
    fill.kind = FillKind::Gradient;
    fill.stops = {GradientStop{0.0f, Colour{1, 0, 0, 1}, 0.5f}, GradientStop{1.0f, Colour{0, 0, 1, 1}, 0.5f}};
    fill.usePath = true;
    fill.path.nodes = {{1, 2, 0}, {30, 40, 1}};
    kinds.layers->addFillLayer(fill, "Gradient");
    LayerPtr text = kinds.layers->addLayer("Type");
    text->isText = true;
    text->text.text = "Hi";
    paint(*text->pixels, 2, 2, 10, 10, 4);
    kinds.quantiseInitialised = true;
    ok = save(kinds, folder, "layer_kinds.wip", nullptr) && ok;

    // A round canvas of half-float tiles with a mask.
    Document round(48, 48, 32, uint8_t(TileFormat::RgbaHalf), CanvasShape::Round);
    round.layers->layerAt(0)->pixels->tileAt(0, 0);
    round.layers->layerAt(0)->ensureMask();
    ok = save(round, folder, "round_half.wip", nullptr) && ok;
    return ok ? 0 : 1;
}
