/*
 * Answers for one Qt Quick item where it stands in the accessibility tree and on the screen, and
 * what QML calls it. The name, the description and the choice of parent all rest on the attached
 * object that attachedTo() finds among an item's children.
 */
#include "quickitemaccessible.h"

#include <QQuickItem>
#include <QQuickWindow>

QuickItemAccessible::QuickItemAccessible(QQuickItem *item)
    : QAccessibleObject(item)
{ }

QObject *QuickItemAccessible::attachedTo(const QObject *item)
{
    // Matched by class name, among direct children only; the first match wins.
    for (QObject *child : item->children()) {
        if (child->inherits("QQuickAccessibleAttached"))
            return child;
    }
    return nullptr;
}

QQuickItem *QuickItemAccessible::item() const
{
    // The cast holds because the constructor takes only a QQuickItem.
    return static_cast<QQuickItem *>(object());
}

QAccessibleInterface *QuickItemAccessible::parent() const
{
    // The nearest enclosing item that is in the accessibility tree, else the window.
    const QQuickWindow *window = item()->window();
    for (QQuickItem *parent = item()->parentItem(); parent; parent = parent->parentItem()) {
        // The content item stands for the window itself, so the search ends here and the window
        // becomes the parent.
        if (window && parent == window->contentItem())
            break;
        const QObject *attached = attachedTo(parent);
        if (attached && !attached->property("ignored").toBool())
            return QAccessible::queryAccessibleInterface(parent);
    }
    return window ? QAccessible::queryAccessibleInterface(item()->window()) : nullptr;
}

QWindow *QuickItemAccessible::window() const
{
    return item()->window();
}

QRect QuickItemAccessible::rect() const
{
    const QRectF inScene = item()->mapRectToScene(QRectF(0, 0, item()->width(), item()->height()));
    const QQuickWindow *window = item()->window();
    // The size is taken after mapping to the scene, so it includes the item's scaling.
    return window ? QRect(window->mapToGlobal(inScene.topLeft().toPoint()), inScene.size().toSize())
                  : QRect();
}

QString QuickItemAccessible::attachedText(QAccessible::Text t) const
{
    const QObject *attached = attachedTo(item());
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
