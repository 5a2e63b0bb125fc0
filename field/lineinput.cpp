#include "lineinput.h"

#include <QClipboard>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>

namespace {

constexpr qreal cursorWidth = 2;
// Characters laid out at a time; doubled until they fill the width.
constexpr int windowLength = 128;
// Characters around the cursor that word and character moves look at.
constexpr int boundaryReach = 64;

} // namespace

LineInput::LineInput(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setFlag(ItemAcceptsInputMethod);
    setActiveFocusOnTab(true);
    setAcceptedMouseButtons(Qt::LeftButton);
    setImplicitHeight(QFontMetricsF(_font).height());
    // The colour properties are plain members; a new colour still has to be drawn.
    connect(this, &LineInput::colorsChanged, this, &QQuickItem::update);
}

LineInput::~LineInput() = default;

void LineInput::setText(const QString &text)
{
    if (text == _text)
        return;
    _text = text;
    _cursor = _anchor = int(_text.size());
    _firstVisible = 0;
    viewChanged();
    scrollToCursor();
    emit textChanged();
    emit cursorPositionChanged();
    emit selectionChanged();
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

QString LineInput::selectedText() const
{
    const int from = std::min(_anchor, _cursor);
    return _text.mid(from, std::max(_anchor, _cursor) - from);
}

void LineInput::selectAll()
{
    _anchor = 0;
    moveCursor(int(_text.size()), true);
}

std::unique_ptr<QTextLayout> LineInput::layoutOf(int start, int length) const
{
    auto layout = std::make_unique<QTextLayout>(_text.mid(start, length), _font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    layout->beginLayout();
    layout->createLine().setLineWidth(1e6);
    layout->endLayout();
    return layout;
}

const QTextLayout &LineInput::visibleLayout() const
{
    if (!_visibleLayout) {
        const int remaining = int(_text.size()) - _firstVisible;
        int length = windowLength;
        for (;;) {
            _visibleLayout = layoutOf(_firstVisible, length);
            if (length >= remaining || _visibleLayout->lineAt(0).naturalTextWidth() > width())
                break;
            length *= 2;
        }
    }
    return *_visibleLayout;
}

qreal LineInput::lineTop() const
{
    return (height() - visibleLayout().lineAt(0).height()) / 2;
}

qreal LineInput::cursorX() const
{
    const QTextLayout &view = visibleLayout();
    const int offset = std::clamp(_cursor - _firstVisible, 0, int(view.text().size()));
    return view.lineAt(0).cursorToX(offset);
}

int LineInput::positionAt(qreal x) const
{
    const int offset = visibleLayout().lineAt(0).xToCursor(x);
    return std::clamp(_firstVisible + offset, 0, int(_text.size()));
}

int LineInput::boundaryFrom(int position, int direction, bool byWord) const
{
    const int start = std::max(0, position - boundaryReach);
    const int end = std::min(int(_text.size()), position + boundaryReach);
    QTextBoundaryFinder finder(byWord ? QTextBoundaryFinder::Word : QTextBoundaryFinder::Grapheme,
                               _text.constData() + start, end - start);
    finder.setPosition(position - start);
    const qsizetype boundary
        = direction > 0 ? finder.toNextBoundary() : finder.toPreviousBoundary();
    if (boundary < 0)
        return direction > 0 ? end : start;
    return start + int(boundary);
}

// The first character to show so that the text up to `end` just fits, ending at the right edge.
int LineInput::firstVisibleWithEndAt(int end) const
{
    const qreal room = width() - cursorWidth;
    for (int length = windowLength;; length *= 2) {
        int start = std::max(0, end - length);
        if (start > 0 && _text.at(start).isLowSurrogate())
            --start;
        const std::unique_ptr<QTextLayout> layout = layoutOf(start, end - start);
        const QTextLine line = layout->lineAt(0);
        const qreal endX = line.cursorToX(end - start);
        if (endX <= room) {
            if (start == 0)
                return 0;
            continue;
        }
        int first = line.xToCursor(endX - room);
        while (line.cursorToX(first) < endX - room)
            first = layout->nextCursorPosition(first);
        return start + first;
    }
}

void LineInput::scrollToCursor()
{
    if (width() <= cursorWidth)
        return;
    const int before = _firstVisible;
    if (_cursor < _firstVisible) {
        _firstVisible = _cursor;
    } else {
        const QTextLayout &view = visibleLayout();
        const int offset = _cursor - _firstVisible;
        if (offset > view.text().size()
            || view.lineAt(0).cursorToX(offset) > width() - cursorWidth) {
            _firstVisible = firstVisibleWithEndAt(_cursor);
        } else if (_firstVisible > 0 && _firstVisible + view.text().size() == _text.size()
                   && view.lineAt(0).naturalTextWidth() < width() - cursorWidth) {
            // Text removed at the end: show more of what stands before it.
            _firstVisible = std::min(_firstVisible, firstVisibleWithEndAt(int(_text.size())));
        }
    }
    if (_firstVisible != before)
        viewChanged();
}

void LineInput::viewChanged()
{
    _visibleLayout.reset();
    update();
}

void LineInput::edit(const QString &insertion)
{
    const int from = std::min(_anchor, _cursor);
    const int to = std::max(_anchor, _cursor);
    if (from == to && insertion.isEmpty())
        return;
    _text.replace(from, to - from, insertion);
    _cursor = _anchor = from + int(insertion.size());
    _firstVisible = std::min(_firstVisible, from);
    viewChanged();
    scrollToCursor();
    QGuiApplication::inputMethod()->update(Qt::ImQueryInput);
    emit textChanged();
    emit textEdited();
    emit cursorPositionChanged();
    emit selectionChanged();
}

void LineInput::removeFrom(int position)
{
    if (!hasSelection())
        _anchor = position;
    edit(QString());
}

void LineInput::moveCursor(int position, bool keepAnchor)
{
    _cursor = std::clamp(position, 0, int(_text.size()));
    if (!keepAnchor)
        _anchor = _cursor;
    scrollToCursor();
    update();
    QGuiApplication::inputMethod()->update(Qt::ImQueryInput);
    emit cursorPositionChanged();
    emit selectionChanged();
}

void LineInput::paint(QPainter *painter)
{
    const QTextLayout &view = visibleLayout();
    QList<QTextLayout::FormatRange> selections;
    if (hasSelection()) {
        const int length = int(view.text().size());
        const int from = std::clamp(std::min(_anchor, _cursor) - _firstVisible, 0, length);
        const int to = std::clamp(std::max(_anchor, _cursor) - _firstVisible, 0, length);
        QTextLayout::FormatRange range;
        range.start = from;
        range.length = to - from;
        range.format.setBackground(_selectionColor);
        range.format.setForeground(_selectedTextColor);
        selections.append(range);
    }
    painter->setPen(_color);
    view.draw(painter, QPointF(0, lineTop()), selections);
    if (hasActiveFocus()) {
        painter->fillRect(QRectF(cursorX(), lineTop(), cursorWidth, view.lineAt(0).height()),
                          _cursorColor);
    }
}

QVariant LineInput::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // The input method sees a stretch of text around the cursor, never the whole text.
    const int surroundingStart = std::max(0, _cursor - boundaryReach);
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImFont:
        return _font;
    case Qt::ImCursorRectangle:
        return QRectF(cursorX(), lineTop(), cursorWidth, visibleLayout().lineAt(0).height());
    case Qt::ImSurroundingText:
        return _text.mid(surroundingStart, 2 * boundaryReach);
    case Qt::ImCursorPosition:
        return _cursor - surroundingStart;
    case Qt::ImAnchorPosition:
        return std::clamp(_anchor - surroundingStart, 0, 2 * boundaryReach);
    case Qt::ImCurrentSelection:
        return selectedText();
    default:
        return QQuickPaintedItem::inputMethodQuery(query);
    }
}

