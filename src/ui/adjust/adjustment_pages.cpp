// The adjustment dialog's thirteen pages: each shows its type's block of the layer's data and
// writes every change straight back, ending with the after-histogram and the preview.
#include "document/layers/baked_adjustment.h"
#include "document/layers/layer.h"
#include "io/cube_lut.h"
#include "ui/adjust/adjustment_form_page.h"
#include "ui/adjust/curve_editor_widget.h"
#include "ui/adjust/selective_colour_plus_widget.h"
#include "ui/gradient/gradient_anchors_widget.h"
#include "ui/gradient/gradient_ramp_editor.h"
#include "ui/widgets/form_rows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

// Drops the fraction toward zero, so 127.9 gives 127 and -3.7 gives -3. The clamp comes before the
// cast because converting a double outside the int range is undefined behaviour in C++.
int truncated(double v) {
    return int(std::clamp(std::trunc(v), double(INT32_MIN), double(INT32_MAX)));
}

using Conv = SliderConversion;
using Data = AdjustmentData;

// Indexed by the channel combo's position: 0 is the shared RGB curve, then red, green and blue.
// updateReferenceCurves relies on this order when it uses i + 1 for its three channels.
const std::array<QColor, 4> kCurveColours{QColor(235, 235, 235), QColor(235, 90, 90), QColor(90, 210, 90),
                                          QColor(110, 130, 235)};

// The comparison is exact and wants just the two corner points. A straight diagonal with a third
// point on it does not count as identity, so it is still drawn as a reference curve.
bool isIdentityCurve(const std::vector<Point2D>& points) {
    return points.size() == 2 && points[0].x == 0.0f && points[0].y == 0.0f && points[1].x == 1.0f &&
           points[1].y == 1.0f;
}

} // namespace

int toSliderValue(SliderConversion conversion, float value) {
    switch (conversion) {
    case Conv::Cut255:
        return truncated(value * 255.0f);
    case Conv::Round255:
        return truncated(value * 255.0f + 0.5f);
    case Conv::Cut100:
        return truncated(value * 100.0f);
    case Conv::Round100:
        return truncated(value * 100.0f + 0.5f);
    case Conv::AsIs:
        break;
    }
    return truncated(value);
}

// Cut and Round differ only on the way to the slider, so each pair shares one division here: 51 on
// a 255 scale becomes 0.2, and 45 on a 100 scale becomes 0.45.
float fromSliderValue(SliderConversion conversion, int slider) {
    switch (conversion) {
    case Conv::Cut255:
    case Conv::Round255:
        return float(slider) / 255.0f;
    case Conv::Cut100:
    case Conv::Round100:
        return float(slider) / 100.0f;
    case Conv::AsIs:
        break;
    }
    return float(slider);
}

// --- Form pages

namespace {

// Expands to two lambdas separated by a comma, which fill the get and set members of a FormField
// in that order. It must therefore come last in the initialiser; slider and valueLabel stay null
// until buildFormPage sets them. The decltype cast turns the float back into the member's own
// type.
#define VESK_FIELD(expr)                                                                                     \
    [](const Data& d) { return float(d.expr); }, [](Data& d, float v) { d.expr = decltype(d.expr)(v); }
// The same getter and setter pair for a bool, matching the order of get and set in
// FormPage::Check.
#define VESK_FLAG(expr) [](const Data& d) { return bool(d.expr); }, [](Data& d, bool v) { d.expr = v; }

} // namespace

