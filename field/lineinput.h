#pragma once

#include "editmodel.h"
#include "lineview.h"

#include <QPointF>
#include <QString>
#include <QTimer>
#include <QWidget>

class EditMenu;
class QStyleOptionFrame;

// A single-line editable text in the platform style's line-edit frame that lays out and draws
// only the part in view. QLineEdit shapes its whole line on every change, which makes a
// selection of thousands of files take seconds to show and every keystroke after it a visible
// pause; here both cost the same whatever the length of the text. The field is a view of an
// EditModel, which holds the text, cursor and history: whoever owns the model edits the one text
// the field shows, and a key changes it in place. The field draws the stretch its LineView holds
// and takes the keyboard, the mouse, drops and the input method.
class LineInput : public QWidget
{
    Q_OBJECT

public:
    explicit LineInput(EditModel &model, QWidget *parent = nullptr);
    ~LineInput() override;

    EditModel &model() { return _model; }
    const EditModel &model() const { return _model; }
    const LineView &lineView() const { return _view; }
    // Where the text stands inside the frame: the line view's positions are relative to it.
    QRect textArea() const;

    // Shown while the field is empty, and its name for assistive technology.
    const QString &placeholderText() const { return _placeholderText; }
    void setPlaceholderText(const QString &text);
    // The text after each occurrence of this is drawn as a run of its own (see StretchLayout).
    void setRunSeparator(const QString &separator);

    // The edits of the standard keys and the edit menu.
    void selectAll();
    void undo();
    void redo();
    void cut();
    void copy() const;
    void paste();
    void removeSelection();
    bool canPaste() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void initFrameOption(QStyleOptionFrame *option) const;
    // A point of the widget in the text area's coordinates, where the line view has its own.
    QPointF inText(QPointF point) const;
    int positionAt(QPointF point) const { return _view.positionAt(inText(point)); }
    void fitViewToFrame();
    void textReplaced(const EditModel::Change &change);
    void placed(bool hadSelection);
    void caretMoved();
    void offerSelection() const;
    void restartBlinking();
    void showEditMenu(QPoint globalPosition);

    EditModel &_model;
    LineView _view { _model };
    QString _placeholderText;
    // Made when first asked for: the window's first frame need not wait for it.
    EditMenu *_editMenu = nullptr;

    QTimer _blinkTimer;
    bool _cursorShown = true;

    // Where dragged text would go, while a drag is over the field; -1 otherwise.
    int _dropPosition = -1;

    QTimer _tripleClickTimer;
    QPointF _doubleClickPoint;
    bool _selectingWords = false;
    EditModel::Stretch _word { 0, 0 };
};
