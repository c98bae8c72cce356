/*
 * Keeps painting statistics in two parallel records, the open document's and a lifetime aggregate,
 * and converts them to JSON and back. Counting calls change both side by side, and a finished
 * stroke is also filed under the store's current brush name, the local date and the hour. The
 * lifetime store reads its file when constructed and writes it when save runs, so counts added in
 * between live in memory. Tables of key and member pairs drive the plain numbers in both JSON
 * directions, while maps, dates and hours are handled one by one. The rest serves a challenge
 * mode: a countdown on the steady clock, its settings as JSON and a random palette.
 */
#include "document/document_stats.h"

#include "core/bounded_file_read.h"
#include "core/durable_save_file.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QStandardPaths>

#include <chrono>
#include <climits>
#include <cmath>
#include <random>

namespace vesk {

namespace {

// Pairs a JSON key with a pointer to member, so one loop can read or write that counter in
// whichever record it is applied to.
struct CounterKey {
    const char* key;
    uint64_t PaintStats::*field;
};

struct RealKey {
    const char* key;
    double PaintStats::*field;
};

// Both fromJson and toJson walk this table, so a counter left out of it is neither saved nor
// loaded. The strings are the file format: after a rename, older files read as 0 for that counter.
// The order of the rows does not matter.
constexpr CounterKey kCounters[] = {
    {"msPainting", &PaintStats::msPainting},
    {"msOnScreen", &PaintStats::msOnScreen},
    {"strokes", &PaintStats::strokes},
    {"eraserStrokes", &PaintStats::eraserStrokes},
    {"dabs", &PaintStats::dabs},
    {"undos", &PaintStats::undos},
    {"redos", &PaintStats::redos},
    {"viewFlips", &PaintStats::viewFlips},
    {"colourPicks", &PaintStats::colourPicks},
    {"saves", &PaintStats::saves},
    {"longestUndoChain", &PaintStats::longestUndoChain},
    {"longestUnsavedStrokes", &PaintStats::longestUnsavedStrokes},
    {"longestUnsavedMs", &PaintStats::longestUnsavedMs},
    {"layersCreated", &PaintStats::layersCreated},
    {"layersDeleted", &PaintStats::layersDeleted},
    {"maxLayers", &PaintStats::maxLayers},
    {"brushSizeChanges", &PaintStats::brushSizeChanges},
    {"pixelPeepMs", &PaintStats::pixelPeepMs},
    {"lassoShapes", &PaintStats::lassoShapes},
    {"lassoCarves", &PaintStats::lassoCarves},
    {"gradients", &PaintStats::gradients},
    {"gradientFillLayers", &PaintStats::gradientFillLayers},
    {"colourFillLayers", &PaintStats::colourFillLayers},
    {"smudgeStrokes", &PaintStats::smudgeStrokes},
    {"brushSwitches", &PaintStats::brushSwitches},
    {"selectionsMade", &PaintStats::selectionsMade},
    {"quickMasksMade", &PaintStats::quickMasksMade},
    {"layerMasksMade", &PaintStats::layerMasksMade},
    {"layersMerged", &PaintStats::layersMerged},
    {"imageExports", &PaintStats::imageExports},
    {"focusAways", &PaintStats::focusAways},
    {"crops", &PaintStats::crops},
    {"transforms", &PaintStats::transforms},
    {"liquifySessions", &PaintStats::liquifySessions},
    {"textLayers", &PaintStats::textLayers},
    {"adjustmentLayers", &PaintStats::adjustmentLayers},
    {"filterEdits", &PaintStats::filterEdits},
    {"cloneStrokes", &PaintStats::cloneStrokes},
    {"pastes", &PaintStats::pastes},
    {"documentResizes", &PaintStats::documentResizes},
    {"pressureSamples", &PaintStats::pressureSamples},
};

constexpr RealKey kReals[] = {
    {"distancePx", &PaintStats::distancePx},   {"canvasSpinDegrees", &PaintStats::canvasSpinDegrees},
    {"peakZoom", &PaintStats::peakZoom},       {"pressureSum", &PaintStats::pressureSum},
    {"pressureMax", &PaintStats::pressureMax},
};

// Matched by index with the counter arrays in load and save. All three lists need the same order
// and length, or a value ends up under another counter's key.
constexpr const char* kStoreCounters[] = {"paintingCount",  "keysRebound",        "demosRecorded",
                                          "demoRecordedMs", "demosExported",      "brushesImported",
                                          "pageTurns",      "ratioBaseMsPainting"};

// JSON object keys are text, so numeric keys are written in decimal; the signed size buckets go
// through here too. Values become doubles, which are exact up to 2^53.
template <typename Map> QJsonObject unsignedKeyed(const Map& map) {
    QJsonObject o;
    for (const auto& [key, value] : map)
        o.insert(QString::number(key), double(value));
    return o;
}

QJsonObject nameKeyed(const std::map<QString, uint64_t>& map) {
    QJsonObject o;
    for (const auto& [key, value] : map)
        o.insert(key, double(value));
    return o;
}

// A missing or non-object value converts to an empty object, so the map simply ends up empty.
void readNames(const QJsonValue& v, std::map<QString, uint64_t>& out) {
    out.clear();
    const QJsonObject o = v.toObject();
    for (auto it = o.begin(); it != o.end(); ++it)
        out[it.key()] = jsonUInt64(it.value());
}

void readColourKeys(const QJsonValue& v, std::map<uint32_t, uint64_t>& out) {
    out.clear();
    const QJsonObject o = v.toObject();
    for (auto it = o.begin(); it != o.end(); ++it) {
        bool ok = false;
        const qulonglong key = it.key().toULongLong(&ok);
        // A key that is not a decimal number or exceeds 32 bits is filed under 0, which is also
        // the key of black. Entries are assigned, not added, so the last one visited stays.
        out[ok && key <= 0xFFFFFFFFull ? uint32_t(key) : 0u] = jsonUInt64(it.value());
    }
}

// NaN fails the comparison as negatives do, so both read as 0.
double positiveDouble(const QJsonValue& v) {
    const double d = v.toDouble(0.0);
    return d > 0.0 ? d : 0.0;
}

// Holds the replacement clock, empty by default. It is returned by reference so that setStatsClock
// can assign to it.
std::function<QDateTime()>& statsClock() {
    static std::function<QDateTime()> clock;
    return clock;
}

// Adds to what the new name already holds: with 5 strokes under the old name and 3 under the new
// one, the new name ends with 8 and the old entry is gone.
void foldNamed(std::map<QString, uint64_t>& map, const QString& from, const QString& to) {
    const auto it = map.find(from);
    if (it == map.end() || from == to)
        return;
    // Copied out first, because erasing the entry invalidates the iterator.
    const uint64_t value = it->second;
    map.erase(it);
    map[to] += value;
}

// This is the process-wide store, so the first call may read the statistics file.
PaintStats& lifetime() {
    return StatsStore::instance().aggregate;
}

} // namespace

// --- PaintStats

uint64_t jsonUInt64(const QJsonValue& v) {
    const double d = v.toDouble(0.0);
    // 2^64 and beyond (and infinity) do not fit; converting them would be undefined.
    if (!(d > 0.0) || !std::isfinite(d) || d >= 18446744073709551616.0)
        return 0;
    return uint64_t(d);
}

// Each channel is rounded to the nearest of 16 levels. For (1.0, 0.5, 0.0) the levels are 15, 8
// and 0, giving 15 * 256 + 8 * 16 + 0 = 3968; white gives 4095.
int colourUsageKey(float r, float g, float b) {
    const auto nibble = [](float c) {
        const int n = int(std::clamp(c, 0.0f, 1.0f) * 15.0f + 0.5f);
        return std::clamp(n, 0, 15);
    };
    return nibble(r) * 256 + nibble(g) * 16 + nibble(b);
}

// The reset comes first because the loops for size buckets, days and hours only assign what they
// find, and the first date is touched only when its key exists.
void PaintStats::fromJson(const QJsonObject& o) {
    *this = PaintStats();
    for (const CounterKey& k : kCounters)
        this->*(k.field) = jsonUInt64(o.value(QLatin1String(k.key)));
    for (const RealKey& k : kReals)
        this->*(k.field) = positiveDouble(o.value(QLatin1String(k.key)));
    // Malformed text parses to a null date, the same as an absent key. The next finished stroke
    // then counts as the document's first.
    if (o.contains(QLatin1String("firstStrokeDate")))
        firstStrokeDate =
            QDate::fromString(o.value(QLatin1String("firstStrokeDate")).toString(), Qt::ISODate);
    readNames(o.value(QLatin1String("brushStrokes")), brushStrokes);
    readNames(o.value(QLatin1String("brushMs")), brushMs);
    readNames(o.value(QLatin1String("lassoPresetShapes")), lassoPresetShapes);
    readColourKeys(o.value(QLatin1String("lassoColourWeight")), lassoColourWeight);
    readColourKeys(o.value(QLatin1String("lassoColourUses")), lassoColourUses);
    readColourKeys(o.value(QLatin1String("colourWeight")), colourWeight);
    readColourKeys(o.value(QLatin1String("colourUses")), colourUses);
    const QJsonObject sizes = o.value(QLatin1String("sizeBuckets")).toObject();
    for (auto it = sizes.begin(); it != sizes.end(); ++it) {
        bool ok = false;
        const qlonglong key = it.key().toLongLong(&ok);
        // Keys outside the int32_t range or not numeric fall into bucket 0, the one for sizes from
        // 1 to just under 2 pixels.
        sizeBuckets[ok && key >= INT32_MIN && key <= INT32_MAX ? int32_t(key) : 0] = jsonUInt64(it.value());
    }
    const QJsonObject days = o.value(QLatin1String("dayLog")).toObject();
    for (auto it = days.begin(); it != days.end(); ++it) {
        const QDate day = QDate::fromString(it.key(), Qt::ISODate);
        // Unlike the numeric keys above, an unreadable day is dropped, not gathered under a
        // substitute key.
        if (day.isValid())
            dayLog[day] = jsonUInt64(it.value());
    }
    const QJsonArray hours = o.value(QLatin1String("hourHistogram")).toArray();
    // The bound keeps a longer list from writing past the fixed array; a shorter one leaves the
    // remaining hours at zero.
    for (qsizetype i = 0; i < std::min<qsizetype>(hours.size(), 24); ++i)
        hourHistogram[size_t(i)] = jsonUInt64(hours.at(i));
}

QJsonObject PaintStats::toJson() const {
    QJsonObject o;
    for (const CounterKey& k : kCounters)
        o.insert(QLatin1String(k.key), double(this->*(k.field)));
    for (const RealKey& k : kReals)
        o.insert(QLatin1String(k.key), this->*(k.field));
    // A null date has no text form, so the key is left out, and fromJson then leaves the date
    // null.
    if (firstStrokeDate.isValid())
        o.insert(QLatin1String("firstStrokeDate"), firstStrokeDate.toString(Qt::ISODate));
    o.insert(QLatin1String("brushStrokes"), nameKeyed(brushStrokes));
    o.insert(QLatin1String("brushMs"), nameKeyed(brushMs));
    o.insert(QLatin1String("lassoPresetShapes"), nameKeyed(lassoPresetShapes));
    o.insert(QLatin1String("lassoColourWeight"), unsignedKeyed(lassoColourWeight));
    o.insert(QLatin1String("lassoColourUses"), unsignedKeyed(lassoColourUses));
    o.insert(QLatin1String("colourWeight"), unsignedKeyed(colourWeight));
    o.insert(QLatin1String("colourUses"), unsignedKeyed(colourUses));
    o.insert(QLatin1String("sizeBuckets"), unsignedKeyed(sizeBuckets));
    QJsonObject days;
    for (const auto& [day, ms] : dayLog)
        days.insert(day.toString(Qt::ISODate), double(ms));
    o.insert(QLatin1String("dayLog"), days);
    QJsonArray hours;
    for (uint64_t ms : hourHistogram)
        hours.append(double(ms));
    o.insert(QLatin1String("hourHistogram"), hours);
    return o;
}

QByteArray PaintStats::toJsonBytes() const {
    return QJsonDocument(toJson()).toJson(QJsonDocument::Compact);
}

bool PaintStats::loadFromJson(const QByteArray& bytes) {
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    // Checked before fromJson, which wipes the record as its first step. Bytes that do not parse
    // give a null document, which is not an object.
    if (!doc.isObject())
        return false;
    fromJson(doc.object());
    return true;
}

void PaintStats::recordStroke(float size, float r, float g, float b, bool countColour, uint64_t weightMs) {
    // Sizes under 1 get no bucket. The test also keeps 0 and NaN away from the logarithm, whose
    // result could not be converted to an integer. A 50 pixel brush has log2 of about 5.64 and
    // lands in bucket 5, which covers 32 to just under 64.
    if (size >= 1.0f)
        ++sizeBuckets[int32_t(std::floor(std::log2(size)))];
    // A stroke of 0 ms adds neither weight nor use, so the two maps gain their keys together.
    if (countColour && weightMs != 0) {
        const uint32_t key = uint32_t(colourUsageKey(r, g, b));
        colourWeight[key] += weightMs;
        ++colourUses[key];
    }
}

QDateTime statsNow() {
    const std::function<QDateTime()>& clock = statsClock();
    return clock ? clock() : QDateTime::currentDateTime();
}

void setStatsClock(std::function<QDateTime()> clock) {
    statsClock() = std::move(clock);
}

// --- StatsStore

StatsStore& StatsStore::instance() {
    // The data folder's path depends on the application and organisation names, so these must be
    // set before the first call, which fixes the path for the whole run.
    static StatsStore store(defaultFilePath());
    return store;
}

StatsStore::StatsStore(const QString& path) : path_(path) {
    load();
}

QString StatsStore::defaultFilePath() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // The empty path is a valid result: load and save both return at once on it, and the store
    // then works in memory alone.
    if (folder.isEmpty())
        return {};
    QDir().mkpath(folder);
    return folder + QStringLiteral("/global_stats.json");
}

