#pragma once

#include <QPushButton>

// A flat text button that shows the pointer over it, the keyboard focus and a press as ever
// stronger tints of the Blue swatch's shade 500 under its label: Fusion draws a flat button's
// hover and keyboard focus not at all.
class FlatButton : public QPushButton
{
    Q_OBJECT

public:
    explicit FlatButton(const QString &text, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
};
