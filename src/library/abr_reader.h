#pragma once

#include "io/be_reader.h"
#include "library/abr_brush_set.h"
#include "library/abr_descriptor.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vesk {

// Reads ".abr" brush sets: the old layouts (versions 1 and 2) and the sectioned one (6 and
// later, with the "desc" descriptor tied to the "samp" bitmaps). Pure parsing: it makes no
// preset and touches no library. Nothing throws for bad content; a brush that cannot be used
// keeps its place with a note, and only a file that cannot be opened or read as a set fails
// as a whole. Every count and size is checked against the bytes left before anything is
// allocated from it. Any thread; calls share no state.
class AbrReader {
public:
    // The whole file is read into memory and closed again before this returns.
    static AbrBrushSet open(const std::string& path);
    // The same over bytes in memory; path names the set (brush names, pattern reads).
    static AbrBrushSet readBytes(const uint8_t* data, size_t size, const std::string& path);
    // Reads one pattern's pixels from the file again.
    static bool loadPatternPixels(const std::string& path, const AbrPattern& pattern, AbrPatternImage& image);
    // The same from the pattern's record body (length bytes).
    static bool decodePatternPixels(const uint8_t* body, uint64_t length, const AbrPattern& pattern,
                                    AbrPatternImage& image);
    // The first brush whose sampledId equals id; null for an empty id or none.
    static const AbrBrush* findSampledTip(const std::vector<AbrBrush>& brushes, const std::string& id);

    // The descriptor: one entry per brush of the "desc" block, empty without one.
    static std::vector<AbrDescriptorBrush> readDescriptorSection(const uint8_t* file, uint64_t size);
    static void readDescriptor(BeReader& in, AbrDescriptor& object, int depth);
    static bool readDescriptorItem(BeReader& in, const char type[4], const std::string& key,
                                   AbrDescriptor& object, int depth);
    static AbrDescriptorBrush brushFromDescriptor(const AbrDescriptor& entry);
    // Appends the indented dump of an object (numbers, strings, nested objects; no lists).
    static void describe(const AbrDescriptor& object, const std::string& prefix, std::string& out, int depth);

    // A block's data (offset and length) by key, walking from offset 4; false when absent.
    static bool findBlock(const uint8_t* file, uint64_t size, const char key[4], uint64_t& offset,
                          uint64_t& length);

private:
    static void readOldLayout(BeReader& in, AbrBrushSet& set, uint32_t count);
    static void readSections(BeReader& in, AbrBrushSet& set);
    static void readBitmap(BeReader& in, AbrBrush& brush, int64_t width, int64_t height);
    static void readPatterns(const uint8_t* file, uint64_t size, AbrBrushSet& set);
    static bool readPatternHeader(BeReader& in, AbrPattern& pattern);
    static bool scanBlocks(BeReader& in, const char key[4]);
    // Entry k of the descriptor as a brush, its tip found among the sampled ones; says whether
    // it was tied to a bitmap or made a computed tip.
    static AbrBrush tieDescriptor(const AbrDescriptorBrush& e, int32_t k,
                                  const std::vector<AbrBrush>& sampled, const AbrBrushSet& set, bool& tied,
                                  bool& computed);
};

} // namespace vesk
