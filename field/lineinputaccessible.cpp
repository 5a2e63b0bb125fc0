#include "lineinputaccessible.h"

#include "lineinput.h"

#include <QCoreApplication>
#include <QQuickWindow>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

QAccessibleInterface *lineInputFactory(const QString &, QObject *object)
{
    if (auto *input = qobject_cast<LineInput *>(object))
        return new LineInputAccessible(input);
    return nullptr;
}

// Factories are asked newest first: Qt Quick's own, for any item, goes in when its library
// loads, before the application exists.
void installFactory()
{
    QAccessible::installFactory(lineInputFactory);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installFactory)

LineInputAccessible::LineInputAccessible(LineInput *input)
    : QuickItemAccessible(input)
{ }

LineInput *LineInputAccessible::input() const
{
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
    return attachedText(t);
}

QAccessible::State LineInputAccessible::state() const
{
    QAccessible::State state;
    state.focusable = input()->activeFocusOnTab();
    state.focused = input()->hasActiveFocus();
    state.editable = true;
    state.selectableText = true;
    state.invisible = !input()->isVisible();
    return state;
}

void *LineInputAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    if (type == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface *>(this);
    return QAccessibleObject::interface_cast(type);
}

void LineInputAccessible::selection(int selectionIndex, int *startOffset, int *endOffset) const
{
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
    const int shift = _searched ? _searched->start : 0;
    return model().text().mid(shift + startOffset, endOffset - startOffset);
}

int LineInputAccessible::characterCount() const
{
    return _searched ? _searched->end - _searched->start : model().length();
}

QRect LineInputAccessible::characterRect(int offset) const
{
    const QRectF box = input()->lineView().characterRectangle(offset);
    const QQuickWindow *window = input()->window();
    if (box.isNull() || !window)
        return QRect();
    const QPointF inScene = input()->mapToScene(box.topLeft());
    return QRect(window->mapToGlobal(inScene.toPoint()), box.size().toSize());
}

int LineInputAccessible::offsetAtPoint(const QPoint &point) const
{
    const QQuickWindow *window = input()->window();
    if (!window)
        return -1;
    const QPointF inItem = input()->mapFromScene(window->mapFromGlobal(point));
    return input()->lineView().positionAt(inItem);
}

void LineInputAccessible::scrollToSubstring(int startIndex, int)
{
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
    return nearOffset(offset, -1, boundaryType, startOffset, endOffset,
                      [this, boundaryType](int at, int *start, int *end) {
                          return itemNear(at, -1, boundaryType, start, end);
                      });
}

QString LineInputAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                             int *startOffset, int *endOffset) const
{
    return nearOffset(offset, +1, boundaryType, startOffset, endOffset,
                      [this, boundaryType](int at, int *start, int *end) {
                          return itemNear(at, +1, boundaryType, start, end);
                      });
}

QString LineInputAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                          int *startOffset, int *endOffset) const
{
    return nearOffset(offset, 0, boundaryType, startOffset, endOffset,
                      [this, boundaryType](int at, int *start, int *end) {
                          return itemNear(at, 0, boundaryType, start, end);
                      });
}

