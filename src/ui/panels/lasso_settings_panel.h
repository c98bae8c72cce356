#pragma once

#include "tools/lasso_paint_settings.h"
#include "ui/panels/lasso_paint_controls.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

#include <array>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QSlider;
class QSpinBox;
class QStackedWidget;
class QTabBar;

namespace vesk {

class TextureLibrary;
class WheelBlocker;

// One entry of a choice row: the text shown and the integer stored.
struct ComboChoice {
    QString text;
    int value = 0;
};

// Selects in every combo box, with its signals blocked, the first entry whose item data (as
// text) equals text, or the first entry when none does.
void setCombosToText(const QList<QComboBox*>& combos, const QString& text);

// The long-form editor of the lasso paint settings: the rows of the lasso paint control table on
// the tabs "Shape", "Paint" and "Fan", each tab a scrolling grid. It owns no settings: every user
// change of a row leaves as one settingsEdited with the whole record, and the window writes the
// option bar's record back in with setSettings, which reports nothing. Main thread only.
//
// Made to build on first show (the window's docks show it only for lasso paint), the panel keeps
// the values its rows would hold until then: the record, the texture ids and the texture lists'
// refill wait for the rows, and currentSettings answers from the kept values. Whatever hands out
// a widget of the panel builds it first.
class LassoSettingsPanel : public QWidget {
    Q_OBJECT

public:
    // The two texture choices a texture combo row can edit; the combos of one share its id.
    enum class TextureSlot { Texture, Mask };
    // Whether the constructor makes the rows or the first show does.
    enum class Build { Now, OnFirstShow };

    explicit LassoSettingsPanel(QWidget* parent = nullptr, Build build = Build::Now);
    ~LassoSettingsPanel() override;

    bool isBuilt() const { return built_; }
    // Makes the tabs and rows, shows the kept values in them and reports nothing; once only.
    void ensureBuilt();
    // Builds first when shown for the first time, so the rows are there before anything paints.
    void setVisible(bool visible) override;

    // A tab whose page is a scroll area over a grid; that grid takes the rows that follow.
    void addPage(const QString& title);
    // A section break in the current grid: a line across the three columns (when rows stand
    // above it), a little space and the caption.
    void addSection(const QString& title);

    // The row builders. Each adds one row to the current grid and returns its editor.
    QCheckBox* addCheckRow(const QString& text, const QString& toolTip);
    QComboBox* addChoiceRow(const QString& label, const QList<ComboChoice>& entries, const QString& toolTip,
                            bool fanSource);
    QSpinBox* addSpinRow(const QString& label, int minimum, int maximum, const QString& suffix,
                         const QString& toolTip);
    QSlider* addSliderRow(const QString& label, const QString& toolTip);
    QComboBox* addComboRow(const QString& label, const QString& objectName, const QString& toolTip,
                           TextureSlot slot);

    // Shows or hides the whole registered row of editor: editor, label and extra widget.
    void setRowVisible(QWidget* editor, bool visible);
    // Builds the record from the rows and reports it, unless stored settings are loading.
    void emitEdited(bool fanSourceSwitched);

    // Shows the rows the fill, texture, clear, bevel, pressure and fan choices use; a section's
    // caption shows exactly while a row of its own does.
    void updateRowVisibility();
    // A fresh record from the rows; the texture ids are the stored ones, which keep an id the
    // library does not hold while the combos show "(none)".
    LassoPaintSettings currentSettings() const;
    // Writes a whole record into the rows with every control's signals held: nothing is reported.
    // Before the build it goes into the kept values, as the rows would take it.
    void setSettings(const LassoPaintSettings& settings);
    // Percent labels from their sliders; a spin row's slider to its spin box, silently.
    void refreshValueLabels();

    // The library the texture combos list (not owned; may be null).
    void setTextureLibrary(TextureLibrary* library) { library_ = library; }
    TextureLibrary* textureLibrary() const { return library_; }
    // Refills every texture combo from the library, then selects the stored ids; nothing is reported.
    // Before the build the combos fill when they are made.
    void refreshTextureCombos();

    // Set while stored settings are written into the rows: no row reports, and the texture
    // combos ignore changes.
    void setLoading(bool on) { loading_ = on; }
    bool isLoading() const { return loading_; }

    QTabBar* tabBar() const;
    QStackedWidget* pageStack() const;
    QString textureId(TextureSlot slot) const;
    const QList<QComboBox*>& textureCombos(TextureSlot slot) const;
    const QList<QComboBox*>& allTextureCombos() const;
    // The row buildUi made for a control of the table; for Texture the Paint tab's combo (the
    // Fan tab's is fanTextureCombo). Null for the bar's own controls.
    QWidget* control(LassoControl id) const;
    QComboBox* fanTextureCombo() const;
    // Whether the row of an editor is shown (set by setRowVisible; true until then).
    bool isRowShown(QWidget* editor) const;
    QList<QLabel*> sectionCaptions() const;

signals:
    void settingsEdited(vesk::LassoPaintSettings settings, bool fanSourceSwitched);

private:
    struct Row {
        QWidget* editor = nullptr;
        QWidget* label = nullptr;
        QWidget* extra = nullptr;
        bool shown = true;
    };
    struct Section {
        QLabel* caption = nullptr;
        int firstRow = 0; // index into rows_
    };

    void buildUi();
    // Shows the kept values and texture ids in the new rows, every signal held.
    void showKeptValues();
    // The build for the const accessors that hand out widgets.
    void ensureBuiltForAccess() const { const_cast<LassoSettingsPanel*>(this)->ensureBuilt(); }
    void registerRow(QWidget* editor, QWidget* label, QWidget* extra);
    QLabel* addRowLabel(const QString& text, const QString& toolTip);
    // Rows made after the constructor's blocker went in are covered as they are made.
    void blockWheel(QWidget* control);
    // The builders above for one row of the control table, named as the dock names it.
    QWidget* addControlRow(LassoControl id);

    QTabBar* tabBar_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QList<QGridLayout*> grids_;
    QGridLayout* grid_ = nullptr;
    int row_ = 0;

    QList<Row> rows_;
    QList<Section> sections_;
    QList<QWidget*> valueEditors_;
    QList<QPair<QSpinBox*, QSlider*>> spinSliders_;
    QList<QPair<QSlider*, QLabel*>> sliderLabels_;

    QString textureId_;
    QString maskTextureId_;
    QList<QComboBox*> textureCombos_;
    QList<QComboBox*> maskCombos_;
    QList<QComboBox*> allTextureCombos_;

    TextureLibrary* library_ = nullptr;
    bool loading_ = false;
    bool built_ = false;
    // Asked for before the build: the texture combos fill from the library as they are made.
    bool refillAtBuild_ = false;
    // Until the build, the value each row would hold (as lassoControlValue reads it).
    std::array<int, kLassoControlCount> keptValues_{};
    WheelBlocker* wheelBlocker_ = nullptr;

    std::array<QWidget*, kLassoControlCount> controls_{};
    QComboBox* fanTextureCombo_ = nullptr;
    // The rows buildUi makes that the edit report keeps in step.
    QCheckBox* fillShapeCheck_ = nullptr;
    QCheckBox* strokeOutlineCheck_ = nullptr;
};

} // namespace vesk
