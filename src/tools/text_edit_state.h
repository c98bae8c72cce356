#pragma once

#include <cstdint>
#include <string>

#include "document/layers/text_settings.h"

class QKeyEvent;
class QString;

namespace vesk {

// What the type tool's key handler asks of the canvas.
enum class TextKeyResult : int32_t {
    Nothing = 0,
    Repaint = 1,     // the caret or the selection moved
    TextChanged = 2, // the text changed: copy it into the layer and re-render
    Commit = 3,
    Cancel = 4,
};

// The text the type tool edits, with its caret and selection. Positions are UTF-8 byte
// offsets into text; every operation clamps them to the text and moves one that falls inside
// a character back to that character's start, so no edit splits a character. Paragraphs are
// separated by line feed bytes; the vertical and Home/End moves work on paragraphs. Main
// thread only (the clipboard).
struct TextEditState {
    bool editing = false;
    int32_t layerIndex = -1; // the edited type layer in the stack; -1 when none
    bool isNew = false;      // the layer was made by this edit
    std::string text;
    int32_t caret = 0;
    int32_t anchor = 0; // the selection's other end; none when equal to caret
    bool dragging = false;
    TextSettings snapshot; // the layer's record when editing began

    bool hasSelection() const { return caret != anchor; }
    int32_t selectionStart() const { return caret < anchor ? caret : anchor; }
    int32_t selectionEnd() const { return caret < anchor ? anchor : caret; }
    // The offset clamped to the text and snapped to a character start.
    int32_t clampOffset(int32_t offset) const;

    void deleteSelection();
    void setCaret(int32_t offset, bool collapse);
    // Back from offset over white space, then over the word before it.
    int32_t wordLeft(int32_t offset) const;
    // On from offset over the word, then over the white space after it.
    int32_t wordRight(int32_t offset) const;
    // The caret to the same byte column of the next (+1) or previous (-1) paragraph, or that
    // paragraph's end when it is shorter; nothing from the last or the first.
    void moveCaretLine(int32_t direction);
    // Replaces the selection (if any) by the UTF-8 bytes and puts both ends after them.
    void insert(const std::string& bytes);

    TextKeyResult handleKey(const QKeyEvent& event);
};

} // namespace vesk
