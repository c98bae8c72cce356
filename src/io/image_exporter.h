#pragma once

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
};

} // namespace vesk
