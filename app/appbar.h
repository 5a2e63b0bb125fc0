#pragma once

#include <QRectF>
#include <QString>
#include <QTextLayout>
#include <QWidget>

// The screen's app bar: its title in white on the Blue swatch's shade 500, large and bold
// enough to read at the 3:1 that white on that blue gives.
class AppBar : public QWidget
{
    Q_OBJECT

public:
    explicit AppBar(const QString &title, QWidget *parent = nullptr);

    const QString &title() const { return _title; }
    // The box of the title's character at a position, and the position nearest a point, in
    // the bar: for assistive technology.
    QRectF characterRectangle(int position) const;
    int positionAt(QPointF point) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void layOut();

    const QString _title;
    QTextLayout _layout;
};
