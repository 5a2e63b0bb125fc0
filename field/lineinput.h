#pragma once

#include "stretchlayout.h"

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QQuickPaintedItem>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <vector>

// A single-line editable text that lays out and draws only the part in view. Qt's TextInput
// shapes and draws its whole line on every change, which makes a selection of thousands of
// files take seconds to show and every keystroke after it a visible pause; here both cost the
// same whatever the length of the text.
class LineInput : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    // For bindings that need no copy of a long text.
    Q_PROPERTY(int length READ length NOTIFY textChanged)
    Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY fontChanged)
    Q_PROPERTY(QColor color MEMBER _color NOTIFY colorsChanged)
    Q_PROPERTY(QColor cursorColor MEMBER _cursorColor NOTIFY colorsChanged)
    Q_PROPERTY(QColor selectionColor MEMBER _selectionColor NOTIFY colorsChanged)
    Q_PROPERTY(QColor selectedTextColor MEMBER _selectedTextColor NOTIFY colorsChanged)
    // The text after each occurrence of this is drawn as a run of its own (see StretchLayout).
    Q_PROPERTY(
        QString runSeparator READ runSeparator WRITE setRunSeparator NOTIFY runSeparatorChanged)
    Q_PROPERTY(
        int cursorPosition READ cursorPosition WRITE setCursorPosition NOTIFY cursorPositionChanged)
    Q_PROPERTY(int selectionStart READ selectionStart NOTIFY selectionChanged)
    Q_PROPERTY(int selectionEnd READ selectionEnd NOTIFY selectionChanged)
    Q_PROPERTY(QString selectedText READ selectedText NOTIFY selectionChanged)
    Q_PROPERTY(bool canUndo READ canUndo NOTIFY historyChanged)
    Q_PROPERTY(bool canRedo READ canRedo NOTIFY historyChanged)
    Q_PROPERTY(bool canPaste READ canPaste NOTIFY canPasteChanged)

public:
    explicit LineInput(QQuickItem *parent = nullptr);
    ~LineInput() override;

    QString text() const { return _text; }
    int length() const { return int(_text.size()); }
    // Replaces the whole text, puts the cursor at its end and, as QLineEdit does, clears the
    // undo history.
    void setText(const QString &text);
    QFont font() const { return _font; }
    void setFont(const QFont &font);
    QString runSeparator() const { return _runSeparator; }
    void setRunSeparator(const QString &separator);
    int cursorPosition() const { return _cursor; }
    void setCursorPosition(int position);
    int selectionStart() const { return std::min(_anchor, _cursor); }
    int selectionEnd() const { return std::max(_anchor, _cursor); }
    QString selectedText() const;
    bool canUndo() const { return _applied > 0; }
    bool canRedo() const { return _applied < _history.size(); }
    bool canPaste() const;
    // The edit menu's actions, with the standard keys that trigger them.
    enum class EditAction { Undo, Redo, Cut, Copy, Paste, SelectAll };
    Q_ENUM(EditAction)
    // How the platform writes an action's shortcut, for menus.
    Q_INVOKABLE static QString shortcutText(LineInput::EditAction action);

    Q_INVOKABLE void select(int start, int end);
    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void undo();
    Q_INVOKABLE void redo();
    Q_INVOKABLE void cut();
    Q_INVOKABLE void copy() const;
    Q_INVOKABLE void paste();
    Q_INVOKABLE void removeSelection();
    // Replaces [start, end) as an edit of the user's, with its place in the undo history.
    void replace(int start, int end, const QString &text);
    // The box of the character at a position, and the position nearest a point, in the item.
    QRectF characterRectangle(int position) const;
    int positionAt(QPointF point) const;

    void paint(QPainter *painter) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

signals:
    void textChanged();
    // Only for changes the user makes, not for setText().
    void textEdited();
    void fontChanged();
    void colorsChanged();
    void runSeparatorChanged();
    void cursorPositionChanged();
    void selectionChanged();
    void historyChanged();
    void canPasteChanged();
    // A right-click or the menu key asks for the context menu, at this point in the item.
    void contextMenuRequested(QPointF position);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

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

    std::unique_ptr<StretchLayout> layoutOf(int start, int end) const;
    const StretchLayout &view() const;
    qreal room() const;
    qreal viewOffset() const;
    qreal lineTop() const;
    qreal cursorX() const;
    bool inView(qreal x) const { return x >= 0 && x <= room(); }
    int boundaryFrom(int position, int direction, bool byWord) const;
    int wholeCharacterAt(int position) const;
    int previousCodePoint() const;
    int firstVisibleWithEndAt(int end) const;
    void selectWordAt(int position);

    // Replaces the selection, or [from, to).
    void edit(const QString &insertion, EditKind kind);
    void edit(int from, int to, const QString &insertion, EditKind kind);
    void record(int from, const QString &removed, const QString &inserted, EditKind kind);
    void apply(int from, int length, const QString &insertion);
    void updateDirection(int from, int removed, int inserted);
    void directionFrom(int firstStrong);
    void removeFrom(int position, EditKind kind);
    void removeWord(int direction);
    void cutToTheEnd();
    void moveCursor(int position, bool keepAnchor);
    void place(int anchor, int cursor);
    void moveLogically(int steps, bool byWord, bool keepAnchor);
    void offerSelection() const;
    void scrollToCursor();
    void viewChanged();
    void restartBlinking();
    void caretMoved(int cursorBefore);
    bool hasSelection() const { return _anchor != _cursor; }

    QString _text;
    QFont _font;
    QColor _color = Qt::black;
    QColor _cursorColor = Qt::black;
    QColor _selectionColor = Qt::blue;
    QColor _selectedTextColor = Qt::white;
    QString _runSeparator;
    bool _rightToLeft = false;
    // Where the letter that decides the direction stands; -1 while there is none.
    int _firstStrong = -1;
    int _cursor = 0;
    int _anchor = 0;
    int _firstVisible = 0;
    mutable std::unique_ptr<StretchLayout> _view;

    std::vector<Edit> _history;
    size_t _applied = 0;
    // A cursor move ends the run of typing that one undo takes back.
    bool _historySeparated = true;

    StretchLayout::Preedit _preedit;
    int _preeditCursor = 0;

    QTimer _blinkTimer;
    bool _cursorShown = true;

    // Where dragged text would go, while a drag is over the field; -1 otherwise.
    int _dropPosition = -1;

    QTimer _tripleClickTimer;
    QPointF _doubleClickPoint;
    bool _selectingWords = false;
    int _wordStart = 0;
    int _wordEnd = 0;
};
