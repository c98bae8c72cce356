// Linked programs kept on disk: a binary read back draws as the compiled program did, a file
// that is damaged or refused is dropped for a compile, and the renderer's frame is the same
// whether its programs came from GLSL or from the folder.
#include "render/program_binary_cache.h"

#include "document/tiles/tiled_canvas.h"
#include "render/canvas_renderer.h"
#include "render_test_support.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace vesk;
using vesk::test::GlTestContext;
using vesk::test::RenderTarget;

namespace {

const QByteArray kVertex = "#version 450 core\n"
                           "layout(location = 0) in vec2 aPos;\n"
                           "void main() { gl_Position = vec4(aPos, 0.0, 1.0); }\n";
const QByteArray kFragment = "#version 450 core\n"
                             "uniform vec4 uColour;\n"
                             "out vec4 fragColour;\n"
                             "void main() { fragColour = uColour.bgra; }\n";

constexpr qsizetype kHeaderBytes = 8 + 4 + 4 + 32;

QStringList binaries(const ProgramBinaryCache& cache) {
    return QDir(cache.folder()).entryList({QStringLiteral("*.bin")}, QDir::Files);
}

ino_t inodeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// Compiles and links the two stages as the renderer does when the cache has no binary.
GLuint compileAndStore(QOpenGLFunctions_4_5_Core& gl, const ProgramBinaryCache& cache, const QByteArray& key) {
    auto stage = [&](GLenum type, const QByteArray& source) {
        const GLuint shader = gl.glCreateShader(type);
        const char* text = source.constData();
        const GLint length = GLint(source.size());
        gl.glShaderSource(shader, 1, &text, &length);
        gl.glCompileShader(shader);
        return shader;
    };
    const GLuint vertex = stage(GL_VERTEX_SHADER, kVertex);
    const GLuint fragment = stage(GL_FRAGMENT_SHADER, kFragment);
    const GLuint program = gl.glCreateProgram();
    gl.glAttachShader(program, vertex);
    gl.glAttachShader(program, fragment);
    cache.link(gl, program, key);
    gl.glDeleteShader(vertex);
    gl.glDeleteShader(fragment);
    return program;
}

// The colour a program draws over the whole 8 x 8 target with uColour set to (r, g, b, a).
QRgb drawnColour(QOpenGLFunctions_4_5_Core& gl, GLuint program) {
    RenderTarget target(8, 8);
    target.bind();
    target.clear(0, 0, 0, 0);
    static const float kTriangle[6] = {-1, -1, 3, -1, -1, 3};
    GLuint vao = 0, vbo = 0;
    gl.glGenVertexArrays(1, &vao);
    gl.glGenBuffers(1, &vbo);
    gl.glBindVertexArray(vao);
    gl.glBindBuffer(GL_ARRAY_BUFFER, vbo);
    gl.glBufferData(GL_ARRAY_BUFFER, sizeof kTriangle, kTriangle, GL_STATIC_DRAW);
    gl.glEnableVertexAttribArray(0);
    gl.glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
    gl.glUseProgram(program);
    gl.glUniform4f(gl.glGetUniformLocation(program, "uColour"), 0.2f, 0.4f, 0.6f, 1.0f);
    gl.glDrawArrays(GL_TRIANGLES, 0, 3);
    gl.glUseProgram(0);
    gl.glBindVertexArray(0);
    gl.glDeleteBuffers(1, &vbo);
    gl.glDeleteVertexArrays(1, &vao);
    return target.read().pixel(4, 4);
}

bool linked(QOpenGLFunctions_4_5_Core& gl, GLuint program) {
    GLint ok = GL_FALSE;
    gl.glGetProgramiv(program, GL_LINK_STATUS, &ok);
    return ok == GL_TRUE;
}

// A frame of a two-layer canvas, the top one multiplied (the compute composite), with the
// workspace, its shadow and the paper.
QImage canvasFrame() {
    constexpr int kW = 100, kH = 80, kTile = 64;
    std::vector<std::unique_ptr<TiledCanvas>> pixels;
    RenderStack stack;
    stack.width = kW;
    stack.height = kH;
    stack.tileSize = kTile;
    for (int layer = 0; layer < 2; ++layer) {
        auto canvas = std::make_unique<TiledCanvas>(kW, kH, kTile, uint8_t(0));
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                canvas->tileAt(x / kTile, y / kTile)
                    ->setPixel(x % kTile, y % kTile,
                               layer == 0 ? 0xff3080e0u : 0xff000000u | uint32_t(x * 2) << 8 | uint32_t(y * 3));
        RenderLayer info;
        info.pixels = canvas.get();
        info.identity = canvas.get();
        info.blendMode = layer == 0 ? BlendMode::Normal : BlendMode::Multiply;
        stack.layers.push_back(info);
        pixels.push_back(std::move(canvas));
    }
    CanvasRenderer renderer;
    renderer.initialise();
    RenderTarget target(160, 120);
    target.bind();
    FrameView view = vesk::test::viewOf(160, 120, target.framebuffer(), Colour{1.0f, 1.0f, 1.0f, 1.0f});
    view.viewProjection.translate(30.0f, 20.0f);
    view.visibleRect = {0, 0, kW, kH};
    renderer.render(stack, view);
    const QImage image = target.read();
    if (renderer.lastFrameRoad() != FrameRoad::Composite)
        return {};
    return image;
}

// A cache open in a folder of its own, with the key of the test program.
struct OpenCache {
    GlTestContext ctx;
    QOpenGLFunctions_4_5_Core gl;
    QTemporaryDir dir;
    ProgramBinaryCache cache;
    QByteArray key;

