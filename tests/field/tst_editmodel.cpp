/*
 * Drives an EditModel through tables of small scripted edits and checks the resulting text,
 * cursor, selection and number of undo steps. A row gives a starting text and steps as strings;
 * run() turns a step into one call on the model, and the test then compares the outcome and undoes
 * it to see the start come back. The last two tests check the model's boundary search over a
 * limited stretch: against QTextLayout on the whole text, and for edges that would split a
 * surrogate pair. A test makes its own model, so rows share no state.
 */
#include <QTest>
#include <QTextLayout>

#include <editmodel.h>

namespace {

// One step of the tables below: "type x", "insert xy", "replace 4 8 drie", "select 5 1",
// "back" (Backspace), "delete", "home", "right", "undo" or "redo".
void run(EditModel &model, const QString &step)
{
    // Words are split at single spaces, so a step's text can't hold a space itself. The last word
    // of a replace may be left out: value(3) then gives an empty string, and "replace 0 4" is a
    // plain removal.
    const QStringList words = step.split(QLatin1Char(' '));
    const QString &verb = words.front();
    if (verb == QLatin1String("type"))
        model.type(words.at(1));
    else if (verb == QLatin1String("insert"))
        model.insert(words.at(1));
    else if (verb == QLatin1String("replace"))
        model.replace(words.at(1).toInt(), words.at(2).toInt(), words.value(3));
    else if (verb == QLatin1String("select"))
        model.select(words.at(1).toInt(), words.at(2).toInt());
    else if (verb == QLatin1String("back"))
        model.removeBefore();
    else if (verb == QLatin1String("delete"))
        model.removeAfter();
    else if (verb == QLatin1String("home"))
        model.moveCursor(0, false);
    else if (verb == QLatin1String("right"))
        model.moveLogically(+1, false, false);
    else if (verb == QLatin1String("undo"))
        model.undo();
    else if (verb == QLatin1String("redo"))
        model.redo();
    else
        QFAIL(qPrintable("No such step: " + step));
}

// Counts by undoing, so the model is left with nothing to undo. Compare the text and cursor before
// calling this.
int undoSteps(EditModel &model)
{
    int steps = 0;
    for (; model.canUndo(); ++steps)
        model.undo();
    return steps;
}

// This emoji lies outside the 16-bit range and takes two QChars, a surrogate pair: emojis(100) has
// size 200.
QString emojis(int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("\U0001F600");
    return text;
}

} // namespace

// The field's text, cursor and undo history, with no window: what the keys and assistive
// technology do to it.
class TestEditModel : public QObject
{
    Q_OBJECT

private slots:
    void mergesEditsIntoUndoSteps_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("after");
        // The steps still to be undone when the row's script ends, not the edits it made.
        QTest::addColumn<int>("undoSteps");

