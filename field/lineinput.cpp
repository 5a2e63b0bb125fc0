/*
 * Shows an EditModel as one framed line of text with selection, caret and placeholder, and keeps
 * that picture in step with it. Editing calls only change the model; its signals come back through
 * textReplaced(), placed() and caretMoved(), which bring the line view, the blinking and assistive
 * technology up to date. An edit by another user of the model therefore takes the same path as a
 * key. Painting and hit testing share textArea(), which depends on the style, so the view is
 * refitted when size, font or style changes.
 */
#include "lineinput.h"

#include "accessiblefactory.h"
#include "editmenu.h"
#include "lineinputaccessible.h"

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethod>
#include <QMimeData>
#include <QPainter>
#include <QStyle>
#include <QStyleHints>
#include <QStyleOptionFrame>
#include <QTextLayout>

#include <algorithm>
#include <utility>

namespace {

// Room between the frame's contents and the text, as QLineEdit keeps it.
constexpr int horizontalMargin = 2;
// Enters the size hints only: textArea() takes nothing off the height.
constexpr int verticalMargin = 1;

// Tells assistive technology about a change, while one listens.
template<typename Event, typename... Arguments>
void announce(LineInput *input, Arguments &&...arguments)
{
    if (!QAccessible::isActive())
        return;
    Event event(input, std::forward<Arguments>(arguments)...);
    QAccessible::updateAccessibility(&event);
}

} // namespace

LineInput::LineInput(EditModel &model, QWidget *parent)
    : QWidget(parent)
    , _model(model)
{
    installAccessibleFactory<LineInput, LineInputAccessible>();
    setFocusPolicy(Qt::StrongFocus);
    // Qt sends input method events only to widgets that have this set.
    setAttribute(Qt::WA_InputMethodEnabled);
    setAttribute(Qt::WA_MacShowFocusRect);
    setAcceptDrops(true);
    setCursor(Qt::IBeamCursor);
    setSizePolicy(QSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed, QSizePolicy::LineEdit));
    _view.setFont(font());
    connect(&_model, &EditModel::replaced, this, &LineInput::textReplaced);
    connect(&_model, &EditModel::placed, this, &LineInput::placed);
    connect(&_model, &EditModel::cursorPositionChanged, this, &LineInput::caretMoved);
    connect(&_blinkTimer, &QTimer::timeout, this, [this] {
        _cursorShown = !_cursorShown;
        update();
    });
    // Single shot, so that isActive() means a double click came within the last interval and a
    // further press may be a triple click.
    _tripleClickTimer.setSingleShot(true);
}

LineInput::~LineInput() = default;

void LineInput::setPlaceholderText(const QString &text)
{
    _placeholderText = text;
    update();
}

void LineInput::setRunSeparator(const QString &separator)
{
    _view.setRunSeparator(separator);
    update();
}

// For a new text and an edit alike; in QLineEdit's order: the change, the selection it took
// away, then (in caretMoved()) the caret.
void LineInput::textReplaced(const EditModel::Change &change)
{
    if (change.newText) {
        // A new text ends composing and a drag over words.
        _selectingWords = false;
        _word = { 0, 0 };
        // Both sides drop the composed text, the view its own and the platform's input method its
        // own; otherwise composing begun in the old text could go on in the new one.
        if (_view.composing()) {
            _view.endComposing();
            QGuiApplication::inputMethod()->reset();
        }
    }
    // The view must know of the change before it scrolls, since the caret's place depends on the
    // text laid out around it.
    _view.textChanged(change.position);
    _view.scrollToCursor();
    restartBlinking();
    if (!change.newText)
        QGuiApplication::inputMethod()->update(Qt::ImQueryInput);
    // What was removed and inserted picks the event: typing "b" into "ac" at 1 removes nothing and
    // is told as an insertion at 1, deleting it again as a removal at 1, and typing over a
    // selection as an update. A new text is an update from 0.
    if (change.newText)
        announce<QAccessibleTextUpdateEvent>(this, 0, change.removed, change.inserted);
    else if (change.inserted.isEmpty())
        announce<QAccessibleTextRemoveEvent>(this, change.position, change.removed);
    else if (change.removed.isEmpty())
        announce<QAccessibleTextInsertEvent>(this, change.position, change.inserted);
    else
        announce<QAccessibleTextUpdateEvent>(this, change.position, change.removed,
                                             change.inserted);
    // Equal ends tell the listener that nothing is selected any more.
    if (change.hadSelection)
        announce<QAccessibleTextSelectionEvent>(this, _model.cursor(), _model.cursor());
}

