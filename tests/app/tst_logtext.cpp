#include <QTest>

#include <logtext.h>

// File names are outside input: the log must show them without letting them steer the terminal.
class TestLogText : public QObject
{
    Q_OBJECT

private slots:
    void writesControlsVisibly_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("logged");

        QTest::newRow("newline") << QStringLiteral("\n") << QStringLiteral("\\n");
        QTest::newRow("tab") << QStringLiteral("\t") << QStringLiteral("\\t");
        QTest::newRow("carriage return") << QStringLiteral("\r") << QStringLiteral("\\r");
        QTest::newRow("NUL") << QString(QChar(0)) << QStringLiteral("\\x00");
        QTest::newRow("bell") << QStringLiteral("\a") << QStringLiteral("\\x07");
        QTest::newRow("escape") << QStringLiteral("\x1b") << QStringLiteral("\\x1b");
        QTest::newRow("unit separator") << QStringLiteral("\x1f") << QStringLiteral("\\x1f");
        QTest::newRow("DEL") << QStringLiteral("\x7f") << QStringLiteral("\\x7f");
        QTest::newRow("C1 start") << QString(QChar(0x80)) << QStringLiteral("\\x80");
        QTest::newRow("C1 CSI") << QString(QChar(0x9b)) << QStringLiteral("\\x9b");
        QTest::newRow("C1 end") << QString(QChar(0x9f)) << QStringLiteral("\\x9f");
        for (const char16_t bidi :
             { u'\u061c', u'\u200e', u'\u200f', u'\u202a', u'\u202b', u'\u202c', u'\u202d',
               u'\u202e', u'\u2066', u'\u2067', u'\u2068', u'\u2069' }) {
            const QString hex = QStringLiteral("%1").arg(uint(bidi), 4, 16, QLatin1Char('0'));
            QTest::addRow("bidi U+%s", qPrintable(hex))
                << QString(QChar(bidi)) << QStringLiteral("\\u") + hex;
        }

        QTest::newRow("terminal title inside a path")
            << QStringLiteral("[File: '/x/osc\x1b]0;pwned\a.csv']")
            << QStringLiteral("[File: '/x/osc\\x1b]0;pwned\\x07.csv']");
        QTest::newRow("forged second selection")
            << QStringLiteral("[File: '/x/a\n[File: 'b.csv']\nc.csv']")
            << QStringLiteral("[File: '/x/a\\n[File: 'b.csv']\\nc.csv']");
        QTest::newRow("right-to-left override")
            << QStringLiteral("[File: '/x/evil\u202exslx.csv']")
            << QStringLiteral("[File: '/x/evil\\u202exslx.csv']");
    }

    void writesControlsVisibly()
    {
        QFETCH(QString, text);
        QFETCH(QString, logged);
        QCOMPARE(visibleInLog(text), logged);
    }

    void keepsEverythingElse_data()
    {
        QTest::addColumn<QString>("text");

        QTest::newRow("one file") << QStringLiteral("[File: '/a/b.xlsx']");
        QTest::newRow("two files") << QStringLiteral("[File: '/x/a.csv', File: '/x/b.ods']");
        QTest::newRow("separator and quote") << QStringLiteral("[File: '/x/Jan, Piet's.xlsx']");
        QTest::newRow("Windows path") << QStringLiteral(R"([File: 'C:\Users\an\x1b.xlsx'])");
        QTest::newRow("letters, symbols, emoji")
            << QStringLiteral("[File: '/x/Café שלום 表 \u00a0\U0001F600 ☃.ods']");
        QTest::newRow("zero-width space") << QStringLiteral("a\u200bb");
    }

    void keepsEverythingElse()
    {
        QFETCH(QString, text);
        QCOMPARE(visibleInLog(text), text);
    }
};

QTEST_GUILESS_MAIN(TestLogText)
#include "tst_logtext.moc"
