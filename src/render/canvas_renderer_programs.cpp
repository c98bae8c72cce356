// Building the renderer's programs, with the failure messages and fall-backs each one has.
#include "render/canvas_renderer.h"

#include <QDebug>
#include <QOpenGLContext>

#include <iterator>

namespace vesk {

namespace {

// Builds the renderer's GL programs on demand and keeps them. ensureProgram picks a builder by id;
// the builder puts the source text together, asks binaryCache_ for a stored binary under a key
// made from that text, and compiles and links only on a miss. Results land in programs_, and for
// draw programs and the proxy downsampler the uniform locations land in uniforms_ as well. Brush
// and composite programs also have variants, held in maps under packed bit keys, which fall back
// to the general program when they fail. The building needs a current GL context, and
// ensureProgram builds nothing until initialised_ is set.
struct DrawProgramSpec {
    RendererProgram id;
    const char* vertex;
    const char* fragment;
    bool blendLibrary; // the blend library and one-coat helper go into the fragment stage
    // The names live in an array the compiler makes for the list. It lasts as long as the static
    // table below does, but a spec put together inside a function and copied out would be left
    // pointing at a dead array.
    std::initializer_list<const char*> uniforms;
    const char* defines = nullptr; // put in after the fragment stage's #version line
};

// One row per draw program, filled by position. Seven rows share tile.vert and tile.frag: the
// first chooses its sampling and mask at run time through uSampleMode and uHasMask, while the
// other six have both set by defines and so don't list those two uniforms. A new row must list
// each uniform its drawing code sets by name, since uniformLocation answers -1 for the rest.
const DrawProgramSpec kDrawPrograms[] = {
    {RendererProgram::Tile,
     "tile.vert",
     "tile.frag",
     false,
     {"uMVP", "uUVClip", "uTexture", "uMask", "uHasMask", "uOpacity", "uSampleMode"}},
    {RendererProgram::Paper,
     "paper.vert",
     "paper.frag",
     false,
     {"uMVP", "uCircleClip", "uCircleCentre", "uCircleRadius", "uEllipseRadiusY", "uCanvasSize",
      "uFillColour"}},
    {RendererProgram::TilePlain,
     "tile.vert",
     "tile.frag",
     false,
     {"uMVP", "uUVClip", "uTexture", "uMask", "uOpacity"},
     "#define VESK_FIXED_SAMPLE_MODE 0\n#define VESK_FIXED_HAS_MASK 0\n"},
    {RendererProgram::TilePlainMasked,
     "tile.vert",
     "tile.frag",
     false,
     {"uMVP", "uUVClip", "uTexture", "uMask", "uOpacity"},
     "#define VESK_FIXED_SAMPLE_MODE 0\n#define VESK_FIXED_HAS_MASK 1\n"},
    {RendererProgram::TileBilinear,
     "tile.vert",
     "tile.frag",
     false,
     {"uMVP", "uUVClip", "uTexture", "uMask", "uOpacity"},
     "#define VESK_FIXED_SAMPLE_MODE 1\n#define VESK_FIXED_HAS_MASK 0\n"},
    {RendererProgram::TileBilinearMasked,
     "tile.vert",
     "tile.frag",
     false,
     {"uMVP", "uUVClip", "uTexture", "uMask", "uOpacity"},
     "#define VESK_FIXED_SAMPLE_MODE 1\n#define VESK_FIXED_HAS_MASK 1\n"},
    {RendererProgram::TilePremultiplied,
     "tile.vert",
     "tile.frag",
     false,
     {"uMVP", "uUVClip", "uTexture", "uMask", "uOpacity"},
     "#define VESK_FIXED_SAMPLE_MODE 2\n#define VESK_FIXED_HAS_MASK 0\n"},
    {RendererProgram::TilePremultipliedMasked,
     "tile.vert",
     "tile.frag",
     false,
     {"uMVP", "uUVClip", "uTexture", "uMask", "uOpacity"},
     "#define VESK_FIXED_SAMPLE_MODE 2\n#define VESK_FIXED_HAS_MASK 1\n"},
    {RendererProgram::PaperRectangle,
     "paper.vert",
     "paper.frag",
     false,
     {"uMVP", "uFillColour"},
     "#define VESK_RECTANGLE_ONLY\n"},
    {RendererProgram::QuickMask,
     "tile.vert",
     "quick_mask.frag",
     true,
     {"uMVP",        "uMode",         "uTexture",      "uViewport",       "uCanvasSize",
      "uCircleClip", "uCircleCentre", "uCircleRadius", "uEllipseRadiusY", "uRuby",
      "uLut",        "uLutOn",        "uSelMask",      "uSelMaskOn",      "uPreviewFromSel",
      "uSrcOpacity", "uSrcPremul",    "uDstCov",       "uBlendMode",      "uViewportOrigin"}},
    {RendererProgram::Workspace,
     "fullscreen.vert",
     "workspace.frag",
     false,
     {"uResolution", "uMode", "uPlain", "uBgTex", "uBgTexSize", "uInnerShadow"}},
    {RendererProgram::Shadow,
     "canvas_quad.vert",
     "shadow.frag",
     false,
     {"uMVP", "uQuadOrigin", "uQuadSize", "uCanvasSize", "uShape", "uLightDir", "uSize", "uStrength"}},
    {RendererProgram::Outline,
     "canvas_quad.vert",
     "outline.frag",
     false,
     {"uMVP", "uQuadOrigin", "uQuadSize", "uCanvasSize", "uShape", "uWidth", "uColour"}},
    {RendererProgram::Ring,
     "fullscreen.vert",
     "ring.frag",
     false,
     {"uCentre", "uInnerRadius", "uOuterRadius", "uResolution", "uOpacity"}},
    {RendererProgram::Present,
     "fullscreen.vert",
     "present.frag",
     false,
     {"uTexture", "uGreyscale", "uProofMode"}},
    {RendererProgram::StrokeComposite,
     "fullscreen.vert",
     "stroke_composite.frag",
     true,
     {"uTexture",      "uDst",        "uTexel",         "uTapPx",      "uTapZoom",    "uFill",
      "uWet",          "uSTexOn",     "uStrokePattern", "uSTexC00",    "uSTexCdx",    "uSTexCdy",
      "uSTexTile",     "uSTexPhase",  "uSTexOffset",    "uSTexRotCos", "uSTexRotSin", "uSTexBright",
      "uSTexContrast", "uSTexInvert", "uSTexIsColour",  "uSTexMode",   "uSTexDepth",  "uDualCov",
      "uDualOn",       "uDualModeM",  "uStrokeOpacity", "uMode",       "uOneCoatBand"}},
    {RendererProgram::DualTip,
     "dual_tip.vert",
     "dual_tip.frag",
     false,
     {"uMVP", "uRadius", "uStampTexture", "uTipType", "uStampMipLevels", "uHardness"}},
    {RendererProgram::FloatQuad,
     "float_quad.vert",
     "float_quad.frag",
     false,
     {"uMVP", "uTex", "uCanvasToUV", "uOpacity"}},
    {RendererProgram::FloatMesh, "float_mesh.vert", "float_mesh.frag", false, {"uMVP", "uTex", "uOpacity"}},
};

// A linear search that returns a reference into the static table, so the result may be kept. An id
// without a row gets the first one, so Tile has to stay at the top, and ids built by other means
// must not be looked up here in the hope of an error.
const DrawProgramSpec& specOf(RendererProgram id) {
    for (const auto& spec : kDrawPrograms) {
        if (spec.id == id)
            return spec;
    }
    return kDrawPrograms[0];
}

// Kept apart from the table because this is a compute program with no vertex and fragment pair;
// cacheUniforms picks this list by id.
const std::initializer_list<const char*> kProxyUniforms = {"uFactor", "uDstOffset", "uBlockSize",
                                                           "uSrcOrigin", "uCanvasMax"};

// The adjustment programs in build order, which is the order of RendererProgram too.
const char* const kAdjustmentFiles[] = {
    "adjust_lut.comp",
    "adjust_hsl.comp",
    "adjust_vibrance.comp",
    "adjust_invert.comp",
    "adjust_threshold.comp",
    "adjust_colour_balance.comp",
    "adjust_selective_colour.comp",
    "adjust_selective_colour_plus.comp",
    "adjust_colour_lookup.comp",
    "adjust_gradient_map.comp",
};
// buildAdjustmentProgram indexes the array by distance from the first adjustment id, so a missing
// entry would mean a read past its end. Only the count is checked here: two swapped names would
// still compile and give each id the other's shader.
static_assert(std::size(kAdjustmentFiles) == size_t(kAdjustmentProgramCount));

// Reads a shader's or a program's log, as the two need different GL calls. GL writes at most limit
// bytes including the closing zero and reports the length without it, so a limit of 512 keeps up
// to 511 characters.
QByteArray infoLog(QOpenGLFunctions_4_5_Core* gl, GLuint object, bool program, int limit) {
    QByteArray log(limit, '\0');
    GLsizei length = 0;
    if (program)
        gl->glGetProgramInfoLog(object, limit, &length, log.data());
    else
        gl->glGetShaderInfoLog(object, limit, &length, log.data());
    // length stays 0 if GL reports nothing, which leaves an empty log rather than a run of zero
    // bytes.
    log.truncate(std::max(0, length));
    return log;
}

} // namespace

// Returns the shader even when it didn't compile. The caller still attaches it, the link then
// fails too, and linkDrawProgram deletes it, so there is one clean-up path for both outcomes.
GLuint CanvasRenderer::compileStage(GLenum type, const QByteArray& source, const char* failure,
                                    int logLimit) {
    const GLuint shader = glCreateShader(type);
    const char* text = source.constData();
    const GLint length = GLint(source.size());
    // The length is passed explicitly, so GL doesn't look for a closing zero. GL copies the text
    // during the call, so source need not outlive it.
    glShaderSource(shader, 1, &text, &length);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok)
        qWarning().noquote() << failure << infoLog(this, shader, false, logLimit);
    return shader;
}

