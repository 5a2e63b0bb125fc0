/*
 * Builds real folders with regular files, a folder, a FIFO and links, then compares what FileKinds
 * says of many paths with a plain stat() of each. The folders differ in size and permissions, and
 * the choices in how many paths they take, so that the answers are compared under different
 * conditions. The folders are made once and shared by the tests, which only read them. Their
 * permissions are put back at the end, so that the temporary folder can be removed.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <filekinds.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

Q_DECLARE_METATYPE(FileKind)

// The kinds of many files at once are what a look-up of each gives, however they are found:
// one by one, in one reading of their folder, or in a part of it.
class TestFileKinds : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir _root;

    // What stat() says of the path: the answer every way of finding it must give.
    static FileKind statKind(const QString &path)
    {
        struct stat status;
        // stat() follows links, so a link has the kind of its target. A dangling link, a link to
        // itself and a path in a folder that may not be searched all fail here and count as
        // missing.
        if (::stat(QFile::encodeName(path).constData(), &status) != 0)
            return FileKind::Missing;
        return S_ISREG(status.st_mode) ? FileKind::Regular : FileKind::Other;
    }

    static std::vector<FileKind> kindsOf(const QStringList &paths)
    {
        FileKinds kinds;
        for (const QString &path : paths)
            kinds.add(path, QFile::encodeName(path));
        // The answers come in the order in which the paths were added, which lets callers match
        // them by index.
        return kinds.lookUp();
    }

    QString path(const QString &relative) const { return _root.filePath(relative); }

    // The files of every kind, and `fillers` more regular files, in a folder of that name.
    bool makeFolder(const QString &name, int fillers) const
    {
        const QDir folder(path(name));
        // A folder with a spreadsheet's name shows that the kind does not come from the extension.
        // mkdir() fails if the folder is there already, so each name can be made only once.
        bool made = QDir().mkpath(folder.path()) && folder.mkdir(QStringLiteral("map.ods"));
        for (const char *file : { "a.xlsx", "b.csv" })
            made = made && QFile(folder.filePath(QLatin1String(file))).open(QIODevice::WriteOnly);
        const QByteArray at = QFile::encodeName(folder.path()) + '/';
        // The link targets are relative, so they are resolved from the folder that holds the link,
        // not from the working directory. Nothing makes nowhere.csv, and loop.csv names itself.
        made = made && ::mkfifo(at + "fifo.csv", 0600) == 0
            && ::symlink("a.xlsx", at + "link.xlsx") == 0
            && ::symlink("map.ods", at + "maplink.ods") == 0
            && ::symlink("nowhere.csv", at + "dangling.csv") == 0
            && ::symlink("loop.csv", at + "loop.csv") == 0;
        // Five digits with leading zeros: filler 7 is 00007.xlsx. chosen() builds the same names,
        // so the two patterns must change together.
        for (int i = 0; i < fillers && made; ++i)
            made = QFile(folder.filePath(QStringLiteral("%1.xlsx").arg(i, 5, 10, QLatin1Char('0'))))
                       .open(QIODevice::WriteOnly);
        return made;
    }

    // The files of every kind in the folder, and the first `fillers` of its fillers.
    QStringList chosen(const QString &folder, int fillers) const
    {
        // gone.csv is never made, and a.xlsx is asked for twice: a path that is added again must
        // get its answer in both places.
        QStringList paths;
        for (const char *name : { "a.xlsx", "map.ods", "fifo.csv", "link.xlsx", "maplink.ods",
                                  "dangling.csv", "loop.csv", "gone.csv", "a.xlsx" })
            paths.append(path(folder + QLatin1Char('/') + QLatin1String(name)));
        for (int i = 0; i < fillers; ++i)
            paths.append(path(folder + QStringLiteral("/%1.xlsx").arg(i, 5, 10, QLatin1Char('0'))));
        return paths;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(makeFolder(QStringLiteral("small"), 10));
        QVERIFY(makeFolder(QStringLiteral("many"), 200));
        // Only about a hundred of these 3000 files are asked for, so most of what the folder lists
        // is of no use to the look-up.
        QVERIFY(makeFolder(QStringLiteral("large"), 3000));
        QVERIFY(makeFolder(QStringLiteral("unlisted"), 200));
        QVERIFY(makeFolder(QStringLiteral("unsearchable"), 200));
        // Searchable but not readable, and readable but not searchable (both open to root).
        QVERIFY(QFile::setPermissions(path(QStringLiteral("unlisted")),
                                      QFile::ExeOwner | QFile::WriteOwner));
        QVERIFY(QFile::setPermissions(path(QStringLiteral("unsearchable")),
                                      QFile::ReadOwner | QFile::WriteOwner));
    }
    void cleanupTestCase()
    {
        // Without the right to list and to search them, the contents of these folders could not be
        // deleted with the temporary folder.
        for (const char *folder : { "unlisted", "unsearchable" })
            QFile::setPermissions(path(QLatin1String(folder)),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void kindsOfEveryFileAreThoseOfALookUpEach_data()
    {
        QTest::addColumn<QStringList>("paths");
        QTest::newRow("a few files, each looked up") << chosen(QStringLiteral("small"), 10);
        QTest::newRow("many files, their folder read") << chosen(QStringLiteral("many"), 200);
        QTest::newRow("many of a large folder, read in part")
            << chosen(QStringLiteral("large"), 100);
        QStringList twoFolders;
        const QStringList many = chosen(QStringLiteral("many"), 200);
        const QStringList large = chosen(QStringLiteral("large"), 200);
        // Paths of the two folders alternate, so answers gathered folder by folder must still go
        // back to the right places. Both lists hold 9 names and 200 fillers, so one index serves
        // both.
        for (qsizetype i = 0; i < many.size(); ++i)
            twoFolders << many.at(i) << large.at(i);
        QTest::newRow("two folders, file by file") << twoFolders;
        // The files can still be looked up by name here, so a failed reading of the folder must
        // not turn them into missing ones.
        QTest::newRow("a folder that cannot be listed") << chosen(QStringLiteral("unlisted"), 200);
        // The names can be listed here while stat() on them fails, so a name found in the listing
        // is not proof enough of its kind.
        QTest::newRow("a folder that cannot be searched")
            << chosen(QStringLiteral("unsearchable"), 200);
        QTest::newRow("in no folder that exists") << chosen(QStringLiteral("none"), 200);
    }
    void kindsOfEveryFileAreThoseOfALookUpEach()
    {
        QFETCH(QStringList, paths);
        const std::vector<FileKind> kinds = kindsOf(paths);
        // Checked first, because the loop takes an answer for every path by index.
        QCOMPARE(kinds.size(), std::size_t(paths.size()));
        for (qsizetype i = 0; i < paths.size(); ++i) {
            QVERIFY2(
                kinds[std::size_t(i)] == statKind(paths.at(i)),
                qPrintable(paths.at(i) + QStringLiteral(" should be of the kind stat() says")));
        }
    }

    void eachKindIsTold_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<FileKind>("kind");
        QTest::newRow("a regular file") << "a.xlsx" << FileKind::Regular;
        QTest::newRow("a folder") << "map.ods" << FileKind::Other;
        QTest::newRow("a FIFO") << "fifo.csv" << FileKind::Other;
        QTest::newRow("a link to a regular file") << "link.xlsx" << FileKind::Regular;
        QTest::newRow("a link to a folder") << "maplink.ods" << FileKind::Other;
        QTest::newRow("a dangling link") << "dangling.csv" << FileKind::Missing;
        QTest::newRow("a link to itself") << "loop.csv" << FileKind::Missing;
        QTest::newRow("a name the folder does not list") << "gone.csv" << FileKind::Missing;
    }
    void eachKindIsTold()
    {
        QFETCH(QString, name);
        QFETCH(FileKind, kind);
        // The same name is asked for among few paths and among many, since the kind may not depend
        // on how it was found.
        for (const char *folder : { "small", "many" }) {
            const int fillers = QLatin1String(folder) == QLatin1String("small") ? 10 : 200;
            QStringList paths = chosen(QLatin1String(folder), fillers);
            // Put first, so that front() is the answer for this name. The other paths are there to
            // make up the number.
            paths.prepend(path(QLatin1String(folder) + QLatin1Char('/') + name));
            QVERIFY2(kindsOf(paths).front() == kind,
                     qPrintable(name + QStringLiteral(" in the folder ") + QLatin1String(folder)));
        }
    }
};

QTEST_GUILESS_MAIN(TestFileKinds)
#include "tst_filekinds.moc"
