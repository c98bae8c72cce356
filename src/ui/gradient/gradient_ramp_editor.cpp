/*
 * Edits a list of gradient stops through an anchor strip, sliders for the selected anchor, and a
 * grid of presets. The strip holds the stops; the sliders are a view of its selected anchor and
 * write back through it. An edit makes the strip emit rampChanged, which marks the current preset
 * as edited, reloads the controls under m_loading and is then passed on to the outside. Hue,
 * saturation and lightness are also cached here, because a grey or black stop cannot hold them.
 * Saving or deleting a preset reloads the whole list, which drops the selection and invalidates
 * references into it.
 */
#include "ui/gradient/gradient_ramp_editor.h"

#include "ui/gradient/gradient_anchors_widget.h"
#include "ui/gradient/gradient_slider.h"
#include "ui/gradient/gradient_thumbnail.h"
#include "ui/widgets/eliding_label.h"
#include "ui/widgets/flow_layout.h"
#include "ui/widgets/wheel_blocker.h"

#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vesk {

namespace {

// Takes no focus, so a click leaves the keyboard focus where it was.
QPushButton* rowButton(const QString& text, const QString& tooltip) {
    auto* button = new QPushButton(text);
    button->setToolTip(tooltip);
    button->setFocusPolicy(Qt::NoFocus);
    button->setStyleSheet(QStringLiteral("padding: 2px 6px;"));
    button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return button;
}

QString percent(int value) {
    return QString::number(value) + QLatin1Char('%');
}

} // namespace

