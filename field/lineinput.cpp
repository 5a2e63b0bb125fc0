#include "lineinput.h"

#include "lineinputaccessible.h"

#include <QAccessible>
#include <QClipboard>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QInputMethod>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QStyleHints>
#include <QTextLayout>

#include <algorithm>
#include <utility>

namespace {

constexpr qreal cursorWidth = 2;
// Characters laid out at a time; doubled until they fill the width, but never past the cap, so
// that a text of zero-width characters costs no more than any other.
constexpr int windowLength = 128;
constexpr int windowCap = 1024;
// Characters around the cursor that word and character moves look at.
constexpr int boundaryReach = 64;

// Tells assistive technology about a change, while one listens.
template<typename Event, typename... Arguments>
void announce(LineInput *input, Arguments &&...arguments)
{
    if (!QAccessible::isActive())
        return;
    Event event(input, std::forward<Arguments>(arguments)...);
    QAccessible::updateAccessibility(&event);
}

// Qt Quick's Accessible attached object announces every cursorPositionChanged() itself.
bool caretAnnouncedByQml(const QObject *item)
{
    for (const QObject *child : item->children()) {
        if (child->inherits("QQuickAccessibleAttached"))
            return true;
    }
    return false;
}

char32_t codePointAt(const QString &text, int i)
{
    const QChar c = text.at(i);
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
        return QChar::surrogateToUcs4(c, text.at(i + 1));
    return c.unicode();
}

// Index of the first character with a strong direction in [from, to), or -1. Bidi formatting
// characters count for nothing here, as they do nothing where the field draws them.
int firstStrongIn(const QString &text, int from, int to)
{
    for (int i = from; i < to; ++i) {
        const char32_t c = codePointAt(text, i);
        const QChar::Direction direction = QChar::direction(c);
        if (direction == QChar::DirL || direction == QChar::DirR || direction == QChar::DirAL)
            return i;
        if (QChar::requiresSurrogates(c))
            ++i;
    }
    return -1;
}

// Qt's own fields' rule for the text of a key: Ctrl and Ctrl+Shift are shortcuts, even unbound
// ones, except for formatting characters such as ZWNJ that some keyboards type with them.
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

bool typesText(const QKeyEvent *event)
{
    const QString &text = event->text();
    if (text.isEmpty())
        return false;
    const char32_t first = codePointAt(text, 0);
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (QChar::category(first) != QChar::Other_Format
        && (modifiers == Qt::ControlModifier
            || modifiers == (Qt::ControlModifier | Qt::ShiftModifier)))
        return false;
    for (int i = 0; i < text.size(); ++i) {
        const char32_t c = codePointAt(text, i);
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

LineInput::LineInput(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    LineInputAccessible::install();
    setFlag(ItemAcceptsInputMethod);
    setFlag(ItemAcceptsDrops);
    setActiveFocusOnTab(true);
    setAcceptedMouseButtons(Qt::LeftButton | Qt::MiddleButton | Qt::RightButton);
    setImplicitHeight(QFontMetricsF(_font).height());
    // The colour properties are plain members; a new colour still has to be drawn.
    connect(this, &LineInput::colorsChanged, this, &QQuickItem::update);
    connect(&_blinkTimer, &QTimer::timeout, this, [this] {
        _cursorShown = !_cursorShown;
        update();
    });
    _tripleClickTimer.setSingleShot(true);
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this,
            &LineInput::canPasteChanged);
}

LineInput::~LineInput() = default;

void LineInput::setText(const QString &text)
{
    if (text == _text)
        return;
    const QString before = _text;
    const bool hadSelection = hasSelection();
    const int cursorBefore = _cursor;
    _text = text;
    _selectingWords = false;
    _wordStart = _wordEnd = 0;
    if (!_preedit.text.isEmpty()) {
        _preedit = StretchLayout::Preedit();
        _preeditCursor = 0;
        QGuiApplication::inputMethod()->reset();
    }
    directionFrom(firstStrongIn(_text, 0, int(_text.size())));
    _cursor = _anchor = int(_text.size());
    _firstVisible = 0;
    _history.clear();
    _applied = 0;
    _historySeparated = true;
    viewChanged();
    scrollToCursor();
    restartBlinking();
    announce<QAccessibleTextUpdateEvent>(this, 0, before, _text);
    if (hadSelection)
        announce<QAccessibleTextSelectionEvent>(this, _cursor, _cursor);
    emit textChanged();
    emit selectionChanged();
    emit historyChanged();
    caretMoved(cursorBefore);
}

// As QLineEdit: one caret event for each move, after the change that made it.
void LineInput::caretMoved(int cursorBefore)
{
    if (_cursor == cursorBefore)
        return;
    emit cursorPositionChanged();
    if (!caretAnnouncedByQml(this))
        announce<QAccessibleTextCursorEvent>(this, _cursor);
}

void LineInput::setFont(const QFont &font)
{
    if (font == _font)
        return;
    _font = font;
    setImplicitHeight(QFontMetricsF(_font).height());
    viewChanged();
    scrollToCursor();
    emit fontChanged();
}

void LineInput::setRunSeparator(const QString &separator)
{
    if (separator == _runSeparator)
        return;
    _runSeparator = separator;
    viewChanged();
    emit runSeparatorChanged();
}

void LineInput::setCursorPosition(int position)
{
    moveCursor(position, false);
}

QString LineInput::selectedText() const
{
    return _text.mid(selectionStart(), selectionEnd() - selectionStart());
}

bool LineInput::canPaste() const
{
    // Only whether there is text: reading a long one on every clipboard change would be slow.
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasText();
}

QString LineInput::shortcutText(EditAction action)
{
    static const QHash<EditAction, QKeySequence::StandardKey> keys {
        { EditAction::Undo, QKeySequence::Undo },
        { EditAction::Redo, QKeySequence::Redo },
        { EditAction::Cut, QKeySequence::Cut },
        { EditAction::Copy, QKeySequence::Copy },
        { EditAction::Paste, QKeySequence::Paste },
        { EditAction::SelectAll, QKeySequence::SelectAll },
    };
    return QKeySequence(keys.value(action)).toString(QKeySequence::NativeText);
}

void LineInput::select(int start, int end)
{
    place(start, end);
}

void LineInput::selectAll()
{
    select(0, int(_text.size()));
}

void LineInput::undo()
{
    if (!canUndo())
        return;
    const Edit &undone = _history[--_applied];
    apply(undone.position, int(undone.inserted.size()), undone.removed);
    place(undone.anchorBefore, undone.cursorBefore);
    _historySeparated = true;
    emit historyChanged();
}

void LineInput::redo()
{
    if (!canRedo())
        return;
    const Edit &redone = _history[_applied++];
    apply(redone.position, int(redone.removed.size()), redone.inserted);
    _historySeparated = true;
    emit historyChanged();
}

void LineInput::cut()
{
    if (!hasSelection())
        return;
    copy();
    edit(QString(), EditKind::Other);
}

void LineInput::copy() const
{
    if (hasSelection())
        QGuiApplication::clipboard()->setText(selectedText());
}

// As QLineEdit, the exact text: line breaks and other controls are drawn as marks.
void LineInput::paste()
{
    edit(QGuiApplication::clipboard()->text(), EditKind::Other);
}

void LineInput::removeSelection()
{
    edit(QString(), EditKind::Other);
}

void LineInput::replace(int start, int end, const QString &text)
{
    start = std::clamp(start, 0, int(_text.size()));
    edit(start, std::clamp(end, start, int(_text.size())), text, EditKind::Other);
}

std::unique_ptr<StretchLayout> LineInput::layoutOf(int start, int end) const
{
    // Never split a character in two.
    if (end < _text.size() && _text.at(end).isLowSurrogate())
        ++end;
    return std::make_unique<StretchLayout>(_text, start, end, _font, _rightToLeft, _runSeparator,
                                           _preedit);
}

const StretchLayout &LineInput::view() const
{
    if (!_view) {
        const int remaining = int(_text.size()) - _firstVisible;
        for (int length = windowLength;; length *= 2) {
            _view = layoutOf(_firstVisible, _firstVisible + std::min(length, remaining));
            if (length >= remaining || length >= windowCap || _view->width() > width())
                break;
        }
    }
    return *_view;
}

qreal LineInput::room() const
{
    return width() - cursorWidth;
}

// Where the laid-out stretch begins: right-to-left text stands against the right edge.
qreal LineInput::viewOffset() const
{
    return _rightToLeft ? room() - view().width() : 0;
}

qreal LineInput::lineTop() const
{
    return (height() - view().line().height()) / 2;
}

qreal LineInput::cursorX() const
{
    const StretchLayout &stretch = view();
    const int index = stretch.toLayout(_cursor) + (stretch.holdsPreedit() ? _preeditCursor : 0);
    return viewOffset() + stretch.line().cursorToX(index);
}

int LineInput::positionAt(QPointF point) const
{
    return view().positionAt(point.x() - viewOffset());
}

QRectF LineInput::characterRectangle(int position) const
{
    if (position < 0 || position >= _text.size())
        return QRectF();
    const StretchLayout &stretch = view();
    const int next = boundaryFrom(position, +1, false);
    qreal from = 0;
    qreal to = 0;
    if (position >= stretch.start() && position < stretch.end()) {
        from = viewOffset() + stretch.xOf(position);
        to = viewOffset() + stretch.xOf(next);
    } else {
        // Out of view, as GTK: where it would stand, laid out together with the start of the
        // view. Only assistive technology asks this, and seldom.
        const std::unique_ptr<StretchLayout> span
            = layoutOf(std::min(position, stretch.start()), std::max(next, stretch.start()));
        const qreal shift
            = viewOffset() + stretch.xOf(stretch.start()) - span->xOf(stretch.start());
        from = shift + span->xOf(position);
        to = shift + span->xOf(next);
    }
    return QRectF(std::min(from, to), lineTop(), std::abs(to - from), stretch.line().height());
}

// QLineEdit's steps: grapheme clusters, and words as QTextLayout skips them. A stretch around
// the position is enough, unless the step reaches its cut edge: then a wider one tells whether
// the word or cluster really ends there.
int LineInput::boundaryFrom(int position, int direction, bool byWord) const
{
    const int length = int(_text.size());
    const QTextLayout::CursorMode mode
        = byWord ? QTextLayout::SkipWords : QTextLayout::SkipCharacters;
    for (int reach = boundaryReach;; reach *= 2) {
        const int start = wholeCharacterAt(std::max(0, position - reach));
        const int end = wholeCharacterAt(std::min(length, position + reach));
        QTextLayout stretch(_text.mid(start, end - start), _font);
        const int offset = position - start;
        const int found = start
            + (direction > 0 ? stretch.nextCursorPosition(offset, mode)
                             : stretch.previousCursorPosition(offset, mode));
        const bool cut = direction > 0 ? found == end && end < length : found == start && start > 0;
        if (!cut)
            return found;
    }
}

// The position itself, or the start of the surrogate pair it would split.
int LineInput::wholeCharacterAt(int position) const
{
    if (position > 0 && position < _text.size() && _text.at(position).isLowSurrogate()
        && _text.at(position - 1).isHighSurrogate())
        return position - 1;
    return position;
}

// The first character to show so that the text up to `end` just fits, ending at the far edge.
int LineInput::firstVisibleWithEndAt(int end) const
{
    for (int length = windowLength;; length *= 2) {
        int start = std::max(0, end - length);
        if (start > 0 && _text.at(start).isLowSurrogate())
            --start;
        const std::unique_ptr<StretchLayout> stretch = layoutOf(start, end);
        if (stretch->width() <= room()) {
            if (start == 0 || length >= windowCap)
                return start;
            continue;
        }
        const qreal endX = stretch->xOf(end);
        const qreal limit = _rightToLeft ? endX + room() : endX - room();
        int first = stretch->positionAt(limit);
        while (first < end && std::abs(stretch->xOf(first) - endX) > room())
            first = boundaryFrom(first, +1, false);
        return first;
    }
}

void LineInput::scrollToCursor()
{
    if (room() <= 0)
        return;
    const int before = _firstVisible;
    if (_cursor < _firstVisible) {
        _firstVisible = _cursor;
    } else {
        const StretchLayout &stretch = view();
        if (_cursor > stretch.end() || !inView(cursorX())) {
            _firstVisible = firstVisibleWithEndAt(_cursor);
        } else if (_firstVisible > 0 && stretch.end() == _text.size() && stretch.width() < room()) {
            // Text removed at the end: show more of what stands before it.
            _firstVisible = std::min(_firstVisible, firstVisibleWithEndAt(int(_text.size())));
        }
    }
    if (_firstVisible != before)
        viewChanged();
}

void LineInput::viewChanged()
{
    _view.reset();
    update();
}

void LineInput::restartBlinking()
{
    _cursorShown = true;
    const int flashTime = QGuiApplication::styleHints()->cursorFlashTime();
    if (hasActiveFocus() && flashTime > 0)
        _blinkTimer.start(flashTime / 2);
    else
        _blinkTimer.stop();
    update();
}

void LineInput::edit(const QString &insertion, EditKind kind)
{
    // Typing over a selection starts a run of typing that one undo takes back whole.
    EditKind recorded = kind;
    if (hasSelection() && kind != EditKind::Typing)
        recorded = insertion.isEmpty() ? EditKind::RemovingSelection : EditKind::Other;
    edit(selectionStart(), selectionEnd(), insertion, recorded);
}

void LineInput::edit(int from, int to, const QString &insertion, EditKind kind)
{
    if (from == to && insertion.isEmpty())
        return;
    record(from, _text.mid(from, to - from), insertion, kind);
    apply(from, to - from, insertion);
}

// Typing and removing one character after another merge into one entry, as in QLineEdit.
void LineInput::record(int from, const QString &removed, const QString &inserted, EditKind kind)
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
    emit historyChanged();
}

void LineInput::apply(int from, int length, const QString &insertion)
{
    // The change's event carries the new caret as well.
    const QString removed = QAccessible::isActive() ? _text.mid(from, length) : QString();
    const int cursorBefore = _cursor;
    const bool hadSelection = hasSelection();
    _text.replace(from, length, insertion);
    updateDirection(from, length, int(insertion.size()));
    _cursor = _anchor = from + int(insertion.size());
    _firstVisible = std::min(_firstVisible, from);
    viewChanged();
    scrollToCursor();
    restartBlinking();
    QGuiApplication::inputMethod()->update(Qt::ImQueryInput);
    // In QLineEdit's order: the change, the selection it took away, the caret.
    if (insertion.isEmpty())
        announce<QAccessibleTextRemoveEvent>(this, from, removed);
    else if (length == 0)
        announce<QAccessibleTextInsertEvent>(this, from, insertion);
    else
        announce<QAccessibleTextUpdateEvent>(this, from, removed, insertion);
    if (hadSelection)
        announce<QAccessibleTextSelectionEvent>(this, _cursor, _cursor);
    emit textChanged();
    emit textEdited();
    emit selectionChanged();
    caretMoved(cursorBefore);
}

// As QLineEdit's automatic direction: the first letter with a direction decides. An edit after
// that letter cannot change it, so a long text is not read again on every key.
void LineInput::updateDirection(int from, int removed, int inserted)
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
        directionFrom(firstStrongIn(_text, from, int(_text.size())));
}

