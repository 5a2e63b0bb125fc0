#include "editmodel.h"

#include "hiddencharacters.h"

#include <QTextLayout>

char32_t EditModel::codePointAt(const QString &text, int i)
{
    const QChar c = text.at(i);
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
        return QChar::surrogateToUcs4(c, text.at(i + 1));
    return c.unicode();
}

namespace {

// Index of the first character with a strong direction in [from, to), or -1. Bidi formatting
// characters count for nothing here, as they do nothing where the field draws them: also the
// marks among them that are strong themselves.
int firstStrongIn(const QString &text, int from, int to)
{
    for (int i = from; i < to; ++i) {
        const char32_t c = EditModel::codePointAt(text, i);
        const QChar::Direction direction = QChar::direction(c);
        if ((direction == QChar::DirL || direction == QChar::DirR || direction == QChar::DirAL)
            && !HiddenCharacters::isBidiControl(c))
            return i;
        if (QChar::requiresSurrogates(c))
            ++i;
    }
    return -1;
}

} // namespace

QString EditModel::selectedText() const
{
    return _text.mid(selectionStart(), selectionEnd() - selectionStart());
}

void EditModel::setText(const QString &text)
{
    if (text == _text)
        return;
    const QString before = _text;
    const bool hadSelection = hasSelection();
    const int cursorBefore = _cursor;
    _text = text;
    directionFrom(firstStrongIn(_text, 0, length()));
    _cursor = _anchor = length();
    _history.clear();
    _applied = 0;
    _historySeparated = true;
    changed({ 0, before, _text, cursorBefore, hadSelection, true });
}

void EditModel::select(int anchor, int cursor)
{
    const bool hadSelection = hasSelection();
    const int cursorBefore = _cursor;
    _anchor = std::clamp(anchor, 0, length());
    _cursor = std::clamp(cursor, 0, length());
    _historySeparated = true;
    emit placed(hadSelection);
    caretMoved(cursorBefore);
}

void EditModel::moveCursor(int position, bool keepAnchor)
{
    select(keepAnchor ? _anchor : position, position);
}

// Ending a selection does not follow the direction: Left goes to its start.
void EditModel::moveLogically(int steps, bool byWord, bool keepAnchor)
{
    if (hasSelection() && !keepAnchor && !byWord)
        moveCursor(steps > 0 ? selectionEnd() : selectionStart(), false);
    else
        moveCursor(boundaryFrom(_cursor, _rightToLeft ? -steps : steps, byWord), keepAnchor);
}

void EditModel::type(const QString &text)
{
    edit(text, EditKind::Typing);
}

void EditModel::insert(const QString &text)
{
    edit(text, EditKind::Other);
}

void EditModel::replace(int start, int end, const QString &text)
{
    start = std::clamp(start, 0, length());
    edit(start, std::clamp(end, start, length()), text, EditKind::Other);
}

void EditModel::removeSelection()
{
    edit(QString(), EditKind::Other);
}

// Backspace, as in QLineEdit, takes one code point: an accent goes without its letter.
void EditModel::removeBefore()
{
    removeFrom(_cursor > 0 ? wholeCharacterAt(_cursor - 1) : 0, EditKind::Removing);
}

void EditModel::removeAfter()
{
    removeFrom(boundaryFrom(_cursor, +1, false), EditKind::Removing);
}

void EditModel::removeToStart()
{
    removeFrom(0, EditKind::Other);
}

// As QLineEdit does it: select up to the word boundary, then remove the selection, so that
// undo brings the word back selected.
void EditModel::removeWord(int direction)
{
    if (!hasSelection()) {
        _anchor = _cursor;
        _cursor = boundaryFrom(_cursor, direction, true);
    }
    edit(QString(), EditKind::Other);
}

void EditModel::undo()
{
    if (!canUndo())
        return;
    const Edit undone = _history[--_applied];
    apply(undone.position, undone.inserted, undone.removed);
    select(undone.anchorBefore, undone.cursorBefore);
    _historySeparated = true;
}

void EditModel::redo()
{
    if (!canRedo())
        return;
    const Edit redone = _history[_applied++];
    apply(redone.position, redone.removed, redone.inserted);
    _historySeparated = true;
}

// A stretch around the position is enough, unless the step reaches its cut edge: then a wider
// one tells whether the word or cluster really ends there.
int EditModel::boundaryFrom(int position, int direction, bool byWord) const
{
    const QTextLayout::CursorMode mode
        = byWord ? QTextLayout::SkipWords : QTextLayout::SkipCharacters;
    return searchAround(position, [&](Stretch stretch) -> std::optional<int> {
        const QTextLayout layout(_text.mid(stretch.start, stretch.end - stretch.start));
        const int offset = position - stretch.start;
        const int found = stretch.start
            + (direction > 0 ? layout.nextCursorPosition(offset, mode)
                             : layout.previousCursorPosition(offset, mode));
        const bool cut = direction > 0 ? found == stretch.end && stretch.end < length()
                                       : found == stretch.start && stretch.start > 0;
        if (cut)
            return std::nullopt;
        return found;
    });
}