void LineInput::placed(bool hadSelection)
{
    _view.scrollToCursor();
    restartBlinking();
    QGuiApplication::inputMethod()->update(Qt::ImQueryInput);
    // A selection that has just gone is told too, or a listener would go on believing in it. A
    // caret that moves with no selection before or after sends no selection event.
    if (_model.hasSelection() || hadSelection)
        announce<QAccessibleTextSelectionEvent>(this, _model.selectionStart(),
                                                _model.selectionEnd());
}

// As QLineEdit: one caret event for each move, after the change that made it.
void LineInput::caretMoved()
{
    announce<QAccessibleTextCursorEvent>(this, _model.cursor());
}

bool LineInput::canPaste() const
{
    // Only whether there is text: a long one need not be read to tell.
    const QMimeData *clipped = QGuiApplication::clipboard()->mimeData();
    return clipped && clipped->hasText();
}

void LineInput::selectAll()
{
    _model.select(0, _model.length());
}

void LineInput::undo()
{
    _model.undo();
}

void LineInput::redo()
{
    _model.redo();
}

void LineInput::cut()
{
    if (!_model.hasSelection())
        return;
    // Copying comes first, as the removal takes away the text to be copied.
    copy();
    _model.removeSelection();
}

void LineInput::copy() const
{
    // With nothing selected, the clipboard keeps what it has.
    if (_model.hasSelection())
        QGuiApplication::clipboard()->setText(_model.selectedText());
}

// As QLineEdit, the exact text: line breaks and other controls are drawn as marks.
void LineInput::paste()
{
    _model.insert(QGuiApplication::clipboard()->text());
}

void LineInput::removeSelection()
{
    _model.removeSelection();
}

// Where the platform has a primary selection, selecting text offers it there.
void LineInput::offerSelection() const
{
    // Called from the key and mouse handlers, not from placed(): a selection made by Tab or by
    // other code leaves the primary selection as it is.
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (_model.hasSelection() && clipboard->supportsSelection())
        clipboard->setText(_model.selectedText(), QClipboard::Selection);
}

void LineInput::restartBlinking()
{
    // Each edit or move shows the caret at once and starts a full interval anew, so it stays
    // visible while the user types. The flash time covers one whole cycle: 1000 ms toggles the
    // caret every 500 ms. With a time of 0 the timer stops and the caret stays on.
    _cursorShown = true;
    const int flashTime = QGuiApplication::styleHints()->cursorFlashTime();
    if (hasFocus() && flashTime > 0)
        _blinkTimer.start(flashTime / 2);
    else
        _blinkTimer.stop();
    update();
}

void LineInput::showEditMenu(QPoint globalPosition)
{
    if (!_editMenu)
        _editMenu = new EditMenu(*this);
    // The menu key may come both as a key and as a context menu event: one menu.
    if (!_editMenu->isVisible())
        _editMenu->popup(globalPosition);
}

// As QLineEdit draws its frame.
void LineInput::initFrameOption(QStyleOptionFrame *option) const
{
    // Must come first: it sets the rectangle to the whole widget, which the next line narrows to
    // the contents.
    option->initFrom(this);
    option->rect = contentsRect();
    option->lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, option, this);
    option->midLineWidth = 0;
    option->state |= QStyle::State_Sunken;
    option->features = QStyleOptionFrame::None;
}

QRect LineInput::textArea() const
{
    // Asked of the style anew on each call, so it needs no updating. A contents rectangle starting
    // at x 3 and 194 wide gives a text area starting at x 5 and 190 wide.
    QStyleOptionFrame frame;
    initFrameOption(&frame);
    return style()
        ->subElementRect(QStyle::SE_LineEditContents, &frame, this)
        .marginsRemoved(QMargins(horizontalMargin, 0, horizontalMargin, 0));
}

QPointF LineInput::inText(QPointF point) const
{
    return point - textArea().topLeft();
}

void LineInput::fitViewToFrame()
{
    QStyleOptionFrame frame;
    initFrameOption(&frame);
    // Caret width and size are set before scrolling, which relies on both: a caret that was in
    // view may lie outside a narrower area.
    _view.setCursorWidth(style()->pixelMetric(QStyle::PM_TextCursorWidth, &frame, this));
    _view.resize(textArea().size());
    _view.scrollToCursor();
    update();
}

// As QLineEdit's: room for a line of the font, and about 17 characters.
QSize LineInput::sizeHint() const
{
    // A layout may ask for the hint before the field is first shown, when the style has not yet
    // settled its font.
    ensurePolished();
    const QFontMetrics metrics(font());
    // A font 12 high counts as 14 and gives 16, one 17 high gives 19. An "x" 7 wide gives 7 * 17 +
    // 4 = 123. The style then adds its frame.
    const int height = std::max(metrics.height(), 14) + 2 * verticalMargin;
    const int width = metrics.horizontalAdvance(QLatin1Char('x')) * 17 + 2 * horizontalMargin;
    QStyleOptionFrame frame;
    initFrameOption(&frame);
    return style()->sizeFromContents(QStyle::CT_LineEdit, &frame, QSize(width, height), this);
}

