#pragma once

// The open dialogs the program can show.
enum class FileDialogBackend {
    Platform, // QFileDialog's native dialog: macOS, Windows
    Portal, // the desktop portal's dialog, drawn by the desktop and attached to our window
    Widgets, // Qt's widget dialog: works everywhere, attached by Qt itself
};

// What the choice depends on, found out when the dialog is first asked for.
struct DesktopFacts
{
    bool freedesktop = false; // Linux or a BSD: X11 or Wayland
    bool portalAnswers = false; // a desktop portal with a FileChooser is on the session bus
    bool windowExportable = false; // another process's dialog can be attached to our window
};

// The one place the dialog is chosen. macOS and Windows have a native dialog that Qt attaches.
// Elsewhere the desktop portal shows the desktop's own dialog (GNOME's, GTK's, KDE's) when it
// runs and its dialog can be attached: always on X11, on Wayland where the compositor exports
// windows (xdg-foreign). Otherwise Qt's widget dialog, which needs nothing from the desktop.
FileDialogBackend chooseFileDialogBackend(const DesktopFacts &facts);
