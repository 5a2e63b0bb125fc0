#include "portalsession.h"

#include <QFile>

PortalSession::~PortalSession()
{
    stopProcess(_bus);
}

bool startPortalSession(DialogKind kind, QProcessEnvironment &environment,
                        std::unique_ptr<PortalSession> &session)
{
    session.reset();
    if (kind == DialogKind::Qt)
        return true;
    session = std::make_unique<PortalSession>();
    const QString failure = session->start(environment);
    if (!failure.isEmpty()) {
        qWarning("%s", qPrintable(failure));
        return false;
    }
    environment.insert("DBUS_SESSION_BUS_ADDRESS", session->address());
    if (kind == DialogKind::Portal)
        environment.insert("QT_QPA_PLATFORMTHEME", "xdgdesktopportal");
    return true;
}

QString PortalSession::start(const QProcessEnvironment &environment)
{
    const QString gtkPortal = QStringLiteral("/usr/share/xdg-desktop-portal/portals/gtk.portal");
    if (!QFile::copy(gtkPortal, _portals.filePath("gtk.portal")))
        return QStringLiteral("GTK's portal back end is not installed (%1).").arg(gtkPortal);
    QProcessEnvironment busEnvironment = environment;
    busEnvironment.insert("XDG_DESKTOP_PORTAL_DIR", _portals.path());
    _bus.setProcessEnvironment(busEnvironment);
    _bus.setProcessChannelMode(QProcess::SeparateChannels);
    _bus.start("dbus-daemon", { "--session", "--nofork", "--print-address=1" });
    if (!_bus.waitForStarted(waitMs))
        return QStringLiteral("The session bus did not start.");
    if (!waitUntil([this] { return _bus.canReadLine(); }))
        return QStringLiteral("The session bus did not give its address.");
    _address = QString::fromUtf8(_bus.readLine()).trimmed();

    return _monitor.start(_address);
}

QString PortalSession::fileChooserCalls()
{
    return _monitor.callsOnceAsked();
}
