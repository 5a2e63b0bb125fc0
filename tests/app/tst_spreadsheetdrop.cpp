#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <spreadsheetdrop.h>

// Which drags the window takes: existing local spreadsheet files, and nothing else.
class TestSpreadsheetDrop : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir _folder;

    QUrl local(const QString &name) const { return QUrl::fromLocalFile(_folder.filePath(name)); }

private slots:
    void initTestCase()
    {
        QVERIFY(_folder.isValid());
        for (const char *name : { "a.xlsx", "B.XLSM", "c.Ods", "d.csv", "e.tsv", "notes.txt",
                                  "xlsx", "Jan, Piet's #1.csv" }) {
            QFile file(_folder.filePath(QString::fromUtf8(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QVERIFY(QDir(_folder.path()).mkdir("map.csv"));
    }

    void takesOnlyExistingLocalSpreadsheets_data()
    {
        QTest::addColumn<QList<QUrl>>("urls");
        QTest::addColumn<QStringList>("taken");

        const auto path = [this](const QString &name) {
            return QDir::toNativeSeparators(_folder.filePath(name));
        };
        QTest::newRow("every extension, in any letter case, in the drag's order")
            << QList<QUrl> { local("e.tsv"), local("a.xlsx"), local("B.XLSM"), local("c.Ods"),
                             local("d.csv") }
            << QStringList { path("e.tsv"), path("a.xlsx"), path("B.XLSM"), path("c.Ods"),
                             path("d.csv") };
        QTest::newRow("awkward name") << QList<QUrl> { local("Jan, Piet's #1.csv") }
                                      << QStringList { path("Jan, Piet's #1.csv") };
        QTest::newRow("another type") << QList<QUrl> { local("notes.txt") } << QStringList();
        QTest::newRow("one other item refuses the whole drag")
            << QList<QUrl> { local("a.xlsx"), local("notes.txt") } << QStringList();
        QTest::newRow("a name that is only the extension, without a dot")
            << QList<QUrl> { local("xlsx") } << QStringList();
        QTest::newRow("a folder named like a spreadsheet")
            << QList<QUrl> { local("map.csv") } << QStringList();
        QTest::newRow("a file that does not exist")
            << QList<QUrl> { local("gone.xlsx") } << QStringList();
        QTest::newRow("a remote URL")
            << QList<QUrl> { QUrl(QStringLiteral("https://example.org/a.xlsx")) } << QStringList();
        QTest::newRow("an empty drag") << QList<QUrl>() << QStringList();
    }

    void takesOnlyExistingLocalSpreadsheets()
    {
        QFETCH(QList<QUrl>, urls);
        QFETCH(QStringList, taken);
        QCOMPARE(droppedSpreadsheetPaths(urls, { "xlsx", "xlsm", "ods", "csv", "tsv" }), taken);
    }
};

QTEST_GUILESS_MAIN(TestSpreadsheetDrop)
#include "tst_spreadsheetdrop.moc"
