#include "tools/text_edit_state.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QString>

#include <algorithm>

#include "tools/text_offsets.h"

namespace vesk {

namespace {

bool isWhite(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Typed text goes in only when its first character is one a painter can see or space by.
bool isPrintable(const QString& text) {
    if (text.isEmpty())
        return false;
    char32_t c = text.at(0).unicode();
    if (QChar::isHighSurrogate(c) && text.size() > 1 && text.at(1).isLowSurrogate())
        c = QChar::surrogateToUcs4(text.at(0), text.at(1));
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
        return false;
    default:
        return true;
    }
}

int32_t paragraphStart(const std::string& text, int32_t offset) {
    if (offset <= 0)
        return 0;
    const size_t feed = text.rfind('\n', size_t(offset - 1));
    return feed == std::string::npos ? 0 : int32_t(feed) + 1;
}

int32_t paragraphEnd(const std::string& text, int32_t offset) {
    const size_t feed = text.find('\n', size_t(offset));
    return feed == std::string::npos ? int32_t(text.size()) : int32_t(feed);
}

std::string utf8Of(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), size_t(bytes.size()));
}

} // namespace

int32_t TextEditState::clampOffset(int32_t offset) const {
    return textoffsets::snapToCharStart(text, offset);
}

void TextEditState::deleteSelection() {
    caret = clampOffset(caret);
    anchor = clampOffset(anchor);
    if (caret == anchor)
        return;
    const int32_t from = selectionStart();
    text.erase(size_t(from), size_t(selectionEnd() - from));
    caret = anchor = from;
}

void TextEditState::setCaret(int32_t offset, bool collapse) {
    caret = clampOffset(offset);
    if (collapse)
        anchor = caret;
}

int32_t TextEditState::wordLeft(int32_t offset) const {
    int32_t p = clampOffset(offset);
    while (p > 0 && isWhite(text[size_t(p - 1)]))
        --p;
    while (p > 0 && !isWhite(text[size_t(p - 1)]))
        --p;
    return p; // after a white-space byte or at 0: always a character start
}

int32_t TextEditState::wordRight(int32_t offset) const {
    const int32_t size = int32_t(text.size());
    int32_t p = clampOffset(offset);
    while (p < size && !isWhite(text[size_t(p)]))
        ++p;
    while (p < size && isWhite(text[size_t(p)]))
        ++p;
    return p;
}

void TextEditState::moveCaretLine(int32_t direction) {
    caret = clampOffset(caret);
    const int32_t start = paragraphStart(text, caret);
    const int32_t column = caret - start;
    int32_t target = 0;
    if (direction > 0) {
        const int32_t end = paragraphEnd(text, caret);
        if (end >= int32_t(text.size()))
            return; // the last paragraph
        const int32_t next = end + 1;
        target = std::min(next + column, paragraphEnd(text, next));
    } else {
        if (start == 0)
            return; // the first paragraph
        const int32_t previous = paragraphStart(text, start - 1);
        target = std::min(previous + column, start - 1);
    }
    caret = clampOffset(target);
}

void TextEditState::insert(const std::string& bytes) {
    deleteSelection();
    text.insert(size_t(caret), bytes);
    caret = anchor = caret + int32_t(bytes.size());
}

TextKeyResult TextEditState::handleKey(const QKeyEvent& event) {
    if (!editing)
        return TextKeyResult::Nothing;
    const int key = event.key();
    const bool ctrl = event.modifiers().testFlag(Qt::ControlModifier);
    const bool shift = event.modifiers().testFlag(Qt::ShiftModifier);
    if (key == Qt::Key_Escape)
        return TextKeyResult::Cancel;
    if (key == Qt::Key_Enter || (key == Qt::Key_Return && ctrl))
        return TextKeyResult::Commit;
    caret = clampOffset(caret);
    anchor = clampOffset(anchor);
    const int32_t size = int32_t(text.size());

    if (ctrl) {
        switch (key) {
        case Qt::Key_A:
            anchor = 0;
            caret = size;
            return TextKeyResult::Repaint;
        case Qt::Key_C:
        case Qt::Key_X:
            if (!hasSelection())
                return TextKeyResult::Repaint;
            if (QClipboard* clipboard = QGuiApplication::clipboard()) {
                const int32_t from = selectionStart();
                clipboard->setText(QString::fromUtf8(text.data() + from, selectionEnd() - from));
            }
            if (key == Qt::Key_C)
                return TextKeyResult::Repaint;
            deleteSelection();
            return TextKeyResult::TextChanged;
        case Qt::Key_V: {
            QClipboard* clipboard = QGuiApplication::clipboard();
            QString pasted = clipboard ? clipboard->text() : QString();
            if (pasted.isEmpty())
                return TextKeyResult::Repaint;
            pasted.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            pasted.replace(QLatin1Char('\r'), QLatin1Char('\n'));
            insert(utf8Of(pasted));
            return TextKeyResult::TextChanged;
        }
        default:
            break;
        }
    }

    switch (key) {
    case Qt::Key_Backspace: {
        if (hasSelection()) {
            deleteSelection();
        } else {
            if (caret == 0)
                return TextKeyResult::Repaint;
            const int32_t from = ctrl ? wordLeft(caret) : textoffsets::prevCharOffset(text, caret);
            text.erase(size_t(from), size_t(caret - from));
            caret = anchor = from;
        }
        return TextKeyResult::TextChanged;
    }
    case Qt::Key_Return:
        insert("\n");
        return TextKeyResult::TextChanged;
    case Qt::Key_Delete: {
        if (hasSelection()) {
            deleteSelection();
        } else {
            if (caret == size)
                return TextKeyResult::Repaint;
            const int32_t to = ctrl ? wordRight(caret) : textoffsets::nextCharOffset(text, caret);
            text.erase(size_t(caret), size_t(to - caret));
            anchor = caret;
        }
        return TextKeyResult::TextChanged;
    }
    case Qt::Key_Home:
    case Qt::Key_End:
        caret = key == Qt::Key_Home ? paragraphStart(text, caret) : paragraphEnd(text, caret);
        if (!shift)
            anchor = caret;
        return TextKeyResult::Repaint;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const bool left = key == Qt::Key_Left;
        if (!shift && hasSelection()) {
            caret = anchor = left ? selectionStart() : selectionEnd();
            return TextKeyResult::Repaint;
        }
        if (left)
            caret = ctrl ? wordLeft(caret) : textoffsets::prevCharOffset(text, caret);
        else
            caret = ctrl ? wordRight(caret) : textoffsets::nextCharOffset(text, caret);
        if (!shift)
            anchor = caret;
        return TextKeyResult::Repaint;
    }
    case Qt::Key_Up:
    case Qt::Key_Down:
        moveCaretLine(key == Qt::Key_Up ? -1 : 1);
        if (!shift)
            anchor = caret;
        return TextKeyResult::Repaint;
    default:
        break;
    }

    if (!isPrintable(event.text()))
        return TextKeyResult::Repaint;
    insert(utf8Of(event.text()));
    return TextKeyResult::TextChanged;
}

} // namespace vesk
