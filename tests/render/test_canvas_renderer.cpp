// The renderer's lifetime and its programs: everything builds on this machine's GL, a
// broken program logs its line and takes its fall-back, releasing is idempotent.
#include "render/canvas_renderer.h"

#include "core/shader_constants.h"
#include "document/tiles/tiled_canvas.h"
#include "filters/layer_filter_stacks.h"
#include "render_test_support.h"

#include <QOpenGLContext>
#include <QTest>

#include <algorithm>
#include <cstdlib>

using namespace vesk;
using vesk::test::GlTestContext;
using vesk::test::MessageLog;

namespace {
// The version and layout lines are valid, so the text still passes the renderer's own source
// assembly, which needs them as anchors, and fails only when GLSL is compiled.
const char* const kBrokenCompute = "#version 450 core\n"
                                   "layout(local_size_x = 16, local_size_y = 16) in;\n"
                                   "void main() { this is not glsl; }\n";

// Asks GL itself rather than the renderer's own record, so the context that owns the program must
// be current and gl already initialised.
bool isLinkedProgram(QOpenGLFunctions_4_5_Core& gl, GLuint program) {
    // glGetProgramiv on a name that is no program raises a GL error, and that error would stay
    // pending for a later glGetError. Zero and deleted names are therefore turned away first.
    if (!program || !gl.glIsProgram(program))
        return false;
    GLint ok = 0;
    gl.glGetProgramiv(program, GL_LINK_STATUS, &ok);
    return ok != 0;
}
} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name. In the GL tests the context is declared before the renderer, so it is
// destroyed after it, and releaseGlResources() runs at the end while that context is still
// current.
class TestCanvasRenderer : public QObject {
    Q_OBJECT

private slots:
    void neverInitialisedRendererMakesNoGlCall() {
        // No context is current here: any GL call would crash.
        CanvasRenderer renderer;
        QVERIFY(!renderer.initialised());
        QVERIFY(!renderer.gpuBrushAvailable());
        // 2147483648 is 2^31 bytes, or 2 GiB, one more than a signed 32-bit int holds, hence the
        // ull suffix.
        QCOMPARE(renderer.tileCache().budget(), 2147483648ull);
        QCOMPARE(renderer.tileCache().frame(), 1ull);
        // From here on nothing is compared: the test passes by getting through the calls. They
        // cover a release with nothing built, a layer id the renderer has never seen and a null
        // canvas.
        renderer.releaseGlResources();
        renderer.invalidateLayer(3);
        renderer.invalidateTiles(3, {{0, 0}});
        renderer.invalidateCanvas(nullptr);
        renderer.setCanvasSize(10, 10);
    }

    // Runs in three stages: initialise() must compile nothing, asking for each program must then
    // build it, and only after that are the log and the uniform locations checked.
    void everyProgramBuildsAndLinks() {
        GlTestContext ctx;
        VESK_RENDER_REQUIRE_GL(ctx);
        QOpenGLFunctions_4_5_Core gl;
        gl.initializeOpenGLFunctions();
        // Created ahead of the renderer so that lines logged from initialise() onwards are in it.
        MessageLog log;
        CanvasRenderer renderer;
        renderer.initialise();
        QVERIFY(renderer.initialised());
        // programBuilt() only reports and never triggers a build, unlike program(). The cast
        // relies on the enumerators running from 0 to kRendererProgramCount - 1 without gaps.
        for (int i = 0; i < kRendererProgramCount; ++i)
            QVERIFY2(!renderer.programBuilt(RendererProgram(i)), qPrintable(QString::number(i)));
        QVERIFY(log.debugs.isEmpty()); // nothing compiled yet, so no ready line either
        for (int i = 0; i < kRendererProgramCount; ++i) {
            // The order matters: program() does the build, and only then can programBuilt() be
            // true.
            const auto p = RendererProgram(i);
            QVERIFY2(isLinkedProgram(gl, renderer.program(p)), qPrintable(QString::number(i)));
            QVERIFY(renderer.programBuilt(p));
        }
        QVERIFY(renderer.ensureFloatQuadProgram());
        QVERIFY(renderer.ensureFloatMeshProgram());
        QVERIFY2(log.warnings.isEmpty(), qPrintable(log.warnings.join('\n')));
        // The brush programs link and the GPU brush is offered.
        QVERIFY(renderer.gpuBrushAvailable());
        QVERIFY(log.debugs.contains(QStringLiteral("GPU brush compute shader ready (with dab batching)")));
        // The number of blend modes is part of the expected text, so a change to that count in the
        // log line has to be made here too.
        QVERIFY(log.debugs.contains(QStringLiteral("Layer composite compute shader ready (42 blend modes)")));
        // Uniform locations are cached after linking.
        QVERIFY(renderer.uniformLocation(RendererProgram::Tile, "uMVP") >= 0);
        // Location 0 is a valid uniform location, so the test is for >= 0 and not for non-zero. GL
        // reports an unknown name as -1, which the next line expects to be passed on unchanged.
        QVERIFY(renderer.uniformLocation(RendererProgram::Workspace, "uMode") >= 0);
        QCOMPARE(renderer.uniformLocation(RendererProgram::Tile, "uNoSuchUniform"), -1);
        renderer.releaseGlResources();
    }

