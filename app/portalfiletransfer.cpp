/*
 * Exchanges a drag's transfer key for file paths over the session bus, without blocking. Each
 * answer reaches one of the two callbacks: later from the event loop, or before retrieve() returns
 * when there is no bus.
 */
#include "portalfiletransfer.h"

#include "logtext.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QFileInfo>
#include <QVariantMap>

bool PortalFileTransfer::sandboxed() const
{
    return QFileInfo::exists(QStringLiteral("/.flatpak-info"));
}

void PortalFileTransfer::retrieve(const QString &key, Retrieved retrieved, Refused refused)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        refused(QStringLiteral("there is no session bus"));
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Documents"),
        QStringLiteral("/org/freedesktop/portal/documents"),
        QStringLiteral("org.freedesktop.portal.FileTransfer"), QStringLiteral("RetrieveFiles"));
    call << key << QVariantMap();
    // As a child of this object, the watcher dies with it, and then neither callback runs.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [retrieved = std::move(retrieved),
             refused = std::move(refused)](QDBusPendingCallWatcher *finished) {
                finished->deleteLater();
                const QDBusMessage reply = finished->reply();
                // Tested before the signature, or an error would be reported as a wrong signature
                // and its reason lost.
                if (reply.type() == QDBusMessage::ErrorMessage) {
                    refused(visibleInLog(reply.errorName()) + QLatin1String(": ")
                            + visibleInLog(reply.errorMessage()));
                } else if (reply.signature() != QLatin1String("as")) {
                    refused(QStringLiteral("the portal answered with the signature ")
                            + visibleInLog(reply.signature()));
                } else {
                    // The signature "as" guarantees a first argument; an empty array still counts
                    // as retrieved.
                    retrieved(reply.arguments().constFirst().toStringList());
                }
            });
}
