#pragma once

#include "filters/filter_param_table.h"

namespace vesk {

// Mosaic: square cells of a grid, each replaced by the alpha-weighted mean of its pixels
// inside the image. The offsets shift the grid; they are kept as passed and reduced modulo
// the cell size when used.
class MosaicFilter final : public FilterKind<MosaicFilter> {
public:
    static constexpr const char* kName = "Mosaic";
    static constexpr const char* kId = "mosaic";

    MosaicFilter();

    void applyCpu(const QImage& source, QImage& destination) const override;

    bool supportsCanvasLock() const override { return true; }
    bool followsCanvasRotation() const override { return followsCanvasRotation_; }
    void setFollowsCanvasRotation(bool follows) override { followsCanvasRotation_ = follows; }

private:
    friend class FilterKind<MosaicFilter>;
    MosaicFilter(const MosaicFilter&) = default;

    bool followsCanvasRotation_ = true;
};

} // namespace vesk
