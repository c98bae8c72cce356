/*
 * Keeps the program's preferences in a per-user QSettings store behind typed getters and setters.
 * One key list is expanded twice: into accessors that go through read() and write(), and into a
 * table for generic access that calls those accessors. Both directions apply the key's limits, so
 * a value edited by hand in the store is normalised when read. Defaults and limits for memory
 * budgets depend on the machine's startup facts, while the colour reduction settings are read and
 * written as one group with their own rules.
 */
#include "settings/app_settings.h"

#include "core/limited_palette.h"
#include "settings/startup_facts.h"
#include "settings/stored_value.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace vesk {

namespace {

// These two names locate the store, so changing either one leaves existing users' settings behind.
const QString kOrganisation = QStringLiteral("Quorrin Studios");
const QString kApplication = QStringLiteral("Vesk Paint");

// A stored value that does not convert reads as the type's zero value, which the
// key's limits then normalise like any other value.
template <class T> T fromStored(const QVariant& v);
// The general template has no body, so a setting of a new type needs a specialisation here before
// the program builds.
template <> bool fromStored<bool>(const QVariant& v) {
    return v.toBool();
}
template <> int fromStored<int>(const QVariant& v) {
    return v.toInt();
}
template <> float fromStored<float>(const QVariant& v) {
    return v.toFloat();
}
template <> QString fromStored<QString>(const QVariant& v) {
    return v.toString();
}
template <> QStringList fromStored<QStringList>(const QVariant& v) {
    return v.toStringList();
}
template <> QColor fromStored<QColor>(const QVariant& v) {
    return v.canConvert<QColor>() ? v.value<QColor>() : QColor();
}
// Only 1 means round; any other number, or text that is not a number, gives the rectangle.
template <> CanvasShape fromStored<CanvasShape>(const QVariant& v) {
    return v.toInt() == 1 ? CanvasShape::Round : CanvasShape::Rectangle;
}

template <class T> QVariant toStored(const T& v) {
    return QVariant::fromValue(v);
}
template <> QVariant toStored<CanvasShape>(const CanvasShape& v) {
    return v == CanvasShape::Round ? 1 : 0;
}

template <class T> bool sameValue(const T& a, const T& b) {
    return a == b;
}
// Steps of up to 0.001 count as no change, so moving from 0.5 to 0.5005 is neither stored nor
// signalled by the setter kinds that compare.
template <> bool sameValue<float>(const float& a, const float& b) {
    return std::fabs(a - b) <= 0.001f;
}

// Serves signals with and without an argument; the empty pack selects the call that drops the
// value.
template <class... A, class T> void fire(AppSettings* s, void (AppSettings::*sig)(A...), const T& v) {
    if constexpr (sizeof...(A) == 0)
        emit(s->*sig)();
    else
        emit(s->*sig)(v);
}
// write() picks its case at run time, so the fire() calls must compile even for keys without a
// signal. This overload takes their nullptr and does nothing.
template <class T> void fire(AppSettings*, std::nullptr_t, const T&) {}

int64_t clamp64(int64_t v, int64_t lo, int64_t hi) {
    return std::clamp(v, lo, hi);
}

} // namespace

// The choice is stored at once, so it is made a single time: a geometry saved later in a new
// install no longer switches it to 0. This has to run before the main window first saves its
// geometry.
AppSettings::AppSettings()
    : settings(QSettings::NativeFormat, QSettings::UserScope, kOrganisation, kApplication) {
    // First run: people who have used the program before (the main window saved its
    // geometry) keep the leather workspace; new installs get the tiling image.
    if (!settings.contains(QStringLiteral("canvas/workspaceBackground")))
        settings.setValue(QStringLiteral("canvas/workspaceBackground"),
                          settings.contains(QStringLiteral("ui/geometry")) ? 0 : 2);
}

AppSettings::~AppSettings() = default;

// The reaper deletes the object during static destruction, so code that runs after that must not
// call instance().
AppSettings& AppSettings::instance() {
    static AppSettings* object = new AppSettings; // C++ guarantees one construction under races
    static struct Reaper {
        ~Reaper() { delete object; } // the store writes pending changes as it goes
    } reaper;
    return *object;
}