// Besides filling the store, this tells the guard whether the file was readable, which decides how
// a later save treats the existing file.
void StatsStore::load() {
    if (path_.isEmpty())
        return;
    QByteArray bytes;
    const BoundedRead read = readBoundedFile(path_, kMaxStatsFileBytes, bytes);
    // No file is the normal first run, so it counts as readable and the first save can create it.
    if (read == BoundedRead::Missing) {
        guard_.markReadable();
        return;
    }
    if (read != BoundedRead::Ok) {
        // Kept for the user like a damaged file: the guard moves it aside before a save.
        if (read == BoundedRead::TooLarge)
            logOversizedFile("[Stats]", path_, kMaxStatsFileBytes);
        guard_.markUnreadable(path_);
        return;
    }
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    // Releases the raw text, which can be as large as the size limit, before the records are
    // built.
    bytes.clear();
    if (!doc.isObject()) {
        guard_.markUnreadable(path_);
        return;
    }
    guard_.markReadable();
    const QJsonObject o = doc.object();
    if (o.contains(QLatin1String("aggregate"))) {
        aggregate.fromJson(o.value(QLatin1String("aggregate")).toObject());
        uint64_t* counters[] = {&paintingCount, &keysRebound,     &demosRecorded, &demoRecordedMs,
                                &demosExported, &brushesImported, &pageTurns,     &ratioBaseMsPainting};
        for (size_t i = 0; i < std::size(kStoreCounters); ++i)
            *counters[i] = jsonUInt64(o.value(QLatin1String(kStoreCounters[i])));
    } else {
        // Without an "aggregate" key the whole object is taken as a bare record. The store's own
        // counters are then left at their present values.
        aggregate.fromJson(o);
    }
    // A file without this key reads as 0 and goes through both repair steps. Generation 1 skips
    // the first step and loses just the two colour maps below.
    const double g = o.value(QLatin1String("repairGeneration")).toDouble(0.0);
    if (!(g < 2.0)) // 2 and later (NaN counts as later too: left alone)
        return;
    if (g < 1.0) {
        // On-screen time, pixel peeping and undo chains were counted wrongly before.
        aggregate.msOnScreen = 0;
        aggregate.pixelPeepMs = 0;
        aggregate.longestUndoChain = 0;
        // On-screen time restarts at 0 while painting time is kept. Noting the painting time here
        // lets msPainting minus this base start from 0 at the same moment.
        ratioBaseMsPainting = aggregate.msPainting;
    }
    aggregate.colourWeight.clear();
    aggregate.colourUses.clear();
    // Saving stores generation 2, so the repair does not run again. Until a save succeeds, the
    // next load repeats it.
    save();
}

