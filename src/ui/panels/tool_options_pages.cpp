// The small pages of the tool options bar: magic wand, type, zoom, crop and eyedropper. Each
// page only sends requests; the window connects them to the canvas and the settings.
#include "ui/panels/tool_options_panel.h"

#include "settings/app_settings.h"
#include "tools/eyedropper_size.h"
#include "ui/widgets/bar_flow_layout.h"
#include "ui/widgets/select_combo_item.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>

#include <algorithm>

namespace vesk {

namespace {

// The sides are odd, so that the square has a middle pixel: 5 reaches two pixels to each side of
// it. setSampleSize looks these numbers up after snapping, so the snapping has to end on values
// from this list.
constexpr int kSampleSizes[] = {1, 3, 5, 11, 31, 51, 101};

// The slider takes no keyboard focus, so dragging it does not take key presses away from the
// canvas. It is created without a parent and gets one when the caller adds it to a layout.
QSlider* barSlider(int minimum, int maximum, int value, const QString& toolTip) {
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setRange(minimum, maximum);
    slider->setValue(value);
    slider->setFixedWidth(120);
    slider->setFocusPolicy(Qt::NoFocus);
    slider->setToolTip(toolTip);
    return slider;
}

QPushButton* barButton(const QString& text, const QString& toolTip) {
    auto* button = new QPushButton(text);
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolTip(toolTip);
    return button;
}

} // namespace

BarFlowLayout* ToolOptionsPanel::addFlowPage(int page, int horizontalSpacing) {
    return ui::makeBarFlowLayout(stack_->widget(page), horizontalSpacing);
}

// The page's controls start on the defaults, and nothing else sets them: before the page is
// built the defaults are the answer.
MagicWandOptions ToolOptionsPanel::magicWandOptions() const {
    MagicWandOptions options;
    // Reading the spin is enough, since buildFillPage keeps slider and spin equal.
    if (wand_.tolerance)
        options.tolerance = wand_.tolerance->value();
    if (wand_.range)
        options.range = wand_.range->value();
    if (wand_.contiguous)
        options.contiguous = wand_.contiguous->isChecked();
    return options;
}

// The page needs no syncing flag as the text and crop pages do: its values are set once, before
// the signals are connected, and after that they change only by hand.
void ToolOptionsPanel::buildFillPage() {
    BarFlowLayout* flow = addFlowPage(FillPage, 6);
    flow->setSpacing(6);

    // A slider and its spin box move each other; the spin box alone reports, so one move of
    // either sends one value.
    auto pair = [this, flow](const QString& caption, const QString& toolTip, QLabel** labelOut,
                             QSlider** sliderOut, QSpinBox** spinOut) {
        auto* label = new QLabel(caption);
        label->setToolTip(toolTip);
        QSlider* slider = barSlider(0, 255, 32, toolTip);
        auto* spin = new QSpinBox;
        spin->setRange(0, 255);
        spin->setValue(32);
        spin->setToolTip(toolTip);
        prepareSpinBox(spin);
        // The two links do not run in circles, because setValue with the current value sends
        // nothing. Dragging the slider to 40 sets the spin to 40, the spin sets the slider to 40
        // again, and there it stops. Both need the same range: if one clamped, it would push its
        // own value back to the other.
        connect(slider, &QSlider::valueChanged, spin, &QSpinBox::setValue);
        connect(spin, &QSpinBox::valueChanged, slider, &QSlider::setValue);
        flow->addWidget(label);
        flow->addWidget(slider);
        flow->addWidget(spin);
        // The range passes null here, as its label is never disabled and so need not be kept.
        if (labelOut)
            *labelOut = label;
        *sliderOut = slider;
        *spinOut = spin;
    };
    pair(QStringLiteral("Tolerance:"),
         QStringLiteral("How different a colour may be and still be reached by the contiguous fill: a reach "
                        "spreading out from the click across the colour space of hue, saturation and value"),
         &wand_.toleranceLabel, &wand_.toleranceSlider, &wand_.tolerance);
    pair(QStringLiteral("Range:"),
         QStringLiteral("How different a colour may be and still be selected: with a bright red and a high "
                        "range, dark oranges are partly selected too. The selection fades out towards this "
                        "limit"),
         nullptr, &wand_.rangeSlider, &wand_.range);
    connect(wand_.tolerance, &QSpinBox::valueChanged, this, &ToolOptionsPanel::toleranceChanged);
    connect(wand_.range, &QSpinBox::valueChanged, this, &ToolOptionsPanel::rangeChanged);

    wand_.contiguous = new QCheckBox(QStringLiteral("Contiguous"));
    // Ticked before the handler is connected, which fits the tolerance controls, as they start out
    // enabled.
    wand_.contiguous->setChecked(true);
    wand_.contiguous->setFocusPolicy(Qt::NoFocus);
    wand_.contiguous->setToolTip(
        QStringLiteral("Ticked: select the connected region under the click.\nUn-ticked: "
                       "select every matching colour across the whole image"));
    flow->addWidget(wand_.contiguous);
    // Tolerance measures the reach from the click, which only the contiguous fill has.
    connect(wand_.contiguous, &QCheckBox::toggled, this, [this](bool checked) {
        // Disabling keeps the value, so magicWandOptions goes on reporting the tolerance and it is
        // still there when the box is ticked again.
        wand_.toleranceLabel->setEnabled(checked);
        wand_.toleranceSlider->setEnabled(checked);
        wand_.tolerance->setEnabled(checked);
        emit contiguousChanged(checked);
    });
}

void ToolOptionsPanel::buildTextPage() {
    BarFlowLayout* flow = addFlowPage(TextPage, 6);
    flow->setSpacing(6);

    text_.font = new QFontComboBox;
    text_.font->setEditable(false);
    text_.font->setMaximumWidth(180);
    text_.font->setFocusPolicy(Qt::NoFocus);
    flow->addWidget(text_.font);
    // The handlers of this page send a change only when it comes from the user. While setTextStyle
    // fills in the controls, textSyncing_ keeps them quiet.
    connect(text_.font, &QFontComboBox::currentFontChanged, this, [this](const QFont& font) {
        if (!textSyncing_)
            emit textFontChanged(font.family());
    });

    flow->addWidget(new QLabel(QStringLiteral("Size:")));
    text_.size = new QDoubleSpinBox;
    text_.size->setRange(1.0, 2000.0);
    text_.size->setDecimals(1);
    text_.size->setValue(48.0);
    text_.size->setSuffix(QStringLiteral(" px"));
    // Wider than the bar's spin boxes: "2000.0 px" must show whole.
    text_.size->setFixedWidth(78);
    prepareSpinBox(text_.size);
    flow->addWidget(text_.size);
    connect(text_.size, &QDoubleSpinBox::valueChanged, this, [this](double px) {
        if (!textSyncing_)
            emit textSizeChanged(px);
    });

    auto toggle = [flow](const QString& text, const QString& toolTip) {
        auto* button = new QToolButton;
        button->setText(text);
        button->setToolTip(toolTip);
        button->setCheckable(true);
        button->setFocusPolicy(Qt::NoFocus);
        flow->addWidget(button);
        return button;
    };
    text_.bold = toggle(QStringLiteral("B"), QStringLiteral("Bold"));
    // The button's own font is copied and only its weight changed, so the letter keeps the family
    // and size of the bar. The italic button does the same with its slant.
    QFont boldFont = text_.bold->font();
    boldFont.setBold(true);
    text_.bold->setFont(boldFont);
    text_.italic = toggle(QStringLiteral("I"), QStringLiteral("Italic"));
    QFont italicFont = text_.italic->font();
    italicFont.setItalic(true);
    text_.italic->setFont(italicFont);
    connect(text_.bold, &QToolButton::toggled, this, [this](bool on) {
        if (!textSyncing_)
            emit textBoldChanged(on);
    });
    connect(text_.italic, &QToolButton::toggled, this, [this](bool on) {
        if (!textSyncing_)
            emit textItalicChanged(on);
    });

    text_.align = new QComboBox;
    // The row number itself is what textAlignChanged sends and what setTextStyle takes, so the
    // order of these entries is part of that contract. They are added before the connection
    // because the first one becomes current at once, which would count as a change.
    text_.align->addItems({QStringLiteral("Left"), QStringLiteral("Centre"), QStringLiteral("Right"),
                           QStringLiteral("Justify")});
    text_.align->setFocusPolicy(Qt::NoFocus);
    flow->addWidget(text_.align);
    connect(text_.align, &QComboBox::currentIndexChanged, this, [this](int row) {
        if (!textSyncing_ && row >= 0)
            emit textAlignChanged(row);
    });
    if (textStyle_) {
        // A copy, because setTextStyle takes the family by reference and replaces textStyle_ while
        // it runs.
        const TextStyle style = *textStyle_;
        setTextStyle(style.family, style.size, style.bold, style.italic, style.align);
    }
}

// The style is kept first, whether or not the page exists. One that arrives early waits in
// textStyle_ until buildTextPage ends by applying it.
void ToolOptionsPanel::setTextStyle(const QString& family, double size, bool bold, bool italic, int align) {
    textStyle_ = TextStyle{family, size, bold, italic, align};
    if (!text_.font)
        return;
    // Without the flag each setter below could send its part of the style back as if the user had
    // edited it.
    textSyncing_ = true;
    text_.font->setCurrentFont(QFont(family));
    text_.size->setValue(size);
    text_.bold->setChecked(bold);
    text_.italic->setChecked(italic);
    // The combo has rows 0 to 3, so an alignment of 7 selects the last and -1 the first.
    // textStyle_ keeps the number as it was given.
    text_.align->setCurrentIndex(std::clamp(align, 0, 3));
    textSyncing_ = false;
}

// The tooltips take the keys bound when the bar was made.
void ToolOptionsPanel::buildZoomPage() {
    BarFlowLayout* flow = addFlowPage(ZoomPage, 6);
    zoom_.fitToScreen = barButton(QStringLiteral("Fit to Screen"), fitToScreenTip_);
    zoom_.actualPixels = barButton(QStringLiteral("Zoom Actual"), actualPixelsTip_);
    flow->addWidget(zoom_.fitToScreen);
    flow->addWidget(zoom_.actualPixels);
    connect(zoom_.fitToScreen, &QPushButton::clicked, this, &ToolOptionsPanel::fitToScreenRequested);
    connect(zoom_.actualPixels, &QPushButton::clicked, this, &ToolOptionsPanel::actualPixelsRequested);
}

// The fields are stored in the order X, Y, W, H, which emitCropGeometry and setCropGeometry both
// count on. X and Y may be negative, so the frame can start outside the canvas, while width and
// height cannot go below one pixel.
void ToolOptionsPanel::buildCropPage() {
    BarFlowLayout* flow = addFlowPage(CropPage, 6);
    crop_.fields[0] = addPixelSpin(flow, QStringLiteral("X:"), -1000000, 1000000,
                                   QStringLiteral("Left edge of the crop frame, in pixels"));
    crop_.fields[1] = addPixelSpin(flow, QStringLiteral("Y:"), -1000000, 1000000,
                                   QStringLiteral("Top edge of the crop frame, in pixels"));
    addSeparator(flow);
    crop_.fields[2] =
        addPixelSpin(flow, QStringLiteral("W:"), 1, 1000000, QStringLiteral("Width of the cropped canvas"));
    crop_.fields[3] =
        addPixelSpin(flow, QStringLiteral("H:"), 1, 1000000, QStringLiteral("Height of the cropped canvas"));
    crop_.reset =
        barButton(QStringLiteral("Reset"), QStringLiteral("Resets to the whole canvas again (Esc)"));
    crop_.apply = barButton(QStringLiteral("Crop"),
                            QStringLiteral("Apply the crop (Enter, or double-click inside the frame)"));
    flow->addWidget(crop_.reset);
    flow->addWidget(crop_.apply);
    flow->setSpacing(4);
    // The fields are connected once all four exist, because a change in one makes emitCropGeometry
    // read every one of them.
    for (QDoubleSpinBox* field : crop_.fields) {
        // Enter in a field commits it; the next Enter then reaches the canvas and crops.
        prepareSpinBox(field);
        connect(field, &QDoubleSpinBox::valueChanged, this, &ToolOptionsPanel::emitCropGeometry);
    }
    connect(crop_.reset, &QPushButton::clicked, this, &ToolOptionsPanel::cropResetRequested);
    connect(crop_.apply, &QPushButton::clicked, this, &ToolOptionsPanel::cropApplyRequested);
    // A frame that was set before the page existed is shown now. The fields are already connected,
    // but setCropGeometry keeps them from reporting it as an edit.
    if (cropGeometry_) {
        const std::array<double, 4> g = *cropGeometry_;
        setCropGeometry(g[0], g[1], g[2], g[3]);
    }
}

// One edited field sends the whole frame, so the receiver does not have to combine it with values
// of its own.
void ToolOptionsPanel::emitCropGeometry() {
    if (cropSyncing_)
        return;
    emit cropGeometryEdited(crop_.fields[0]->value(), crop_.fields[1]->value(), crop_.fields[2]->value(),
                            crop_.fields[3]->value());
}

void ToolOptionsPanel::setCropGeometry(double x, double y, double w, double h) {
    cropGeometry_ = std::array<double, 4>{x, y, w, h};
    if (!crop_.fields[0])
        return;
    // Without the flag, half-set frames would go out. Moving from 0, 0, 100, 100 to 10, 20, 50, 60
    // would first report 10, 0, 100, 100, a frame nobody asked for.
    cropSyncing_ = true;
    crop_.fields[0]->setValue(x);
    crop_.fields[1]->setValue(y);
    crop_.fields[2]->setValue(w);
    crop_.fields[3]->setValue(h);
    cropSyncing_ = false;
}

void ToolOptionsPanel::buildEyedropperPage() {
    BarFlowLayout* flow = addFlowPage(EyedropperPage, 6);
    flow->addWidget(new QLabel(QStringLiteral("Sample Size")));
    eyedropperControls_.sampleSize = new QComboBox;
    // The side is stored as item data, and that is what is selected and saved, not the row. arg()
    // fills both places of the same marker, so 5 gives "5 by 5 Average".
    for (const int side : kSampleSizes)
        eyedropperControls_.sampleSize->addItem(
            side == 1 ? QStringLiteral("Point Sample") : QStringLiteral("%1 by %1 Average").arg(side), side);
    eyedropperControls_.sampleSize->setFocusPolicy(Qt::NoFocus);
    eyedropperControls_.sampleSize->setToolTip(QStringLiteral(
        "The square of pixels averaged around the sampled point. Point Sample takes the single "
        "pixel under the cursor. The square is measured in canvas pixels, not screen pixels."));
    flow->addWidget(eyedropperControls_.sampleSize);
    eyedropperControls_.sampleAllLayers = new QCheckBox(QStringLiteral("Sample All Layers"));
    eyedropperControls_.sampleAllLayers->setFocusPolicy(Qt::NoFocus);
    eyedropperControls_.sampleAllLayers->setToolTip(QStringLiteral(
        "Sample the composite of every visible layer, adjustments and clipped layers included, "
        "instead of only the active layer"));
    flow->addWidget(eyedropperControls_.sampleAllLayers);

    // The remembered values are put in before the handlers are connected, so opening the page
    // neither writes a setting nor sends a signal.
    setSampleSize(sampleSize_);
    setSampleAllLayers(sampleAllLayers_);
    connect(eyedropperControls_.sampleSize, &QComboBox::currentIndexChanged, this, [this](int row) {
        if (eyedropperSyncing_ || row < 0)
            return;
        // The size goes straight into the application settings, while the layer choice below
        // leaves as a signal.
        AppSettings::instance().setEyedropperSampleSize(
            eyedropperControls_.sampleSize->itemData(row).toInt());
    });
    connect(eyedropperControls_.sampleAllLayers, &QCheckBox::toggled, this, [this](bool on) {
        if (!eyedropperSyncing_)
            emit sampleAllLayersChanged(on);
    });
}

// The number is remembered as given, and only the combo gets the snapped one. Before the page is
// built nothing more happens, and buildEyedropperPage calls this again with the remembered number.
void ToolOptionsPanel::setSampleSize(int side) {
    sampleSize_ = side;
    if (!eyedropperControls_.sampleSize)
        return;
    eyedropperSyncing_ = true;
    ui::selectComboItemByIntData(eyedropperControls_.sampleSize, eyedropper::snapSampleSize(side));
    eyedropperSyncing_ = false;
}

void ToolOptionsPanel::setSampleAllLayers(bool on) {
    sampleAllLayers_ = on;
    if (!eyedropperControls_.sampleAllLayers)
        return;
    // The flag is shared with setSampleSize. It tells the handler that this tick comes from the
    // program, so the value is not sent back as a request.
    eyedropperSyncing_ = true;
    eyedropperControls_.sampleAllLayers->setChecked(on);
    eyedropperSyncing_ = false;
}

} // namespace vesk
