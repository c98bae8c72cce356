#pragma once

#include "filters/filter_param_table.h"

namespace vesk {

// Textured Blur: blends per pixel between the sharp source and four blur strengths, steered
// by a grey texture laid over the image with its own scale, rotation, offset, brightness and
// contrast. Without a usable texture it is Gaussian Blur with the same radius.
//
// The texture is shared, not owned: clones point at the same asset, which must not change
// while a filter using it runs.
class TexturedBlurFilter final : public FilterKind<TexturedBlurFilter> {
public:
    static constexpr const char* kName = "Textured Blur";
    static constexpr const char* kId = "texblur";

    TexturedBlurFilter();

    void applyCpu(const QImage& source, QImage& destination) const override;

    bool usesTexture() const override { return true; }
    void setTexture(std::shared_ptr<const TextureAsset> asset, std::string path) override;
    std::shared_ptr<const TextureAsset> texture() const override { return texture_; }
    std::string texturePath() const override { return texturePath_; }

    bool supportsCanvasLock() const override { return true; }
    bool followsCanvasRotation() const override { return followsCanvasRotation_; }
    void setFollowsCanvasRotation(bool follows) override { followsCanvasRotation_ = follows; }

private:
    friend class FilterKind<TexturedBlurFilter>;
    TexturedBlurFilter(const TexturedBlurFilter&) = default;

    // The weight map of a usable texture: 0 keeps a pixel sharp, 1 gives the full radius.
    std::vector<float> weights(int64_t w, int64_t h) const;

    std::shared_ptr<const TextureAsset> texture_;
    std::string texturePath_;
    bool followsCanvasRotation_ = true;
};

} // namespace vesk
