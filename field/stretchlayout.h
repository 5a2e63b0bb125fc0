#pragma once

#include <QList>
#include <QString>
#include <QTextLayout>

class QFont;

// A stretch of a field's text, laid out as it is drawn. Characters that would hide, steer the
// text or end the line (controls, bidi formatting, line separators and the other format
// characters but the joiners) are shown as visible marks in their place, so the text itself
// stays exact and a position in it stays a position on screen. Pieces of text after each
// `separator` are isolated runs: what one piece holds cannot reorder the next. A pre-edit from the
// input method is laid out at the cursor.
class StretchLayout
{
public:
    struct Preedit
    {
        int position = -1;
        QString text;
        QList<QTextLayout::FormatRange> formats;
    };

    StretchLayout(const QString &text, int start, int end, const QFont &font, bool rightToLeft,
                  const QString &separator, const Preedit &preedit);

    int start() const { return _start; }
    int end() const { return _end; }
    const QTextLayout &layout() const { return _layout; }
    QTextLine line() const { return _layout.lineAt(0); }
    qreal width() const { return line().naturalTextWidth(); }
    bool holdsPreedit() const { return _preeditAt >= 0; }

    // Index in the laid-out string of a text position in [start, end]; at the pre-edit's
    // position this is where the pre-edit begins.
    int toLayout(int position) const;
    int fromLayout(int index) const;
    qreal xOf(int position) const { return line().cursorToX(toLayout(position)); }
    int positionAt(qreal x) const { return fromLayout(line().xToCursor(x)); }

private:
    int _start;
    int _end;
    int _lead = 0;
    // Text positions that begin an isolated run inside the stretch; two marks stand before each.
    QList<int> _runStarts;
    int _preeditAt = -1;
    int _preeditLength = 0;
    QTextLayout _layout;
};
