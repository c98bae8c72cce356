// The gradient page of the tool options bar: where the ramp's colours come from, the custom
// ramp, the style with the path's options, and opacity, reverse, dither and transparency. The
// page keeps its values under "gradient/" and is the only writer of those keys; the gradient
// tool reads them from it as one record whenever it needs them.
#include "ui/panels/tool_options_panel.h"

#include "document/tiles/gradient_stops.h"
#include "tools/gradient_anchors.h"
#include "ui/gradient/gradient_ramp_dialog.h"
#include "ui/widgets/bar_flow_layout.h"
#include "ui/widgets/select_combo_item.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QStackedWidget>

#include <algorithm>

namespace vesk {

namespace {

// The size of the ramp picture in pixels, shared by the image, the button's icon size and the
// loops that paint it, so that the icon is shown unscaled.
constexpr int kPictureWidth = 70;
constexpr int kPictureHeight = 16;
// The item data of the Path style, kept outside the range of the drawn styles 0 and 1. It is also
// what the store holds for that choice; gradientSettings() turns it into isPath, so it never
// reaches GradientSettings::style.
constexpr int kPathStyle = -1;

// The program's own store, opened for one load or save.
QSettings openStore() {
    // Returned as a temporary, which builds the object directly in the caller's variable;
    // QSettings cannot be copied.
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Quorrin Studios"),
                     QStringLiteral("Vesk Paint"));
}

const QString kPreset = QStringLiteral("gradient/preset");
const QString kStyle = QStringLiteral("gradient/style");
const QString kOpacity = QStringLiteral("gradient/opacity");
const QString kReverse = QStringLiteral("gradient/reverse");
const QString kDither = QStringLiteral("gradient/dither");
const QString kTransparency = QStringLiteral("gradient/transparency");
const QString kAnchors = QStringLiteral("gradient/anchors");
const QString kPathWrap = QStringLiteral("gradient/pathWrap");
const QString kPathBand = QStringLiteral("gradient/pathBand");
// Holds the Smooth slider's value, which GradientSettings calls pathBlend. The Blur check box has
// its own key below.
const QString kPathBlend = QStringLiteral("gradient/pathBlend");
const QString kPathBlur = QStringLiteral("gradient/pathBlur");
const QString kPathAsFillLayer = QStringLiteral("gradient/pathAsFillLayer");

// None of the bar's controls made by these helpers takes the keyboard focus, so clicking or
// dragging one leaves key presses with the widget that had them.
QComboBox* barCombo(const QString& toolTip) {
    auto* combo = new QComboBox;
    combo->setFocusPolicy(Qt::NoFocus);
    combo->setToolTip(toolTip);
    return combo;
}

QSlider* barSlider(int minimum, int maximum, int value, int width, const QString& toolTip) {
    auto* slider = new QSlider(Qt::Horizontal);
    // The range has to come before the value: a new QSlider runs from 0 to 99, so an opacity of
    // 100 set first would be cut to 99.
    slider->setRange(minimum, maximum);
    slider->setValue(value);
    slider->setFixedWidth(width);
    slider->setFocusPolicy(Qt::NoFocus);
    slider->setToolTip(toolTip);
    return slider;
}

QCheckBox* barCheck(const QString& text, bool checked, const QString& toolTip) {
    auto* box = new QCheckBox(text);
    box->setChecked(checked);
    box->setFocusPolicy(Qt::NoFocus);
    box->setToolTip(toolTip);
    return box;
}

QLabel* valueLabel(const QString& text, int width) {
    auto* label = new QLabel(text);
    // The fixed width keeps the controls after the label from shifting as the number gains or
    // loses digits while its slider is dragged.
    label->setFixedWidth(width);
    return label;
}

// Zero is the band's special value for no limit, so it reads as a word: 0 gives "Whole", 250 gives
// "250 px".
QString bandText(int value) {
    return value == 0 ? QStringLiteral("Whole") : QStringLiteral("%1 px").arg(value);
}

QString pixelText(int value) {
    return QStringLiteral("%1 px").arg(value);
}

QString percentText(int value) {
    return QStringLiteral("%1%").arg(value);
}

} // namespace