void LineInput::directionFrom(int firstStrong)
{
    _firstStrong = firstStrong;
    const QChar::Direction direction
        = firstStrong < 0 ? QChar::DirL : QChar::direction(codePointAt(_text, firstStrong));
    _rightToLeft = direction == QChar::DirR || direction == QChar::DirAL;
}

void LineInput::removeFrom(int position, EditKind kind)
{
    if (hasSelection())
        edit(QString(), kind);
    else
        edit(std::min(position, _cursor), std::max(position, _cursor), QString(), kind);
}

// As QLineEdit does it: select up to the word boundary, then remove the selection, so that
// undo brings the word back selected.
void LineInput::removeWord(int direction)
{
    if (!hasSelection()) {
        _anchor = _cursor;
        _cursor = boundaryFrom(_cursor, direction, true);
    }
    edit(QString(), EditKind::Other);
}

// As QLineEdit: select up to the end, copy and remove.
void LineInput::cutToTheEnd()
{
    if (!hasSelection())
        place(_cursor, int(_text.size()));
    copy();
    edit(QString(), EditKind::Other);
}

// Backspace, as in QLineEdit, takes one code point: an accent goes without its letter.
int LineInput::previousCodePoint() const
{
    return _cursor > 0 ? wholeCharacterAt(_cursor - 1) : 0;
}

