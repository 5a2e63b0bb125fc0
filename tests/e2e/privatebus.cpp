/*
 * Runs a dbus-daemon from a configuration written beside its socket and follows it through
 * QProcess. start() writes the configuration, directs the output to the log, launches the daemon
 * through the caller's runner and then tries to connect until it answers. Failures come back as
 * text, empty on success. The destructor signals the process group, not the daemon alone.
 */
#include "privatebus.h"

#include "e2eharness.h"

#include <QDBusConnection>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>

namespace {

QByteArray busConfig(const QString &type, const QString &socket, bool startsServices)
{
    // The service folders go in for a session bus only: a system bus starts none, even with
    // startsServices true.
    return QStringLiteral(
               R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>%1</type>
  <listen>unix:path=%2</listen>
  %3
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
  </policy>
</busconfig>
)")
        .arg(type, socket,
             type == QLatin1String("session") && startsServices
                 ? QStringLiteral("<standard_session_servicedirs/>")
                 : QString())
        .toUtf8();
}

} // namespace

PrivateBus::~PrivateBus()
{
    // The services it started are not its children to end: the whole group is ended, so that
    // none outlives the desktop.
    const auto group = pid_t(-_bus.processId());
    // No bus is running, and kill() with 0 would signal the test's own process group.
    if (group == 0)
        return;
    kill(group, SIGTERM);
    // Signal 0 only asks whether the group exists. ESRCH means it is gone; another error, such as
    // EPERM, counts as still there.
    if (!waitUntil([&] { return kill(group, 0) != 0 && errno == ESRCH; }, 5000))
        kill(group, SIGKILL);
    stopProcess(_bus);
}

QString PrivateBus::start(const QString &type, const QString &socket, const QString &log,
                          const Runner &run, bool startsServices)
{
    _type = type;
    const QString config = socket + QStringLiteral(".conf");
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly) || file.write(busConfig(type, socket, startsServices)) < 0)
        return QStringLiteral("No configuration could be written for the %1 bus.").arg(type);
    file.close();
    // Set before the start, since QProcess applies its output redirection when it launches.
    _log = keepOutputForTheRecord(_bus, log);
    // The services it starts begin in the desktop's runtime folder, not in the test's: KDE's
    // dialog opened in the folder its portal was started in.
    _bus.setWorkingDirectory(QFileInfo(socket).path());
    // With --nofork the daemon stays in the foreground, so _bus keeps its state and exit code.
    startCommand(_bus,
                 run({ "dbus-daemon", "--nofork", "--nopidfile", "--config-file=" + config }));
    if (!_bus.waitForStarted(waitMs))
        return QStringLiteral("The %1 bus (dbus-daemon) did not start.").arg(type);
    _address = QStringLiteral("unix:path=") + socket;
    const QString probe = QStringLiteral("brenvo-e2e-probe");
    // The probe is dropped after each try, because connectToBus returns an existing connection of
    // the same name, a failed one too.
    const bool listens = waitUntil([&] {
        const bool connected = QDBusConnection::connectToBus(_address, probe).isConnected();
        QDBusConnection::disconnectFromBus(probe);
        return connected || _bus.state() != QProcess::Running;
    });
    // The wait also succeeds when the daemon stops, so ended() is checked as well.
    if (!ended().isEmpty() || !listens)
        return QStringLiteral("The %1 bus did not listen on %2: %3 (see %4).")
            .arg(type, socket, ended().isEmpty() ? QStringLiteral("no answer") : ended(), _log);
    return QString();
}

QString PrivateBus::ended() const
{
    if (!hasEnded(_bus))
        return QString();
    return QStringLiteral("the %1 bus ended with status %2").arg(_type).arg(_bus.exitCode());
}

QString keepOutputForTheRecord(QProcess &process, const QString &log)
{
    const QString path = recordPath(log);
    process.setProcessChannelMode(QProcess::MergedChannels);
    // Appending lets a later process with the same log add to it.
    process.setStandardOutputFile(path, QIODevice::Append);
    return path;
}