GradientRampEditor::GradientRampEditor(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);

    m_presetArea = new QScrollArea;
    m_presetArea->setFrameShape(QFrame::NoFrame);
    m_presetArea->setWidgetResizable(true);
    m_presetArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_presetArea->setMinimumSize(468, 162);
    m_presetArea->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_presetArea->setStyleSheet(QStringLiteral("QScrollArea { background: #1a1a1a; border: 1px solid #333; }"
                                               "QScrollArea > QWidget > QWidget { background: #1a1a1a; }"));
    m_presetHost = new QWidget;
    m_presetHost->setObjectName(QStringLiteral("gradPresetHost"));
    m_presetFlow = new FlowLayout(m_presetHost, 2, 2, 2);
    m_presetFlow->minCellWidth = 58;
    m_presetFlow->rowHeight = 26;
    m_presetFlow->mode = 1;
    m_presetArea->setWidget(m_presetHost);
    layout->addWidget(m_presetArea, 1);

    auto* presetRow = new QHBoxLayout;
    m_nameLabel = new ElidingLabel;
    m_nameLabel->setObjectName(QStringLiteral("gradPresetName"));
    presetRow->addWidget(m_nameLabel, 1);
    m_updateButton = rowButton(tr("Update"), tr("Save these changes back over the preset you started from.\n"
                                                "Built-ins cannot be overwritten - use Save As."));
    m_updateButton->setObjectName(QStringLiteral("gradUpdate"));
    m_saveAsButton = rowButton(tr("Save As..."), tr("Save this ramp as a new named preset."));
    m_saveAsButton->setObjectName(QStringLiteral("gradSaveAs"));
    m_deletePresetButton =
        rowButton(tr("Delete"), tr("Delete the selected preset. Built-ins cannot be deleted."));
    m_deletePresetButton->setObjectName(QStringLiteral("gradDeletePreset"));
    m_deletePresetButton->setEnabled(false);
    presetRow->addWidget(m_updateButton);
    presetRow->addWidget(m_saveAsButton);
    presetRow->addWidget(m_deletePresetButton);
    layout->addLayout(presetRow);

    m_anchors = new GradientAnchorsWidget;
    layout->addWidget(m_anchors);

    auto* anchorRow = new QHBoxLayout;
    m_colourButton = rowButton(tr("Colour..."), tr("Pick this anchor's colour (or double-click it)."));
    m_deleteAnchorButton = rowButton(tr("Delete"), tr("Remove this anchor (or drag it off the strip)."));
    m_flipButton = rowButton(tr("Flip"), tr("Mirrors the anchors end to end."));
    anchorRow->addWidget(m_colourButton);
    anchorRow->addWidget(m_deleteAnchorButton);
    anchorRow->addWidget(m_flipButton);
    anchorRow->addStretch();
    layout->addLayout(anchorRow);

    // The value label is filed under its slider. syncControls and refreshSliderRamps look it up
    // and use it without a null check, so a slider they handle has to be added through here.
    const auto addRow = [this](QGridLayout* grid, int row, const QString& text, QWidget* slider,
                               const char* objectName, const QString& tooltip) {
        auto* label = new QLabel(text);
        label->setFixedWidth(22);
        label->setToolTip(tooltip);
        slider->setObjectName(QLatin1String(objectName));
        slider->setToolTip(tooltip);
        auto* value = new QLabel;
        value->setFixedWidth(38);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(label, row, 0);
        grid->addWidget(slider, row, 1);
        grid->addWidget(value, row, 2);
        m_valueLabels.insert(slider, value);
    };
    const auto plainSlider = [](int minimum, int maximum) {
        auto* slider = new QSlider(Qt::Horizontal);
        slider->setRange(minimum, maximum);
        slider->setFocusPolicy(Qt::NoFocus);
        return slider;
    };
    const auto colourSlider = [](int maximum) {
        auto* slider = new GradientSlider;
        slider->setRange(0, maximum);
        return slider;
    };

    auto* placeGrid = new QGridLayout;
    // Both sliders count in thousandths: 250 stands for 0.25. The midpoint range of 50 to 950
    // matches the 0.05 to 0.95 clamp in onMidpointSlider, so change the two together.
    m_positionSlider = plainSlider(0, 1000);
    m_midpointSlider = plainSlider(50, 950);
    addRow(placeGrid, 0, tr("Pos"), m_positionSlider, "gradPos",
           tr("Where this anchor sits along the ramp."));
    addRow(placeGrid, 1, tr("Mid"), m_midpointSlider, "gradMid",
           tr("Where the halfway blend sits in the gap after this anchor."));
    layout->addLayout(placeGrid);

    auto* colourGrid = new QGridLayout;
    // Hue stops at 359 because 360 degrees is the same colour as 0.
    m_hueSlider = colourSlider(359);
    m_saturationSlider = colourSlider(100);
    m_lightnessSlider = colourSlider(100);
    m_opacitySlider = colourSlider(100);
    addRow(colourGrid, 0, tr("H"), m_hueSlider, "gradH", tr("Hue."));
    addRow(colourGrid, 1, tr("S"), m_saturationSlider, "gradS",
           tr("Saturation. Fully down is a grey of the same lightness."));
    addRow(colourGrid, 2, tr("L"), m_lightnessSlider, "gradL", tr("Lightness."));
    addRow(colourGrid, 3, tr("A"), m_opacitySlider, "gradA",
           tr("Opacity of this anchor. A transparent anchor leaves that part of the ramp showing whatever is "
              "underneath."));
    layout->addLayout(colourGrid);

    // The hue ramp depends on nothing but t, so it stays valid whatever anchor is selected. The
    // three below read the cached values when they are evaluated and need rebuildRamp after the
    // cache changes.
    m_hueSlider->setColourFunction([](float t) { return Colour::fromHsl(360.0f * t, 1.0f, 0.5f, 1.0f); });
    m_saturationSlider->setColourFunction(
        [this](float t) { return Colour::fromHsl(m_cachedHue, t, m_cachedLightness, 1.0f); });
    m_lightnessSlider->setColourFunction(
        [this](float t) { return Colour::fromHsl(m_cachedHue, m_cachedSaturation, t, 1.0f); });
    m_opacitySlider->setCheckerboard(true);
    m_opacitySlider->setColourFunction(
        [this](float t) { return Colour::fromHsl(m_cachedHue, m_cachedSaturation, m_cachedLightness, t); });

    // Edits made on the strip and edits made with the sliders arrive through this one signal, so
    // the preset state and the outgoing rampChanged are handled in one place.
    connect(m_anchors, &GradientAnchorsWidget::rampChanged, this, &GradientRampEditor::onAnchorsRampChanged);
    connect(m_anchors, &GradientAnchorsWidget::selectedAnchorChanged, this,
            &GradientRampEditor::syncControls);
    connect(m_updateButton, &QPushButton::clicked, this, &GradientRampEditor::updateCurrentPreset);
    connect(m_saveAsButton, &QPushButton::clicked, this, &GradientRampEditor::promptSaveAs);
    connect(m_deletePresetButton, &QPushButton::clicked, this, &GradientRampEditor::deleteCurrentPreset);
    connect(m_colourButton, &QPushButton::clicked, m_anchors, &GradientAnchorsWidget::editAnchorColour);
    connect(m_deleteAnchorButton, &QPushButton::clicked, m_anchors,
            &GradientAnchorsWidget::removeSelectedAnchor);
    connect(m_flipButton, &QPushButton::clicked, m_anchors, &GradientAnchorsWidget::flip);
    connect(m_positionSlider, &QSlider::valueChanged, this, &GradientRampEditor::onPositionSlider);
    connect(m_midpointSlider, &QSlider::valueChanged, this, &GradientRampEditor::onMidpointSlider);
    for (GradientSlider* slider : {m_hueSlider, m_saturationSlider, m_lightnessSlider, m_opacitySlider})
        connect(slider, &GradientSlider::valueChanged, this, &GradientRampEditor::onColourSlider);

    // The editor sits in scrolling pages (the fill editor's panel): the wheel over Pos and Mid
    // scrolls the page instead of moving the anchor.
    ui::installWheelBlocker(this);

    // These come last: the first writes to the name label, Update and Delete, the second to the
    // sliders and their value labels, and all of them must exist by then.
    rebuildPresetSwatches();
    syncControls();
}

