#include "lineinputkeys.h"

#include "lineinput.h"

#include <QKeyEvent>
#include <QKeySequence>

namespace {

// QLineEdit goes to the start or end of the text for the document keys only on macOS, where
// they are Cmd+Up and Cmd+Down; elsewhere Ctrl+Home and Ctrl+End are left to the window.
bool documentKey(const QKeyEvent *event, QKeySequence::StandardKey key)
{
#ifdef Q_OS_MACOS
    return event->matches(key);
#else
    Q_UNUSED(event)
    Q_UNUSED(key)
    return false;
#endif
}

// Qt's own fields' rule for the text of a key: Ctrl and Ctrl+Shift are shortcuts, even unbound
// ones, except for formatting characters such as ZWNJ that some keyboards type with them.
bool typesText(const QKeyEvent *event)
{
    const QString &text = event->text();
    if (text.isEmpty())
        return false;
    const char32_t first = EditModel::codePointAt(text, 0);
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (QChar::category(first) != QChar::Other_Format
        && (modifiers == Qt::ControlModifier
            || modifiers == (Qt::ControlModifier | Qt::ShiftModifier)))
        return false;
    for (int i = 0; i < text.size(); ++i) {
        const char32_t c = EditModel::codePointAt(text, i);
        const QChar::Category category = QChar::category(c);
        if (!QChar::isPrint(c) && category != QChar::Other_Format
            && category != QChar::Other_PrivateUse)
            return false;
        if (QChar::requiresSurrogates(c))
            ++i;
    }
    return true;
}

} // namespace

bool LineInputKeys::press(LineInput &input, const QKeyEvent *event)
{
    const auto standard = [event](QKeySequence::StandardKey key) { return event->matches(key); };
    EditModel &model = input.model();

    if (standard(QKeySequence::Undo)) {
        input.undo();
    } else if (standard(QKeySequence::Redo)) {
        input.redo();
    } else if (standard(QKeySequence::SelectAll)) {
        input.selectAll();
    } else if (standard(QKeySequence::Copy)) {
        input.copy();
    } else if (standard(QKeySequence::Cut)) {
        input.cut();
    } else if (standard(QKeySequence::Paste)) {
        input.paste();
    } else if (standard(QKeySequence::MoveToNextChar) || standard(QKeySequence::SelectNextChar)) {
        model.moveLogically(+1, false, standard(QKeySequence::SelectNextChar));
    } else if (standard(QKeySequence::MoveToPreviousChar)
               || standard(QKeySequence::SelectPreviousChar)) {
        model.moveLogically(-1, false, standard(QKeySequence::SelectPreviousChar));
    } else if (standard(QKeySequence::MoveToNextWord) || standard(QKeySequence::SelectNextWord)) {
        model.moveLogically(+1, true, standard(QKeySequence::SelectNextWord));
    } else if (standard(QKeySequence::MoveToPreviousWord)
               || standard(QKeySequence::SelectPreviousWord)) {
        model.moveLogically(-1, true, standard(QKeySequence::SelectPreviousWord));
    } else if (standard(QKeySequence::MoveToStartOfLine)
               || standard(QKeySequence::MoveToStartOfBlock)
               || documentKey(event, QKeySequence::MoveToStartOfDocument)) {
        model.moveCursor(0, false);
    } else if (standard(QKeySequence::SelectStartOfLine)
               || standard(QKeySequence::SelectStartOfBlock)
               || documentKey(event, QKeySequence::SelectStartOfDocument)) {
        model.moveCursor(0, true);
    } else if (standard(QKeySequence::MoveToEndOfLine) || standard(QKeySequence::MoveToEndOfBlock)
               || documentKey(event, QKeySequence::MoveToEndOfDocument)) {
        model.moveCursor(model.length(), false);
    } else if (standard(QKeySequence::SelectEndOfLine) || standard(QKeySequence::SelectEndOfBlock)
               || documentKey(event, QKeySequence::SelectEndOfDocument)) {
        model.moveCursor(model.length(), true);
    } else if (standard(QKeySequence::DeleteStartOfWord)) {
        model.removeWord(-1);
    } else if (standard(QKeySequence::DeleteEndOfWord)) {
        model.removeWord(+1);
    } else if (standard(QKeySequence::DeleteEndOfLine)) {
        // As QLineEdit: select up to the end, copy and remove.
        if (!model.hasSelection())
            model.select(model.cursor(), model.length());
        input.cut();
    } else if (standard(QKeySequence::DeleteCompleteLine)) {
        // As QLineEdit (Ctrl+U on X11): select all, copy and remove.
        input.selectAll();
        input.cut();
#ifdef Q_OS_MACOS
    } else if (event->key() == Qt::Key_Backspace && event->modifiers() == Qt::ControlModifier) {
        // Cmd+Backspace: to the start of the line.
        model.removeToStart();
#endif
    } else if (event->key() == Qt::Key_Backspace && !(event->modifiers() & Qt::ControlModifier)) {
        model.removeBefore();
    } else if (standard(QKeySequence::Delete)) {
        model.removeAfter();
    } else if (typesText(event)) {
        model.type(event->text());
    } else {
        return false;
    }
    return true;
}