void LineInput::moveCursor(int position, bool keepAnchor)
{
    place(keepAnchor ? _anchor : position, position);
}

void LineInput::place(int anchor, int cursor)
{
    const bool hadSelection = hasSelection();
    const int cursorBefore = _cursor;
    _anchor = std::clamp(anchor, 0, int(_text.size()));
    _cursor = std::clamp(cursor, 0, int(_text.size()));
    _historySeparated = true;
    scrollToCursor();
    restartBlinking();
    QGuiApplication::inputMethod()->update(Qt::ImQueryInput);
    if (hasSelection() || hadSelection)
        announce<QAccessibleTextSelectionEvent>(this, selectionStart(), selectionEnd());
    emit selectionChanged();
    caretMoved(cursorBefore);
}

// Left and Right follow the text's direction, as in QLineEdit: in right-to-left text Left goes
// on to the next character. Ending a selection does not: Left goes to its start.
void LineInput::moveLogically(int steps, bool byWord, bool keepAnchor)
{
    if (hasSelection() && !keepAnchor && !byWord)
        moveCursor(steps > 0 ? selectionEnd() : selectionStart(), false);
    else
        moveCursor(boundaryFrom(_cursor, _rightToLeft ? -steps : steps, byWord), keepAnchor);
}

// Where the platform has a primary selection, selecting text offers it there.
void LineInput::offerSelection() const
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (hasSelection() && clipboard->supportsSelection())
        clipboard->setText(selectedText(), QClipboard::Selection);
}

