// The input a LineInput takes: keys, the input method, the mouse, drops and the focus.
#include "lineinput.h"
#include "lineinputkeys.h"

#include <QAccessible>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QMimeData>
#include <QStyleHints>

#include <algorithm>

void LineInput::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Menu) {
        const QRect cursor = inputMethodQuery(Qt::ImCursorRectangle).toRect();
        showEditMenu(mapToGlobal(QPoint(cursor.x(), height() / 2)));
    } else if (!LineInputKeys::press(*this, event)) {
        event->ignore();
        return;
    }
    if (event->modifiers() & Qt::ShiftModifier || event->matches(QKeySequence::SelectAll))
        offerSelection();
    event->accept();
}

void LineInput::inputMethodEvent(QInputMethodEvent *event)
{
    // Composing over a selection replaces it, as in QLineEdit.
    if (_model.hasSelection() && event->commitString().isEmpty() && event->replacementLength() == 0
        && !event->preeditString().isEmpty())
        _model.removeSelection();
    if (event->replacementLength() > 0) {
        const int from
            = std::clamp(_model.cursor() + event->replacementStart(), 0, _model.length());
        _model.replace(from, from + event->replacementLength(), event->commitString());
    } else if (!event->commitString().isEmpty()) {
        _model.type(event->commitString());
    }

    _view.compose(*event);
    update();
    _view.scrollToCursor();
    QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle);
    event->accept();
}

void LineInput::mousePressEvent(QMouseEvent *event)
{
    // A click ends composing, as in Qt's own fields.
    if (_view.composing())
        QGuiApplication::inputMethod()->commit();
    const int position = positionAt(event->position());
    switch (event->button()) {
    case Qt::RightButton:
        // The context menu event that follows opens the menu.
        break;
    case Qt::MiddleButton:
        if (QGuiApplication::clipboard()->supportsSelection())
            _model.moveCursor(position, false);
        break;
    default: {
        const QPointF moved = event->position() - _doubleClickPoint;
        if (_tripleClickTimer.isActive()
            && moved.manhattanLength() < QGuiApplication::styleHints()->startDragDistance()) {
            selectAll();
            offerSelection();
        } else {
            _model.moveCursor(position, event->modifiers() & Qt::ShiftModifier);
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
        _model.moveCursor(position, true);
    } else if (position < _word.start) {
        const int before = std::min(position + 1, _model.length());
        _model.select(_word.end, _model.boundaryFrom(before, -1, true));
    } else {
        const int after = _model.boundaryFrom(std::max(position - 1, 0), +1, true);
        _model.select(_word.start, std::max(_word.end, after));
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
            _model.insert(clipboard->text(QClipboard::Selection));
    }
    event->accept();
}

void LineInput::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    _word = _model.wordAt(positionAt(event->position()));
    _model.select(_word.start, _word.end);
    offerSelection();
    _selectingWords = true;
    _doubleClickPoint = event->position();
    _tripleClickTimer.start(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    event->accept();
}

void LineInput::contextMenuEvent(QContextMenuEvent *event)
{
    showEditMenu(event->globalPos());
}

// As QLineEdit, dragged text is taken; files are left to the window, which decides on them
// whole.
void LineInput::dragEnterEvent(QDragEnterEvent *event)
{
    const QMimeData *dragged = event->mimeData();
    if (!dragged->hasText() || dragged->hasUrls()) {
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
    setFocus(Qt::MouseFocusReason);
    _model.replace(position, position, event->mimeData()->text());
    event->acceptProposedAction();
}

void LineInput::focusInEvent(QFocusEvent *event)
{
    // As QLineEdit: reached by the keyboard, the whole text is selected.
    const Qt::FocusReason reason = event->reason();
    if ((reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason
         || reason == Qt::ShortcutFocusReason)
        && !_model.hasSelection())
        selectAll();
    restartBlinking();
    QWidget::focusInEvent(event);
    // A window that becomes active (its dialog has just closed) tells so only after Qt has told
    // the focus, which then goes unheard: the focus is told again once the window has spoken.
    // The reason does not always say so, hence always.
    QTimer::singleShot(0, this, [this] {
        if (!hasFocus() || !QAccessible::isActive())
            return;
        QAccessibleEvent focus(this, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    });
}

void LineInput::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    // As QLineEdit: the selection goes with the focus, unless to a menu or another window.
    const Qt::FocusReason reason = event->reason();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason
        && _model.hasSelection())
        _model.select(_model.cursor(), _model.cursor());
    restartBlinking();
}
