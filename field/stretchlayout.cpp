#include "stretchlayout.h"

#include "hiddencharacters.h"

#include <QFont>
#include <QTextOption>

#include <algorithm>

namespace {

constexpr QChar leftToRightIsolate(0x2066);
constexpr QChar rightToLeftIsolate(0x2067);
constexpr QChar popDirectionalIsolate(0x2069);
// Keeps a mark in the place of a character outside the BMP two units long, as one cluster.
constexpr QChar graphemeJoiner(0x034f);

// The arrow drawn for a bidirectional control: the way it turns the text, or both ways for
// those that end a turn or leave it to the text.
QChar arrowOf(char32_t bidiControl)
{
    switch (QChar::direction(bidiControl)) {
    case QChar::DirR: // right-to-left mark
    case QChar::DirAL: // arabic letter mark
    case QChar::DirRLE:
    case QChar::DirRLO:
    case QChar::DirRLI:
        return QChar(0x2190); // ←
    case QChar::DirL: // left-to-right mark
    case QChar::DirLRE:
    case QChar::DirLRO:
    case QChar::DirLRI:
        return QChar(0x2192); // →
    default: // pop directional formatting, first strong isolate, pop directional isolate
        return QChar(0x2194); // ↔
    }
}

// The mark drawn for a character that would hide, steer the text or end the line.
QChar markOf(char32_t c)
{
    if (c < 0x20)
        return QChar(0x2400 + c); // the control pictures: ␀ … ␟
    if (c == 0x7f)
        return QChar(0x2421); // ␡
    if (c >= 0x80 && c <= 0x9f)
        return QChar(0x25c6); // ◆: C1 controls have no pictures of their own
    if (HiddenCharacters::isBidiControl(c))
        return arrowOf(c);
    if (HiddenCharacters::isLineBreak(c))
        return QChar(0x2424); // ␤: a line or paragraph break would end the line
    return QChar(0x25c7); // ◇: soft hyphen, zero-width space, byte order mark, tags, ...
}

bool isMarked(char32_t c)
{
    return HiddenCharacters::isHidden(c) && !HiddenCharacters::isJoiner(c);
}

// Appends the character at `i` as drawn and returns how many units of the text it took.
int appendShown(QString &drawn, const QString &text, int i, int end)
{
    const QChar c = text.at(i);
    if (c.isHighSurrogate() && i + 1 < end && text.at(i + 1).isLowSurrogate()) {
        const char32_t code = QChar::surrogateToUcs4(c, text.at(i + 1));
        if (isMarked(code))
            drawn.append(markOf(code)).append(graphemeJoiner);
        else
            drawn.append(c).append(text.at(i + 1));
        return 2;
    }
    drawn.append(isMarked(c.unicode()) ? markOf(c.unicode()) : c);
    return 1;
}

} // namespace

StretchLayout::StretchLayout(const QString &text, int start, int end, const QFont &font,
                             bool rightToLeft, const QString &separator, const Preedit &preedit)
    : _start(start)
    , _end(end)
{
    const QChar isolate = rightToLeft ? rightToLeftIsolate : leftToRightIsolate;
    // Runs are isolated only where there is text: common fonts have no isolates, so the empty field
    // that a window starts with would look for a fallback font just for them.
    if (!separator.isEmpty() && start < end) {
        _lead = 1;
        // Only the stretch is searched, so that a long text costs no more than a short one.
        const int from = std::max(0, start - int(separator.size()) + 1);
        const QStringView stretch = QStringView(text).mid(from, end - from);
        qsizetype found = stretch.indexOf(separator);
        while (found >= 0 && from + found + separator.size() < end) {
            _runStarts.append(int(from + found + separator.size()));
            found = stretch.indexOf(separator, found + separator.size());
        }
    }

    QString drawn;
    drawn.reserve(end - start + _lead + 2 * _runStarts.size());
    if (_lead)
        drawn.append(isolate);
    auto runStart = _runStarts.cbegin();
    for (int i = start; i < end;) {
        if (runStart != _runStarts.cend() && *runStart == i) {
            drawn.append(popDirectionalIsolate).append(isolate);
            ++runStart;
        }
        i += appendShown(drawn, text, i, end);
    }

    _layout.setText(drawn);
    _layout.setFont(font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    // Placed by the field itself, also for right-to-left text.
    option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    option.setTextDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    _layout.setTextOption(option);
    _layout.setCacheEnabled(true);
    if (preedit.position >= start && preedit.position <= end && !preedit.text.isEmpty()) {
        _preeditAt = toLayout(preedit.position);
        _preeditLength = int(preedit.text.size());
        _layout.setPreeditArea(_preeditAt, preedit.text);
        QList<QTextLayout::FormatRange> formats = preedit.formats;
        for (QTextLayout::FormatRange &range : formats)
            range.start += _preeditAt;
        _layout.setFormats(formats);
    }
    _layout.beginLayout();
    _layout.createLine().setLineWidth(1e6);
    _layout.endLayout();
}

int StretchLayout::toLayout(int position) const
{
    position = std::clamp(position, _start, _end);
    const auto before = std::upper_bound(_runStarts.cbegin(), _runStarts.cend(), position);
    int index = _lead + position - _start + 2 * int(before - _runStarts.cbegin());
    if (_preeditAt >= 0 && index > _preeditAt)
        index += _preeditLength;
    return index;
}

int StretchLayout::fromLayout(int index) const
{
    if (_preeditAt >= 0 && index > _preeditAt)
        index = std::max(_preeditAt, index - _preeditLength);
    index -= _lead;
    int marks = 0;
    for (const int runStart : _runStarts) {
        const int marksAt = runStart - _start + marks;
        if (index < marksAt)
            break;
        if (index < marksAt + 2)
            return runStart;
        marks += 2;
    }
    return std::clamp(_start + index - marks, _start, _end);
}
