#pragma once

#include <QKeySequenceEdit>

class QFocusEvent;
class QKeyEvent;

namespace vesk {

// A key sequence editor that records one combination only: the first complete key press (a
// non-modifier key with its modifiers) is kept and ends the edit with one editingFinished, so
// a second key typed quickly cannot turn it into a two-step chord. The clear button also ends
// the edit, with the empty key. After a recorded key, further presses pass to the parent until
// the editor is clicked or takes the focus again.
class SingleKeyEdit : public QKeySequenceEdit {
    Q_OBJECT

public:
    explicit SingleKeyEdit(QWidget* parent = nullptr);
    explicit SingleKeyEdit(const QKeySequence& sequence, QWidget* parent = nullptr);

    // When on, a key pressed after an ended edit starts the next edit at once (a lookup field,
    // where each key is a new question); off by default.
    void setNextKeyStartsNewEdit(bool on) { nextKeyStartsNewEdit_ = on; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool ended_ = false;
    bool nextKeyStartsNewEdit_ = false;
};

} // namespace vesk
