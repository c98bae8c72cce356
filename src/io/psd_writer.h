#pragma once

#include "core/colour.h"
#include "core/pixel_bytes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vesk {

class Document;
class LayerStack;
class TiledCanvas;

// Writes a document as a layered 8-bit RGB PSD (version 1) or PSB (version 2): every layer
// bottom to top as a record with full-canvas channels (PackBits whenever smaller), group
// folders and end markers as section dividers, masks as user masks, names also as Unicode name
// blocks, the background colour as a resource and the flattened picture (as the PNG export
// flattens it) as the merged image, its layer count negative when that image has transparency.
// A clipped layer is written clipped to the layer below. Adjustment layers are left out; locks,
// blend-if, filters, text and fill data are not written (type and fill layers appear as their
// pixels).
//
// Layers are packed one at a time (channels split from the tiles and PackBits-coded in
// parallel bands) and handed to a thread of the writer's own, which writes each while the next
// is packed, into a temporary file that replaces the target only once it is complete and
// synced: a failure, or a document found too large for PSD on the way, leaves the previous
// file byte for byte. Called on the main thread (tiles are paged in there); the caller keeps
// the document unchanged meanwhile.
namespace PsdWriter {

enum Result : int { Written = 0, TooLargeForPsd = 1, Failed = 2 };

// path is UTF-8.
int write(const Document& document, const std::string& path, bool psb);
// PSB when the path ends with ".psb" (letter case ignored); true when written.
bool saveByExtension(const Document& document, const std::string& path);
// PSD unless the path ends with ".psb"; a document too large for PSD is written as PSB beside
// it (".psd" replaced by ".psb", or ".psb" appended). writtenPath receives the file written.
bool exportPsd(const Document& document, const std::string& path, std::string* writtenPath);

// --- The pieces of the layout, public for the tests.
void appendU8(std::vector<uint8_t>& out, uint8_t v);
void appendU16(std::vector<uint8_t>& out, uint16_t v);
void appendU32(std::vector<uint8_t>& out, uint32_t v);
void appendU64(std::vector<uint8_t>& out, uint64_t v);
// A section length: 8 bytes in PSB, 4 in PSD.
void appendLength(std::vector<uint8_t>& out, uint64_t v, bool psb);
// A channel value 0..1 as 0..65535, rounded.
uint16_t toU16Colour(float v);
// One PackBits row: runs of 2 to 128 equal bytes, literals of up to 128 otherwise.
void packBitsRow(const uint8_t* row, int64_t length, std::vector<uint8_t>& out);
// The most bytes one row of length bytes packs into.
size_t packBitsBound(int64_t length);
// packBitsRow into out, which holds at least packBitsBound(length) bytes; the bytes written.
size_t packBitsRowInto(const uint8_t* row, int64_t length, uint8_t* out);
// The row byte counts (u16 PSD, u32 PSB) followed by the encoded rows.
std::vector<uint8_t> packBitsChannel(const uint8_t* plane, int32_t width, int32_t height, bool psb);
// Compression tag and data, PackBits when smaller than the raw plane. The bytes appended.
uint64_t writeChannel(const uint8_t* plane, int32_t width, int32_t height, bool psb,
                      std::vector<uint8_t>& out);
// The grey of a mask canvas, width x height bytes; 255 where it has no tile.
std::vector<uint8_t> maskToGrey(const TiledCanvas& mask, int32_t width, int32_t height);
// The Pascal name: at most 255 bytes, cut where a UTF-8 character begins, padded to 4.
void appendLayerName(std::vector<uint8_t>& out, const std::string& name);
// The "luni" block: the name's UTF-16 code units, their count first.
void appendUnicodeName(std::vector<uint8_t>& out, const std::string& name);
// Every layer composited bottom to top onto transparency, RGBA8 straight alpha.
PixelBytes flattenComposite(const LayerStack& stack, int32_t width, int32_t height);
// The picture the merged image shows: the flattening the PNG export writes (every layer over
// the paper, a round canvas cut to its ellipse), RGBA8 straight alpha.
PixelBytes mergedImage(const Document& document);
// The merged image's colour as readers of it expect it where it is not opaque: blended over
// white by its alpha (they take the white back out). True when any pixel is not opaque.
bool blendOverWhite(PixelBytes& rgba);

} // namespace PsdWriter
} // namespace vesk
