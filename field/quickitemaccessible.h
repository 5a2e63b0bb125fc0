#pragma once

#include <QAccessibleObject>

class QQuickItem;

// What every interface of our own for a Qt Quick item shares with Qt Quick's: where the item
// stands in the accessibility tree and on the screen, and the name QML gives it. Subclasses say
// what the item is and does.
class QuickItemAccessible : public QAccessibleObject
{
public:
    explicit QuickItemAccessible(QQuickItem *item);

    // QML's Accessible attached object of an item, where it has one.
    static QObject *attachedTo(const QObject *item);

    QAccessibleInterface *parent() const override;
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QWindow *window() const override;
    QRect rect() const override;

protected:
    QQuickItem *item() const;
    // The name and description QML gives the item, or an empty text.
    QString attachedText(QAccessible::Text t) const;
};
