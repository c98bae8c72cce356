#pragma once

#include <QString>

#include <cstdint>
#include <string_view>
#include <vector>

namespace vesk::textoffsets {

// Type layers keep their text as UTF-8 and every position in it as a byte offset, while Qt's
// text layout counts UTF-16 units. These helpers convert between the two so that no offset
// ever lands inside a character. A byte that starts no valid UTF-8 sequence counts as a
// character of its own (shown as U+FFFD), the same way in every helper.

// The byte length of the character starting at pos: 1 to 4 for a valid sequence, 1 for a
// stray byte, 0 at or past the end.
int32_t charLength(std::string_view text, int32_t pos);

// The offset clamped to 0 .. the length, then moved back to the start of the character it
// falls in.
int32_t snapToCharStart(std::string_view text, int32_t offset);
// The start of the character after the one at offset (snapped first); the length at the end.
int32_t nextCharOffset(std::string_view text, int32_t offset);
// The start of the character before offset (snapped first); 0 at the start.
int32_t prevCharOffset(std::string_view text, int32_t offset);

// A stretch of UTF-8 decoded for Qt, with the byte offset of each UTF-16 unit.
class Utf8Map {
public:
    explicit Utf8Map(std::string_view bytes);

    const QString& text() const { return text_; }
    int32_t unitCount() const { return int32_t(text_.size()); }
    int32_t byteCount() const { return byteOfUnit_.empty() ? 0 : byteOfUnit_.back(); }
    // The byte offset of a UTF-16 index, clamped to 0 .. unitCount(); the second unit of a
    // surrogate pair maps to its character's start.
    int32_t byteAt(int32_t unit) const;
    // The UTF-16 index of a byte offset, clamped to 0 .. byteCount(); a byte inside a
    // character maps to that character's first unit.
    int32_t unitAt(int32_t byte) const;

private:
    QString text_;
    std::vector<int32_t> byteOfUnit_; // unitCount() + 1 entries, the last the byte count
};

} // namespace vesk::textoffsets