EditModel::Stretch EditModel::wordAt(int position) const
{
    const int start = boundaryFrom(std::min(position + 1, length()), -1, true);
    int end = boundaryFrom(start, +1, true);
    while (end > position && end > start && _text.at(end - 1).isSpace())
        --end;
    return { start, end };
}

EditModel::Stretch EditModel::wholeStretch(int start, int end) const
{
    start = wholeCharacterAt(std::clamp(start, 0, length()));
    end = std::clamp(end, start, length());
    if (wholeCharacterAt(end) != end)
        ++end;
    return { start, end };
}

void EditModel::edit(const QString &insertion, EditKind kind)
{
    // Typing over a selection starts a run of typing that one undo takes back whole.
    EditKind recorded = kind;
    if (hasSelection() && kind != EditKind::Typing)
        recorded = insertion.isEmpty() ? EditKind::RemovingSelection : EditKind::Other;
    edit(selectionStart(), selectionEnd(), insertion, recorded);
}

void EditModel::edit(int from, int to, const QString &insertion, EditKind kind)
{
    if (from == to && insertion.isEmpty())
        return;
    const QString removed = _text.mid(from, to - from);
    record(from, removed, insertion, kind);
    apply(from, removed, insertion);
}

void EditModel::removeFrom(int position, EditKind kind)
{
    if (hasSelection())
        edit(QString(), kind);
    else
        edit(std::min(position, _cursor), std::max(position, _cursor), QString(), kind);
}

// Typing and removing one character after another merge into one entry, as in QLineEdit.
void EditModel::record(int from, const QString &removed, const QString &inserted, EditKind kind)
{
    _history.resize(_applied);
    Edit *last = _history.empty() ? nullptr : &_history.back();
    const bool continues
        = last && !_historySeparated && last->kind == kind && kind != EditKind::Other;
    const bool typesOn = last && !_historySeparated && kind == EditKind::Typing
        && (last->kind == EditKind::Typing || last->kind == EditKind::RemovingSelection);
    if (typesOn && removed.isEmpty() && from == last->position + last->inserted.size()) {
        last->inserted += inserted;
    } else if (continues && kind == EditKind::Removing && from + removed.size() == last->position) {
        last->position = from;
        last->removed.prepend(removed);
    } else if (continues && kind == EditKind::Removing && from == last->position) {
        last->removed += removed;
    } else {
        _history.push_back({ from, removed, inserted, _cursor, _anchor, kind });
    }
    _applied = _history.size();
    _historySeparated = false;
}

void EditModel::apply(int from, const QString &removed, const QString &insertion)
{
    const int cursorBefore = _cursor;
    const bool hadSelection = hasSelection();
    _text.replace(from, removed.size(), insertion);
    updateDirection(from, int(removed.size()), int(insertion.size()));
    _cursor = _anchor = from + int(insertion.size());
    changed({ from, removed, insertion, cursorBefore, hadSelection, false });
}

// The one order of signals for a new text and for an edit, as QLineEdit sends them.
void EditModel::changed(const Change &change)
{
    emit replaced(change);
    caretMoved(change.cursorBefore);
}

void EditModel::caretMoved(int cursorBefore)
{
    if (_cursor != cursorBefore)
        emit cursorPositionChanged();
}

// An edit after the letter that decides the direction cannot change it, so a long text is not
// read again on every key.
void EditModel::updateDirection(int from, int removed, int inserted)
{
    if (_firstStrong >= 0 && from > _firstStrong)
        return;
    const int inInsertion = firstStrongIn(_text, from, from + inserted);
    if (inInsertion >= 0)
        directionFrom(inInsertion);
    else if (_firstStrong < 0)
        return;
    else if (_firstStrong >= from + removed)
        directionFrom(_firstStrong + inserted - removed);
    else
        directionFrom(firstStrongIn(_text, from, length()));
}

void EditModel::directionFrom(int firstStrong)
{
    _firstStrong = firstStrong;
    const QChar::Direction direction
        = firstStrong < 0 ? QChar::DirL : QChar::direction(codePointAt(_text, firstStrong));
    _rightToLeft = direction == QChar::DirR || direction == QChar::DirAL;
}

// The position itself, or the start of the surrogate pair it would split.
int EditModel::wholeCharacterAt(int position) const
{
    if (position > 0 && position < _text.size() && _text.at(position).isLowSurrogate()
        && _text.at(position - 1).isHighSurrogate())
        return position - 1;
    return position;
}