// Builds one stack page per entry of adjustmentTypeOrder, in that order. Types that need only
// sliders, checks and a combo are described as data and go through the form lambda; the others
// have their own build method.
void AdjustmentDialog::buildPages() {
    using F = FormField;
    // Stores the description in formPages_ and then builds its widgets. Each page lives behind a
    // unique_ptr, so its address stays the same while the vector grows. The signal handlers made
    // in buildFormPage capture that address, and pages held by value would move on reallocation
    // and leave them dangling.
    auto form = [this](AdjustmentType type, std::vector<FormField> fields,
                       std::vector<FormPage::Check> checks = {}, std::vector<FormPage::Choice> choices = {}) {
        auto page = std::make_unique<FormPage>();
        page->type = type;
        page->fields = std::move(fields);
        page->checks = std::move(checks);
        page->choices = std::move(choices);
        formPages_.push_back(std::move(page));
        return buildFormPage(*formPages_.back());
    };
    for (AdjustmentType type : adjustmentTypeOrder) {
        QWidget* page = nullptr;
        switch (type) {
        case AdjustmentType::Levels:
            // Gamma's slider counts hundredths, so 10 to 990 stands for 0.10 to 9.90 and its label
            // reads 1.00 at 100. The other four map 0 to 255 onto 0.0 to 1.0.
            page = form(type, {F{"Input black", 0, 255, Conv::Cut255, false, VESK_FIELD(levels.inBlack)},
                               F{"Input white", 0, 255, Conv::Cut255, false, VESK_FIELD(levels.inWhite)},
                               F{"Gamma", 10, 990, Conv::Cut100, true, VESK_FIELD(levels.gamma)},
                               F{"Output black", 0, 255, Conv::Cut255, false, VESK_FIELD(levels.outBlack)},
                               F{"Output white", 0, 255, Conv::Cut255, false, VESK_FIELD(levels.outWhite)}});
            break;
        case AdjustmentType::BrightnessContrast:
            // Both sliders show -100 to 100 but are stored as -1.0 to 1.0, unlike the AsIs pages
            // below, which store the slider number itself.
            page = form(
                type,
                {F{"Brightness", -100, 100, Conv::Cut100, false, VESK_FIELD(brightnessContrast.brightness)},
                 F{"Contrast", -100, 100, Conv::Cut100, false, VESK_FIELD(brightnessContrast.contrast)}},
                {{"Legacy", VESK_FLAG(brightnessContrast.legacy)}});
            break;
        case AdjustmentType::HueSaturation:
            // The Space getter and setter turn everything except 1 into 0, so the combo gets a
            // valid index even if the layer holds another number.
            page = form(type,
                        {F{"Hue", -180, 180, Conv::AsIs, false, VESK_FIELD(hueSaturation.hue)},
                         F{"Saturation", -100, 100, Conv::AsIs, false, VESK_FIELD(hueSaturation.saturation)},
                         F{"Lightness", -100, 100, Conv::AsIs, false, VESK_FIELD(hueSaturation.lightness)}},
                        {},
                        {{"Space",
                          {QStringLiteral("HSL"), QStringLiteral("Lab")},
                          [](const Data& d) { return d.hueSaturation.space == 1 ? 1 : 0; },
                          [](Data& d, int i) { d.hueSaturation.space = i == 1 ? 1 : 0; }}});
            break;
        case AdjustmentType::Vibrance:
            page = form(type,
                        {F{"Vibrance", -100, 100, Conv::AsIs, false, VESK_FIELD(vibrance.vibrance)},
                         F{"Saturation", -100, 100, Conv::AsIs, false, VESK_FIELD(vibrance.saturation)}},
                        {{"Ignore skin", VESK_FLAG(vibrance.ignoreSkin)}});
            break;
        case AdjustmentType::ColourBalance:
            page = form(
                type,
                {F{"Red - Cyan", -100, 100, Conv::AsIs, false, VESK_FIELD(colourBalance.redCyan)},
                 F{"Green - Magenta", -100, 100, Conv::AsIs, false, VESK_FIELD(colourBalance.greenMagenta)},
                 F{"Blue - Yellow", -100, 100, Conv::AsIs, false, VESK_FIELD(colourBalance.blueYellow)},
                 F{"Temperature", -100, 100, Conv::AsIs, false, VESK_FIELD(colourBalance.temperature)},
                 F{"Tint", -100, 100, Conv::AsIs, false, VESK_FIELD(colourBalance.tint)}},
                {{"Preserve luminosity", VESK_FLAG(colourBalance.preserveLuminosity)}});
            break;
        case AdjustmentType::Threshold:
            // The level slider starts at 1, so the smallest level this page can write is 1/255,
            // while the two falloffs can reach zero.
            page =
                form(type,
                     {F{"Threshold", 1, 255, Conv::Round255, false, VESK_FIELD(threshold.level)},
                      F{"Black falloff", 0, 255, Conv::Round255, false, VESK_FIELD(threshold.blackFalloff)},
                      F{"White falloff", 0, 255, Conv::Round255, false, VESK_FIELD(threshold.whiteFalloff)}});
            break;
        case AdjustmentType::Posterise:
            // The one form field that sits directly in AdjustmentData instead of in a block of its
            // own. The slider keeps the count at 2 or more.
            page = form(type, {F{"Levels", 2, 255, Conv::AsIs, false, VESK_FIELD(posteriseLevels)}});
            break;
        case AdjustmentType::OldSelectiveColour:
            page = buildOldSelectiveColourPage();
            break;
        case AdjustmentType::Invert:
            page = buildInvertPage();
            break;
        case AdjustmentType::Curves:
            page = buildCurvesPage();
            break;
        case AdjustmentType::SelectiveColourPlus:
            page = buildSelectiveColourPlusPage();
            break;
        case AdjustmentType::ColourLookup:
            page = buildColourLookupPage();
            break;
        case AdjustmentType::GradientMap:
            page = buildGradientMapPage();
            break;
        case AdjustmentType::None:
            break;
        }
        // A type without a page still gets an empty widget, so the positions in pages_ keep
        // matching the positions in adjustmentTypeOrder.
        if (!page)
            page = new QWidget;
        // The name carries the enum's number, not the stack position, so a page can be found by
        // type even if the order changes.
        page->setObjectName(QStringLiteral("page%1").arg(int(type)));
        pages_->addWidget(page);
    }
}

#undef VESK_FIELD
#undef VESK_FLAG

