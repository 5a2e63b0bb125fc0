#include "portalsession.h"

#include <QFile>

QString keepOnlyPortalBackEnd(const QString &backEnd, const QString &folder)
{
    const QString installed
        = QStringLiteral("/usr/share/xdg-desktop-portal/portals/%1.portal").arg(backEnd);
    const QString kept = folder + QStringLiteral("/%1.portal").arg(backEnd);
    if (!QFile::exists(kept) && !QFile::copy(installed, kept))
        return QStringLiteral("The portal's %1 back end is not installed (%2).")
            .arg(backEnd, installed);
    return QString();
}

QString PortalSession::start(const QString &socket, const QStringList &environment,
                             const QString &log)
{
    const QString failure = _bus.start("session", socket, log, [&](const QStringList &command) {
        return QStringList { "env", "-i" } + environment + command;
    });
    return failure.isEmpty() ? _monitor.start(address()) : failure;
}