// Makes the controls with their defaults, connects them, and only then loads the stored values. A
// combo changes its index when its first item is added, so a connection made earlier would run
// gradientControlChanged() while later controls are still null.
void ToolOptionsPanel::buildGradientPage() {
    BarFlowLayout* flow = ui::makeBarFlowLayout(stack_->widget(GradientPage), 6);
    GradientControls& c = gradient_;

    flow->addWidget(new QLabel(QStringLiteral("Gradient:")));
    // A non-null preset is the sign, for gradientValues() and loadGradientSettings(), that the
    // whole page exists. Nothing may call either of them between this line and the making of the
    // last control.
    c.preset = barCombo(QStringLiteral("Which colours the ramp runs between."));
    c.preset->addItem(QStringLiteral("Foreground to Background"), 0);
    c.preset->addItem(QStringLiteral("Foreground to Transparent"), 1);
    c.preset->addItem(QStringLiteral("Custom"), 2);
    flow->addWidget(c.preset);

    c.ramp = new QPushButton;
    // Leaves 3 pixels round the 70 x 16 picture on every side: (76 - 70) / 2 and (22 - 16) / 2.
    c.ramp->setFixedSize(76, 22);
    c.ramp->setIconSize(QSize(kPictureWidth, kPictureHeight));
    c.ramp->setFocusPolicy(Qt::NoFocus);
    // The bar's button padding would leave the 70-pixel picture no room.
    c.ramp->setStyleSheet(QStringLiteral("QPushButton { padding: 0px; }"));
    c.ramp->setToolTip(QStringLiteral("Edit the ramp: add, move and recolour its anchors.\n"
                                      "Opening it switches the gradient to Custom"));
    flow->addWidget(c.ramp);

    flow->addWidget(new QLabel(QStringLiteral("Style:")));
    c.style = barCombo(QStringLiteral(
        "Linear runs along the drag.\nRadial runs outwards from the start, the drag being its radius.\n"
        "Path (Gradient+) draws a guide line whose nodes can be pulled out: Alt-click makes a corner "
        "node, Ctrl-click or right-click removes one, Enter applies, Esc cancels"));
    c.style->addItem(QStringLiteral("Linear"), 0);
    c.style->addItem(QStringLiteral("Radial"), 1);
    c.style->addItem(QStringLiteral("Path (Gradient+)"), kPathStyle);
    flow->addWidget(c.style);

    const QString wrapTip =
        QStringLiteral("What happens past the ends of the path: Clamp holds the end colours, "
                       "Repeat tiles the ramp, Mirror alternates its direction so that "
                       "there are no seams");
    c.wrapLabel = new QLabel(QStringLiteral("Wrap:"));
    c.wrapLabel->setToolTip(wrapTip);
    c.wrap = barCombo(wrapTip);
    c.wrap->addItem(QStringLiteral("Clamp"), 0);
    c.wrap->addItem(QStringLiteral("Repeat"), 1);
    c.wrap->addItem(QStringLiteral("Mirror"), 2);
    flow->addWidget(c.wrapLabel);
    flow->addWidget(c.wrap);

    const QString bandTip =
        QStringLiteral("How far either side of the path the gradient reaches. Zero covers the "
                       "whole canvas; anything else gives it a soft radius");
    c.bandLabel = new QLabel(QStringLiteral("Band:"));
    c.bandLabel->setToolTip(bandTip);
    // loadGradientSettings() repeats the limits 0 to 4000 as plain numbers for the time before the
    // page exists, so a change of range has to be made there too.
    c.band = barSlider(0, 4000, 0, 110, bandTip);
    c.bandValue = valueLabel(bandText(0), 54);
    flow->addWidget(c.bandLabel);
    flow->addWidget(c.band);
    flow->addWidget(c.bandValue);

    const QString smoothTip =
        QStringLiteral("How softly the gradient blends where two parts of the path are equally near");
    c.smoothLabel = new QLabel(QStringLiteral("Smooth:"));
    c.smoothLabel->setToolTip(smoothTip);
    // The range 1 to 200 and the default 12 also stand in loadGradientSettings(), and have to
    // agree with it.
    c.smooth = barSlider(1, 200, 12, 90, smoothTip);
    c.smoothValue = valueLabel(pixelText(12), 46);
    flow->addWidget(c.smoothLabel);
    flow->addWidget(c.smooth);
    flow->addWidget(c.smoothValue);

    c.fillLayer =
        barCheck(QStringLiteral("Fill layer"), false,
                 QStringLiteral("Applies the path as a new gradient fill layer instead of painting it "
                                "in. The ramp, band and nodes stay editable: double-click the layer's "
                                "thumbnail to change them"));
    flow->addWidget(c.fillLayer);
    c.blur =
        barCheck(QStringLiteral("Blur"), true,
                 QStringLiteral("Smooths the colours over the gradient's whole reach; off blends only the "
                                "parts near the path"));
    flow->addWidget(c.blur);

    addSeparator(flow);

    const QString opacityTip = QStringLiteral("How strongly the gradient covers what is already there.");
    auto* opacityLabel = new QLabel(QStringLiteral("Opacity:"));
    opacityLabel->setToolTip(opacityTip);
    c.opacity = barSlider(0, 100, 100, 90, opacityTip);
    c.opacityValue = valueLabel(percentText(100), 38);
    flow->addWidget(opacityLabel);
    flow->addWidget(c.opacity);
    flow->addWidget(c.opacityValue);

    c.reverse = barCheck(QStringLiteral("Reverse"), false, QStringLiteral("Swap the two ends of the ramp."));
    c.dither =
        barCheck(QStringLiteral("Dither"), true, QStringLiteral("Adds subtle noise to hide 8bit banding."));
    c.transparency =
        barCheck(QStringLiteral("Transparency"), true, QStringLiteral("Works with any transparent anchors"));
    flow->addWidget(c.reverse);
    flow->addWidget(c.dither);
    flow->addWidget(c.transparency);

    for (QComboBox* combo : {c.preset, c.wrap})
        connect(combo, &QComboBox::currentIndexChanged, this, &ToolOptionsPanel::gradientControlChanged);
    // The style has its own handler because it also decides which of the path's controls are
    // shown.
    connect(c.style, &QComboBox::currentIndexChanged, this, [this] {
        gradientControlChanged();
        updatePathControls();
    });
    for (QCheckBox* box : {c.fillLayer, c.blur, c.reverse, c.dither, c.transparency})
        connect(box, &QCheckBox::toggled, this, &ToolOptionsPanel::gradientControlChanged);
    connect(c.band, &QSlider::valueChanged, this, &ToolOptionsPanel::onBandChanged);
    connect(c.smooth, &QSlider::valueChanged, this, [this](int value) {
        gradient_.smoothValue->setText(pixelText(value));
        gradientControlChanged();
    });
    connect(c.opacity, &QSlider::valueChanged, this, [this](int value) {
        gradient_.opacityValue->setText(percentText(value));
        gradientControlChanged();
    });
    connect(c.ramp, &QPushButton::clicked, this, &ToolOptionsPanel::editGradientRamp);

    // The values the bar kept meanwhile; the store holds the same, as this page alone writes it.
    loadGradientSettings();
    // Needed even after the load: a control set to the value it already has sends no signal, and
    // replacing the custom stops sends none either, so the picture could still be missing or show
    // the old ramp.
    updateGradientPreview();
    // With Linear stored the style combo does not change during the load, so without this call the
    // path's controls would stay visible.
    updatePathControls();
}