// Pins the preset area to its minimum height and takes away its stretch, so spare height in the
// parent no longer goes to the swatches; presets that do not fit are reached by scrolling.
void GradientRampEditor::keepPresetAreaCompact() {
    m_presetArea->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_presetArea->setFixedHeight(m_presetArea->minimumHeight());
    if (QBoxLayout* box = qobject_cast<QBoxLayout*>(layout()))
        box->setStretchFactor(m_presetArea, 0);
}

// Loads the selected anchor into the sliders, labels and button states. An empty stop list leaves
// the controls as they are, and a selection outside the list is clamped, so -1 shows the first
// anchor.
void GradientRampEditor::syncControls() {
    const std::vector<GradientStop>& stops = m_anchors->stops();
    const int n = int(stops.size());
    if (n == 0)
        return;
    // setValue emits valueChanged, and the slider slots return while this flag is set. Without it,
    // loading would write rounded values back into the stop: a position of 0.3337 gives slider
    // value 334 and would come back as 0.334.
    m_loading = true;
    const int index = std::clamp(m_anchors->selectedAnchor(), 0, n - 1);
    const GradientStop& s = stops[size_t(index)];
    // The first and last anchors can be neither moved nor deleted from here, so a ramp of two
    // stops has both controls disabled throughout.
    const bool inner = index > 0 && index < n - 1;
    const bool last = index == n - 1;

    m_positionSlider->setValue(int(s.position * 1000.0f + 0.5f));
    m_positionSlider->setEnabled(inner);
    m_valueLabels.value(m_positionSlider)
        ->setText(QString::number(double(s.position) * 100.0, 'f', 1) + QLatin1Char('%'));
    m_deleteAnchorButton->setEnabled(inner);

    // A midpoint belongs to the gap after its anchor. The last anchor has no such gap, so its
    // slider rests disabled at 500, shown as 50%.
    const float m = last ? 0.5f : s.midpoint;
    m_midpointSlider->setValue(int(m * 1000.0f + 0.5f));
    m_midpointSlider->setEnabled(!last);
    m_valueLabels.value(m_midpointSlider)
        ->setText(QString::number(double(m) * 100.0, 'f', 0) + QLatin1Char('%'));

    // A grey has no hue, and black and white have no saturation, so in those cases the cached
    // value stays. With hue 200 and saturation 80, dragging lightness to 0 makes the stop black,
    // yet dragging it up again brings back the same blue instead of a grey. Lightness is defined
    // for any colour and is taken over as it is.
    const Colour::Hsl hsl = s.colour.toHsl();
    if (hsl.s > 0.0001f)
        m_cachedHue = hsl.h;
    if (hsl.l > 0.0001f && hsl.l < 0.9999f)
        m_cachedSaturation = hsl.s;
    m_cachedLightness = hsl.l;

    m_hueSlider->setValue(int(m_cachedHue + 0.5f));
    m_saturationSlider->setValue(int(m_cachedSaturation * 100.0f + 0.5f));
    m_lightnessSlider->setValue(int(m_cachedLightness * 100.0f + 0.5f));
    m_opacitySlider->setValue(int(s.colour.a * 100.0f + 0.5f));

    // Runs after the cache and slider positions are set, since the ramps are drawn from the first
    // and the percentages are read from the second.
    refreshSliderRamps();
    m_loading = false;
}

