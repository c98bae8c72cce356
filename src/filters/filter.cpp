#include "filters/filter.h"

#include <utility>

namespace vesk {

Filter::Filter(QString id, QString name) : id_(std::move(id)), name_(std::move(name)) {}

Filter::~Filter() = default;

QString Filter::name() const {
    return name_;
}

QString Filter::id() const {
    return id_;
}

std::unique_ptr<Filter> Filter::clone() const {
    return std::unique_ptr<Filter>(new Filter(*this));
}

std::vector<FilterParam> Filter::parameters() const {
    std::vector<FilterParam> out;
    out.reserve(params_.size());
    for (const FilterPresetParam& p : params_) {
        FilterParam param;
        param.label = QString::fromStdString(p.label);
        param.value = p.value;
        out.push_back(std::move(param));
    }
    return out;
}

void Filter::setParameter(int32_t index, float value) {
    if (index < 0 || size_t(index) >= params_.size())
        return;
    params_[size_t(index)].value = value;
}

void Filter::restoreParameters(const FilterPreset& preset) {
    params_ = preset.params;
    texturePath_ = preset.texturePath;
}

std::string Filter::texturePath() const {
    return texturePath_;
}

bool Filter::followsCanvasRotation() const {
    return followsCanvasRotation_;
}

void Filter::setFollowsCanvasRotation(bool follows) {
    followsCanvasRotation_ = follows;
}

std::vector<FilterEntry> kernelFilterRegistry() {
    // Display name and id of every kind, in menu order; ids are what documents and presets
    // store, so they never change.
    static constexpr struct {
        const char* name;
        const char* id;
    } kKinds[] = {
        {"Gaussian Blur", "blur"},    {"Sharpen", "sharpen"},
        {"Sobel Edges", "sobel"},     {"High Pass", "highpass"},
        {"Mosaic", "mosaic"},         {"Median", "median"},
        {"Textured Blur", "texblur"}, {"Limited Palette", "limitedpal"},
    };
    std::vector<FilterEntry> entries;
    entries.reserve(std::size(kKinds));
    for (const auto& kind : kKinds) {
        const QString name = QString::fromLatin1(kind.name);
        const QString id = QString::fromLatin1(kind.id);
        entries.push_back(FilterEntry{name, id, [id, name] { return std::make_unique<Filter>(id, name); }});
    }
    return entries;
}

} // namespace vesk
