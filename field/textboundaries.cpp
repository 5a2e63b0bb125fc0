/*
 * Finds the character, word or sentence near an offset by stepping a QTextBoundaryFinder over the
 * whole text from one item edge to the next. Other boundary types go to QAccessibleTextInterface's
 * own search. Both offsets stay -1 and the result is empty when the offset is out of range or no
 * item follows.
 */
#include "textboundaries.h"

#include <QTextBoundaryFinder>

QString textNear(const QAccessibleTextInterface &text, int offset, int direction,
                 QAccessible::TextBoundaryType boundaryType, int *startOffset, int *endOffset)
{
    QTextBoundaryFinder::BoundaryType type = QTextBoundaryFinder::Grapheme;
    switch (boundaryType) {
    case QAccessible::CharBoundary:
        break;
    case QAccessible::WordBoundary:
        type = QTextBoundaryFinder::Word;
        break;
    case QAccessible::SentenceBoundary:
        type = QTextBoundaryFinder::Sentence;
        break;
    default:
        // The qualified calls bypass virtual dispatch, so an override that calls textNear() is not
        // entered again from here.
        return direction < 0 ? text.QAccessibleTextInterface::textBeforeOffset(
                                   offset, boundaryType, startOffset, endOffset)
            : direction > 0 ? text.QAccessibleTextInterface::textAfterOffset(offset, boundaryType,
                                                                             startOffset, endOffset)
                            : text.QAccessibleTextInterface::textAtOffset(offset, boundaryType,
                                                                          startOffset, endOffset);
    }

    const QString whole = text.text(0, text.characterCount());
    const int length = int(whole.size());
    if (offset == -1)
        offset = length;
    *startOffset = *endOffset = -1;
    // Nothing stands before offset 0 or after the end, so each direction leaves out its own edge.
    const bool outside = direction < 0 ? offset <= 0 || offset > length
        : direction > 0                ? offset < 0 || offset >= length
                                       : offset < 0 || offset > length;
    if (whole.isEmpty() || outside)
        return QString();
    if (direction == 0 && offset == length) {
        if (type == QTextBoundaryFinder::Grapheme)
            return QString();
        // No item begins at the end, so the search starts from the last character, found by
        // grapheme because it may take several units: after a surrogate pair ending at 5, the
        // offset becomes 3.
        QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, whole);
        characters.setPosition(length);
        offset = int(characters.toPreviousBoundary());
    }

    QTextBoundaryFinder finder(type, whole);
    // Some boundaries are mere break opportunities; only those where an item starts or ends count.
    const auto atEdge = [&finder] {
        return finder.boundaryReasons()
            & (QTextBoundaryFinder::StartOfItem | QTextBoundaryFinder::EndOfItem);
    };
    // Returns `from` itself when it is an edge, and 0 when there is none before it.
    const auto edgeBefore = [&finder, &atEdge](int from) {
        finder.setPosition(from);
        int at = from;
        while (at > 0 && !atEdge())
            at = int(finder.toPreviousBoundary());
        return at;
    };
    // Looks strictly after `from`; stops at the end of the text even without an edge there.
    const auto edgeAfter = [&finder, &atEdge, length](int from) {
        finder.setPosition(from);
        int at = int(finder.toNextBoundary());
        while (at > 0 && at < length && !atEdge())
            at = int(finder.toNextBoundary());
        return at;
    };

    // Gaps count as items: for words in "one two", before offset 5 comes the space, 3 to 4. The
    // search for the start begins one unit back, since edgeBefore() would otherwise return the
    // same edge.
    if (direction < 0) {
        *endOffset = edgeBefore(offset);
        *startOffset = *endOffset > 0 ? edgeBefore(*endOffset - 1) : 0;
    } else if (direction > 0) {
        const int start = edgeAfter(offset);
        const int end = start >= 0 && start < length ? edgeAfter(start) : -1;
        if (end > start) {
            *startOffset = start;
            *endOffset = end;
        }
    } else {
        *startOffset = edgeBefore(offset);
        *endOffset = edgeAfter(*startOffset);
    }
    if (*startOffset < 0)
        return QString();
    return whole.mid(*startOffset, *endOffset - *startOffset);
}
