/*
 * Finds the window a dialog should belong to, or null when none has the focus or is shown.
 */
#include "parentwindow.h"

#include <QGuiApplication>
#include <QWindow>

QWindow *dialogParentWindow()
{
    if (QWindow *window = QGuiApplication::focusWindow())
        return window;
    const QWindowList windows = QGuiApplication::topLevelWindows();
    for (QWindow *window : windows) {
        // A window with a transient parent belongs to another one, so it is passed over.
        if (window->isVisible() && !window->transientParent())
            return window;
    }
    return nullptr;
}
