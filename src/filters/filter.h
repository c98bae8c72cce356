#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vesk {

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
    bool hidden = false;
};

// An image filter of the registry, held by unique pointer and copied only through clone().
//
// Debt: this is a stand-in until the filter kernels land. It filters nothing; it carries what
// a document stores for a layer filter (id, parameter labels and values in stored order,
// texture path, the canvas-rotation flag) so that opening a painting and saving it again
// keeps its filter stacks. The real filters replace this body: each kind then reports its own
// parameter list, clamps what setParameter receives, and restoreParameters matches stored
// values to parameters by label. Callers already use only the operations below.
//
// Plain object without locks: one thread at a time.
class Filter {
public:
    Filter(QString id, QString name);
    virtual ~Filter();

    Filter& operator=(const Filter&) = delete;

    // The display name (menus, dialog titles, layer filter rows).
    virtual QString name() const;
    // The stable registry id stored in presets and documents.
    virtual QString id() const;
    virtual std::unique_ptr<Filter> clone() const;

    // The current parameters; the stand-in reports the stored ones, in stored order.
    virtual std::vector<FilterParam> parameters() const;
    // An index outside the parameter list is ignored. The stand-in keeps the value as passed.
    virtual void setParameter(int32_t index, float value);
    // Puts a preset's (or a stored filter's) values back. The stand-in takes the preset's
    // parameters and texture path as they are.
    virtual void restoreParameters(const FilterPreset& preset);

    virtual std::string texturePath() const;

    // Whether the filter's pattern stays locked to the painting while the view rotates. The
    // stand-in keeps the flag for every kind, so a stored value survives a round trip.
    virtual bool followsCanvasRotation() const;
    virtual void setFollowsCanvasRotation(bool follows);

protected:
    Filter(const Filter&) = default;

private:
    QString id_;
    QString name_;
    std::vector<FilterPresetParam> params_;
    std::string texturePath_;
    bool followsCanvasRotation_ = true;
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