    // With the context current.
    bool open() {
        gl.initializeOpenGLFunctions();
        cache.open(gl, dir.path());
        key = cache.keyOf({{GL_VERTEX_SHADER, kVertex}, {GL_FRAGMENT_SHADER, kFragment}});
        return cache.isOpen();
    }
};

} // namespace

class TestProgramBinaryCache : public QObject {
    Q_OBJECT

private slots:
    void storedBinaryDrawsAsTheCompiledProgram();
    void damagedFilesAreDropped_data();
    void damagedFilesAreDropped();
    void keysAndFolders();
    void closedCacheKeepsNothing();
    void rendererFrameIsTheSameFromTheFolder();
};

void TestProgramBinaryCache::storedBinaryDrawsAsTheCompiledProgram() {
    OpenCache c;
    VESK_RENDER_REQUIRE_GL(c.ctx);
    QVERIFY2(c.open(), "the driver offers no program binary format");
    QOpenGLFunctions_4_5_Core& gl = c.gl;
    const ProgramBinaryCache& cache = c.cache;
    const QByteArray& key = c.key;
    QCOMPARE(cache.load(gl, key), 0u); // nothing stored yet

    const GLuint compiled = compileAndStore(gl, cache, key);
    QVERIFY(linked(gl, compiled));
    QCOMPARE(binaries(cache).size(), 1);
    const GLuint loaded = cache.load(gl, key);
    QVERIFY(loaded != 0);
    QVERIFY(linked(gl, loaded));
    QCOMPARE(drawnColour(gl, loaded), drawnColour(gl, compiled));
    QCOMPARE(drawnColour(gl, loaded), qRgba(153, 102, 51, 255));
    QCOMPARE(gl.glGetError(), GLenum(GL_NO_ERROR));
    gl.glDeleteProgram(loaded);
    gl.glDeleteProgram(compiled);
}

void TestProgramBinaryCache::damagedFilesAreDropped_data() {
    QTest::addColumn<QString>("damage");
    QTest::newRow("empty file") << "empty";
    QTest::newRow("cut inside the header") << "header";
    QTest::newRow("cut inside the binary") << "cut";
    QTest::newRow("one binary byte changed") << "byte";
    QTest::newRow("another magic") << "magic";
    QTest::newRow("bytes after the binary") << "after";
    QTest::newRow("a binary the driver refuses, digest right") << "refused";
}

