#include <QFont>
#include <QTest>

#include <stretchlayout.h>

#include <algorithm>

namespace {

StretchLayout laidOut(const QString &text, const QString &separator = QString())
{
    QFont font;
    font.setPixelSize(16);
    return StretchLayout(text, 0, int(text.size()), font, text.isRightToLeft(), separator,
                         StretchLayout::Preedit());
}

} // namespace

// How the field draws its text: every character visible, every entry in its own place.
class TestStretchLayout : public QObject
{
    Q_OBJECT

private slots:
    void showsControlCharactersVisibly_data()
    {
        QTest::addColumn<QChar>("character");
        QTest::addColumn<QChar>("mark");

        QTest::newRow("NUL") << QChar(0x00) << QChar(0x2400);
        QTest::newRow("tab") << QChar(0x09) << QChar(0x2409);
        QTest::newRow("newline") << QChar(0x0a) << QChar(0x240a);
        QTest::newRow("escape") << QChar(0x1b) << QChar(0x241b);
        QTest::newRow("DEL") << QChar(0x7f) << QChar(0x2421);
        QTest::newRow("C1 control CSI") << QChar(0x9b) << QChar(0x25c6);
        QTest::newRow("line separator") << QChar(0x2028) << QChar(0x2424);
        QTest::newRow("arabic letter mark") << QChar(0x061c) << QChar(0x2190);
        QTest::newRow("left-to-right mark") << QChar(0x200e) << QChar(0x2192);
        QTest::newRow("right-to-left mark") << QChar(0x200f) << QChar(0x2190);
        QTest::newRow("left-to-right embedding") << QChar(0x202a) << QChar(0x2192);
        QTest::newRow("right-to-left embedding") << QChar(0x202b) << QChar(0x2190);
        QTest::newRow("pop directional formatting") << QChar(0x202c) << QChar(0x2194);
        QTest::newRow("left-to-right override") << QChar(0x202d) << QChar(0x2192);
        QTest::newRow("right-to-left override") << QChar(0x202e) << QChar(0x2190);
        QTest::newRow("left-to-right isolate") << QChar(0x2066) << QChar(0x2192);
        QTest::newRow("right-to-left isolate") << QChar(0x2067) << QChar(0x2190);
        QTest::newRow("first strong isolate") << QChar(0x2068) << QChar(0x2194);
        QTest::newRow("pop directional isolate") << QChar(0x2069) << QChar(0x2194);
    }

    void showsControlCharactersVisibly()
    {
        QFETCH(QChar, character);
        QFETCH(QChar, mark);

        const StretchLayout stretch
            = laidOut(QStringLiteral("a") + character + QStringLiteral("b"));
        QCOMPARE(stretch.layout().text().at(stretch.toLayout(1)), mark);
        QVERIFY2(stretch.xOf(2) - stretch.xOf(1) > 2,
                 "The mark should take room on the line, where the character itself takes none.");
    }

    void drawsEachEntryAsARunOfItsOwn_data()
    {
        QTest::addColumn<QString>("text");

        QTest::newRow("an override inside a name")
            << QStringLiteral("File: 'evil\u202excslx.csv', File: 'b.csv'");
        QTest::newRow("right-to-left letters, then digits in the next name")
            << QStringLiteral("File: '/a/\u05d0\u05d1', File: '12.csv'");
        QTest::newRow("an isolate left open")
            << QStringLiteral("File: 'x\u2067\u05d0', File: '12.csv', File: 'c'");
        QTest::newRow("a right-to-left field")
            << QStringLiteral("\u05d0\u05d1 12, \u05d2\u05d3 34");
    }

    void drawsEachEntryAsARunOfItsOwn()
    {
        QFETCH(QString, text);
        const QString separator = QStringLiteral(", ");
        const StretchLayout stretch = laidOut(text, separator);
        const bool rightToLeft = text.isRightToLeft();

        // The entries stand in the order of the text: nothing inside one can carry the next.
        qreal previousEdge = rightToLeft ? 1e9 : -1e9;
        int entryStart = 0;
        while (entryStart < text.size()) {
            qsizetype entryEnd = text.indexOf(separator, entryStart);
            entryEnd = entryEnd < 0 ? text.size() : entryEnd + separator.size();
            qreal left = 1e9;
            qreal right = -1e9;
            for (int position = entryStart; position <= entryEnd; ++position) {
                left = std::min(left, stretch.xOf(position));
                right = std::max(right, stretch.xOf(position));
                QCOMPARE(stretch.fromLayout(stretch.toLayout(position)), position);
            }
            QVERIFY2(rightToLeft ? right <= previousEdge + 0.5 : left >= previousEdge - 0.5,
                     qPrintable(QStringLiteral("The entry at %1 should follow the one before it.")
                                    .arg(entryStart)));
            previousEdge = rightToLeft ? left : right;
            entryStart = int(entryEnd);
        }

        // Without right-to-left letters every character stands where it was typed.
        const bool latinOnly = std::none_of(text.cbegin(), text.cend(), [](QChar c) {
            return c.direction() == QChar::DirR || c.direction() == QChar::DirAL;
        });
        for (int position = 1; latinOnly && position <= text.size(); ++position) {
            QVERIFY2(stretch.xOf(position) > stretch.xOf(position - 1),
                     qPrintable(QStringLiteral("Position %1 should stand right of the one before.")
                                    .arg(position)));
        }
    }
};

QTEST_MAIN(TestStretchLayout)
#include "tst_stretchlayout.moc"
