#pragma once

#include "io/document_presets.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QBoxLayout;
class QCheckBox;
class QHBoxLayout;
class QComboBox;
class QDateTime;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QVBoxLayout;

namespace vesk {

class LimitedModeWidget;

// "Sketch_" and the local date and time as "yyyy-MM-dd-HH-mm".
QString autoDocumentName();
// Replaces the clock of autoDocumentName (tests); an empty function restores local time.
void setAutoNameClock(std::function<QDateTime()> clock);

// The values of a new painting: name, size, shape, background, timelapse choice, challenge
// restrictions and the document presets that fill them. Stacked (the New dialog, logo on
// top) or as a bar of four columns (the start screen). Creates nothing itself: its owner
// reads the values once the user confirms. Main thread only.
class NewCanvasForm : public QWidget {
    Q_OBJECT

public:
    explicit NewCanvasForm(bool showLogo = true, QWidget* parent = nullptr, bool barLayout = false);

    // The dialogs the form asks through; tests replace them. An empty member keeps Qt's own.
    struct Prompts {
        std::function<std::optional<QString>(const QString& title, const QString& label, const QString& text)>
            text;
        std::function<bool(const QString& title, const QString& text)> question; // true for Yes
        std::function<void(const QString& title, const QString& text)> warning;
        std::function<QColor(const QColor& initial)> colour; // invalid when cancelled
    };
    void setPrompts(Prompts prompts) { prompts_ = std::move(prompts); }

    // --- The values the owner reads
    int canvasWidth() const;
    int canvasHeight() const;
    int shapeIndex() const;
    QColor backgroundColour() const { return backgroundColour_; }
    // The trimmed name, "Untitled" when empty, a fresh automatic name when the field still
    // holds the last one filled in (so it carries the minute of creation).
    QString documentName() const;
    LimitedMode limitedMode() const;
    bool recordTimelapse() const;

    void refreshAutoName();
    DocumentPreset presetFromForm(const std::string& name) const;
    void reloadPresets();

    // --- Children, for the owners and the tests
    QLineEdit* nameEdit() const { return nameEdit_; }
    QCheckBox* autoNameBox() const { return autoName_; }
    QComboBox* presetCombo() const { return presetCombo_; }
    QPushButton* deleteButton() const { return deleteButton_; }
    QSpinBox* widthSpin() const { return widthSpin_; }
    QSpinBox* heightSpin() const { return heightSpin_; }
    QPushButton* swapButton() const { return swapButton_; }
    QCheckBox* ratioLock() const { return ratioLock_; }
    QComboBox* shapeCombo() const { return shapeCombo_; }
    QPushButton* colourButton() const { return colourButton_; }
    QLabel* roundNote() const { return roundNote_; }
    QCheckBox* timelapseBox() const { return timelapseBox_; }
    LimitedModeWidget* challengeWidget() const { return challenge_; }
    QWidget* challengeOptionsPanel() const { return flowOptions_; }
    double aspectRatio() const { return aspectRatio_; }

    // --- The bar layout's arrangement (the dialog form has one arrangement and ignores these)
    // The width the columns take at their preferred widths in 1 row (all four side by side)
    // or 2 rows (a pair in each).
    int barWidthFor(int rows) const;
    int barRows() const;
    void setBarRows(int rows);
    // One row where its columns keep their preferred widths within width, else two.
    void fitBarToWidth(int width);
    const std::vector<DocumentPreset>& presets() const { return presets_; }

signals:
    void sizeHintChanged();
    void createRequested();

public slots:
    void onPresetSelected(int index);
    void onSavePreset();
    void onDeletePreset();

private:
    void onAutoNameToggled(bool on);
    void setDimensionClamped(QSpinBox* spin, int value);
    void updateAspectRatio();
    void updateColourButton();
    void connectChallengeGroup();
    void setChallengeExpanded(bool on);
    QFrame* addColumnSeparator();
    bool askQuestion(const QString& title, const QString& text);
    void showWarning(const QString& title, const QString& text);

    bool barLayout_ = false;
    QString manualName_ = QStringLiteral("Untitled");
    QString lastAutoName_;
    double aspectRatio_ = 0.75;
    bool syncing_ = false;
    QColor backgroundColour_;
    std::vector<DocumentPreset> presets_;
    Prompts prompts_;

    QLineEdit* nameEdit_ = nullptr;
    QCheckBox* autoName_ = nullptr;
    QComboBox* presetCombo_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QPushButton* deleteButton_ = nullptr;
    QSpinBox* widthSpin_ = nullptr;
    QSpinBox* heightSpin_ = nullptr;
    QPushButton* swapButton_ = nullptr;
    QCheckBox* ratioLock_ = nullptr;
    QComboBox* shapeCombo_ = nullptr;
    QPushButton* colourButton_ = nullptr;
    QLabel* roundNote_ = nullptr;
    QCheckBox* timelapseBox_ = nullptr;
    LimitedModeWidget* challenge_ = nullptr;
    QBoxLayout* barRow_ = nullptr;
    QHBoxLayout* barHalves_[2] = {nullptr, nullptr};
    QFrame* middleSeparator_ = nullptr;
    QWidget* flowOptions_ = nullptr; // the detached options panel of the bar layout
    QGroupBox* challengeGroup_ = nullptr;
};

} // namespace vesk