void ToolOptionsPanel::onBandChanged(int value) {
    gradient_.bandValue->setText(bandText(value));
    gradientControlChanged();
}

// The common end of every control's change: redraw, store, then tell the listeners. While
// loadGradientSettings() fills the controls only the redraw happens, since saving returns early
// and the signal is held back.
void ToolOptionsPanel::gradientControlChanged() {
    updateGradientPreview();
    saveGradientSettings();
    if (!loading_)
        emit gradientSettingsChanged();
}

// Reads the controls once the page is built, and until then the record that loadGradientSettings()
// filled from the store. Callers therefore get the stored choices without the page having to be
// made first.
ToolOptionsPanel::GradientValues ToolOptionsPanel::gradientValues() const {
    const GradientControls& c = gradient_;
    if (!c.preset)
        return gradientValues_;
    GradientValues v;
    v.preset = c.preset->currentData().toInt();
    v.style = c.style->currentData().toInt();
    v.wrap = c.wrap->currentData().toInt();
    v.band = c.band->value();
    v.smooth = c.smooth->value();
    v.opacity = c.opacity->value();
    v.fillLayer = c.fillLayer->isChecked();
    v.blur = c.blur->isChecked();
    v.reverse = c.reverse->isChecked();
    v.dither = c.dither->isChecked();
    v.transparency = c.transparency->isChecked();
    return v;
}

