#include "logtext.h"

#include <hiddencharacters.h>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <langinfo.h>
#endif

namespace {

bool isHex(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Whether the text after a backslash at `at` reads as one of the escapes below.
bool startsEscape(QStringView text, qsizetype at)
{
    const QStringView rest = text.mid(at + 1);
    if (rest.isEmpty())
        return false;
    const qsizetype digits = rest.front() == u'x' ? 2
        : rest.front() == u'u'                    ? 4
        : rest.front() == u'U'                    ? 8
                                                  : 0;
    if (digits == 0 || rest.size() <= digits)
        return false;
    const QStringView hex = rest.mid(1, digits);
    return std::all_of(hex.cbegin(), hex.cend(), isHex);
}

// A character of the text: its code point, how many UTF-16 units it takes, and whether it hides.
// A surrogate without its pair is a character of its own, and hides.
struct Character
{
    char32_t code;
    qsizetype units;
    bool hidden;
};

Character characterAt(QStringView text, qsizetype at)
{
    const QChar c = text.at(at);
    if (c.isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate()) {
        const char32_t code = QChar::surrogateToUcs4(c, text.at(at + 1));
        return { code, 2, HiddenCharacters::isHidden(code) };
    }
    return { c.unicode(), 1, c.isSurrogate() || HiddenCharacters::isHidden(c.unicode()) };
}

// Whether the character is printable ASCII, nearly all of a path, which needs no look-up.
bool isPlain(char16_t c)
{
    return char16_t(c - 0x20) < 0x5f;
}

// The first character from `from` on that is not plain, or is a backslash where those count
// too; the text's size where there is none. Whole blocks are tested at a time, which the
// compiler makes a few vector instructions: a large selection's line is scanned twice.
qsizetype nextToLookAt(QStringView text, qsizetype from, bool backslashes)
{
    // No character is this where backslashes do not count.
    const unsigned backslash = backslashes ? u'\\' : 0x10000;
    const auto stops = [backslash](char16_t c) { return !isPlain(c) || c == backslash; };
    constexpr qsizetype block = 32;
    const char16_t *chars = text.utf16();
    qsizetype at = from;
    for (; at + block <= text.size(); at += block) {
        // Without branches, so that the block is tested whole.
        unsigned any = 0;
        for (qsizetype i = at; i < at + block; ++i)
            any |= unsigned(stops(chars[i]));
        if (any != 0)
            break;
    }
    while (at < text.size() && !stops(chars[at]))
        ++at;
    return at;
}

QString escaped(char32_t c)
{
    if (HiddenCharacters::isControl(c))
        return QStringLiteral("\\x%1").arg(uint(c), 2, 16, QLatin1Char('0'));
    if (c > 0xffff)
        return QStringLiteral("\\U%1").arg(uint(c), 8, 16, QLatin1Char('0'));
    return QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0'));
}

} // namespace

QString visibleInLog(const QString &text)
{
    // Most selections hold nothing to escape: those are handed back without a copy.
    QString result;
    qsizetype copied = 0; // text before this is in result
    for (qsizetype i = nextToLookAt(text, 0, true); i < text.size();
         i = nextToLookAt(text, i, true)) {
        const QChar c = text.at(i);
        const Character character = characterAt(text, i);
        QString form;
        if (c == u'\\' && startsEscape(text, i))
            form = QStringLiteral("\\x5c");
        else if (character.hidden)
            form = escaped(character.code);
        if (!form.isNull()) {
            if (result.isNull())
                result.reserve(text.size() + 16);
            result += QStringView(text).sliced(copied, i - copied);
            result += form;
            copied = i + character.units;
        }
        i += character.units;
    }
    if (result.isNull())
        return text;
    result += QStringView(text).sliced(copied);
    return result;
}

LogCharset localeLogCharset()
{
#ifdef Q_OS_UNIX
    const QByteArray codeset(nl_langinfo(CODESET));
    if (codeset.compare("UTF-8", Qt::CaseInsensitive) != 0
        && codeset.compare("utf8", Qt::CaseInsensitive) != 0)
        return LogCharset::Ascii;
#endif
    // Elsewhere the log goes to a console that takes Unicode, or is UTF-8.
    return LogCharset::Utf8;
}

QByteArray encodedForLog(QStringView text, LogCharset charset)
{
    // A line with nothing to escape, as nearly every one is, is converted whole: a large
    // selection's line is not copied once more.
    QByteArray bytes;
    qsizetype copied = 0; // text before this is in bytes
    for (qsizetype i = nextToLookAt(text, 0, false); i < text.size();
         i = nextToLookAt(text, i, false)) {
        const Character character = characterAt(text, i);
        if (character.hidden || charset == LogCharset::Ascii) {
            bytes += text.sliced(copied, i - copied).toUtf8();
            bytes += escaped(character.code).toLatin1();
            copied = i + character.units;
        }
        i += character.units;
    }
    if (copied == 0)
        return text.toUtf8();
    bytes += text.sliced(copied).toUtf8();
    return bytes;
}
