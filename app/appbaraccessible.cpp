/*
 * Answers assistive technology about the bar by asking the AppBar each time, keeping no copy of
 * its title or layout. Clients reach the text methods through interface_cast; text and counts come
 * from title(), boxes and hit tests from the bar's layout, converted between screen and widget
 * coordinates. The queries before, at and after an offset share textNear and differ only in the
 * direction they pass.
 */
#include "appbaraccessible.h"

#include "appbar.h"

#include <textboundaries.h>

AppBarAccessible::AppBarAccessible(AppBar *bar)
    : QAccessibleWidget(bar, QAccessible::StaticText)
{ }

AppBar *AppBarAccessible::bar() const
{
    // The cast holds because the constructor accepts nothing but an AppBar.
    return static_cast<AppBar *>(object());
}

QString AppBarAccessible::text(QAccessible::Text t) const
{
    // A name set on the widget wins; the title stands in only when there is none.
    if (t == QAccessible::Name && bar()->accessibleName().isEmpty())
        return bar()->title();
    return QAccessibleWidget::text(t);
}

void *AppBarAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The cast matters because the result is a void pointer: with two base classes, the text
    // interface does not start where the object does.
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

void AppBarAccessible::selection(int, int *startOffset, int *endOffset) const
{
    *startOffset = 0;
    *endOffset = 0;
}

QString AppBarAccessible::text(int startOffset, int endOffset) const
{
    // mid takes a length, not an end: offsets 2 and 5 give the three characters 2, 3 and 4.
    return bar()->title().mid(startOffset, endOffset - startOffset);
}

int AppBarAccessible::characterCount() const
{
    return int(bar()->title().size());
}

QRect AppBarAccessible::characterRect(int offset) const
{
    const QRectF box = bar()->characterRectangle(offset);
    // Without this, an offset outside the title would be reported at the bar's own corner on the
    // screen.
    if (box.isNull())
        return QRect();
    return QRect(bar()->mapToGlobal(box.topLeft().toPoint()), box.size().toSize());
}

int AppBarAccessible::offsetAtPoint(const QPoint &point) const
{
    return bar()->positionAt(bar()->mapFromGlobal(point));
}

QString AppBarAccessible::attributes(int, int *startOffset, int *endOffset) const
{
    // The whole title has one look.
    *startOffset = 0;
    *endOffset = characterCount();
    return QString();
}

QString AppBarAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                           int *startOffset, int *endOffset) const
{
    return textNear(*this, offset, -1, boundaryType, startOffset, endOffset);
}

QString AppBarAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                          int *startOffset, int *endOffset) const
{
    return textNear(*this, offset, +1, boundaryType, startOffset, endOffset);
}

QString AppBarAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                       int *startOffset, int *endOffset) const
{
    return textNear(*this, offset, 0, boundaryType, startOffset, endOffset);
}