// Translates the bar's plain integers into the record the gradient works with. The stops are
// handed over whatever the preset is, so the receiver has to look at preset to know whether they
// apply.
GradientSettings ToolOptionsPanel::gradientSettings() const {
    GradientSettings s;
    const GradientValues v = gradientValues();
    // Clamped before the cast, because a negative number would wrap round in uint8_t: -1 would
    // become 255.
    s.preset = uint8_t(std::clamp(v.preset, 0, 2));
    s.stops = customStops_;
    s.isPath = v.style == kPathStyle;
    // A path reports style 0 beside isPath, so isPath has to be tested first. Stored -1 gives
    // isPath true and style 0; stored 1 gives isPath false and style 1.
    s.style = s.isPath ? 0 : uint8_t(std::clamp(v.style, 0, 1));
    s.pathWrap = uint8_t(std::clamp(v.wrap, 0, 2));
    s.pathBand = float(v.band);
    s.pathBlend = float(v.smooth);
    s.pathBlur = v.blur;
    s.pathAsFillLayer = v.fillLayer;
    s.reverse = v.reverse;
    s.dither = v.dither;
    s.transparency = v.transparency;
    // The slider counts in percent, the record from 0 to 1: 40 becomes 0.4.
    s.opacity = float(v.opacity) / 100.0f;
    return s;
}

