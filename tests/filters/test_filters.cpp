/*
 * Checks the image filters through their common interface: the parameters they offer, the values
 * they store, how they clone themselves, and what they draw or ask of a GPU. Filters come from
 * makeFilter by id or from kernelFilterRegistry, take values through setParameter, and are read
 * back through parameters() or by comparing images. A slot ending in _data fills a table, and Qt
 * Test runs the slot of the same name once for each row. The test class has no fields, so slots
 * share nothing through it and can run alone. Registry positions and parameter indices appear as
 * bare numbers, so reordering either breaks these tests.
 */
#include "brush/texture_asset.h"
#include "core/grub_palette.h"
#include "filter_test_images.h"
#include "filters/filter.h"
#include "filters/filter_gpu_runner.h"
#include "filters/limited_palette_filter.h"
#include "filters/textured_blur_filter.h"

#include <QtTest>

#include <cmath>
#include <limits>
#include <memory>

using namespace vesk;
using namespace vesk::filtertest;

namespace {

// Columns four pixels wide alternate between 20 and 230, and every row is the same: x 0 to 3 gives
// 20, x 4 to 7 gives 230, x 8 is 20 again. The pattern repeats every 8 pixels, so a width of 8 or
// 16 tiles without a seam, while a width of 4 is plain 20.
std::shared_ptr<TextureAsset> stripesTexture(int w, int h) {
    auto t = std::make_shared<TextureAsset>();
    t->width = w;
    t->height = h;
    t->greyPixels.resize(size_t(w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            t->greyPixels[size_t(y * w + x)] = uint8_t((x / 4) % 2 ? 230 : 20);
    return t;
}

// A runner that writes down what a filter's GPU path asks of it, one line a pass.
class RecordingRunner final : public FilterGpuRunner {
public:
    // The answer of ready() is fixed here for the runner's whole life, so a test builds one runner
    // for each case.
    explicit RecordingRunner(bool isReady) : ready_(isReady) {}
    bool ready() const override { return ready_; }
    void gaussianBlur(FilterGpuImage input, FilterGpuImage output, float sigma) override {
        // Image numbers are written as the enum's integer values, so renumbering the enum changes
        // the expected text. Sigma is printed in short form: 2.5 gives "2.5" and 1 gives "1".
        calls << QString("blur %1>%2 %3").arg(int(input)).arg(int(output)).arg(double(sigma));
    }
    void combinePass(FilterGpuProgram program, FilterGpuImage source, FilterGpuImage blurred,
                     FilterGpuImage destination, const char* uniform, float value) override {
        // A pass without a uniform may hand over a null name; it is written as "-", with the value
        // still after it, as in "-=0".
        calls << QString("combine %1 %2+%3>%4 %5=%6")
                     .arg(int(program))
                     .arg(int(source))
                     .arg(int(blurred))
                     .arg(int(destination))
                     .arg(uniform ? uniform : "-")
                     .arg(double(value));
    }
    void singlePass(FilterGpuProgram program, FilterGpuImage source, FilterGpuImage destination,
                    const char* uniform, float value) override {
        calls << QString("single %1 %2>%3 %4=%5")
                     .arg(int(program))
                     .arg(int(source))
                     .arg(int(destination))
                     .arg(uniform ? uniform : "-")
                     .arg(double(value));
    }
    // Public so that a test can compare the whole list at once. Lines are appended as the calls
    // arrive, so the comparison checks the order of the passes too.
    QStringList calls;

private:
    bool ready_;
};

} // namespace

class TestFilters : public QObject {
    Q_OBJECT

private slots:
    // What each row advertises to the dialogs, on a filter fresh from the registry.
    void advertisedRows_data() {
        // Column types must match exactly what the rows stream in and what QFETCH and QTEST name
        // later; Qt Test does not convert an int to a float column.
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("label");
        QTest::addColumn<float>("min");
        QTest::addColumn<float>("max");
        QTest::addColumn<float>("step");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<float>("value");
        // The typed members turn literals such as 100 or 1 into floats before they are streamed,
        // which the float columns need.
        struct Row {
            const char* id;
            int index;
            const char* label;
            float min, max, step;
            int decimals;
            float value;
        };
        // These are the ranges offered to the user, which can be narrower than what setParameter
        // accepts: blur offers 0 to 100 but stores up to 250. A new parameter needs a row here and
        // a new count in parameterCounts.
        const Row rows[] = {
            {"blur", 0, "Radius", 0, 100, 0.1f, 1, 2.5f},
            {"sharpen", 0, "Amount", 0, 4, 0.05f, 2, 1},
            {"sharpen", 1, "Radius", 0.1f, 20, 0.1f, 1, 1},
            {"sobel", 0, "Amount", 0, 1, 0.01f, 2, 1},
            {"highpass", 0, "Radius", 0.1f, 50, 0.1f, 1, 3},
            {"mosaic", 0, "Cell Size", 1, 200, 1, 0, 16},
            {"mosaic", 1, "Offset X", -200, 200, 1, 0, 0},
            {"mosaic", 2, "Offset Y", -200, 200, 1, 0, 0},
            {"median", 0, "Radius", 1, 15, 1, 0, 2},
            {"median", 1, "Roundness", 0, 1, 0.01f, 2, 1},
            {"median", 2, "Threshold", 0, 255, 1, 0, 0},
            {"texblur", 0, "Radius", 0, 100, 0.1f, 1, 8},
            {"texblur", 1, "Texture Scale", 0.05f, 20, 0.05f, 2, 1},
            {"texblur", 2, "Rotation", -180, 180, 1, 0, 0},
            {"texblur", 3, "Offset X", -1, 1, 0.01f, 2, 0},
            {"texblur", 4, "Offset Y", -1, 1, 0.01f, 2, 0},
            {"texblur", 5, "Brightness", -1, 1, 0.01f, 2, 0},
            {"texblur", 6, "Contrast", -1, 1, 0.01f, 2, 0},
            {"limitedpal", 0, "Match", 0, 1, 1, 0, 0},
            {"limitedpal", 1, "Brightness curve", 0.5f, 1, 0.01f, 2, 0.95f},
            {"limitedpal", 2, "Mode", 0, 2, 1, 0, 1},
            {"limitedpal", 3, "Bits R", 1, 8, 1, 0, 6},
            {"limitedpal", 4, "Bits G", 1, 8, 1, 0, 6},
            {"limitedpal", 5, "Bits B", 1, 8, 1, 0, 6},
            {"limitedpal", 6, "Levels", 1, 8, 1, 0, 1},
        };
        // Id and index together make a unique row name, such as "mosaic 2", which a failure then
        // reports.
        for (const Row& r : rows)
            QTest::addRow("%s %d", r.id, r.index) << QString(r.id) << r.index << QString(r.label) << r.min
                                                  << r.max << r.step << r.decimals << r.value;
    }

    // Looks at one parameter of an untouched filter, so the value column is the default. The
    // QVERIFY checks leave the slot on failure, so neither a null filter nor an index past the end
    // is used.
    void advertisedRows() {
        QFETCH(QString, id);
        QFETCH(int, index);
        std::unique_ptr<Filter> filter = makeFilter(id);
        QVERIFY(filter);
        const std::vector<FilterParam> params = filter->parameters();
        QVERIFY(index < int(params.size()));
        const FilterParam& p = params[size_t(index)];
        QTEST(p.label, "label");
        QTEST(p.min, "min");
        QTEST(p.max, "max");
        QTEST(p.step, "step");
        // The cast gives the exact type of the int column, which QTEST needs for its comparison.
        QTEST(int(p.decimals), "decimals");
        QTEST(p.value, "value");
        // The limited palette has choice lists, and rows that hide with its mode;
        // limitedPaletteModes covers those.
        if (id != "limitedpal") {
            QVERIFY(p.choices.isEmpty());
            QVERIFY(!p.hidden);
        }
    }

    // Catches a parameter added without a row in advertisedRows, which by itself would notice only
    // a missing one. Counts are matched by registry position, and they add up to the 25 rows of
    // that table.
    void parameterCounts() {
        const int counts[] = {1, 2, 1, 1, 3, 3, 7, 7};
        const std::vector<FilterEntry> registry = kernelFilterRegistry();
        // Has to come before the loop: a ninth entry would read past the end of counts.
        QCOMPARE(int(registry.size()), 8);
        for (size_t i = 0; i < registry.size(); ++i)
            QCOMPARE(int(registry[i].create()->parameters().size()), counts[i]);
    }

    // What setParameter stores: clamps wider than the offered range, values kept as passed,
    // rounding halves away from zero, the "Match" threshold, and NaN as the default.
    void storedValues_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("index");
        QTest::addColumn<float>("input");
        QTest::addColumn<float>("stored");
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const float inf = std::numeric_limits<float>::infinity();
        QTest::newRow("blur radius 180 stays") << "blur" << 0 << 180.0f << 180.0f;
        QTest::newRow("blur radius 300") << "blur" << 0 << 300.0f << 250.0f;
        QTest::newRow("blur radius -1") << "blur" << 0 << -1.0f << 0.0f;
        // NaN brings back the default of 2.5, not one of the bounds of the clamp.
        QTest::newRow("blur radius NaN") << "blur" << 0 << nan << 2.5f;
        // Where there is a clamp, infinity lands on its bound. The mosaic offsets have none, so
        // their infinity row expects the default of 0 instead.
        QTest::newRow("blur radius inf") << "blur" << 0 << inf << 250.0f;
        QTest::newRow("sharpen amount 9") << "sharpen" << 0 << 9.0f << 8.0f;
        QTest::newRow("sharpen radius 0") << "sharpen" << 1 << 0.0f << 0.05f;
        QTest::newRow("sharpen radius 60") << "sharpen" << 1 << 60.0f << 50.0f;
        QTest::newRow("sobel amount 1.5") << "sobel" << 0 << 1.5f << 1.0f;
        QTest::newRow("highpass radius 0.01") << "highpass" << 0 << 0.01f << 0.05f;
        // Well above the offered maximum of 50, yet kept as passed.
        QTest::newRow("highpass radius 249") << "highpass" << 0 << 249.0f << 249.0f;
        QTest::newRow("mosaic cell 0") << "mosaic" << 0 << 0.0f << 1.0f;
        QTest::newRow("mosaic cell 600") << "mosaic" << 0 << 600.0f << 512.0f;
        // Offsets and rotation accept any finite value and are stored unreduced;
        // largeOffsetsReduce checks that the drawing copes with them.
        QTest::newRow("mosaic offset 1e30 kept") << "mosaic" << 1 << 1e30f << 1e30f;
        QTest::newRow("mosaic offset -5000 kept") << "mosaic" << 2 << -5000.0f << -5000.0f;
        QTest::newRow("mosaic offset NaN") << "mosaic" << 1 << nan << 0.0f;
        QTest::newRow("mosaic offset -inf") << "mosaic" << 2 << -inf << 0.0f;
        QTest::newRow("median radius 0") << "median" << 0 << 0.0f << 1.0f;
        QTest::newRow("median radius 60") << "median" << 0 << 60.0f << 50.0f;
        QTest::newRow("median roundness 2") << "median" << 1 << 2.0f << 1.0f;
        QTest::newRow("median threshold 300") << "median" << 2 << 300.0f << 255.0f;
        QTest::newRow("texblur scale 0") << "texblur" << 1 << 0.0f << 0.01f;
        QTest::newRow("texblur scale 99") << "texblur" << 1 << 99.0f << 50.0f;
        QTest::newRow("texblur rotation 1000 kept") << "texblur" << 2 << 1000.0f << 1000.0f;
        QTest::newRow("texblur offset -7.25 kept") << "texblur" << 3 << -7.25f << -7.25f;
        QTest::newRow("texblur offset NaN") << "texblur" << 4 << nan << 0.0f;
        QTest::newRow("texblur brightness -3") << "texblur" << 5 << -3.0f << -1.0f;
        QTest::newRow("texblur contrast 3") << "texblur" << 6 << 3.0f << 1.0f;
        QTest::newRow("match 0.49") << "limitedpal" << 0 << 0.49f << 0.0f;
        QTest::newRow("match 0.5") << "limitedpal" << 0 << 0.5f << 1.0f;
        QTest::newRow("match NaN") << "limitedpal" << 0 << nan << 0.0f;
        QTest::newRow("brightness 0.3") << "limitedpal" << 1 << 0.3f << 0.5f;
        QTest::newRow("brightness 2") << "limitedpal" << 1 << 2.0f << 1.0f;
        QTest::newRow("brightness NaN") << "limitedpal" << 1 << nan << 0.95f;
        // 1.5 lies halfway between two modes and goes up to 2, greyscale.
        QTest::newRow("mode 1.5") << "limitedpal" << 2 << 1.5f << 2.0f;
        QTest::newRow("mode -3") << "limitedpal" << 2 << -3.0f << 0.0f;
        QTest::newRow("mode NaN") << "limitedpal" << 2 << nan << 1.0f;
        // 0.4 would round to 0, but a channel keeps at least one bit, so 1 is stored.
        QTest::newRow("bits R 0.4") << "limitedpal" << 3 << 0.4f << 1.0f;
        QTest::newRow("bits G 5.5") << "limitedpal" << 4 << 5.5f << 6.0f;
        QTest::newRow("bits B 8.6") << "limitedpal" << 5 << 8.6f << 8.0f;
        // An int cannot hold 1e30, so the value has to be bounded before it is converted.
        QTest::newRow("bits B 1e30") << "limitedpal" << 5 << 1e30f << 8.0f;
        QTest::newRow("levels 2.5") << "limitedpal" << 6 << 2.5f << 3.0f;
        // Halves go away from zero, so -0.5 rounds to -1, and the lower bound then makes it 1.
        QTest::newRow("levels -0.5") << "limitedpal" << 6 << -0.5f << 1.0f;
    }

    void storedValues() {
        QFETCH(QString, id);
        QFETCH(int, index);
        QFETCH(float, input);
        std::unique_ptr<Filter> filter = makeFilter(id);
        // Move off the default first, so a NaN row shows the default coming back.
        filter->setParameter(index, filter->parameters()[size_t(index)].max);
        filter->setParameter(index, input);
        // The value is read back through a fresh parameters() call, as the lists fetched earlier
        // hold what was stored at that time.
        QTEST(filter->parameters()[size_t(index)].value, "stored");
    }

    // Tries the index just before the first, the one just past the last, and the two ends of the
    // int range. For mosaic, with three parameters, n is 3 and the first invalid index.
    void indicesOutsideAreIgnored() {
        for (const FilterEntry& entry : kernelFilterRegistry()) {
            std::unique_ptr<Filter> filter = entry.create();
            const int n = int(filter->parameters().size());
            // The name is compared as well because the limited palette builds its name from its
            // parameters.
            const QString before = filter->name();
            std::vector<float> values;
            for (const FilterParam& p : filter->parameters())
                values.push_back(p.value);
            for (int index : {-1, n, n + 5, INT32_MIN, INT32_MAX})
                filter->setParameter(index, 0.75f);
            const std::vector<FilterParam> after = filter->parameters();
            QCOMPARE(int(after.size()), n);
            for (int i = 0; i < n; ++i)
                QCOMPARE(after[size_t(i)].value, values[size_t(i)]);
            QCOMPARE(filter->name(), before);
        }
    }

    // The seven flags follow the parameter order: match, brightness curve, mode, three bit counts,
    // levels. The mode's own flag, the third, is false in every row, so the user can always switch
    // back.
    void limitedPaletteModes_data() {
        QTest::addColumn<float>("mode");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QList<bool>>("hidden");
        QTest::newRow("bit depth") << 0.0f << "Limited Palette (5-6-5 bit)"
                                   << QList<bool>{true, true, false, false, false, false, true};
        QTest::newRow("palette") << 1.0f << "Limited Palette (Grub)"
                                 << QList<bool>{false, false, false, true, true, true, true};
        // The test body sets Levels to 3, which is a number of bits: 2 to the power 3 gives the 8
        // levels in the name.
        QTest::newRow("greyscale") << 2.0f << "Limited Palette (greyscale, 8 levels)"
                                   << QList<bool>{true, true, false, true, true, true, false};
    }

    // Sets the same bit counts and levels for every row and the mode last, so the name and the
    // hidden flags can differ only through the mode. Parameters that the mode hides still accept
    // values.
    void limitedPaletteModes() {
        QFETCH(float, mode);
        QFETCH(QList<bool>, hidden);
        LimitedPaletteFilter filter;
        filter.setParameter(3, 5);
        filter.setParameter(4, 6);
        filter.setParameter(5, 5);
        filter.setParameter(6, 3);
        filter.setParameter(2, mode);
        QTEST(filter.name(), "name");
        const std::vector<FilterParam> params = filter.parameters();
        for (int i = 0; i < 7; ++i)
            QCOMPARE(params[size_t(i)].hidden, hidden[i]);
        // The position in a choice list is the stored value: 0 picks the first text and 1 the
        // second. Reordering the texts would change what a stored number means.
        QCOMPARE(params[0].choices, (QStringList{"Nearest reachable colour", "As the target converts it"}));
        QCOMPARE(params[2].choices, (QStringList{"Bit depth", "Grub", "Greyscale"}));
        for (int i : {1, 3, 4, 5, 6})
            QVERIFY(params[size_t(i)].choices.isEmpty());
        // The registry keeps one name whatever the mode.
        QCOMPARE(kernelFilterRegistry()[7].name, QString("Limited Palette"));
    }

    // Ties the advertised defaults to the settings behind them: mode 1 is the palette mode, and
    // the palette pointer refers to the filter's own palette, which starts with the same gamma and
    // cells as the shared one.
    void limitedPaletteDefaults() {
        LimitedPaletteFilter filter;
        const QuantiseSettings& s = filter.settings();
        QVERIFY(!s.enabled);
        QVERIFY(!s.show);
        QCOMPARE(s.bitsR, 6);
        QCOMPARE(s.bitsG, 6);
        QCOMPARE(s.bitsB, 6);
        QCOMPARE(int(s.mode), 1);
        QCOMPARE(int(s.engineRule), 0);
        QCOMPARE(s.greyBits, 1);
        // QCOMPARE wants the same type on both sides, hence the cast to the base class pointer.
        QCOMPARE(s.palette, static_cast<const LimitedPalette*>(&filter.palette()));
        QCOMPARE(filter.palette().gamma(), GrubPalette::instance().gamma());
        QCOMPARE(filter.palette().cells(), GrubPalette::instance().cells());
    }

    // "Brightness curve" rebuilds the filter's own palette only when the clamped value
    // changes, and never the shared one.
    void brightnessCurveRebuildsOnce() {
        LimitedPaletteFilter filter;
        // The revision number stands in for a count of rebuilds, so both palettes' numbers are
        // noted before anything changes.
        const uint32_t shared = GrubPalette::instance().revision();
        const uint32_t start = filter.palette().revision();
        // 0.3 is clamped to 0.5, which differs from the default 0.95, so the palette is rebuilt
        // once.
        filter.setParameter(1, 0.3f);
        QCOMPARE(filter.palette().gamma(), 0.5f);
        QCOMPARE(filter.palette().revision(), start + 1);
        QVERIFY(filter.palette().cells() != GrubPalette::instance().cells());
        // Both 0.5 and 0.2 end up as 0.5 again, so the revision must stay at start + 1. Comparing
        // the raw input instead of the clamped value would rebuild for 0.2.
        filter.setParameter(1, 0.5f);
        filter.setParameter(1, 0.2f);
        QCOMPARE(filter.palette().revision(), start + 1);
        QCOMPARE(GrubPalette::instance().revision(), shared);
        QCOMPARE(GrubPalette::instance().gamma(), 0.95f);
    }

    // Puts every parameter of the original at its minimum, clones it, then moves the clone to the
    // maxima. If the two shared any stored value, the last loop would find the original away from
    // its minimum.
    void cloneIsIndependent() {
        for (const FilterEntry& entry : kernelFilterRegistry()) {
            std::unique_ptr<Filter> filter = entry.create();
            const int n = int(filter->parameters().size());
            for (int i = 0; i < n; ++i)
                filter->setParameter(i, filter->parameters()[size_t(i)].min);
            // Off is not the default, so a clone that forgot the flag would differ for the filters
            // that support the lock.
            filter->setFollowsCanvasRotation(false);
            std::unique_ptr<Filter> copy = filter->clone();
            QCOMPARE(copy->id(), filter->id());
            QCOMPARE(copy->name(), filter->name());
            QCOMPARE(copy->followsCanvasRotation(), filter->followsCanvasRotation());
            for (int i = 0; i < n; ++i) {
                // Compared before this index is changed on the copy in the next statement.
                QCOMPARE(copy->parameters()[size_t(i)].value, filter->parameters()[size_t(i)].value);
                copy->setParameter(i, filter->parameters()[size_t(i)].max);
            }
            for (int i = 0; i < n; ++i)
                QCOMPARE(filter->parameters()[size_t(i)].value, filter->parameters()[size_t(i)].min);
        }
    }

    // Mosaic and texblur can follow the canvas rotation, and texblur alone takes a texture. The
    // setters may be called on any filter: those without the feature ignore the call and go on
    // reporting true, or no texture and an empty path.
    void canvasLockAndTextureOperations() {
        const std::vector<FilterEntry> registry = kernelFilterRegistry();
        for (const FilterEntry& entry : registry) {
            std::unique_ptr<Filter> filter = entry.create();
            const bool locks = entry.id == "mosaic" || entry.id == "texblur";
            const bool textured = entry.id == "texblur";
            QCOMPARE(filter->supportsCanvasLock(), locks);
            QCOMPARE(filter->usesTexture(), textured);
            QVERIFY(filter->followsCanvasRotation());
            filter->setFollowsCanvasRotation(false);
            // Reads true for filters without the lock, as switching it off has no effect on them.
            QCOMPARE(filter->followsCanvasRotation(), !locks);
            filter->setTexture(stripesTexture(8, 8), "textures/a.vtex");
            QCOMPARE(filter->texture() != nullptr, textured);
            QCOMPARE(filter->texturePath(), textured ? std::string("textures/a.vtex") : std::string());
        }
    }

    // A clone shares the texture; a new texture on one leaves the other alone.
    void texturedCloneSharesTexture() {
        TexturedBlurFilter filter;
        // Held by the test so that the address stays valid for comparison. The checks compare
        // pointers, not pixels, since an equal copy would not be sharing.
        const auto first = stripesTexture(8, 8);
        filter.setTexture(first, "textures/a.vtex");
        std::unique_ptr<Filter> copy = filter.clone();
        QCOMPARE(copy->texture().get(), static_cast<const TextureAsset*>(first.get()));
        QCOMPARE(copy->texturePath(), std::string("textures/a.vtex"));
        copy->setTexture(stripesTexture(4, 4), "textures/b.vtex");
        QCOMPARE(filter.texture().get(), static_cast<const TextureAsset*>(first.get()));
        QCOMPARE(filter.texturePath(), std::string("textures/a.vtex"));
    }

    // The clone owns its palette: it keeps working once the original is gone, and points at
    // its own copy.
    void paletteCloneOutlivesOriginal() {
        auto filter = std::make_unique<LimitedPaletteFilter>();
        // A curve other than the default makes the palette distinct, so a clone that fell back to
        // the default palette would show.
        filter->setParameter(1, 0.7f);
        const QImage src = randomImage(16, 16, 7);
        // Drawn before the original is destroyed, to be compared with what the clone draws
        // afterwards.
        const QImage expected = run(*filter, src);
        std::unique_ptr<Filter> copy = filter->clone();
        const auto* typed = static_cast<const LimitedPaletteFilter*>(copy.get());
        // A plain memberwise copy of the settings would leave this pointer on the original's
        // palette, which reset() destroys below.
        QCOMPARE(typed->settings().palette, static_cast<const LimitedPalette*>(&typed->palette()));
        QCOMPARE(typed->palette().gamma(), 0.7f);
        filter.reset();
        QCOMPARE(maxDifference(run(*copy, src), expected), 0);
    }

    // Entry 5 is the median filter, whose radius defaults to 2. Two filters from one list and one
    // from another must not see each other's changes, so create() has to return a new object on
    // each call.
    void registryBuildsAfresh() {
        std::vector<FilterEntry> a = kernelFilterRegistry();
        const std::vector<FilterEntry> b = kernelFilterRegistry();
        std::unique_ptr<Filter> fa = a[5].create();
        std::unique_ptr<Filter> fb = b[5].create();
        std::unique_ptr<Filter> fc = a[5].create();
        fa->setParameter(0, 9.0f);
        QCOMPARE(fb->parameters()[0].value, 2.0f);
        QCOMPARE(fc->parameters()[0].value, 2.0f);
        a.clear();
        QCOMPARE(fa->parameters()[0].value, 9.0f); // a filter outlives the list it came from
        QCOMPARE(int(b.size()), 8);
    }

    // The four filters with a GPU path run their passes on a ready runner (images: 0 source,
    // 1 temporary, 2 blurred, 3 destination; programs: 2 sharpen, 3 Sobel, 4 high pass); the
    // others, and every filter on a runner that is not ready, ask for the CPU path and leave
    // the runner untouched.
    void gpuPaths_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QStringList>("calls");
        // Blur needs no second pass and writes straight to the destination, with its default
        // radius of 2.5 passed as sigma.
        QTest::newRow("blur") << "blur" << QStringList{"blur 0>3 2.5"};
        // The blurred image has to exist before the combine pass reads it together with the
        // source, so the order of the two lines matters.
        QTest::newRow("sharpen") << "sharpen" << QStringList{"blur 0>2 1", "combine 2 0+2>3 uAmount=1"};
        // High pass has no uniform to set, which the runner records as "-=0".
        QTest::newRow("highpass") << "highpass" << QStringList{"blur 0>2 3", "combine 4 0+2>3 -=0"};
        QTest::newRow("sobel") << "sobel" << QStringList{"single 3 0>3 uAmount=1"};
        // An empty list stands for a filter without a GPU path; gpuPaths also derives the expected
        // return value from it.
        for (const char* id : {"mosaic", "median", "texblur", "limitedpal"})
            QTest::newRow(id) << id << QStringList{};
    }

