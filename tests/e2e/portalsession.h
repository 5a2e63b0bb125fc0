#pragma once

#include "e2eharness.h"
#include "filechoosermonitor.h"
#include "privatebus.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <memory>

// Makes the folder that XDG_DESKTOP_PORTAL_DIR names to the desktop portal hold this one back
// end ("gtk", "gnome", "kde") alone, so that no other installed one takes its place; says why
// not where it is not installed.
QString keepOnlyPortalBackEnd(const QString &backEnd, const QString &folder);

// For a program on a desktop with no session bus of its own (X11, sway): a session bus of the
// program's own, on which the bus starts the desktop portal when the program first asks, as a
// desktop session does, with a monitor of the program's calls to its FileChooser.
class PortalSession
{
public:
    // Starts the bus with these NAME=value variables alone, which the portal inherits (the
    // display, the desktop's name, HOME, XDG_DESKTOP_PORTAL_DIR); says why not where it does
    // not start.
    QString start(const QString &socket, const QStringList &environment, const QString &log);
    const QString &address() const { return _bus.address(); }
    const QString &log() const { return _bus.log(); }
    QString ended() const { return _bus.ended(); }
    FileChooserMonitor &monitor() { return _monitor; }

private:
    PrivateBus _bus;
    FileChooserMonitor _monitor;
};

// For a program with a dialog of this kind on X11 or sway: a portal session of its own with GTK's
// back end alone, its socket in this folder and the portal's definitions in the other, and the
// program's environment pointed at it; none for Qt's widget dialog. Says why not where the
// session does not start.
QString startPortalSession(DialogKind kind, const QString &folder, const QString &portals,
                           QProcessEnvironment &environment,
                           std::unique_ptr<PortalSession> &session);
