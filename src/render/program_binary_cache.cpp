/*
 * Keeps the driver's linked program binaries in files and hands them back on a later run. open
 * picks a subfolder from the driver's identity, and while it has not succeeded keyOf returns an
 * empty key that load and store refuse. A caller asks load first; on 0 it compiles the stages and
 * passes the program to link with the same key, which stores the binary for next time. Failures on
 * the disk side cost a compile and nothing else.
 */
#include "render/program_binary_cache.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QtEndian>

#include <array>
#include <cstring>

namespace vesk {

namespace {

// Raised when the file layout changes.
constexpr char kMagic[8] = {'V', 'E', 'S', 'K', 'P', 'R', 'G', '1'};
// magic, format, payload length, SHA-256 of the payload.
constexpr qsizetype kDigestBytes = 32;
// 48 bytes: magic at 0, format at 8, payload length at 12, digest at 16, payload from 48. load and
// store both rely on these offsets.
constexpr qsizetype kHeaderBytes = qsizetype(sizeof kMagic) + 4 + 4 + kDigestBytes;

// A local static is built on first use, so it does not depend on the order in which other files'
// globals are initialised.
QString& defaultFolderStore() {
    static QString folder;
    return folder;
}

QByteArray glText(QOpenGLFunctions_4_5_Core& gl, GLenum name) {
    const auto* text = reinterpret_cast<const char*>(gl.glGetString(name));
    return text ? QByteArray(text) : QByteArray();
}

QByteArray digestOf(const char* data, qsizetype size) {
    return QCryptographicHash::hash(QByteArrayView(data, size), QCryptographicHash::Sha256);
}

// Drains the errors a refused binary leaves, so a later glGetError does not blame another call.
// The bound keeps a context that reports errors without end from hanging the loop.
void clearGlErrors(QOpenGLFunctions_4_5_Core& gl) {
    for (int i = 0; i < 16 && gl.glGetError() != GL_NO_ERROR; ++i) {
    }
}

} // namespace

void ProgramBinaryCache::setDefaultFolder(const QString& folder) { defaultFolderStore() = folder; }

QString ProgramBinaryCache::defaultFolder() { return defaultFolderStore(); }

void ProgramBinaryCache::open(QOpenGLFunctions_4_5_Core& gl, const QString& folder) {
    // Closed first, so each early return below leaves the cache closed, even after an earlier
    // successful open.
    folder_.clear();
    driver_.clear();
    if (folder.isEmpty())
        return;
    GLint formats = 0;
    gl.glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
    if (formats <= 0)
        return;
    // The magic is part of the identity, so a new file layout gets a new folder and new keys.
    const QByteArray driver = glText(gl, GL_VENDOR) + '\n' + glText(gl, GL_RENDERER) + '\n' +
                              glText(gl, GL_VERSION) + '\n' + glText(gl, GL_SHADING_LANGUAGE_VERSION) + '\n' +
                              QCoreApplication::applicationVersion().toUtf8() + '\n' +
                              QByteArray(kMagic, sizeof kMagic);
    // The 16 digits kept here have to match the length in the ownFolder pattern, or old folders
    // would no longer be recognised.
    const QString name = QString::fromLatin1(digestOf(driver.constData(), driver.size()).toHex().left(16));
    QDir base(folder);
    if (!base.mkpath(name))
        return;
    // Binaries of another driver or an earlier version of the program are never read again:
    // cleared at the first open of the process, not at every renderer's.
    static QStringList swept; // main thread only, as the contexts are
    if (!swept.contains(base.absolutePath())) {
        swept << base.absolutePath();
        static const QRegularExpression ownFolder(QStringLiteral("^[0-9a-f]{16}$"));
        for (const QString& entry : base.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            // Just names of the cache's own form are deleted; other folders that share the base
            // are left alone.
            if (entry != name && ownFolder.match(entry).hasMatch())
                QDir(base.filePath(entry)).removeRecursively();
        }
    }
    // Set once the folder exists, because isOpen looks at folder_ alone.
    driver_ = driver;
    folder_ = base.filePath(name);
}

QByteArray ProgramBinaryCache::keyOf(std::initializer_list<Stage> stages) const {
    if (!isOpen())
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(driver_);
    for (const Stage& stage : stages) {
        // Type and length go in before each text to fix where one stage ends. Without them the
        // sources "ab", "c" and "a", "bc" of equal stage types would hash alike.
        std::array<char, 12> head{};
        qToLittleEndian<quint32>(quint32(stage.type), head.data());
        qToLittleEndian<quint64>(quint64(stage.source.size()), head.data() + 4);
        hash.addData(QByteArrayView(head.data(), qsizetype(head.size())));
        hash.addData(stage.source);
    }
    return hash.result().toHex();
}

QString ProgramBinaryCache::pathOf(const QByteArray& key) const {
    return folder_ + QLatin1Char('/') + QString::fromLatin1(key) + QStringLiteral(".bin");
}

GLuint ProgramBinaryCache::load(QOpenGLFunctions_4_5_Core& gl, const QByteArray& key) const {
    if (!isOpen() || key.isEmpty())
        return 0;
    const QString path = pathOf(key);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const qint64 size = file.size();
    // Checked before reading, so an oversized file is never loaded into memory.
    if (size < kHeaderBytes || size > kHeaderBytes + kMaxBinaryBytes) {
        file.close();
        QFile::remove(path);
        return 0;
    }
    const QByteArray bytes = file.read(size);
    file.close();
    const char* data = bytes.constData();
    // After a short read the buffer may end inside the header, so the fields are decoded just when
    // all bytes arrived.
    const quint32 format = bytes.size() == size ? qFromLittleEndian<quint32>(data + sizeof kMagic) : 0;
    const quint32 length = bytes.size() == size ? qFromLittleEndian<quint32>(data + sizeof kMagic + 4) : 0;
    // The order of the tests matters: the length is matched to the file size before the digest
    // runs over that many bytes, which keeps the hash inside the buffer.
    const bool whole = bytes.size() == size && std::memcmp(data, kMagic, sizeof kMagic) == 0 &&
                       qint64(length) == size - kHeaderBytes &&
                       digestOf(data + kHeaderBytes, length) ==
                           QByteArrayView(data + kHeaderBytes - kDigestBytes, kDigestBytes);
    if (!whole) {
        QFile::remove(path);
        return 0;
    }
    const GLuint program = gl.glCreateProgram();
    gl.glProgramBinary(program, GLenum(format), data + kHeaderBytes, GLsizei(length));
    GLint linked = GL_FALSE;
    // A valid digest shows that the file is intact, not that the driver accepts it; the link
    // status tells that.
    gl.glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        // A driver that changed under the same name, or a format it no longer takes.
        clearGlErrors(gl);
        gl.glDeleteProgram(program);
        QFile::remove(path);
        return 0;
    }
    return program;
}

