#pragma once

#include <QDBusConnection>
#include <QList>
#include <QRect>
#include <QString>

#include <memory>

class FocusWatch;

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

    // What a screen reader reads of one element of an application's tree.
    struct Element
    {
        QString name;
        bool focusable = false;
        // Enabled, not dimmed.
        bool sensitive = false;
        bool showing = false;
        bool focused = false;
        // On the screen.
        QRect extents;
        // What its text interface holds; empty where it has none.
        QString text;
    };
    // Every element of this role (as AT-SPI names it: "label", "push button", ...) in the trees
    // of the applications on the bus, in the tree's order.
    QList<Element> elements(const QString &role) const;
    // The rows of the menu whose row last took the focus since this bus was joined, in their
    // order: a popup menu stands in no application's tree, and is found as a screen reader
    // finds it, by the focus. None while no menu row has had the focus.
    QList<Element> rowsOfFocusedMenu() const;
    // Asks the element of this role and name to take the focus, as a screen reader's command
    // does. Says what went wrong, or nothing once it said it took it.
    QString grabFocus(const QString &role, const QString &name) const;

private:
    QDBusConnection _connection;
    std::unique_ptr<FocusWatch> _focusWatch;
};
