#pragma once

class QWindow;

// The window a dialog is asked from: the one with the focus, else the first one shown.
QWindow *dialogParentWindow();