bool ProgramBinaryCache::link(QOpenGLFunctions_4_5_Core& gl, GLuint program, const QByteArray& key) const {
    // The driver is told before the link that the binary will be asked for.
    if (isOpen())
        gl.glProgramParameteri(program, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
    gl.glLinkProgram(program);
    GLint linked = GL_FALSE;
    gl.glGetProgramiv(program, GL_LINK_STATUS, &linked);
    // The program is not deleted here, so the caller can still read its log and has to dispose of
    // it.
    if (linked != GL_TRUE)
        return false;
    // Returns nothing: a binary that could not be saved does not make the link a failure.
    store(gl, key, program);
    return true;
}

void ProgramBinaryCache::store(QOpenGLFunctions_4_5_Core& gl, const QByteArray& key, GLuint program) const {
    if (!isOpen() || key.isEmpty())
        return;
    GLint length = 0;
    gl.glGetProgramiv(program, GL_PROGRAM_BINARY_LENGTH, &length);
    if (length <= 0 || length > kMaxBinaryBytes)
        return;
    QByteArray bytes(kHeaderBytes + length, Qt::Uninitialized);
    GLsizei written = 0;
    GLenum format = 0;
    gl.glGetProgramBinary(program, length, &written, &format, bytes.data() + kHeaderBytes);
    if (written <= 0 || written > length) {
        clearGlErrors(gl);
        return;
    }
    // The driver may write less than it announced. The file is cut to what was written and the
    // length field says the same, as load demands: 1000 bytes written make a file of 1048.
    bytes.truncate(kHeaderBytes + written);
    char* data = bytes.data();
    std::memcpy(data, kMagic, sizeof kMagic);
    qToLittleEndian<quint32>(quint32(format), data + sizeof kMagic);
    qToLittleEndian<quint32>(quint32(written), data + sizeof kMagic + 4);
    const QByteArray digest = digestOf(data + kHeaderBytes, written);
    // Lands at offset 16, directly after the length field.
    std::memcpy(data + kHeaderBytes - kDigestBytes, digest.constData(), size_t(kDigestBytes));
    // A save file, not a durable one: a binary lost or torn by a power cut is only compiled again
    // (its digest refuses a torn one), so the first start does not wait on the disk for it.
    QSaveFile file(pathOf(key));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return; // the save file drops its temporary copy
    // Moves the finished temporary file onto the final name, so a reader finds a whole file or
    // none. The result is ignored, as a failure just means compiling again.
    file.commit();
}

} // namespace vesk
