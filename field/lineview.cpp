/*
 * Lays out only the part of a line that is in view and answers from that layout where the cursor,
 * characters and points stand. Changes drop the cached layout, and the next call to stretch()
 * builds it again from the model as it is then. The view's start moves back in textChanged() and
 * either way in scrollToCursor(). Layout coordinates become field coordinates by adding stretchX()
 * and lineTop().
 */
#include "lineview.h"

#include "editmodel.h"

#include <QInputMethodEvent>
#include <QTextCharFormat>

#include <algorithm>
#include <cmath>

namespace {

// Characters laid out at a time; doubled until they fill the width, but never past the cap, so
// that a text of zero-width characters costs no more than any other.
constexpr int windowLength = 128;
constexpr int windowCap = 1024;

} // namespace

// The model is kept by reference and must outlive the view.
LineView::LineView(const EditModel &model)
    : _model(model)
{ }

LineView::~LineView() = default;

void LineView::setFont(const QFont &font)
{
    _font = font;
    invalidate();
}

// No new layout is needed: the width enters through room(), which is worked out on each call.
void LineView::setCursorWidth(qreal width)
{
    _cursorWidth = width;
}

void LineView::setRunSeparator(const QString &separator)
{
    _runSeparator = separator;
    invalidate();
}

void LineView::compose(const QInputMethodEvent &event)
{
    _preedit = StretchLayout::Preedit();
    _preeditCursor = 0;
    if (!event.preeditString().isEmpty()) {
        _preedit.position = _model.cursor();
        _preedit.text = event.preeditString();
        _preeditCursor = int(_preedit.text.size());
        // The whole pre-edit is underlined; the input method's own formats come on top.
        QTextCharFormat underlined;
        underlined.setFontUnderline(true);
        _preedit.formats.append({ 0, int(_preedit.text.size()), underlined });
        for (const QInputMethodEvent::Attribute &attribute : event.attributes()) {
            if (attribute.type == QInputMethodEvent::Cursor) {
                // An offset within the pre-edit, replacing the default place at its end.
                _preeditCursor = attribute.start;
            } else if (attribute.type == QInputMethodEvent::TextFormat) {
                QTextCharFormat format = attribute.value.value<QTextFormat>().toCharFormat();
                if (format.isValid())
                    _preedit.formats.append({ attribute.start, attribute.length, format });
            }
        }
    }
    invalidate();
}

void LineView::endComposing()
{
    _preedit = StretchLayout::Preedit();
    _preeditCursor = 0;
    invalidate();
}

bool LineView::resize(QSizeF size)
{
    // Height only moves the line, which lineTop() works out each time; width decides how much text
    // is laid out.
    const bool widthChanged = size.width() != _size.width();
    _size = size;
    if (widthChanged)
        invalidate();
    return widthChanged;
}

void LineView::textChanged(int position)
{
    // Text before the change is untouched, so an earlier start stays valid; with the view at 40
    // and a change at 10, it now starts at 10.
    _firstVisible = std::min(_firstVisible, position);
    invalidate();
}

void LineView::scrollToCursor()
{
    if (room() <= 0)
        return;
    const int cursor = _model.cursor();
    const int before = _firstVisible;
    if (cursor < _firstVisible) {
        _firstVisible = cursor;
    } else {
        const StretchLayout &shown = stretch();
        // The end is checked first because toLayout() clamps: a cursor past the stretch would be
        // measured at the stretch's end and could pass for visible.
        if (cursor > shown.end() || !inView(cursorX())) {
            _firstVisible = firstVisibleWithEndAt(cursor);
        } else if (_firstVisible > 0 && shown.end() == _model.length() && shown.width() < room()) {
            // Text removed at the end: show more of what stands before it.
            _firstVisible = std::min(_firstVisible, firstVisibleWithEndAt(_model.length()));
        }
    }
    if (_firstVisible != before)
        invalidate();
}

