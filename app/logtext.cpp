#include "logtext.h"

#include <algorithm>

namespace {

bool isControl(char16_t c)
{
    return c < 0x20 || (c >= 0x7f && c <= 0x9f);
}

bool isBidiFormatting(char16_t c)
{
    return c == 0x061c || c == 0x200e || c == 0x200f || (c >= 0x202a && c <= 0x202e)
        || (c >= 0x2066 && c <= 0x2069);
}

bool needsEscape(QChar c)
{
    return isControl(c.unicode()) || isBidiFormatting(c.unicode());
}

QString escaped(char16_t c)
{
    switch (c) {
    case u'\t':
        return QStringLiteral("\\t");
    case u'\n':
        return QStringLiteral("\\n");
    case u'\r':
        return QStringLiteral("\\r");
    default:
        break;
    }
    if (isControl(c))
        return QStringLiteral("\\x%1").arg(uint(c), 2, 16, QLatin1Char('0'));
    return QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0'));
}

} // namespace

QString visibleInLog(const QString &text)
{
    // Most selections hold nothing to escape: hand the text back without copying it.
    if (std::none_of(text.cbegin(), text.cend(), needsEscape))
        return text;

    QString result;
    result.reserve(text.size() + 16);
    for (const QChar c : text) {
        if (needsEscape(c))
            result += escaped(c.unicode());
        else
            result += c;
    }
    return result;
}
