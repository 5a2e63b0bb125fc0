#pragma once

#include <QObject>
#include <QString>

#include <algorithm>
#include <optional>
#include <vector>

// What a single-line field holds, without a window: its text, cursor and selection, and an undo
// history that merges edits as QLineEdit does. Every change is told by signals, whoever made it:
// the keyboard, the mouse or assistive technology.
class EditModel : public QObject
{
    Q_OBJECT

public:
    // A stretch [start, end) of the text.
    struct Stretch
    {
        int start;
        int end;
    };

    // One replacement of text, as told to those who draw and announce it.
    struct Change
    {
        int position;
        QString removed;
        QString inserted;
        int cursorBefore;
        bool hadSelection;
        // The whole text was set anew, not edited.
        bool newText;
    };

    // The character at i, whole where a surrogate pair starts there.
    static char32_t codePointAt(const QString &text, int i);

    // Characters either side of an offset that a search around it looks at first.
    static constexpr int searchReach = 64;

    const QString &text() const { return _text; }
    int length() const { return int(_text.size()); }
    int cursor() const { return _cursor; }
    int anchor() const { return _anchor; }
    int selectionStart() const { return std::min(_anchor, _cursor); }
    int selectionEnd() const { return std::max(_anchor, _cursor); }
    bool hasSelection() const { return _anchor != _cursor; }
    QString selectedText() const;
    // As QLineEdit's automatic direction: the first letter with a direction decides.
    bool rightToLeft() const { return _rightToLeft; }
    bool canUndo() const { return _applied > 0; }
    bool canRedo() const { return _applied < _history.size(); }

    // Replaces the whole text, puts the cursor at its end and, as QLineEdit does, clears the
    // undo history.
    void setText(const QString &text);
    void select(int anchor, int cursor);
    void moveCursor(int position, bool keepAnchor);
    // By a character or a word, towards the end for positive steps; in right-to-left text the
    // steps go the other way, as the keys do in QLineEdit.
    void moveLogically(int steps, bool byWord, bool keepAnchor);

    // The user's edits, each with its place in the undo history.
    void type(const QString &text);
    // Replaces the selection, or inserts at the cursor.
    void insert(const QString &text);
    void replace(int start, int end, const QString &text);
    void removeSelection();
    void removeBefore();
    void removeAfter();
    void removeToStart();
    void removeWord(int direction);
    void undo();
    void redo();

    // The cursor position after (direction > 0) or before a character or a word from a position,
    // as QLineEdit steps: grapheme clusters, and words as QTextLayout skips them.
    int boundaryFrom(int position, int direction, bool byWord) const;
    // The word a double-click at a position selects, without the spaces after it.
    Stretch wordAt(int position) const;

    // [start, end) within the text, each edge moved out of a surrogate pair it would split.
    Stretch wholeStretch(int start, int end) const;
    Stretch around(int offset) const
    {
        return wholeStretch(offset - searchReach, offset + searchReach);
    }
    // Runs `search` on a stretch around `offset`, then on one twice as wide and so on, until it
    // gives an answer: it gives none while what it found may go on past a cut edge.
    template<typename Search> auto searchAround(int offset, Search search) const
    {
        for (int reach = searchReach;; reach *= 2) {
            if (auto found = search(wholeStretch(offset - reach, offset + reach)))
                return *found;
        }
    }

signals:
    // Before cursorPositionChanged() of the same replacement.
    void replaced(const EditModel::Change &change);
    // The cursor or the anchor was set.
    void placed(bool hadSelection);
    void cursorPositionChanged();

private:
    // Typing right after a removed selection belongs to the same step, as in QLineEdit.
    enum class EditKind { Typing, Removing, RemovingSelection, Other };
    // One entry of the undo history: what was removed and inserted at a position, never the
    // whole text.
    struct Edit
    {
        int position;
        QString removed;
        QString inserted;
        int cursorBefore;
        int anchorBefore;
        EditKind kind;
    };

    void edit(const QString &insertion, EditKind kind);
    void edit(int from, int to, const QString &insertion, EditKind kind);
    void removeFrom(int position, EditKind kind);
    void record(int from, const QString &removed, const QString &inserted, EditKind kind);
    void apply(int from, const QString &removed, const QString &insertion);
    void changed(const Change &change);
    void caretMoved(int cursorBefore);
    void updateDirection(int from, int removed, int inserted);
    void directionFrom(int firstStrong);
    int wholeCharacterAt(int position) const;

    QString _text;
    int _cursor = 0;
    int _anchor = 0;
    bool _rightToLeft = false;
    // Where the letter that decides the direction stands; -1 while there is none.
    int _firstStrong = -1;

    std::vector<Edit> _history;
    size_t _applied = 0;
    // A cursor move ends the run of typing that one undo takes back.
    bool _historySeparated = true;
};
