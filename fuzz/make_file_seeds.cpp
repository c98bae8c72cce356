// Writes the seed corpora of the smaller file readers' fuzz targets with the program's own
// writers (kept in fuzz/seeds/<target>; run it again when a format grows).
// Usage: make_file_seeds <fuzz/seeds folder>.
#include "brush/asset_group_list.h"
#include "brush/stamp_library.h"
#include "brush/stamp_texture.h"
#include "brush/texture_asset.h"
#include "brush/texture_library.h"
#include "document/document_stats.h"
#include "document/history/history_scratch_file.h"
#include "document/selection/selection.h"
#include "document/selection/selection_store.h"
#include "filters/adjustment_preset_file.h"
#include "filters/adjustment_preset_library.h"
#include "filters/filter_presets.h"
#include "gallery/sketchbook_store.h"
#include "io/document_presets.h"
#include "io/gradient_presets.h"
#include "library/brush_file.h"
#include "library/brush_preset_library.h"
#include "library/lasso_set_file.h"
#include "timelapse/timelapse_edits.h"
#include "timelapse/timelapse_session.h"
#include "ui/mainwindow/shortcut_preset.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>

using namespace vesk;

namespace {

// Set once by main() from the command line, before the first put(). Left empty, it would make
// put() write below the working directory.
QString root;

// Writes one seed to root/target/name, so put("fuzz_cube_lut", "one.cube", ...) ends up in
// root/fuzz_cube_lut/one.cube. The target must be spelled like the fuzz target's folder. A seed of
// the same name is replaced, but seeds under names that are no longer written stay where they are.
bool put(const char* target, const QString& name, const QByteArray& bytes) {
    const QString folder = QDir(root).filePath(QString::fromLatin1(target));
    // mkpath() also makes missing parents and succeeds when the folder is already there. If it
    // fails, the open below fails too and reports it.
    QDir().mkpath(folder);
    QFile file(QDir(folder).filePath(name));
    // write() gives the number of bytes taken or -1, so the comparison catches a short write as
    // well as an error.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "could not write %s/%s\n", target, qPrintable(name));
        return false;
    }
    return true;
}

// A file that cannot be opened gives an empty array, the same as an empty file.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray json(const QJsonObject& o) {
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

} // namespace