const StretchLayout &LineView::stretch() const
{
    if (!_stretch) {
        const int remaining = _model.length() - _firstVisible;
        // With 300 narrow characters left, the passes take 128, 256 and then all 300, since 512
        // covers the rest.
        for (int length = windowLength;; length *= 2) {
            _stretch = layoutOf(_firstVisible, _firstVisible + std::min(length, remaining));
            if (length >= remaining || length >= windowCap || _stretch->width() > _size.width())
                break;
        }
    }
    return *_stretch;
}

QRectF LineView::cursorRectangle() const
{
    return QRectF(cursorX(), lineTop(), _cursorWidth, stretch().line().height());
}

QRectF LineView::caretAt(int position) const
{
    const StretchLayout &shown = stretch();
    if (position < shown.start() || position > shown.end())
        return QRectF();
    return QRectF(stretchX() + shown.xOf(position), lineTop(), _cursorWidth, shown.line().height());
}

QRectF LineView::characterRectangle(int position) const
{
    if (position < 0 || position >= _model.length())
        return QRectF();
    const StretchLayout &shown = stretch();
    const int next = _model.boundaryFrom(position, +1, false);
    qreal from = 0;
    qreal to = 0;
    if (position >= shown.start() && position < shown.end()) {
        from = stretchX() + shown.xOf(position);
        to = stretchX() + shown.xOf(next);
    } else {
        // Out of view, as GTK: where it would stand, laid out together with the start of the
        // view. Only assistive technology asks this, and seldom.
        const std::unique_ptr<StretchLayout> span
            = layoutOf(std::min(position, shown.start()), std::max(next, shown.start()));
        // Lines both layouts up at the view's first character: if it stands at 0 in view and at 35
        // in the span, the shift is -35, and a character at 5 in the span lands at -30, left of
        // the field.
        const qreal shift = stretchX() + shown.xOf(shown.start()) - span->xOf(shown.start());
        from = shift + span->xOf(position);
        to = shift + span->xOf(next);
    }
    return QRectF(std::min(from, to), lineTop(), std::abs(to - from), shown.line().height());
}

int LineView::positionAt(QPointF point) const
{
    return stretch().positionAt(point.x() - stretchX());
}

std::unique_ptr<StretchLayout> LineView::layoutOf(int start, int end) const
{
    const EditModel::Stretch whole = _model.wholeStretch(start, end);
    return std::make_unique<StretchLayout>(_model.text(), whole.start, whole.end, _font,
                                           _model.rightToLeft(), _runSeparator, _preedit);
}

// Where the laid-out stretch begins: right-to-left text stands against the right edge.
qreal LineView::stretchX() const
{
    // With 300 of room, a stretch 120 wide begins at 180; one wider than the room begins below 0
    // and runs off the left.
    return _model.rightToLeft() ? room() - stretch().width() : 0;
}

qreal LineView::lineTop() const
{
    return (_size.height() - stretch().line().height()) / 2;
}

qreal LineView::cursorX() const
{
    const StretchLayout &shown = stretch();
    // toLayout() gives the index where the pre-edit begins, so the input method's cursor inside it
    // is added on top.
    const int index = shown.toLayout(_model.cursor()) + (shown.holdsPreedit() ? _preeditCursor : 0);
    return stretchX() + shown.line().cursorToX(index);
}

// The first character to show so that the text up to `end` just fits, ending at the far edge.
int LineView::firstVisibleWithEndAt(int end) const
{
    // Tries ever longer stretches before `end` until one is too wide for the room, or reaches the
    // start of the text or the cap.
    for (int length = windowLength;; length *= 2) {
        const int start = _model.wholeStretch(end - length, end).start;
        const std::unique_ptr<StretchLayout> laidOut = layoutOf(start, end);
        if (laidOut->width() <= room()) {
            if (start == 0 || length >= windowCap)
                return start;
            continue;
        }
        const qreal endX = laidOut->xOf(end);
        const qreal limit = _model.rightToLeft() ? endX + room() : endX - room();
        // The nearest position may lie just too far back: with the end at 250 and 100 of room the
        // limit is 150, and a position at 148 is 102 away, so the loop steps forward to the next
        // that fits.
        int first = laidOut->positionAt(limit);
        while (first < end && std::abs(laidOut->xOf(first) - endX) > room())
            first = _model.boundaryFrom(first, +1, false);
        return first;
    }
}
