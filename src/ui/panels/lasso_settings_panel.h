#pragma once

#include "tools/lasso_paint_settings.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QSlider;
class QSpinBox;
class QStackedWidget;
class QTabBar;

namespace vesk {

class WheelBlocker;

// One entry of a choice row: the text shown and the integer stored.
struct ComboChoice {
    QString text;
    int value = 0;
};

// Selects in every combo box, with its signals blocked, the first entry whose item data (as
// text) equals text, or the first entry when none does.
void setCombosToText(const QList<QComboBox*>& combos, const QString& text);

// The long-form editor of the lasso paint settings: rows on tabs, each tab a scrolling grid.
// Every user change of a row leaves as one settingsEdited with the whole record; nothing is
// reported while stored settings are being written in. Main thread only.
class LassoSettingsPanel : public QWidget {
    Q_OBJECT

public:
    // The two texture choices a texture combo row can edit; the combos of one share its id.
    enum class TextureSlot { Texture, Mask };

    explicit LassoSettingsPanel(QWidget* parent = nullptr);
    ~LassoSettingsPanel() override;

    // A tab whose page is a scroll area over a grid; that grid takes the rows that follow.
    void addTab(const QString& title);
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
    void emitSettingsEdited(bool fanSourceSwitched);

    void buildUi();
    void updateRowVisibility();
    LassoPaintSettings settingsFromControls() const;
    void refreshTextureCombos();

    // Set while stored settings are written into the rows: no row reports, and the texture
    // combos ignore changes.
    void setLoading(bool on) { loading_ = on; }
    bool isLoading() const { return loading_; }

    QTabBar* tabBar() const { return tabBar_; }
    QStackedWidget* pageStack() const { return stack_; }
    QString textureId(TextureSlot slot) const;
    const QList<QComboBox*>& textureCombos(TextureSlot slot) const;
    const QList<QComboBox*>& allTextureCombos() const { return allTextureCombos_; }

signals:
    void settingsEdited(vesk::LassoPaintSettings settings, bool fanSourceSwitched);

private:
    struct Row {
        QWidget* editor = nullptr;
        QWidget* label = nullptr;
        QWidget* extra = nullptr;
    };
    struct Section {
        QLabel* caption = nullptr;
        int firstRow = 0; // index into rows_
    };

    void registerRow(QWidget* editor, QWidget* label, QWidget* extra);
    QLabel* addRowLabel(const QString& text, const QString& toolTip);
    // Rows made after the constructor's blocker went in are covered as they are made.
    void blockWheel(QWidget* control);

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

    bool loading_ = false;
    WheelBlocker* wheelBlocker_ = nullptr;

    // The rows buildUi makes that the edit report keeps in step.
    QCheckBox* fillShapeCheck_ = nullptr;
    QCheckBox* strokeOutlineCheck_ = nullptr;
};

} // namespace vesk