// Creates the widgets for one description and stores their pointers back into it, where
// fillFormLabels, onFormPageEdited and loadFormPage find them. The page must outlive the widgets'
// connections, since the handlers hold a reference to it.
QWidget* AdjustmentDialog::buildFormPage(FormPage& page) {
    auto* widget = new QWidget;
    auto* form = new QFormLayout(widget);
    // Without a layer the controls show the defaults of a fresh AdjustmentData.
    const AdjustmentData data = layer_ ? layer_->adjustment : AdjustmentData{};
    for (FormField& field : page.fields) {
        field.slider =
            ui::addFormSliderRow(form, field.label, field.minimum, field.maximum,
                                 toSliderValue(field.conversion, field.get(data)), &field.valueLabel);
        field.slider->setObjectName(field.label);
        // Every control on the page leads to the same handler, which rereads the whole page, so it
        // does not need to know which control moved.
        connect(field.slider, &QSlider::valueChanged, this, [this, &page] { onFormPageEdited(page); });
    }
    for (FormPage::Choice& choice : page.choices) {
        choice.combo = new QComboBox(widget);
        choice.combo->addItems(choice.items);
        choice.combo->setObjectName(choice.label);
        // The index is set before the connection is made. Filling an empty combo selects its first
        // item and emits currentIndexChanged, and a handler connected earlier would write to the
        // layer during construction.
        choice.combo->setCurrentIndex(choice.get(data));
        form->addRow(choice.label, choice.combo);
        connect(choice.combo, &QComboBox::currentIndexChanged, this,
                [this, &page] { onFormPageEdited(page); });
    }
    for (FormPage::Check& check : page.checks) {
        check.box = new QCheckBox(check.label, widget);
        check.box->setObjectName(check.label);
        check.box->setChecked(check.get(data));
        form->addRow(QString(), check.box);
        connect(check.box, &QCheckBox::toggled, this, [this, &page] { onFormPageEdited(page); });
    }
    // The labels start filled from the same conversion, without writing the layer: opening and
    // confirming an adjustment must not move its values to the slider steps.
    fillFormLabels(page);
    return widget;
}

// Reads the slider, not the layer, so the text shows the step the slider stands on. With
// twoDecimals a position of 145 reads "1.45"; otherwise it reads "145".
void AdjustmentDialog::fillFormLabels(FormPage& page) {
    for (FormField& field : page.fields) {
        if (!field.valueLabel)
            continue;
        const int v = field.slider->value();
        field.valueLabel->setText(field.twoDecimals ? QString::number(double(v) / 100.0, 'f', 2)
                                                    : QString::number(v));
    }
}

// Writes all controls of the page to the layer, not just the one that moved, so the first edit
// brings every field to its slider step. A stored brightness of 0.255 sits at 25, and moving
// Contrast stores it as 0.25.
void AdjustmentDialog::onFormPageEdited(FormPage& page) {
    if (!layer_)
        return;
    AdjustmentData& data = layer_->adjustment;
    for (FormField& field : page.fields)
        field.set(data, fromSliderValue(field.conversion, field.slider->value()));
    for (FormPage::Choice& choice : page.choices)
        choice.set(data, choice.combo->currentIndex());
    for (FormPage::Check& check : page.checks)
        check.set(data, check.box->isChecked());
    fillFormLabels(page);
    finishEdit();
}

// The reverse of onFormPageEdited: copies the layer's values into the controls without reporting
// an edit.
void AdjustmentDialog::loadFormPage(FormPage& page) {
    if (!layer_)
        return;
    const AdjustmentData& data = layer_->adjustment;
    for (FormField& field : page.fields) {
        // Signals must be blocked for each control. Otherwise the first setValue would run
        // onFormPageEdited, which would write the controls not yet loaded, still holding old
        // values, over the layer's data. The blocker ends with each loop pass, so the signals come
        // back at once.
        const QSignalBlocker block(field.slider);
        field.slider->setValue(toSliderValue(field.conversion, field.get(data)));
    }
    for (FormPage::Choice& choice : page.choices) {
        const QSignalBlocker block(choice.combo);
        choice.combo->setCurrentIndex(choice.get(data));
    }
    for (FormPage::Check& check : page.checks) {
        const QSignalBlocker block(check.box);
        check.box->setChecked(check.get(data));
    }
    // The blocked sliders did not trigger the handler that refreshes the labels, so they are
    // filled here.
    fillFormLabels(page);
}

// --- Old Selective Colour

