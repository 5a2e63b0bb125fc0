#pragma once

#include <QByteArray>
#include <QString>

class QProcess;

// The configuration of a bus ("system" or "session") that a desktop's user runs and that anyone
// may join, the test itself as root too; a session bus starts the services installed for it.
QByteArray privateBusConfig(const QString &type, const QString &socket);

// A desktop talks a lot: what the process says goes to <name>.log beside the test's results,
// for a person to read.
void keepOutputForTheRecord(QProcess &process, const QString &name);
