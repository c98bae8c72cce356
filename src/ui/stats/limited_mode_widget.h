#pragma once

#include "document/document_stats.h"

#include <QGroupBox>

#include <functional>

class QCheckBox;
class QHBoxLayout;
class QLineEdit;
class QSpinBox;

namespace vesk {

// The challenge restrictions of a new painting: a checkable group, unchecked at start,
// holding one options panel (hint and rows container) with a row per restriction. Main
// thread only.
class LimitedModeWidget : public QGroupBox {
    Q_OBJECT

public:
    explicit LimitedModeWidget(QWidget* parent = nullptr);

    // Shows the record; the group is checked exactly when it restricts anything.
    void setRestrictions(const LimitedMode& mode);
    // The record the controls describe; every restriction off while the group is unchecked.
    // Limited colours draw a fresh random palette on every call.
    LimitedMode toLimitedMode() const;

    // The bar layout's arrangement: the rows wrap in a flow layout and the options panel
    // leaves the group (returned, parentless, for the caller to place); the group keeps
    // only its checkable title.
    QWidget* makeFlowGroup();

    QWidget* optionsPanel() const { return options_; }
    QWidget* rowsContainer() const { return rowsContainer_; }
    const QList<QWidget*>& rows() const { return rows_; }

    // Replaces the folder chooser of "..." (tests answer it); returns the chosen folder or
    // an empty string when cancelled.
    using FolderPrompt = std::function<QString(const QString& start)>;
    void setFolderPrompt(FolderPrompt prompt) { folderPrompt_ = std::move(prompt); }

private:
    QHBoxLayout* addRow();
    QCheckBox* addCheckRow(const QString& text);

    QWidget* options_ = nullptr;
    QWidget* rowsContainer_ = nullptr;
    QList<QWidget*> rows_;
    FolderPrompt folderPrompt_;

    QCheckBox* limitStrokes_ = nullptr;
    QSpinBox* strokeCap_ = nullptr;
    QCheckBox* limitTime_ = nullptr;
    QSpinBox* minutes_ = nullptr;
    QCheckBox* blockUndo_ = nullptr;
    QCheckBox* blockLayers_ = nullptr;
    QCheckBox* blockSampler_ = nullptr;
    QCheckBox* limitColours_ = nullptr;
    QSpinBox* paletteCount_ = nullptr;
    QCheckBox* fillBackground_ = nullptr;
    QCheckBox* blockFlip_ = nullptr;
    QCheckBox* blockPan_ = nullptr;
    QCheckBox* blockZoom_ = nullptr;
    QCheckBox* blockBrushChange_ = nullptr;
    QCheckBox* blockBrushResize_ = nullptr;
    QCheckBox* blockFlow_ = nullptr;
    QCheckBox* exportOnDone_ = nullptr;
    QLineEdit* exportDirectory_ = nullptr;
};

} // namespace vesk
