#pragma once

#include <QByteArray>
#include <QOpenGLFunctions_4_5_Core>

#include <span>

namespace vesk {

// What the two filter runners (the dialog's and the renderer's live pass) share of building
// their compute programs. Both need their OpenGL context current.
namespace filtercompute {

// A compute program from GLSL text, or 0. A failed compile logs
// "<compileWarning>\n<driver's log>" (the log up to 2048 bytes) and a failed link
// "<linkWarning>\n<log>"; the shader and a failed program are deleted.
GLuint compileProgram(QOpenGLFunctions_4_5_Core& gl, const QByteArray& source, const char* compileWarning,
                      const char* linkWarning);

// Deletes every non-zero name and zeroes it.
void deletePrograms(QOpenGLFunctions_4_5_Core& gl, std::span<GLuint> programs);
void deleteTextures(QOpenGLFunctions_4_5_Core& gl, std::span<GLuint> textures);
// Nearest filtering and clamp-to-edge wrapping on both axes, for the bound 2D texture.
void setNearestClampToEdge(QOpenGLFunctions_4_5_Core& gl);

// ceil(width / 16) x ceil(height / 16) x 1 groups of 16 x 16, then the image-access barrier
// that lets the next pass see the writes.
void dispatchGroups(QOpenGLFunctions_4_5_Core& gl, int width, int height);

// The radius of the sampled Gaussian for a sigma of at least 0.5: ceil(3 sigma), at least 1,
// held far below what a dispatch could loop over in time.
int gaussianRadius(float sigma);

} // namespace filtercompute

} // namespace vesk
