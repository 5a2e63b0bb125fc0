/*
 * Answers assistive technology from the field's EditModel and LineView, without a copy of the
 * text. Edits and caret moves go to the model, whose signals make the field redraw and announce
 * them. Searches for characters and words go through nearOffset(), which sets _searched for the
 * length of one textNear() call, so that text() and characterCount() pass off a stretch as the
 * whole text. Outside such a call _searched is empty and offsets count from the start of the text.
 */
#include "lineinputaccessible.h"

#include "lineinput.h"
#include "textboundaries.h"

#include <algorithm>

LineInputAccessible::LineInputAccessible(LineInput *input)
    : QAccessibleWidget(input, QAccessible::EditableText)
{ }

LineInput *LineInputAccessible::input() const
{
    // The constructor accepts nothing but a LineInput, so the cast holds.
    return static_cast<LineInput *>(object());
}

EditModel &LineInputAccessible::model() const
{
    return input()->model();
}

QString LineInputAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Value)
        return model().text();
    // As a QLineEdit's: with no name of its own, the field is known by its placeholder.
    if (t == QAccessible::Name && input()->accessibleName().isEmpty())
        return input()->placeholderText();
    return QAccessibleWidget::text(t);
}

QAccessible::State LineInputAccessible::state() const
{
    // The base class supplies the general states, such as focus; only what makes this a text field
    // is added.
    QAccessible::State state = QAccessibleWidget::state();
    state.editable = true;
    state.selectableText = true;
    return state;
}

void *LineInputAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The caller gets a bare pointer and reads it as the interface it asked for. With several base
    // classes these lie at different addresses, so each must be cast to its own type; a plain
    // "this" would point to the wrong part.
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    if (type == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

void LineInputAccessible::selection(int selectionIndex, int *startOffset, int *endOffset) const
{
    // Any index but 0, or no selection at all, gives the empty range 0 to 0.
    const bool selected = selectionIndex == 0 && selectionCount() == 1;
    *startOffset = selected ? model().selectionStart() : 0;
    *endOffset = selected ? model().selectionEnd() : 0;
}

int LineInputAccessible::selectionCount() const
{
    return model().hasSelection() ? 1 : 0;
}

void LineInputAccessible::addSelection(int startOffset, int endOffset)
{
    // One selection at most, as in every single-line field.
    model().select(startOffset, endOffset);
}

void LineInputAccessible::removeSelection(int selectionIndex)
{
    // Only the marking goes, not the text: the cursor is moved to where it already is, without
    // extending the selection. The model's own removeSelection() would delete the characters.
    if (selectionIndex == 0)
        model().moveCursor(model().cursor(), false);
}

void LineInputAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex == 0)
        model().select(startOffset, endOffset);
}

int LineInputAccessible::cursorPosition() const
{
    return model().cursor();
}

void LineInputAccessible::setCursorPosition(int position)
{
    model().moveCursor(position, false);
}

QString LineInputAccessible::text(int startOffset, int endOffset) const
{
    // During a search, offsets are relative to the stretch: if it starts at 100, the range 3 to 8
    // reads the five characters from 103.
    const int shift = _searched ? _searched->start : 0;
    return model().text().mid(shift + startOffset, endOffset - startOffset);
}

int LineInputAccessible::characterCount() const
{
    // Has to agree with text(): a search told the full length would ask for characters beyond the
    // stretch.
    return _searched ? _searched->end - _searched->start : model().length();
}

QRect LineInputAccessible::characterRect(int offset) const
{
    const QRectF box = input()->lineView().characterRectangle(offset);
    // A null box has no place on screen; going on would report the corner of the text area as one.
    if (box.isNull())
        return QRect();
    // From the text area to the field, then to the screen; offsetAtPoint() goes the same way back.
    const QPoint inField = input()->textArea().topLeft() + box.topLeft().toPoint();
    return QRect(input()->mapToGlobal(inField), box.size().toSize());
}