QWidget* AdjustmentDialog::buildOldSelectiveColourPage() {
    // The page shows one of nine colour ranges at a time. The Colours combo picks the range, the
    // four sliders edit its row, and Method applies to all ranges together.
    auto* widget = new QWidget;
    auto* form = new QFormLayout(widget);
    oldSelective_.method = new QComboBox(widget);
    oldSelective_.method->addItems({QStringLiteral("Relative"), QStringLiteral("Absolute")});
    oldSelective_.method->setObjectName(QStringLiteral("Method"));
    if (layer_ && layer_->adjustment.selectiveColour.absolute)
        oldSelective_.method->setCurrentIndex(1);
    form->addRow(QStringLiteral("Method"), oldSelective_.method);
    oldSelective_.colours = new QComboBox(widget);
    oldSelective_.colours->setObjectName(QStringLiteral("Colours"));
    // The position of each item is the index into selectiveColour.ranges, so reordering these
    // names would attach them to other rows of existing data.
    oldSelective_.colours->addItems(
        {QStringLiteral("Reds"), QStringLiteral("Yellows"), QStringLiteral("Greens"), QStringLiteral("Cyans"),
         QStringLiteral("Blues"), QStringLiteral("Magentas"), QStringLiteral("Whites"),
         QStringLiteral("Neutrals"), QStringLiteral("Blacks")});
    form->addRow(QStringLiteral("Colours"), oldSelective_.colours);
    const std::array<QString, 4> names{QStringLiteral("Cyan"), QStringLiteral("Magenta"),
                                       QStringLiteral("Yellow"), QStringLiteral("Black")};
    // Cyan, magenta, yellow, black is also the order in which loadSelectiveColourRange fills the
    // sliders and onSelectiveColourEdited reads them; the three must change together.
    for (size_t i = 0; i < 4; ++i) {
        oldSelective_.sliders[i] =
            ui::addFormSliderRow(form, names[i], -100, 100, 0, &oldSelective_.labels[i]);
        oldSelective_.sliders[i]->setObjectName(names[i]);
        connect(oldSelective_.sliders[i], &QSlider::valueChanged, this,
                &AdjustmentDialog::onSelectiveColourEdited);
    }
    connect(oldSelective_.method, &QComboBox::currentIndexChanged, this,
            &AdjustmentDialog::onSelectiveColourEdited);
    // Choosing another range only loads its row into the sliders. It goes to the loader and not to
    // the edit handler, which would store the old range's sliders in the new range's row.
    connect(oldSelective_.colours, &QComboBox::currentIndexChanged, this,
            &AdjustmentDialog::loadSelectiveColourRange);
    // The sliders were created at 0, so the first range is loaded by hand. They are already
    // connected at this point, and the loading flag keeps this from counting as an edit.
    loadSelectiveColourRange();
    return widget;
}

void AdjustmentDialog::loadSelectiveColourRange() {
    // A combo with nothing selected reports -1, which the clamp turns into the first range; 8 is
    // the last of the nine.
    const int k = std::clamp(oldSelective_.colours->currentIndex(), 0, 8);
    const SelectiveColourRow row =
        layer_ ? layer_->adjustment.selectiveColour.ranges[size_t(k)] : SelectiveColourRow{};
    const std::array<float, 4> values{row.cyan, row.magenta, row.yellow, row.black};
    // While the flag is set, onSelectiveColourEdited returns at once. Without it, the first
    // setValue would store the new cyan along with the previous range's magenta, yellow and black
    // in this row, and an update would run for each slider that moves.
    oldSelective_.loading = true;
    for (size_t i = 0; i < 4; ++i)
        oldSelective_.sliders[i]->setValue(toSliderValue(Conv::AsIs, values[i]));
    oldSelective_.loading = false;
    // The edit handler, which normally refreshes these labels, returned early during loading.
    for (size_t i = 0; i < 4; ++i)
        oldSelective_.labels[i]->setText(QString::number(oldSelective_.sliders[i]->value()));
}

// Runs for the four sliders and for Method. It stores all four amounts in the row of the selected
// range and leaves the other eight rows alone.
void AdjustmentDialog::onSelectiveColourEdited() {
    if (oldSelective_.loading || !layer_)
        return;
    SelectiveColourData& sc = layer_->adjustment.selectiveColour;
    const int k = std::clamp(oldSelective_.colours->currentIndex(), 0, 8);
    SelectiveColourRow& row = sc.ranges[size_t(k)];
    row.cyan = float(oldSelective_.sliders[0]->value());
    row.magenta = float(oldSelective_.sliders[1]->value());
    row.yellow = float(oldSelective_.sliders[2]->value());
    row.black = float(oldSelective_.sliders[3]->value());
    // There is one flag for the whole adjustment, so switching Method while Reds is selected
    // changes how the other ranges apply too.
    sc.absolute = oldSelective_.method->currentIndex() == 1;
    for (size_t i = 0; i < 4; ++i)
        oldSelective_.labels[i]->setText(QString::number(oldSelective_.sliders[i]->value()));
    finishEdit();
}

// --- Invert

QWidget* AdjustmentDialog::buildInvertPage() {
    auto* widget = new QWidget;
    auto* box = new QVBoxLayout(widget);
    const std::array<QString, 6> labels{QStringLiteral("R"), QStringLiteral("G"), QStringLiteral("B"),
                                        QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("Swap a/b")};
    auto* first = new QHBoxLayout;
    first->addWidget(new QLabel(QStringLiteral("Invert:"), widget));
    auto* second = new QHBoxLayout;
    second->addWidget(new QLabel(QStringLiteral("Lab:"), widget));
    const InvertData inv = layer_ ? layer_->adjustment.invert : InvertData{};
    // The order matches the labels above and the indices used in onInvertToggled and
    // syncControlsFromData. Inserting a button means updating each of these places.
    const std::array<bool, 6> flags{inv.red, inv.green, inv.blue, inv.labA, inv.labB, inv.swapAB};
    // Buttons 0 to 2 go to the upper row and 3 to 5 to the Lab row. Each is checked before it is
    // connected, so building the page does not write to the layer.
    for (size_t i = 0; i < 6; ++i) {
        auto* button = new QPushButton(labels[i], widget);
        button->setCheckable(true);
        button->setChecked(flags[i]);
        button->setFocusPolicy(Qt::NoFocus);
        button->setObjectName(labels[i]);
        // The single-letter buttons share a fixed width; "Swap a/b" needs more room and keeps its
        // natural size.
        if (i != 5)
            button->setFixedWidth(36);
        (i < 3 ? first : second)->addWidget(button);
        invertButtons_[i] = button;
        connect(button, &QPushButton::toggled, this, &AdjustmentDialog::onInvertToggled);
    }
    first->addStretch();
    second->addStretch();
    box->addLayout(first);
    box->addLayout(second);
    box->addStretch();
    return widget;
}

