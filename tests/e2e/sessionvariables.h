#pragma once

#include <array>

// What ties a program to the session it was started from: a display and its credentials, a
// platform or theme asked for, the desktop's name and session bus; and QtTest's mark on the test's
// own process, which Qt's Wayland client after 6.8 takes as its own (it then commits a blank
// picture after an expose, and sway showed the window black but where it painted again). A program
// started on a desktop of the test's own must see none of them but what that desktop sets.
inline constexpr std::array<const char *, 10> sessionVariables {
    "DISPLAY",
    "XAUTHORITY",
    "WAYLAND_DISPLAY",
    "WAYLAND_SOCKET",
    "QT_QPA_PLATFORM",
    "QT_QPA_PLATFORMTHEME",
    "XDG_CURRENT_DESKTOP",
    "XDG_SESSION_TYPE",
    "DBUS_SESSION_BUS_ADDRESS",
    "QT_QTESTLIB_RUNNING",
};
