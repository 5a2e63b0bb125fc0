#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QString>
#include <QStringList>

// The desktop portal's FileChooser as a program meets it, on a bus of the bench's own: it opens
// no dialog, and answers a request with the files the bench gives it.
class FakePortal final : public QDBusVirtualObject
{
public:
    // Takes the portal's name on the bus at that address.
    explicit FakePortal(const QString &busAddress);
    ~FakePortal() override;

    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override;

    // Waits (handling the bus) until a program has asked for a dialog.
    bool waitForRequest();
    // Answers the open request: those files chosen.
    void choose(const QStringList &uris);

private:
    QDBusConnection _bus;
    QString _requestPath;
};
