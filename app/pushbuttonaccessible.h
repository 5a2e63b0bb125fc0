#pragma once

#include "quickitemaccessible.h"

// What assistive technology hears of a Qt Quick button that names its Shortcut in a `shortcut`
// property: a QPushButton with that shortcut, whose press action is listed once, carries the
// shortcut as its key binding and clicks the button on every Qt. Qt Quick's own interface lists
// the press action twice once QML handles it, and has no key bindings.
class PushButtonAccessible : public QuickItemAccessible, public QAccessibleActionInterface
{
public:
    explicit PushButtonAccessible(QQuickItem *button);

    // Puts the interface in place for such buttons, ahead of Qt Quick's generic one.
    static void install();

    QString text(QAccessible::Text t) const override { return attachedText(t); }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override;
    void *interface_cast(QAccessible::InterfaceType type) override;

    // QAccessibleActionInterface
    QStringList actionNames() const override;
    void doAction(const QString &actionName) override;
    QStringList keyBindingsForAction(const QString &actionName) const override;
};
