#pragma once

#include "document/layers/adjustment_data.h"

#include <QFrame>
#include <QImage>
#include <QList>
#include <QWidget>

#include <vector>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace vesk {

class KeyHueBar;
class ScrubSlider;

// One keyed colour of the selective colour plus editor: on/off, the key swatch (a click asks
// for a new key), the Lab switch, the hue bar with its reach, and the shift, reach, feather and
// strength sliders. "Reach" stands for the three tolerances at once. Every edit is emitted with
// the row's index; the owner keeps the list.
class SelColourPlusRow : public QFrame {
    Q_OBJECT

public:
    SelColourPlusRow(int index, const SelColourPlusEntry& entry, QWidget* parent = nullptr);

    int index() const { return index_; }
    const SelColourPlusEntry& entry() const { return entry_; }

    void syncControls();
    // Stores the tolerances for reach r and mirrors it into the other control of the pair.
    void setReach(float reach, bool fromHueBar);
    void applyEnabledState();
    void updateSwatch();
    void pushKeyToSliders();
    void updateEnableIcon();

    QPushButton* enableButton() const { return enableButton_; }
    QPushButton* swatchButton() const { return swatchButton_; }
    QPushButton* removeButton() const { return removeButton_; }
    QPushButton* labButton() const { return labButton_; }
    QLabel* hexLabel() const { return hexLabel_; }
    KeyHueBar* hueBar() const { return hueBar_; }
    ScrubSlider* hueSlider() const { return hueSlider_; }
    ScrubSlider* saturationSlider() const { return saturationSlider_; }
    ScrubSlider* lightnessSlider() const { return lightnessSlider_; }
    ScrubSlider* reachSlider() const { return reachSlider_; }
    ScrubSlider* featherSlider() const { return featherSlider_; }
    ScrubSlider* strengthSlider() const { return strengthSlider_; }

signals:
    void changed(int index, const vesk::SelColourPlusEntry& e);
    void deleteRequested(int index);
    void pickRequested(int index);

private:
    int index_;
    SelColourPlusEntry entry_;
    QPushButton* enableButton_ = nullptr;
    QPushButton* swatchButton_ = nullptr;
    QPushButton* removeButton_ = nullptr;
    QPushButton* labButton_ = nullptr;
    QLabel* hexLabel_ = nullptr;
    KeyHueBar* hueBar_ = nullptr;
    ScrubSlider* hueSlider_ = nullptr;
    ScrubSlider* saturationSlider_ = nullptr;
    ScrubSlider* lightnessSlider_ = nullptr;
    ScrubSlider* reachSlider_ = nullptr;
    ScrubSlider* featherSlider_ = nullptr;
    ScrubSlider* strengthSlider_ = nullptr;
};

// The keyed colours of a selective colour plus adjustment, at most eight, one row each. The
// entries are the single source of truth: structural changes (add, remove, re-pick) rebuild the
// rows, value changes update the list in place so a row keeps its controls while the user
// scrubs. Every change is announced by changed. GUI thread.
class SelectiveColourPlusWidget : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMaxEntries = 8;

    explicit SelectiveColourPlusWidget(QWidget* parent = nullptr);

    // The pixels "Sample from image..." picks from (a null image disables it).
    void setImage(const QImage& image);
    void setEntries(const std::vector<SelColourPlusEntry>& entries);
    const std::vector<SelColourPlusEntry>& entries() const { return entries_; }

    void rebuildRows();
    // The key colour menu; false, out untouched, when nothing was picked.
    bool pickKeyColour(Colour& out);

    QPushButton* addButton() const { return addButton_; }
    QLabel* countLabel() const { return countLabel_; }
    QLabel* emptyLabel() const { return emptyLabel_; }
    QScrollArea* rowsScroll() const { return rowsScroll_; }
    // The rows now in the list, in order.
    QList<SelColourPlusRow*> rows() const;

signals:
    void changed();

private:
    void addEntry();
    void onRowChanged(int index, const SelColourPlusEntry& e);
    void onRowDeleteRequested(int index);
    void onRowPickRequested(int index);

    QImage image_;
    std::vector<SelColourPlusEntry> entries_;
    QPushButton* addButton_ = nullptr;
    QLabel* countLabel_ = nullptr;
    QLabel* emptyLabel_ = nullptr;
    QScrollArea* rowsScroll_ = nullptr;
    QVBoxLayout* rowsLayout_ = nullptr;
};

} // namespace vesk