// Fills either the plain record or the controls, depending on whether the page is built; both
// branches need the same keys, defaults and limits. It emits no gradientSettingsChanged and does
// not update the path controls' visibility, which is left to the caller.
void ToolOptionsPanel::loadGradientSettings() {
    GradientControls& c = gradient_;
    const QSettings store = openStore();
    if (!c.preset) {
        // As the combos take a stored choice: one they do not list leaves them as they are.
        GradientValues& v = gradientValues_;
        // A missing key reads as 0, which each list below contains, so it selects the first
        // choice. A stored 7 is in none of them and leaves value untouched.
        auto choice = [&](const QString& key, std::initializer_list<int> listed, int& value) {
            const int stored = store.value(key, 0).toInt();
            if (std::find(listed.begin(), listed.end(), stored) != listed.end())
                value = stored;
        };
        choice(kPreset, {0, 1, 2}, v.preset);
        choice(kStyle, {0, 1, kPathStyle}, v.style);
        v.opacity = std::clamp(store.value(kOpacity, 100).toInt(), 0, 100);
        v.reverse = store.value(kReverse, false).toBool();
        v.dither = store.value(kDither, true).toBool();
        v.transparency = store.value(kTransparency, true).toBool();
        // The stops already held stay when the parse yields none, so the custom ramp is not
        // emptied by a missing or unreadable entry.
        std::vector<GradientStop> stops = parseGradientAnchors(store.value(kAnchors).toString());
        if (!stops.empty())
            customStops_ = std::move(stops);
        choice(kPathWrap, {0, 1, 2}, v.wrap);
        v.band = std::clamp(store.value(kPathBand, 0).toInt(), 0, 4000);
        v.smooth = std::clamp(store.value(kPathBlend, 12).toInt(), 1, 200);
        v.blur = store.value(kPathBlur, true).toBool();
        v.fillLayer = store.value(kPathAsFillLayer, false).toBool();
        return;
    }
    // Each setter below can fire gradientControlChanged(). Without the flag the first change would
    // save all the controls half loaded: with preset 2 and style 1 stored, choosing the preset
    // would write the combo's style 0 over the stored 1 before the next line reads it.
    loading_ = true;
    ui::selectComboItemByIntData(c.preset, store.value(kPreset, 0).toInt());
    ui::selectComboItemByIntData(c.style, store.value(kStyle, 0).toInt());
    const int opacity = std::clamp(store.value(kOpacity, 100).toInt(), 0, 100);
    c.opacity->setValue(opacity);
    c.opacityValue->setText(percentText(opacity));
    c.reverse->setChecked(store.value(kReverse, false).toBool());
    c.dither->setChecked(store.value(kDither, true).toBool());
    c.transparency->setChecked(store.value(kTransparency, true).toBool());
    std::vector<GradientStop> stops = parseGradientAnchors(store.value(kAnchors).toString());
    if (!stops.empty())
        customStops_ = std::move(stops);
    ui::selectComboItemByIntData(c.wrap, store.value(kPathWrap, 0).toInt());
    // Clamped here as well as by the slider, because the label is written from this number: a
    // stored 9000 would otherwise put the slider at 4000 beside the text "9000 px".
    const int band = std::clamp(store.value(kPathBand, 0).toInt(), c.band->minimum(), c.band->maximum());
    const int smooth =
        std::clamp(store.value(kPathBlend, 12).toInt(), c.smooth->minimum(), c.smooth->maximum());
    c.band->setValue(band);
    c.smooth->setValue(smooth);
    // Set directly, since setValue() signals only a real change and the text should not depend on
    // that.
    c.bandValue->setText(bandText(band));
    c.smoothValue->setText(pixelText(smooth));
    c.blur->setChecked(store.value(kPathBlur, true).toBool());
    c.fillLayer->setChecked(store.value(kPathAsFillLayer, false).toBool());
    loading_ = false;
}

// Writes every key at each change, the path's options too when another style is chosen, so they
// are back when Path is picked again. It also works before the page exists, as gradientValues()
// then supplies the record.
void ToolOptionsPanel::saveGradientSettings() {
    if (loading_)
        return;
    const GradientValues v = gradientValues();
    QSettings store = openStore();
    store.setValue(kPreset, v.preset);
    store.setValue(kStyle, v.style);
    store.setValue(kOpacity, v.opacity);
    store.setValue(kReverse, v.reverse);
    store.setValue(kDither, v.dither);
    store.setValue(kTransparency, v.transparency);
    // The stops go in as one text, which parseGradientAnchors() reads back on loading.
    store.setValue(kAnchors, formatGradientAnchors(customStops_));
    store.setValue(kPathWrap, v.wrap);
    store.setValue(kPathBand, v.band);
    store.setValue(kPathBlend, v.smooth);
    store.setValue(kPathBlur, v.blur);
    store.setValue(kPathAsFillLayer, v.fillLayer);
}