bool StatsStore::save() {
    // The guard is asked before anything is written, and its refusal ends the save with the file
    // untouched by the write below.
    if (path_.isEmpty() || !guard_.beforeWrite("[Stats]"))
        return false;
    QJsonObject o;
    o.insert(QLatin1String("aggregate"), aggregate.toJson());
    const uint64_t counters[] = {paintingCount, keysRebound,     demosRecorded, demoRecordedMs,
                                 demosExported, brushesImported, pageTurns,     ratioBaseMsPainting};
    for (size_t i = 0; i < std::size(kStoreCounters); ++i)
        o.insert(QLatin1String(kStoreCounters[i]), double(counters[i]));
    // Has to agree with the threshold in load: with a lower number here, each start would clear
    // the colour maps again.
    o.insert(QLatin1String("repairGeneration"), 2);
    QString error;
    if (!saveFileDurably(path_, QJsonDocument(o).toJson(QJsonDocument::Indented), &error)) {
        qWarning().noquote() << "[Stats] could not save" << path_ << error;
        return false;
    }
    return true;
}

// Memory is emptied whether or not the save succeeds; after a failed one, the old figures can come
// back at the next load. The ratio base is zeroed along with the painting time it was taken from.
void StatsStore::clear() {
    aggregate = PaintStats();
    paintingCount = keysRebound = demosRecorded = demoRecordedMs = 0;
    demosExported = brushesImported = pageTurns = ratioBaseMsPainting = 0;
    save();
}