    void gpuPaths() {
        QFETCH(QString, id);
        QFETCH(QStringList, calls);
        std::unique_ptr<Filter> filter = makeFilter(id);
        RecordingRunner ready(true);
        // applyGpu must return true exactly when passes are expected, since false sends the caller
        // to the CPU path.
        QCOMPARE(filter->applyGpu(ready), !calls.isEmpty());
        QCOMPARE(ready.calls, calls);
        RecordingRunner notReady(false);
        QVERIFY(!filter->applyGpu(notReady));
        QVERIFY(notReady.calls.isEmpty());
    }

    // Values far outside every range, or not numbers at all, through every parameter of every
    // filter: each must still filter cleanly (the sanitiser build catches any conversion that
    // overflows) and write every pixel.
    void extremeValuesFilterCleanly_data() {
        QTest::addColumn<float>("value");
        QTest::newRow("NaN") << std::numeric_limits<float>::quiet_NaN();
        QTest::newRow("1e30") << 1e30f;
        QTest::newRow("-1e30") << -1e30f;
        QTest::newRow("inf") << std::numeric_limits<float>::infinity();
        QTest::newRow("-inf") << -std::numeric_limits<float>::infinity();
        // A float has 24 bits of precision, so this literal is rounded to -16777216, the end of
        // the range in which every whole number is exact.
        QTest::newRow("-16777217") << -16777217.0f;
    }

