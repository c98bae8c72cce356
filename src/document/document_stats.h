#pragma once

#include "core/colour.h"
#include "core/unreadable_file_guard.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

class QJsonValue;

namespace vesk {

// The painting statistics: one record per document (stored inside its .wip file as compact
// JSON) and one more in the lifetime store, the sum over every painting. Plain data, read
// and changed on the main thread only. The field names are the JSON keys.
struct PaintStats {
    uint64_t msPainting = 0;
    uint64_t msOnScreen = 0;
    uint64_t strokes = 0;
    uint64_t eraserStrokes = 0;
    uint64_t dabs = 0;
    uint64_t undos = 0;
    uint64_t redos = 0;
    uint64_t viewFlips = 0;
    uint64_t colourPicks = 0;
    uint64_t saves = 0;      // raised when a save starts (so the file holds it), taken back on failure
    double distancePx = 0.0; // pointer travel in screen pixels
    uint64_t longestUndoChain = 0;
    uint64_t longestUnsavedStrokes = 0;
    uint64_t longestUnsavedMs = 0;
    uint64_t layersCreated = 0;
    uint64_t layersDeleted = 0;
    uint64_t maxLayers = 0;
    uint64_t brushSizeChanges = 0;
    uint64_t pixelPeepMs = 0;
    uint64_t lassoShapes = 0;
    uint64_t lassoCarves = 0;
    uint64_t gradients = 0;
    uint64_t gradientFillLayers = 0;
    uint64_t colourFillLayers = 0;
    uint64_t smudgeStrokes = 0;
    uint64_t brushSwitches = 0;
    uint64_t selectionsMade = 0;
    uint64_t quickMasksMade = 0;
    uint64_t layerMasksMade = 0;
    uint64_t layersMerged = 0;
    uint64_t imageExports = 0;
    uint64_t focusAways = 0;
    uint64_t crops = 0;
    uint64_t transforms = 0;
    uint64_t liquifySessions = 0;
    uint64_t textLayers = 0;
    uint64_t adjustmentLayers = 0;
    uint64_t filterEdits = 0;
    uint64_t cloneStrokes = 0;
    uint64_t pastes = 0;
    uint64_t documentResizes = 0;
    double canvasSpinDegrees = 0.0;
    double peakZoom = 0.0;
    double pressureSum = 0.0;
    uint64_t pressureSamples = 0;
    double pressureMax = 0.0;
    QDate firstStrokeDate; // null until a stroke has ended
    std::map<QString, uint64_t> brushStrokes;
    std::map<QString, uint64_t> brushMs;
    std::map<QString, uint64_t> lassoPresetShapes;
    std::map<uint32_t, uint64_t> lassoColourWeight; // colour key -> ms
    std::map<uint32_t, uint64_t> lassoColourUses;
    std::map<int32_t, uint64_t> sizeBuckets; // floor(log2(size px)) -> strokes
    std::map<uint32_t, uint64_t> colourWeight;
    std::map<uint32_t, uint64_t> colourUses;
    std::map<QDate, uint64_t> dayLog; // local date -> ms
    std::array<uint64_t, 24> hourHistogram{};

    // Replaces the whole record; what is missing or malformed reads as zero or empty.
    void fromJson(const QJsonObject& o);
    QJsonObject toJson() const;
    QByteArray toJsonBytes() const; // compact UTF-8
    // False, leaving the record as it was, unless the bytes are a JSON object.
    bool loadFromJson(const QByteArray& bytes);

    // The histogram part of a finished stroke: its size bucket and, for a colour stroke with
    // a weight, its colour's weight and use.
    void recordStroke(float size, float r, float g, float b, bool countColour, uint64_t weightMs);
};

// The 12-bit key of the colour maps: four bits per channel, R highest.
int colourUsageKey(float r, float g, float b);

// A JSON number as a counter: not above 0, NaN, infinite or 2^64 and more read as 0; the rest
// truncate toward zero. Anything but a number is 0.
uint64_t jsonUInt64(const QJsonValue& v);

// The local date and time the statistics count under (days and hours). Tests may set it;
// an empty function restores the system clock.
QDateTime statsNow();
void setStatsClock(std::function<QDateTime()> clock);

// The lifetime statistics: the aggregate over every painting, eight counters without a
// per-painting counterpart and the names strokes and lasso shapes count under. One per
// process, in "global_stats.json" of the application data folder; tests make their own over
// a file of theirs. Main thread only.
class StatsStore {
public:
    static constexpr const char* kUnknownBrush = "(unknown brush)";
    // Years of painting with thousands of brushes write a few hundred KiB; a file past this is
    // no store this program wrote, and reading it whole would only freeze the start.
    static constexpr qint64 kMaxStatsFileBytes = qint64(4) << 20;

    // The process-wide store, loaded on first use; never saved at exit.
    static StatsStore& instance();
    // A store over the file at path (empty: never read or written), loaded at once.
    explicit StatsStore(const QString& path);

    // "global_stats.json" in the writable application data folder (made when missing); empty
    // when the platform has none.
    static QString defaultFilePath();
    QString filePath() const { return path_; }