void StatsStore::countSave() {
    ++aggregate.saves;
    save();
}

void StatsStore::brushActivated(const QString& name, bool chosenByUser, PaintStats* openDocument) {
    // The comparison needs the previous name, so it comes before currentBrush is updated. With no
    // open document, neither record counts the switch.
    if (chosenByUser && openDocument && name != currentBrush) {
        ++openDocument->brushSwitches;
        ++aggregate.brushSwitches;
    }
    // An empty name keeps the last known brush, so later strokes are still filed under a real
    // name.
    if (!name.isEmpty())
        currentBrush = name;
}

void StatsStore::brushRenamed(const QString& oldName, const QString& newName) {
    foldNamed(aggregate.brushStrokes, oldName, newName);
    foldNamed(aggregate.brushMs, oldName, newName);
    // Without this, the next stroke would create the old entry again. Document records are not
    // touched and keep the old name.
    if (currentBrush == oldName)
        currentBrush = newName;
}

void StatsStore::lassoPresetRenamed(const QString& oldName, const QString& newName) {
    foldNamed(aggregate.lassoPresetShapes, oldName, newName);
    if (currentLassoPreset == oldName)
        currentLassoPreset = newName;
}

void addStat(PaintStats* document, uint64_t PaintStats::*field, uint64_t amount) {
    if (document)
        document->*field += amount;
    lifetime().*field += amount;
}