// Takes over both shaders: they are deleted here whatever the link gives, and the caller must not
// use them again. The caller owns the returned program.
GLuint CanvasRenderer::linkDrawProgram(GLuint vertex, GLuint fragment, const char* failure,
                                       const QByteArray& cacheKey) {
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    if (!binaryCache_.link(*this, program, cacheKey))
        qWarning().noquote() << failure << infoLog(this, program, true, 512);
    // Deleting a shader that is still attached only marks it for deletion. Detached first, it is
    // freed at once instead of living as long as the program.
    glDetachShader(program, vertex);
    glDetachShader(program, fragment);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    // A program that failed to link stays: drawing with it draws nothing.
    return program;
}

// The files come in as arguments, but the defines are read from the id's table row. Every change
// to the fragment text is made before the cache key is taken, so the key describes exactly what
// would be compiled.
GLuint CanvasRenderer::buildDrawProgram(RendererProgram id, const char* vertexFile, const char* fragmentFile,
                                        bool blend, const char* prefix) {
    QByteArray fragmentSource = sources_.source(QString::fromLatin1(fragmentFile));
    if (const char* defines = specOf(id).defines) {
        // GLSL wants #version ahead of any other code, so defines can't go at the very start. For
        // a first line "#version 450" the break is at index 12 and the text goes in at 13. With no
        // line break indexOf gives -1, the sum is 0 and nothing is inserted.
        const qsizetype afterVersion = fragmentSource.indexOf('\n') + 1;
        if (afterVersion > 0)
            fragmentSource.insert(afterVersion, defines);
    }
    if (blend)
        fragmentSource = ShaderSources::insertAfterLocalSize(fragmentSource, sources_.blendBlock());
    // The stroke merge bites texture and second-tip values into coverage as the dab pass does.
    if (id == RendererProgram::StrokeComposite)
        fragmentSource = ShaderSources::insertAfterLocalSize(fragmentSource, sources_.linearHeightBlock());
    const QByteArray vertexSource = sources_.source(QString::fromLatin1(vertexFile));
    // Both stages take part in the key. Rows that share their files but differ in defines
    // therefore get separate cache entries.
    const QByteArray key =
        binaryCache_.keyOf({{GL_VERTEX_SHADER, vertexSource}, {GL_FRAGMENT_SHADER, fragmentSource}});
    // Zero means no usable binary was found, and the sources are compiled instead.
    GLuint program = binaryCache_.load(*this, key);
    if (!program) {
        // The prefix carries its own trailing space: "float quad " gives "float quad shader
        // compilation failed:", and an empty prefix starts the message at "shader".
        const QByteArray compileFailure = QByteArray(prefix) + "shader compilation failed:";
        const QByteArray linkFailure = QByteArray(prefix) + "shader link failed:";
        const GLuint vertex = compileStage(GL_VERTEX_SHADER, vertexSource, compileFailure, 512);
        const GLuint fragment = compileStage(GL_FRAGMENT_SHADER, fragmentSource, compileFailure, 512);
        program = linkDrawProgram(vertex, fragment, linkFailure, key);
    }
    // Stored before the next call, because cacheUniforms reads the program back from this slot.
    programs_[size_t(id)] = program;
    cacheUniforms(id);
    return programs_[size_t(id)];
}

