/*
 * Checks that the machine can run a compute shader at all: a small program writes three times its
 * index into each element of a buffer, and the CPU maps that buffer to read the results back.
 */
#include <QOpenGLFunctions_4_5_Core>
#include <QTest>

#include "support/gl_test_context.h"

// The machine's OpenGL: a 4.5 core context with compute shaders, which the renderer needs.
class TestGlContext : public QObject {
    Q_OBJECT

private slots:
    void computeShaderRuns() {
        vesk::test::GlTestContext ctx;
        VESK_REQUIRE_GL45(ctx);
        QOpenGLFunctions_4_5_Core functions;
        QVERIFY(functions.initializeOpenGLFunctions());
        QOpenGLFunctions_4_5_Core* gl = &functions;

        const char* src = "#version 450\n"
                          "layout(local_size_x = 64) in;\n"
                          "layout(std430, binding = 0) buffer B { uint v[]; };\n"
                          "void main() { v[gl_GlobalInvocationID.x] = gl_GlobalInvocationID.x * 3u; }\n";
        // The compile and link states are read separately, since a shader that compiles can still
        // fail to link.
        const GLuint shader = gl->glCreateShader(GL_COMPUTE_SHADER);
        gl->glShaderSource(shader, 1, &src, nullptr);
        gl->glCompileShader(shader);
        GLint ok = 0;
        gl->glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        QVERIFY(ok);
        const GLuint program = gl->glCreateProgram();
        gl->glAttachShader(program, shader);
        gl->glLinkProgram(program);
        gl->glGetProgramiv(program, GL_LINK_STATUS, &ok);
        QVERIFY(ok);

        GLuint buffer = 0;
        gl->glCreateBuffers(1, &buffer);
        // Immutable storage can be mapped only for what its flags allow, so the read mapping below
        // needs GL_MAP_READ_BIT.
        gl->glNamedBufferStorage(buffer, 256 * sizeof(GLuint), nullptr, GL_MAP_READ_BIT);
        gl->glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, buffer);
        gl->glUseProgram(program);
        // Four groups of 64 invocations cover the 256 elements exactly, so the last one holds 255
        // * 3 = 765.
        gl->glDispatchCompute(4, 1, 1);
        // Without this barrier the mapping could see the buffer before the shader's writes arrive.
        gl->glMemoryBarrier(GL_BUFFER_UPDATE_BARRIER_BIT);
        const auto* data = static_cast<const GLuint*>(gl->glMapNamedBuffer(buffer, GL_READ_ONLY));
        QVERIFY(data);
        QCOMPARE(data[0], 0u);
        QCOMPARE(data[255], 765u);
        gl->glUnmapNamedBuffer(buffer);
        gl->glDeleteBuffers(1, &buffer);
        gl->glDeleteProgram(program);
        gl->glDeleteShader(shader);
    }
};

QTEST_MAIN(TestGlContext)
#include "test_gl_context.moc"
