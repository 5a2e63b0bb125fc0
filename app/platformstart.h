#pragma once

// How the program meets the desktop before and around the QApplication's construction.

// No widget style from the environment: the platform's own on macOS and Windows. Linux and the
// BSDs: native Wayland on a Wayland session, X11 where Wayland cannot start; and no platform
// theme from the desktop, so that GNOME's does not load GTK at start. The dialog back ends bring
// what they need when asked.
void prepareDesktopPlatform();

// Once the QApplication is made, Linux and the BSDs draw in Fusion, whatever platform theme the
// environment names.
void setDesktopStyle();

// While the QApplication is made: a platform plugin that cannot start ends the program with one
// clear line and exit status 1 rather than an abort; the complaints of a platform tried first
// and given up for the next stay quiet.
void guardPlatformStart();
void endPlatformStartGuard();
