#include <QScopeGuard>
#include <QTest>

#include <logtext.h>

#include <algorithm>
#include <cctype>
#include <clocale>
#include <utility>

namespace {

// Reads a log form back as the README describes it, to show that it loses nothing.
QString readBack(const QString &logged)
{
    QString text;
    for (qsizetype i = 0; i < logged.size(); ++i) {
        // A backslash at the very end has no kind; the null character then gives no digits, and
        // the backslash stays as it is.
        const QChar kind = i + 1 < logged.size() ? logged.at(i + 1) : QChar();
        const int digits = kind == u'x' ? 2 : kind == u'u' ? 4 : kind == u'U' ? 8 : 0;
        const QString hex = logged.mid(i + 2, digits);
        // Near the end mid() gives fewer characters than asked for, so the size has to be
        // compared: "\x1" is plain text, not an escape.
        const bool isEscape = logged.at(i) == u'\\' && digits > 0 && hex.size() == digits
            && std::all_of(hex.cbegin(), hex.cend(), [](QChar c) {
                                  // isxdigit() is defined only for values of an unsigned char, so
                                  // characters from 0x80 on must be turned away before it is
                                  // called.
                                  return c.unicode() < 0x80 && std::isxdigit(c.unicode());
                              });
        if (!isEscape) {
            // Backslashes that start no full escape stand for themselves, as in C:\an.
            text += logged.at(i);
            continue;
        }
        const char32_t code = hex.toUInt(nullptr, 16);
        // Above 0xffff the code becomes a surrogate pair. Anything lower is taken as a single code
        // unit, so that a lone surrogate such as 0xd800 is kept.
        text += code > 0xffff ? QString::fromUcs4(&code, 1) : QString(QChar(char16_t(code)));
        // Skips the kind and the digits; the loop itself steps over the backslash. For \x1b at 0,
        // i becomes 3 and then 4, the first character after it.
        i += 1 + digits;
    }
    return text;
}

QString ofCode(char32_t code)
{
    // The same rule as in readBack(), so that a lone surrogate can be put into a text unchanged.
    return code > 0xffff ? QString::fromUcs4(&code, 1) : QString(QChar(char16_t(code)));
}

} // namespace

Q_DECLARE_METATYPE(LogCharset)

// File names are outside input: the log must show them without letting them steer the terminal,
// and two different selections must never read alike.
class TestLogText : public QObject
{
    Q_OBJECT

private slots:
    void writesHiddenCharactersVisibly_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("logged");

        // Puts the character between a and b. The b is a hex digit itself, so a\x1bb reads back
        // rightly only because \x takes exactly two digits. The code in the row's name keeps rows
        // of the same kind apart.
        const auto row = [](const char *kind, char32_t code, const char *form) {
            QTest::addRow("%s U+%04X", kind, uint(code)) << QStringLiteral("a") + ofCode(code)
                    + QStringLiteral("b") << QStringLiteral("a%1b").arg(QLatin1String(form));
        };
        // A zero does not end a QString, so the b after it must still be logged.
        row("C0", 0x00, "\\x00");
        row("C0 tab", 0x09, "\\x09");
        row("C0 newline", 0x0a, "\\x0a");
        row("C0 carriage return", 0x0d, "\\x0d");
        row("C0 bell", 0x07, "\\x07");
        row("C0 escape", 0x1b, "\\x1b");
        row("C0", 0x1f, "\\x1f");
        row("DEL", 0x7f, "\\x7f");
        row("C1", 0x80, "\\x80");
        row("C1 CSI", 0x9b, "\\x9b");
        row("C1", 0x9f, "\\x9f");
        for (const char32_t bidi :
             { U'\u061c', U'\u200e', U'\u200f', U'\u202a', U'\u202b', U'\u202c', U'\u202d',
               U'\u202e', U'\u2066', U'\u2067', U'\u2068', U'\u2069' }) {
            row("bidi", bidi,
                qPrintable(QStringLiteral("\\u%1").arg(uint(bidi), 4, 16, QLatin1Char('0'))));
        }
        row("Zl line separator", 0x2028, "\\u2028");
        row("Zp paragraph separator", 0x2029, "\\u2029");
        row("Cf soft hyphen", 0x00ad, "\\u00ad");
        row("Cf Arabic number sign", 0x0600, "\\u0600");
        row("Cf zero-width space", 0x200b, "\\u200b");
        row("Cf zero-width non-joiner", 0x200c, "\\u200c");
        row("Cf zero-width joiner", 0x200d, "\\u200d");
        row("Cf word joiner", 0x2060, "\\u2060");
        row("Cf invisible plus", 0x2064, "\\u2064");
        row("Cf byte order mark", 0xfeff, "\\ufeff");
        row("Cf language tag", 0xe0001, "\\U000e0001");
        row("Cf cancel tag", 0xe007f, "\\U000e007f");