// The picture always shows the custom stops, whatever the Gradient choice: it is the ramp
// that the button edits.
void ToolOptionsPanel::updateGradientPreview() {
    // Without the page there is no button to carry the picture and no check box to read.
    if (!gradient_.ramp)
        return;
    QImage picture(kPictureWidth, kPictureHeight, QImage::Format_ARGB32);
    picture.fill(QColor(82, 82, 82));
    QPainter painter(&picture);
    // A checkerboard of 5-pixel squares that shows through transparent parts of the ramp. Odd rows
    // start at x = 5 instead of 0, and the fourth row, at y = 15, is cut to one pixel by the
    // height of 16.
    for (int y = 0; y < kPictureHeight; y += 5)
        for (int x = (y / 5) % 2 ? 5 : 0; x < kPictureWidth; x += 10)
            painter.fillRect(x, y, 5, 5, QColor(58, 58, 58));

    // Works on a normalised copy; customStops_ keeps the stops as they were loaded or edited.
    const std::vector<GradientStop> stops = normaliseGradientStops(customStops_);
    const bool reverse = gradient_.reverse->isChecked();
    const bool transparency = gradient_.transparency->isChecked();
    for (int i = 0; i < kPictureWidth; ++i) {
        // Divided by the width less one so that both ends of the ramp are really sampled: column 0
        // gives 0 and column 69 gives 1. Reverse swaps them.
        const float along = float(i) / float(kPictureWidth - 1);
        Colour colour = sampleGradientStops(stops, reverse ? 1.0f - along : along);
        // Full alpha covers the checkerboard, so with Transparency off the picture shows solid
        // colours.
        if (!transparency)
            colour.a = 1.0f;
        // One column at a time, blended over the checkerboard by the painter's default mode. The
        // channels are clamped first, as a sampled colour may not be relied on to lie within 0 to
        // 1.
        painter.fillRect(i, 0, 1, kPictureHeight,
                         QColor::fromRgbF(std::clamp(colour.r, 0.0f, 1.0f), std::clamp(colour.g, 0.0f, 1.0f),
                                          std::clamp(colour.b, 0.0f, 1.0f),
                                          std::clamp(colour.a, 0.0f, 1.0f)));
    }
    painter.setPen(QColor(32, 32, 32));
    painter.setBrush(Qt::NoBrush);
    // An outline one pixel wide reaches one pixel beyond the given size, so the size is one less
    // to keep the right and bottom edges inside the picture. It is drawn last, over the ramp.
    painter.drawRect(0, 0, kPictureWidth - 1, kPictureHeight - 1);
    // Painting ends before the image is shared with rampPicture_ and the icon; copying a QImage
    // that is still being painted on would force a full copy of its pixels.
    painter.end();

    rampPicture_ = picture;
    gradient_.ramp->setIcon(QIcon(QPixmap::fromImage(picture)));
    gradient_.ramp->setIconSize(QSize(kPictureWidth, kPictureHeight));
}

void ToolOptionsPanel::editGradientRamp() {
    // The page's Custom choice and ramp picture follow the dialog.
    ensurePage(GradientPage);
    // The live edits below overwrite customStops_, so the stops from before the dialog are held
    // here for a cancel.
    const std::vector<GradientStop> kept = customStops_;
    GradientRampDialog dialog(customStops_, this);
    // Switched and saved now, so that a cancelled dialog still leaves the Custom choice.
    ui::selectComboItemByIntData(gradient_.preset, 2);
    // Live edits reach a gradient being dragged; only OK writes them.
    connect(&dialog, &GradientRampDialog::rampChanged, this, [this, &dialog] {
        // Not saved here: the store keeps the earlier stops until OK, which is why a cancel has
        // nothing to undo there.
        customStops_ = dialog.stops();
        updateGradientPreview();
        emit gradientSettingsChanged();
    });
    if (dialog.exec() == QDialog::Accepted) {
        // Taken from the dialog once more, so the result does not depend on a rampChanged having
        // come after the last edit.
        customStops_ = dialog.stops();
        updateGradientPreview();
        saveGradientSettings();
    } else {
        customStops_ = kept;
        updateGradientPreview();
    }
    // Sent after either answer: after a cancel, listeners that followed the live edits have to
    // pick up the restored stops.
    emit gradientSettingsChanged();
}

// Shows the path's options only while the Path style is chosen. Hidden controls keep their values,
// which are still saved and still handed out by gradientSettings().
void ToolOptionsPanel::updatePathControls() {
    const GradientControls& c = gradient_;
    if (!c.style)
        return;
    const bool path = c.style->currentData().toInt() == kPathStyle;
    for (QWidget* w :
         std::initializer_list<QWidget*>{c.wrapLabel, c.wrap, c.bandLabel, c.band, c.bandValue, c.smoothLabel,
                                         c.smooth, c.smoothValue, c.blur, c.fillLayer})
        w->setVisible(path);
    // Comes after the loop because showing or hiding these controls changes how much room the
    // page's contents need.
    fitToContents();
}

} // namespace vesk
