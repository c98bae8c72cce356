/*
 * Turns a document into PNG or JPEG files, either flattened into one picture or as one file per
 * layer entry. Pixels are first gathered as RGBA8 (through groupflat for the flattened picture, by
 * a plain tile read for a single layer), then cut to the canvas shape, then encoded by stb into a
 * QByteArray. Only a finished encoding is handed to saveFileDurably, so an encoder failure does
 * not touch the file on disk. The deflate hook has to be defined ahead of the stb implementation,
 * which picks it up while being compiled.
 */
#include "io/image_exporter.h"

#include "core/durable_save_file.h"
#include "document/document.h"
#include "document/layers/group_flatten.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/tiles/tiled_canvas.h"
#include "io/round_canvas_alpha.h"
#include "settings/app_settings.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <cstdio>

#ifdef VESK_HAVE_LIBDEFLATE
#include <libdeflate.h>

#include <cstdlib>

namespace {

// stb_image_write's zlib step through libdeflate: several times faster than stb's own and
// smaller output. The buffer is freed by stb with free().
unsigned char* deflateForStb(unsigned char* data, int length, int* outLength, int /*quality*/) {
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(6);
    if (!compressor)
        return nullptr;
    // The bound is the worst case for this length, so incompressible pixels still fit.
    const size_t bound = libdeflate_zlib_compress_bound(compressor, size_t(length));
    auto* out = static_cast<unsigned char*>(std::malloc(bound));
    const size_t written = out ? libdeflate_zlib_compress(compressor, data, size_t(length), out, bound) : 0;
    libdeflate_free_compressor(compressor);
    // Zero stands for a failed malloc as well as a failed compression; free accepts the null of
    // the first case.
    if (written == 0) {
        std::free(out);
        return nullptr;
    }
    *outLength = int(written);
    return out;
}

} // namespace

#define STBIW_ZLIB_COMPRESS deflateForStb
#endif

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace vesk {

namespace {

// stb may hand over the encoded bytes in several pieces, so each call appends; context is the
// QByteArray given to the writer.
void appendBytes(void* context, void* data, int size) {
    static_cast<QByteArray*>(context)->append(static_cast<const char*>(data), size);
}

// An empty result counts as a failure and does not replace an existing file.
bool writeEncoded(const std::string& path, const QByteArray& bytes) {
    return !bytes.isEmpty() && saveFileDurably(QString::fromStdString(path), bytes);
}

bool writePng(const std::string& path, const unsigned char* rgba, int width, int height) {
    QByteArray bytes;
    if (!stbi_write_png_to_func(appendBytes, &bytes, width, height, 4, rgba, width * 4))
        return false;
    return writeEncoded(path, bytes);
}

void cutToShape(const Document& document, unsigned char* rgba, int width, int height) {
    if (document.canvasShape == CanvasShape::Round)
        applyRoundCanvasAlpha(rgba, size_t(width) * size_t(height) * 4, width, height);
}

} // namespace

std::vector<unsigned char> ImageExporter::layerToRGBA8(const Document& document, int layerIndex) {
    const LayerStack& stack = *document.layers;
    // Widened before multiplying: 30000 x 30000 x 4 is 3.6 billion bytes, beyond a 32-bit int.
    std::vector<unsigned char> out(size_t(stack.width) * size_t(stack.height) * 4, 0);
    if (!stack.contains(layerIndex))
        return out;
    // readRect pages tiles in and copies 8-bit tiles only; missing and half-float tiles keep the
    // zeros written above.
    stack.layerAt(layerIndex)
        ->pixels->readRect(0, 0, stack.width, stack.height, out.data(), int64_t(stack.width) * 4);
    return out;
}

bool ImageExporter::exportPng(const Document& document, const std::string& path, bool transparent) {
    const LayerStack& stack = *document.layers;
    const int w = stack.width, h = stack.height;
    if (w <= 0 || h <= 0)
        return false;
    const Colour background = transparent ? Colour{0.0f, 0.0f, 0.0f, 0.0f} : document.backgroundColour;
    PixelBytes rgba = groupflat::flattenRegion(stack, w, h, -1, background);
    // Cutting after flattening removes the background outside the ellipse too, not just the
    // layers.
    cutToShape(document, rgba.data(), w, h);
    return writePng(path, rgba.data(), w, h);
}

bool ImageExporter::exportJpeg(const Document& document, const std::string& path, int quality) {
    const LayerStack& stack = *document.layers;
    const int w = stack.width, h = stack.height;
    if (w <= 0 || h <= 0)
        return false;
    const Colour bg = document.backgroundColour;
    PixelBytes rgba = groupflat::flattenRegion(stack, w, h, -1, bg);
    float matte[3] = {bg.r, bg.g, bg.b};
    if (document.canvasShape == CanvasShape::Round) {
        cutToShape(document, rgba.data(), w, h);
        // The cut lowers alpha outside the ellipse, and the loop below fills that area with this
        // matte instead of the canvas colour.
        AppSettings::instance().roundCanvasFill(bg.r, bg.g, bg.b, &matte[0], &matte[1], &matte[2]);
    }
    std::vector<unsigned char> rgb(size_t(w) * size_t(h) * 3);
    for (size_t p = 0; p < size_t(w) * size_t(h); ++p) {
        const float a = rgba[p * 4 + 3] / 255.0f;
        for (int c = 0; c < 3; ++c) {
            // The added 0.5 rounds, as the cast truncates. A channel of 200 at alpha 128 over a
            // matte of 1.0 gives 127 + 100.39 + 0.5 = 227.89, stored as 227; opaque white reaches
            // 255.5 and is clamped to 255.
            const float v = 255.0f * ((1.0f - a) * matte[c] + a * (rgba[p * 4 + size_t(c)] / 255.0f)) + 0.5f;
            rgb[p * 3 + size_t(c)] = uint8_t(std::clamp(v, 0.0f, 255.0f));
        }
    }
    QByteArray bytes;
    if (!stbi_write_jpg_to_func(appendBytes, &bytes, w, h, 3, rgb.data(), std::clamp(quality, 1, 100)))
        return false;
    return writeEncoded(path, bytes);
}

bool ImageExporter::exportLayers(const Document& document, const std::string& path) {
    const LayerStack& stack = *document.layers;
    const QFileInfo info(QString::fromStdString(path));
    const QString folder = info.absolutePath();
    const QString stem = info.completeBaseName();
    bool all = true;
    for (int i = 0; i < stack.count(); ++i) {
        std::string safe = stack.layerAt(i)->name;
        for (char& c : safe)
            if (std::strchr("\"*/:<>?\\|", c) && c != 0)
                c = '_';
        char number[16];
        // The index keeps layers of equal name from overwriting each other's file; two digits are
        // a minimum, so 7 gives 07 and 123 stays 123.
        std::snprintf(number, sizeof number, "%02d", i);
        const QString file =
            QDir(folder).filePath(stem + "_" + number + "_" + QString::fromStdString(safe) + ".png");
        std::vector<unsigned char> rgba = layerToRGBA8(document, i);
        cutToShape(document, rgba.data(), stack.width, stack.height);
        if (!writePng(file.toStdString(), rgba.data(), stack.width, stack.height))
            all = false;
    }
    return all;
}

} // namespace vesk
