/*
 * Draws a selection's animated outline by sampling its mask bytes as a texture over one
 * canvas-sized quad. initialise() has to succeed first; uploadMask() then makes and refreshes the
 * texture, and draw() does nothing until that texture exists, building the program when it first
 * gets that far. The GL names held in members double as state, zero meaning not made yet.
 * releaseGlResources() returns them to that start, after which initialise() may run again.
 */
#include "render/selection_renderer.h"

#include "document/selection/selection.h"

#include <QDebug>

#include <algorithm>

namespace vesk {

namespace {

// Fetches at most 511 characters, since GL also writes a terminator into the 512 bytes. length
// leaves that terminator out and stays 0 if GL writes nothing, so truncating to it drops the zero
// padding.
QByteArray shaderLog(QOpenGLFunctions_4_5_Core* gl, GLuint object, bool program) {
    QByteArray log(512, '\0');
    GLsizei length = 0;
    if (program)
        gl->glGetProgramInfoLog(object, GLsizei(log.size()), &length, log.data());
    else
        gl->glGetShaderInfoLog(object, GLsizei(log.size()), &length, log.data());
    log.truncate(std::max(0, int(length)));
    return log;
}

} // namespace

SelectionRenderer::SelectionRenderer() {
    clock_.start();
}

SelectionRenderer::~SelectionRenderer() = default;

// A failed function lookup leaves initialised_ false, so uploading and drawing stay no-ops and a
// later call tries again.
void SelectionRenderer::initialise() {
    if (initialised_ || !initializeOpenGLFunctions())
        return;
    initialised_ = true;
    programTried_ = false;
}

// programTried_ is set before any work, so a failed build returns 0 from then on instead of
// compiling and logging again at each draw. Another attempt, say after a shader override has
// changed, takes releaseGlResources() followed by initialise().
GLuint SelectionRenderer::ensureProgram() {
    if (!initialised_ || programTried_)
        return program_;
    programTried_ = true;
    const QByteArray vertexText = sources_.source(QStringLiteral("selection_ants.vert"));
    const QByteArray fragmentText = sources_.source(QStringLiteral("selection_ants.frag"));
    bool ok = true;
    auto compile = [&](GLenum type, const QByteArray& text) {
        const GLuint shader = glCreateShader(type);
        const char* data = text.constData();
        const GLint length = GLint(text.size());
        glShaderSource(shader, 1, &data, &length);
        glCompileShader(shader);
        GLint status = 0;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
        if (!status) {
            qWarning().noquote() << "Selection overlay shader compilation failed:"
                                 << shaderLog(this, shader, false);
            ok = false;
        }
        return shader;
    };
    // Both stages are compiled even when the first fails, so one attempt logs the errors of both.
    const GLuint vertex = compile(GL_VERTEX_SHADER, vertexText);
    const GLuint fragment = compile(GL_FRAGMENT_SHADER, fragmentText);
    GLuint program = 0;
    if (ok) {
        program = glCreateProgram();
        glAttachShader(program, vertex);
        glAttachShader(program, fragment);
        glLinkProgram(program);
        GLint status = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &status);
        if (!status) {
            qWarning().noquote() << "Selection overlay shader link failed:" << shaderLog(this, program, true);
            glDeleteProgram(program);
            program = 0;
        } else {
            // Once detached, the shaders are freed by the deletes below; left attached, they would
            // live as long as the program.
            glDetachShader(program, vertex);
            glDetachShader(program, fragment);
        }
    }
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    program_ = program;
    if (program_) {
        // A uniform absent from the linked program gets location -1, which the glUniform calls in
        // draw() ignore.
        locMvp_ = glGetUniformLocation(program_, "uMVP");
        locTime_ = glGetUniformLocation(program_, "uTime");
        locTexSize_ = glGetUniformLocation(program_, "uTexSize");
        locZoom_ = glGetUniformLocation(program_, "uZoom");
        locTex_ = glGetUniformLocation(program_, "uSelectionTex");
        locOffset_ = glGetUniformLocation(program_, "uMaskOffset");
    }
    return program_;
}

void SelectionRenderer::releaseGlResources() {
    if (!initialised_)
        return;
    if (program_)
        glDeleteProgram(program_);
    if (texture_)
        glDeleteTextures(1, &texture_);
    if (vbo_)
        glDeleteBuffers(1, &vbo_);
    if (vao_)
        glDeleteVertexArrays(1, &vao_);
    program_ = texture_ = vbo_ = vao_ = 0;
    textureWidth_ = textureHeight_ = 0;
    programTried_ = false;
    initialised_ = false;
}