// Only the lower-case "general/" prefix changes: "general/x" becomes "General/x", and "canvas/x"
// stays as it is. Reading and writing both pass through here, or they would miss each other's
// entries.
QString AppSettings::storeKey(const char* key) {
    static const QLatin1String general("general/");
    const QLatin1String k(key);
    if (k.startsWith(general))
        return QStringLiteral("General/") + QString(k.mid(general.size()));
    return QString(k);
}

// The default makes the same trip as a stored value, through toStored(), fromStored() and the
// limits, so a default outside its limits comes back normalised too.
template <class T, class L> T AppSettings::read(const char* key, const T& def, const L& limits) const {
    return lim::apply(limits, fromStored<T>(settings.value(storeKey(key), toStored(def))));
}

template <class T, class L, class Sig>
void AppSettings::write(const char* key, const T& value, const T& def, const L& limits, SetterKind kind,
                        Sig sig) {
    const QString k = storeKey(key);
    const T normalised = lim::apply(limits, value);
    switch (kind) {
    case SetterKind::Plain:
        storeIfChanged(settings, k, toStored(normalised));
        return;
    case SetterKind::Always:
        storeIfChanged(settings, k, toStored(normalised));
        fire(this, sig, normalised);
        return;
    // If the limit is 100 and 100 is stored, a request for 150 differs from 100, so 100 is written
    // again and the signal fires. Under Notifying the same request is first reduced to 100,
    // compares equal and returns.
    case SetterKind::NotifyingRaw:
        // Compares what the caller asked for, so an out-of-range request rewrites the clamped value.
        if (sameValue(value, read(key, def, limits)))
            return;
        settings.setValue(k, toStored(normalised));
        fire(this, sig, normalised);
        return;
    case SetterKind::Quiet:
    case SetterKind::Notifying:
        // read() gives the default for an absent key, so setting a key to its default leaves it
        // absent, and it goes on following a default that depends on the machine.
        if (sameValue(normalised, read(key, def, limits)))
            return;
        settings.setValue(k, toStored(normalised));
        if (kind == SetterKind::Notifying)
            fire(this, sig, normalised);
        return;
    }
}

#define SIG(name) &AppSettings::name
#define NOSIG nullptr
#define VESK_DEFINE_ACCESSORS(Type, getter, setter, key, def, limits, kind, sig)                             \
    settingtype::Type AppSettings::getter() const {                                                          \
        return read<settingtype::Type>(key, def, limits);                                                    \
    }                                                                                                        \
    void AppSettings::setter(const settingtype::Type& value) {                                               \
        write<settingtype::Type>(key, value, def, limits, SetterKind::kind, sig);                            \
    }
// The default and limit expressions are pasted into each accessor body, so they are evaluated at
// every call and not once at startup.
VESK_SETTINGS_KEYS(VESK_DEFINE_ACCESSORS)
#undef VESK_DEFINE_ACCESSORS
#undef SIG
#undef NOSIG

