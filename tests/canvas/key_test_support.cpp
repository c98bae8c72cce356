/*
 * Fills a hash from action id to key sequence and registers the object as the key lookup for as
 * long as it lives.
 */
#include "key_test_support.h"

namespace vesk::test {

DefaultKeyBindings::DefaultKeyBindings() {
    // Some keys appear twice, such as W for tool.magicWand and liquify.push. The hash is keyed by
    // id, so both rows stay, and whoever asks must choose the id that fits its state.
    const char* const table[][2] = {
        {"select.all", "Ctrl+A"},
        {"select.deselect", "Ctrl+D"},
        {"select.inverse", "Ctrl+Shift+I"},
        {"select.quickMask", "Q"},
        {"select.maskPreview", "Alt+Q"},
        {"layer.invertMask", "Ctrl+I"},
        {"tool.move", "V"},
        {"tool.marquee", "M"},
        {"tool.lasso", "L"},
        {"tool.lassoPaint", "G"},
        {"tool.gradient", "Shift+G"},
        {"tool.brush", "B"},
        {"tool.text", "T"},
        {"tool.zoom", "Z"},
        {"tool.magicWand", "W"},
        {"tool.crop", "C"},
        {"tool.eyedropper", "I"},
        {"paint.selectEraserBrush", "E"},
        {"paint.selectSmudgeBrush", "N"},
        {"paint.eraserToggle", "Shift+E"},
        {"paint.prevToolPreset", ","},
        {"paint.nextToolPreset", "."},
        {"paint.cloneStampToggle", "S"},
        {"paint.brushSizeDown", "["},
        {"paint.brushSizeUp", "]"},
        {"paint.brushAngleCCW", "Left"},
        {"paint.brushAngleCW", "Right"},
        {"colour.swapFgBg", "X"},
        {"colour.resetFgBg", "D"},
        {"input.cycleNumberMode", "`"},
        {"input.cycleRightClickMode", "~"},
        {"canvas.rotate", "R"},
        {"liquify.push", "W"},
        {"liquify.twirl", "C"},
        {"liquify.pinch", "S"},
        {"liquify.expand", "B"},
        {"liquify.reconstruct", "E"},
        {"liquify.toggleMesh", "Ctrl+H"},
    };
    for (const auto& row : table)
        keys.insert(QString::fromLatin1(row[0]),
                    QKeySequence(QString::fromLatin1(row[1]), QKeySequence::PortableText));
    // Registered last, so a lookup meets the full table.
    setKeyBindingLookup(this);
}

DefaultKeyBindings::~DefaultKeyBindings() {
    // A later instance may have taken the place by now; clearing without this test would
    // unregister that one.
    if (keyBindingLookup() == this)
        setKeyBindingLookup(nullptr);
}

} // namespace vesk::test
