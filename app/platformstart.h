#pragma once

class QQmlApplicationEngine;

// How the program meets the desktop before and around the QApplication's construction.

// Linux and the BSDs: native Wayland on a Wayland session, X11 where Wayland cannot start; and
// no platform theme from the desktop, so that GNOME's does not load GTK at start. The dialog
// back ends bring what they need when asked.
void prepareDesktopPlatform();

// While the QApplication is made: a platform plugin that cannot start ends the program with one
// clear line and exit status 1 rather than an abort; the complaints of a platform tried first
// and given up for the next stay quiet.
void guardPlatformStart();
void endPlatformStartGuard();

// The window icon: the desktop's icon theme's by the desktop entry's name, else our own. Set
// just after the window's first frame, which the icon's loading would hold back.
void setProgramIconAfterFirstFrame(const QQmlApplicationEngine &engine);
