#pragma once

#include <QByteArray>
#include <QOpenGLFunctions_4_5_Core>
#include <QString>

#include <initializer_list>

namespace vesk {

// Linked programs kept on disk between runs: a start that draws what the last one drew links
// from the driver's own binaries instead of compiling the GLSL again, which spares the
// compiler's time and the memory a driver's compiler keeps once it has run.
//
// The files live in one folder per driver and program version, so an update of either leaves
// the old binaries unread (and the first open of a run clears them away). Every file carries a
// digest of its binary, checked before the driver sees it; a binary the driver refuses is
// removed and the program is compiled from its text as before.
class ProgramBinaryCache {
public:
    // Where the running program keeps its binaries; empty (the default) keeps none. Set once at
    // start, before the first context.
    static void setDefaultFolder(const QString& folder);
    static QString defaultFolder();

    // Reads the driver's identity from the current context; with no folder, or a driver that
    // has no binary formats, the cache stays closed and every call below does nothing.
    void open(QOpenGLFunctions_4_5_Core& gl, const QString& folder);
    bool isOpen() const { return !folder_.isEmpty(); }
    QString folder() const { return folder_; }

    // The key of a program made of these sources (each stage's type and text, in order).
    struct Stage {
        GLenum type;
        const QByteArray& source;
    };
    QByteArray keyOf(std::initializer_list<Stage> stages) const;

    // A linked program from the stored binary, or 0 (none stored, a damaged file, a binary the
    // driver no longer takes).
    GLuint load(QOpenGLFunctions_4_5_Core& gl, const QByteArray& key) const;
    // Links a program whose stages are attached and, when it links, writes its binary under
    // the key (whole or not at all). Returns whether it linked.
    bool link(QOpenGLFunctions_4_5_Core& gl, GLuint program, const QByteArray& key) const;

    // The largest binary written or read.
    static constexpr qint64 kMaxBinaryBytes = 32 * 1024 * 1024;

private:
    QString pathOf(const QByteArray& key) const;
    void store(QOpenGLFunctions_4_5_Core& gl, const QByteArray& key, GLuint program) const;

    QString folder_;
    QByteArray driver_;
};

} // namespace vesk
