/*
 * Puts files with difficult names in a temporary folder, chooses them all through the dialog, and
 * compares what the program logs on standard error with what its field holds. Both tests launch
 * the program for the dialog kind of their data row, open the dialog, choose everything offered
 * and wait for one logged selection and a closed dialog. The first takes the paths out of the log
 * line and checks them against the folder; the second wants the log free of raw hidden characters
 * while the field keeps the exact names.
 */
#include "desktopsuite.h"
#include "x11desktop.h"

#include <QRegularExpression>
#include <QTest>

#include <hiddencharacters.h>

#include <algorithm>
#include <numeric>

namespace {

// Standard error holds lines, so only its newlines may stand raw.
bool isRawHidden(QChar c)
{
    // Other hidden characters count as a failure even where a terminal would take them as layout,
    // such as a tab if isHidden() reports it.
    return c != u'\n' && HiddenCharacters::isHidden(c.unicode());
}

} // namespace

// Files of awkward names chosen on X11 through the real dialogs, several at once: names with
// commas, quotes and accents, names in upper case, and names that try to steer the terminal,
// forge log lines or hide their extension.
class TestNamesEndToEnd : public DesktopSuite
{
    Q_OBJECT

public:
    TestNamesEndToEnd()
        : DesktopSuite(_desktop)
    { }

private:
    X11Desktop _desktop;

private slots:
    void choosesSeveralAwkwardFilesAtOnce_data() { addDialogRows(); }
    void choosesSeveralAwkwardFilesAtOnce()
    {
        QFETCH(DialogKind, kind);
        const QStringList spreadsheets { "Jan, Piet's #1 100%.xlsx",
                                         "café.ods",
                                         "REPORT.XLSX",
                                         "macro.xlsm",
                                         "lijst.csv",
                                         "tabel.tsv" };
        // notes.txt is there to be filtered out: the count given to chooseEverythingOffered() is
        // that of the spreadsheets alone, 6 and not 7. The folder is deleted when this object
        // goes, so it has to live through the whole test.
        QTemporaryDir folder
            = _desktop.spreadsheetFolder(spreadsheets + QStringList { "notes.txt" });
        QVERIFY(_desktop.launch(kind));

        QVERIFY2(_desktop.openDialog(), "Pressing the button should open a dialog.");
        QVERIFY2(_desktop.chooseEverythingOffered(kind, folder.path(), int(spreadsheets.size())),
                 "The dialog should list every spreadsheet in the folder.");
        QVERIFY2(waitUntil([this] { return _desktop.selectionsLogged().size() == 1; }),
                 "Choosing should log one selection.");
        QVERIFY(_desktop.waitForDialogToClose());

        const QString logged = _desktop.selectionsLogged().constFirst();
        QStringList paths;
        // A quote ends a path only where the next entry or the closing bracket at the end follows.
        // The quote in "Jan, Piet's #1 100%.xlsx" is followed by "s", so the lazy match runs on
        // past it to the real end.
        static const QRegularExpression entry(QStringLiteral("File: '(.*?)'(?=, File: '|\\]$)"));
        for (const QRegularExpressionMatch &match : entry.globalMatch(logged))
            paths.append(match.captured(1));
        // Building the line again from the extracted paths shows that the pattern missed nothing
        // between or around them. The paths must still be in their logged order here.
        QCOMPARE(logged, logLine(paths));

        QStringList expected;
        for (const QString &name : spreadsheets)
            expected.append(folder.filePath(name));
        // The order in which the dialog hands over its files is not under test, so both lists are
        // sorted before they are compared.
        QStringList sorted = paths;
        sorted.sort();
        expected.sort();
        QVERIFY2(sorted == expected,
                 qPrintable("Every spreadsheet and nothing else (no .txt) should be chosen, got "
                            + logged));
        // The field shows the same entries without the outer brackets: "[File: 'a']" has 11
        // characters, and mid(1, 9) leaves "File: 'a'".
        QCOMPARE(_desktop.fieldText(), logged.mid(1, logged.size() - 2));
    }

    void craftedNamesLogOneVisibleLineAndStayExactInTheField_data() { addDialogRows(); }

    void craftedNamesLogOneVisibleLineAndStayExactInTheField()
    {
        QFETCH(DialogKind, kind);
        // In turn: a terminal colour sequence, newlines around a made-up log entry, a delete
        // character, a tab, and a right-to-left override that makes "xslx.csv" read as "vsc.xlsx".
        // The third literal is split because a \x escape takes every hex digit after it, and would
        // swallow the "de" of "del".
        const QStringList names { QStringLiteral("a\x1b[31mred.csv"),
                                  QStringLiteral("b\n[File: 'forged.csv']\nc.csv"),
                                  QStringLiteral("d\x7f"
                                                 "del.ods"),
                                  QStringLiteral("e\ttab.tsv"),
                                  QStringLiteral("evil\u202exslx.csv") };
        QTemporaryDir folder = _desktop.spreadsheetFolder(names);
        QVERIFY(_desktop.launch(kind));

        QVERIFY2(_desktop.openDialog(), "Pressing the button should open a dialog.");
        QVERIFY2(_desktop.chooseEverythingOffered(kind, folder.path(), int(names.size())),
                 "The dialog should list every file in the folder.");
        QVERIFY2(waitUntil([this] { return _desktop.selectionsLogged().size() == 1; }),
                 "Choosing should log one selection.");
        QVERIFY(_desktop.waitForDialogToClose());
        // Read back once the program has answered the copy, so all it wrote before is in.
        const QString field = _desktop.fieldText();

        const QString errors = _desktop.errors();
        // The failure message percent-encodes the output, so that the test's own report does not
        // print the hidden characters raw either.
        QVERIFY2(std::none_of(errors.cbegin(), errors.cend(), isRawHidden),
                 qPrintable("No hidden character should reach standard error raw: "
                            + errors.toUtf8().toPercentEncoding(" '[],:/\\")));
        QVERIFY2(!errors.contains(QLatin1String("\nforged")),
                 "A newline in a name should not start a line of its own.");
        // Counted again now that all output is in, since the wait above ended as soon as there was
        // one selection and would not notice a later one.
        QCOMPARE(_desktop.selectionsLogged().size(), 1);

        int found = 0;
        for (const QString &name : names) {
            const QString form = QStringLiteral("File: '%1'").arg(folder.filePath(name));
            found += field.contains(form) ? 1 : 0;
        }
        QVERIFY2(found == int(names.size()),
                 qPrintable(QStringLiteral("The field should hold every name exactly, but "
                                           "holds %1 of %2: %3")
                                .arg(found)
                                .arg(names.size())
                                .arg(QString::fromLatin1(field.toUtf8().toPercentEncoding()))));
        // Finding every name does not rule out extra text, so the length is checked too: each path
        // plus 8 for "File: '" and the closing quote, and 2 for each ", " between entries. For
        // these 5 names that is 40 + 8 = 48 characters beyond the paths.
        QCOMPARE(field.size(),
                 std::accumulate(names.cbegin(), names.cend(), qsizetype(0),
                                 [&](qsizetype sum, const QString &name) {
                                     return sum + folder.filePath(name).size() + 8;
                                 })
                     + 2 * (names.size() - 1));
    }
};

QTEST_GUILESS_MAIN(TestNamesEndToEnd)
#include "tst_e2e_names.moc"
