#pragma once

#include <QDBusConnection>
#include <QString>

// The accessibility bus of a test's own session, as a screen reader sees it.
class AccessibilityBus
{
public:
    // Joins the accessibility bus that the session bus at this address hands out.
    explicit AccessibilityBus(const QString &sessionBusAddress);
    ~AccessibilityBus();

    AccessibilityBus(const AccessibilityBus &) = delete;
    AccessibilityBus &operator=(const AccessibilityBus &) = delete;

    // Runs the press action of the push button of this name in any application on the bus, as a
    // screen reader's command does: no key or pointer event is sent. Says what went wrong, or
    // nothing once pressed.
    QString pressButton(const QString &name) const;
    // Puts this text in the text field of this name, as a screen reader's command does: no key
    // is sent. Says what went wrong, or nothing once done.
    QString setText(const QString &name, const QString &text) const;

private:
    QDBusConnection _connection;
};