// Reads all six buttons back on each toggle, so one slot serves them all without asking which one
// sent the signal.
void AdjustmentDialog::onInvertToggled() {
    if (!layer_)
        return;
    InvertData& inv = layer_->adjustment.invert;
    inv.red = invertButtons_[0]->isChecked();
    inv.green = invertButtons_[1]->isChecked();
    inv.blue = invertButtons_[2]->isChecked();
    inv.labA = invertButtons_[3]->isChecked();
    inv.labB = invertButtons_[4]->isChecked();
    inv.swapAB = invertButtons_[5]->isChecked();
    finishEdit();
}

// --- Curves

QWidget* AdjustmentDialog::buildCurvesPage() {
    auto* widget = new QWidget;
    auto* box = new QVBoxLayout(widget);
    auto* top = new QHBoxLayout;
    curve_.split = new QCheckBox(QStringLiteral("RGB split"), widget);
    curve_.channel = new QComboBox(widget);
    curve_.channel->addItems(
        {QStringLiteral("RGB"), QStringLiteral("Red"), QStringLiteral("Green"), QStringLiteral("Blue")});
    top->addWidget(curve_.split);
    top->addWidget(curve_.channel, 1);
    box->addLayout(top);
    curve_.editor = new CurveEditorWidget(widget);
    curve_.editor->setHistogram(sourceHistogram_);
    box->addWidget(curve_.editor, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    curve_.reset = new QPushButton(QStringLiteral("Reset"), widget);
    bottom->addWidget(curve_.reset);
    box->addLayout(bottom);

    // Without a layer the page starts unsplit, with the channel combo disabled on RGB.
    const bool split = layer_ && layer_->adjustment.curves.perChannel;
    curve_.split->setChecked(split);
    curve_.channel->setEnabled(split);
    // The editor is filled before its changed signal is connected, so this first fill cannot reach
    // onCurveEdited.
    refreshCurveEditor();

    connect(curve_.editor, &CurveEditorWidget::changed, this, &AdjustmentDialog::onCurveEdited);
    connect(curve_.channel, &QComboBox::currentIndexChanged, this, [this] { refreshCurveEditor(); });
    connect(curve_.split, &QCheckBox::toggled, this, &AdjustmentDialog::onRgbSplitToggled);
    // Reset goes straight to the editor and does not touch the layer here; the points reach the
    // layer through onCurveEdited.
    connect(curve_.reset, &QPushButton::clicked, curve_.editor, &CurveEditorWidget::resetPoints);
    return widget;
}

// Returns a reference into the layer, so onCurveEdited can assign through it. It uses layer_
// without a check, so callers must test it first, as both callers here do. An index of 0 or -1
// gives the master curve.
std::vector<Point2D>& AdjustmentDialog::currentCurvePoints() {
    CurvesData& c = layer_->adjustment.curves;
    switch (curve_.channel ? curve_.channel->currentIndex() : 0) {
    case 1:
        return c.red;
    case 2:
        return c.green;
    case 3:
        return c.blue;
    default:
        return c.master;
    }
}

// Shows the curve of the selected channel with its colour and reference curves. It only reads the
// layer, so it serves both for a channel change and after the data was replaced.
void AdjustmentDialog::refreshCurveEditor() {
    if (!curve_.editor || !layer_)
        return;
    const int channel = std::clamp(curve_.channel ? curve_.channel->currentIndex() : 0, 0, 3);
    curve_.editor->setCurveColour(kCurveColours[size_t(channel)]);
    curve_.editor->setNeutralFill(channel == 0);
    curve_.editor->setHistogramChannel(-1);
    updateReferenceCurves();
    curve_.editor->setPoints(currentCurvePoints());
}

// Collects the curves of the other channels to draw behind the edited one. When the split is off
// the list stays empty and is still passed on, which clears any curves set before.
void AdjustmentDialog::updateReferenceCurves() {
    if (!curve_.editor || !layer_)
        return;
    std::vector<ReferenceCurve> refs;
    const CurvesData& c = layer_->adjustment.curves;
    if (c.perChannel) {
        const int edited = curve_.channel ? curve_.channel->currentIndex() : 0;
        const std::array<const std::vector<Point2D>*, 3> channels{&c.red, &c.green, &c.blue};
        for (int i = 0; i < 3; ++i) {
            // Combo index 0 is RGB, hence i + 1. With Green selected (2), i = 1 is skipped and red
            // and blue are drawn if they differ from the identity. With RGB selected nothing
            // matches, so all altered channels appear.
            if (i + 1 == edited || isIdentityCurve(*channels[size_t(i)]))
                continue;
            ReferenceCurve ref;
            ref.colour = kCurveColours[size_t(i + 1)];
            ref.values = buildCurveTable(*channels[size_t(i)]);
            refs.push_back(ref);
        }
    }
    curve_.editor->setReferenceCurves(refs);
}

// Stores the editor's points in the selected channel's curve. The edited channel is left out of
// the reference curves, which are rebuilt from the layer's data after the store.
void AdjustmentDialog::onCurveEdited() {
    if (!layer_)
        return;
    currentCurvePoints() = curve_.editor->points();
    updateReferenceCurves();
    finishEdit();
}

void AdjustmentDialog::onRgbSplitToggled(bool on) {
    if (!layer_)
        return;
    // Must be set before refreshCurveEditor, since updateReferenceCurves reads it to decide
    // whether to show other channels. The red, green and blue points are not cleared, so turning
    // the split on again brings them back.
    layer_->adjustment.curves.perChannel = on;
    curve_.channel->setEnabled(on);
    if (!on) {
        // Returns to the RGB curve, as the disabled combo could not be moved off a channel. The
        // signal is blocked because refreshCurveEditor is called below anyway and would otherwise
        // run twice.
        const QSignalBlocker block(curve_.channel);
        curve_.channel->setCurrentIndex(0);
    }
    refreshCurveEditor();
    finishEdit();
}

// --- Selective Colour+

QWidget* AdjustmentDialog::buildSelectiveColourPlusPage() {
    auto* widget = new QWidget;
    auto* box = new QVBoxLayout(widget);
    box->setContentsMargins(0, 0, 0, 0);
    selColourPlus_ = new SelectiveColourPlusWidget(widget);
    box->addWidget(selColourPlus_);
    // Each pixel takes four bytes, so a 100 by 50 image needs at least 20000. The casts to size_t
    // come before the multiplication, so large dimensions do not overflow int.
    if (!sourcePixels_.empty() && sourceWidth_ > 0 && sourceHeight_ > 0 &&
        sourcePixels_.size() >= size_t(sourceWidth_) * size_t(sourceHeight_) * 4) {
        // This QImage only wraps the pixel buffer without owning it. The copy gives the widget
        // pixels that do not depend on sourcePixels_ staying alive or unchanged.
        const QImage view(sourcePixels_.data(), sourceWidth_, sourceHeight_, sourceWidth_ * 4,
                          QImage::Format_RGBA8888);
        selColourPlus_->setImage(view.copy());
    }
    if (layer_)
        selColourPlus_->setEntries(layer_->adjustment.selColourPlus);
    // Connected after the entries are set, so the initial load does not come back as an edit. Each
    // change replaces the layer's whole set of entries.
    connect(selColourPlus_, &SelectiveColourPlusWidget::changed, this, [this] {
        if (!layer_)
            return;
        layer_->adjustment.selColourPlus = selColourPlus_->entries();
        finishEdit();
    });
    return widget;
}

// --- Colour Lookup

QWidget* AdjustmentDialog::buildColourLookupPage() {
    auto* widget = new QWidget;
    auto* form = new QFormLayout(widget);
    lut_.label = new QLabel(widget);
    lut_.label->setWordWrap(true);
    form->addRow(QStringLiteral("LUT"), lut_.label);
    auto* buttons = new QHBoxLayout;
    lut_.load = new QPushButton(QStringLiteral("Load .cube..."), widget);
    lut_.load->setFocusPolicy(Qt::NoFocus);
    lut_.clear = new QPushButton(QStringLiteral("Clear"), widget);
    lut_.clear->setFocusPolicy(Qt::NoFocus);
    buttons->addWidget(lut_.load, 1);
    buttons->addWidget(lut_.clear);
    form->addRow(QString(), buttons);
    // Without a layer the amount is 1.0, which puts the slider at 100.
    const float amount = layer_ ? layer_->adjustment.colourLookup.amount : 1.0f;
    lut_.amount = ui::addFormSliderRow(form, QStringLiteral("Amount"), 0, 100,
                                       toSliderValue(Conv::Round100, amount), &lut_.amountLabel);
    lut_.amount->setObjectName(QStringLiteral("Amount"));
    // The handler that updates this label is connected further down, so the starting value is
    // written by hand.
    lut_.amountLabel->setText(QString::number(lut_.amount->value()));
    updateLutLabel();

    connect(lut_.load, &QPushButton::clicked, this, &AdjustmentDialog::loadCubeLut);
    connect(lut_.clear, &QPushButton::clicked, this, [this] {
        if (!layer_)
            return;
        // Gives up only this layer's share of the table; other holders of the shared pointer keep
        // it. The amount is left as it was, so it applies again to the next table loaded.
        layer_->adjustment.colourLookup.lut.reset();
        updateLutLabel();
        finishEdit();
    });
    connect(lut_.amount, &QSlider::valueChanged, this, [this](int v) {
        if (!layer_)
            return;
        layer_->adjustment.colourLookup.amount = fromSliderValue(Conv::Round100, v);
        lut_.amountLabel->setText(QString::number(v));
        finishEdit();
    });
    return widget;
}

void AdjustmentDialog::updateLutLabel() {
    if (!lut_.label)
        return;
    const std::shared_ptr<const Lut3D> lut = layer_ ? layer_->adjustment.colourLookup.lut : nullptr;
    if (lut && lut->isValid()) {
        // A table without a name is shown as "LUT". The size fills all three places: a 33-step
        // table named "Warm" reads "Warm  (33x33x33)".
        const QString name = lut->name.empty() ? QStringLiteral("LUT") : QString::fromStdString(lut->name);
        lut_.label->setText(QStringLiteral("%1  (%2x%2x%2)").arg(name).arg(lut->size));
    } else {
        lut_.label->setText(QStringLiteral("(no LUT loaded)"));
    }
}

// Asks for a file, parses it and gives the result to the layer. Every failure returns before the
// layer is touched, so the table in use stays in place.
void AdjustmentDialog::loadCubeLut() {
    const QString caption = QStringLiteral("Load Colour Lookup Table");
    const QString filter = QStringLiteral("Cube LUT (*.cube);;All files (*)");
    // If fileChooser_ is set it supplies the path and the file dialog does not open. An empty
    // path, as after a cancelled dialog, ends the load without a message.
    const QString path = fileChooser_ ? fileChooser_(caption, filter)
                                      : QFileDialog::getOpenFileName(this, caption, QString(), filter);
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QMessageBox::warning(this, QStringLiteral("Colour Lookup"),
                             QStringLiteral("Could not open that file."));
        return;
    }
    const QByteArray bytes = file.readAll();
    // Parsing goes into a new table rather than the layer's own, so a file that fails halfway
    // cannot damage the current one. Once stored, the layer holds it as const.
    auto lut = std::make_shared<Lut3D>();
    QString error;
    if (!parseCubeLut(bytes, *lut, error)) {
        QMessageBox::warning(this, QStringLiteral("Colour Lookup"),
                             QStringLiteral("That .cube file could not be read:\n%1").arg(error));
        return;
    }
    const QString fileName = QFileInfo(path).fileName();
    // Keeps the text before the first dot, not the last: "film.v2.cube" becomes "film".
    lut->name = fileName.section(QLatin1Char('.'), 0, 0).toStdString();
    if (!layer_)
        return;
    layer_->adjustment.colourLookup.lut = std::move(lut);
    updateLutLabel();
    finishEdit();
}