    // Both the per-dab and the batched program are made from brush.comp, so one broken file must
    // leave both at 0 and switch the GPU brush off.
    void brokenBrushProgramLeavesTheGpuBrushOff() {
        GlTestContext ctx;
        VESK_RENDER_REQUIRE_GL(ctx);
        MessageLog log;
        CanvasRenderer renderer;
        // Must come before the first ask for a brush program, because the outcome of that build,
        // failure included, is kept.
        renderer.shaderSources().setOverride(QStringLiteral("brush.comp"), kBrokenCompute);
        renderer.initialise();
        QVERIFY(renderer.initialised());
        // This first ask is what starts the build. The program and log checks below depend on it
        // having happened.
        QVERIFY(!renderer.gpuBrushAvailable());
        QCOMPARE(renderer.program(RendererProgram::Brush), 0u);
        QCOMPARE(renderer.program(RendererProgram::BatchedBrush), 0u);
        // Matched in part only, since the text after the colon is left open. The fall-back line
        // below is compared as a whole entry.
        QVERIFY(log.anyWarningContains(QStringLiteral("Brush compute shader compilation failed:")));
        QVERIFY(log.warnings.contains(
            QStringLiteral("GPU brush acceleration unavailable - falling back to CPU")));
        QVERIFY(!log.anyDebugContains(QStringLiteral("GPU brush compute shader ready")));
        // The failed build is not tried again at the next ask.
        const qsizetype lines = log.warnings.size();
        // Asks again by both routes, availability and program name. An unchanged number of
        // warnings shows that neither started another compile.
        QVERIFY(!renderer.gpuBrushAvailable());
        QCOMPARE(renderer.program(RendererProgram::Brush), 0u);
        QCOMPARE(log.warnings.size(), lines);
        // Nothing else is affected.
        QVERIFY(renderer.program(RendererProgram::Composite) != 0);
        QVERIFY(renderer.program(RendererProgram::Tile) != 0);
        renderer.releaseGlResources();
    }

    // A source without a #version line is assembled to empty text. There is then nothing to
    // compile, so no compile error may appear, only the fall-back notice.
    void brushSourceWithoutVersionBuildsNothingQuietly() {
        GlTestContext ctx;
        VESK_RENDER_REQUIRE_GL(ctx);
        MessageLog log;
        CanvasRenderer renderer;
        renderer.shaderSources().setOverride(
            QStringLiteral("brush.comp"),
            "layout(local_size_x = 16, local_size_y = 16) in;\nvoid main() {}\n");
        // Assembling the source is plain text work, so it can be checked before initialise().
        QVERIFY(renderer.shaderSources().brushSource(false).isEmpty());
        renderer.initialise();
        QVERIFY(!renderer.gpuBrushAvailable());
        // Compares the entire list, so an additional compile failure line would fail the test as
        // well.
        QCOMPARE(log.warnings,
                 QList<QString>{QStringLiteral("GPU brush acceleration unavailable - falling back to CPU")});
        renderer.releaseGlResources();
    }

