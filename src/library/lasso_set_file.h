#pragma once

#include "tools/lasso_paint_settings.h"

#include <QString>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vesk {

// One entry of a ".lassoset" table: its type code and its value in the slot of that type.
struct LassoSetEntry {
    enum Type : uint8_t { Float = 0, Int = 1, Bool = 2, String = 3 };
    uint8_t type = Float;
    float f = 0.0f;
    int32_t i = 0;
    bool b = false;
    std::string s;
};
using LassoSetEntries = std::map<std::string, LassoSetEntry>;

// The typed lookups of a read table, each with its default: a float also takes an int entry,
// an int also takes a float entry (truncated toward zero); bools and strings only their own type.
float entryFloat(const LassoSetEntries& entries, const std::string& key, float def);
int32_t entryInt(const LassoSetEntries& entries, const std::string& key, int32_t def);
bool entryBool(const LassoSetEntries& entries, const std::string& key, bool def);
std::string entryString(const LassoSetEntries& entries, const std::string& key, const std::string& def);

// A table being built for writing: its bytes and the number of entries in it.
struct LassoSetTable {
    std::vector<uint8_t> bytes;
    uint32_t count = 0;
};
void writeEntryHeader(LassoSetTable& table, const std::string& key, uint8_t type);
// Entries 12 to 56 of the file: every stored settings field, in file order.
void writeSettingsEntries(LassoSetTable& table, const LassoPaintSettings& settings);
// The settings from a read table; missing or mistyped keys keep their defaults, carve is false.
LassoPaintSettings settingsFromEntries(const LassoSetEntries& entries);

// Writes the whole preset ("LSAP", version 1, the 56 entries, the preview) through a durable
// save, so a failed write leaves the previous file byte for byte. False on any failed step.
bool writeLassoSetFile(const QString& path, const LassoPaintPreset& preset);
// The bytes writeLassoSetFile stores, for callers that carry presets in memory (brush packs).
std::vector<uint8_t> lassoSetBytes(const LassoPaintPreset& preset);
// Reads a preset file. On failure (no file, another magic, a header or table cut short, a value
// running past the table) preset is left exactly as it was; on success every field is replaced.
// Counts and sizes are checked against the bytes in the file before anything is allocated.
bool readLassoSetFile(const QString& path, LassoPaintPreset& preset);
// The same from bytes in memory; stem is what an empty uuid becomes (the file's stem).
bool readLassoSetBytes(const uint8_t* data, size_t size, const std::string& stem, LassoPaintPreset& preset);

} // namespace vesk