// --- Gradient Map

QWidget* AdjustmentDialog::buildGradientMapPage() {
    auto* widget = new QWidget;
    auto* box = new QVBoxLayout(widget);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(6);
    gradientMap_.editor = new GradientRampEditor(widget);
    box->addWidget(gradientMap_.editor, 1);
    auto* form = new QFormLayout;
    gradientMap_.tone = new QComboBox(widget);
    // The number attached to each item is what the layer stores as luma. It is read through
    // currentData and looked up with findData, so the items can be reordered without changing the
    // meaning of stored values.
    gradientMap_.tone->addItem(QStringLiteral("Rec. 709"), 0);
    gradientMap_.tone->addItem(QStringLiteral("Rec. 601 (Classic)"), 1);
    gradientMap_.tone->setToolTip(QStringLiteral(
        "What luminance (colour->value) to use.\nRec. 709 is used throughout the program and I think "
        "a better default.\nRec. 601 is one used in classic software, and kept for parity with older "
        "file formats."));
    form->addRow(QStringLiteral("Tone"), gradientMap_.tone);
    auto* checks = new QHBoxLayout;
    gradientMap_.reverse = new QCheckBox(QStringLiteral("Reverse"), widget);
    gradientMap_.reverse->setToolTip(QStringLiteral("Swap which end of the ramp the shadows get."));
    gradientMap_.dither = new QCheckBox(QStringLiteral("Dither"), widget);
    gradientMap_.dither->setToolTip(
        QStringLiteral("Removes some hard-edged banding where there's not enough colour on the screen to "
                       "interpolate, by introducing some subtle colour noise"));
    gradientMap_.transparency = new QCheckBox(QStringLiteral("Transparency"), widget);
    gradientMap_.transparency->setToolTip(QStringLiteral("Allows alpha colours on the ramp"));
    checks->addWidget(gradientMap_.reverse);
    checks->addWidget(gradientMap_.dither);
    checks->addWidget(gradientMap_.transparency);
    checks->addStretch();
    form->addRow(QString(), checks);
    box->addLayout(form);
    // Called before the connections below, so loading the layer's values cannot run the handlers
    // that write to it.
    syncGradientMapControls();

    connect(gradientMap_.editor, &GradientRampEditor::rampChanged, this, [this] {
        if (!layer_)
            return;
        layer_->adjustment.gradientMap.stops = gradientMap_.editor->anchors()->stops();
        finishEdit();
    });
    connect(gradientMap_.tone, &QComboBox::currentIndexChanged, this, [this] {
        if (!layer_)
            return;
        layer_->adjustment.gradientMap.luma = uint8_t(gradientMap_.tone->currentData().toInt());
        finishEdit();
    });
    // Ties a checkbox to one bool of GradientMapData through a pointer to member. The inner lambda
    // copies that pointer, since the parameters are gone by the time the box is toggled.
    const auto flag = [this](QCheckBox* box, bool GradientMapData::*field) {
        connect(box, &QCheckBox::toggled, this, [this, field](bool on) {
            if (!layer_)
                return;
            layer_->adjustment.gradientMap.*field = on;
            finishEdit();
        });
    };
    flag(gradientMap_.reverse, &GradientMapData::reverse);
    flag(gradientMap_.dither, &GradientMapData::dither);
    flag(gradientMap_.transparency, &GradientMapData::transparency);
    return widget;
}

