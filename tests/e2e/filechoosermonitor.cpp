#include "filechoosermonitor.h"

#include "e2eharness.h"

#include <QRegularExpression>

FileChooserMonitor::~FileChooserMonitor()
{
    stopProcess(_monitor);
}

QString FileChooserMonitor::start(const QString &address)
{
    _monitor.start("dbus-monitor",
                   { "--address", address,
                     "type='method_call',interface='org.freedesktop.portal.FileChooser'",
                     "type='signal',interface='org.freedesktop.portal.Request',member='Response'",
                     "type='method_call',interface='org.freedesktop.DBus',member='RemoveMatch'" });
    if (!_monitor.waitForStarted(waitMs))
        return QStringLiteral("dbus-monitor did not start.");
    // It prints its own NameAcquired once it listens.
    if (!waitUntil([this] { return calls().contains(QLatin1String("NameAcquired")); }))
        return QStringLiteral("dbus-monitor did not start listening.");
    return QString();
}

QString FileChooserMonitor::calls()
{
    _calls += QString::fromUtf8(_monitor.readAllStandardOutput());
    return _calls;
}

QString FileChooserMonitor::callsOnceAsked()
{
    // Whether or not it comes, the caller's assertions say what is missing.
    waitUntil([this] { return calls().contains(QLatin1String("member=OpenFile")); });
    return calls();
}

bool FileChooserMonitor::answeredEveryCall()
{
    const QString monitored = calls();
    const qsizetype answers = monitored.count(QLatin1String("member=Response"));
    // The program stops listening for a request's answer once it has taken it, and only then
    // takes keys again: its RemoveMatch for the answer says it is done with it.
    const qsizetype taken
        = monitored.count(QLatin1String("interface='org.freedesktop.portal.Request'"));
    return answers == monitored.count(QLatin1String("member=OpenFile")) && taken >= answers;
}

void FileChooserMonitor::forget()
{
    calls();
    _calls.clear();
}

bool FileChooserMonitor::namesWaylandParent(const QString &calls)
{
    // dbus-monitor prints a string as it is, up to the end of its line, and a compositor's
    // handle may hold any printable character, quotes too.
    static const QRegularExpression parent(QStringLiteral("^\\s*string \"wayland:.+\"$"),
                                           QRegularExpression::MultilineOption);
    return parent.match(calls).hasMatch();
}
