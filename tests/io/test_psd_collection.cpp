// Every 8-bit RGB file of the real PSD collection, flattened as the window shows it, against the
// merged image the file keeps beside its layers: over white, a pixel counts as off when one
// channel differs by more than 4 %. A file either matches, or is a row of the table of files
// whose named content this program does not show, with the notice the window gives for it.
// A PSD written from the painting reads back to the same pixels.
#include "document/document.h"
#include "document/layers/group_flatten.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "io/psd_reader.h"
#include "io/psd_unshown_content.h"
#include "io/psd_writer.h"
#include "support/psd_test_data.h"
#include "support/test_settings.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <map>

using namespace vesk;

namespace {

// A file matches when no more than this share of its pixels is off: anti-aliased edges that
// two renderers round apart, nothing a painter would see.
constexpr double kMatchShare = 0.001;
constexpr int kOffBy = 10; // 4 % of 255

struct Listed {
    const char* file; // relative to the collection folder
    uint32_t unshown; // what the notice names
    // Why the picture differs when the notice names nothing, or not all, of it.
    const char* why;
};

// The files that hold what this program does not show (the notice the window gives names it),
// and the files whose picture differs for a reason the notice does not name.
const Listed kListed[] = {
    {"adjustment-fillers.psd", PsdVectorMasks | PsdTextAsText, ""},
    {"adjustments/adjustment_backdrop_test.psd", PsdAdjustmentKinds, ""},
    {"adjustments/adjustment_clipping.psd", PsdAdjustmentKinds, ""},
    {"adjustments/adjustment_nested_composition_2.psd", PsdAdjustmentKinds, ""},
    {"adjustments/adjustment_nested_composition_3.psd", PsdAdjustmentKinds, ""},
    {"adjustments/adjustment_nested_composition_4.psd", PsdAdjustmentKinds, ""},
    {"adjustments/adjustment_nested_composition_5.psd", PsdAdjustmentKinds, ""},
    {"adjustments/brightnesscontrast_rgb.psd", 0,
     "its maker's Brightness/Contrast (not legacy) is another formula than ours"},
    {"adjustments/curves_rgb.psd", PsdAdjustmentKinds, ""},
    {"adjustments/exposure_rgb.psd", PsdAdjustmentKinds, ""},
    {"adjustments/huesaturation_rgb.psd", PsdAdjustmentKinds, ""},
    {"adjustments/levels_rgb.psd", PsdAdjustmentKinds, ""},
    {"adjustments/threshold_rgb.psd", 0, "its maker's Threshold rounds apart from ours at the level"},
    {"advanced-blending.psd", PsdLayerEffects | PsdFillOpacity | PsdVectorMasks, ""},
    {"artboard-bgcolor.psd", PsdLayerComps, ""},
    {"artboard.psd", PsdTextAsText, ""},
    {"blend-and-clipping.psd", PsdLayerEffects | PsdVectorMasks | PsdTextAsText, ""},
    {"blend-modes/color.psd", PsdVectorMasks, "its maker's Color blend keeps luma, ours works in HSL"},
    {"blend-modes/darken.psd", PsdVectorMasks, ""},
    {"blend-modes/darker-color.psd", PsdVectorMasks | PsdBlendModes, ""},
    {"blend-modes/dissolve.psd", PsdVectorMasks | PsdBlendModes, ""},
    {"blend-modes/group-divider-blend-mode.psd", 0,
     "its merged image ends early, so there is nothing to compare"},
    {"blend-modes/hard-light.psd", PsdVectorMasks, ""},
    {"blend-modes/hard-mix.psd", PsdVectorMasks, ""},
    {"blend-modes/lighten.psd", PsdVectorMasks, ""},
    {"blend-modes/lighter-color.psd", PsdVectorMasks | PsdBlendModes, ""},
    {"blend-modes/overlay.psd", PsdVectorMasks, ""},
    {"blend-modes/pass-through.psd", PsdVectorMasks, ""},
    {"blend-modes/rgb-blend-modes.psd", PsdSmartObjects | PsdVectorMasks | PsdBlendModes, ""},
    {"blend-modes/screen.psd", PsdVectorMasks, ""},
    {"blend-modes/soft-light.psd", PsdVectorMasks, ""},
    {"blend-modes/subtract.psd", PsdVectorMasks, ""},
    {"blend-modes/vivid-light.psd", PsdVectorMasks,
     "its maker's Vivid Light gives 1 for a white source on black, ours 0"},
    {"clip-adjustment.psd", PsdTextAsText | PsdAdjustmentKinds, ""},
    {"clipping-mask.psb", PsdVectorMasks, ""},
    {"clipping-mask.psd", PsdVectorMasks, ""},
    {"clipping-mask2.psd", PsdLayerEffects | PsdVectorMasks | PsdAdjustmentKinds | PsdMaskFeather, ""},
    {"clipping-mask4.psd", PsdVectorMasks | PsdBlendModes, ""},
    {"clipping-mask5.psd", PsdVectorMasks, "its merged image is a placeholder text, not a composite"},
    {"descriptors/stroke-color-descriptors-hsb-with-rgb-mode.psd", PsdVectorMasks, ""},
    {"effects/shape-fx.psd", PsdLayerEffects | PsdVectorMasks, ""},
    {"effects/shape-fx2.psd", PsdLayerEffects | PsdFillOpacity | PsdVectorMasks, ""},
    {"effects/stroke-effects.psd", PsdLayerEffects | PsdVectorMasks, ""},
    {"empty-layer.psb", PsdVectorMasks, ""},
    {"gradient-sizes.psd", PsdVectorMasks, ""},
    {"gradient-styles.psd", PsdVectorMasks, ""},
    {"group.psb", PsdVectorMasks, ""},
    {"group.psd", PsdVectorMasks, ""},
    {"hidden-groups.psb", PsdVectorMasks, ""},
    {"hidden-groups.psd", PsdVectorMasks, ""},
    {"hidden-layer.psb", PsdVectorMasks, ""},
    {"hidden-layer.psd", PsdVectorMasks, ""},
    {"layer_comps.psd", PsdLayerEffects | PsdLayerComps | PsdVectorMasks, ""},
    {"layer_effects.psd", PsdLayerEffects | PsdFillOpacity | PsdTextAsText, ""},
    {"layer_mask_data.psb", PsdVectorMasks | PsdMaskFeather, ""},
    {"layer_params.psb", PsdLayerEffects, ""},
    {"layers-minimal/smartobject-layer.psd", PsdSmartObjects, ""},
    {"layers/black-and-white.psd", PsdAdjustmentKinds, ""},
    {"layers/color-balance.psd", PsdAdjustmentKinds, ""},
    {"layers/curves-with-vectormask.psd", PsdVectorMasks | PsdAdjustmentKinds, ""},
    {"layers/curves.psd", PsdAdjustmentKinds, ""},
    {"layers/exposure.psd", PsdAdjustmentKinds, ""},
    {"layers/gradient-map-v3-classic.psd", PsdAdjustmentKinds, ""},
    {"layers/gradient-map-v3-linear.psd", PsdAdjustmentKinds, ""},
    {"layers/gradient-map-v3-perceptual.psd", PsdAdjustmentKinds, ""},
    {"layers/gradient-map.psd", PsdAdjustmentKinds, ""},
    {"layers/hue-saturation.psd", PsdAdjustmentKinds, ""},
    {"layers/levels.psd", PsdAdjustmentKinds, ""},
    {"layers/photo-filter.psd", PsdAdjustmentKinds, ""},
    {"layers/selective-color.psd", PsdAdjustmentKinds, ""},
    {"layers/smartobject-layer.psd", PsdSmartObjects, ""},
    {"mask-density-layermask.psd", PsdVectorMasks, ""},
    {"mask-density-layervectormask.psd", PsdVectorMasks, ""},
    {"mask-vector-density.psd", PsdVectorMasks, ""},
    {"mask.psb", PsdVectorMasks, ""},
    {"mask.psd", PsdVectorMasks, ""},
    {"masks.psb", PsdLayerEffects | PsdFillOpacity | PsdVectorMasks | PsdTextAsText, ""},
    {"masks.psd", PsdLayerEffects | PsdFillOpacity | PsdVectorMasks | PsdTextAsText, ""},
    {"masks2.psd", PsdVectorMasks | PsdTextAsText, ""},
    {"note.psb", PsdVectorMasks, ""},
    {"note.psd", PsdVectorMasks, ""},
    {"passthrough_clipping_mask_adjustment.psd", PsdAdjustmentKinds, ""},
    {"passthrough_clipping_mask_blendmode.psd", 0,
     "a masked pass-through group is composited isolated here, its Linear Dodge layers over nothing; "
     "its maker blends them with what lies below and masks the result"},
    {"passthrough_opacity.psd", PsdAdjustmentKinds, ""},
    {"passthrough_vector_mask.psd", PsdVectorMasks | PsdAdjustmentKinds, ""},
    {"path-operations/combine.psd", PsdVectorMasks, ""},
    {"path-operations/exclude-group.psd", PsdVectorMasks, ""},
    {"path-operations/exclude.psd", PsdVectorMasks, ""},
    {"path-operations/intersect-group.psd", PsdVectorMasks, ""},
    {"path-operations/subtract-first.psd", PsdVectorMasks, ""},
    {"path-operations/subtract-group.psd", PsdVectorMasks, ""},
    {"path-operations/subtract-second.psd", PsdVectorMasks, ""},
    {"patterns.psd", PsdLayerEffects | PsdVectorMasks, ""},
    {"placedLayer.psb", PsdSmartObjects, ""},
    {"smart-object-slice.psd", PsdSmartObjects | PsdVectorMasks, ""},
    {"stroke.psd", PsdVectorMasks, ""},
    {"text.psd", PsdTextAsText, ""},
    {"transparency/fill-opacity.psd", PsdLayerEffects | PsdFillOpacity | PsdTextAsText, ""},
    {"vector-mask2.psd", PsdVectorMasks, ""},
    {"vector-mask3.psd", PsdVectorMasks, ""},
};

bool eightBitRgb(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray b = f.read(26);
    auto u16 = [&](int at) { return (uint8_t(b[at]) << 8) | uint8_t(b[at + 1]); };
    return b.size() == 26 && b.startsWith("8BPS") && u16(22) == 8 && u16(24) == 3;
}

// Pixels off between ours (RGBA over opaque white) and the file's merged image over white.
// A merged image with alpha is matted with white by its usual maker and straight by others:
// the closer of the two readings counts.
int64_t offPixels(const std::vector<uint8_t>& ours, const QImage& merged, bool alpha) {
    int64_t matted = 0, straight = 0;
    const int W = merged.width(), H = merged.height();
    for (int y = 0; y < H; ++y) {
        const uint8_t* m = merged.constScanLine(y);
        for (int x = 0; x < W; ++x, m += 4) {
            const uint8_t* o = ours.data() + (size_t(y) * W + x) * 4;
            bool offMatted = false, offStraight = false;
            for (int c = 0; c < 3; ++c) {
                const int over = int(std::lround(m[c] * m[3] / 255.0 + 255.0 * (1.0 - m[3] / 255.0)));
                offMatted |= std::abs(int(o[c]) - int(m[c])) > kOffBy;
                offStraight |= std::abs(int(o[c]) - over) > kOffBy;
            }
            matted += offMatted;
            straight += offStraight;
        }
    }
    return alpha ? std::min(matted, straight) : matted;
}

// Flattened over a transparent canvas, as the layers stand in the file, then laid on white:
// a layer in Screen over a white canvas would show nothing of itself.
std::vector<uint8_t> flattenOverWhite(const Document& doc) {
    PixelBytes rgba = groupflat::flattenRegion(*doc.layers, doc.layers->width, doc.layers->height, -1,
                                               Colour{1.0f, 1.0f, 1.0f, 0.0f});
    for (size_t i = 0; i < rgba.size(); i += 4) {
        const int a = rgba[i + 3];
        for (int c = 0; c < 3; ++c)
            rgba[i + size_t(c)] = uint8_t((rgba[i + size_t(c)] * a + 255 * (255 - a) + 127) / 255);
        rgba[i + 3] = 255;
    }
    return std::vector<uint8_t>(rgba.begin(), rgba.end());
}

} // namespace

