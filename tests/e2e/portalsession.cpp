/*
 * Gives a program a session bus of its own, with a monitor on it and a single portal back end to
 * choose from. The back end's definition is put in place first, then the bus starts, then the
 * monitor joins at its address. The program's environment is changed last, so the program has to
 * be started after that. An empty string means success.
 */
#include "portalsession.h"

#include <QFile>

QString keepOnlyPortalBackEnd(const QString &backEnd, const QString &folder)
{
    const QString installed
        = QStringLiteral("/usr/share/xdg-desktop-portal/portals/%1.portal").arg(backEnd);
    const QString kept = folder + QStringLiteral("/%1.portal").arg(backEnd);
    // A copy left by an earlier launch is reused, as QFile::copy does not overwrite.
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

QString startPortalSession(DialogKind kind, const QString &folder, const QString &portals,
                           QProcessEnvironment &environment,
                           std::unique_ptr<PortalSession> &session)
{
    // The previous session ends here even where the new kind needs none.
    session.reset();
    if (!isPortalDialog(kind))
        return QString();
    // GTK's back end alone, so that GNOME's, where it is installed, does not take its place.
    const QString failure = keepOnlyPortalBackEnd("gtk", portals);
    if (!failure.isEmpty())
        return failure;
    // Counts across calls, so each session has its own socket path: portal-bus-1, then
    // portal-bus-2.
    static int started = 0;
    session = std::make_unique<PortalSession>();
    const QString notStarted = session->start(
        folder + QStringLiteral("/portal-bus-%1").arg(++started),
        environment.toStringList() + QStringList { "XDG_DESKTOP_PORTAL_DIR=" + portals },
        "portal.log");
    if (!notStarted.isEmpty())
        return notStarted;
    environment.insert("DBUS_SESSION_BUS_ADDRESS", session->address());
    if (kind == DialogKind::Portal)
        environment.insert("QT_QPA_PLATFORMTHEME", "xdgdesktopportal");
    return QString();
}
