// The filter dialog on a real canvas widget under Xvfb (Mesa): the preview through the
// dialog's GPU runner against the CPU, the CPU fallback after a failed compile and for a
// region past the driver's largest texture, and the texture overlay the widget is given.
#include "ui/filters/filter_dialog.h"

#include "brush/texture_asset.h"
#include "canvas/canvas_document.h"
#include "canvas/canvas_widget.h"
#include "commands/filter_commands.h"
#include "document/document.h"
#include "document/history/history.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/tiles/tiled_canvas.h"
#include "filters/layer_filter_stacks.h"
#include "render/filter_gpu.h"
#include "support/gl_test_context.h"
#include "support/image_compare.h"
#include "support/stroke_road_override.h"
#include "support/test_settings.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPushButton>
#include <QTest>

#include <cmath>
#include <memory>

using namespace vesk;

namespace {

std::unique_ptr<Filter> make(const QString& id, const QList<float>& values = {}) {
    for (const FilterEntry& entry : kernelFilterRegistry())
        if (entry.id == id) {
            std::unique_ptr<Filter> f = entry.create();
            for (int i = 0; i < values.size(); ++i)
                f->setParameter(i, values[i]);
            return f;
        }
    return nullptr;
}

// Hard-edged stripes inside a transparent margin (the blurs part at the canvas's edges: the
// GPU clamps, the CPU does not).
std::shared_ptr<Document> paintedDocument(int w, int h, int margin = 0) {
    auto doc = std::make_shared<Document>(w, h, 64, uint8_t(0), CanvasShape::Rectangle);
    doc->layers->layers.clear();
    doc->layers->activeIndex = 0;
    LayerPtr layer = doc->layers->addLayer("L");
    doc->layers->setActiveIndex(0);
    for (int y = margin; y < h - margin; ++y)
        for (int x = std::max(4, margin); x < w - std::max(4, margin); ++x)
            layer->pixels->setPixel(x, y, Colour{(x / 6) % 2 ? 0.9f : 0.1f, float(y % 9) / 8.0f, 0.5f, 1.0f});
    return doc;
}

QImage pixelsOf(const TiledCanvas& canvas) {
    return canvas.copyRectToImage(Rect{0, 0, canvas.width(), canvas.height()});
}

QImage cpuReference(int w, int h, const Filter& filter, int margin = 0) {
    auto twin = paintedDocument(w, h, margin);
    FilterCommands::applyFilter(*twin, filter, false, 0);
    return pixelsOf(*twin->layers->activeLayer()->pixels);
}

// A texture whose greys change along x only, in 8 columns of its own.
std::shared_ptr<TextureAsset> columnTexture(const std::vector<uint8_t>& columns) {
    auto asset = std::make_shared<TextureAsset>();
    asset->width = int32_t(columns.size());
    asset->height = 4;
    for (int y = 0; y < asset->height; ++y)
        for (uint8_t g : columns)
            asset->greyPixels.push_back(g);
    return asset;
}

// Colour under no coverage does not count: each channel times alpha, kept as plain bytes.
QImage premultipliedBytes(const QImage& image) {
    QImage out = image.convertToFormat(QImage::Format_RGBA8888);
    for (int y = 0; y < out.height(); ++y) {
        uchar* row = out.scanLine(y);
        for (int x = 0; x < out.width(); ++x)
            for (int c = 0; c < 3; ++c)
                row[4 * x + c] = uchar(std::lround(row[4 * x + c] * row[4 * x + 3] / 255.0));
    }
    return out;
}

QStringList warnings;
void collect(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtWarningMsg)
        warnings << text;
}

bool columnsConstant(const QImage& image) {
    for (int x = 0; x < image.width(); ++x)
        for (int y = 1; y < image.height(); ++y)
            if (image.pixel(x, y) != image.pixel(x, 0))
                return false;
    return true;
}

} // namespace

class TestFilterDialogGl : public QObject {
    Q_OBJECT

    std::unique_ptr<test::ScopedSettingsStore> store_;
    // llvmpipe filters on the CPU unless told otherwise: the runner's own tests tell it.
    std::unique_ptr<test::ScopedStrokeRoad> gpuRoad_;
    std::unique_ptr<CanvasWidget> canvas_;
    std::shared_ptr<Document> shown_;

    // A canvas widget with a live 4.5 context, showing a small painting of its own.
    bool showCanvas() {
        canvas_ = std::make_unique<CanvasWidget>();
        canvas_->resize(320, 240);
        canvas_->show();
        if (!QTest::qWaitForWindowExposed(canvas_.get()))
            return false;
        shown_ = paintedDocument(96, 64);
        canvas_->setDocument(canvasDocumentFor(shown_));
        canvas_->grabFramebuffer();
        return canvas_->isGlInitialised() && canvas_->context() && canvas_->format().majorVersion() >= 4;
    }

private slots:
    void initTestCase() {
        store_ = std::make_unique<test::ScopedSettingsStore>();
        gpuRoad_ = std::make_unique<test::ScopedStrokeRoad>("1");
    }
    void init() {
        if (!showCanvas())
            VESK_NO_GL45(QStringLiteral("no OpenGL 4.5 canvas context"));
    }
    void cleanup() {
        FilterDialog::setGpuPreparer({});
        canvas_.reset();
        shown_.reset();
    }