// Brings the slider backgrounds and value texts in line with the cached colour. The hue slider
// needs just its text, because its ramp does not depend on the cache.
void GradientRampEditor::refreshSliderRamps() {
    m_saturationSlider->rebuildRamp();
    m_lightnessSlider->rebuildRamp();
    m_opacitySlider->rebuildRamp();
    m_valueLabels.value(m_hueSlider)->setText(QString::number(int(m_cachedHue)));
    for (GradientSlider* slider : {m_saturationSlider, m_lightnessSlider, m_opacitySlider})
        m_valueLabels.value(slider)->setText(percent(slider->value()));
}

// False for -1 and for an index past the end as well as for a built-in, so callers can pass
// m_currentPreset unchecked before they update or delete.
bool GradientRampEditor::isUserPreset(int index) const {
    return index >= 0 && index < int(m_presets.size()) && !m_presets[size_t(index)].builtIn;
}

// The one place that changes the current preset and its edited mark, keeping swatches, name,
// Update and Delete in step. An index outside the list shows "(custom)" with no suffix. An edited
// built-in shows " (edited)" but leaves Update and Delete disabled; an edited user preset enables
// both.
void GradientRampEditor::setCurrentPreset(int index, bool edited) {
    m_currentPreset = index;
    m_edited = edited;
    // Swatches are checkable, so clicking the current one unchecks it; setting the state of all of
    // them here checks it again.
    for (int i = 0; i < int(m_swatches.size()); ++i)
        m_swatches[size_t(i)]->setChecked(i == index);
    const bool valid = index >= 0 && index < int(m_presets.size());
    const QString name = valid ? QString::fromStdString(m_presets[size_t(index)].name) : tr("(custom)");
    const QString suffix = valid && edited ? tr(" (edited)") : QString();
    m_nameLabel->setFullText(name, suffix);
    m_nameLabel->setToolTip(name + suffix);
    m_deletePresetButton->setEnabled(isUserPreset(index));
    m_updateButton->setEnabled(isUserPreset(index) && edited);
}

// Reloads the presets, built-ins first, and makes one swatch for each. m_presets and m_swatches
// must keep the same order, because one index serves both and is captured by the click handler.
void GradientRampEditor::rebuildPresetSwatches() {
    m_presets = builtInGradients();
    for (GradientPreset& preset : loadGradientPresets())
        m_presets.push_back(std::move(preset));

    // The old buttons are destroyed at once, so this must not be reached from a swatch's own click
    // handler.
    qDeleteAll(m_presetHost->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly));
    m_swatches.clear();
    for (int i = 0; i < int(m_presets.size()); ++i) {
        const GradientPreset& preset = m_presets[size_t(i)];
        auto* swatch = new QToolButton(m_presetHost);
        swatch->setIcon(QIcon(renderGradientThumbnail(preset.stops, 54, 22)));
        swatch->setIconSize(QSize(54, 22));
        swatch->setFixedSize(58, 26);
        swatch->setCheckable(true);
        swatch->setAutoRaise(true);
        swatch->setFocusPolicy(Qt::NoFocus);
        const QString name = QString::fromStdString(preset.name);
        swatch->setToolTip(preset.builtIn ? tr("%1 (built-in)").arg(name) : name);
        connect(swatch, &QToolButton::clicked, this, [this, i] { applyPreset(i); });
        m_presetFlow->addWidget(swatch);
        m_swatches.push_back(swatch);
    }
    // The old index may now mean a different preset, so the selection is cleared. writePreset
    // selects the saved one again afterwards.
    setCurrentPreset(-1, false);
}

void GradientRampEditor::applyPreset(int index) {
    if (index < 0 || index >= int(m_presets.size()))
        return;
    // While this flag is set, a rampChanged from the strip does not count as a user edit.
    // Otherwise loading a preset could mark the one being left as edited.
    m_applyingPreset = true;
    m_anchors->setAnchors(m_presets[size_t(index)].stops);
    m_applyingPreset = false;
    setCurrentPreset(index, false);
    syncControls();
    emit rampChanged();
}

void GradientRampEditor::onAnchorsRampChanged() {
    // The first edit after a preset is chosen sets the mark; later ones, such as the steps of a
    // drag, skip the swatch and label work because m_edited is already true.
    if (!m_applyingPreset && !m_edited)
        setCurrentPreset(m_currentPreset, true);
    syncControls();
    emit rampChanged();
}

