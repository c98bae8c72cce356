#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vesk {

class Filter;
class FilterGpuRunner;
class FilterTextureLookup;
class TextureAsset;

// One stored parameter value, matched back to a filter's parameter by its label.
struct FilterPresetParam {
    std::string label; // UTF-8
    float value = 0.0f;
};

// A named set of parameter values for one filter kind of the registry. Also the form in
// which a stored layer filter is handed to Filter::restoreParameters.
struct FilterPreset {
    std::string name;     // UTF-8
    std::string filterId; // a registry id such as "median"; a preset without one is not valid
    std::vector<FilterPresetParam> params; // in the order the filter listed them when saved
    std::string texturePath;               // empty unless the filter uses a texture
    bool builtIn = false;                  // built-in presets cannot be deleted
    QString filePath;                      // the file it was read from; empty for built-ins

    // A new user preset of the filter's current state: every parameter (hidden ones too) in
    // order, and the texture path when the filter uses a texture. Defined in filter_presets.cpp.
    static FilterPreset capture(const Filter& filter, const std::string& name);
};

// One editable parameter as the dialogs show it.
struct FilterParam {
    QString label; // also the key by which stored values find their parameter
    float value = 0.0f;
    float min = 0.0f;
    float max = 1.0f;
    float step = 0.01f;
    int32_t decimals = 2;
    QStringList choices; // not empty: a list of choices, value is the chosen index
    bool hidden = false; // a row that does not apply to the current mode
};

// An image filter of the registry, held by unique pointer and copied only through clone().
//
// Images are QImage::Format_RGBA8888 (bytes R, G, B, A, straight alpha). applyCpu writes
// every pixel of the destination, which the caller makes with the source's size and format
// (a destination of another size or format is replaced by one that fits; a source of another
// format is read through an RGBA8888 copy). The source is never changed.
//
// Plain object without locks: one thread at a time calls its operations. applyCpu does not
// change the filter, so a filter whose parameters are not being edited may be applied from
// any thread; it fans its work out over the parallel-for and returns when all of it is done.
// A worker thread that cannot be started is covered by the others; applyCpu does not throw.
class Filter {
public:
    virtual ~Filter() = default;
    Filter& operator=(const Filter&) = delete;

    // The display name (menus, dialog titles, layer filter rows).
    virtual QString name() const = 0;
    // The stable registry id stored in presets and documents.
    virtual QString id() const = 0;
    // Same kind, same state. A texture is shared with the original, not duplicated.
    virtual std::unique_ptr<Filter> clone() const = 0;

    // Built from the current state each call; indices are stable per kind.
    virtual std::vector<FilterParam> parameters() const = 0;
    // An index outside the parameter list is ignored. Each kind clamps or rounds what it
    // stores; a NaN stores the parameter's default. Never filters anything.
    virtual void setParameter(int32_t index, float value) = 0;

    virtual void applyCpu(const QImage& source, QImage& destination) const = 0;
    // Runs the GPU path on the runner; true when the filter has one and the runner is ready
    // (the caller then reads the runner's destination back), false to ask for applyCpu
    // instead. The runner's context must be current.
    virtual bool applyGpu(FilterGpuRunner& runner) const;

    virtual bool usesTexture() const;
    virtual void setTexture(std::shared_ptr<const TextureAsset> asset, std::string path);
    virtual std::shared_ptr<const TextureAsset> texture() const;
    virtual std::string texturePath() const;

    // Whether the filter has a pattern that can stay locked to the painting.
    virtual bool supportsCanvasLock() const;
    // Whether that pattern stays locked to the painting while the view rotates. The CPU path
    // does not read it; the renderer's live pass does.
    virtual bool followsCanvasRotation() const;
    virtual void setFollowsCanvasRotation(bool follows);

    // Puts a preset's (or a stored layer filter's) values back: each stored value goes to the
    // parameter at its own index when the label there matches, else to the first parameter
    // with that label, else to its own index when there is one, else nowhere; always through
    // setParameter, so the filter's clamps apply.
    //
    // A filter that uses a texture looks the preset's texture up in `textures` by its id (the
    // path's file name without folder and extension), loading it on demand, and takes the
    // texture with the library's current path for it. Without a library, or when the library
    // has no such texture with pixels, the filter has no texture (textured blur then blurs
    // plainly) but keeps the stored path, so a painting saved again still names its texture.
    void restoreParameters(const FilterPreset& preset, FilterTextureLookup* textures = nullptr);

    // The id a texture path names: its file name without folder (either slash) and without
    // its last extension.
    static std::string textureIdOfPath(const std::string& path);

protected:
    Filter() = default;
    Filter(const Filter&) = default;
};

// One registry entry.
struct FilterEntry {
    QString name;                                    // display name
    QString id;                                      // stable id stored in presets and documents
    std::function<std::unique_ptr<Filter>()> create; // a new filter of this kind with defaults
};

// The eight filter kinds in menu order. Each call builds the list afresh; nothing is cached,
// and filters made from two lists share nothing. Callers find an entry by comparing its id
// with a stored one.
std::vector<FilterEntry> kernelFilterRegistry();

} // namespace vesk