// Memory-dependent values: 64-bit arithmetic, truncating divisions; a figure of 0
// or below counts as not obtained.
int AppSettings::defaultGpuTileCacheMB() {
    const int64_t v = startupFacts().vramMB;
    return v <= 0 ? 2048 : int(clamp64(v / 2, 256, 65536));
}
// Leaves a tenth of the video memory free: 8192 * 9 / 10 gives 7372. Multiplying before dividing
// keeps the precision that 8192 / 10 * 9 would lose.
int AppSettings::maxGpuTileCacheMB() {
    const int64_t v = startupFacts().vramMB;
    return v <= 0 ? 65536 : int(clamp64(v * 9 / 10, 256, 65536));
}
// A quarter of the RAM: 16384 MB gives 4096, while 2048 MB gives 512 and is raised to 1024.
int AppSettings::defaultTileRamBudgetMB() {
    const int64_t r = startupFacts().ramMB;
    return r <= 0 ? 4096 : int(clamp64(r / 4, 1024, 32768));
}
int AppSettings::maxTileRamBudgetMB() {
    const int64_t r = startupFacts().ramMB;
    return r <= 0 ? 262144 : int(clamp64(r, 4096, 262144));
}
// An eighth of the RAM: 16384 MB gives 2048. Any machine with 4096 MB or less gets the floor of
// 512, which is also the value for an unknown size.
int AppSettings::defaultUndoMemoryBudgetMB() {
    const int64_t r = startupFacts().ramMB;
    return r <= 0 ? 512 : int(clamp64(r / 8, 512, 8192));
}
// The ceiling never falls below 8192, the largest value the default can take, so the default
// always fits under it.
int AppSettings::maxUndoMemoryBudgetMB() {
    const int64_t r = startupFacts().ramMB;
    return r <= 0 ? 8192 : int(clamp64(r, 8192, 1048576));
}
// Follows the undo default's formula, but an unknown RAM size gives 1024 here and not the floor.
int AppSettings::defaultPagePreloadBudgetMB() {
    const int64_t r = startupFacts().ramMB;
    return r <= 0 ? 1024 : int(clamp64(r / 8, 512, 8192));
}

QuantiseSettings AppSettings::quantiseSettings() const {
    QuantiseSettings q;
    q.enabled = settings.value(QStringLiteral("colour/reduceEnabled"), false).toBool();
    q.show = settings.value(QStringLiteral("colour/reduceShow"), false).toBool();
    q.bitsR = std::clamp(settings.value(QStringLiteral("colour/reduceBitsR"), 6).toInt(), 1, 8);
    q.bitsG = std::clamp(settings.value(QStringLiteral("colour/reduceBitsG"), 6).toInt(), 1, 8);
    q.bitsB = std::clamp(settings.value(QStringLiteral("colour/reduceBitsB"), 6).toInt(), 1, 8);
    // The default of -1 marks a store without this key. It and any number outside 0 to 2 fall back
    // to the older flag, which can only choose between modes 0 and 1.
    const int mode = settings.value(QStringLiteral("colour/reduceMode"), -1).toInt();
    if (mode >= 0 && mode <= 2)
        q.mode = uint8_t(mode);
    else // stores from before the three modes kept one flag
        q.mode = settings.value(QStringLiteral("colour/reducePalette"), false).toBool() ? 1 : 0;
    q.greyBits = std::clamp(settings.value(QStringLiteral("colour/reduceGreyBits"), 1).toInt(), 1, 8);
    q.engineRule = settings.value(QStringLiteral("colour/reduceEngineRule"), false).toBool() ? 1 : 0;
    const QByteArray id =
        settings.value(QStringLiteral("colour/reducePaletteId"), QString()).toString().toUtf8();
    if (!id.isEmpty()) {
        // Palettes are stored by id, since a pointer means nothing in the next run. An id that
        // matches no known palette leaves q.palette as it was initialised.
        for (const LimitedPalette* p : limitedPalettes()) {
            if (p && std::strcmp(p->id(), id.constData()) == 0) {
                q.palette = p;
                break;
            }
        }
    }
    // Mode 1 needs a palette, so callers never receive it with a null pointer; a palette that is
    // no longer known turns the mode into 0.
    if (q.mode == 1 && !q.palette)
        q.mode = 0;
    return q;
}

// Values are handed on without clamping because quantiseSettings() limits them on reading: bitsR =
// 12 comes back as 8. No signal is emitted here, so a caller that needs others to react has to
// tell them itself.
void AppSettings::setQuantiseSettings(const QuantiseSettings& q) {
    storeIfChanged(settings, QStringLiteral("colour/reduceEnabled"), q.enabled);
    storeIfChanged(settings, QStringLiteral("colour/reduceShow"), q.show);
    storeIfChanged(settings, QStringLiteral("colour/reduceBitsR"), q.bitsR);
    storeIfChanged(settings, QStringLiteral("colour/reduceBitsG"), q.bitsG);
    storeIfChanged(settings, QStringLiteral("colour/reduceBitsB"), q.bitsB);
    // Keeps the older flag in step with the mode; it is true for mode 1 alone.
    storeIfChanged(settings, QStringLiteral("colour/reducePalette"), q.mode == 1);
    storeIfChanged(settings, QStringLiteral("colour/reduceMode"), int(q.mode));
    storeIfChanged(settings, QStringLiteral("colour/reduceGreyBits"), q.greyBits);
    storeIfChanged(settings, QStringLiteral("colour/reduceEngineRule"), q.engineRule == 1);
    storeIfChanged(settings, QStringLiteral("colour/reducePaletteId"),
                   q.palette ? QString::fromUtf8(q.palette->id()) : QString());
}

