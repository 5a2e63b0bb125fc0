#pragma once

#include "stretchlayout.h"

#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <memory>

class EditModel;
class QInputMethodEvent;

// The part of a field's line that is in view: which stretch of the text it shows, laid out, and
// where positions stand in the field. Only that stretch is laid out, so a long text costs no
// more than a short one. After a change the owner asks scrollToCursor() when the cursor should
// come into view.
class LineView
{
public:
    explicit LineView(const EditModel &model);
    ~LineView();
    LineView(const LineView &) = delete;
    LineView &operator=(const LineView &) = delete;

    const QFont &font() const { return _font; }
    void setFont(const QFont &font);
    // The style's width of the text cursor, kept room for at the far edge.
    void setCursorWidth(qreal width);
    const QString &runSeparator() const { return _runSeparator; }
    void setRunSeparator(const QString &separator);
    // The input method's text being composed, shown at the cursor.
    bool composing() const { return !_preedit.text.isEmpty(); }
    void compose(const QInputMethodEvent &event);
    void endComposing();
    // Whether the stretch in view changes with the new size.
    bool resize(QSizeF size);
    // The text changed from `position` on: the view starts there at the latest.
    void textChanged(int position);
    void scrollToCursor();

    const StretchLayout &stretch() const;
    // Where the stretch's layout is drawn in the field.
    QPointF origin() const { return QPointF(stretchX(), lineTop()); }
    QRectF cursorRectangle() const;
    // The caret at a position in view, as for a drop; an empty box out of view.
    QRectF caretAt(int position) const;
    // The box of the character at a position, and the position nearest a point, in the field.
    QRectF characterRectangle(int position) const;
    int positionAt(QPointF point) const;

private:
    std::unique_ptr<StretchLayout> layoutOf(int start, int end) const;
    void invalidate() { _stretch.reset(); }
    qreal room() const { return _size.width() - _cursorWidth; }
    bool inView(qreal x) const { return x >= 0 && x <= room(); }
    qreal stretchX() const;
    qreal lineTop() const;
    qreal cursorX() const;
    int firstVisibleWithEndAt(int end) const;

    const EditModel &_model;
    QFont _font;
    QString _runSeparator;
    qreal _cursorWidth = 1;
    StretchLayout::Preedit _preedit;
    int _preeditCursor = 0;
    QSizeF _size { 0, 0 };
    int _firstVisible = 0;
    mutable std::unique_ptr<StretchLayout> _stretch;
};
