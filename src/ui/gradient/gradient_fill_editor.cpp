/*
 * Edits a gradient fill through a working copy, edited_, which reaches the layer and the undo
 * history in two delayed steps. A control's handler writes its value into edited_ and starts
 * applyTimer_; when that fires, applyLive copies the fill to the layer and historyTimer_ starts,
 * and when that fires, commitFillEdit records one step from baseline_ to edited_. The updating_
 * flag is up while code sets the controls, so their signals are not taken for user edits. flush()
 * carries out both steps at once, and is needed before anything else reads or edits the layer's
 * fill. When a path session on the canvas ends, the editor reloads from the layer instead.
 */
#include "ui/gradient/gradient_fill_editor.h"

#include "canvas/canvas_widget.h"
#include "canvas/pane_renderer.h"
#include "commands/fill_layer_commands.h"
#include "document/document.h"
#include "document/history/history.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "ui/gradient/gradient_anchors_widget.h"
#include "ui/gradient/gradient_ramp_editor.h"
#include "ui/widgets/reset_buttons.h"
#include "ui/widgets/select_combo_item.h"
#include "ui/widgets/wheel_blocker.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDial>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

const QString kEditPathText = QStringLiteral("Edit Path on Canvas");
const QString kEditingText = QStringLiteral("Editing - Enter applies, Esc cancels");

// Sets a flag for one scope and puts the old value back.
class FlagScope {
public:
    // Restores the earlier value, not false, so scopes can nest: loadRamp raises updating_ inside
    // syncControls, and the flag must still be up for the controls set after it.
    explicit FlagScope(bool& flag) : flag_(flag), old_(flag) { flag_ = true; }
    ~FlagScope() { flag_ = old_; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& flag_;
    bool old_;
};

// Returns a widget without a parent and hands its layout back through row; the form takes
// ownership when the widget is added to it.
QWidget* rowWidget(QHBoxLayout*& row) {
    auto* w = new QWidget;
    row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    return w;
}

} // namespace

// The controls are built first and filled from edited_ second, and the canvas is connected last,
// since onPathSessionChanged uses widgets that buildLayout makes.
GradientFillEditor::GradientFillEditor(std::shared_ptr<Layer> layer, int layerIndex, CanvasWidget* canvas,
                                       std::shared_ptr<Document> document, const Colour& foreground,
                                       const Colour& background, QWidget* parent)
    : QWidget(parent), layer_(std::move(layer)), layerIndex_(layerIndex), canvas_(canvas),
      document_(std::move(document)), foreground_(foreground), background_(background) {
    if (layer_)
        edited_ = layer_->fill;
    // baseline_ is the fill as the history last knew it, and the "before" side of the next undo
    // step.
    baseline_ = edited_;
    // Both timers fire once per start, and starting a running one sets it back to the full delay.
    // That is how a burst of changes becomes one apply, and a run of close applies one undo step.
    applyTimer_.setSingleShot(true);
    applyTimer_.setInterval(kApplyDelayMs);
    historyTimer_.setSingleShot(true);
    historyTimer_.setInterval(kHistoryDelayMs);
    connect(&applyTimer_, &QTimer::timeout, this, &GradientFillEditor::onApplyTimeout);
    connect(&historyTimer_, &QTimer::timeout, this, &GradientFillEditor::onHistoryTimeout);
    buildLayout();
    syncControls();
    if (canvas_)
        connect(canvas_, &CanvasWidget::gradientPathSessionChanged, this,
                &GradientFillEditor::onPathSessionChanged);
}

GradientFillEditor::~GradientFillEditor() {
    // The panel flushes before it deletes; reaching here unflushed means the window and its
    // canvas are going away, so the pending change reaches the layer and its history only.
    canvas_ = nullptr;
    flush();
}