void LineInput::selectWordAt(int position)
{
    const int next = std::min(position + 1, int(_text.size()));
    _wordStart = boundaryFrom(next, -1, true);
    _wordEnd = boundaryFrom(_wordStart, +1, true);
    while (_wordEnd > position && _wordEnd > _wordStart && _text.at(_wordEnd - 1).isSpace())
        --_wordEnd;
    select(_wordStart, _wordEnd);
}

void LineInput::paint(QPainter *painter)
{
    const StretchLayout &stretch = view();
    QList<QTextLayout::FormatRange> selections;
    if (hasSelection()) {
        const int from = stretch.toLayout(selectionStart());
        QTextLayout::FormatRange range;
        range.start = from;
        range.length = stretch.toLayout(selectionEnd()) - from;
        range.format.setBackground(_selectionColor);
        range.format.setForeground(_selectedTextColor);
        selections.append(range);
    }
    painter->setPen(_color);
    stretch.layout().draw(painter, QPointF(viewOffset(), lineTop()), selections);
    if (hasActiveFocus() && _cursorShown) {
        painter->fillRect(QRectF(cursorX(), lineTop(), cursorWidth, stretch.line().height()),
                          _cursorColor);
    }
    // The drop caret, as QLineEdit shows it where dragged text would go.
    if (_dropPosition >= stretch.start() && _dropPosition <= stretch.end()) {
        const qreal x = viewOffset() + stretch.xOf(_dropPosition);
        painter->fillRect(QRectF(x, lineTop(), cursorWidth, stretch.line().height()), _cursorColor);
    }
}

