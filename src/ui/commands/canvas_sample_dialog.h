#pragma once

#include "core/colour.h"

#include <QDialog>
#include <QImage>

class QLabel;
class QPushButton;

namespace vesk {

class SampleView;

// Picks a colour by clicking into an image (typically the flattened canvas). The caller
// reads sampledColour after exec returned Accepted with hasSample set. Main thread.
class CanvasSampleDialog : public QDialog {
    Q_OBJECT

public:
    CanvasSampleDialog(QWidget* parent, const QImage& image);

    bool hasSample() const { return hasSample_; }
    Colour sampledColour() const { return sampledColour_; }
    void showPicked(Colour c);

    SampleView* view() const { return view_; }
    QLabel* swatch() const { return swatch_; }
    QLabel* valueLabel() const { return value_; }
    QPushButton* okButton() const { return ok_; }

private:
    Colour sampledColour_{0.0f, 0.0f, 0.0f, 1.0f};
    bool hasSample_ = false;
    SampleView* view_ = nullptr;
    QLabel* swatch_ = nullptr;
    QLabel* value_ = nullptr;
    QPushButton* ok_ = nullptr;
};

} // namespace vesk
