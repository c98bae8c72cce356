#pragma once

#include "core/blend_if_data.h"

#include <QFrame>
#include <QList>
#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace vesk {

class BlendIfBar;

// One custom colour channel of the blend-if editor: its target swatch and name, a remove
// button and a bar each for this layer and the layers below. Reports its edits with its index;
// the owner keeps the record.
class CustomBlendIfRow : public QFrame {
    Q_OBJECT

public:
    CustomBlendIfRow(int index, const CustomBlendIfChannel& channel, QWidget* parent = nullptr);

    int index() const { return index_; }
    const CustomBlendIfChannel& channelData() const { return channelData_; }
    QPushButton* swatchButton() const { return swatchButton_; }
    QLabel* nameLabel() const { return nameLabel_; }
    QPushButton* removeButton() const { return removeButton_; }
    BlendIfBar* thisLayerBar() const { return thisLayerBar_; }
    BlendIfBar* belowBar() const { return belowBar_; }

    void updateSwatch();
    // The swatch button's action: a new target from the target colour menu.
    void chooseTarget();

signals:
    void dataChanged(int index, const vesk::CustomBlendIfChannel& data);
    void deleteRequested(int index);

private:
    int index_;
    CustomBlendIfChannel channelData_;
    QPushButton* swatchButton_ = nullptr;
    QLabel* nameLabel_ = nullptr;
    QPushButton* removeButton_ = nullptr;
    BlendIfBar* thisLayerBar_ = nullptr;
    BlendIfBar* belowBar_ = nullptr;
};

// The blend-if editor over a copy of a layer's BlendIfData: the channel chooser, one bar for
// this layer and one for the layers below, a readout of both ranges and the custom colour
// channels (at most eight). Its data is the single source of truth; the bars and rows are
// views of it. Every edit is emitted at once; the editor changes no layer itself. GUI thread.
class BlendIfWidget : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMaxCustomChannels = 8;

    explicit BlendIfWidget(QWidget* parent = nullptr);

    // Copies data in and shows it; emits nothing.
    void setData(const BlendIfData& data);
    const BlendIfData& data() const { return data_; }

    void syncChannel();
    void updateReadout();
    void rebuildCustomRows();
    // The add button's action.
    void addCustomChannel();

    QComboBox* channelCombo() const { return channelCombo_; }
    BlendIfBar* thisLayerBar() const { return thisLayerBar_; }
    BlendIfBar* belowBar() const { return belowBar_; }
    QLabel* readoutLabel() const { return readoutLabel_; }
    QPushButton* addButton() const { return addButton_; }
    QScrollArea* customScroll() const { return customScroll_; }
    // The rows now in the list, in order (rows taken out wait for deletion elsewhere).
    QList<CustomBlendIfRow*> customRows() const;

signals:
    void dataChanged(const vesk::BlendIfData& data);
    void customChannelsChanged();

private:
    void onRowChanged(int index, const CustomBlendIfChannel& channel);
    void onRowDeleteRequested(int index);

    QComboBox* channelCombo_ = nullptr;
    BlendIfBar* thisLayerBar_ = nullptr;
    BlendIfBar* belowBar_ = nullptr;
    QLabel* readoutLabel_ = nullptr;
    QPushButton* addButton_ = nullptr;
    QScrollArea* customScroll_ = nullptr;
    QVBoxLayout* customLayout_ = nullptr;
    BlendIfData data_;
};

// "#rrggbb" in lower case from the components times 255, truncated.
QString blendIfHexName(Colour colour);

} // namespace vesk