    // Reads the file; a missing, unreadable or non-object file leaves the store empty, and so
    // does one past kMaxStatsFileBytes (refused with a log line, nothing of it read). A file
    // of an earlier form is repaired and rewritten at once.
    void load();
    // Writes the whole file durably; false when nothing was written. A file that existed but
    // did not load is first moved aside, never replaced.
    bool save();
    // Empties the aggregate and the counters, keeps the current names, saves.
    void clear();
    // A document was saved successfully: the aggregate's saves rise and the store is saved.
    void countSave();

    // The panels' calls. A brush preset was activated: counts a switch in the open document's
    // record (null when none) and the aggregate when the user chose it and the name changes.
    void brushActivated(const QString& name, bool chosenByUser, PaintStats* openDocument);
    // Folds the aggregate's entries under the old name into the new one.
    void brushRenamed(const QString& oldName, const QString& newName);
    void lassoPresetChosen(const QString& name) { currentLassoPreset = name; }
    void lassoSettingsEdited() { currentLassoPreset.clear(); }
    void lassoPresetRenamed(const QString& oldName, const QString& newName);

    const UnreadableFileGuard& guard() const { return guard_; }

    PaintStats aggregate;
    uint64_t paintingCount = 0;
    uint64_t keysRebound = 0;
    uint64_t demosRecorded = 0;
    uint64_t demoRecordedMs = 0;
    uint64_t demosExported = 0;
    uint64_t brushesImported = 0;
    uint64_t pageTurns = 0;
    uint64_t ratioBaseMsPainting = 0;
    QString currentBrush = QString::fromLatin1(kUnknownBrush);
    QString currentLassoPreset;

private:
    QString path_;
    UnreadableFileGuard guard_;
};

// The counting sites' one call: adds the amount to the document's record (when there is one)
// and to the lifetime aggregate alike.
void addStat(PaintStats* document, uint64_t PaintStats::*field, uint64_t amount = 1);
void addStat(PaintStats* document, double PaintStats::*field, double amount);
// Raises the field of both records to at least value.
void raiseStat(PaintStats* document, uint64_t PaintStats::*field, uint64_t value);
void raiseStat(PaintStats* document, double PaintStats::*field, double value);

// The counters a stroke moves while it is painted (dabs, travel, pressure) as they stood
// when it began, so that a cancelled stroke can take back what it counted.
struct StrokeTally {
    uint64_t dabs = 0;
    double distancePx = 0.0;
    double pressureSum = 0.0;
    uint64_t pressureSamples = 0;
    double pressureMax = 0.0;

    static StrokeTally of(const PaintStats& s);
    void restoreInto(PaintStats& s) const;
};

// What the end of a brush stroke tells the statistics.
struct FinishedStroke {
    uint64_t ms = 0; // from the stroke's start to its end
    float size = 0.0f;
    float previousSize = 0.0f; // the document's previous stroke; 0 before the first
    Colour colour;             // the foreground colour
    bool eraser = false;
    bool smudge = false;
    bool clone = false;
    bool intoMask = false; // a layer mask or the quick mask
};

// The end-of-stroke update of the document's record and the store's aggregate, in order:
// time and kinds with the strokes by the store's current brush, size changes and the
// histograms, then the dates and hours (today from statsNow), and a new painting counted
// when this stroke gave the document its first date.
void recordFinishedStroke(PaintStats& document, StatsStore& store, const FinishedStroke& stroke);

// Challenge-mode restrictions of a painting. Not stored in the .wip file; presets carry it
// as "limited_mode". Main thread only.
struct LimitedMode {
    bool limitStrokes = false;
    bool blockUndoRedo = false;
    bool blockNewLayers = false;
    bool blockColourSampler = false;
    bool limitColours = false;
    int32_t paletteCount = 3;
    bool fillBackground = false;
    bool blockFlipView = false;
    bool blockPan = false;
    bool blockZoom = false;
    bool blockBrushChange = false;
    bool blockBrushResize = false;
    bool blockFlowBelow100 = false;
    bool limitTime = false;
    bool exportOnDone = false;
    QString exportDirectory; // empty: the user's Pictures folder
    int32_t strokeCap = 100;
    uint64_t strokesUsed = 0; // strokes finished since the record was made
    int32_t timeLimitSeconds = 1200;
    int64_t timerStartMs = 0; // steady-clock start of the time limit; 0 until started
    std::vector<Colour> palette;

    // Whole seconds left at nowMs: INT_MAX without a time limit, the whole limit before the
    // timer starts, never below 0.
    int32_t secondsLeft(int64_t nowMs) const;
    int32_t secondsLeft() const; // against the steady clock now
    bool isTimeUp(int64_t nowMs) const;
    bool isTimeUp() const;
    bool strokesUsedUp() const { return limitStrokes && strokesUsed >= uint64_t(std::max(0, strokeCap)); }
    // One of the twelve restricting flags is set (filling the background and exporting the
    // result restrict nothing).
    bool hasAnyRestriction() const;
};

// Overwrites the fields the object carries with a value of the field's own type.
void limitedModeFromJson(const QJsonObject& o, LimitedMode& mode);
QJsonObject limitedModeToJson(const LimitedMode& mode);
// count colours of distinct brightness (values at least minValueGap apart where the draws
// allow), then fillers.
std::vector<Colour> randomChallengePalette(int count, float minValueGap);

// Milliseconds of the steady clock the challenge timer uses.
int64_t challengeClockMs();

} // namespace vesk
