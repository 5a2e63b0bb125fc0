#pragma once

#include <array>

// What ties a program to the session it was started from: a display and its credentials, a
// platform or theme asked for, the desktop's name and session bus. A program started on a desktop
// of the test's own must see none of them but what that desktop sets.
inline constexpr std::array<const char *, 9> sessionVariables {
    "DISPLAY",
    "XAUTHORITY",
    "WAYLAND_DISPLAY",
    "WAYLAND_SOCKET",
    "QT_QPA_PLATFORM",
    "QT_QPA_PLATFORMTHEME",
    "XDG_CURRENT_DESKTOP",
    "XDG_SESSION_TYPE",
    "DBUS_SESSION_BUS_ADDRESS",
};