    // The preview is the runner's blur, byte for byte as a runner of its own gives it, and
    // keeps within a few levels of the CPU's box passes away from the canvas's edges.
    void gpuBlurMatchesTheCpu() {
        const QImage source = pixelsOf(*paintedDocument(150, 90, 30)->layers->activeLayer()->pixels);
        for (float radius : {3.0f, 9.0f}) {
            auto doc = paintedDocument(150, 90, 30);
            FilterDialog dialog(doc, canvas_.get(), make("blur", {radius}));
            QVERIFY(dialog.gpuReady());
            dialog.runPreview();
            const QImage preview = pixelsOf(*doc->layers->activeLayer()->pixels);

            canvas_->makeCurrent();
            QImage gpu;
            {
                FilterGpu runner;
                QVERIFY(runner.build(150, 90));
                QVERIFY(runner.uploadSource(source));
                gpu = previewFilter(*make("blur", {radius}), source, &runner);
            }
            canvas_->doneCurrent();
            QCOMPARE(preview, gpu);
            const QImage cpu = cpuReference(150, 90, *make("blur", {radius}), 30);
            QVERIFY(preview != cpu);
            VESK_COMPARE_IMAGES(premultipliedBytes(preview), premultipliedBytes(cpu), 6, 0,
                                QStringLiteral("filter_dialog_gpu_blur"));
            dialog.reject();
            QCOMPARE(pixelsOf(*doc->layers->activeLayer()->pixels), source);
        }
    }

    // On the CPU road, OK applies the settings as they stand: the preview as it is shown when
    // nothing changed since it, the filter run again when a setting changed after it (its
    // timer not yet fired) or Preview is off; one step.
    void okAppliesTheSettingsAsTheyStand_data() {
        QTest::addColumn<int>("change");
        QTest::addColumn<float>("radius");
        QTest::newRow("the preview as shown") << 0 << 3.0f;
        QTest::newRow("radius changed after the preview") << 1 << 6.0f;
        QTest::newRow("preview off") << 2 << 3.0f;
    }

    void okAppliesTheSettingsAsTheyStand() {
        QFETCH(int, change);
        QFETCH(float, radius);
        const test::ScopedStrokeRoad cpuRoad("0");
        auto doc = paintedDocument(150, 90, 30);
        FilterDialog dialog(doc, canvas_.get(), make("blur", {3.0f}));
        QVERIFY(!dialog.gpuReady());
        dialog.runPreview();
        if (change == 1)
            dialog.spinAt(0)->setValue(double(radius));
        else if (change == 2)
            dialog.previewCheck()->setChecked(false);
        dialog.accept();
        QCOMPARE(pixelsOf(*doc->layers->activeLayer()->pixels),
                 cpuReference(150, 90, *make("blur", {radius}), 30));
        QCOMPARE(doc->history->undoCount(), 1);
    }

    // No runner after a broken shader text or for a region wider than the driver's largest
    // texture: the preview is then the CPU's, exactly, never zeros.
    void cpuFallback_data() {
        QTest::addColumn<bool>("brokenShader");
        QTest::newRow("broken shader") << true;
        QTest::newRow("region past the largest texture") << false;
    }

    void cpuFallback() {
        QFETCH(bool, brokenShader);
        int w = 120, h = 40;
        if (brokenShader) {
            FilterDialog::setGpuPreparer([](FilterGpu& gpu) {
                gpu.shaderSources().setOverride("filter_gaussian.comp", "#version 450 core\nbroken(\n");
            });
        } else {
            canvas_->makeCurrent();
            GLint maxSize = 0;
            canvas_->context()->functions()->glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
            bool built = true, builtTall = true;
            {
                FilterGpu runner;
                built = runner.build(maxSize + 1, 3);
                builtTall = runner.build(3, maxSize + 1);
            }
            canvas_->doneCurrent();
            QVERIFY(maxSize > 0);
            QVERIFY(!built && !builtTall);
            w = maxSize + 1;
            h = 3;
        }
        auto doc = paintedDocument(w, h);
        warnings.clear();
        const QtMessageHandler previous = qInstallMessageHandler(collect);
        FilterDialog dialog(doc, canvas_.get(), make("blur", {2.0f}));
        qInstallMessageHandler(previous);
        QVERIFY(!dialog.gpuReady());
        if (brokenShader)
            QVERIFY2(warnings.join('\n').contains("filter compute shader compile failed:"),
                     qPrintable(warnings.join('\n')));
        dialog.runPreview();
        const QImage preview = pixelsOf(*doc->layers->activeLayer()->pixels);
        QCOMPARE(preview, cpuReference(w, h, *make("blur", {2.0f})));
        QVERIFY(qAlpha(preview.pixel(w / 2, h / 2)) == 255);
        dialog.reject();
    }

