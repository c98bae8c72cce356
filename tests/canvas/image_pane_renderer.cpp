/*
 * Draws one stored picture per document as a textured quad and logs the calls it gets as text
 * lines. A test puts the picture into the image map under the document's address; render looks it
 * up there, uploads it and draws it through the view matrix. initialise has to run before render,
 * and releaseGlResources undoes it. The trace, the image map and the live count are static, so
 * they outlive a single renderer and keep their content until a caller clears them.
 */
#include "image_pane_renderer.h"

#include <QOpenGLContext>

namespace vesk::test {

namespace {

// The quad corner doubles as the texture coordinate. With uSize at 200 x 150 the corner (1, 1)
// becomes document point (200, 150) before the matrix is applied.
const char* kVertex = R"(#version 450 core
layout(location = 0) in vec2 aPos;
uniform mat4 uMVP;
uniform vec2 uSize;
out vec2 vUV;
void main() {
    vUV = aPos;
    gl_Position = uMVP * vec4(aPos * uSize, 0.0, 1.0);
}
)";

const char* kFragment = R"(#version 450 core
in vec2 vUV;
uniform sampler2D uTex;
out vec4 fragColour;
void main() { fragColour = texture(uTex, vUV); }
)";

} // namespace

int ImagePaneRenderer::liveCount = 0;

QStringList& ImagePaneRenderer::trace() {
    static QStringList t;
    return t;
}

std::map<const CanvasDocument*, QImage>& ImagePaneRenderer::images() {
    static std::map<const CanvasDocument*, QImage> m;
    return m;
}

ImagePaneRenderer::ImagePaneRenderer() {
    ++liveCount;
    trace() << QStringLiteral("construct");
}

ImagePaneRenderer::~ImagePaneRenderer() {
    --liveCount;
    // The widget releases the GL side first; a renderer still holding GL here would leak.
    trace() << QStringLiteral("destroy initialised=%1").arg(initialised_);
}

// Needs a current context, since the function table is resolved from it.
void ImagePaneRenderer::initialise() {
    initializeOpenGLFunctions();
    auto compile = [this](GLenum type, const char* src) {
        const GLuint s = glCreateShader(type);
        glShaderSource(s, 1, &src, nullptr);
        glCompileShader(s);
        return s;
    };
    const GLuint vs = compile(GL_VERTEX_SHADER, kVertex);
    const GLuint fs = compile(GL_FRAGMENT_SHADER, kFragment);
    program_ = glCreateProgram();
    glAttachShader(program_, vs);
    glAttachShader(program_, fs);
    glLinkProgram(program_);
    // GL keeps an attached shader until its program goes, so deleting both here leaves
    // releaseGlResources only the program to free.
    glDeleteShader(vs);
    glDeleteShader(fs);
    mvpLoc_ = glGetUniformLocation(program_, "uMVP");
    sizeLoc_ = glGetUniformLocation(program_, "uSize");
    // The corners are in strip order, so four vertices give two triangles that share a diagonal.
    const float quad[] = {0, 0, 1, 0, 0, 1, 1, 1};
    glCreateVertexArrays(1, &vao_);
    glCreateBuffers(1, &vbo_);
    glNamedBufferData(vbo_, sizeof(quad), quad, GL_STATIC_DRAW);
    glVertexArrayVertexBuffer(vao_, 0, vbo_, 0, 2 * sizeof(float));
    glEnableVertexArrayAttrib(vao_, 0);
    glVertexArrayAttribFormat(vao_, 0, 2, GL_FLOAT, GL_FALSE, 0);
    glVertexArrayAttribBinding(vao_, 0, 0);
    initialised_ = true;
    trace() << QStringLiteral("initialise");
}

void ImagePaneRenderer::releaseGlResources() {
    const bool current = QOpenGLContext::currentContext() != nullptr;
    // Logged ahead of the early return, so a release without GL objects leaves a line too, along
    // with whether a context was current for the deletes.
    trace() << QStringLiteral("release initialised=%1 current=%2").arg(initialised_).arg(current);
    if (!initialised_)
        return;
    glDeleteProgram(program_);
    glDeleteBuffers(1, &vbo_);
    glDeleteVertexArrays(1, &vao_);
    if (texture_)
        glDeleteTextures(1, &texture_);
    // The zeroed texture name keeps a later render from deleting a name that is already gone, and
    // the cleared flag turns a second release into a mere trace line.
    program_ = vao_ = vbo_ = texture_ = 0;
    initialised_ = false;
}

void ImagePaneRenderer::setFrameSettings(const FrameSettings& settings) {
    lastSettings = settings;
    trace() << QStringLiteral("settings shadow=%1 border=%2")
                   .arg(settings.shadowEnabled)
                   .arg(settings.borderEnabled);
}

void ImagePaneRenderer::setPaneViewport(int originX, int originY, bool scissorOn, const QRect&) {
    // The origin is kept for the next render, which adds the size. The scissor rectangle is
    // dropped; only its flag reaches the trace.
    originX_ = originX;
    originY_ = originY;
    trace() << QStringLiteral("viewport scissor=%1").arg(scissorOn);
}

void ImagePaneRenderer::render(const CanvasDocument& document, const QMatrix4x4& viewProjection,
                               int viewportWidth, int viewportHeight, const Rect& visibleRect, CanvasShape,
                               const Colour&, unsigned targetFramebuffer) {
    trace() << QStringLiteral("render %1,%2 %3x%4")
                   .arg(visibleRect.x)
                   .arg(visibleRect.y)
                   .arg(visibleRect.width)
                   .arg(visibleRect.height);
    lastVisible = visibleRect;
    glBindFramebuffer(GL_FRAMEBUFFER, targetFramebuffer);
    glViewport(originX_, originY_, viewportWidth, viewportHeight);
    glDisable(GL_BLEND);
    glClearColor(lastSettings.workspaceColour[0], lastSettings.workspaceColour[1],
                 lastSettings.workspaceColour[2], 1.0f);
    // A repeat pass draws over what the target already holds, so it must not clear. glClear
    // ignores the viewport set above.
    if (!repeat_)
        glClear(GL_COLOR_BUFFER_BIT);
    const auto it = images().find(&document);
    // Leaving after the clear means a document without a picture shows the bare workspace colour.
    if (it == images().end() || visibleRect.isEmpty())
        return;
    const QImage img = it->second.convertToFormat(QImage::Format_RGBA8888);
    // glTextureStorage2D fixes a texture's size for good, so each draw makes a new one; that also
    // picks up a picture swapped in the map.
    if (texture_)
        glDeleteTextures(1, &texture_);
    glCreateTextures(GL_TEXTURE_2D, 1, &texture_);
    glTextureStorage2D(texture_, 1, GL_RGBA8, img.width(), img.height());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTextureSubImage2D(texture_, 0, 0, 0, img.width(), img.height(), GL_RGBA, GL_UNSIGNED_BYTE,
                        img.constBits());
    glTextureParameteri(texture_, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTextureParameteri(texture_, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTextureParameteri(texture_, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTextureParameteri(texture_, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glUseProgram(program_);
    glUniformMatrix4fv(mvpLoc_, 1, GL_FALSE, viewProjection.constData());
    // The quad takes the document's size, not the picture's, so a picture of another size is
    // stretched to fit.
    glUniform2f(sizeLoc_, float(document.width), float(document.height));
    glBindTextureUnit(0, texture_);
    glBindVertexArray(vao_);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindVertexArray(0);
    glUseProgram(0);
}

} // namespace vesk::test
