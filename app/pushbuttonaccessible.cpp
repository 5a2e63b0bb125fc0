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

// QML's Accessible attached object, where the item has one: it carries the name.
QObject *attachedAccessible(const QObject *item)
{
    for (QObject *child : item->children()) {
        if (child->inherits("QQuickAccessibleAttached"))
            return child;
    }
    return nullptr;
}

} // namespace

PushButtonAccessible::PushButtonAccessible(QQuickItem *button)
    : QAccessibleObject(button)
{ }

void PushButtonAccessible::install()
{
    // Factories are asked newest first; Qt Quick installs its own as its library loads.
    QAccessible::removeFactory(pushButtonFactory);
    QAccessible::installFactory(pushButtonFactory);
}

QQuickItem *PushButtonAccessible::button() const
{
    return static_cast<QQuickItem *>(object());
}

QAccessibleInterface *PushButtonAccessible::parent() const
{
    // The nearest enclosing item that is in the accessibility tree, else the window.
    const QQuickWindow *window = button()->window();
    for (QQuickItem *item = button()->parentItem(); item; item = item->parentItem()) {
        if (window && item == window->contentItem())
            break;
        const QObject *attached = attachedAccessible(item);
        if (attached && !attached->property("ignored").toBool())
            return QAccessible::queryAccessibleInterface(item);
    }
    return window ? QAccessible::queryAccessibleInterface(button()->window()) : nullptr;
}

QWindow *PushButtonAccessible::window() const
{
    return button()->window();
}

QString PushButtonAccessible::text(QAccessible::Text t) const
{
    const QObject *attached = attachedAccessible(button());
    if (!attached)
        return QString();
    switch (t) {
    case QAccessible::Name:
        return attached->property("name").toString();
    case QAccessible::Description:
        return attached->property("description").toString();
    default:
        return QString();
    }
}

QAccessible::State PushButtonAccessible::state() const
{
    const QQuickWindow *window = button()->window();
    QAccessible::State state;
    state.focusable = button()->activeFocusOnTab();
    state.focused = button()->hasActiveFocus();
    state.pressed = button()->property("pressed").toBool();
    state.disabled = !button()->isEnabled();
    state.invisible = !window || !window->isVisible() || !button()->isVisible()
        || qFuzzyIsNull(button()->opacity());
    return state;
}

QRect PushButtonAccessible::rect() const
{
    const QRectF inScene
        = button()->mapRectToScene(QRectF(0, 0, button()->width(), button()->height()));
    const QQuickWindow *window = button()->window();
    return window ? QRect(window->mapToGlobal(inScene.topLeft().toPoint()), inScene.size().toSize())
                  : QRect();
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
    if (button()->activeFocusOnTab())
        names.append(setFocusAction());
    return names;
}

void PushButtonAccessible::doAction(const QString &actionName)
{
    if (actionName == pressAction() && button()->isEnabled())
        QMetaObject::invokeMethod(button(), "clicked");
    else if (actionName == setFocusAction())
        button()->forceActiveFocus();
}

QStringList PushButtonAccessible::keyBindingsForAction(const QString &actionName) const
{
    // As QPushButton: its shortcut in portable text, on the press action alone.
    const QObject *shortcut = shortcutOf(button());
    const QString keys = shortcut ? shortcut->property("portableText").toString() : QString();
    if (actionName == pressAction() && !keys.isEmpty())
        return { keys };
    return {};
}
