#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>

// A D-Bus bus of a desktop's own ("system" or "session"), listening on a socket in the desktop's
// runtime folder, that anyone may join, the test itself as root too. A session bus starts the
// services installed for it, such as the desktop portal, in its own environment; what the bus
// and they say goes to a log in the record folder. The bus and its services are a process group
// of their own, which ends with it.
class PrivateBus
{
public:
    // Turns a command into the one the desktop runs: as its user, in its environment.
    using Runner = std::function<QStringList(const QStringList &)>;

    PrivateBus() = default;
    ~PrivateBus();
    PrivateBus(const PrivateBus &) = delete;
    PrivateBus &operator=(const PrivateBus &) = delete;

    // Starts the bus through `run` and waits until it listens; says why not where it does not.
    // A session bus starts the services installed for it unless told not to.
    QString start(const QString &type, const QString &socket, const QString &log, const Runner &run,
                  bool startsServices = true);
    const QString &address() const { return _address; }
    const QString &log() const { return _log; }
    // Says how it ended, or nothing while it runs.
    QString ended() const;

private:
    QProcess _bus;
    QString _type;
    QString _address;
    QString _log;
};

// Sends what the process says to this log in the record folder, for a person to read; returns
// where it is.
QString keepOutputForTheRecord(QProcess &process, const QString &log);