// Looks up every listed name once after a build. The old entries go first, since locations belong
// to one linked program and could be wrong for its successor. With no program the cache stays
// empty and uniformLocation answers -1 throughout.
void CanvasRenderer::cacheUniforms(RendererProgram id) {
    auto& cache = uniforms_[size_t(id)];
    cache.clear();
    const GLuint program = programs_[size_t(id)];
    if (!program)
        return;
    // The downsampler has no table row, so specOf would hand back the Tile names for it.
    const auto& names = id == RendererProgram::ProxyDownsample ? kProxyUniforms : specOf(id).uniforms;
    for (const char* name : names)
        cache[name] = glGetUniformLocation(program, name);
    // The general tile program's locations are copied into plain fields, to be read without a
    // lookup by name. All seven names are in the Tile row. One added here but not there would be
    // created by the subscript with the value 0, which can be a real location, rather than -1.
    if (id == RendererProgram::Tile) {
        tileLoc_.mvp = cache["uMVP"];
        tileLoc_.uvClip = cache["uUVClip"];
        tileLoc_.texture = cache["uTexture"];
        tileLoc_.mask = cache["uMask"];
        tileLoc_.hasMask = cache["uHasMask"];
        tileLoc_.opacity = cache["uOpacity"];
        tileLoc_.sampleMode = cache["uSampleMode"];
    }
}

