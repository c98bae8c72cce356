#pragma once

#include "io/gradient_presets.h"

#include <QHash>
#include <QWidget>

#include <vector>

class QLabel;
class QPushButton;
class QScrollArea;
class QSlider;
class QToolButton;

namespace vesk {

class ElidingLabel;
class FlowLayout;
class GradientAnchorsWidget;
class GradientSlider;

// The reusable editor of one gradient: preset swatches with Update, Save As and Delete, the
// anchors strip with its Colour, Delete and Flip buttons, and sliders for the selected anchor's
// position, midpoint, hue, saturation, lightness and opacity. The ramp lives in the anchors
// widget; owners put a ramp in with anchors()->setAnchors followed by syncControls (which
// emits nothing and leaves the preset state alone) and hear of every edit made inside through
// rampChanged. Main thread only.
class GradientRampEditor : public QWidget {
    Q_OBJECT

public:
    explicit GradientRampEditor(QWidget* parent = nullptr);

    GradientAnchorsWidget* anchors() const { return m_anchors; }
    // Keeps the preset swatches at their minimum height (they scroll past it) instead of taking
    // the room the editor is given: for a host that sits over the painting.
    void keepPresetAreaCompact();

    // Loads every anchor control from the selected anchor, with loading set.
    void syncControls();
    // Checks the index-th swatch and shows which preset the ramp came from; an index outside
    // the list means none ("(custom)").
    void setCurrentPreset(int index, bool edited);
    // Saves the current ramp as a user preset of that name (its stem's file), reloads the
    // swatches and selects it. False, after a warning box, when the file could not be written.
    bool savePreset(const QString& name);

    void rebuildPresetSwatches();
    void refreshSliderRamps();
    // The preset buttons' actions, each with its own questions.
    void updateCurrentPreset();
    void promptSaveAs();
    void deleteCurrentPreset();

    const std::vector<GradientPreset>& presets() const { return m_presets; }
    int currentPreset() const { return m_currentPreset; }
    bool isEdited() const { return m_edited; }

signals:
    void rampChanged();

private:
    void applyPreset(int index);
    void onAnchorsRampChanged();
    void onPositionSlider(int value);
    void onMidpointSlider(int value);
    void onColourSlider();
    // Writes the ramp under name: over overPath when given (a preset's own file), else to the
    // file of the name's stem. Then reloads and selects what was written.
    bool writePreset(QString name, QString overPath, bool replaceOtherName);
    bool isUserPreset(int index) const;

    GradientAnchorsWidget* m_anchors = nullptr;
    QPushButton* m_colourButton = nullptr;
    QPushButton* m_deleteAnchorButton = nullptr;
    QPushButton* m_flipButton = nullptr;
    QSlider* m_positionSlider = nullptr;
    QSlider* m_midpointSlider = nullptr;
    GradientSlider* m_hueSlider = nullptr;
    GradientSlider* m_saturationSlider = nullptr;
    GradientSlider* m_lightnessSlider = nullptr;
    GradientSlider* m_opacitySlider = nullptr;
    QHash<QWidget*, QLabel*> m_valueLabels;

    // What the colour sliders show, kept across anchors: a grey has no hue of its own and black
    // or white no saturation, so those stay where the user left them.
    float m_cachedHue = 0.0f;
    float m_cachedSaturation = 0.0f;
    float m_cachedLightness = 0.0f;
    bool m_loading = false;

    QScrollArea* m_presetArea = nullptr;
    QWidget* m_presetHost = nullptr;
    FlowLayout* m_presetFlow = nullptr;
    ElidingLabel* m_nameLabel = nullptr;
    QPushButton* m_updateButton = nullptr;
    QPushButton* m_saveAsButton = nullptr;
    QPushButton* m_deletePresetButton = nullptr;
    std::vector<GradientPreset> m_presets;
    std::vector<QToolButton*> m_swatches;
    int m_currentPreset = -1;
    bool m_edited = false;
    bool m_applyingPreset = false;
};

} // namespace vesk