// The type of the member pointer selects this overload, so a whole-number amount still works for a
// real field.
void addStat(PaintStats* document, double PaintStats::*field, double amount) {
    if (document)
        document->*field += amount;
    lifetime().*field += amount;
}

// Each record is compared with its own maximum. Raising to 12 when the document holds 10 and the
// aggregate 30 gives 12 and 30.
void raiseStat(PaintStats* document, uint64_t PaintStats::*field, uint64_t value) {
    if (document)
        document->*field = std::max(document->*field, value);
    lifetime().*field = std::max(lifetime().*field, value);
}

void raiseStat(PaintStats* document, double PaintStats::*field, double value) {
    if (document)
        document->*field = std::max(document->*field, value);
    lifetime().*field = std::max(lifetime().*field, value);
}

StrokeTally StrokeTally::of(const PaintStats& s) {
    return StrokeTally{s.dabs, s.distancePx, s.pressureSum, s.pressureSamples, s.pressureMax};
}

// Puts back absolute values, not differences, because a raised pressure maximum cannot be undone
// by subtraction. The tally must return to the record it was taken from; in another one it would
// overwrite unrelated totals.
void StrokeTally::restoreInto(PaintStats& s) const {
    s.dabs = dabs;
    s.distancePx = distancePx;
    s.pressureSum = pressureSum;
    s.pressureSamples = pressureSamples;
    s.pressureMax = pressureMax;
}