// Makes all the controls before connecting any of them. Adding the first combo item or setting a
// range can already change a value and emit, and a handler run at that point would write it into
// edited_.
void GradientFillEditor::buildLayout() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(6);

    auto* heading = new QLabel(QStringLiteral("Gradient"));
    QFont bold = heading->font();
    bold.setWeight(QFont::Bold);
    heading->setFont(bold);
    outer->addWidget(heading);

    sourceCombo_ = new QComboBox;
    // The item data are the GradientSource values as integers; syncControls selects by them and
    // onSourceChanged casts them back, so text and order can change but the numbers cannot.
    sourceCombo_->addItem(QStringLiteral("Foreground to Background"), 0);
    sourceCombo_->addItem(QStringLiteral("Foreground to Transparent"), 1);
    sourceCombo_->addItem(QStringLiteral("Custom"), 2);
    sourceCombo_->setToolTip(QStringLiteral("Which colours the ramp runs between."));
    outer->addWidget(sourceCombo_);

    ramp_ = new GradientRampEditor;
    ramp_->keepPresetAreaCompact();
    ramp_->setToolTip(QStringLiteral("Click under the strip to add an anchor, drag one off it to remove, "
                                     "double-click one to recolour it."));
    outer->addWidget(ramp_, 1);

    form_ = new QFormLayout;
    form_->setContentsMargins(0, 0, 0, 0);

    styleCombo_ = new QComboBox;
    styleCombo_->addItem(QStringLiteral("Linear"), 0);
    styleCombo_->addItem(QStringLiteral("Radial"), 1);
    // A path is not a GradientStyle but the separate usePath flag, so it gets -1, which must stay
    // apart from the style values.
    styleCombo_->addItem(QStringLiteral("Path (Gradient+)"), -1);
    styleCombo_->setToolTip(
        QStringLiteral("Linear and Radial run along an angle. Path uses a curve you draw\nonto "
                       "the canvas - press Edit Path to shape it."));
    form_->addRow(QStringLiteral("Style:"), styleCombo_);

    QHBoxLayout* angleRow = nullptr;
    QWidget* angleField = rowWidget(angleRow);
    angleDial_ = new QDial;
    angleDial_->setFixedSize(46, 46);
    // The dial has 360 whole steps and wraps, while the spin box shows signed degrees with two
    // decimals. dialForAngle and angleForDial convert between the two.
    angleDial_->setRange(0, 359);
    angleDial_->setWrapping(true);
    angleDial_->setNotchesVisible(true);
    angleDial_->setFocusPolicy(Qt::NoFocus);
    angleDial_->setToolTip(QStringLiteral("Drag to aim the gradient. 0 runs left to right."));
    angleSpin_ = new QDoubleSpinBox;
    angleSpin_->setRange(-180.0, 180.0);
    angleSpin_->setDecimals(2);
    angleSpin_->setSingleStep(1.0);
    angleSpin_->setSuffix(QStringLiteral(" \u00b0"));
    angleSpin_->setWrapping(true);
    // Without keyboard tracking the value changes when typing is finished, not at each digit, so
    // typing 120 does not apply 1 and 12 on the way.
    angleSpin_->setKeyboardTracking(false);
    angleSpin_->setFixedWidth(90);
    angleRow->addWidget(angleDial_);
    angleRow->addWidget(angleSpin_);
    angleRow->addStretch(1);
    form_->addRow(QStringLiteral("Angle:"), angleField);

    QHBoxLayout* scaleRow = nullptr;
    QWidget* scaleField = rowWidget(scaleRow);
    scaleRow->setSpacing(4);
    scaleSlider_ = new QSlider(Qt::Horizontal);
    scaleSlider_->setRange(1, 500);
    scaleSlider_->setFocusPolicy(Qt::NoFocus);
    scaleSlider_->setToolTip(QStringLiteral("100% spans the canvas"));
    scaleLabel_ = new QLabel;
    scaleLabel_->setFixedWidth(44);
    scaleLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    scaleRow->addWidget(scaleSlider_, 1);
    scaleRow->addWidget(scaleLabel_);
    scaleRow->addWidget(
        ui::makeSliderResetButton(this, scaleSlider_, 100, QStringLiteral("Reset the scale to 100%")));
    form_->addRow(QStringLiteral("Scale:"), scaleField);

    wrapCombo_ = new QComboBox;
    wrapCombo_->addItem(QStringLiteral("Clamp"), 0);
    wrapCombo_->addItem(QStringLiteral("Repeat"), 1);
    wrapCombo_->addItem(QStringLiteral("Mirror"), 2);
    wrapCombo_->setToolTip(
        QStringLiteral("What happens past the ends of the path.\nClamp holds the end colours. "
                       "Repeat tiles the pattern. Mirror does the same but alternates "
                       "direction so no seams"));
    form_->addRow(QStringLiteral("Wrap:"), wrapCombo_);

    bandSpin_ = new QSpinBox;
    bandSpin_->setRange(0, 4000);
    bandSpin_->setSuffix(QStringLiteral(" px"));
    // Shown in place of the number at the minimum, 0.
    bandSpin_->setSpecialValueText(QStringLiteral("Whole canvas"));
    bandSpin_->setKeyboardTracking(false);
    bandSpin_->setFixedWidth(120);
    bandSpin_->setToolTip(
        QStringLiteral("How far either side of the path the gradient reaches.\nZero covers the "
                       "whole canvas; anything else gives a soft radius"));
    form_->addRow(QStringLiteral("Band:"), bandSpin_);

    QHBoxLayout* smoothRow = nullptr;
    QWidget* smoothField = rowWidget(smoothRow);
    smoothSpin_ = new QSpinBox;
    smoothSpin_->setRange(1, 200);
    smoothSpin_->setSuffix(QStringLiteral(" px"));
    smoothSpin_->setKeyboardTracking(false);
    smoothSpin_->setFixedWidth(74);
    smoothSpin_->setToolTip(
        QStringLiteral("How softly the gradient blends where two parts of the path are equally near."));
    blurCheck_ = new QCheckBox(QStringLiteral("Blur"));
    blurCheck_->setToolTip(
        QStringLiteral("How far colours get smoothed.\nOff only blends parts nearby the path, which may give "
                       "weird effects, or "
                       "maybe more suitable for certain paths with low Smooth, but probably not!"));
    smoothRow->addWidget(smoothSpin_);
    smoothRow->addWidget(blurCheck_);
    smoothRow->addStretch(1);
    form_->addRow(QStringLiteral("Smooth:"), smoothField);

    editPathButton_ = new QPushButton(kEditPathText);
    editPathButton_->setFocusPolicy(Qt::NoFocus);
    editPathButton_->setToolTip(QStringLiteral(
        "Drag the path's nodes on the canvas. This panel stays live while you do,\nso the ramp and "
        "the band can be changed with a node still under the pen.\nEnter applies the nodes, Esc "
        "leaves them as they were."));
    form_->addRow(QStringLiteral("Nodes:"), editPathButton_);
    outer->addLayout(form_);

    auto* checks = new QHBoxLayout;
    reverseCheck_ = new QCheckBox(QStringLiteral("Reverse"));
    reverseCheck_->setToolTip(QStringLiteral("Swap the two ends of the ramp."));
    ditherCheck_ = new QCheckBox(QStringLiteral("Dither"));
    ditherCheck_->setToolTip(QStringLiteral("Adds subtle noise to hide 8bit banding."));
    transparencyCheck_ = new QCheckBox(QStringLiteral("Transparency"));
    transparencyCheck_->setToolTip(QStringLiteral("Works with any transparent anchors"));
    checks->addWidget(reverseCheck_);
    checks->addWidget(ditherCheck_);
    checks->addWidget(transparencyCheck_);
    checks->addStretch(1);
    outer->addLayout(checks);

    connect(sourceCombo_, &QComboBox::currentIndexChanged, this, [this] { onSourceChanged(); });
    connect(ramp_, &GradientRampEditor::rampChanged, this, &GradientFillEditor::onRampChanged);
    connect(styleCombo_, &QComboBox::currentIndexChanged, this, [this] { onStyleChanged(); });
    connect(angleDial_, &QDial::valueChanged, this, &GradientFillEditor::onDialChanged);
    connect(angleSpin_, &QDoubleSpinBox::valueChanged, this, &GradientFillEditor::onAngleSpinChanged);
    connect(scaleSlider_, &QSlider::valueChanged, this, &GradientFillEditor::onScaleChanged);
    connect(wrapCombo_, &QComboBox::currentIndexChanged, this, [this] {
        if (updating_)
            return;
        edited_.path.wrap = uint8_t(wrapCombo_->currentData().toInt());
        restartApply();
    });
    connect(bandSpin_, &QSpinBox::valueChanged, this, [this](int v) {
        if (updating_)
            return;
        edited_.path.band = float(v);
        restartApply();
    });
    connect(smoothSpin_, &QSpinBox::valueChanged, this, [this](int v) {
        if (updating_)
            return;
        edited_.path.blend = float(v);
        restartApply();
    });
    // The setter is captured by value because the connection outlives both flagHandler and its
    // arguments.
    const auto flagHandler = [this](QCheckBox* box, auto setter) {
        connect(box, &QCheckBox::toggled, this, [this, setter](bool on) {
            if (updating_)
                return;
            setter(on);
            restartApply();
        });
    };
    flagHandler(blurCheck_, [this](bool on) { edited_.path.blur = on; });
    flagHandler(reverseCheck_, [this](bool on) { edited_.reverse = on; });
    flagHandler(ditherCheck_, [this](bool on) { edited_.dither = on; });
    flagHandler(transparencyCheck_, [this](bool on) { edited_.transparency = on; });
    connect(editPathButton_, &QPushButton::clicked, this, &GradientFillEditor::onEditPath);

    ui::installWheelBlocker(this);
}

