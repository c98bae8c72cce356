#include "ui/widgets/single_key_edit.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>

namespace vesk {

namespace {

bool isModifierKey(int key) {
    return key == Qt::Key_Control || key == Qt::Key_Shift || key == Qt::Key_Meta || key == Qt::Key_Alt ||
           key == Qt::Key_AltGr || key == Qt::Key_Super_L || key == Qt::Key_Super_R || key == 0 ||
           key == Qt::Key_unknown;
}

} // namespace

SingleKeyEdit::SingleKeyEdit(QWidget* parent) : SingleKeyEdit(QKeySequence(), parent) {}

SingleKeyEdit::SingleKeyEdit(const QKeySequence& sequence, QWidget* parent)
    : QKeySequenceEdit(sequence, parent) {
    setClearButtonEnabled(true);
    // The line edit's own clear action empties the editor first; this one then ends the edit.
    if (auto* line = findChild<QLineEdit*>()) {
        if (auto* clearAction = line->findChild<QAction*>(QStringLiteral("_q_qlineeditclearaction"))) {
            connect(clearAction, &QAction::triggered, this, [this] {
                if (!keySequence().isEmpty())
                    setKeySequence(QKeySequence());
                // The next key typed starts a new edit at once.
                ended_ = false;
                emit editingFinished();
            });
        }
        line->installEventFilter(this);
    }
}

bool SingleKeyEdit::eventFilter(QObject* watched, QEvent* event) {
    // A click into the text (the line edit takes it) starts a new edit after an ended one.
    if (event->type() == QEvent::MouseButtonPress)
        ended_ = false;
    return QKeySequenceEdit::eventFilter(watched, event);
}

void SingleKeyEdit::keyPressEvent(QKeyEvent* event) {
    if (ended_ && !nextKeyStartsNewEdit_) {
        event->ignore();
        return;
    }
    QKeySequenceEdit::keyPressEvent(event);
    if (isModifierKey(event->key()) || keySequence().isEmpty())
        return;
    // Setting the sequence stops the base class's chord timer, so it never finishes on its own.
    const QKeySequence first(keySequence()[0]);
    setKeySequence(first);
    ended_ = true;
    // The base class announces a recorded sequence only when its chord ends, which it no
    // longer does here.
    emit keySequenceChanged(first);
    emit editingFinished();
}

void SingleKeyEdit::focusInEvent(QFocusEvent* event) {
    ended_ = false;
    QKeySequenceEdit::focusInEvent(event);
}

} // namespace vesk