void recordFinishedStroke(PaintStats& document, StatsStore& store, const FinishedStroke& stroke) {
    PaintStats* const records[] = {&document, &store.aggregate};
    for (PaintStats* r : records) {
        r->msPainting += stroke.ms;
        ++r->strokes;
        // The kinds are independent flags: a stroke with two of them set raises both counters, but
        // strokes just once.
        r->eraserStrokes += stroke.eraser ? 1 : 0;
        r->smudgeStrokes += stroke.smudge ? 1 : 0;
        r->cloneStrokes += stroke.clone ? 1 : 0;
        // Strokes finished before a brush is activated gather under the store's initial
        // placeholder name.
        ++r->brushStrokes[store.currentBrush];
        r->brushMs[store.currentBrush] += stroke.ms;
    }
    // A previous size of 0 means there was no earlier stroke, which is not a change. The tolerance
    // absorbs float noise: 20 to 20.005 does not count, 20 to 21 does.
    const bool sizeChanged =
        stroke.previousSize > 0.0f && std::fabs(stroke.size - stroke.previousSize) > 0.01f;
    // Strokes of these kinds still get their size bucket, but the foreground colour receives no
    // weight from them.
    const bool countColour = !(stroke.eraser || stroke.smudge || stroke.clone || stroke.intoMask);
    for (PaintStats* r : records) {
        r->brushSizeChanges += sizeChanged ? 1 : 0;
        r->recordStroke(stroke.size, stroke.colour.r, stroke.colour.g, stroke.colour.b, countColour,
                        stroke.ms);
    }
    // One clock reading serves both day and hour, so they cannot disagree around midnight. The
    // whole duration goes to the moment the stroke ended: one from 23:59 to 00:01 counts fully
    // under the new day, hour 0.
    const QDateTime now = statsNow();
    const QDate today = now.date();
    // Read before the loop below fills in the date; afterwards the first stroke could no longer be
    // recognised.
    const bool firstDate = document.firstStrokeDate.isNull();
    for (PaintStats* r : records) {
        // A date later than today, possible after the clock was set back, is pulled back to today.
        if (r->firstStrokeDate.isNull() || r->firstStrokeDate > today)
            r->firstStrokeDate = today;
        r->dayLog[today] += stroke.ms;
        // An invalid time reports hour -1, which the clamp turns into 0 so the index stays inside
        // the array.
        r->hourHistogram[size_t(std::clamp(now.time().hour(), 0, 23))] += stroke.ms;
    }
    if (firstDate)
        ++store.paintingCount;
}

// --- LimitedMode

int64_t challengeClockMs() {
    using namespace std::chrono;
    // The steady clock does not jump when the system time is changed. Its origin is arbitrary, so
    // values are useful only as differences within one run.
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count() / 1000000;
}

int32_t LimitedMode::secondsLeft(int64_t nowMs) const {
    if (!limitTime)
        return INT_MAX;
    if (timerStartMs == 0)
        return timeLimitSeconds;
    // Elapsed time is cut to whole seconds, so the display rounds up: with a limit of 1200, 999 ms
    // still shows 1200 and 1999 ms shows 1199.
    const int64_t elapsed = (nowMs - timerStartMs) / 1000;
    const int64_t remaining = int64_t(timeLimitSeconds) - elapsed;
    // The upper cap matters when nowMs lies before the start: elapsed is then negative and the
    // remainder can exceed an int32_t.
    return remaining > 0 ? int32_t(std::min<int64_t>(remaining, INT_MAX)) : 0;
}