// Finds the label that addRow made from the row's text. Returns null when no row has exactly this
// text, colon included.
QLabel* GradientFillEditor::rowLabel(const QString& text) const {
    for (int row = 0; row < form_->rowCount(); ++row)
        if (auto* label = qobject_cast<QLabel*>(form_->itemAt(row, QFormLayout::LabelRole)
                                                    ? form_->itemAt(row, QFormLayout::LabelRole)->widget()
                                                    : nullptr))
            if (label->text() == text)
                return label;
    return nullptr;
}

// Goes from the label's row to the field beside it, so a row can be addressed by its text without
// a member for each field.
QWidget* GradientFillEditor::rowField(const QString& text) const {
    QLabel* label = rowLabel(text);
    if (!label)
        return nullptr;
    int row = -1;
    QFormLayout::ItemRole role;
    form_->getWidgetPosition(label, &row, &role);
    QLayoutItem* field = row >= 0 ? form_->itemAt(row, QFormLayout::FieldRole) : nullptr;
    return field ? field->widget() : nullptr;
}

// The dial's zero is a quarter turn away from angle 0 and it turns the other way: angle 0 is dial
// 90, angle 90 is dial 0, and angle 180 is dial 270. The remainder of a negative number is
// negative in C++, hence the final correction: for 0, -270 becomes 90.
int GradientFillEditor::dialForAngle(double angle) {
    const int v = (int(std::lround(-angle)) - 270) % 360;
    return v < 0 ? v + 360 : v;
}