void AdjustmentDialog::syncGradientMapControls() {
    if (!gradientMap_.editor || !layer_)
        return;
    const GradientMapData& g = layer_->adjustment.gradientMap;
    {
        // Blocking an object's signals does not block those of its children or of other objects,
        // so the editor and its anchors widget each need a blocker.
        const QSignalBlocker a(gradientMap_.editor);
        const QSignalBlocker b(gradientMap_.editor->anchors());
        gradientMap_.editor->anchors()->setAnchors(g.stops);
        // With the signals blocked, no notification tells the editor about the new stops, so its
        // other controls are synced by an explicit call.
        gradientMap_.editor->syncControls();
    }
    {
        const QSignalBlocker block(gradientMap_.tone);
        // findData gives -1 for a luma that matches no item; the combo then shows Rec. 709. As its
        // signal is blocked, the layer keeps its own value until the user picks one.
        const int index = gradientMap_.tone->findData(int(g.luma));
        gradientMap_.tone->setCurrentIndex(index >= 0 ? index : 0);
    }
    const std::array<std::pair<QCheckBox*, bool>, 3> boxes{
        std::pair{gradientMap_.reverse, g.reverse}, std::pair{gradientMap_.dither, g.dither},
        std::pair{gradientMap_.transparency, g.transparency}};
    for (const auto& [box, on] : boxes) {
        const QSignalBlocker block(box);
        box->setChecked(on);
    }
}

