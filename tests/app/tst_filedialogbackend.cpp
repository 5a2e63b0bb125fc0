/*
 * Runs chooseFileDialogBackend() over a table of three yes-or-no facts about the desktop. The rows
 * expect the portal only where all three hold, the platform's own dialog where freedesktop is
 * false, and widgets otherwise.
 */
#include <QTest>

#include <filedialogbackend.h>

// Lets the expected value be stored in a test data column.
Q_DECLARE_METATYPE(FileDialogBackend)

// The one choice of open dialog, for every kind of desktop it can meet.
class TestFileDialogBackend : public QObject
{
    Q_OBJECT

private slots:
    void choosesTheDialogThatCanBeAttached_data()
    {
        QTest::addColumn<bool>("freedesktop");
        QTest::addColumn<bool>("portalAnswers");
        QTest::addColumn<bool>("windowExportable");
        QTest::addColumn<FileDialogBackend>("expected");

        QTest::newRow("macOS or Windows") << false << false << false << FileDialogBackend::Platform;
        // Both other facts are true here, so this row shows that freedesktop outweighs them.
        QTest::newRow("macOS or Windows, even with a bus")
            << false << true << true << FileDialogBackend::Platform;
        QTest::newRow("X11 or Wayland with a portal")
            << true << true << true << FileDialogBackend::Portal;
        QTest::newRow("no portal running") << true << false << true << FileDialogBackend::Widgets;
        // A portal that answers is not enough: its dialog could not be attached to a window that
        // cannot be exported.
        QTest::newRow("Wayland compositor that exports no windows")
            << true << true << false << FileDialogBackend::Widgets;
        QTest::newRow("nothing at all") << true << false << false << FileDialogBackend::Widgets;
    }
    void choosesTheDialogThatCanBeAttached()
    {
        QFETCH(bool, freedesktop);
        QFETCH(bool, portalAnswers);
        QFETCH(bool, windowExportable);
        QFETCH(FileDialogBackend, expected);
        QCOMPARE(chooseFileDialogBackend({ freedesktop, portalAnswers, windowExportable }),
                 expected);
    }
};

QTEST_APPLESS_MAIN(TestFileDialogBackend)
#include "tst_filedialogbackend.moc"