class TestPsdCollection : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init() { settings_ = std::make_unique<test::ScopedSettingsStore>(); }
    void cleanup() { settings_.reset(); }

    void matchesItsMergedImage_data();
    void matchesItsMergedImage();

private:
    std::unique_ptr<test::ScopedSettingsStore> settings_;
    QTemporaryDir merged_;
    QString dir_;
    QStringList files_;
    QJsonObject images_;
    int matching_ = 0;
    int listed_ = 0;
    int total_ = 0;
};

void TestPsdCollection::initTestCase() {
    const test::PsdWalk walk = test::psdWalk();
    QVERIFY2(walk.error.isEmpty(), qPrintable(walk.error));
    dir_ = walk.dir;
    const QStringList all = test::psdFilesUnder(walk.dir);
    QVERIFY2(all.size() >= walk.minimumFiles,
             qPrintable(QStringLiteral("%1 files in %2").arg(all.size()).arg(dir_)));
    for (const QString& f : all)
        if (eightBitRgb(f))
            files_ << f;
    // One run of the outside reader for the whole walk: it starts slowly.
    QProcess dump;
    dump.start("/usr/bin/python3", QStringList{QStringLiteral(VESK_PSD_MERGED), merged_.path()} + files_);
    QVERIFY(dump.waitForFinished(600000));
    QVERIFY2(dump.exitCode() == 0, dump.readAllStandardError().constData());
    QFile json(merged_.filePath("merged.json"));
    QVERIFY(json.open(QIODevice::ReadOnly));
    images_ = QJsonDocument::fromJson(json.readAll()).object();
}

