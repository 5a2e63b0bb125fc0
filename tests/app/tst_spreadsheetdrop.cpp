/*
 * Feeds droppedSpreadsheetPaths() with the raw bytes of a URI list, or with ready-made URLs, and
 * compares the paths it returns. The files are created in a temporary folder before the first
 * test, because a path is accepted only if its file exists. One table covers whole lists, while
 * the rows from UriNameCases cover single names byte by byte.
 */
#include "urinamecases.h"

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
    const QStringList _extensions { "xlsx", "xlsm", "ods", "csv", "tsv" };

    QByteArray uri(const QString &name) const
    {
        // toEncoded() escapes what a URI cannot hold as itself: the # in "Jan, Piet's #1.csv"
        // becomes %23 and does not start a fragment.
        return QUrl::fromLocalFile(_folder.filePath(name)).toEncoded();
    }
    QString path(const QString &name) const
    {
        return QDir::toNativeSeparators(_folder.filePath(name));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(_folder.isValid());
        // notes.txt and the file called just xlsx exist too, so the rows that refuse them test the
        // name and not a missing file.
        for (const char *name : { "a.xlsx", "B.XLSM", "c.Ods", "d.csv", "e.tsv", "notes.txt",
                                  "xlsx", "Jan, Piet's #1.csv" }) {
            QFile file(_folder.filePath(QString::fromUtf8(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QVERIFY(UriNameCases::makeFiles(_folder.path()));
    }

    // This runs while _folder is still alive, before its destructor tries to delete the directory.
    void cleanupTestCase() { UriNameCases::removeFiles(_folder.path()); }

    void takesOnlyExistingLocalSpreadsheets_data()
    {
        QTest::addColumn<QByteArray>("uriList");
        QTest::addColumn<QStringList>("taken");

        // The list starts with e.tsv, so a result sorted by name would fail.
        QTest::newRow("every extension, in any letter case, in the drag's order")
            << uri("e.tsv") + "\r\n" + uri("a.xlsx") + "\r\n" + uri("B.XLSM") + "\r\n"
                + uri("c.Ods") + "\r\n" + uri("d.csv") + "\r\n"
            << QStringList { path("e.tsv"), path("a.xlsx"), path("B.XLSM"), path("c.Ods"),
                             path("d.csv") };
        QTest::newRow("lines ended by newlines only, the last one not")
            << uri("a.xlsx") + "\n" + uri("d.csv") << QStringList { path("a.xlsx"), path("d.csv") };
        QTest::newRow("a comment line") << "# dragged from the file manager\r\n" + uri("d.csv")
                + "\r\n" << QStringList { path("d.csv") };
        // The zero byte is built by count, since appending the literal "\0" would add nothing.
        QTest::newRow("ended as a C string")
            << uri("d.csv") + "\r\n" + QByteArray(1, '\0') << QStringList { path("d.csv") };
        QTest::newRow("awkward name") << uri("Jan, Piet's #1.csv") + "\r\n"
                                      << QStringList { path("Jan, Piet's #1.csv") };
        QTest::newRow("one other item refuses the whole drag") << uri("a.xlsx") + "\r\n"
                + uri("notes.txt") + "\r\n" << QStringList();
        QTest::newRow("a name that is only the extension, without a dot") << uri("xlsx") + "\r\n"
                                                                          << QStringList();
        QTest::newRow("only a comment") << QByteArray("# nothing\r\n") << QStringList();
    }

    void takesOnlyExistingLocalSpreadsheets()
    {
        QFETCH(QByteArray, uriList);
        QFETCH(QStringList, taken);
        QCOMPARE(droppedSpreadsheetPaths(uriList, {}, _extensions), taken);
    }

    void readsEachNameByItsBytes_data() { UriNameCases::addRows(_folder.path()); }

    void readsEachNameByItsBytes()
    {
        // This local hides the uri() helper and holds the row's bytes as they are, with no
        // encoding by QUrl.
        QFETCH(QByteArray, uri);
        QFETCH(QString, chosen);
        const QStringList taken = droppedSpreadsheetPaths(uri + "\r\n", {}, _extensions);
        // No file means an empty list; wrapping the empty string would expect one empty path.
        QCOMPARE(taken, chosen.isEmpty() ? QStringList() : QStringList { chosen });
    }

    void takesTheUrlsOfADragWithoutTheListsBytes()
    {
        const QList<QUrl> urls { QUrl::fromLocalFile(_folder.filePath("d.csv")),
                                 QUrl::fromLocalFile(_folder.filePath("a.xlsx")) };
        QCOMPARE(droppedSpreadsheetPaths(QByteArray(), urls, _extensions),
                 (QStringList { path("d.csv"), path("a.xlsx") }));
        QVERIFY2(droppedSpreadsheetPaths(QByteArray(), {}, _extensions).isEmpty(),
                 "An empty drag should be refused.");
    }
};

QTEST_GUILESS_MAIN(TestSpreadsheetDrop)
#include "tst_spreadsheetdrop.moc"