// Mode 0 and unknown modes fall through to black. Each output pointer may be null when the caller
// does not need that channel.
void AppSettings::roundCanvasFill(float bgR, float bgG, float bgB, float* r, float* g, float* b) const {
    float out[3] = {0.0f, 0.0f, 0.0f};
    switch (roundCanvasFillMode()) {
    case 1:
        out[0] = out[1] = out[2] = 1.0f;
        break;
    case 2:
        out[0] = bgR;
        out[1] = bgG;
        out[2] = bgB;
        break;
    case 3: {
        const QColor c = roundCanvasCustomColour();
        out[0] = float(c.redF());
        out[1] = float(c.greenF());
        out[2] = float(c.blueF());
        break;
    }
    default:
        break;
    }
    if (r)
        *r = out[0];
    if (g)
        *g = out[1];
    if (b)
        *b = out[2];
}

// Steps through 0, 1, 2 and back to 0. Going through the setter applies the key's limits and its
// kind of notification.
void AppSettings::cycleNumberKeyMode() {
    setNumberKeyMode2((numberKeyMode2() + 1) % 3);
}

void AppSettings::cycleRightClickMode() {
    setRightClickMode((rightClickMode() + 1) % 2);
}

namespace {
template <class T> QVariant toTable(const T& v) {
    return QVariant::fromValue(v);
}
template <> QVariant toTable<CanvasShape>(const CanvasShape& v) {
    return int(v);
}
template <class T> T fromTable(const QVariant& v) {
    return v.value<T>();
}
template <> CanvasShape fromTable<CanvasShape>(const QVariant& v) {
    return v.toInt() == 1 ? CanvasShape::Round : CanvasShape::Rectangle;
}
} // namespace

const std::vector<SettingsKeyInfo>& settingsKeyTable() {
    // Lambdas in this block see AppSettings's static members, which the defaults and limits name.
    struct Builder : AppSettings {
        // The rows hold plain functions without captures, so a default or limit is worked out when
        // a row is asked for it, not when the table is built. Setting through a row calls the
        // ordinary setter, with the same limits and signals.
        static std::vector<SettingsKeyInfo> build() {
// Here a signal turns into its name as text, where the accessor expansion needed a member pointer;
// this is why both macros are undefined after each use.
#define SIG(name) #name
#define NOSIG nullptr
#define VESK_TABLE_ROW(Type, getter, setter, key, def, limits, kind, sig)                                    \
    SettingsKeyInfo{key,                                                                                     \
                    #getter,                                                                                 \
                    #setter,                                                                                 \
                    #Type,                                                                                   \
                    SetterKind::kind,                                                                        \
                    sig,                                                                                     \
                    [] { return toTable<settingtype::Type>(def); },                                          \
                    [] { return lim::describe(limits); },                                                    \
                    [](const AppSettings& s) { return toTable(s.getter()); },                                \
                    [](AppSettings& s, const QVariant& v) { s.setter(fromTable<settingtype::Type>(v)); }},
            return {VESK_SETTINGS_KEYS(VESK_TABLE_ROW)};
#undef VESK_TABLE_ROW
#undef SIG
#undef NOSIG
        }
    };
    // Built on the first call and shared afterwards, so references to its rows stay valid while
    // the program runs.
    static const std::vector<SettingsKeyInfo> table = Builder::build();
    return table;
}

} // namespace vesk
