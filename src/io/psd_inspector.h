#pragma once

#include <cstdint>
#include <string>

namespace vesk {

// A plain-text report of a PSD file's structure for people chasing a file that does not open
// as expected: header, colour mode data, resources, layer records with their channels, masks,
// names and additional blocks, channel data, global information and the merged image. It
// never fails: whatever does not add up becomes a line marked "!!" and the walk stops or moves
// on. PSB files are reported up to their header. Any thread; nothing is cached.
std::string inspectPsdFile(const std::string& path);
// The report of bytes in memory, headed by path.
std::string inspectPsdBytes(const uint8_t* data, uint64_t size, const std::string& path);

// Four-character codes as shown: bytes 32 to 126 as themselves, any other as ".".
std::string psdSignatureText(const char key[4]);
// The name of an image resource, or null for an id the report does not know.
const char* psdResourceName(uint32_t id);
// The display name of a blend key, or "unknown".
const char* psdInspectorBlendName(const char key[4]);
// The description of an additional-information key, or "(unknown)".
const char* psdInfoKeyName(const char key[4]);

} // namespace vesk
