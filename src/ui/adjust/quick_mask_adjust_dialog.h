#pragma once

#include "commands/quick_mask_adjustment.h"
#include "ui/adjust/adjustment_dialog.h"

#include <memory>

namespace vesk {

class CanvasWidget;
class Document;
class Layer;

// The adjustment dialog turned on the quick mask: its controls edit a private carrier layer,
// every change is reduced to a grey lookup table that the canvas's quick-mask overlay shows
// the mask through while the dialog is open, and OK maps the mask through the table (limited
// and weighted by the selection) as one undo step named after the adjustment. Modal; the
// caller refreshes the layer interface and the window title afterwards. Main thread only.
class QuickMaskAdjustDialog : public AdjustmentDialog {
    Q_OBJECT

public:
    QuickMaskAdjustDialog(AdjustmentType type, CanvasWidget* canvas, Document* document, QWidget* parent);
    ~QuickMaskAdjustDialog() override;

    void accept() override;
    void reject() override;
    void refreshPreview() override;
    void setPreviewVisible(bool on) override;

    // The table the current settings reduce to.
    QuickMaskAdjustment::Table lookupTable() const;
    Layer* carrierLayer() const { return carrier_.get(); }

private:
    // What the adjustment dialog part is built from: the carrier, the coverage and its preview.
    struct Setup {
        std::unique_ptr<Layer> carrier;
        QuickMaskAdjustment adjustment;
        std::vector<uint8_t> pixels;
        int width = 0;
        int height = 0;
    };
    static Setup makeSetup(AdjustmentType type, const Document* document);
    QuickMaskAdjustDialog(Setup&& setup, CanvasWidget* canvas, Document* document, QWidget* parent);

    // The table into every pane's quick-mask lookup, switched on; nothing while preview is off.
    void pushPreview();
    void switchLookupOff();
    void markWritten(const std::vector<TileKey>& keys);

    std::unique_ptr<Layer> carrier_;
    QuickMaskAdjustment adjustment_;
    bool previewOn_ = true;
};

} // namespace vesk