void SelectionRenderer::uploadMask(const Selection& selection) {
    if (!initialised_ || !selection.hasBytes())
        return;
    const int w = selection.width();
    const int h = selection.height();
    if (selection.bytesMade() && selection.mask().size() != size_t(w) * size_t(h))
        return;
    if (!texture_)
        glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    // Mask rows follow each other without padding. With GL's default alignment of 4, a mask 5
    // bytes wide would be read as if each row took 8.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (!selection.bytesMade()) {
        // Every byte reads one value: a single texel, clamped at its edges, samples as that
        // value wherever the overlay looks, so no bytes are made for the upload. The next
        // upload of bytes is a whole one.
        const uint8_t value = selection.wholeValue();
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, 1, 1, 0, GL_RED, GL_UNSIGNED_BYTE, &value);
        textureWidth_ = textureHeight_ = 0;
        ++uploads_;
    } else if (textureWidth_ == w && textureHeight_ == h) {
        const std::vector<uint8_t>& bytes = selection.mask();
        const Rect r = selection.dirtyRect();
        // Clips the dirty rectangle to the mask, summing in 64 bits so that a huge rectangle
        // cannot overflow. With w = 100, x = -5 and width 20 give x0 = 0 and x1 = 15. An empty
        // result sends nothing and leaves uploads_ as it was.
        const int x0 = std::max(r.x, 0);
        const int x1 = int(std::min<int64_t>(int64_t(r.x) + r.width, w));
        const int y0 = std::max(r.y, 0);
        const int y1 = int(std::min<int64_t>(int64_t(r.y) + r.height, h));
        if (x0 < x1 && y0 < y1) {
            // The source pointer starts inside the full mask, so GL must step w bytes from row to
            // row, not x1 - x0.
            glPixelStorei(GL_UNPACK_ROW_LENGTH, w);
            glTexSubImage2D(GL_TEXTURE_2D, 0, x0, y0, x1 - x0, y1 - y0, GL_RED, GL_UNSIGNED_BYTE,
                            bytes.data() + size_t(y0) * size_t(w) + size_t(x0));
            glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
            ++uploads_;
        }
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, w, h, 0, GL_RED, GL_UNSIGNED_BYTE, selection.mask().data());
        textureWidth_ = w;
        textureHeight_ = h;
        ++uploads_;
    }
    // GL's default minifying filter reads mipmaps, and only level 0 is ever filled here.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glBindTexture(GL_TEXTURE_2D, 0);
}

void SelectionRenderer::draw(const Selection& selection, const QMatrix4x4& viewProjection, int canvasWidth,
                             int canvasHeight, float zoom, float dragOffsetX, float dragOffsetY) {
    if (!initialised_ || !texture_ || selection.isEmpty() || !ensureProgram())
        return;
    if (!vao_) {
        static const float kUnitQuad[8] = {0, 0, 1, 0, 0, 1, 1, 1};
        glGenVertexArrays(1, &vao_);
        glGenBuffers(1, &vbo_);
        // The vertex array remembers the buffer and layout set while it is bound, so later draws
        // bind only vao_.
        glBindVertexArray(vao_);
        glBindBuffer(GL_ARRAY_BUFFER, vbo_);
        glBufferData(GL_ARRAY_BUFFER, sizeof kUnitQuad, kUnitQuad, GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
        glBindVertexArray(0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    QMatrix4x4 mvp = viewProjection;
    // The scale applies to the vertex before viewProjection does, stretching the unit quad to
    // canvas pixels.
    mvp.scale(float(canvasWidth), float(canvasHeight));
    // Turns the drag from canvas pixels into texture units: 50 pixels on a canvas 200 wide give
    // 0.25. A canvas without extent gets 0 instead of a division by zero.
    const float offsetX = canvasWidth >= 1 ? dragOffsetX / float(canvasWidth) : 0.0f;
    const float offsetY = canvasHeight >= 1 ? dragOffsetY / float(canvasHeight) : 0.0f;
    lastOffset_ = QPointF(offsetX, offsetY);
    ++draws_;
    glUseProgram(program_);
    glUniformMatrix4fv(locMvp_, 1, GL_FALSE, mvp.constData());
    glUniform1f(locTime_, float(clock_.elapsed()) / 1000.0f);
    glUniform2f(locTexSize_, float(canvasWidth), float(canvasHeight));
    glUniform1f(locZoom_, zoom);
    glUniform2f(locOffset_, offsetX, offsetY);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glUniform1i(locTex_, 0);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBindVertexArray(vao_);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindVertexArray(0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_BLEND);
    glUseProgram(0);
}

} // namespace vesk
