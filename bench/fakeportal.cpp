/*
 * Plays the file chooser portal in two steps: handleMessage() replies to OpenFile at once with a
 * request path and remembers it, and choose() later sends the Response signal from that path.
 * Messages are handled while the event loop runs, so waitForRequest() comes before choose().
 */
#include "fakeportal.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QThread>
#include <QVariantMap>

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");

} // namespace

FakePortal::FakePortal(const QString &busAddress)
    : _bus(QDBusConnection::connectToBus(busAddress, QStringLiteral("bench portal")))
{
    if (!_bus.registerVirtualObject(portalPath, this) || !_bus.registerService(portalService))
        qFatal("The portal's name or path cannot be taken on the bench's bus.");
}

FakePortal::~FakePortal()
{
    _bus.unregisterService(portalService);
    _bus.unregisterObject(portalPath);
    QDBusConnection::disconnectFromBus(_bus.name());
}

bool FakePortal::handleMessage(const QDBusMessage &message, const QDBusConnection &connection)
{
    // Whether a FileChooser answers here, asked for its version.
    if (message.member() == QLatin1String("Get")) {
        // The version is an unsigned integer inside a variant, as a property's Get returns it.
        connection.send(message.createReply(QVariant::fromValue(QDBusVariant(4u))));
        return true;
    }
    if (message.member() != QLatin1String("OpenFile"))
        return false;
    // The request is named after the caller and its token, as portals from 0.9 do.
    const QVariantMap options = qdbus_cast<QVariantMap>(message.arguments().at(2));
    // Caller ":1.42" with token "t" gets the path ".../request/1_42/t", which it can work out and
    // listen on before the reply arrives.
    QString sender = message.service().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    _requestPath = portalPath + QLatin1String("/request/") + sender + QLatin1Char('/')
        + options.value(QStringLiteral("handle_token")).toString();
    connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(_requestPath))));
    return true;
}

bool FakePortal::waitForRequest()
{
    // Forgets the previous request, so an answered one cannot pass for a new one.
    _requestPath.clear();
    const QDeadlineTimer deadline(20000);
    while (_requestPath.isEmpty() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return !_requestPath.isEmpty();
}

void FakePortal::choose(const QStringList &uris)
{
    QDBusMessage response = QDBusMessage::createSignal(
        _requestPath, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
    // Response code 0 means the user went through with the choice.
    response << 0u << QVariantMap { { QStringLiteral("uris"), uris } };
    _bus.send(response);
    // The answer is not used: the blocking call returns after the bus has taken the signal sent
    // before it.
    _bus.call(QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId")));
}