// Moves the selected inner anchor. The end anchors are refused here too, matching the disabled
// slider.
void GradientRampEditor::onPositionSlider(int value) {
    if (m_loading)
        return;
    const std::vector<GradientStop>& stops = m_anchors->stops();
    const int index = m_anchors->selectedAnchor();
    if (stops.empty() || index <= 0 || index >= int(stops.size()) - 1)
        return;
    // Works on a copy, because stops is a reference to the strip's own list.
    GradientStop stop = stops[size_t(index)];
    stop.position = std::clamp(float(value) / 1000.0f, 0.0f, 1.0f);
    m_anchors->replaceSelectedStop(stop);
    // The anchor may have passed a neighbour: with stops at 0, 0.3, 0.6 and 1, moving the second
    // to 0.7 makes it the third. The list is put in order before the signal below, whose handler
    // reads it through syncControls.
    m_anchors->resortKeepingSelection();
    m_anchors->update();
    emit m_anchors->rampChanged();
}

void GradientRampEditor::onMidpointSlider(int value) {
    if (m_loading)
        return;
    const std::vector<GradientStop>& stops = m_anchors->stops();
    const int index = m_anchors->selectedAnchor();
    // The last anchor is refused because no gap follows it; the first is allowed, unlike in
    // onPositionSlider.
    if (stops.empty() || index < 0 || index >= int(stops.size()) - 1)
        return;
    GradientStop stop = stops[size_t(index)];
    stop.midpoint = std::clamp(float(value) / 1000.0f, 0.05f, 0.95f);
    m_anchors->replaceSelectedStop(stop);
    m_anchors->update();
    // Emitted on the strip's behalf, so the edit takes the same path through onAnchorsRampChanged
    // as one made on the strip itself.
    emit m_anchors->rampChanged();
}

void GradientRampEditor::onColourSlider() {
    if (m_loading)
        return;
    // The cache is set before the stop is replaced. The signal below leads to syncControls, which
    // keeps the cached hue or saturation when the new colour is grey, black or white, and so must
    // find the values just chosen.
    m_cachedHue = float(m_hueSlider->value());
    m_cachedSaturation = float(m_saturationSlider->value()) / 100.0f;
    m_cachedLightness = float(m_lightnessSlider->value()) / 100.0f;
    const std::vector<GradientStop>& stops = m_anchors->stops();
    const int index = m_anchors->selectedAnchor();
    if (!stops.empty() && index >= 0 && index < int(stops.size())) {
        GradientStop stop = stops[size_t(index)];
        stop.colour = Colour::fromHsl(m_cachedHue, m_cachedSaturation, m_cachedLightness,
                                      float(m_opacitySlider->value()) / 100.0f);
        m_anchors->replaceSelectedStop(stop);
        m_anchors->update();
        emit m_anchors->rampChanged();
    }
    // Also covers the case where no anchor is selected: no signal was sent, but the ramps and
    // texts still have to follow the moved slider.
    refreshSliderRamps();
}

// Taken by value: callers pass fields of a preset that the reload below destroys.
bool GradientRampEditor::writePreset(QString name, QString overPath, bool replaceOtherName) {
    // Saves the current stops under the given name, then selects the result. An empty overPath
    // leaves the choice of file to saveGradientPreset; otherwise that very file is written. The
    // local preset has its own name and stops, so it outlives the reload.
    const GradientPreset preset{name.toStdString(), m_anchors->stops(), false, QString()};
    const std::string written = overPath.isEmpty() ? saveGradientPreset(preset, replaceOtherName)
                                                   : saveGradientPresetTo(preset, overPath);
    // An empty result means the write failed. Returning before the reload keeps the current preset
    // and its edited mark, so the user can try again.
    if (written.empty()) {
        QMessageBox::warning(this, tr("Save Gradient"), tr("Couldn't write the preset file."),
                             QMessageBox::Ok);
        return false;
    }
    rebuildPresetSwatches();
    int found = -1;
    // A preset written over its own file is found by that file: another file may hold a preset
    // of the same name, and names need not be unique.
    if (!overPath.isEmpty()) {
        const QString path = QString::fromStdString(written);
        for (int i = 0; i < int(m_presets.size()) && found < 0; ++i)
            if (!m_presets[size_t(i)].builtIn && m_presets[size_t(i)].path == path)
                found = i;
    }
    // Reached when no path was given or the path was not found in the list. Built-ins are skipped,
    // and the first user preset with exactly this name wins.
    for (int i = 0; i < int(m_presets.size()) && found < 0; ++i)
        if (!m_presets[size_t(i)].builtIn && m_presets[size_t(i)].name == preset.name)
            found = i;
    // If neither search finds it, the reload has already left the selection at "(custom)"; the
    // file was still written, so the result is true.
    if (found >= 0)
        setCurrentPreset(found, false);
    return true;
}