        // Half a surrogate pair is no character and has no valid UTF-8, so it is logged by its
        // number. The next row has one at the end of the text, where nothing follows it.
        QTest::newRow("a lone high surrogate") << QStringLiteral("a") + QChar(0xd800)
                + QStringLiteral("b") << QStringLiteral("a\\ud800b");
        QTest::newRow("a lone low surrogate")
            << QStringLiteral("a") + QChar(0xdc00) << QStringLiteral("a\\udc00");
        // Only the second backslash is escaped, because x1b follows it. The first, before "an",
        // starts no escape and stays, which keeps Windows paths readable.
        QTest::newRow("a backslash that would read as \\x")
            << QStringLiteral(R"(C:\an\x1b.csv)") << QStringLiteral(R"(C:\an\x5cx1b.csv)");
        QTest::newRow("a backslash that would read as \\u")
            << QStringLiteral(R"(\u202e)") << QStringLiteral(R"(\x5cu202e)");
        QTest::newRow("a backslash that would read as \\U")
            << QStringLiteral(R"(\U000e0001)") << QStringLiteral(R"(\x5cU000e0001)");
        // The text is a backslash and ESC. The backslash may stay, since a second backslash
        // follows it in the log and not an x, so \\x1b reads back as a backslash and ESC.
        QTest::newRow("a backslash before an escaped character")
            << QStringLiteral("\\\x1b") << QStringLiteral(R"(\\x1b)");
        QTest::newRow("terminal title inside a path")
            << QStringLiteral("[File: '/x/osc\x1b]0;pwned\a.csv']")
            << QStringLiteral("[File: '/x/osc\\x1b]0;pwned\\x07.csv']");
        // A raw newline would let one file name look like a second line of the log; as \x0a it
        // stays within the first.
        QTest::newRow("forged second selection")
            << QStringLiteral("[File: '/x/a\n[File: 'b.csv']\nc.csv']")
            << QStringLiteral("[File: '/x/a\\x0a[File: 'b.csv']\\x0ac.csv']");
        QTest::newRow("right-to-left override")
            << QStringLiteral("[File: '/x/evil\u202exslx.csv']")
            << QStringLiteral("[File: '/x/evil\\u202exslx.csv']");
    }

    void writesHiddenCharactersVisibly()
    {
        QFETCH(QString, text);
        QFETCH(QString, logged);
        QCOMPARE(visibleInLog(text), logged);
        // The form expected is read back, so a row with an ambiguous form fails even if
        // visibleInLog() produces it.
        QCOMPARE(readBack(logged), text);
    }

    // Long lines are scanned in blocks: a character is found wherever it falls among them.
    void findsCharactersAnywhereInALongLine()
    {
        const QString plain(100, u'a');
        for (qsizetype at = 0; at < plain.size(); ++at) {
            // One character that is hidden and one backslash that has to be escaped. In the
            // second, only the backslash changes: \x1b becomes \x5cx1b.
            for (const auto &[character, form] :
                 { std::pair { QStringLiteral("\x1b"), QStringLiteral("\\x1b") },
                   std::pair { QStringLiteral("\\x1b"), QStringLiteral("\\x5cx1b") } }) {
                const QString text = QString(plain).insert(at, character);
                const QString visible = visibleInLog(text);
                QVERIFY2(
                    visible == QString(plain).insert(at, form),
                    qPrintable(
                        QStringLiteral("%1 at %2 is logged as %3").arg(form).arg(at).arg(visible)));
            }
            // An accented letter is visible and would pass through visibleInLog(), so the search
            // for characters outside ASCII needs its own check at every place.
            const QString text = QString(plain).insert(at, QChar(0xe9));
            QVERIFY2(encodedForLog(text, LogCharset::Ascii)
                         == QString(plain).insert(at, QStringLiteral("\\u00e9")).toLatin1(),
                     qPrintable(QStringLiteral("\u00e9 at %1 is not escaped for ASCII").arg(at)));
        }
    }

    void keepsEverythingElse_data()
    {
        QTest::addColumn<QString>("text");

        QTest::newRow("one file") << QStringLiteral("[File: '/a/b.xlsx']");
        QTest::newRow("two files") << QStringLiteral("[File: '/x/a.csv', File: '/x/b.ods']");
        QTest::newRow("separator and quote") << QStringLiteral("[File: '/x/Jan, Piet's.xlsx']");
        QTest::newRow("Windows path") << QStringLiteral(R"([File: 'C:\Users\x\new\temp\u1.xlsx'])");
        QTest::newRow("network path") << QStringLiteral(R"([File: '\\server\share\a.csv'])");
        QTest::newRow("backslash at the end") << QStringLiteral(R"(a\)");
        QTest::newRow("letters, symbols, emoji")
            << QStringLiteral("[File: '/x/Café שלום 表 \u00a0\U0001F600 ☃.ods']");
        // These are odd but not hidden controls. U+FFFE must not be turned into U+FFFD, or two
        // names could read alike.
        QTest::newRow("noncharacters and the replacement character")
            << QStringLiteral("\ufffe\uffff\ufffd");
    }

    void keepsEverythingElse()
    {
        QFETCH(QString, text);
        QCOMPARE(visibleInLog(text), text);
    }

    void writesTheLocalesCharacterSet_data()
    {
        QTest::addColumn<LogCharset>("charset");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");

        const auto ascii = LogCharset::Ascii;
        const auto utf8 = LogCharset::Utf8;
        QTest::newRow("ASCII as it is")
            << ascii << QStringLiteral("[File: '/x/a.csv']") << QByteArray("[File: '/x/a.csv']");
        QTest::newRow("a letter") << ascii << QStringLiteral("Caf\u00e9")
                                  << QByteArray("Caf\\u00e9");
        QTest::newRow("U+201B, whose UTF-8 holds 0x9B, CSI in an 8-bit terminal")
            << ascii << QStringLiteral("a\u201bb") << QByteArray("a\\u201bb");
        QTest::newRow("CSI itself, a C1 control")
            << ascii << QStringLiteral("a\u009bb") << QByteArray("a\\x9bb");
        QTest::newRow("beyond U+FFFF")
            << ascii << QStringLiteral("\U0001F600") << QByteArray("\\U0001f600");
        QTest::newRow("a lone surrogate")
            << ascii << QStringLiteral("a") + QChar(0xdc00) << QByteArray("a\\udc00");
        // Both characters stay as UTF-8: C3 A9 for the letter and E2 80 9B for U+201B.
        QTest::newRow("UTF-8 where the locale's is")
            << utf8 << QStringLiteral("Caf\u00e9 \u201b") << QByteArray("Caf\xc3\xa9 \xe2\x80\x9b");
        // Qt's own warnings quote file names as they are.
        for (const auto &[name, charset] :
             { std::pair { "UTF-8", utf8 }, std::pair { "ASCII", ascii } }) {
            // This text has not been through visibleInLog(), so the encoding has to escape the
            // controls itself, in UTF-8 too.
            QTest::addRow("a name in a message of Qt's, %s", name)
                << charset << QStringLiteral("failed to add paths: /x/\x1b]0;t\a\u202e\n.csv")
                << QByteArray(R"(failed to add paths: /x/\x1b]0;t\x07\u202e\x0a.csv)");
            // Here \x1b must not become \x5cx1b, as it would in visibleInLog(): a line that was
            // made visible before would be escaped twice. The price is that encoding alone cannot
            // tell a written \x1b from an escaped ESC.
            QTest::addRow("a line made visible already, %s", name)
                << charset << QStringLiteral(R"([File: '/x/\x1b[31m\x5cx1b.csv'])")
                << QByteArray(R"([File: '/x/\x1b[31m\x5cx1b.csv'])");
        }
    }

    void writesTheLocalesCharacterSet()
    {
        QFETCH(LogCharset, charset);
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(encodedForLog(text, charset), bytes);
        // Escapes read back as the text, where it holds none of its own.
        if (charset == LogCharset::Ascii && !text.contains(u'\\'))
            QCOMPARE(readBack(QString::fromLatin1(bytes)), text);
    }

    void followsTheLocalesCharacterSet()
    {
#ifndef Q_OS_UNIX
        QSKIP("The log is in the locale's character set on Linux and macOS only.");
#endif
        // A copy is needed, because a later setlocale() may overwrite the string it returned.
        const QByteArray previous = std::setlocale(LC_CTYPE, nullptr);
        // QCOMPARE and QSKIP return from the function early, and the locale has to be put back for
        // the other tests then too.
        const auto restore = qScopeGuard([&] { std::setlocale(LC_CTYPE, previous.constData()); });
        QVERIFY(std::setlocale(LC_CTYPE, "C"));
        QCOMPARE(localeLogCharset(), LogCharset::Ascii);
        // The ASCII half has been checked by now, so only the rest is skipped.
        if (!std::setlocale(LC_CTYPE, "C.UTF-8"))
            QSKIP("This system has no C.UTF-8 locale.");
        QCOMPARE(localeLogCharset(), LogCharset::Utf8);
    }

    void differentNamesLogDifferently_data()
    {
        QTest::addColumn<QString>("one");
        QTest::addColumn<QString>("other");

        // The second text is four ordinary characters after the slash. Its backslash is logged as
        // \x5c, which sets it apart from the ESC of the first.
        QTest::newRow("ESC, and the four characters \\x1b")
            << QStringLiteral("/srv/k/\x1b") << QStringLiteral(R"(/srv/k/\x1b)");
        QTest::newRow("a backslash and ESC, and a backslash and \\x1b")
            << QStringLiteral("\\\x1b") << QStringLiteral(R"(\\x1b)");
        QTest::newRow("a newline, and \\x0a")
            << QStringLiteral("a\nb") << QStringLiteral(R"(a\x0ab)");
        QTest::newRow("a line separator, and \\u2028")
            << QStringLiteral("a\u2028b") << QStringLiteral(R"(a\u2028b)");
        QTest::newRow("a tag character, and \\U000e0001")
            << QStringLiteral("a\U000e0001") << QStringLiteral(R"(a\U000e0001)");
        // Turned into UTF-8, a lone surrogate would commonly end up as U+FFFD, and the two names
        // would be the same.
        QTest::newRow("a lone surrogate, and the replacement character")
            << QStringLiteral("a") + QChar(0xd800) << QStringLiteral("a\ufffd");
        // The two names look the same on a screen, so only an escape can show the difference.
        QTest::newRow("a zero-width space, and nothing")
            << QStringLiteral("ab.csv") << QStringLiteral("a\u200bb.csv");
        QTest::newRow("a soft hyphen, and nothing")
            << QStringLiteral("ab.csv") << QStringLiteral("a\u00adb.csv");
        QTest::newRow("a byte order mark, and nothing")
            << QStringLiteral("ab.csv") << QStringLiteral("\ufeffab.csv");
        QTest::newRow("U+FFFE, and the replacement character")
            << QStringLiteral("a\ufffe") << QStringLiteral("a\ufffd");
    }

    void differentNamesLogDifferently()
    {
        QFETCH(QString, one);
        QFETCH(QString, other);
        QVERIFY2(visibleInLog(one) != visibleInLog(other),
                 qPrintable("Two different names should log differently, but both read "
                            + visibleInLog(one)));
    }
};

QTEST_GUILESS_MAIN(TestLogText)
#include "tst_logtext.moc"