int LineInputAccessible::offsetAtPoint(const QPoint &point) const
{
    const QPoint inText = input()->mapFromGlobal(point) - input()->textArea().topLeft();
    return input()->lineView().positionAt(inText);
}

void LineInputAccessible::scrollToSubstring(int startIndex, int)
{
    // The field scrolls to the cursor whenever the model places it, so moving the cursor brings
    // the text into view. This also drops any selection.
    model().moveCursor(startIndex, false);
}

QString LineInputAccessible::attributes(int, int *startOffset, int *endOffset) const
{
    // The whole text has one look.
    *startOffset = 0;
    *endOffset = characterCount();
    return QString();
}

void LineInputAccessible::deleteText(int startOffset, int endOffset)
{
    model().replace(startOffset, endOffset, QString());
}

void LineInputAccessible::insertText(int offset, const QString &text)
{
    // Equal ends replace nothing, which makes this a pure insertion.
    model().replace(offset, offset, text);
}

void LineInputAccessible::replaceText(int startOffset, int endOffset, const QString &text)
{
    model().replace(startOffset, endOffset, text);
}

QString LineInputAccessible::textBeforeOffset(int offset,
                                              QAccessible::TextBoundaryType boundaryType,
                                              int *startOffset, int *endOffset) const
{
    // The direction is all that tells the three queries apart: -1 looks before the offset, +1
    // after it, and 0 at it.
    return nearOffset(offset, -1, boundaryType, startOffset, endOffset);
}

QString LineInputAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                             int *startOffset, int *endOffset) const
{
    return nearOffset(offset, +1, boundaryType, startOffset, endOffset);
}

QString LineInputAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                          int *startOffset, int *endOffset) const
{
    return nearOffset(offset, 0, boundaryType, startOffset, endOffset);
}

// textNear() for characters and words, over a stretch around the offset instead of the whole
// text; widened while what it finds reaches a cut edge of the stretch, or while it finds nothing
// on the side it looks to (`direction`) and the stretch is cut there.
QString LineInputAccessible::nearOffset(int offset, int direction,
                                        QAccessible::TextBoundaryType boundaryType,
                                        int *startOffset, int *endOffset) const
{
    const int length = model().length();
    // An offset of -1 stands for the end of the text.
    if (offset == -1)
        offset = length;
    const bool local
        = boundaryType == QAccessible::CharBoundary || boundaryType == QAccessible::WordBoundary;
    // Other boundaries, such as lines, may lie any distance away and are searched in the whole
    // text, with _searched unset. Offsets out of range go there too.
    if (!local || offset < 0 || offset > length)
        return textNear(*this, offset, direction, boundaryType, startOffset, endOffset);
    // Returning std::nullopt asks for another try with a wider stretch; a string, even an empty
    // one, ends the search.
    return model().searchAround(offset, [&](EditModel::Stretch stretch) -> std::optional<QString> {
        _searched = stretch;
        QString found = textNear(*this, offset - stretch.start, direction, boundaryType,
                                 startOffset, endOffset);
        // Reset before any return: left set, it would make later calls of text() and
        // characterCount() answer for this stretch only.
        _searched.reset();
        if (found.isEmpty()) {
            // With direction 0 an empty result is final, as there is no side on which a wider
            // stretch could find more.
            const bool cut
                = (direction < 0 && stretch.start > 0) || (direction > 0 && stretch.end < length);
            if (cut)
                return std::nullopt;
            return found;
        }
        *startOffset += stretch.start;
        *endOffset += stretch.start;
        // Compared after the shift to whole-text offsets. In a stretch from 100 to 164, a word
        // found at 0 to 12 becomes 100 to 112; it touches the cut start and may begin before 100,
        // so it is not accepted. In a stretch starting at 0 the same word stands, since no text
        // comes before it.
        const bool cut = (*startOffset == stretch.start && stretch.start > 0)
            || (*endOffset == stretch.end && stretch.end < length);
        if (cut)
            return std::nullopt;
        return found;
    });
}