// Brings an angle into the range above -180 up to and including 180, so each direction has one
// value: 190 becomes -170 and -180 becomes 180. It corrects by one turn only, which is enough for
// the callers here.
double GradientFillEditor::wrapAngle(double angle) {
    if (angle > 180.0)
        return angle - 360.0;
    if (angle <= -180.0)
        return angle + 360.0;
    return angle;
}

// The inverse of dialForAngle for whole degrees: dial 0 gives 270, then -270, which wraps to 90.
double GradientFillEditor::angleForDial(int value) {
    const int v = ((value + 270) % 360 + 360) % 360;
    return wrapAngle(-double(v));
}

// Shows edited_ in the controls without changing it. Values outside a control's range are clamped
// for display only; edited_ keeps the original until the user moves that control.
void GradientFillEditor::syncControls() {
    {
        FlagScope guard(updating_);
        ui::selectComboItemByIntData(sourceCombo_, int(edited_.source));
        ui::selectComboItemByIntData(styleCombo_, edited_.usePath ? -1 : int(edited_.style));
        ui::selectComboItemByIntData(wrapCombo_, int(edited_.path.wrap));
        loadRamp();
        bandSpin_->setValue(
            std::clamp(int(std::lround(edited_.path.band)), bandSpin_->minimum(), bandSpin_->maximum()));
        smoothSpin_->setValue(
            std::clamp(int(std::lround(edited_.path.blend)), smoothSpin_->minimum(), smoothSpin_->maximum()));
        blurCheck_->setChecked(edited_.path.blur);
        angleSpin_->setValue(double(edited_.angle));
        angleDial_->setValue(dialForAngle(double(edited_.angle)));
        scaleSlider_->setValue(std::clamp(int(std::lround(edited_.scale * 100.0f)), 1, 500));
        // Set here as well as in onScaleChanged, because the slider sends no signal when it
        // already holds the value.
        scaleLabel_->setText(QString::number(scaleSlider_->value()) + QStringLiteral(" %"));
        reverseCheck_->setChecked(edited_.reverse);
        ditherCheck_->setChecked(edited_.dither);
        transparencyCheck_->setChecked(edited_.transparency);
    }
    updateRowVisibility();
}

// The flag keeps a load from being taken for an edit by hand, which would switch the source to
// Custom in onRampChanged.
void GradientFillEditor::loadRamp() {
    FlagScope guard(updating_);
    ramp_->anchors()->setAnchors(edited_.stops);
    ramp_->syncControls();
}

