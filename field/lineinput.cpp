#include "lineinput.h"

#include "quickitemaccessible.h"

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

// Tells assistive technology about a change, while one listens.
template<typename Event, typename... Arguments>
void announce(LineInput *input, Arguments &&...arguments)
{
    if (!QAccessible::isActive())
        return;
    Event event(input, std::forward<Arguments>(arguments)...);
    QAccessible::updateAccessibility(&event);
}

} // namespace

LineInput::LineInput(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setFlag(ItemAcceptsInputMethod);
    setFlag(ItemAcceptsDrops);
    setActiveFocusOnTab(true);
    setAcceptedMouseButtons(Qt::LeftButton | Qt::MiddleButton | Qt::RightButton);
    setImplicitHeight(QFontMetricsF(_view.font()).height());
    connect(&_model, &EditModel::replaced, this, &LineInput::textReplaced);
    connect(&_model, &EditModel::placed, this, &LineInput::placed);
    connect(&_model, &EditModel::textChanged, this, &LineInput::textChanged);
    connect(&_model, &EditModel::textEdited, this, &LineInput::textEdited);
    connect(&_model, &EditModel::selectionChanged, this, &LineInput::selectionChanged);
    connect(&_model, &EditModel::cursorPositionChanged, this, &LineInput::caretMoved);
    connect(&_model, &EditModel::historyChanged, this, &LineInput::historyChanged);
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
    if (text == _model.text())
        return;
    _selectingWords = false;
    _word = { 0, 0 };
    if (_view.composing()) {
        _view.endComposing();
        QGuiApplication::inputMethod()->reset();
    }
    _model.setText(text);
}

// For a new text and an edit alike; in QLineEdit's order: the change, the selection it took
// away, then (in caretMoved()) the caret.
void LineInput::textReplaced(const EditModel::Change &change)
{
    _view.textChanged(change.position);
    _view.scrollToCursor();
    restartBlinking();
    if (!change.newText)
        QGuiApplication::inputMethod()->update(Qt::ImQueryInput);
    if (change.newText)
        announce<QAccessibleTextUpdateEvent>(this, 0, change.removed, change.inserted);
    else if (change.inserted.isEmpty())
        announce<QAccessibleTextRemoveEvent>(this, change.position, change.removed);
    else if (change.removed.isEmpty())
        announce<QAccessibleTextInsertEvent>(this, change.position, change.inserted);
    else
        announce<QAccessibleTextUpdateEvent>(this, change.position, change.removed,
                                             change.inserted);
    if (change.hadSelection)
        announce<QAccessibleTextSelectionEvent>(this, _model.cursor(), _model.cursor());
}

void LineInput::placed(bool hadSelection)
{
    _view.scrollToCursor();
    restartBlinking();
    QGuiApplication::inputMethod()->update(Qt::ImQueryInput);
    if (_model.hasSelection() || hadSelection)
        announce<QAccessibleTextSelectionEvent>(this, selectionStart(), selectionEnd());
}

// As QLineEdit: one caret event for each move, after the change that made it.
void LineInput::caretMoved()
{
    emit cursorPositionChanged();
    // Qt Quick's Accessible attached object announces every cursorPositionChanged() itself.
    if (!QuickItemAccessible::attachedTo(this))
        announce<QAccessibleTextCursorEvent>(this, _model.cursor());
}

void LineInput::setFont(const QFont &font)
{
    if (font == _view.font())
        return;
    _view.setFont(font);
    setImplicitHeight(QFontMetricsF(font).height());
    update();
    _view.scrollToCursor();
    emit fontChanged();
}

void LineInput::setRunSeparator(const QString &separator)
{
    if (separator == _view.runSeparator())
        return;
    _view.setRunSeparator(separator);
    update();
    emit runSeparatorChanged();
}

void LineInput::setCursorPosition(int position)
{
    _model.moveCursor(position, false);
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
    _model.select(start, end);
}

void LineInput::selectAll()
{
    _model.select(0, _model.length());
}

void LineInput::undo()
{
    _model.undo();
}

void LineInput::redo()
{
    _model.redo();
}

void LineInput::cut()
{
    if (!_model.hasSelection())
        return;
    copy();
    _model.removeSelection();
}

void LineInput::copy() const
{
    if (_model.hasSelection())
        QGuiApplication::clipboard()->setText(_model.selectedText());
}

// As QLineEdit, the exact text: line breaks and other controls are drawn as marks.
void LineInput::paste()
{
    _model.insert(QGuiApplication::clipboard()->text());
}

void LineInput::removeSelection()
{
    _model.removeSelection();
}

// Where the platform has a primary selection, selecting text offers it there.
void LineInput::offerSelection() const
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (_model.hasSelection() && clipboard->supportsSelection())
        clipboard->setText(_model.selectedText(), QClipboard::Selection);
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

void LineInput::paint(QPainter *painter)
{
    const StretchLayout &stretch = _view.stretch();
    QList<QTextLayout::FormatRange> selections;
    if (_model.hasSelection()) {
        const int from = stretch.toLayout(selectionStart());
        QTextLayout::FormatRange range;
        range.start = from;
        range.length = stretch.toLayout(selectionEnd()) - from;
        range.format.setBackground(_selectionColor);
        range.format.setForeground(_selectedTextColor);
        selections.append(range);
    }
    painter->setPen(_color);
    stretch.layout().draw(painter, _view.origin(), selections);
    if (hasActiveFocus() && _cursorShown)
        painter->fillRect(_view.cursorRectangle(), _cursorColor);
    // The drop caret, as QLineEdit shows it where dragged text would go.
    const QRectF dropCaret = _dropPosition >= 0 ? _view.caretAt(_dropPosition) : QRectF();
    if (!dropCaret.isNull())
        painter->fillRect(dropCaret, _cursorColor);
}

QVariant LineInput::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // The input method sees a stretch of text around the cursor, never the whole text, and
    // never half a character.
    const EditModel::Stretch surrounding = _model.around(_model.cursor());
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImFont:
        return _view.font();
    case Qt::ImCursorRectangle:
        return _view.cursorRectangle();
    case Qt::ImSurroundingText:
        return _model.text().mid(surrounding.start, surrounding.end - surrounding.start);
    case Qt::ImCursorPosition:
        return _model.cursor() - surrounding.start;
    case Qt::ImAnchorPosition:
        return std::clamp(_model.anchor() - surrounding.start, 0,
                          surrounding.end - surrounding.start);
    case Qt::ImCurrentSelection:
        return _model.selectedText();
    default:
        return QQuickPaintedItem::inputMethodQuery(query);
    }
}
