#pragma once

#include <cstdint>

namespace vesk {

// The painting statistics a document keeps while it is painted. Only the counters that the
// document model itself moves live here; the statistics subsystem owns the rest of the
// record (time, strokes, colours, sizes, hours), its storage and its dialog, and extends
// this struct rather than wrapping it. A plain value on the main thread.
struct PaintStats {
    uint64_t documentResizes = 0; // canvas-size, paper-colour and image-size steps
    uint64_t selectionsMade = 0;  // committed selection changes
    uint64_t quickMasksMade = 0;  // quick mask entered
    uint64_t undos = 0;
    uint64_t redos = 0;
    uint64_t saves = 0; // raised when a save starts (so the file holds it), taken back on failure
    uint64_t longestUndoChain = 0;
    uint64_t longestUnsavedStrokes = 0; // most strokes painted between two saves
    uint64_t longestUnsavedMs = 0;      // longest stretch between two saves
};

// The lifetime aggregate over every painting of this process, which the statistics store
// loads, saves and shows. Main thread only.
PaintStats& lifetimePaintStats();

// Challenge-mode restrictions of a painting: default-constructed, nothing is restricted.
// Only the fields the document model reads or moves are here; the challenge editor and its
// enforcement belong to the statistics subsystem, which extends this struct.
struct LimitedMode {
    bool blockUndoRedo = false;
    bool blockFlipView = false; // the view restrictions the canvas widget reads
    bool blockPan = false;
    bool blockZoom = false;
    bool limitTime = false;
    int32_t timeLimitSeconds = 0;
    int64_t timerStartMs = 0; // steady-clock start of the time limit; 0 until started
    uint64_t strokesUsed = 0; // finished strokes

    // Whole seconds left of the time limit at nowMs: the full limit before the timer starts,
    // 0 once the time is up or when no limit is set.
    int64_t secondsLeft(int64_t nowMs) const;
    int64_t secondsLeft() const; // against the steady clock now
    // The limit is on, has started and no second is left.
    bool isTimeUp(int64_t nowMs) const;
    bool isTimeUp() const; // against the steady clock now
};

// Milliseconds of the steady clock the challenge timer uses.
int64_t challengeClockMs();

} // namespace vesk
