#pragma once

#include "e2eharness.h"
#include "filechoosermonitor.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// A session bus of its own on which the bus itself starts the desktop portal and its GTK back
// end when the program first asks, as a desktop session does, with a monitor that records the
// program's calls to the portal's FileChooser.
class PortalSession
{
public:
    PortalSession() = default;
    ~PortalSession();
    PortalSession(const PortalSession &) = delete;
    PortalSession &operator=(const PortalSession &) = delete;

    // Starts the bus with this environment, which the portal inherits (the display, the desktop's
    // name, HOME); says why not where it does not start.
    QString start(const QProcessEnvironment &environment);
    const QString &address() const { return _address; }
    // What the monitor saw of the FileChooser calls once the program asked, as dbus-monitor
    // prints them.
    QString fileChooserCalls();

private:
    // Only GTK's back end, so that GNOME's, where it is installed, does not take its place.
    QTemporaryDir _portals;
    QProcess _bus;
    QString _address;
    FileChooserMonitor _monitor;
};

// For a program with a dialog of this kind: a portal session of its own, with the environment
// pointed at it; none for Qt's own dialog. False, with a warning, where the bus does not start.
bool startPortalSession(DialogKind kind, QProcessEnvironment &environment,
                        std::unique_ptr<PortalSession> &session);
