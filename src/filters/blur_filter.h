#pragma once

#include "filters/filter_param_table.h"

namespace vesk {

// Gaussian Blur: gaussianBlurImage with the radius as the sigma.
class BlurFilter final : public TableFilter {
public:
    BlurFilter();

    QString name() const override;
    QString id() const override;
    std::unique_ptr<Filter> clone() const override;
    void applyCpu(const QImage& source, QImage& destination) const override;

private:
    BlurFilter(const BlurFilter&) = default;
};

} // namespace vesk
