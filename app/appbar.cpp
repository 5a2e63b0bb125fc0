/*
 * Paints a title as one line of text on a coloured bar and tells where its characters stand. The
 * constructor fixes the font and colours; a resize then lays the title out in _layout, and
 * painting and both position queries read that layout without renewing it. Until the first resize
 * there is no line, so characterRectangle answers with a null box and positionAt with -1.
 */
#include "appbar.h"

#include "appbaraccessible.h"
#include "blueswatch.h"

#include <QPainter>

#include <accessiblefactory.h>

namespace {

constexpr int barHeight = 48;
constexpr int padding = 16;

} // namespace

AppBar::AppBar(const QString &title, QWidget *parent)
    : QWidget(parent)
    , _title(title)
{
    installAccessibleFactory<AppBar, AppBarAccessible>();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Large text for WCAG: 20 px bold is past the 18.67 px bold it asks.
    QFont titleFont = font();
    titleFont.setPixelSize(20);
    titleFont.setBold(true);
    setFont(titleFont);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, BlueSwatch::shade500);
    colours.setColor(QPalette::WindowText, Qt::white);
    setPalette(colours);
    setAutoFillBackground(true);
}

QSize AppBar::sizeHint() const
{
    // A title 100 px wide in the bold font asks for 132 by 48.
    return QSize(2 * padding + fontMetrics().horizontalAdvance(_title), barHeight);
}

// One line, standing left and centred in height; the window's least width has room for it.
void AppBar::layOut()
{
    _layout.setText(_title);
    _layout.setFont(font());
    _layout.beginLayout();
    QTextLine line = _layout.createLine();
    line.setLineWidth(width() - 2 * padding);
    line.setPosition(QPointF(padding, (height() - line.height()) / 2));
    _layout.endLayout();
}

void AppBar::resizeEvent(QResizeEvent *)
{
    layOut();
}

void AppBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    _layout.draw(&painter, QPointF(0, 0));
}

QRectF AppBar::characterRectangle(int position) const
{
    const QTextLine line = _layout.lineAt(0);
    // The title's length itself is refused, so position + 1 below reaches at most the end of the
    // text.
    if (!line.isValid() || position < 0 || position >= _title.size())
        return QRectF();
    const qreal from = line.cursorToX(position);
    const qreal to = line.cursorToX(position + 1);
    return QRectF(from, line.y(), to - from, line.height());
}

int AppBar::positionAt(QPointF point) const
{
    const QTextLine line = _layout.lineAt(0);
    // Only x counts: a point above or below the line gets the same position as one on it.
    return line.isValid() ? line.xToCursor(point.x()) : -1;
}
