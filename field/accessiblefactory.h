#pragma once

#include <QAccessible>

// Our own interface for a widget of the class, or none for any other object.
template<typename Widget, typename Interface>
QAccessibleInterface *accessibleOf(const QString &, QObject *object)
{
    auto *widget = qobject_cast<Widget *>(object);
    return widget ? new Interface(widget) : nullptr;
}

// Puts our own interface in place, once, for every widget of the class, ahead of Qt's: the
// interfaces are made only when assistive technology asks for one.
template<typename Widget, typename Interface> void installAccessibleFactory()
{
    static const bool installed
        = (QAccessible::installFactory(&accessibleOf<Widget, Interface>), true);
    Q_UNUSED(installed)
}
