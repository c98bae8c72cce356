/*
 * Builds compute programs from GLSL text and holds the small OpenGL steps that go with running
 * them. A caller compiles once, binds its program and images, then calls dispatchGroups for each
 * pass. Program and texture names stay in the caller's arrays, which the delete functions zero.
 */
#include "render/filter_compute_program.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>

namespace vesk::filtercompute {

namespace {

constexpr GLsizei kLogLimit = 2048;

// The length is passed explicitly and the log goes through a format argument, so a percent sign in
// the driver's text is printed as it is.
void warnWithLog(const char* warning, const QByteArray& log) {
    qWarning("%s\n%.*s", warning, int(log.size()), log.constData());
}

} // namespace

GLuint compileProgram(QOpenGLFunctions_4_5_Core& gl, const QByteArray& source, const char* compileWarning,
                      const char* linkWarning) {
    const GLuint shader = gl.glCreateShader(GL_COMPUTE_SHADER);
    const char* text = source.constData();
    const GLint length = GLint(source.size());
    gl.glShaderSource(shader, 1, &text, &length);
    gl.glCompileShader(shader);
    GLint ok = 0;
    gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    // One buffer serves both failures, because a failed compile returns before the link is tried.
    QByteArray log(kLogLimit, '\0');
    GLsizei logLength = 0;
    if (!ok) {
        gl.glGetShaderInfoLog(shader, kLogLimit, &logLength, log.data());
        log.truncate(std::max<GLsizei>(0, logLength));
        warnWithLog(compileWarning, log);
        gl.glDeleteShader(shader);
        return 0;
    }
    const GLuint program = gl.glCreateProgram();
    gl.glAttachShader(program, shader);
    gl.glLinkProgram(program);
    // The program still has the shader attached, so this only marks it; OpenGL frees it together
    // with the program.
    gl.glDeleteShader(shader);
    gl.glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        gl.glGetProgramInfoLog(program, kLogLimit, &logLength, log.data());
        log.truncate(std::max<GLsizei>(0, logLength));
        warnWithLog(linkWarning, log);
        gl.glDeleteProgram(program);
        return 0;
    }
    return program;
}

// Iterates by reference so the caller's own array is zeroed, which makes a second call do nothing.
void deletePrograms(QOpenGLFunctions_4_5_Core& gl, std::span<GLuint> programs) {
    for (GLuint& program : programs) {
        if (program)
            gl.glDeleteProgram(program);
        program = 0;
    }
}

void deleteTextures(QOpenGLFunctions_4_5_Core& gl, std::span<GLuint> textures) {
    for (GLuint& texture : textures) {
        if (texture)
            gl.glDeleteTextures(1, &texture);
        texture = 0;
    }
}

void setNearestClampToEdge(QOpenGLFunctions_4_5_Core& gl) {
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// Rounds up so a partial group still covers the edge: 1000 x 33 gives 63 x 3 groups, whose last
// column reaches 8 pixels past the image.
void dispatchGroups(QOpenGLFunctions_4_5_Core& gl, int width, int height) {
    gl.glDispatchCompute(GLuint((width + 15) / 16), GLuint((height + 15) / 16), 1);
    gl.glMemoryBarrier(GL_SHADER_IMAGE_ACCESS_BARRIER_BIT);
}

int gaussianRadius(float sigma) {
    // A stored radius may reach 250; 3 sigma of that is the widest kernel asked for.
    constexpr float kWidest = 1024.0f;
    // Sigma is capped before the conversion to int, so a huge value cannot overflow it. Sigma 0.5
    // gives 2, and 1024 or more gives 3072.
    return std::max(1, int(std::ceil(3.0f * std::min(sigma, kWidest))));
}

} // namespace vesk::filtercompute
