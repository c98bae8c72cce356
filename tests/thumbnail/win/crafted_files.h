#pragma once

// Test files made from nothing: a small PNG encoder (fixed-Huffman deflate that finds runs, enough
// for the flat-colour images the tests use) and .wip files with a thumbnail trailer, written
// independently of the library's own reader. Plain C++: no Windows header.

#include <cstdint>
#include <string>
#include <vector>

namespace thumbtest {

using Bytes = std::vector<unsigned char>;

struct Rgba {
    unsigned char r, g, b, a;
};

// An 8-bit RGBA PNG (colour type 6) of width x height from row-major pixels.
Bytes encodeRgbaPng(std::uint32_t width, std::uint32_t height, const std::vector<Rgba>& pixels);

// A 1-bit greyscale PNG, all black: tiny on disk whatever its declared size.
Bytes encodeBlackPng(std::uint32_t width, std::uint32_t height);

struct TrailerFields {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t byteCount = 0;
    std::string magic = "ZIZEDOZA";
};

// Some document bytes, then the image, then the 20-byte trailer.
Bytes makeWip(const Bytes& image, const TrailerFields& trailer, std::size_t documentBytes = 64);

// The trailer fields that the program writes for an image of that size.
TrailerFields trailerFor(const Bytes& image, std::uint32_t width, std::uint32_t height);

} // namespace thumbtest
