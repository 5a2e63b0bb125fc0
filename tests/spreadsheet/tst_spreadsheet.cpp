/*
 * Checks the order of the extension list and that it reads the same after a caller edits the
 * vector it received.
 */
#include <QTest>

#include <spreadsheet.h>

#include <string>
#include <vector>

class TestSpreadsheet : public QObject
{
    Q_OBJECT

private slots:
    void listsTheFormatsInDisplayOrder()
    {
        const std::vector<std::string> expected { "xlsx", "xlsm", "ods", "csv", "tsv" };
        // Vector equality compares length and position, so a swapped, missing or additional
        // extension fails.
        QVERIFY2(Spreadsheet::getSupportedFileExtensions() == expected,
                 "The extensions should be xlsx, xlsm, ods, csv and tsv, in that order.");
    }

    void everyCallHandsOutAListOfItsOwn()
    {
        std::vector<std::string> first = Spreadsheet::getSupportedFileExtensions();
        const std::vector<std::string> second = Spreadsheet::getSupportedFileExtensions();
        QVERIFY(first == second);

        // With the five expected entries, first becomes txt, xlsm, ods, csv, tsv, pdf, while
        // second stays as the reference.
        first.front() = "txt";
        first.push_back("pdf");
        QVERIFY2(Spreadsheet::getSupportedFileExtensions() == second,
                 "Changing one caller's list should not change what later callers get.");
        QCOMPARE(second.front(), std::string("xlsx"));
    }
};

// The tests make only static calls, so no application object is created.
QTEST_APPLESS_MAIN(TestSpreadsheet)
#include "tst_spreadsheet.moc"
