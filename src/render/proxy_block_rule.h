#pragma once

#include <cstddef>
#include <cstdint>

// The premultiplied block rule of canvas proxies over a whole 8-bit tile, the hot loop of a
// full proxy build. Plain CPU maths, no GL: the renderer's tile downsample calls it for
// tiles that lie wholly inside the canvas and falls back to its general loop otherwise.
namespace vesk::proxy_block_rule {

// Whether wholeTilePremultiplied handles a tile of side tileSize at this factor: 1 (the
// premultiplied pixels themselves, the proxy of canvases up to 4096 a side), or a power of two
// of at least 2 that divides the tile (on this build's vector unit; false without one).
bool fastPathFor(int tileSize, int factor);

// out (rows outStride bytes apart) receives the (tileSize / factor)^2 texels of the tile's
// pixels (RGBA8, straight alpha, rows tileSize * 4 bytes apart): per factor x factor block,
// colour round(sum(C * A) / (255 f^2)) and alpha round(sum(A) / f^2), halves up, exactly as
// the general loop. Only for (tileSize, factor) that fastPathFor accepts. following, when not
// null, is the pixels of the tile the caller takes next (same size), whose first rows are
// fetched towards the cache while this tile's last rows are worked on; it is only read.
void wholeTilePremultiplied(const uint8_t* pixels, int tileSize, int factor, uint8_t* out, size_t outStride,
                            const uint8_t* following = nullptr);

// wholeTilePremultiplied over count tiles of one size (at most kMostTilesAtOnce), tile j's
// pixels into outs[j], every tile's texels the bytes one call of its own gives. At factor 2
// the tiles' texel rows are taken in turn, so that the reads are several streams which the
// core fetches side by side, where one tile after another is a single stream. following,
// when not null, holds count pointers (each may be null): the tiles the caller takes next,
// fetched towards the cache as the tile in the same place ends.
constexpr int kMostTilesAtOnce = 4;
void wholeTilesPremultiplied(const uint8_t* const* pixels, uint8_t* const* outs, int count, int tileSize,
                             int factor, size_t outStride, const uint8_t* const* following = nullptr);

} // namespace vesk::proxy_block_rule