void TestPsdCollection::cleanupTestCase() {
    qInfo("%d matching / %d listed / %d total", matching_, listed_, total_);
}

void TestPsdCollection::matchesItsMergedImage_data() {
    QTest::addColumn<QString>("path");
    const QDir dir(dir_);
    for (const QString& f : files_)
        QTest::newRow(qPrintable(dir.relativeFilePath(f))) << f;
}

void TestPsdCollection::matchesItsMergedImage() {
    QFETCH(QString, path);
    const QString relative = QDir(dir_).relativeFilePath(path);
    PsdReadReport report;
    const std::shared_ptr<Document> doc = PsdReader::read(path.toStdString(), &report);
    QVERIFY2(doc, "an 8-bit RGB file opens");
    ++total_;

    const Listed* row = nullptr;
    for (const Listed& l : kListed)
        if (relative == QLatin1String(l.file))
            row = &l;
    const std::vector<uint8_t> ours = flattenOverWhite(*doc);
    const QJsonObject image = images_.value(path).toObject();
    double share = -1.0;
    if (!image.isEmpty()) {
        QImage merged(merged_.filePath(image["png"].toString()));
        QVERIFY(!merged.isNull());
        merged = merged.convertToFormat(QImage::Format_RGBA8888);
        QCOMPARE(merged.size(), QSize(doc->layers->width, doc->layers->height));
        share = double(offPixels(ours, merged, image["alpha"].toBool())) /
                (double(merged.width()) * merged.height());
    }
    qInfo("%s: %.4f of the pixels off; not shown: %s", qPrintable(relative), share,
          qPrintable(psdUnshownSummary(report.unshown)));
    const QString artefacts = qEnvironmentVariable("VESK_TEST_ARTIFACTS");
    if (share > kMatchShare && !artefacts.isEmpty()) {
        // Ours beside the file's own, for a look at what differs.
        const QString stem = QString(relative).replace('/', '_');
        QDir().mkpath(artefacts);
        QImage(ours.data(), doc->layers->width, doc->layers->height, QImage::Format_RGBA8888)
            .save(artefacts + "/" + stem + ".ours.png");
        QFile::copy(merged_.filePath(image["png"].toString()), artefacts + "/" + stem + ".file.png");
    }
    // The notice names what the table names, and a file outside the table names nothing.
    QCOMPARE(psdUnshownSummary(report.unshown), psdUnshownSummary(row ? row->unshown : 0));
    if (share >= 0.0 && share <= kMatchShare) {
        ++matching_;
    } else {
        QVERIFY2(row, qPrintable(QStringLiteral("%1 of the pixels are off (-1: the outside reader could not "
                                                "decode the merged image), and the file is not listed")
                                     .arg(share)));
        QVERIFY2(row->unshown != 0 || *row->why, "a listed file says why its picture differs");
        ++listed_;
    }

    // Written and read back, the painting keeps its pixels.
    QTemporaryDir out;
    const std::string written = out.filePath("again.psd").toStdString();
    const bool psb = doc->layers->width > 30000 || doc->layers->height > 30000;
    QCOMPARE(PsdWriter::write(*doc, written, psb), 0);
    const std::shared_ptr<Document> again = PsdReader::read(written);
    QVERIFY(again);
    const std::vector<uint8_t> back = flattenOverWhite(*again);
    // The writer leaves adjustment layers out (Save asks before it writes over the file): the
    // rest of the painting comes back as it was. A painting of adjustment layers alone has no
    // rest, and comes back as the merged image the writer keeps.
    bool adjusted = false, pixelLayers = false;
    for (int32_t i = 0; i < doc->layers->count(); ++i) {
        const LayerPtr layer = doc->layers->layerAt(i);
        if (layer->isAdjustmentLayer()) {
            layer->visible = false;
            adjusted = true;
        } else {
            pixelLayers = true;
        }
    }
    if (pixelLayers)
        QVERIFY(back == (adjusted ? flattenOverWhite(*doc) : ours));
}

QTEST_GUILESS_MAIN(TestPsdCollection)
#include "test_psd_collection.moc"