    // Pushes one parameter at a time while the others keep ordinary values, so a failure points to
    // that parameter. Each round starts from a new filter, so no extreme value carries over to the
    // next.
    void extremeValuesFilterCleanly() {
        QFETCH(float, value);
        const QImage src = randomImage(40, 30, 11);
        for (const FilterEntry& entry : kernelFilterRegistry()) {
            const int n = int(entry.create()->parameters().size());
            for (int i = 0; i < n; ++i) {
                std::unique_ptr<Filter> filter = entry.create();
                // Given to every filter without asking, as those that take no texture ignore it.
                filter->setTexture(stripesTexture(16, 8), "textures/s.vtex");
                // Keep the costly kinds quick: radius and cell back to small values.
                if (entry.id == "median" && i != 0)
                    filter->setParameter(0, 1.0f);
                // Skipped for index 0, where the radius itself is under test and would be
                // overwritten anyway.
                if (entry.id == "texblur" && i != 0)
                    filter->setParameter(0, 3.0f);
                filter->setParameter(i, value);
                // Finite is all that is required here: an offset may really hold 1e30, while NaN
                // and the infinities must have been replaced.
                QVERIFY(std::isfinite(filter->parameters()[size_t(i)].value));
                QImage out(src.size(), QImage::Format_RGBA8888);
                out.fill(Qt::transparent);
                filter->applyCpu(src, out);
                QCOMPARE(out.size(), src.size());
                QCOMPARE(out.format(), QImage::Format_RGBA8888);
            }
        }
    }

