#pragma once

// The adjustment dialog's form pages, shared by its two source files only.
#include "ui/adjust/adjustment_dialog.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace vesk {

// How a slider's integer stands for a stored value (the reverse divides back).
enum class SliderConversion { Cut255, Round255, Cut100, Round100, AsIs };

int toSliderValue(SliderConversion conversion, float value);
float fromSliderValue(SliderConversion conversion, int slider);

struct AdjustmentDialog::FormField {
    QString label;
    int minimum = 0;
    int maximum = 0;
    SliderConversion conversion = SliderConversion::AsIs;
    bool twoDecimals = false; // the label shows slider / 100 with two decimals
    std::function<float(const AdjustmentData&)> get;
    std::function<void(AdjustmentData&, float)> set;
    QSlider* slider = nullptr;
    QLabel* valueLabel = nullptr;
};

struct AdjustmentDialog::FormPage {
    struct Check {
        QString label;
        std::function<bool(const AdjustmentData&)> get;
        std::function<void(AdjustmentData&, bool)> set;
        QCheckBox* box = nullptr;
    };
    // The one combo row a form page may hold (Hue/Saturation's "Space").
    struct Choice {
        QString label;
        QStringList items;
        std::function<int(const AdjustmentData&)> get;
        std::function<void(AdjustmentData&, int)> set;
        QComboBox* combo = nullptr;
    };
    AdjustmentType type = AdjustmentType::None;
    std::vector<FormField> fields;
    std::vector<Check> checks;
    std::vector<Choice> choices;
};

} // namespace vesk