int main(int argc, char** argv) {
    // Has to exist before the image section, because Qt looks for its image format plugins through
    // the application's library paths.
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_file_seeds <seeds folder>\n");
        return 2;
    }
    root = QString::fromLocal8Bit(argv[1]);
    // Gathered with &=, which does not short-circuit: after one failed put() the remaining seeds
    // are still written, and only the exit code tells.
    bool ok = true;
    // Holds the files of those writers that can only write to disk, until readAll() fetches them;
    // it is deleted when main() returns. The sections share it, so their file names must not
    // collide.
    QTemporaryDir work;

    // Named selections: a soft round selection and a full one.
    {
        // 40 x 30 differs from the 48 x 32 the target expands entries to, so these seeds reach the
        // resizing path. The first entry is a rectangle at the partial value 200, the second
        // covers everything at 255.
        Selection selection(40, 30);
        selection.fillRect(5, 4, 20, 12, 200);
        SelectionStore store;
        store.add("soft", selection);
        selection.fillRect(0, 0, 40, 30, 255);
        store.add("all", selection);
        ok &= put("fuzz_selection_store", "two.vsst", store.serialise());
    }
    // History scratch: two records, one present, one gone; the count goes first.
    {
        std::vector<TileRecord> records(2);
        records[0].key = TileKey{1, 2};
        records[0].present = true;
        records[0].data.assign(64, 7);
        records[0].rawSize = 64;
        records[1].key = TileKey{3, 0};
        const QString path = work.filePath("scratch");
        uint64_t size = 0;
        QString error;
        if (historyscratch::write(path, records, &size, &error)) {
            // The target copies the first four bytes into its expected count with memcpy, so the
            // count is written the same way, in the machine's own byte order. It must equal
            // records.size(). The prefix is not part of the scratch file: the target takes size -
            // 4 as the file's size.
            QByteArray bytes(4, 0);
            const uint32_t count = 2;
            std::memcpy(bytes.data(), &count, 4);
            ok &= put("fuzz_history_scratch", "two.bin", bytes + readAll(path));
        } else {
            ok = false;
        }
    }
    // Statistics.
    {
        PaintStats stats;
        stats.recordStroke(12.0f, 0.5f, 0.2f, 0.9f, true, 1500);
        stats.recordStroke(300.0f, 0.1f, 0.1f, 0.1f, true, 200);
        ok &= put("fuzz_paint_stats", "stats.json", stats.toJsonBytes());
    }
    // Presets.
    {
        int n = 0;
        // n++ compares the old value but has already raised n when the name is built, so the first
        // three presets become g1, g2 and g3; the rest are passed over.
        for (const GradientPreset& g : builtInGradients())
            if (n++ < 3)
                ok &= put("fuzz_gradient_preset", QStringLiteral("g%1.json").arg(n), json(gradientToJson(g)));
        n = 0;
        for (const DocumentPreset& p : builtInDocumentPresets())
            if (n++ < 3)
                ok &= put("fuzz_document_preset", QStringLiteral("d%1.json").arg(n),
                          json(DocumentPreset::toJson(p)));
        ShortcutPreset keys;
        keys.name = QStringLiteral("Mine");
        keys.bindings.insert(QStringLiteral("layer.new"), QKeySequence(QStringLiteral("Ctrl+Shift+N")));
        // An empty key sequence, so that the seed also holds a command with no shortcut.
        keys.bindings.insert(QStringLiteral("edit.undo"), QKeySequence());
        ok &= put("fuzz_shortcut_preset", "mine.shortcuts", json(writeShortcutPreset(keys)));
    }
    // Sketchbooks.
    {
        const QString path = work.filePath("sketchbooks.json");
        SketchbookStore store(path);
        // The two pages are only paths; no such files are made. The second book is left without
        // pages.
        const QString id =
            store.create(QStringLiteral("Book"), {work.filePath("a.wip"), work.filePath("b.psd")});
        store.setShelved(id, true);
        store.create(QStringLiteral("Second"), {});
        store.save();
        ok &= put("fuzz_sketchbooks", "books.json", readAll(path));
    }
    // Timelapse: the first byte picks the file (even: session.json, odd: edits.json).
    {
        TimelapseSession session;
        // writeManifest() takes no path, so the folder must be set before it is called;
        // session.json is then read back from there.
        session.folder = work.path();
        session.docTitle = QStringLiteral("Painting");
        session.frames = 12;
        session.streamCanvas = true;
        session.canvasSize = QSize(800, 600);
        session.mirroredFrames = {3, 4};
        if (session.writeManifest())
            ok &= put("fuzz_timelapse_files", "session.bin",
                      QByteArray(1, 0) + readAll(work.filePath("session.json")));
        TimelapseEdits edits;
        // Frame 5 lies between the trim ends 2 and 9, so hiding it is not already covered by the
        // trim.
        edits.trimStart = 2;
        edits.trimEnd = 9;
        edits.hidden = {5};
        if (TimelapseEdits::write(work.path(), edits))
            ok &= put("fuzz_timelapse_files", "edits.bin",
                      QByteArray(1, 1) + readAll(work.filePath("edits.json")));
    }
    // Brush layout: the built-ins' layout as the library writes it.
    {
        // A new folder inside work keeps the user's own brushes out of the layout.
        const QString folder = work.filePath("brushes");
        BrushPresetLibrary library(folder.toStdString());
        library.load();
        library.saveLayout();
        ok &=
            put("fuzz_brush_layout", "brush_layout.dat", readAll(QDir(folder).filePath("brush_layout.dat")));
    }
    // Images in the formats Qt reads.
    {
        QImage image(24, 16, QImage::Format_RGBA8888);
        // The factors keep the channels in range: at most 23 * 10 = 230 and 15 * 15 = 225. A
        // picture wider than 26 pixels would pass 255 and give invalid colours. The right half is
        // translucent, for the formats that keep alpha.
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 24; ++x)
                image.setPixelColor(x, y, QColor(x * 10, y * 15, 128, x < 12 ? 255 : 100));
        for (const char* format : {"PNG", "BMP", "JPEG", "GIF", "PPM", "XPM"}) {
            const QString path = work.filePath(QStringLiteral("i.") + QString::fromLatin1(format).toLower());
            // save() returns false for a format Qt can read but not write, such as GIF. That
            // format then simply gets no seed, and ok stays as it was.
            if (image.save(path, format))
                ok &= put("fuzz_image_import",
                          QStringLiteral("image.") + QString::fromLatin1(format).toLower(), readAll(path));
        }
    }
    // Adjustment presets: one of every type the writer names, and the built-ins.
    {
        // The bounds are fixed, not taken from the enum, so a type numbered above 13 gets a seed
        // only once the limit is raised. Apart from name and type, the preset keeps its defaults.
        for (int type = 1; type <= 13; ++type) {
            AdjustmentPreset preset;
            preset.name = "Type " + std::to_string(type);
            preset.data.type = AdjustmentType(type);
            ok &= put("fuzz_adjustment_preset", QStringLiteral("type%1.json").arg(type),
                      json(adjustmentPresetToJson(preset)));
        }
        int n = 0;
        for (const AdjustmentPreset& p : builtInAdjustmentPresets())
            if (n++ < 4)
                ok &= put("fuzz_adjustment_preset", QStringLiteral("builtin%1.json").arg(n),
                          json(adjustmentPresetToJson(p)));
        n = 0;
        // No limit here, unlike the loops above: each built-in filter preset is written, numbered
        // from 1.
        for (const FilterPreset& p : builtInFilterPresets())
            ok &= put("fuzz_filter_preset", QStringLiteral("builtin%1.json").arg(++n),
                      json(filterPresetToJson(p)));
    }
    // Lookup tables, 3D and 1D, with the optional keywords.
    {
        QByteArray cube = "TITLE \"seed\"\nLUT_3D_SIZE 2\nDOMAIN_MIN 0 0 0\nDOMAIN_MAX 1 1 1\n";
        // A 3D size of 2 needs 2 * 2 * 2 = 8 rows. The bits of i give the colours with red
        // changing fastest, as the format orders them: i = 1 gives "1 0 0" and i = 6 gives "0 1
        // 1", an identity table.
        for (int i = 0; i < 8; ++i)
            cube += QByteArray::number(i & 1) + ' ' + QByteArray::number((i >> 1) & 1) + ' ' +
                    QByteArray::number((i >> 2) & 1) + '\n';
        ok &= put("fuzz_cube_lut", "three.cube", cube);
        // The 1D table has a comment line and three rows to match its size, but no title or
        // domain, so the optional keywords are missing once.
        ok &= put("fuzz_cube_lut", "one.cube", "# ramp\nLUT_1D_SIZE 3\n0 0 0\n0.5 0.5 0.5\n1 1 1\n");
    }
    // Brush files: the first built-ins as the library writes them.
    {
        int n = 0;
        for (const BrushPreset& p : builtInBrushPresets())
            if (n++ < 3)
                ok &= put("fuzz_brush_file", QStringLiteral("b%1.brush").arg(n), writeBrushFile(p));
    }
    // A lasso paint set.
    {
        LassoPaintPreset preset;
        preset.name = "Seed";
        preset.uuid = "seed";
        const std::vector<uint8_t> bytes = lassoSetBytes(preset);
        ok &= put("fuzz_lasso_set_file", "seed.lassoset",
                  QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
    }
    // Group files: two groups, one collapsed, with members.
    {
        AssetGroupList list;
        const std::string a = list.createGroup("Inks");
        const std::string b = list.createGroup("Pencils");
        // Relies on "Pencils" being the last group, so this must come before any further
        // createGroup().
        list.groups.back().collapsed = true;
        list.assignToGroup(a, {"one", "two"});
        list.assignToGroup(b, {"three"});
        ok &= put("fuzz_group_file", "two.dat", list.serialise());
    }
    // The stamp index, as the library writes it.
    {
        StampLibrary library;
        // The folder must be set and exist before writeIndex(), which puts stamps.dat in it. The
        // two image names are index text only; no such images are made.
        library.folder = work.filePath("stamps").toStdString();
        QDir().mkpath(work.filePath("stamps"));
        StampPreset a;
        a.fileName = "round.png";
        a.displayName = "Round";
        StampPreset b;
        b.fileName = "chalk.jpg";
        b.displayName = "Chalk";
        library.entries = {a, b};
        library.loaded = true; // as after load(): an unloaded library writes nothing
        library.writeIndex();
        ok &= put("fuzz_stamp_index", "stamps.dat", readAll(work.filePath("stamps/stamps.dat")));
    }
    // A small texture with its colour.
    {
        auto asset = std::make_shared<TextureAsset>();
        asset->width = 8;
        asset->height = 6;
        // The planes must fit the size above: 8 * 6 = 48 grey bytes and four colour bytes for each
        // pixel, 192 in all. The grey ramp ends at 47 * 5 = 235 without wrapping, while the colour
        // ramp passes 255 from i = 86 and wraps.
        asset->greyPixels.resize(48);
        asset->colourPixels.resize(48 * 4);
        for (size_t i = 0; i < asset->greyPixels.size(); ++i)
            asset->greyPixels[i] = uint8_t(i * 5);
        for (size_t i = 0; i < asset->colourPixels.size(); ++i)
            asset->colourPixels[i] = uint8_t(i * 3);
        asset->name = "Paper";
        TexturePreset entry;
        entry.id = "tex-seed";
        entry.name = "Paper";
        entry.asset = asset;
        entry.thumbnail.assign(64 * 64, 128);
        // Set by hand, to agree with the colour plane filled above.
        entry.hasColour = true;
        const QByteArray bytes = TextureAsset::vtexBytes(entry);
        ok &= put("fuzz_vtex_reader", "paper.vtex", bytes);
    }
    // The blur levels of the fuzz target's own stamp (a 1 x 1 dot of full coverage).
    {
        StampTexture stamp;
        // Keep the dot and its size the same as in the target, which aborts when an accepted cache
        // does not begin with its own stamp's level 0.
        const uint8_t dot[1] = {0};
        stamp.setFromImage(dot, 1, 1, 1, false);
        // Only a name: this code makes no dot.png. Both writeMipCache() and mipCachePath() are
        // given it, so the file read back is the one just written.
        const std::string image = work.filePath("dot.png").toStdString();
        stamp.writeMipCache(image);
        ok &= put("fuzz_mip_cache", "dot.mipcache", readAll(QString::fromStdString(mipCachePath(image))));
    }
    // 1 means at least one seed is missing or incomplete, while a wrong call ends with 2 before
    // anything is written.
    return ok ? 0 : 1;
}