// --- Loading every page

void AdjustmentDialog::syncControlsFromData() {
    // Reloads the controls of every page that holds values, after the layer's data changed
    // elsewhere. The pages must already be built, since most controls are used here without a null
    // check.
    if (!layer_)
        return;
    // This refers to the live data, not a copy. A handler that ran during the load would change
    // the very values still to be read, which is why the setters below are wrapped in blockers.
    const AdjustmentData& data = layer_->adjustment;
    for (const std::unique_ptr<FormPage>& page : formPages_)
        loadFormPage(*page);

    {
        const QSignalBlocker block(oldSelective_.method);
        oldSelective_.method->setCurrentIndex(data.selectiveColour.absolute ? 1 : 0);
    }
    // Away with signals blocked, back with them on, so the current range loads.
    const int range = oldSelective_.colours->currentIndex();
    {
        const QSignalBlocker block(oldSelective_.colours);
        // QComboBox signals only a real change of index, so setting the same one again would load
        // nothing. Range 4 goes to 0 and back to 4; range 0 goes to 1 and back.
        oldSelective_.colours->setCurrentIndex(range == 0 ? 1 : 0);
    }
    // This one is left unblocked on purpose: its signal runs loadSelectiveColourRange, which fills
    // the sliders under the loading flag and so writes nothing.
    oldSelective_.colours->setCurrentIndex(range);

    const std::array<bool, 6> flags{data.invert.red,  data.invert.green, data.invert.blue,
                                    data.invert.labA, data.invert.labB,  data.invert.swapAB};
    for (size_t i = 0; i < 6; ++i) {
        const QSignalBlocker block(invertButtons_[i]);
        invertButtons_[i]->setChecked(flags[i]);
    }

    {
        // Unblocked, the split box would run onRgbSplitToggled and count the load as an edit. The
        // channel goes back to RGB on each load, whichever was being edited.
        const QSignalBlocker a(curve_.split);
        const QSignalBlocker b(curve_.channel);
        curve_.split->setChecked(data.curves.perChannel);
        curve_.channel->setEnabled(data.curves.perChannel);
        curve_.channel->setCurrentIndex(0);
    }
    // Both controls were silent, so the editor is refreshed here, once the channel and the split
    // state are final.
    refreshCurveEditor();

    {
        // The widget's changed handler would write the entries back and finish an edit, so it
        // stays blocked while they are loaded.
        const QSignalBlocker block(selColourPlus_);
        selColourPlus_->setEntries(data.selColourPlus);
    }

    {
        const QSignalBlocker block(lut_.amount);
        lut_.amount->setValue(toSliderValue(Conv::Round100, data.colourLookup.amount));
        // The slider's handler normally sets this text but was blocked, so it is set from the
        // slider's new position.
        lut_.amountLabel->setText(QString::number(lut_.amount->value()));
    }
    updateLutLabel();
    syncGradientMapControls();
}

} // namespace vesk
