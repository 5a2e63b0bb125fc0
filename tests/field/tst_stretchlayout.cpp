/*
 * Lays out sample strings with StretchLayout and checks the drawn text and the mapping between
 * text positions, layout positions and x coordinates. Each test gets its layout from laidOut() and
 * asks it questions without changing it. The checks cover three rules: hidden characters get a
 * visible mark, joiners stay as they are, and entries split at a separator keep their order on the
 * line whatever direction their characters have.
 */
#include <QFont>
#include <QTest>

#include <stretchlayout.h>

#include <algorithm>

namespace {

// Lays out the whole text in the direction Qt finds from its first strongly directed character,
// with no input method text pending.
StretchLayout laidOut(const QString &text, const QString &separator = QString())
{
    QFont font;
    // A size in pixels keeps widths independent of the screen's resolution, which the pixel limits
    // in the tests rely on.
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
    void showsHiddenCharactersVisibly_data()
    {
        // A string and not a QChar, because characters above 0xffff take two UTF-16 units.
        QTest::addColumn<QString>("character");
        QTest::addColumn<QChar>("mark");

        const auto row = [](const char *name, char32_t character, char16_t mark) {
            // fromUcs4() would take a leading byte order mark for one and drop it.
            QTest::newRow(name) << (character > 0xffff ? QString::fromUcs4(&character, 1)
                                                       : QString(QChar(char16_t(character))))
                                << QChar(mark);
        };
        // For the first four rows the mark is 0x2400 plus the character's code, so 0x1b gives
        // 0x241b. DEL does not follow this sum.
        row("NUL", 0x00, 0x2400);
        row("tab", 0x09, 0x2409);
        row("newline", 0x0a, 0x240a);
        row("escape", 0x1b, 0x241b);
        row("DEL", 0x7f, 0x2421);
        row("C1 control CSI", 0x9b, 0x25c6);
        row("line separator", 0x2028, 0x2424);
        row("paragraph separator", 0x2029, 0x2424);
        // Direction characters are marked by arrows: 0x2190 points left, 0x2192 right, and 0x2194
        // both ways where the character names no single direction.
        row("arabic letter mark", 0x061c, 0x2190);
        row("left-to-right mark", 0x200e, 0x2192);
        row("right-to-left mark", 0x200f, 0x2190);
        row("left-to-right embedding", 0x202a, 0x2192);
        row("right-to-left embedding", 0x202b, 0x2190);
        row("pop directional formatting", 0x202c, 0x2194);
        row("left-to-right override", 0x202d, 0x2192);
        row("right-to-left override", 0x202e, 0x2190);
        row("left-to-right isolate", 0x2066, 0x2192);
        row("right-to-left isolate", 0x2067, 0x2190);
        row("first strong isolate", 0x2068, 0x2194);
        row("pop directional isolate", 0x2069, 0x2194);
        // From here on the characters have no direction to show and share one mark.
        row("soft hyphen", 0x00ad, 0x25c7);
        row("zero-width space", 0x200b, 0x25c7);
        row("word joiner", 0x2060, 0x25c7);
        row("invisible times", 0x2062, 0x25c7);
        row("byte order mark", 0xfeff, 0x25c7);
        // The last three lie above 0xffff, so two units of the text have to end up as one mark.
        row("language tag", 0xe0001, 0x25c7);
        row("tag letter a", 0xe0061, 0x25c7);
        row("cancel tag", 0xe007f, 0x25c7);
    }

    void showsHiddenCharactersVisibly()
    {
        QFETCH(QString, character);
        QFETCH(QChar, mark);

        const QString text = QStringLiteral("a") + character + QStringLiteral("b");
        const StretchLayout stretch = laidOut(text);
        // The first position behind the character: 2 for a single unit, 3 for a surrogate pair
        // such as the language tag.
        const int after = 1 + int(character.size());
        // Text and layout positions may differ, so the index goes through toLayout() before the
        // layout's text is read.
        QCOMPARE(stretch.layout().text().at(stretch.toLayout(1)), mark);
        QVERIFY2(stretch.xOf(after) - stretch.xOf(1) > 2,
                 "The mark should take room on the line, where the character itself takes none.");
        // Samples the line every half pixel, both ends included. For the language tag position 2
        // is refused, being the middle of its pair. For a single unit no whole number lies between
        // 1 and 2, so the check cannot fail.
        for (qreal x = stretch.xOf(0); x <= stretch.xOf(int(text.size())); x += 0.5) {
            const int position = stretch.positionAt(x);
            QVERIFY2(position <= 1 || position >= after,
                     "No place on the line should fall inside the marked character.");
        }
    }

    // Joiners are invisible too, but they change how their neighbours are shaped, and a mark in
    // their place would break the emoji or the word.
    void keepsTheJoinersEffect_data()
    {
        QTest::addColumn<QString>("text");

        QTest::newRow("zero-width joiner in an emoji sequence")
            << QStringLiteral("\U0001F469\u200d\U0001F4BB.csv");
        QTest::newRow("zero-width non-joiner in Persian")
            << QStringLiteral("\u0645\u06cc\u200c\u062e\u0648\u0627\u0647\u0645");
    }

    void keepsTheJoinersEffect()
    {
        QFETCH(QString, text);
        const StretchLayout stretch = laidOut(text);
        // Full equality means that nothing was replaced, added or dropped.
        QCOMPARE(stretch.layout().text(), text);
    }

    void drawsEachEntryAsARunOfItsOwn_data()
    {
        QTest::addColumn<QString>("text");

        // The override is never closed, so in plain bidirectional layout it would also turn round
        // the entry after it.
        QTest::newRow("an override inside a name")
            << QStringLiteral("File: 'evil\u202excslx.csv', File: 'b.csv'");
        QTest::newRow("right-to-left letters, then digits in the next name")
            << QStringLiteral("File: '/a/\u05d0\u05d1', File: '12.csv'");
        // An open isolate reaches to the end of the paragraph, here across two more entries.
        QTest::newRow("an isolate left open")
            << QStringLiteral("File: 'x\u2067\u05d0', File: '12.csv', File: 'c'");
        // The one row that starts with a right-to-left letter, so its entries are expected from
        // right to left.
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
            // An entry includes the separator behind it, and the last one ends with the text. In
            // the right-to-left row the entries are 0 to 7 and 7 to 12.
            entryEnd = entryEnd < 0 ? text.size() : entryEnd + separator.size();
            qreal left = 1e9;
            qreal right = -1e9;
            // Takes the extremes over all positions, because x need not grow with the position
            // inside an entry. The end position counts too, though the next entry starts there.
            for (int position = entryStart; position <= entryEnd; ++position) {
                left = std::min(left, stretch.xOf(position));
                right = std::max(right, stretch.xOf(position));
                // Mapping to the layout and back must return the same position, also at the
                // borders between entries.
                QCOMPARE(stretch.fromLayout(stretch.toLayout(position)), position);
            }
            // Half a pixel allows for rounding. The first entry passes by the far-off starting
            // edge.
            QVERIFY2(rightToLeft ? right <= previousEdge + 0.5 : left >= previousEdge - 0.5,
                     qPrintable(QStringLiteral("The entry at %1 should follow the one before it.")
                                    .arg(entryStart)));
            // Keeps the edge on the side where the next entry should stand.
            previousEdge = rightToLeft ? left : right;
            entryStart = int(entryEnd);
        }

        // Without right-to-left letters every character stands where it was typed.
        const bool latinOnly = std::none_of(text.cbegin(), text.cend(), [](QChar c) {
            // Tests letters only. An override has a direction class of its own, so the row with
            // the override still counts as left-to-right and must not be reordered.
            return c.direction() == QChar::DirR || c.direction() == QChar::DirAL;
        });
        // The flag in the condition skips the loop for texts with right-to-left letters. The
        // comparison is strict, so each character must also have some width.
        for (int position = 1; latinOnly && position <= text.size(); ++position) {
            QVERIFY2(stretch.xOf(position) > stretch.xOf(position - 1),
                     qPrintable(QStringLiteral("Position %1 should stand right of the one before.")
                                    .arg(position)));
        }
    }
};

// Provides the application object that fonts need before any text can be laid out.
QTEST_MAIN(TestStretchLayout)
#include "tst_stretchlayout.moc"