    // The overlay's greys from a flat texture: the texture's grey, twice its distance from
    // mid-grey at contrast 0.5, mid-grey at -1; brightness lifts it.
    void textureOverlayTones_data() {
        QTest::addColumn<float>("contrast");
        QTest::addColumn<float>("brightness");
        QTest::addColumn<int>("grey");
        QTest::newRow("plain") << 0.0f << 0.0f << 100;
        QTest::newRow("contrast 0.5") << 0.5f << 0.0f << 73;    // 2 (100/255 - 0.5) + 0.5
        QTest::newRow("contrast -1") << -1.0f << 0.0f << 128;   // flat
        QTest::newRow("brightness 0.1") << 0.0f << 0.1f << 126; // 100 + 25.5
    }

    void textureOverlayTones() {
        QFETCH(float, contrast);
        QFETCH(float, brightness);
        QFETCH(int, grey);
        std::unique_ptr<Filter> filter = make("texblur");
        filter->setTexture(columnTexture(std::vector<uint8_t>(8, 100)), "tex/flat.vtex");
        filter->setParameter(5, brightness);
        filter->setParameter(6, contrast);
        auto doc = paintedDocument(96, 64);
        FilterDialog dialog(doc, canvas_.get(), std::move(filter));
        QCOMPARE(canvas_->filterPreviewMode, 1);
        const QImage overlay = canvas_->filterPreviewImage;
        QCOMPARE(overlay.size(), canvas_->comparePreviewRect(1).size());
        for (int y = 0; y < overlay.height(); y += 7)
            for (int x = 0; x < overlay.width(); x += 7)
                QCOMPARE(overlay.pixel(x, y), qRgba(grey, grey, grey, 255));
    }

    void textureOverlayModes() {
        std::unique_ptr<Filter> filter = make("texblur");
        filter->setTexture(columnTexture({0, 40, 80, 120, 160, 200, 240, 255}), "tex/ramp.vtex");
        FilterDialog dialog(paintedDocument(96, 64), canvas_.get(), std::move(filter));
        QCOMPARE(dialog.texturePreviewButton()->text(), QString("Box"));
        dialog.cycleTexturePreviewMode();
        QCOMPARE(dialog.texturePreviewButton()->text(), QString("Left Half"));
        QCOMPARE(canvas_->filterPreviewImage.size(), QSize(canvas_->width() / 2, canvas_->height()));
        dialog.cycleTexturePreviewMode();
        QCOMPARE(dialog.texturePreviewButton()->text(), QString("Full"));
        QCOMPARE(canvas_->filterPreviewMode, 3);
        QCOMPARE(canvas_->filterPreviewImage.size(), canvas_->size());
        dialog.cycleTexturePreviewMode();
        QCOMPARE(dialog.texturePreviewButton()->text(), QString("Off"));
        QCOMPARE(canvas_->filterPreviewMode, 0);
        QVERIFY(canvas_->filterPreviewImage.isNull());
        dialog.cycleTexturePreviewMode();
        QCOMPARE(canvas_->filterPreviewMode, 1);
        dialog.reject();
        QVERIFY(canvas_->filterPreviewImage.isNull());
    }

    // A texture of vertical stripes: off, the stripes stay upright on screen as the view
    // turns; on, they turn with the painting.
    void overlayFollowsRotation_data() {
        QTest::addColumn<bool>("follow");
        QTest::newRow("screen aligned") << false;
        QTest::newRow("locked to the painting") << true;
    }

    void overlayFollowsRotation() {
        QFETCH(bool, follow);
        Layer* layer = shown_->layers->activeLayer().get();
        LayerFilterStacks stacks;
        std::unique_ptr<Filter> filter = make("texblur", {8.0f, 0.2f});
        filter->setTexture(columnTexture({0, 40, 80, 120, 160, 200, 240, 255}), "tex/ramp.vtex");
        stacks.add(layer, std::move(filter));
        FilterDialog dialog(shown_, canvas_.get(), &stacks, layer, nullptr, 0);
        QVERIFY(dialog.followRotationCheck());
        dialog.followRotationCheck()->setChecked(!follow);
        dialog.followRotationCheck()->setChecked(follow);
        QCOMPARE(stacks.filterAt(layer, 0)->followsCanvasRotation(), follow);
        const QImage upright = canvas_->filterPreviewImage;
        QVERIFY(!upright.isNull());
        QVERIFY(columnsConstant(upright));
        canvas_->setRotation(30.0f); // the view's change reaches the dialog by viewChanged
        const QImage turned = canvas_->filterPreviewImage;
        QCOMPARE(columnsConstant(turned), !follow);
        dialog.reject();
    }
};

QTEST_MAIN(TestFilterDialogGl)
#include "test_filter_dialog_gl.moc"