int32_t LimitedMode::secondsLeft() const {
    return secondsLeft(challengeClockMs());
}

bool LimitedMode::isTimeUp(int64_t nowMs) const {
    // The start is tested separately because a limit of 0 seconds gives 0 left even before the
    // timer runs, and that must not count as time up.
    return limitTime && timerStartMs != 0 && secondsLeft(nowMs) == 0;
}

bool LimitedMode::isTimeUp() const {
    return isTimeUp(challengeClockMs());
}

// Looks at the switches alone, not at the amounts: a stroke limit counts even with strokes to
// spare. A new restricting flag has to be added here too.
bool LimitedMode::hasAnyRestriction() const {
    return limitStrokes || blockUndoRedo || blockNewLayers || blockColourSampler || limitColours ||
           blockFlipView || blockPan || blockZoom || blockBrushChange || blockBrushResize ||
           blockFlowBelow100 || limitTime;
}

// Absent or mistyped keys keep what the caller's mode already holds, so defaults survive a partial
// object. The strokes used, the timer start and the palette are not read.
void limitedModeFromJson(const QJsonObject& o, LimitedMode& mode) {
    const auto flag = [&](const char* key, bool LimitedMode::*field) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isBool())
            mode.*field = v.toBool();
    };
    const auto whole = [&](const char* key, int32_t LimitedMode::*field) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (!v.isDouble())
            return;
        const double d = v.toDouble();
        // A fraction such as 2.5 is ignored, not rounded. The range is checked before the cast
        // because converting an out-of-range double is undefined. Negative numbers are accepted.
        if (std::isfinite(d) && d == std::floor(d) && d >= double(INT32_MIN) && d <= double(INT32_MAX))
            mode.*field = int32_t(d);
    };
    flag("limit_strokes", &LimitedMode::limitStrokes);
    whole("stroke_cap", &LimitedMode::strokeCap);
    flag("limit_time", &LimitedMode::limitTime);
    whole("time_limit_seconds", &LimitedMode::timeLimitSeconds);
    flag("block_undo_redo", &LimitedMode::blockUndoRedo);
    flag("block_new_layers", &LimitedMode::blockNewLayers);
    flag("block_colour_sampler", &LimitedMode::blockColourSampler);
    flag("limit_colours", &LimitedMode::limitColours);
    whole("palette_count", &LimitedMode::paletteCount);
    flag("fill_background", &LimitedMode::fillBackground);
    flag("block_flip_view", &LimitedMode::blockFlipView);
    flag("block_pan", &LimitedMode::blockPan);
    flag("block_zoom", &LimitedMode::blockZoom);
    flag("block_brush_change", &LimitedMode::blockBrushChange);
    flag("block_brush_resize", &LimitedMode::blockBrushResize);
    flag("block_flow_below_100", &LimitedMode::blockFlowBelow100);
    flag("export_on_done", &LimitedMode::exportOnDone);
    const QJsonValue dir = o.value(QLatin1String("export_directory"));
    if (dir.isString())
        mode.exportDirectory = dir.toString();
}

