/*
 * Sets up a last folder and a HOME, then compares what start() gives with the folder expected. The
 * rows walk the fallback from the last folder through home to the root. HOME belongs to the whole
 * process, so it is saved when the object is made and put back after the last test.
 */
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <dialogfolder.h>

// Where the open dialog starts: where the user last chose, never in the working directory.
class TestDialogFolder : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir _last;
    QTemporaryDir _home;
    QTemporaryDir _workingDirectory;
    QByteArray _savedHome = qgetenv("HOME");

private slots:
    void initTestCase() { QVERIFY(QDir::setCurrent(_workingDirectory.path())); }
    void cleanupTestCase() { qputenv("HOME", _savedHome); }

    void startsInTheFirstFolderThatExists_data()
    {
        QTest::addColumn<QString>("last");
        QTest::addColumn<QByteArray>("home");
        QTest::addColumn<QString>("expected");

        QTest::newRow("the last folder used")
            << _last.path() << _home.path().toUtf8() << _last.path();
        // QDir::homePath() follows HOME on Unix only.
#ifdef Q_OS_UNIX
        const QString gone = _last.path() + QStringLiteral("/weg");
        QTest::newRow("no last folder yet") << QString() << _home.path().toUtf8() << _home.path();
        QTest::newRow("the last folder is gone") << gone << _home.path().toUtf8() << _home.path();
        QTest::newRow("home does not exist")
            << QString() << (_home.path() + QStringLiteral("/weg")).toUtf8() << QDir::rootPath();
        QTest::newRow("no home at all") << QString() << QByteArray() << QDir::rootPath();
        // "." is a folder that exists, so only its being relative can rule it out.
        QTest::newRow("a relative home") << QString() << QByteArray(".") << QDir::rootPath();
#endif
    }
    void startsInTheFirstFolderThatExists()
    {
        QFETCH(QString, last);
        QFETCH(QByteArray, home);
        QFETCH(QString, expected);
        // A null array stands for no HOME at all, which is not the same as a HOME set to an empty
        // value.
        if (home.isNull())
            qunsetenv("HOME");
        else
            qputenv("HOME", home);
        DialogFolder folder;
        // The first file decides: for /tmp/x/a.xlsx and /elders/b.ods the start is /tmp/x. With no
        // last folder nothing is remembered.
        if (!last.isEmpty())
            folder.remember({ last + QStringLiteral("/a.xlsx"), QStringLiteral("/elders/b.ods") });
        QCOMPARE(folder.start(), expected);
    }

    void cancelKeepsTheLastFolder()
    {
        DialogFolder folder;
        folder.remember({ _last.filePath(QStringLiteral("a.xlsx")) });
        // An empty choice, as after a cancel, must not clear the folder.
        folder.remember({});
        QCOMPARE(folder.start(), _last.path());
    }
};

QTEST_APPLESS_MAIN(TestDialogFolder)
#include "tst_dialogfolder.moc"
