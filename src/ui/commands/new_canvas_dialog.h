#pragma once

#include <QDialog>

class QPushButton;

namespace vesk {

class GrowingPartArea;
class NewCanvasForm;

// The modal New Canvas dialog around a stacked NewCanvasForm; the owner reads the form once
// exec returns Accepted. Main thread only.
class NewCanvasDialog : public QDialog {
    Q_OBJECT

public:
    explicit NewCanvasDialog(QWidget* parent = nullptr);

    NewCanvasForm* form() const { return form_; }
    QPushButton* createButton() const { return createButton_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Takes the size the form asks for, within the available screen.
    void fitToContent();

    NewCanvasForm* form_ = nullptr;
    GrowingPartArea* formArea_ = nullptr;
    QPushButton* createButton_ = nullptr;
};

} // namespace vesk