QVariant LineInput::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // The input method sees a stretch of text around the cursor, never the whole text, and
    // never half a character.
    const int surroundingStart = wholeCharacterAt(std::max(0, _cursor - boundaryReach));
    const int surroundingEnd
        = wholeCharacterAt(std::min(int(_text.size()), _cursor + boundaryReach));
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImFont:
        return _font;
    case Qt::ImCursorRectangle:
        return QRectF(cursorX(), lineTop(), cursorWidth, view().line().height());
    case Qt::ImSurroundingText:
        return _text.mid(surroundingStart, surroundingEnd - surroundingStart);
    case Qt::ImCursorPosition:
        return _cursor - surroundingStart;
    case Qt::ImAnchorPosition:
        return std::clamp(_anchor - surroundingStart, 0, surroundingEnd - surroundingStart);
    case Qt::ImCurrentSelection:
        return selectedText();
    default:
        return QQuickPaintedItem::inputMethodQuery(query);
    }
}

void LineInput::keyPressEvent(QKeyEvent *event)
{
    const auto standard = [event](QKeySequence::StandardKey key) { return event->matches(key); };

    if (standard(QKeySequence::Undo)) {
        undo();
    } else if (standard(QKeySequence::Redo)) {
        redo();
    } else if (standard(QKeySequence::SelectAll)) {
        selectAll();
    } else if (standard(QKeySequence::Copy)) {
        copy();
    } else if (standard(QKeySequence::Cut)) {
        cut();
    } else if (standard(QKeySequence::Paste)) {
        paste();
    } else if (standard(QKeySequence::MoveToNextChar) || standard(QKeySequence::SelectNextChar)) {
        moveLogically(+1, false, standard(QKeySequence::SelectNextChar));
    } else if (standard(QKeySequence::MoveToPreviousChar)
               || standard(QKeySequence::SelectPreviousChar)) {
        moveLogically(-1, false, standard(QKeySequence::SelectPreviousChar));
    } else if (standard(QKeySequence::MoveToNextWord) || standard(QKeySequence::SelectNextWord)) {
        moveLogically(+1, true, standard(QKeySequence::SelectNextWord));
    } else if (standard(QKeySequence::MoveToPreviousWord)
               || standard(QKeySequence::SelectPreviousWord)) {
        moveLogically(-1, true, standard(QKeySequence::SelectPreviousWord));
    } else if (standard(QKeySequence::MoveToStartOfLine)
               || standard(QKeySequence::MoveToStartOfBlock)
               || documentKey(event, QKeySequence::MoveToStartOfDocument)) {
        moveCursor(0, false);
    } else if (standard(QKeySequence::SelectStartOfLine)
               || standard(QKeySequence::SelectStartOfBlock)
               || documentKey(event, QKeySequence::SelectStartOfDocument)) {
        moveCursor(0, true);
    } else if (standard(QKeySequence::MoveToEndOfLine) || standard(QKeySequence::MoveToEndOfBlock)
               || documentKey(event, QKeySequence::MoveToEndOfDocument)) {
        moveCursor(int(_text.size()), false);
    } else if (standard(QKeySequence::SelectEndOfLine) || standard(QKeySequence::SelectEndOfBlock)
               || documentKey(event, QKeySequence::SelectEndOfDocument)) {
        moveCursor(int(_text.size()), true);
    } else if (standard(QKeySequence::DeleteStartOfWord)) {
        removeWord(-1);
    } else if (standard(QKeySequence::DeleteEndOfWord)) {
        removeWord(+1);
    } else if (standard(QKeySequence::DeleteEndOfLine)) {
        cutToTheEnd();
    } else if (standard(QKeySequence::DeleteCompleteLine)) {
        // As QLineEdit (Ctrl+U on X11): select all, copy and remove.
        selectAll();
        copy();
        edit(QString(), EditKind::Other);
#ifdef Q_OS_MACOS
    } else if (event->key() == Qt::Key_Backspace && event->modifiers() == Qt::ControlModifier) {
        // Cmd+Backspace: to the start of the line.
        removeFrom(0, EditKind::Other);
#endif
    } else if (event->key() == Qt::Key_Backspace && !(event->modifiers() & Qt::ControlModifier)) {
        removeFrom(previousCodePoint(), EditKind::Removing);
    } else if (standard(QKeySequence::Delete)) {
        removeFrom(boundaryFrom(_cursor, +1, false), EditKind::Removing);
    } else if (event->key() == Qt::Key_Menu) {
        emit contextMenuRequested(QPointF(cursorX(), height() / 2));
    } else if (typesText(event)) {
        edit(event->text(), EditKind::Typing);
    } else {
        // Tab, Return and the like belong to the window.
        event->ignore();
        return;
    }
    if (event->modifiers() & Qt::ShiftModifier || standard(QKeySequence::SelectAll))
        offerSelection();
    event->accept();
}

