#pragma once

#include "document/layers/fill_data.h"

#include <QDialog>

class QTimer;

namespace vesk {

class CanvasWidget;
class Document;
class Layer;

// The modal editor of one fill layer. Every change of the working fill restarts a short timer;
// when it fires the layer takes the working fill and renders it, so the canvas previews it.
// accept keeps the working fill in the layer; reject puts the fill from construction back.
// The caller compares initial and working afterwards to decide whether a step is due. GUI
// thread; the layer (not owned) must outlive the dialog.
class FillLayerDialog : public QDialog {
    Q_OBJECT

public:
    FillLayerDialog(Layer* layer, CanvasWidget* canvas, Document* document, QWidget* parent = nullptr);

    const FillData& initial() const { return initial_; }
    const FillData& working() const { return working_; }
    QTimer* previewTimer() const { return previewTimer_; }
    Document* document() const { return document_; }

    static constexpr int kPreviewDelayMs = 120;

    void accept() override;
    void reject() override;

protected:
    // The subclasses' editors change the working fill through here.
    FillData& workingFill() { return working_; }
    void workingChanged();

private:
    // Writes the working fill into the layer and re-renders it.
    void applyWorking();

    Layer* layer_;
    CanvasWidget* canvas_;
    Document* document_;
    FillData initial_;
    FillData working_;
    QTimer* previewTimer_ = nullptr;
};

} // namespace vesk
