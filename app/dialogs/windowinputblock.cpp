/*
 * Filters the window's events ahead of the window itself: returning true swallows input, while the
 * rest, such as resizing and painting, goes through so that the window stays up to date.
 */
#include "windowinputblock.h"

#include <QKeyEvent>

WindowInputBlock::WindowInputBlock(QWindow *window)
    : _window(window)
{
    if (_window)
        _window->installEventFilter(this);
}

WindowInputBlock::~WindowInputBlock()
{
    // Null if the window went first.
    if (_window)
        _window->removeEventFilter(this);
}

bool WindowInputBlock::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        // Escape is reported, yet swallowed like the other keys.
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
            emit escapePressed();
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::InputMethod:
        return true;
    default:
        return QObject::eventFilter(watched, event);
    }
}