// Only reads the cache and never builds, so ensureProgram has to come first. GL silently ignores a
// set on location -1, so a misspelt or unlisted name shows up as a uniform that keeps its old
// value, not as an error.
GLint CanvasRenderer::uniformLocation(RendererProgram p, const char* name) const {
    const auto& cache = uniforms_[size_t(p)];
    auto it = cache.find(name);
    return it == cache.end() ? -1 : it->second;
}

GLuint CanvasRenderer::ensureProgram(RendererProgram id) {
    const size_t i = size_t(id);
    // One attempt per id: a failed build is remembered as well, so a broken shader isn't compiled
    // again on every frame. A call before initialisation marks nothing, which leaves the attempt
    // for later.
    if (programTried_[i] || !initialised_)
        return programs_[i];
    // The ids named here need more than a table row: vertex arrays for the floats, a paired build
    // for the brushes, or compute sources.
    switch (id) {
    case RendererProgram::FloatQuad:
        ensureFloatQuadProgram();
        break;
    case RendererProgram::FloatMesh:
        ensureFloatMeshProgram();
        break;
    case RendererProgram::Brush:
    case RendererProgram::BatchedBrush:
        buildBrushPrograms();
        break;
    case RendererProgram::Composite:
        buildCompositeProgram();
        break;
    case RendererProgram::ProxyDownsample:
        buildProxyDownsampleProgram();
        break;
    default:
        // Relies on the enum's order: any id from AdjustLookupTable on that has no case above
        // counts as an adjustment. A draw program added behind them would be used as an index into
        // kAdjustmentFiles.
        if (int(id) >= int(RendererProgram::AdjustLookupTable)) {
            buildAdjustmentProgram(id);
        } else {
            const auto& spec = specOf(id);
            buildDrawProgram(spec.id, spec.vertex, spec.fragment, spec.blendLibrary, "");
        }
        break;
    }
    programTried_[i] = true;
    return programs_[i];
}

// Answers from the stored flag once the brush build was tried. Before that the question itself
// triggers the build, so the first call can be slow and may switch contexts for a while.
bool CanvasRenderer::gpuBrushAvailable() {
    if (!initialised_)
        return false;
    if (programTried_[size_t(RendererProgram::Brush)])
        return gpuBrushAvailable_;
    // Asked at a stroke's start or from outside a paint, where the pane's context is
    // seldom current: the build makes it current and puts back whatever was.
    QOpenGLContext* const previous = QOpenGLContext::currentContext();
    // The right context is already current, as during a paint, so nothing has to be switched or
    // restored.
    if (previous && previous == context_) {
        ensureProgram(RendererProgram::Brush);
        return gpuBrushAvailable_;
    }
    // This return and the next leave programTried_ unset, so a call made once the context and
    // surface are there can still build.
    if (!context_ || !surface_)
        return false;
    // Taken before the switch, because putting the earlier context back needs its surface too.
    QSurface* const previousSurface = previous ? previous->surface() : nullptr;
    if (!context_->makeCurrent(surface_))
        return false; // asked again next time
    ensureProgram(RendererProgram::Brush);
    // If nothing was current before, nothing is left current afterwards.
    if (previous)
        previous->makeCurrent(previousSurface);
    else
        context_->doneCurrent();
    return gpuBrushAvailable_;
}