// Shows the rows that apply to the current mode, the path rows or the angle and scale rows. The
// texts must match those given to addRow in buildLayout; a row that is not found is skipped
// silently and stays as it is.
void GradientFillEditor::updateRowVisibility() {
    const bool path = edited_.usePath;
    for (const QString& row : {QStringLiteral("Wrap:"), QStringLiteral("Band:"), QStringLiteral("Smooth:"),
                               QStringLiteral("Nodes:")})
        if (QWidget* field = rowField(row))
            form_->setRowVisible(field, path);
    for (const QString& row : {QStringLiteral("Angle:"), QStringLiteral("Scale:")})
        if (QWidget* field = rowField(row))
            form_->setRowVisible(field, !path);
    adjustSize();
    emit layoutChanged();
}

void GradientFillEditor::restartApply() {
    // Each further change restarts the wait, so a slider being dragged is applied once it has
    // rested for kApplyDelayMs.
    applyTimer_.start();
}

void GradientFillEditor::onSourceChanged() {
    if (updating_)
        return;
    const int source = sourceCombo_->currentData().toInt();
    edited_.source = GradientSource(source);
    // Custom keeps the stops as they are, so there is no new ramp to load or apply.
    if (source == int(GradientSource::Custom))
        return;
    Colour end = background_;
    if (source == int(GradientSource::ForegroundToTransparent)) {
        // The transparent end keeps the foreground's own red, green and blue and drops only the
        // alpha, so the two stops differ in nothing but opacity.
        end = foreground_;
        end.a = 0.0f;
    }
    edited_.stops = {GradientStop{0.0f, foreground_, 0.5f}, GradientStop{1.0f, end, 0.5f}};
    loadRamp();
    restartApply();
}

void GradientFillEditor::onRampChanged() {
    if (updating_)
        return;
    edited_.stops = ramp_->anchors()->stops();
    // Any change made on the ramp means the stops no longer follow the foreground and background,
    // so the source becomes Custom. The combo is moved under the flag, or onSourceChanged would
    // run in turn.
    edited_.source = GradientSource::Custom;
    {
        FlagScope guard(updating_);
        ui::selectComboItemByIntData(sourceCombo_, int(GradientSource::Custom));
    }
    restartApply();
}

// Neither side is erased on a switch: edited_.style is left alone while a path is in use, and the
// path's nodes survive a return to Linear or Radial, to be found again later.
void GradientFillEditor::onStyleChanged() {
    if (updating_)
        return;
    const int style = styleCombo_->currentData().toInt();
    edited_.usePath = style == -1;
    if (edited_.usePath) {
        // A path needs two nodes to run between, so a fill without them gets a starting one,
        // rising from the lower left to the upper right. On a 1000 by 800 document the nodes are
        // (150, 600), (500, 400) and (850, 200).
        if (edited_.path.nodes.size() < 2 && document_) {
            const float w = document_->width() < 2 ? 1.0f : float(document_->width());
            const float h = document_->height() < 2 ? 1.0f : float(document_->height());
            GradientPath path;
            path.nodes = {GradientPathNode{0.15f * w, 0.75f * h, 0}, GradientPathNode{0.5f * w, 0.5f * h, 0},
                          GradientPathNode{0.85f * w, 0.25f * h, 0}};
            path.wrap = 0;
            path.band = 0.0f;
            path.blend = 12.0f;
            path.blur = true;
            edited_.path = path;
            // The controls must show the new path's settings, but their handlers would only write
            // the same values back.
            FlagScope guard(updating_);
            ui::selectComboItemByIntData(wrapCombo_, 0);
            bandSpin_->setValue(0);
            smoothSpin_->setValue(12);
            blurCheck_->setChecked(true);
        }
    } else {
        edited_.style = GradientStyle(style);
    }
    updateRowVisibility();
    restartApply();
}

// The spin box follows under the flag. If its handler ran, it would set the dial again.
void GradientFillEditor::onDialChanged(int value) {
    if (updating_)
        return;
    const double angle = angleForDial(value);
    edited_.angle = float(angle);
    {
        FlagScope guard(updating_);
        angleSpin_->setValue(angle);
    }
    restartApply();
}

// The dial shows the nearest whole degree. Were its signal let through, it would write that back,
// and 45.25 would turn into 45.
void GradientFillEditor::onAngleSpinChanged(double value) {
    if (updating_)
        return;
    const double angle = wrapAngle(value);
    edited_.angle = float(angle);
    {
        FlagScope guard(updating_);
        angleDial_->setValue(dialForAngle(angle));
    }
    restartApply();
}