    // The broken words sit inside #ifdef BATCHED. The same file therefore compiles for the per-dab
    // program and fails only when assembled with BATCHED defined.
    void failedBatchedBuildKeepsThePerDabProgram() {
        GlTestContext ctx;
        VESK_RENDER_REQUIRE_GL(ctx);
        MessageLog log;
        CanvasRenderer renderer;
        renderer.shaderSources().setOverride(QStringLiteral("brush.comp"),
                                             "#version 450 core\n"
                                             "layout(local_size_x = 16, local_size_y = 16) in;\n"
                                             "#ifdef BATCHED\nbroken here\n#endif\n"
                                             "void main() {}\n");
        renderer.initialise();
        QVERIFY(renderer.program(RendererProgram::Brush) != 0);
        QCOMPARE(renderer.program(RendererProgram::BatchedBrush), 0u);
        QVERIFY(log.anyWarningContains(QStringLiteral("Batched brush compute shader compilation failed:")));
        // The per-dab program alone is enough for the GPU brush to be offered. The ready line then
        // says which form is in use.
        QVERIFY(renderer.gpuBrushAvailable());
        QVERIFY(log.debugs.contains(QStringLiteral("GPU brush compute shader ready (per-dab only)")));
        renderer.releaseGlResources();
    }

    // Each row names the file to break, the warnings expected and the program built from that
    // file. The program travels as an int, so the enum need not be registered as a Qt metatype,
    // and is cast back in the test.
    void brokenProgramsLogTheirLines_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("firstLine");
        QTest::addColumn<QString>("secondLine");
        QTest::addColumn<int>("program");
        QTest::newRow("composite") << "composite.comp"
                                   << "Layer composite compute shader compilation failed:"
                                   << "Blend modes other than Normal will fall back to Normal"
                                   << int(RendererProgram::Composite);
        QTest::newRow("proxy") << "proxy_downsample.comp"
                               << "proxy downsample shader compilation failed:"
                               << "proxy blocks will fall back to genmipmap + copy"
                               << int(RendererProgram::ProxyDownsample);
        // This warning breaks the line after its colon, so the newline is part of the match. The
        // empty second text means that no further notice is expected.
        QTest::newRow("adjustment") << "adjust_threshold.comp"
                                    << "adjustment shader compile failed:\n"
                                    << QString() << int(RendererProgram::AdjustThreshold);
    }
    void brokenProgramsLogTheirLines() {
        QFETCH(QString, file);
        QFETCH(QString, firstLine);
        QFETCH(QString, secondLine);
        QFETCH(int, program);
        GlTestContext ctx;
        VESK_RENDER_REQUIRE_GL(ctx);
        MessageLog log;
        CanvasRenderer renderer;
        // One broken text serves every row because all the files named there are compute shaders.
        renderer.shaderSources().setOverride(file, kBrokenCompute);
        renderer.initialise();
        QVERIFY(log.warnings.isEmpty()); // built at first use, not here
        QCOMPARE(renderer.program(RendererProgram(program)), 0u);
        QVERIFY2(log.anyWarningContains(firstLine), qPrintable(log.warnings.join('\n')));
        if (!secondLine.isEmpty())
            QVERIFY(log.warnings.contains(secondLine));
        // Tried once: asking again neither builds nor logs.
        const qsizetype lines = log.warnings.size();
        QCOMPARE(renderer.program(RendererProgram(program)), 0u);
        QCOMPARE(log.warnings.size(), lines);
        QVERIFY(renderer.program(RendererProgram::Brush) != 0); // the brush program is not affected
        renderer.releaseGlResources();
    }

    // Draw programs fail differently from compute programs: after a failed build the program name
    // stays non-zero instead of becoming 0, so callers cannot take a non-zero name as proof that
    // it linked.
    void brokenDrawProgramStaysInPlace() {
        GlTestContext ctx;
        VESK_RENDER_REQUIRE_GL(ctx);
        MessageLog log;
        CanvasRenderer renderer;
        renderer.shaderSources().setOverride(QStringLiteral("ring.frag"), "#version 450 core\nnot glsl\n");
        renderer.initialise();
        QVERIFY(renderer.program(RendererProgram::Ring) != 0); // draws nothing, but exists
        QVERIFY(log.anyWarningContains(QStringLiteral("shader compilation failed:")));
        // Linking is still attempted after the fragment shader has failed to compile, so a single
        // broken file gives both warnings.
        QVERIFY(log.anyWarningContains(QStringLiteral("shader link failed:")));
        renderer.releaseGlResources();
    }

    // A blank painting's frame compiles the workspace, the shadow, the paper and the layer's
    // tile program it draws and nothing more; a blend mode then brings the composite and its present, still
    // no brush, adjustment or proxy program.
    void framesBuildOnlyTheProgramsTheyDraw() {
        GlTestContext ctx;
        VESK_RENDER_REQUIRE_GL(ctx);
        CanvasRenderer renderer;
        renderer.initialise();
        // Declared before the stack and alive to the end of the test, since the layer holds only
        // its address. At 100 by 80 with 64 pixel tiles the canvas spans 2 by 2 tiles.
        TiledCanvas pixels(100, 80, 64, uint8_t(0));
        RenderStack stack;
        stack.width = 100;
        stack.height = 80;
        stack.tileSize = 64;
        RenderLayer layer;
        layer.pixels = &pixels;
        layer.identity = &pixels;
        stack.layers.push_back(layer);
        test::RenderTarget target(160, 120);
        target.bind();
        FrameView view = test::viewOf(160, 120, target.framebuffer(), Colour{1.0f, 1.0f, 1.0f, 1.0f});
        // Moves the 100 by 80 canvas to x 30 to 130 and y 20 to 100 of the 160 by 120 target.
        // Pixel (80, 60) is then the middle of the paper and (5, 5) lies outside it. The margins
        // are equal on opposite sides, so a vertical flip would not change either check.
        view.viewProjection.translate(30.0f, 20.0f);
        // Takes a snapshot of the built programs in ascending enum order. It uses programBuilt(),
        // so looking does not build anything itself.
        const auto built = [&] {
            QList<int> ids;
            for (int i = 0; i < kRendererProgramCount; ++i) {
                if (renderer.programBuilt(RendererProgram(i)))
                    ids << i;
            }
            return ids;
        };
        renderer.render(stack, view);
        QCOMPARE(renderer.lastFrameRoad(), FrameRoad::Direct);
        // The layer binds the tile copy of the canvas filter mode, though it has no tile yet.
        const RendererProgram layerTiles =
            CanvasRenderer::tileVariant(renderer.tileCache().samplingMode() == 1 ? 1 : 0, false);
        // The expected list is in enum order, as the snapshot is, and not in the order of drawing.
        // A single extra program would make it differ.
        QCOMPARE(built(), (QList<int>{int(RendererProgram::Workspace), int(RendererProgram::Shadow),
                                      int(layerTiles), int(RendererProgram::PaperRectangle)}));
        const QImage frame = target.read();
        QCOMPARE(frame.pixel(80, 60), qRgba(255, 255, 255, 255)); // the paper, drawn by its first build
        QVERIFY(frame.pixel(5, 5) != qRgba(255, 255, 255, 255));  // the workspace around it

        // push_back copied the layer, so the change has to be made in the stack. Setting it on the
        // local variable would leave the next frame as it was.
        stack.layers[0].blendMode = BlendMode::Multiply;
        renderer.render(stack, view);
        QCOMPARE(renderer.lastFrameRoad(), FrameRoad::Composite);
        const QList<int> after = built();
        QVERIFY(after.contains(int(RendererProgram::Composite)));
        QVERIFY(after.contains(int(RendererProgram::Present)));
        // Programs from the first frame stay built, so this checks by name the ones that must
        // still be absent.
        for (RendererProgram p : {RendererProgram::Brush, RendererProgram::BatchedBrush,
                                  RendererProgram::ProxyDownsample, RendererProgram::QuickMask,
                                  RendererProgram::StrokeComposite, RendererProgram::AdjustLookupTable,
                                  RendererProgram::AdjustGradientMap, RendererProgram::FloatQuad})
            QVERIFY2(!after.contains(int(p)), qPrintable(QString::number(int(p))));
        renderer.releaseGlResources();
    }

    // A broken composite program is compiled, and its failure logged, once: every later frame
    // takes the direct road without building it again.
    void brokenCompositeIsTriedOnceAcrossFrames() {
        GlTestContext ctx;
        VESK_RENDER_REQUIRE_GL(ctx);
        MessageLog log;
        CanvasRenderer renderer;
        renderer.shaderSources().setOverride(QStringLiteral("composite.comp"), kBrokenCompute);
        renderer.initialise();
        TiledCanvas pixels(64, 64, 64, uint8_t(0));
        RenderStack stack;
        stack.width = 64;
        stack.height = 64;
        stack.tileSize = 64;
        RenderLayer layer;
        layer.pixels = &pixels;
        // Any mode that needs the composite would do here. With Normal the broken program would
        // not be asked for and the test would show nothing.
        layer.blendMode = BlendMode::Screen;
        stack.layers.push_back(layer);
        test::RenderTarget target(64, 64);
        target.bind();
        const FrameView view = test::viewOf(64, 64, target.framebuffer(), Colour{1.0f, 1.0f, 1.0f, 1.0f});
        // The first frame meets the failure, and the two after it would show a second attempt.
        for (int frame = 0; frame < 3; ++frame) {
            renderer.render(stack, view);
            QCOMPARE(renderer.lastFrameRoad(), FrameRoad::Direct);
        }
        // Counts matching warnings instead of only finding one, because a repeated build would
        // show up as 2 or 3 entries.
        const auto count = [&](const QString& text) {
            return std::count_if(log.warnings.begin(), log.warnings.end(),
                                 [&](const QString& w) { return w.contains(text); });
        };
        QCOMPARE(count(QStringLiteral("Layer composite compute shader compilation failed:")), 1);
        QCOMPARE(count(QStringLiteral("Blend modes other than Normal will fall back to Normal")), 1);
        renderer.releaseGlResources();
    }

    // The dab pass is built at the first ask, on the renderer's own context even when none or
    // another one is current, and the caller's context is current again after.
    void firstBrushAskBuildsOnTheRenderersContext_data() {
        QTest::addColumn<bool>("otherCurrent");
        QTest::newRow("none current") << false;
        QTest::newRow("another current") << true;
    }
    void firstBrushAskBuildsOnTheRenderersContext() {
        QFETCH(bool, otherCurrent);
        GlTestContext ctx;
        VESK_RENDER_REQUIRE_GL(ctx);
        MessageLog log;
        CanvasRenderer renderer;
        renderer.initialise();
        // The renderer now belongs to a context that is no longer current, so the coming build
        // cannot simply use whatever is current.
        ctx.doneCurrent();
        GlTestContext other;
        // The macro is what makes this context current. In the other row the object exists but
        // nothing is current, which the comparison below confirms.
        if (otherCurrent)
            VESK_RENDER_REQUIRE_GL(other);
        QOpenGLContext* const before = QOpenGLContext::currentContext();
        QCOMPARE(before, otherCurrent ? other.context() : nullptr);
        QVERIFY(renderer.gpuBrushAvailable());
        // Covers both rows: a null context must be put back as null, and the other context as
        // itself.
        QCOMPARE(QOpenGLContext::currentContext(), before);
        QVERIFY(log.debugs.contains(QStringLiteral("GPU brush compute shader ready (with dab batching)")));
        // The checks below call GL directly, and the program names belong to this context, so it
        // has to be current first.
        ctx.makeCurrent();
        QOpenGLFunctions_4_5_Core gl;
        gl.initializeOpenGLFunctions();
        // Asked before program(), which could build on demand. That proves the build was done by
        // the earlier availability ask.
        QVERIFY(renderer.programBuilt(RendererProgram::Brush));
        QVERIFY(isLinkedProgram(gl, renderer.program(RendererProgram::Brush)));
        QVERIFY(isLinkedProgram(gl, renderer.program(RendererProgram::BatchedBrush)));
        renderer.releaseGlResources();
        QVERIFY(!renderer.gpuBrushAvailable()); // released: no build, no GL call
    }

    void releaseTwiceAndInitialiseAgain() {
        GlTestContext ctx;
        VESK_RENDER_REQUIRE_GL(ctx);
        QOpenGLFunctions_4_5_Core gl;
        gl.initializeOpenGLFunctions();
        CanvasRenderer renderer;
        renderer.initialise();
        // Gives the release something to delete, together with the tile program built by the next
        // line.
        QVERIFY(renderer.ensureFloatQuadProgram());
        // The names are saved because the renderer gives only 0 after the release, and GL has to
        // be asked about the old ones.
        const GLuint tile = renderer.program(RendererProgram::Tile);
        const GLuint floatQuad = renderer.program(RendererProgram::FloatQuad);
        renderer.releaseGlResources();
        QVERIFY(!renderer.initialised());
        // GL merely marks a program for deletion while it is in use, so this also shows that
        // neither was left bound.
        QVERIFY(!gl.glIsProgram(tile));
        QVERIFY(!gl.glIsProgram(floatQuad));
        // After a release, asking for a program must give 0 and not start a new build.
        for (int i = 0; i < kRendererProgramCount; ++i)
            QCOMPARE(renderer.program(RendererProgram(i)), 0u);
        renderer.releaseGlResources(); // nothing left to delete, no GL error
        // GL keeps an error until it is read, so this covers all the calls since the context was
        // made, not just the second release.
        QCOMPARE(gl.glGetError(), GLenum(GL_NO_ERROR));

        renderer.initialise();
        // The second initialise() starts with nothing marked as built, as the first did. A stale
        // mark would hand out a deleted program.
        QVERIFY(!renderer.programBuilt(RendererProgram::FloatQuad));
        QVERIFY(!renderer.programBuilt(RendererProgram::Tile));
        QVERIFY(renderer.ensureFloatQuadProgram());
        // Checked by link status and not against the earlier name, since GL may give the same
        // number out again.
        QVERIFY(isLinkedProgram(gl, renderer.program(RendererProgram::FloatQuad)));
        renderer.releaseGlResources();
    }

    // A further pane gets the first pane's budget or 256 MiB, whichever is larger: 64 << 20 is 64
    // MiB and is raised to 256 MiB, while 1 << 30 is 1 GiB and is kept.
    void furtherPaneTakesTheFirstPanesSettings_data() {
        QTest::addColumn<qulonglong>("firstBudget");
        QTest::addColumn<qulonglong>("expected");
        QTest::newRow("raised to 256 MiB") << qulonglong(64ull << 20) << qulonglong(256ull << 20);
        QTest::newRow("kept when larger") << qulonglong(1ull << 30) << qulonglong(1ull << 30);
    }
    void furtherPaneTakesTheFirstPanesSettings() {
        QFETCH(qulonglong, firstBudget);
        QFETCH(qulonglong, expected);
        CanvasRenderer first;
        first.setTileCacheBudget(firstBudget);
        first.setDabBatching(false);
        LayerFilterStacks stacks;
        first.setLayerFilterStacks(&stacks);
        CanvasRenderer pane;
        pane.adoptPaneSettingsFrom(first);
        QCOMPARE(pane.tileCache().budget(), expected);
        QVERIFY(!pane.dabBatching());
        // Compares addresses: the pane refers to the same filter stacks object and does not get a
        // copy.
        QCOMPARE(pane.layerFilterStacks(), &stacks);
    }

    // GLSL requires #version to come first and names to be declared before use, so the order of
    // the assembled parts is a condition for compiling.
    void brushSourceIsAssembledInOrder() {
        ShaderSources sources;
        for (bool batched : {false, true}) {
            const QByteArray text = sources.brushSource(batched);
            QVERIFY(!text.isEmpty());
            const qsizetype version = text.indexOf("#version");
            const qsizetype defines = text.indexOf("#define VP_FALLOFF_MAX_SPIKE_K 8.000000000\n");
            const qsizetype localSize = text.indexOf("layout(local_size_x = 16, local_size_y = 16) in;");
            const qsizetype linear = text.indexOf("float linearHeightCoverage");
            const qsizetype blend = text.indexOf("vec3 vpBlend");
            QCOMPARE(version, 0);
            QCOMPARE(defines, text.indexOf('\n') + 1); // directly after the version line
            // indexOf gives -1 for a missing part. As the defines are known to start past 0, each
            // comparison in this chain also fails if its right-hand part is absent.
            QVERIFY(defines < localSize);
            QVERIFY(localSize < linear);
            QVERIFY(linear < blend);
            QVERIFY(text.contains("#define VP_EDGE_AA_MAX_PX 2.000000000\n"
                                  "#define VP_DITHER_SALT 7919\n"
                                  "#define VP_DITHER_STEP 0.003921569\n"));
            QCOMPARE(text.contains("#define BATCHED 1\n"), batched);
        }
        QByteArray plain = sources.brushSource(false);
        QByteArray batched = sources.brushSource(true);
        // replace() edits the array in place, which is why it is not const. With that one line
        // taken out the two texts must be identical, so the programs cannot drift apart in
        // anything else.
        QCOMPARE(batched.replace("#define BATCHED 1\n", ""), plain);
        // The full program holds every optional step; a variant only those asked for.
        QVERIFY(plain.contains("#define VB_DUAL 1\n") && plain.contains("#define VB_CEILING 1\n"));
        // The features are flags joined with |. Dual and clone are asked for, so their defines
        // appear, and the texture and stamp ones must stay out.
        const QByteArray variant = sources.brushSource(false, kBrushFeatureDual | kBrushFeatureClone);
        QVERIFY(variant.contains("#define VB_DUAL 1\n") && variant.contains("#define VB_CLONE 1\n"));
        QVERIFY(!variant.contains("#define VB_TEXTURE") && !variant.contains("#define VB_STAMP"));
    }

    void insertAfterLocalSize_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("expected");
        // The inserted text goes in after the newline that ends the local_size line, with a
        // newline on each side: "B" becomes an empty line followed by a line B.
        QTest::newRow("after local_size")
            << QByteArray("#version 450\nlayout(local_size_x = 1) in;\nmain\n")
            << QByteArray("#version 450\nlayout(local_size_x = 1) in;\n\nB\nmain\n");
        // Without a local_size line the #version line serves as the anchor.
        QTest::newRow("after version")
            << QByteArray("#version 450\nmain\n") << QByteArray("#version 450\n\nB\nmain\n");
        // With no anchor, or with an anchor line that has no newline to insert after, the text
        // comes back unchanged.
        QTest::newRow("neither") << QByteArray("main\n") << QByteArray("main\n");
        QTest::newRow("no newline") << QByteArray("#version 450") << QByteArray("#version 450");
    }
    void insertAfterLocalSize() {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, expected);
        QCOMPARE(ShaderSources::insertAfterLocalSize(text, "B"), expected);
    }

    // The shaders' numbers come from the one table the CPU code uses; each spelt value must
    // read back as the very same float.
    void constantsBlockRepeatsTheCpuTable() {
        const QByteArray block = ShaderSources::constantsBlock();
        for (const auto& c : shaderconst::shaderFloatConstants()) {
            // The leading space keeps a name from matching the tail of a longer one. A single
            // value is declared as "name = ", an array as "name[".
            QVERIFY2(block.contains(QByteArray(" ") + c.name + (c.count == 1 ? " = " : "[")), c.name);
            for (int i = 0; i < c.count; ++i) {
                const QByteArray spelt = ShaderSources::glslFloat(c.values[i]);
                QCOMPARE(std::strtof(spelt.constData(), nullptr), c.values[i]);
                // A literal such as 8 would be an int in GLSL, so each float must carry a point or
                // an exponent, as 8.000000000 does.
                QVERIFY(spelt.contains('.') || spelt.contains('e'));
            }
        }
        for (const auto& c : shaderconst::shaderUintConstants())
            QVERIFY(block.contains("const uint " + QByteArray(c.name) + " = " + QByteArray::number(c.value) +
                                   "u;"));
        // Expanded where a shader asks for it, and twice over still one definition.
        ShaderSources sources;
        const QByteArray tile = sources.source(QStringLiteral("tile.frag"));
        // Only the start of the number is compared, enough to show that the block was expanded in
        // place of its marker.
        QVERIFY(tile.contains("const float kLumaR = 0.29"));
        QVERIFY(!tile.contains("@vesk-constants"));
        // The #ifndef guard is what lets the block be expanded twice in one shader without
        // redefining its constants.
        QVERIFY(block.startsWith("#ifndef VESK_SHADER_CONSTANTS"));
    }
};

// Supplies main() and runs the slots. The moc file is included below because a Q_OBJECT class
// defined in a .cpp file needs its generated code in the same translation unit.
QTEST_MAIN(TestCanvasRenderer)
#include "test_canvas_renderer.moc"