// The floating-content programs are built on first use, each with its own vertex array.
bool CanvasRenderer::ensureFloatProgram(RendererProgram id, const char* label, GLuint& vao, GLuint& vbo,
                                        const std::function<void()>& describeVertices) {
    // The tried flag also guards the vertex array and buffer below: a second pass would overwrite
    // their names and leak the first pair.
    if (programTried_[size_t(id)])
        return programs_[size_t(id)] != 0;
    if (!initialised_)
        return false;
    programTried_[size_t(id)] = true;
    const auto& spec = specOf(id);
    buildDrawProgram(spec.id, spec.vertex, spec.fragment, false, label);
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    // Both must be bound before describeVertices runs. glVertexAttribPointer records the buffer
    // bound at that moment in the vertex array bound at that moment.
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    describeVertices();
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return programs_[size_t(id)] != 0;
}

bool CanvasRenderer::ensureFloatQuadProgram() {
    return ensureFloatProgram(RendererProgram::FloatQuad, "float quad ", floatQuadVao_, floatQuadVbo_,
                              [this] {
                                  // Room for four corners of two floats: 4 x 2 x 4 = 32 bytes,
                                  // with 8 bytes from one corner to the next. No data is given
                                  // yet, so the drawing code fills the buffer before use.
                                  glBufferData(GL_ARRAY_BUFFER, 32, nullptr, GL_DYNAMIC_DRAW);
                                  glEnableVertexAttribArray(0);
                                  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
                              });
}

bool CanvasRenderer::ensureFloatMeshProgram() {
    return ensureFloatProgram(
        RendererProgram::FloatMesh, "float mesh ", floatMeshVao_, floatMeshVbo_, [this] {
            // Each vertex is 16 bytes, two floats for attribute 0 and then two for attribute 1.
            // Vertex 3 starts at byte 48 and its second pair at 56. The buffer gets no storage
            // here, because unlike the quad's no size is set; the drawing code must allocate it.
            glEnableVertexAttribArray(0);
            glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, nullptr);
            glEnableVertexAttribArray(1);
            glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<const void*>(8));
        });
}