void LineInput::inputMethodEvent(QInputMethodEvent *event)
{
    // Composing over a selection replaces it, as in QLineEdit.
    if (hasSelection() && event->commitString().isEmpty() && event->replacementLength() == 0
        && !event->preeditString().isEmpty())
        edit(QString(), EditKind::Other);
    if (event->replacementLength() > 0) {
        const int from = std::clamp(_cursor + event->replacementStart(), 0, int(_text.size()));
        edit(from, std::min(from + event->replacementLength(), int(_text.size())),
             event->commitString(), EditKind::Other);
    } else if (!event->commitString().isEmpty()) {
        edit(event->commitString(), EditKind::Typing);
    }

    _preedit = StretchLayout::Preedit();
    _preeditCursor = 0;
    if (!event->preeditString().isEmpty()) {
        _preedit.position = _cursor;
        _preedit.text = event->preeditString();
        _preeditCursor = int(_preedit.text.size());
        // The whole pre-edit is underlined; the input method's own formats come on top.
        QTextCharFormat underlined;
        underlined.setFontUnderline(true);
        _preedit.formats.append({ 0, int(_preedit.text.size()), underlined });
        for (const QInputMethodEvent::Attribute &attribute : event->attributes()) {
            if (attribute.type == QInputMethodEvent::Cursor) {
                _preeditCursor = attribute.start;
            } else if (attribute.type == QInputMethodEvent::TextFormat) {
                QTextCharFormat format = attribute.value.value<QTextFormat>().toCharFormat();
                if (format.isValid())
                    _preedit.formats.append({ attribute.start, attribute.length, format });
            }
        }
    }
    viewChanged();
    scrollToCursor();
    QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle);
    event->accept();
}