    // Large finite offsets and angles behave like their reduced forms.
    void largeOffsetsReduce_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("index");
        QTest::addColumn<float>("large");
        QTest::addColumn<float>("reduced");
        // Comes to 16000053, still below 2 to the power 24 and so exact as a float. Taking away
        // whole cells of 16 leaves 5.
        QTest::newRow("mosaic x") << "mosaic" << 1 << 16.0f * 1000003.0f + 5.0f << 5.0f;
        // -64019 plus 4002 cells of 16 is 13: the remainder has to be taken as positive, not as
        // -3.
        QTest::newRow("mosaic y negative") << "mosaic" << 2 << -16.0f * 4001.0f - 3.0f << 13.0f;
        QTest::newRow("texblur rotation") << "texblur" << 2 << 360.0f * 7.0f + 30.0f << 30.0f;
        // Texture offsets repeat at every whole number, so 4096.25 acts as 0.25.
        QTest::newRow("texblur offset") << "texblur" << 3 << 4096.25f << 0.25f;
    }

    void largeOffsetsReduce() {
        QFETCH(QString, id);
        QFETCH(int, index);
        QFETCH(float, large);
        QFETCH(float, reduced);
        const QImage src = randomImage(48, 40, 3);
        std::unique_ptr<Filter> a = makeFilter(id);
        std::unique_ptr<Filter> b = makeFilter(id);
        for (Filter* f : {a.get(), b.get()}) {
            f->setTexture(stripesTexture(16, 8), {});
            // The mosaic rows are worked out for a cell size of 16, so this value and those in the
            // table must change together.
            f->setParameter(0, id == "mosaic" ? 16.0f : 4.0f);
        }
        a->setParameter(index, large);
        b->setParameter(index, reduced);
        // Shows that the large value is stored as given, so any reduction happens while filtering
        // and not in setParameter.
        QCOMPARE(a->parameters()[size_t(index)].value, large);
        QString where;
        // One level of difference is allowed, because the large and reduced values may round
        // differently on the way to a pixel.
        QVERIFY2(maxDifference(run(*a, src), run(*b, src), &where) <= 1, qPrintable(where));
    }

    // Sources of another format are read as RGBA8888; a destination of the wrong size or
    // format is replaced, never written past its end.
    void imageContract() {
        const QImage src = randomImage(33, 21, 5);
        for (const FilterEntry& entry : kernelFilterRegistry()) {
            std::unique_ptr<Filter> filter = entry.create();
            const QImage expected = run(*filter, src);
            // Wrong in both size and format, so applyCpu has to replace the caller's image through
            // the reference; the result must then match a normal run exactly.
            QImage small(4, 4, QImage::Format_Grayscale8);
            filter->applyCpu(src, small);
            QCOMPARE(small.size(), src.size());
            QCOMPARE(maxDifference(small, expected), 0);
            // Going through premultiplied alpha loses colour precision in transparent pixels, so
            // only the size is compared here, not the pixels.
            QImage fromArgb = run(*filter, src.convertToFormat(QImage::Format_RGBA8888_Premultiplied)
                                               .convertToFormat(QImage::Format_ARGB32));
            QCOMPARE(fromArgb.size(), src.size());
        }
    }
};

// Supplies main(), which creates the test object and runs its slots. The .moc include after it is
// needed because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(TestFilters)
#include "test_filters.moc"