// Unlike the draw path, every failure gives 0 and leaves no GL object behind, so callers can use
// the result as a yes or no. On success the caller owns the program.
GLuint CanvasRenderer::buildComputeProgram(const QByteArray& source, const QByteArray& compileFailure,
                                           const QByteArray& linkFailure, const char* afterCompileFailure) {
    // An empty source gives 0 without a message, before any GL call.
    if (source.isEmpty())
        return 0;
    const QByteArray key = binaryCache_.keyOf({{GL_COMPUTE_SHADER, source}});
    if (const GLuint cached = binaryCache_.load(*this, key))
        return cached;
    const GLuint shader = glCreateShader(GL_COMPUTE_SHADER);
    const char* text = source.constData();
    const GLint length = GLint(source.size());
    glShaderSource(shader, 1, &text, &length);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        qWarning().noquote() << compileFailure << infoLog(this, shader, false, 512);
        // The extra line tells what the user loses. It follows a compile failure only, not a
        // failed link.
        if (afterCompileFailure)
            qWarning().noquote() << afterCompileFailure;
        glDeleteShader(shader);
        return 0;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, shader);
    const bool linked = binaryCache_.link(*this, program, key);
    // Still attached, so it is only marked here and goes when the program is deleted.
    glDeleteShader(shader);
    if (!linked) {
        // The log belongs to the program, so it is read before the deletion.
        qWarning().noquote() << linkFailure << infoLog(this, program, true, 512);
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

void CanvasRenderer::buildBrushPrograms() {
    // The two are one build: the batched program only where the per-dab one compiled.
    programTried_[size_t(RendererProgram::Brush)] = true;
    // ensureProgram marks only the id it was asked for. Without both marks here, asking for the
    // other one later would build the pair a second time.
    programTried_[size_t(RendererProgram::BatchedBrush)] = true;
    // GL may give a new program the number of a deleted one, and setBrushUniformProgram compares
    // numbers only. Clearing both here keeps old locations from passing as current.
    brushUniforms_.clear();
    brushUniformProgram_ = 0;
    GLuint& perDab = programs_[size_t(RendererProgram::Brush)];
    GLuint& batched = programs_[size_t(RendererProgram::BatchedBrush)];
    perDab = buildComputeProgram(sources_.brushSource(false), "Brush compute shader compilation failed:",
                                 "Brush compute shader link failed:", nullptr);
    if (!perDab) {
        gpuBrushAvailable_ = false;
        qWarning().noquote() << "GPU brush acceleration unavailable - falling back to CPU";
        return;
    }
    // A failure here isn't fatal: the slot holds 0, the GPU brush still counts as available, and
    // dabs go one at a time.
    batched =
        buildComputeProgram(sources_.brushSource(true), "Batched brush compute shader compilation failed:",
                            "Batched brush compute shader link failed:", nullptr);
    const char* batching = batched ? "(with dab batching)" : "(per-dab only)";
    gpuBrushAvailable_ = true;
    qDebug().noquote() << "GPU brush compute shader ready" << batching;
}

// Returns a program cut down to the given features, or the full one if all are wanted or the
// variant didn't build. The result is 0 when the full program is missing, so asking for batching
// where only the per-dab program exists gives 0.
GLuint CanvasRenderer::brushVariant(uint32_t features, bool batched) {
    const GLuint full = ensureProgram(batched ? RendererProgram::BatchedBrush : RendererProgram::Brush);
    if (features == kBrushFeaturesAll || !full)
        return full;
    // Bit 0 tells batched from per-dab and the features sit above it: features 5 give key 11
    // batched and 10 per-dab. The shift drops the top bit, so features must fit in 31 bits.
    const uint32_t key = features << 1 | (batched ? 1u : 0u);
    auto it = brushVariants_.find(key);
    if (it == brushVariants_.end()) {
        const GLuint program = buildComputeProgram(
            sources_.brushSource(batched, features),
            "Brush compute variant compilation failed:", "Brush compute variant link failed:", nullptr);
        // A failed variant is stored as 0, so it isn't compiled again on each request.
        it = brushVariants_.emplace(key, program).first;
    }
    return it->second ? it->second : full;
}

void CanvasRenderer::buildCompositeProgram() {
    const QByteArray source = ShaderSources::insertAfterLocalSize(
        sources_.source(QStringLiteral("composite.comp")), sources_.blendBlock());
    GLuint& program = programs_[size_t(RendererProgram::Composite)];
    program = buildComputeProgram(
        source, "Layer composite compute shader compilation failed:", "Layer composite shader link failed:",
        "Blend modes other than Normal will fall back to Normal");
    if (program)
        qDebug("Layer composite compute shader ready (%d blend modes)", kBlendModeCount);
}

// The same pattern as brushVariant: the general program must exist first, and it steps in for a
// variant that failed or when fixed programs are switched off.
GLuint CanvasRenderer::compositeVariant(BlendMode mode, bool hueBlend, bool blendIf, bool mask, bool clip) {
    const GLuint general = ensureProgram(RendererProgram::Composite);
    if (!general || !fixedCompositePrograms_)
        return general;
    // The mode takes the low eight bits and the four switches bits 8 to 11. Mode 3 with mask and
    // clip gives 3 + 1024 + 2048 = 3075. A mode of 256 or more would run into the hue switch and
    // share another variant's key.
    const uint32_t key = uint32_t(mode) | (hueBlend ? 1u : 0u) << 8 | (blendIf ? 1u : 0u) << 9 |
                         (mask ? 1u : 0u) << 10 | (clip ? 1u : 0u) << 11;
    auto it = compositeVariants_.find(key);
    if (it == compositeVariants_.end()) {
        QByteArray source = sources_.source(QStringLiteral("composite.comp"));
        // Directly behind the first line, the defines are in force for all the text that follows,
        // including the blend block added afterwards.
        const qsizetype afterVersion = source.indexOf('\n') + 1;
        if (afterVersion > 0)
            source.insert(afterVersion, QByteArray("#define VESK_FIXED_BLEND_MODE ") +
                                            QByteArray::number(int(mode)) +
                                            "\n#define VESK_FIXED_HUE_BLEND " + (hueBlend ? "1" : "0") +
                                            "\n#define VESK_FIXED_BLEND_IF " + (blendIf ? "1" : "0") +
                                            "\n#define VESK_FIXED_MASK " + (mask ? "1" : "0") +
                                            "\n#define VESK_FIXED_CLIP " + (clip ? "1" : "0") + "\n");
        source = ShaderSources::insertAfterLocalSize(source, sources_.blendBlock());
        const GLuint program = buildComputeProgram(source, "Layer composite variant compilation failed:",
                                                   "Layer composite variant link failed:", nullptr);
        it = compositeVariants_.emplace(key, program).first;
    }
    return it->second ? it->second : general;
}

void CanvasRenderer::buildProxyDownsampleProgram() {
    programs_[size_t(RendererProgram::ProxyDownsample)] = buildComputeProgram(
        sources_.source(QStringLiteral("proxy_downsample.comp")),
        "proxy downsample shader compilation failed:", "proxy downsample shader link failed:",
        "proxy blocks will fall back to genmipmap + copy");
    // downsampleBlockOnGpu and warmProxyDownsample set their uniforms through uniformLocation,
    // which would answer -1 for each without this.
    cacheUniforms(RendererProgram::ProxyDownsample);
}

void CanvasRenderer::buildAdjustmentProgram(RendererProgram id) {
    // Each program brings its adjusted(); the frame, HSV, Lab and the dither come from the
    // libraries.
    const QByteArray libraries =
        sources_.blendBlock() + "\n" + sources_.source(QStringLiteral("adjust_library.glsl"));
    // The first adjustment id gives 0 and so adjust_lut.comp, the third gives 2 and
    // adjust_vibrance.comp. An id below the first would wrap round to a huge index; ensureProgram
    // sends none.
    const size_t index = size_t(id) - size_t(RendererProgram::AdjustLookupTable);
    programs_[size_t(id)] = compileAdjustmentProgram(ShaderSources::insertAfterLocalSize(
        sources_.source(QString::fromLatin1(kAdjustmentFiles[index])), libraries));
}

// Differs from buildComputeProgram in keeping a longer log and in returning the program without
// looking at the link result. Zero here means an empty source or a failed compile.
GLuint CanvasRenderer::compileAdjustmentProgram(const QByteArray& source) {
    if (source.isEmpty())
        return 0;
    const QByteArray key = binaryCache_.keyOf({{GL_COMPUTE_SHADER, source}});
    if (const GLuint cached = binaryCache_.load(*this, key))
        return cached;
    const GLuint shader = glCreateShader(GL_COMPUTE_SHADER);
    const char* text = source.constData();
    const GLint length = GLint(source.size());
    glShaderSource(shader, 1, &text, &length);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        const QByteArray log = infoLog(this, shader, false, 2048);
        // The precision argument limits the print to the log's own length.
        qWarning("adjustment shader compile failed:\n%.*s", int(log.size()), log.constData());
        glDeleteShader(shader);
        return 0;
    }
    // Kept whatever its link status, as a compute stage that compiled links on every driver
    // seen; only a linked one is stored.
    const GLuint program = glCreateProgram();
    glAttachShader(program, shader);
    binaryCache_.link(*this, program, key);
    glDeleteShader(shader);
    return program;
}