// The character, word or sentence before, at or after an offset, as Qt 6.4's own search finds
// it, except where that search never ends: at an offset with no item edge before it (the end of
// the text, or spaces at its start). There the answers are GTK's: at the end the item the last
// character belongs to, before the first item the empty stretch at the start. Lines and the whole
// text are Qt's.
QString LineInputAccessible::itemNear(int offset, int direction,
                                      QAccessible::TextBoundaryType boundaryType, int *startOffset,
                                      int *endOffset) const
{
    QTextBoundaryFinder::BoundaryType type = QTextBoundaryFinder::Grapheme;
    switch (boundaryType) {
    case QAccessible::CharBoundary:
        break;
    case QAccessible::WordBoundary:
        type = QTextBoundaryFinder::Word;
        break;
    case QAccessible::SentenceBoundary:
        type = QTextBoundaryFinder::Sentence;
        break;
    default:
        return direction < 0 ? QAccessibleTextInterface::textBeforeOffset(offset, boundaryType,
                                                                          startOffset, endOffset)
            : direction > 0
            ? QAccessibleTextInterface::textAfterOffset(offset, boundaryType, startOffset,
                                                        endOffset)
            : QAccessibleTextInterface::textAtOffset(offset, boundaryType, startOffset, endOffset);
    }

    const QString whole = text(0, characterCount());
    const int length = int(whole.size());
    if (offset == -1)
        offset = length;
    *startOffset = *endOffset = -1;
    const bool outside = direction < 0 ? offset <= 0 || offset > length
        : direction > 0                ? offset < 0 || offset >= length
                                       : offset < 0 || offset > length;
    if (whole.isEmpty() || outside)
        return QString();
    if (direction == 0 && offset == length) {
        if (type == QTextBoundaryFinder::Grapheme)
            return QString();
        QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, whole);
        characters.setPosition(length);
        offset = int(characters.toPreviousBoundary());
    }

    QTextBoundaryFinder finder(type, whole);
    const auto atEdge = [&finder] {
        return finder.boundaryReasons()
            & (QTextBoundaryFinder::StartOfItem | QTextBoundaryFinder::EndOfItem);
    };
    const auto edgeBefore = [&finder, &atEdge](int from) {
        finder.setPosition(from);
        int at = from;
        while (at > 0 && !atEdge())
            at = int(finder.toPreviousBoundary());
        return at;
    };
    const auto edgeAfter = [&finder, &atEdge, length](int from) {
        finder.setPosition(from);
        int at = int(finder.toNextBoundary());
        while (at > 0 && at < length && !atEdge())
            at = int(finder.toNextBoundary());
        return at;
    };

    if (direction < 0) {
        *endOffset = edgeBefore(offset);
        *startOffset = *endOffset > 0 ? edgeBefore(*endOffset - 1) : 0;
    } else if (direction > 0) {
        const int start = edgeAfter(offset);
        const int end = start >= 0 && start < length ? edgeAfter(start) : -1;
        if (end > start) {
            *startOffset = start;
            *endOffset = end;
        }
    } else {
        *startOffset = edgeBefore(offset);
        *endOffset = edgeAfter(*startOffset);
    }
    if (*startOffset < 0)
        return QString();
    return whole.mid(*startOffset, *endOffset - *startOffset);
}

// Qt's own search for characters and words, over a stretch around the offset instead of the
// whole text; widened while what it finds reaches a cut edge of the stretch, or while it finds
// nothing on the side it looks to (`direction`) and the stretch is cut there.
template<typename Find>
QString LineInputAccessible::nearOffset(int offset, int direction,
                                        QAccessible::TextBoundaryType boundaryType,
                                        int *startOffset, int *endOffset, Find find) const
{
    const int length = model().length();
    if (offset == -1)
        offset = length;
    const bool local
        = boundaryType == QAccessible::CharBoundary || boundaryType == QAccessible::WordBoundary;
    if (!local || offset < 0 || offset > length)
        return find(offset, startOffset, endOffset);
    return model().searchAround(offset, [&](EditModel::Stretch stretch) -> std::optional<QString> {
        _searched = stretch;
        QString found = find(offset - stretch.start, startOffset, endOffset);
        _searched.reset();
        if (found.isEmpty()) {
            const bool cut
                = (direction < 0 && stretch.start > 0) || (direction > 0 && stretch.end < length);
            if (cut)
                return std::nullopt;
            return found;
        }
        *startOffset += stretch.start;
        *endOffset += stretch.start;
        const bool cut = (*startOffset == stretch.start && stretch.start > 0)
            || (*endOffset == stretch.end && stretch.end < length);
        if (cut)
            return std::nullopt;
        return found;
    });
}
