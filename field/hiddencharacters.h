#pragma once

#include <QChar>

// The characters a name can hold that show nothing of themselves yet steer a terminal, reorder
// the text around them or end a line. The log writes them as escapes and the field draws a mark
// in their place, so both must agree on which they are.
namespace HiddenCharacters {

// C0 controls, DEL and C1 controls: a terminal acts on them.
constexpr bool isControl(char32_t c)
{
    return c < 0x20 || (c >= 0x7f && c <= 0x9f);
}

// The bidirectional formatting characters: they reorder the text that follows them.
constexpr bool isBidiControl(char32_t c)
{
    return c == 0x061c || c == 0x200e || c == 0x200f || (c >= 0x202a && c <= 0x202e)
        || (c >= 0x2066 && c <= 0x2069);
}

// The line and paragraph separators (Zl, Zp): many readers end a line at them.
inline bool isLineBreak(char32_t c)
{
    const QChar::Category category = QChar::category(c);
    return category == QChar::Separator_Line || category == QChar::Separator_Paragraph;
}

// The format characters (Cf), the bidirectional controls among them: soft hyphen, zero-width
// space, word joiner, byte order mark, tags and the rest draw nothing of their own.
inline bool isFormat(char32_t c)
{
    return QChar::category(c) == QChar::Other_Format;
}

// Zero-width non-joiner and joiner: format characters whose effect is wanted, where they join
// emoji sequences or the letters of Arabic and Indic scripts.
constexpr bool isJoiner(char32_t c)
{
    return c == 0x200c || c == 0x200d;
}

// Everything above: what the log never writes as itself.
inline bool isHidden(char32_t c)
{
    // Below the soft hyphen only controls hide: most names are looked up in no table at all.
    if (c < 0xad)
        return isControl(c);
    return isLineBreak(c) || isFormat(c);
}

} // namespace HiddenCharacters