void TestProgramBinaryCache::damagedFilesAreDropped() {
    QFETCH(QString, damage);
    OpenCache c;
    VESK_RENDER_REQUIRE_GL(c.ctx);
    QVERIFY(c.open());
    QOpenGLFunctions_4_5_Core& gl = c.gl;
    const ProgramBinaryCache& cache = c.cache;
    const QByteArray& key = c.key;
    gl.glDeleteProgram(compileAndStore(gl, cache, key));
    const QString path = cache.folder() + QLatin1Char('/') + QString::fromLatin1(key) + QStringLiteral(".bin");
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    file.close();
    QVERIFY(bytes.size() > kHeaderBytes + 16);

    if (damage == "empty") {
        bytes.clear();
    } else if (damage == "header") {
        bytes.truncate(20);
    } else if (damage == "cut") {
        bytes.chop(9);
    } else if (damage == "byte") {
        bytes[kHeaderBytes + (bytes.size() - kHeaderBytes) / 2] ^= 0x10;
    } else if (damage == "magic") {
        bytes[7] = '9';
    } else if (damage == "after") {
        // The binary and its digest whole, with more in the file than the header counts.
        bytes.append("tail");
    } else if (damage == "refused") {
        // Whole by its own digest, but not a binary of this driver.
        for (qsizetype i = kHeaderBytes; i < bytes.size(); ++i)
            bytes[i] = char(i * 7);
        const QByteArray digest = QCryptographicHash::hash(QByteArrayView(bytes).sliced(kHeaderBytes),
                                                           QCryptographicHash::Sha256);
        std::copy(digest.begin(), digest.end(), bytes.begin() + kHeaderBytes - 32);
    }
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();

    QCOMPARE(cache.load(gl, key), 0u);
    QVERIFY(!QFile::exists(path));
    QCOMPARE(gl.glGetError(), GLenum(GL_NO_ERROR));
    // The next compile stores a good binary again.
    gl.glDeleteProgram(compileAndStore(gl, cache, key));
    const GLuint again = cache.load(gl, key);
    QVERIFY(again != 0);
    QCOMPARE(drawnColour(gl, again), qRgba(153, 102, 51, 255));
    gl.glDeleteProgram(again);
}

void TestProgramBinaryCache::keysAndFolders() {
    GlTestContext ctx;
    VESK_RENDER_REQUIRE_GL(ctx);
    QOpenGLFunctions_4_5_Core gl;
    gl.initializeOpenGLFunctions();
    QTemporaryDir dir;
    // A folder of an earlier driver or version goes; other entries stay.
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("0123456789abcdef")));
    QVERIFY(QFile(dir.filePath(QStringLiteral("0123456789abcdef/old.bin"))).open(QIODevice::WriteOnly));
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("notes")));
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("0123456789abcde")));
    ProgramBinaryCache cache;
    cache.open(gl, dir.path());
    QVERIFY(cache.isOpen());
    QStringList left = QDir(dir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    left.removeOne(QFileInfo(cache.folder()).fileName());
    QCOMPARE(left, (QStringList{"0123456789abcde", "notes"}));
    // A second open keeps its own folder and what is in it.
    QVERIFY(QFile(cache.folder() + QStringLiteral("/kept.bin")).open(QIODevice::WriteOnly));
    ProgramBinaryCache second;
    second.open(gl, dir.path());
    QCOMPARE(second.folder(), cache.folder());
    QVERIFY(QFile::exists(cache.folder() + QStringLiteral("/kept.bin")));

    const QByteArray key = cache.keyOf({{GL_VERTEX_SHADER, kVertex}, {GL_FRAGMENT_SHADER, kFragment}});
    QCOMPARE(key.size(), 64);
    QCOMPARE(second.keyOf({{GL_VERTEX_SHADER, kVertex}, {GL_FRAGMENT_SHADER, kFragment}}), key);
    const QByteArray changed = kFragment + "\n";
    QVERIFY(cache.keyOf({{GL_VERTEX_SHADER, kVertex}, {GL_FRAGMENT_SHADER, changed}}) != key);
    QVERIFY(cache.keyOf({{GL_FRAGMENT_SHADER, kVertex}, {GL_VERTEX_SHADER, kFragment}}) != key);
    // The text of one stage moved into the other is another program.
    QVERIFY(cache.keyOf({{GL_VERTEX_SHADER, kVertex + kFragment}, {GL_FRAGMENT_SHADER, QByteArray()}}) != key);
}