// Works through a reference, so the slot itself becomes 0. The tried flag is left alone:
// ensureProgram goes on returning 0 for this id until that flag is cleared. Brush and composite
// variants live in their own maps and aren't touched.
void CanvasRenderer::deleteProgram(RendererProgram id) {
    GLuint& program = programs_[size_t(id)];
    if (program)
        glDeleteProgram(program);
    program = 0;
    uniforms_[size_t(id)].clear();
}

// Locations are looked up on first use, not from a list. A -1 is stored too, so a name the
// compiler dropped from a variant costs one GL query, not one per dab.
GLint CanvasRenderer::brushUniform(const char* name) {
    auto it = brushUniforms_.find(name);
    if (it != brushUniforms_.end())
        return it->second;
    const GLint location = brushUniformProgram_ ? glGetUniformLocation(brushUniformProgram_, name) : -1;
    brushUniforms_.emplace(name, location);
    return location;
}

// Call this before brushUniform whenever another brush program comes into use, since the same name
// can have another location in each variant. Setting the same program again keeps the cache;
// switching back and forth empties it each time.
void CanvasRenderer::setBrushUniformProgram(GLuint program) {
    if (program == brushUniformProgram_)
        return;
    brushUniforms_.clear();
    brushUniformProgram_ = program;
}

} // namespace vesk
