#pragma once

#include <string>
#include <vector>

namespace vesk {

class Document;

// Flat images of a document. Main thread: the functions read the document's tiles (paging them
// in) and the caller keeps the document unchanged meanwhile.
class ImageExporter {
public:
    // The raw pixels of one layer entry over the whole canvas, RGBA8 straight alpha, rows top
    // to bottom: no opacity, mask, visibility or blend mode applied, transparent where there
    // is no tile (and in half-float tiles). All zero for an index outside the stack.
    static std::vector<unsigned char> layerToRGBA8(const Document& document, int layerIndex);

    // The flattened picture as an 8-bit RGBA PNG, over transparency or the canvas colour; a
    // round canvas is cut to its ellipse. Paths are UTF-8. Every file is replaced durably: a
    // failed export leaves an earlier file of that name as it was.
    static bool exportPng(const Document& document, const std::string& path, bool transparent);
    // The flattened picture over the canvas colour as a JPEG of quality 1..100; outside the
    // ellipse of a round canvas the matte of "roundCanvas/fillMode".
    static bool exportJpeg(const Document& document, const std::string& path, int quality);
    // One PNG per layer entry beside path: "<stem>_<NN>_<name>.png", the characters
    // " * / : < > ? \ | of the name replaced by "_". A failure does not stop the rest; true
    // when every file was written.
    static bool exportLayers(const Document& document, const std::string& path);
};

} // namespace vesk