void LineInput::mousePressEvent(QMouseEvent *event)
{
    forceActiveFocus(Qt::MouseFocusReason);
    // A click ends composing, as in Qt's own fields.
    if (!_preedit.text.isEmpty())
        QGuiApplication::inputMethod()->commit();
    const int position = positionAt(event->position());
    switch (event->button()) {
    case Qt::RightButton:
        emit contextMenuRequested(event->position());
        break;
    case Qt::MiddleButton:
        if (QGuiApplication::clipboard()->supportsSelection())
            moveCursor(position, false);
        break;
    default: {
        const QPointF moved = event->position() - _doubleClickPoint;
        if (_tripleClickTimer.isActive()
            && moved.manhattanLength() < QGuiApplication::styleHints()->startDragDistance()) {
            selectAll();
            offerSelection();
        } else {
            moveCursor(position, event->modifiers() & Qt::ShiftModifier);
        }
        _selectingWords = false;
        break;
    }
    }
    event->accept();
}

void LineInput::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const int position = positionAt(event->position());
    if (!_selectingWords) {
        moveCursor(position, true);
    } else if (position < _wordStart) {
        place(_wordEnd, boundaryFrom(std::min(position + 1, int(_text.size())), -1, true));
    } else {
        place(_wordStart, std::max(_wordEnd, boundaryFrom(std::max(position - 1, 0), +1, true)));
    }
    event->accept();
}

void LineInput::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        offerSelection();
    } else if (event->button() == Qt::MiddleButton) {
        QClipboard *clipboard = QGuiApplication::clipboard();
        if (clipboard->supportsSelection())
            edit(clipboard->text(QClipboard::Selection), EditKind::Other);
    }
    event->accept();
}

void LineInput::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    selectWordAt(positionAt(event->position()));
    offerSelection();
    _selectingWords = true;
    _doubleClickPoint = event->position();
    _tripleClickTimer.start(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    event->accept();
}

// As QLineEdit, dragged text is taken; files are left to the window, which decides on them
// whole.
void LineInput::dragEnterEvent(QDragEnterEvent *event)
{
    const QMimeData *data = event->mimeData();
    if (!data->hasText() || data->hasUrls()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    dragMoveEvent(event);
}

void LineInput::dragMoveEvent(QDragMoveEvent *event)
{
    _dropPosition = positionAt(event->position());
    update();
    event->acceptProposedAction();
}

void LineInput::dragLeaveEvent(QDragLeaveEvent *)
{
    _dropPosition = -1;
    update();
}

void LineInput::dropEvent(QDropEvent *event)
{
    const int position = positionAt(event->position());
    _dropPosition = -1;
    forceActiveFocus(Qt::MouseFocusReason);
    edit(position, position, event->mimeData()->text(), EditKind::Other);
    event->acceptProposedAction();
}

// Qt Quick announces focus only for items with a QML Accessible attached; the field always does.
void LineInput::focusInEvent(QFocusEvent *event)
{
    // As QLineEdit: reached by the keyboard, the whole text is selected.
    const Qt::FocusReason reason = event->reason();
    if ((reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason
         || reason == Qt::ShortcutFocusReason)
        && !hasSelection())
        selectAll();
    restartBlinking();
    // A window that becomes active (its dialog has just closed) tells so only after this, and a
    // focus told before it goes unheard; the reason does not always say so, hence always later.
    QTimer::singleShot(0, this, [this] {
        if (!hasActiveFocus())
            return;
        announce<QAccessibleEvent>(this, QAccessible::Focus);
    });
}

void LineInput::focusOutEvent(QFocusEvent *event)
{
    QQuickPaintedItem::focusOutEvent(event);
    // As QLineEdit: the selection goes with the focus, unless to a menu or another window.
    const Qt::FocusReason reason = event->reason();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && hasSelection())
        place(_cursor, _cursor);
    restartBlinking();
}

void LineInput::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.width() != oldGeometry.width()) {
        viewChanged();
        scrollToCursor();
    }
}
