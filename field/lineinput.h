#pragma once

#include "editmodel.h"
#include "lineview.h"

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QQuickPaintedItem>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

// A single-line editable text that lays out and draws only the part in view. Qt's TextInput
// shapes and draws its whole line on every change, which makes a selection of thousands of
// files take seconds to show and every keystroke after it a visible pause; here both cost the
// same whatever the length of the text. The text, cursor and history are an EditModel's; the
// item draws the stretch its LineView holds and takes the keyboard, the mouse and the input
// method.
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

    QString text() const { return _model.text(); }
    int length() const { return _model.length(); }
    // As EditModel::setText(); a new text also ends composing and a drag over words.
    void setText(const QString &text);
    QFont font() const { return _view.font(); }
    void setFont(const QFont &font);
    QString runSeparator() const { return _view.runSeparator(); }
    void setRunSeparator(const QString &separator);
    int cursorPosition() const { return _model.cursor(); }
    void setCursorPosition(int position);
    int selectionStart() const { return _model.selectionStart(); }
    int selectionEnd() const { return _model.selectionEnd(); }
    QString selectedText() const { return _model.selectedText(); }
    bool canUndo() const { return _model.canUndo(); }
    bool canRedo() const { return _model.canRedo(); }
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

    EditModel &model() { return _model; }
    const EditModel &model() const { return _model; }
    const LineView &lineView() const { return _view; }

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
    void textReplaced(const EditModel::Change &change);
    void placed(bool hadSelection);
    void caretMoved();
    void offerSelection() const;
    void restartBlinking();

    EditModel _model;
    LineView _view { _model };
    QColor _color = Qt::black;
    QColor _cursorColor = Qt::black;
    QColor _selectionColor = Qt::blue;
    QColor _selectedTextColor = Qt::white;

    QTimer _blinkTimer;
    bool _cursorShown = true;

    // Where dragged text would go, while a drag is over the field; -1 otherwise.
    int _dropPosition = -1;

    QTimer _tripleClickTimer;
    QPointF _doubleClickPoint;
    bool _selectingWords = false;
    EditModel::Stretch _word { 0, 0 };
};