void TestProgramBinaryCache::closedCacheKeepsNothing() {
    GlTestContext ctx;
    VESK_RENDER_REQUIRE_GL(ctx);
    QOpenGLFunctions_4_5_Core gl;
    gl.initializeOpenGLFunctions();
    ProgramBinaryCache cache;
    cache.open(gl, QString());
    QVERIFY(!cache.isOpen());
    const QByteArray key = cache.keyOf({{GL_VERTEX_SHADER, kVertex}, {GL_FRAGMENT_SHADER, kFragment}});
    QVERIFY(key.isEmpty());
    const GLuint program = compileAndStore(gl, cache, key);
    QVERIFY(linked(gl, program));
    QCOMPARE(cache.load(gl, key), 0u);
    gl.glDeleteProgram(program);
}

void TestProgramBinaryCache::rendererFrameIsTheSameFromTheFolder() {
    GlTestContext ctx;
    VESK_RENDER_REQUIRE_GL(ctx);
    QOpenGLFunctions_4_5_Core gl;
    gl.initializeOpenGLFunctions();
    const QImage compiled = canvasFrame(); // no folder: every program from its GLSL

    QTemporaryDir dir;
    ProgramBinaryCache::setDefaultFolder(dir.path());
    // Put back however the test ends.
    const auto resetFolder = qScopeGuard([] { ProgramBinaryCache::setDefaultFolder(QString()); });
    const QImage first = canvasFrame();
    ProgramBinaryCache cache;
    cache.open(gl, dir.path());
    const QStringList stored = binaries(cache);
    // The workspace, the shadow, the tiles and the composite at least.
    QVERIFY2(stored.size() >= 4, qPrintable(stored.join(' ')));
    std::vector<ino_t> inodes;
    for (const QString& name : stored)
        inodes.push_back(inodeOf(cache.folder() + QLatin1Char('/') + name));

    // The second frame links every program from the folder: no file is written again.
    const QImage second = canvasFrame();
    QCOMPARE(binaries(cache), stored);
    for (size_t i = 0; i < inodes.size(); ++i)
        QCOMPARE(inodeOf(cache.folder() + QLatin1Char('/') + stored[int(i)]), inodes[i]);

    // Damaged binaries are compiled again and replaced.
    for (const QString& name : stored) {
        QFile file(cache.folder() + QLatin1Char('/') + name);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("not a program");
    }
    const QImage third = canvasFrame();
    QCOMPARE(binaries(cache), stored);
    for (const QString& name : stored)
        QVERIFY(QFileInfo(cache.folder() + QLatin1Char('/') + name).size() > kHeaderBytes);

    QVERIFY(!compiled.isNull()); // drawn through the composite
    QCOMPARE(first, compiled);
    QCOMPARE(second, compiled);
    QCOMPARE(third, compiled);
    // The frame is drawn at all: workspace at the corner, the multiplied layers inside the canvas.
    QVERIFY(compiled.pixel(2, 2) != compiled.pixel(80, 60));
    QVERIFY(compiled.pixel(80, 60) != qRgba(255, 255, 255, 255));
}

QTEST_MAIN(TestProgramBinaryCache)
#include "test_program_binary_cache.moc"
