#include "desktopsuite.h"
#include "x11desktop.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The program started with standard streams that are awkward to write to: the window goes on
// answering whatever its log meets.
class TestStreamsEndToEnd : public DesktopSuite
{
    Q_OBJECT

public:
    TestStreamsEndToEnd()
        : DesktopSuite(_desktop)
    { }

private:
    X11Desktop _desktop;

    // Drops the files and waits until the field shows them, which the window does only after it
    // has written their selection to the log.
    void dropAndSee(const QStringList &paths)
    {
        QCOMPARE(_desktop.dragFiles(paths, _desktop.drawnPicture().belowTheField()),
                 QStringLiteral("copy"));
        const QString shown = fieldLine(paths);
        QString field;
        QVERIFY2(waitUntil([&] { return (field = _desktop.fieldText()) == shown; }),
                 qPrintable(QStringLiteral("The window should show the dropped files, but its "
                                           "field reads %1 characters: %2")
                                .arg(field.size())
                                .arg(field.left(200))));
    }

    // The window still takes the keyboard: Ctrl+O opens the dialog, Escape closes it.
    void opensTheDialog()
    {
        _desktop.keys({ "ctrl+o" });
        QVERIFY2(_desktop.waitForDialog(), "Ctrl+O should open the dialog.");
        _desktop.keys({ "Escape" });
        QVERIFY2(_desktop.waitForDialogToClose(), "Escape should close the dialog.");
    }

private slots:
    // Closed, the descriptor would be the next one the program opens, its X connection, and the
    // first log line would go into the X socket.
    void answersWithStandardErrorClosed()
    {
        QTemporaryDir folder = _desktop.spreadsheetFolder({ "a.xlsx" });
        QVERIFY2(_desktop.launchRedirected(DialogKind::Qt, QStringLiteral("2>&-")),
                 "The program should start with standard error closed.");
        const QString errorStream
            = QFile::symLinkTarget(QStringLiteral("/proc/%1/fd/2").arg(_desktop.programId()));
        QVERIFY2(errorStream == QLatin1String("/dev/null"),
                 qPrintable("Standard error should be /dev/null, not " + errorStream));

        dropAndSee({ folder.filePath("a.xlsx") });
        if (!QTest::currentTestFailed())
            opensTheDialog();
    }

    // A pipe holds 64 KiB; past that, a program that writes its log on the window's thread
    // freezes until somebody reads, as `brenvo-pakbon 2>&1 | less` does before it scrolls.
    void answersWhileNobodyReadsItsLog()
    {
        QTemporaryDir pipeFolder;
        const QByteArray pipe = QFile::encodeName(pipeFolder.filePath(QStringLiteral("log")));
        QVERIFY2(::mkfifo(pipe.constData(), 0600) == 0, "The log's pipe should be made.");
        // Held open and never read.
        const int reader = ::open(pipe.constData(), O_RDONLY | O_NONBLOCK);
        QVERIFY2(reader >= 0, "The log's pipe should open for reading.");
        const auto closeReader = qScopeGuard([reader] { ::close(reader); });

        // 300 long names log about 75 KB a drop.
        QStringList names;
        for (int i = 0; i < 300; ++i)
            names.append(QStringLiteral("%1-%2.csv")
                             .arg(i, 3, 10, QLatin1Char('0'))
                             .arg(QString(200, u'n')));
        QTemporaryDir folder = _desktop.spreadsheetFolder(names);
        QStringList paths;
        for (const QString &name : std::as_const(names))
            paths.append(folder.filePath(name));

        QVERIFY2(_desktop.launchRedirected(DialogKind::Qt, "2>" + QString::fromLocal8Bit(pipe)),
                 "The program should start with its log going into the pipe.");
        for (const QStringList &dropped : { paths.mid(0, 150), paths.mid(150), paths }) {
            dropAndSee(dropped);
            if (QTest::currentTestFailed())
                return;
        }
        opensTheDialog();
    }
};

QTEST_GUILESS_MAIN(TestStreamsEndToEnd)
#include "tst_e2e_streams.moc"