// Saves without asking anything; clashes of name or file are the business of promptSaveAs. On
// failure the user has already seen a warning when this returns false.
bool GradientRampEditor::savePreset(const QString& name) {
    return writePreset(name, QString(), false);
}

void GradientRampEditor::updateCurrentPreset() {
    // The button is disabled for built-ins and for "(custom)", but the slot checks again because
    // it can also be called directly.
    if (!isUserPreset(m_currentPreset))
        return;
    const GradientPreset& current = m_presets[size_t(m_currentPreset)];
    // Over the file it was read from, which need not be the stem of its name (a file copied in
    // or renamed): writing to the stem's file would leave the old version listed beside it.
    writePreset(QString::fromStdString(current.name), current.path, false);
}

// Asks for a name and tests it in order: a built-in's name is refused, a user preset's name asks
// to replace that preset, and a shared file asks to replace whatever it holds. A name that passes
// all three is saved as new.
void GradientRampEditor::promptSaveAs() {
    const QString currentName = m_currentPreset >= 0 && m_currentPreset < int(m_presets.size())
                                    ? QString::fromStdString(m_presets[size_t(m_currentPreset)].name)
                                    : QString();
    bool ok = false;
    const QString entered = QInputDialog::getText(this, tr("Save Gradient"), tr("Preset name:"),
                                                  QLineEdit::Normal, currentName, &ok);
    // Cancel, an empty entry and one made of spaces all end here with nothing saved.
    const QString name = entered.trimmed();
    if (!ok || name.isEmpty())
        return;
    // Case is ignored for built-ins, so "SUNSET" is refused if a built-in is called "Sunset".
    for (const GradientPreset& preset : m_presets)
        if (preset.builtIn && QString::fromStdString(preset.name).compare(name, Qt::CaseInsensitive) == 0) {
            QMessageBox::information(this, tr("Save Gradient"),
                                     tr("\"%1\" is a built-in preset. Pick another name.").arg(name));
            return;
        }
    const auto askReplace = [this](const QString& existing) {
        return QMessageBox::question(this, tr("Save Gradient"),
                                     tr("Replace the existing preset \"%1\"?").arg(existing),
                                     QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    // User presets are compared exactly, case included. A name differing in case alone passes this
    // loop and is then judged by its file path.
    const std::string utf8 = name.toStdString();
    for (const GradientPreset& preset : m_presets)
        if (!preset.builtIn && preset.name == utf8) {
            if (!askReplace(name))
                return;
            // Writing reloads m_presets, which this loop is walking, so the function has to return
            // straight after it. The same holds in the loop below.
            writePreset(name, preset.path, false);
            return;
        }
    // Names that differ only in characters a file name cannot hold ("Sun/set", "Sun_set") share
    // one file: saving one replaces the other, so that is asked too.
    const QString stemPath = gradientPresetPath(utf8);
    for (const GradientPreset& preset : m_presets)
        if (!preset.builtIn && preset.path == stemPath) {
            // The question names the preset that would be lost, which is not the name just typed.
            if (!askReplace(QString::fromStdString(preset.name)))
                return;
            // The file is the one derived from the new name, so no path is passed; true allows the
            // preset of another name in it to be replaced.
            writePreset(name, QString(), true);
            return;
        }
    savePreset(name);
}

void GradientRampEditor::deleteCurrentPreset() {
    if (!isUserPreset(m_currentPreset))
        return;
    // This reference is good until the reload at the end, so the name and path are used before
    // that.
    const GradientPreset& preset = m_presets[size_t(m_currentPreset)];
    if (QMessageBox::question(this, tr("Delete Gradient"),
                              tr("Delete the preset \"%1\"?").arg(QString::fromStdString(preset.name)),
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    if (!preset.path.isEmpty())
        QFile::remove(preset.path);
    // Reading the list again also clears the selection. The anchors are not touched, so the
    // deleted preset's ramp stays in the editor as "(custom)" and can be saved under a name again.
    rebuildPresetSwatches();
}

} // namespace vesk
