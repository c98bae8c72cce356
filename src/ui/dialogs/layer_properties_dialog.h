#pragma once

#include "core/blend_if_data.h"
#include "core/blend_mode.h"

#include <QColor>
#include <QDialog>

#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;

namespace vesk {

class BlendIfWidget;
class Layer;

// The "Layer Properties" dialog over one layer: name and lock, the colour tag, the blend mode
// and the blend-if ranges. The tag, the blend mode and the ranges are written into the layer
// as they change, so the canvas previews them; the name and the lock wait for applyTo. The
// caller keeps what the layer was and puts it back on Cancel. Holds the layer by shared
// pointer for its life, so a layer removed meanwhile stays valid. GUI thread.
class LayerPropertiesDialog : public QDialog {
    Q_OBJECT

public:
    explicit LayerPropertiesDialog(std::shared_ptr<Layer> layer, QWidget* parent = nullptr);

    // The dialog's values as they stand.
    QString layerName() const;
    bool locked() const;
    // Null while a row without a mode is current.
    std::optional<BlendMode> blendMode() const;
    // The blend-if editor's data.
    const BlendIfData& blendIf() const;
    QColor tag() const { return tag_; }
    int initialHeight() const { return initialHeight_; }

    // Writes name, blend mode (when a mode row is current), lock, blend-if and tag into the
    // layer.
    void applyTo(Layer& layer) const;

    // Controls, for the tests that drive the dialog.
    QLineEdit* nameEdit() const { return nameEdit_; }
    QCheckBox* lockedCheck() const { return lockedCheck_; }
    QComboBox* blendCombo() const { return blendCombo_; }
    QLabel* pixelThumb() const { return pixelThumb_; }
    QLabel* maskThumb() const { return maskThumb_; }
    QLabel* tagSwatch() const { return tagSwatch_; }
    BlendIfWidget* blendIfEditor() const { return blendIfEditor_; }
    QToolButton* noColourButton() const { return noColourButton_; }
    QToolButton* customColourButton() const { return customColourButton_; }
    // The tag buttons in the order of layerColourLabels.
    const QList<QToolButton*>& tagButtons() const { return tagButtons_; }

signals:
    // After every live change written into the layer.
    void previewChanged();

private:
    void setTag(const QColor& tag);
    void redrawSwatch();
    void chooseCustomColour();
    void fitToCustomChannels();

    std::shared_ptr<Layer> layer_;
    QLabel* pixelThumb_ = nullptr;
    QLabel* maskThumb_ = nullptr;
    QLineEdit* nameEdit_ = nullptr;
    QComboBox* blendCombo_ = nullptr;
    QCheckBox* lockedCheck_ = nullptr;
    QLabel* tagSwatch_ = nullptr;
    QToolButton* noColourButton_ = nullptr;
    QToolButton* customColourButton_ = nullptr;
    QList<QToolButton*> tagButtons_;
    BlendIfWidget* blendIfEditor_ = nullptr;
    QColor tag_;
    int initialHeight_ = 0;
};

} // namespace vesk