QSize LineInput::minimumSizeHint() const
{
    ensurePolished();
    const QFontMetrics metrics(font());
    // No lower limit of 14 here, and room for just one character, the font's widest.
    const int height = metrics.height() + 2 * verticalMargin;
    const int width = metrics.maxWidth() + 2 * horizontalMargin;
    QStyleOptionFrame frame;
    initFrameOption(&frame);
    return style()->sizeFromContents(QStyle::CT_LineEdit, &frame, QSize(width, height), this);
}

void LineInput::resizeEvent(QResizeEvent *)
{
    fitViewToFrame();
}

void LineInput::changeEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::FontChange:
        // The view gets the font before it is refitted, so that it scrolls by the new character
        // widths.
        _view.setFont(font());
        fitViewToFrame();
        break;
    case QEvent::StyleChange:
        // The frame and the caret width come from the style, so the text area can change while the
        // widget's size does not.
        fitViewToFrame();
        break;
    default:
        break;
    }
    QWidget::changeEvent(event);
}

void LineInput::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QStyleOptionFrame frame;
    initFrameOption(&frame);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &frame, &painter, this);

    const QRect area = textArea();
    // The clip is set in widget coordinates, hence before the translation, which would shift it a
    // second time.
    painter.setClipRect(area);
    painter.translate(area.topLeft());
    const QPalette &colours = palette();
    // Composed text is not yet in the model, so an empty model alone does not mean that the field
    // looks empty.
    if (_model.length() == 0 && !_view.composing() && !_placeholderText.isEmpty()) {
        painter.setPen(colours.color(QPalette::PlaceholderText));
        const QString elided
            = fontMetrics().elidedText(_placeholderText, Qt::ElideRight, area.width());
        painter.drawText(QRect(QPoint(0, 0), area.size()), Qt::AlignLeft | Qt::AlignVCenter,
                         elided);
    }

    const StretchLayout &stretch = _view.stretch();
    QList<QTextLayout::FormatRange> selections;
    if (_model.hasSelection()) {
        // The model counts from the start of the text, the layout from the start of its stretch,
        // so both ends are converted and the length is taken between the converted ones.
        const int from = stretch.toLayout(_model.selectionStart());
        QTextLayout::FormatRange range;
        range.start = from;
        range.length = stretch.toLayout(_model.selectionEnd()) - from;
        range.format.setBackground(colours.brush(QPalette::Highlight));
        range.format.setForeground(colours.brush(QPalette::HighlightedText));
        selections.append(range);
    }
    painter.setPen(colours.color(QPalette::Text));
    stretch.layout().draw(&painter, _view.origin(), selections);
    const QColor cursorColour = colours.color(QPalette::Text);
    // The focus is checked here as well, because restartBlinking() leaves _cursorShown true in a
    // field without it. Drawn after the text, the caret is not covered by the selection's
    // background.
    if (hasFocus() && _cursorShown)
        painter.fillRect(_view.cursorRectangle(), cursorColour);
    // The drop caret, as QLineEdit shows it where dragged text would go.
    const QRectF dropCaret = _dropPosition >= 0 ? _view.caretAt(_dropPosition) : QRectF();
    if (!dropCaret.isNull())
        painter.fillRect(dropCaret, cursorColour);
}

QVariant LineInput::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // The input method sees a stretch of text around the cursor, never the whole text, and
    // never half a character.
    const EditModel::Stretch surrounding = _model.around(_model.cursor());
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImFont:
        return _view.font();
    case Qt::ImCursorRectangle:
        // The view's rectangle is relative to the text area, while the input method expects widget
        // coordinates; keyPressEvent() also places the edit menu by it.
        return _view.cursorRectangle().translated(textArea().topLeft());
    case Qt::ImSurroundingText:
        // Text, cursor and anchor must refer to the same stretch. If it runs from 100 to 164 with
        // the cursor at 130, the input method gets 64 characters and a cursor at 30.
        return _model.text().mid(surrounding.start, surrounding.end - surrounding.start);
    case Qt::ImCursorPosition:
        return _model.cursor() - surrounding.start;
    case Qt::ImAnchorPosition:
        // The anchor may lie outside the stretch: with one from 100 to 164, an anchor at 20 is
        // given as 0 and one at 500 as 64.
        return std::clamp(_model.anchor() - surrounding.start, 0,
                          surrounding.end - surrounding.start);
    case Qt::ImCurrentSelection:
        return _model.selectedText();
    default:
        return QWidget::inputMethodQuery(query);
    }
}
