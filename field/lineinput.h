#pragma once

#include <QColor>
#include <QFont>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QTextLayout;

// A single-line editable text that lays out and draws only the part in view. Qt's TextInput
// shapes and draws its whole line on every change, which makes a selection of thousands of
// files take seconds to show and every keystroke after it a visible pause; here both cost the
// same whatever the length of the text.
class LineInput : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY fontChanged)
    Q_PROPERTY(QColor color MEMBER _color NOTIFY colorsChanged)
    Q_PROPERTY(QColor cursorColor MEMBER _cursorColor NOTIFY colorsChanged)
    Q_PROPERTY(QColor selectionColor MEMBER _selectionColor NOTIFY colorsChanged)
    Q_PROPERTY(QColor selectedTextColor MEMBER _selectedTextColor NOTIFY colorsChanged)
    Q_PROPERTY(int cursorPosition READ cursorPosition NOTIFY cursorPositionChanged)
    Q_PROPERTY(QString selectedText READ selectedText NOTIFY selectionChanged)

public:
    explicit LineInput(QQuickItem *parent = nullptr);
    ~LineInput() override;

    QString text() const { return _text; }
    // Replaces the whole text and puts the cursor at its end, as TextInput does.
    void setText(const QString &text);
    QFont font() const { return _font; }
    void setFont(const QFont &font);
    int cursorPosition() const { return _cursor; }
    QString selectedText() const;

    Q_INVOKABLE void selectAll();

    void paint(QPainter *painter) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

signals:
    void textChanged();
    // Only for changes the user makes, not for setText().
    void textEdited();
    void fontChanged();
    void colorsChanged();
    void cursorPositionChanged();
    void selectionChanged();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    std::unique_ptr<QTextLayout> layoutOf(int start, int length) const;
    const QTextLayout &visibleLayout() const;
    qreal lineTop() const;
    qreal cursorX() const;
    int positionAt(qreal x) const;
    int boundaryFrom(int position, int direction, bool byWord) const;
    int firstVisibleWithEndAt(int end) const;

    void edit(const QString &insertion);
    void removeFrom(int position);
    void moveCursor(int position, bool keepAnchor);
    void scrollToCursor();
    void viewChanged();
    bool hasSelection() const { return _anchor != _cursor; }

    QString _text;
    QFont _font;
    QColor _color = Qt::black;
    QColor _cursorColor = Qt::black;
    QColor _selectionColor = Qt::blue;
    QColor _selectedTextColor = Qt::white;
    int _cursor = 0;
    int _anchor = 0;
    int _firstVisible = 0;
    mutable std::unique_ptr<QTextLayout> _visibleLayout;
};
