#include "pushbuttonaccessible.h"

#include <QQuickItem>
#include <QQuickWindow>

namespace {

// The Shortcut the button names as its own, if any.
QObject *shortcutOf(const QObject *button)
{
    return button->property("shortcut").value<QObject *>();
}

QAccessibleInterface *pushButtonFactory(const QString &, QObject *object)
{
    // By the property's presence: the interface is asked for while the button is being made,
    // before the property holds its Shortcut.
    if (object && object->inherits("QQuickButton")
        && object->metaObject()->indexOfProperty("shortcut") >= 0)
        return new PushButtonAccessible(static_cast<QQuickItem *>(object));
    return nullptr;
}

} // namespace

PushButtonAccessible::PushButtonAccessible(QQuickItem *button)
    : QuickItemAccessible(button)
{ }

void PushButtonAccessible::install()
{
    // Factories are asked newest first; Qt Quick installs its own as its library loads.
    QAccessible::removeFactory(pushButtonFactory);
    QAccessible::installFactory(pushButtonFactory);
}

QAccessible::State PushButtonAccessible::state() const
{
    const QQuickWindow *window = item()->window();
    QAccessible::State state;
    state.focusable = item()->activeFocusOnTab();
    state.focused = item()->hasActiveFocus();
    state.pressed = item()->property("pressed").toBool();
    state.disabled = !item()->isEnabled();
    state.invisible = !window || !window->isVisible() || !item()->isVisible()
        || qFuzzyIsNull(item()->opacity());
    return state;
}

void *PushButtonAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::ActionInterface)
        return static_cast<QAccessibleActionInterface *>(this);
    return QAccessibleObject::interface_cast(type);
}

QStringList PushButtonAccessible::actionNames() const
{
    QStringList names { pressAction() };
    if (item()->activeFocusOnTab())
        names.append(setFocusAction());
    return names;
}

void PushButtonAccessible::doAction(const QString &actionName)
{
    if (actionName == pressAction() && item()->isEnabled())
        QMetaObject::invokeMethod(item(), "clicked");
    else if (actionName == setFocusAction())
        item()->forceActiveFocus();
}

QStringList PushButtonAccessible::keyBindingsForAction(const QString &actionName) const
{
    // As QPushButton: its shortcut in portable text, on the press action alone.
    const QObject *shortcut = shortcutOf(item());
    const QString keys = shortcut ? shortcut->property("portableText").toString() : QString();
    if (actionName == pressAction() && !keys.isEmpty())
        return { keys };
    return {};
}
