#pragma once

#include <QAccessible>
#include <QString>

// The character, word or sentence before (direction < 0), at (0) or after (> 0) an offset of a
// text interface's text, as Qt 6.4's own search finds it, except where that search never ends:
// at an offset with no item edge before it (the end of the text, or spaces at its start). There
// the answers are GTK's: at the end the item the last character belongs to, before the first
// item the empty stretch at the start. Lines and the whole text are Qt's.
QString textNear(const QAccessibleTextInterface &text, int offset, int direction,
                 QAccessible::TextBoundaryType boundaryType, int *startOffset, int *endOffset);