// Writes settings without progress: strokes used, timer start and palette stay out. The keys must
// match those in limitedModeFromJson.
QJsonObject limitedModeToJson(const LimitedMode& mode) {
    QJsonObject o;
    o.insert(QLatin1String("limit_strokes"), mode.limitStrokes);
    o.insert(QLatin1String("block_undo_redo"), mode.blockUndoRedo);
    o.insert(QLatin1String("block_new_layers"), mode.blockNewLayers);
    o.insert(QLatin1String("block_colour_sampler"), mode.blockColourSampler);
    o.insert(QLatin1String("limit_colours"), mode.limitColours);
    o.insert(QLatin1String("palette_count"), mode.paletteCount);
    o.insert(QLatin1String("fill_background"), mode.fillBackground);
    o.insert(QLatin1String("block_flip_view"), mode.blockFlipView);
    o.insert(QLatin1String("block_pan"), mode.blockPan);
    o.insert(QLatin1String("block_zoom"), mode.blockZoom);
    o.insert(QLatin1String("block_brush_change"), mode.blockBrushChange);
    o.insert(QLatin1String("block_brush_resize"), mode.blockBrushResize);
    o.insert(QLatin1String("block_flow_below_100"), mode.blockFlowBelow100);
    o.insert(QLatin1String("limit_time"), mode.limitTime);
    o.insert(QLatin1String("export_on_done"), mode.exportOnDone);
    o.insert(QLatin1String("export_directory"), mode.exportDirectory);
    o.insert(QLatin1String("stroke_cap"), mode.strokeCap);
    o.insert(QLatin1String("time_limit_seconds"), mode.timeLimitSeconds);
    return o;
}

namespace {

// Takes hue in degrees from 0 to 360, saturation and value from 0 to 1. For (90, 1, 0.8), c is
// 0.8, hp is 1.5, x is 0.8 * 0.5 = 0.4 and m is 0, giving red 0.4, green 0.8, blue 0. The largest
// channel is c + m, which equals v; the palette's distance test relies on that.
Colour hsvColour(float h, float s, float v) {
    const float c = v * s;
    const float hp = std::fmod(h / 60.0f, 2.0f);
    const float x = c * (1.0f - std::fabs(hp - 1.0f));
    const float m = v - c;
    float r = 0.0f, g = 0.0f, b = 0.0f;
    if (h < 60.0f) {
        r = c, g = x;
    } else if (h < 120.0f) {
        r = x, g = c;
    } else if (h < 180.0f) {
        g = c, b = x;
    } else if (h < 240.0f) {
        g = x, b = c;
    } else if (h < 300.0f) {
        r = x, b = c;
    } else {
        r = c, b = x;
    }
    return Colour{r + m, g + m, b + m, 1.0f};
}

} // namespace

std::vector<Colour> randomChallengePalette(int count, float minValueGap) {
    std::vector<Colour> out;
    if (count <= 0)
        return out;
    out.reserve(size_t(count));
    using namespace std::chrono;
    // Seeded from the low 32 bits of the steady clock's nanoseconds, so a palette is not
    // reproducible from its arguments.
    std::mt19937 twister(
        uint32_t(uint64_t(duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count())));
    // Scales a 32-bit draw to the range 0 to 1. Float rounding lets the highest draws reach
    // exactly 1, so a hue of 360 can occur; hsvColour gives it the same red as 0.
    const auto draw = [&] { return float(twister()) * 2.3283064365386963e-10f; };
    // The limit on attempts ends the search when the gap cannot be met. Values span 0.15 to 1, so
    // a gap of 0.3 leaves room for three colours at most, however many are asked for.
    for (int attempt = 0; attempt < 200 && int(out.size()) < count; ++attempt) {
        const float h = draw() * 360.0f;
        const float s = 0.45f + draw() * 0.55f;
        const float v = 0.15f + draw() * 0.85f;
        // Recovers the value of an accepted colour as its largest channel. Hue and saturation are
        // not compared, so two similar hues may both be kept.
        const bool tooClose = std::any_of(out.begin(), out.end(), [&](const Colour& c) {
            return std::fabs(std::max({c.r, c.g, c.b}) - v) < minValueGap;
        });
        if (!tooClose)
            out.push_back(hsvColour(h, s, v));
    }
    // Fillers ignore the gap but guarantee the count. Their value follows their position from 0.2
    // to 0.9: with 3 of 5 found, the next gets 3 / 4 * 0.7 + 0.2 = 0.725. The inner maximum
    // prevents division by zero when count is 1.
    while (int(out.size()) < count) {
        const float h = draw() * 360.0f;
        const float v = float(out.size()) / float(std::max(count - 1, 1)) * 0.7f + 0.2f;
        out.push_back(hsvColour(h, 0.7f, v));
    }
    return out;
}

} // namespace vesk
