/*
 * Paints the button by hand: a translucent rounded rectangle picked from the button's state, then
 * only the label part of the style's drawing, so no panel of the style appears. Entering and
 * leaving just schedule a repaint, which reads the hover state afresh.
 */
#include "flatbutton.h"

#include "blueswatch.h"

#include <QStyleOptionButton>
#include <QStylePainter>

FlatButton::FlatButton(const QString &text, QWidget *parent)
    : QPushButton(text, parent)
{
    setFlat(true);
    // Tab reaches the button on every platform, macOS included.
    setFocusPolicy(Qt::StrongFocus);
    QPalette colours = palette();
    colours.setColor(QPalette::ButtonText, BlueSwatch::shade800);
    setPalette(colours);
}

void FlatButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const bool keyboardFocus = (option.state & QStyle::State_HasFocus)
        && (option.state & QStyle::State_KeyboardFocusChange);
    // The first state that holds decides, and tints do not add up: a pressed button under the
    // pointer gets 0.16, not 0.24. At 0 the background shows through untouched.
    const qreal tint = isDown() ? 0.16 : keyboardFocus ? 0.12 : underMouse() ? 0.08 : 0;
    if (tint > 0) {
        QColor overlay = BlueSwatch::shade500;
        overlay.setAlphaF(float(tint));
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(overlay);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    }
    painter.drawControl(QStyle::CE_PushButtonLabel, option);
}

void FlatButton::enterEvent(QEnterEvent *event)
{
    QPushButton::enterEvent(event);
    update();
}

void FlatButton::leaveEvent(QEvent *event)
{
    QPushButton::leaveEvent(event);
    update();
}