void GradientFillEditor::onScaleChanged(int value) {
    // The label is updated before the flag is checked, so it also follows when syncControls moves
    // the slider.
    scaleLabel_->setText(QString::number(value) + QStringLiteral(" %"));
    if (updating_)
        return;
    edited_.scale = float(value) / 100.0f;
    restartApply();
}

void GradientFillEditor::onApplyTimeout() {
    applyTimer_.stop(); // already stopped when the timer itself fired
    applyLive();
    // The history wait starts anew after each apply, so applies that follow one another within
    // kHistoryDelayMs end up in the same undo step.
    historyTimer_.start();
}

void GradientFillEditor::onHistoryTimeout() {
    historyTimer_.stop();
    commitFillEdit();
}

// Writes straight to the layer and records nothing; the undo step comes from commitFillEdit. The
// layer's content is refreshed before the renderer's caches are dropped, so what is cached next is
// built from the new pixels.
void GradientFillEditor::applyLive() {
    if (!layer_)
        return;
    layer_->fill = edited_;
    layer_->refreshFillContent();
    if (!canvas_)
        return;
    if (PaneRenderer* renderer = canvas_->renderer()) {
        // The renderer's caches hold GL objects of the canvas's context.
        const bool gl = canvas_->isGlInitialised();
        if (gl)
            canvas_->makeCurrent();
        renderer->invalidateCanvasRefs(layer_->pixels.get());
        renderer->invalidateAll();
        if (gl)
            canvas_->doneCurrent();
    }
    canvas_->refreshGradientPreviewNow();
    canvas_->update();
}

// Layers may have been added, removed or moved since the editor was made, so the index is looked
// up each time. The one given at construction is the fallback when the layer is not in the stack.
int GradientFillEditor::currentLayerIndex() const {
    if (document_ && document_->layers && layer_) {
        const int index = document_->layers->indexOf(layer_.get());
        if (index >= 0)
            return index;
    }
    return layerIndex_;
}

// Into the editor's own document, which need not be the window's current one: a flush that a
// document switch runs comes after the switch.
void GradientFillEditor::commitFillEdit() {
    // Comparing with the baseline keeps empty steps out of the history: a scale taken from 100 to
    // 150 and back before the history timer fires records nothing.
    if (!layer_ || !document_ || edited_ == baseline_)
        return;
    const QString label = QStringLiteral("Edit ") + FillLayerCommands::kindName(edited_.kind);
    document_->history->pushFillEdit(layer_, currentLayerIndex(), label.toStdString(), baseline_, edited_);
    // The next step starts where this one ended. Without this line it would span both edits, and
    // undoing it would take back too much.
    baseline_ = edited_;
    document_->modified = true;
    emit historyChanged();
}

// Brings a waiting apply forward so the layer holds edited_ before the history records it. With
// nothing pending and nothing changed it does nothing, so it can be called again at any time.
void GradientFillEditor::flush() {
    if (applyTimer_.isActive()) {
        applyTimer_.stop();
        applyLive();
    }
    historyTimer_.stop();
    commitFillEdit();
}

void GradientFillEditor::onEditPath() {
    if (!canvas_)
        return;
    // Earlier edits are recorded first, so they form an undo step of their own, apart from the
    // switch to a path and from the session.
    flush();
    if (!edited_.usePath) {
        {
            // The flag must be down again before onStyleChanged is called, as that returns at once
            // while it is up. The combo's own signal is held back so that the handler runs once.
            FlagScope guard(updating_);
            ui::selectComboItemByIntData(styleCombo_, -1);
        }
        onStyleChanged();
        // onStyleChanged has just started the timer. It is stopped and the change applied at once,
        // because the session needs the path on the layer now.
        applyTimer_.stop();
        applyLive();
        // The switch to the path is a step of its own: the canvas's path session records its
        // edit from the layer as it finds it, so without this the style before would be lost.
        commitFillEdit();
    }
    canvas_->beginGradientPathEdit(currentLayerIndex());
}

// Runs at both ends of a session. While one is active only the path button is disabled; the other
// controls stay usable.
void GradientFillEditor::onPathSessionChanged(bool active) {
    editPathButton_->setEnabled(!active);
    editPathButton_->setText(active ? kEditingText : kEditPathText);
    if (active)
        return;
    // The session may have changed the nodes or put the old ones back, so the layer's fill is the
    // truth now. Taking it as the baseline too keeps the next commit from recording the session's
    // edit a second time.
    if (layer_)
        edited_ = layer_->fill;
    baseline_ = edited_;
    syncControls();
}

} // namespace vesk
