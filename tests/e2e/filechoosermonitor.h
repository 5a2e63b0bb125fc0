#pragma once

#include <QProcess>
#include <QString>

// dbus-monitor on a desktop's session bus, recording the program's calls to the portal's
// FileChooser and the portal's answers to them.
class FileChooserMonitor
{
public:
    FileChooserMonitor() = default;
    ~FileChooserMonitor();
    FileChooserMonitor(const FileChooserMonitor &) = delete;
    FileChooserMonitor &operator=(const FileChooserMonitor &) = delete;

    // Starts listening on the bus at this address; says why not where it does not.
    QString start(const QString &address);
    // What it saw so far, as dbus-monitor prints it.
    QString calls();
    // What it saw, once it has seen the program ask for a dialog: dbus-monitor prints in its own
    // time, so on a busy machine the call can still be on its way when the dialog shows.
    QString callsOnceAsked();
    // Whether the portal has sent its answer to every call so far, and the program has taken it.
    bool answeredEveryCall();
    // Forgets what it saw so far, for a program started anew.
    void forget();

    // Whether a call in what it saw gives the portal an exported Wayland window as its parent.
    static bool namesWaylandParent(const QString &calls);

private:
    QProcess _monitor;
    QString _calls;
};