        // With start and end equal nothing is removed: x goes in at 3, y at 4. The two edits
        // adjoin as typed letters would, yet must not merge.
        QTest::newRow("each edit of assistive technology is a step")
            << "een" << QStringList { "replace 3 3 x", "replace 4 4 y" } << "eenxy" << 2;
        QTest::newRow("typing after Backspace is a step of its own")
            << "abc" << QStringList { "back", "back", "type x" } << "ax" << 2;
        QTest::newRow("Backspace after typing is a step of its own")
            << "abc" << QStringList { "type d", "back" } << "abc" << 2;
        // The cursor goes to 2, Delete takes the c after it and Backspace the b before it, which
        // leaves "ad".
        QTest::newRow("Delete and Backspace at one place go together")
            << "abcd" << QStringList { "home", "right", "right", "delete", "back" } << "ad" << 1;
        QTest::newRow("a paste is a step of its own")
            << "a" << QStringList { "type x", "insert yz", "type w" } << "axyzw" << 3;
        QTest::newRow("typing over a selection goes with it")
            << "hello" << QStringList { "select 0 5", "type a", "type b" } << "ab" << 1;
        QTest::newRow("a replaced selection is a step before the typing")
            << "hello" << QStringList { "select 0 5", "insert x", "type y" } << "xy" << 2;
        // Typing b and c makes one step and the insert another. Two undos lead from "abcd" over
        // "abc" to "a", and the redo brings back "abc" with one step left to undo.
        QTest::newRow("undone and redone, the steps stay as they were")
            << "a" << QStringList { "type b", "type c", "insert d", "undo", "undo", "redo" }
            << "abc" << 1;
    }

    void mergesEditsIntoUndoSteps()
    {
        QFETCH(QString, before);
        QFETCH(QStringList, steps);
        QFETCH(QString, after);
        QFETCH(int, undoSteps);

        EditModel model;
        // Setting the text must not count as an undo step, or the counts in the table would be one
        // too high.
        model.setText(before);
        for (const QString &step : steps)
            run(model, step);

        QCOMPARE(model.text(), after);
        // The local undoSteps hides the function of that name, hence the "::". The call also takes
        // the model back to its start, which the next check relies on.
        QCOMPARE(::undoSteps(model), undoSteps);
        QVERIFY2(model.text() == before, "Undoing every step should give the text set at first.");
    }

    void replacesAndGivesBackTheSelection_data()
    {
        QTest::addColumn<int>("anchor");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("cursorAfter");

        // The model holds "een twee drie".
        QTest::newRow("typing over a selection") << 4 << 8 << "type vier"
                                                 << "een vier drie" << 8;
        QTest::newRow("typing over a backward selection") << 8 << 4 << "type vier"
                                                          << "een vier drie" << 8;
        QTest::newRow("an edit elsewhere drops the selection") << 0 << 3 << "replace 9 13 vijf"
                                                               << "een twee vijf" << 13;
        // Taking "een " away leaves the cursor at 0, where the removed text began, and not at the
        // old selection moved along.
        QTest::newRow("a removal before the selection") << 9 << 13 << "replace 0 4"
                                                        << "twee drie" << 0;
        // The text has 13 characters, so 99 is cut to 13. The x lands at 9 and the cursor behind
        // it, at 10.
        QTest::newRow("a replacement past the end ends at the end") << 0 << 3 << "replace 9 99 x"
                                                                    << "een twee x" << 10;
    }

    void replacesAndGivesBackTheSelection()
    {
        QFETCH(int, anchor);
        QFETCH(int, cursor);
        QFETCH(QString, step);
        QFETCH(QString, after);
        QFETCH(int, cursorAfter);
        EditModel model;
        model.setText(QStringLiteral("een twee drie"));
        model.select(anchor, cursor);

        run(model, step);
        QCOMPARE(model.text(), after);
        QCOMPARE(model.cursor(), cursorAfter);
        QVERIFY2(!model.hasSelection(), "After an edit nothing should stay selected.");

        model.undo();
        QCOMPARE(model.text(), QStringLiteral("een twee drie"));
        QVERIFY2(model.anchor() == anchor && model.cursor() == cursor,
                 "Undo should give back the selection as it was, its direction too.");
    }

    // A search looks at a stretch around its offset; wherever that stretch is cut, in a long
    // word or in the middle of an emoji, it finds what a search of the whole text finds.
    void findsBoundariesAsInTheWholeText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("emojis only") << emojis(100);
        const QString word(63, QLatin1Char('a'));
        // The first emoji takes positions 63 and 64, the second 128 and 129.
        QTest::newRow("emojis where the stretch is cut")
            << word + emojis(1) + word + emojis(1) + QLatin1Char(' ') + word + emojis(2);
        // The letter and its 150 accents are one character to the cursor, so a step right from 0
        // has to reach 151.
        QTest::newRow("a letter with many accents")
            << QLatin1Char('a') + QString(150, QChar(0x301)) + QStringLiteral(" b");
        QTest::newRow("words longer than the stretch")
            << QString(200, QLatin1Char('x')) + QLatin1Char(' ') + QString(130, QLatin1Char('y'));
    }

    void findsBoundariesAsInTheWholeText()
    {
        QFETCH(QString, text);
        EditModel model;
        model.setText(text);
        const QTextLayout whole(text);

        for (int position = 0; position <= text.size(); ++position) {
            // No cursor stands between the halves of a pair, so such positions are not compared.
            // The range checks come first because at() may not be called with the text's size.
            if (position > 0 && position < text.size() && text.at(position).isLowSurrogate())
                continue;
            for (const auto mode : { QTextLayout::SkipCharacters, QTextLayout::SkipWords }) {
                const bool byWord = mode == QTextLayout::SkipWords;
                QCOMPARE(model.boundaryFrom(position, +1, byWord),
                         whole.nextCursorPosition(position, mode));
                QCOMPARE(model.boundaryFrom(position, -1, byWord),
                         whole.previousCursorPosition(position, mode));
            }
        }
    }

    void keepsSurrogatePairsWholeAtTheEdges()
    {
        const QString text = QStringLiteral("ab") + emojis(80);
        EditModel model;
        model.setText(text);
        const auto splits = [&text](int edge) {
            return edge > 0 && edge < text.size() && text.at(edge).isLowSurrogate();
        };

        // Offsets inside a pair are tried too, unlike in the test above. The first emoji takes 2
        // and 3, so the stretch around 3 has to start at 2 or before and end at 4 or later.
        for (int offset = 0; offset <= text.size(); ++offset) {
            const EditModel::Stretch stretch = model.around(offset);
            QVERIFY2(
                !splits(stretch.start) && !splits(stretch.end),
                qPrintable(
                    QStringLiteral("The stretch around %1 should split no emoji.").arg(offset)));
            QVERIFY2(stretch.start <= offset && offset <= stretch.end,
                     "The stretch should hold its offset.");
        }
    }
};

// No display is needed: the QTextLayout above is only asked for cursor positions and never draws.
QTEST_GUILESS_MAIN(TestEditModel)
#include "tst_editmodel.moc"