void LineInput::keyPressEvent(QKeyEvent *event)
{
    const auto standard = [event](QKeySequence::StandardKey key) { return event->matches(key); };

    if (standard(QKeySequence::SelectAll)) {
        selectAll();
    } else if (standard(QKeySequence::Copy)) {
        if (hasSelection())
            QGuiApplication::clipboard()->setText(selectedText());
    } else if (standard(QKeySequence::Cut)) {
        if (hasSelection()) {
            QGuiApplication::clipboard()->setText(selectedText());
            edit(QString());
        }
    } else if (standard(QKeySequence::Paste)) {
        QString pasted = QGuiApplication::clipboard()->text();
        pasted.replace(QLatin1Char('\n'), QLatin1Char(' ')).remove(QLatin1Char('\r'));
        edit(pasted);
    } else if (standard(QKeySequence::MoveToNextChar) || standard(QKeySequence::SelectNextChar)) {
        const bool select = standard(QKeySequence::SelectNextChar);
        moveCursor(hasSelection() && !select ? std::max(_anchor, _cursor)
                                             : boundaryFrom(_cursor, +1, false),
                   select);
    } else if (standard(QKeySequence::MoveToPreviousChar)
               || standard(QKeySequence::SelectPreviousChar)) {
        const bool select = standard(QKeySequence::SelectPreviousChar);
        moveCursor(hasSelection() && !select ? std::min(_anchor, _cursor)
                                             : boundaryFrom(_cursor, -1, false),
                   select);
    } else if (standard(QKeySequence::MoveToNextWord) || standard(QKeySequence::SelectNextWord)) {
        moveCursor(boundaryFrom(_cursor, +1, true), standard(QKeySequence::SelectNextWord));
    } else if (standard(QKeySequence::MoveToPreviousWord)
               || standard(QKeySequence::SelectPreviousWord)) {
        moveCursor(boundaryFrom(_cursor, -1, true), standard(QKeySequence::SelectPreviousWord));
    } else if (standard(QKeySequence::MoveToStartOfLine)
               || standard(QKeySequence::MoveToStartOfBlock)
               || standard(QKeySequence::MoveToStartOfDocument)) {
        moveCursor(0, false);
    } else if (standard(QKeySequence::SelectStartOfLine)
               || standard(QKeySequence::SelectStartOfBlock)
               || standard(QKeySequence::SelectStartOfDocument)) {
        moveCursor(0, true);
    } else if (standard(QKeySequence::MoveToEndOfLine) || standard(QKeySequence::MoveToEndOfBlock)
               || standard(QKeySequence::MoveToEndOfDocument)) {
        moveCursor(int(_text.size()), false);
    } else if (standard(QKeySequence::SelectEndOfLine) || standard(QKeySequence::SelectEndOfBlock)
               || standard(QKeySequence::SelectEndOfDocument)) {
        moveCursor(int(_text.size()), true);
    } else if (event->key() == Qt::Key_Backspace) {
        removeFrom(boundaryFrom(_cursor, -1, false));
    } else if (standard(QKeySequence::Delete)) {
        removeFrom(boundaryFrom(_cursor, +1, false));
    } else if (!event->text().isEmpty()
               && std::all_of(event->text().cbegin(), event->text().cend(),
                              [](QChar c) { return c.isPrint(); })) {
        edit(event->text());
    } else {
        // Tab, Return and the like belong to the window.
        event->ignore();
        return;
    }
    event->accept();
}

void LineInput::inputMethodEvent(QInputMethodEvent *event)
{
    if (!event->commitString().isEmpty())
        edit(event->commitString());
    event->accept();
}

void LineInput::mousePressEvent(QMouseEvent *event)
{
    forceActiveFocus(Qt::MouseFocusReason);
    moveCursor(positionAt(event->position().x()), event->modifiers() & Qt::ShiftModifier);
    event->accept();
}

void LineInput::mouseMoveEvent(QMouseEvent *event)
{
    moveCursor(positionAt(event->position().x()), true);
    event->accept();
}

void LineInput::focusInEvent(QFocusEvent *event)
{
    QQuickPaintedItem::focusInEvent(event);
    update();
}

void LineInput::focusOutEvent(QFocusEvent *event)
{
    QQuickPaintedItem::focusOutEvent(event);
    update();
}

void LineInput::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.width() != oldGeometry.width()) {
        viewChanged();
        scrollToCursor();
    }
}
