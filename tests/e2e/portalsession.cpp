#include "portalsession.h"

#include "x11desktop.h"

PortalSession::~PortalSession()
{
    for (QProcess *process : { &_monitor, &_bus }) {
        if (process->state() == QProcess::NotRunning)
            continue;
        process->terminate();
        if (!process->waitForFinished(5000))
            process->kill();
        process->waitForFinished();
    }
}

QString PortalSession::start(const QProcessEnvironment &environment)
{
    _bus.setProcessEnvironment(environment);
    _bus.setProcessChannelMode(QProcess::SeparateChannels);
    _bus.start("dbus-daemon", { "--session", "--nofork", "--print-address=1" });
    if (!_bus.waitForStarted(waitMs))
        return QStringLiteral("The session bus did not start.");
    if (!waitUntil([this] { return _bus.canReadLine(); }))
        return QStringLiteral("The session bus did not give its address.");
    _address = QString::fromUtf8(_bus.readLine()).trimmed();

    _monitor.setProcessEnvironment(environment);
    _monitor.start("dbus-monitor",
                   { "--address", _address,
                     "type='method_call',interface='org.freedesktop.portal.FileChooser'" });
    if (!_monitor.waitForStarted(waitMs))
        return QStringLiteral("dbus-monitor did not start.");
    // It prints its own NameAcquired once it listens.
    if (!waitUntil([this] { return fileChooserCalls().contains(QLatin1String("NameAcquired")); }))
        return QStringLiteral("dbus-monitor did not start listening.");
    return QString();
}

QString PortalSession::fileChooserCalls()
{
    _calls += QString::fromUtf8(_monitor.readAllStandardOutput());
    return _calls;
}
