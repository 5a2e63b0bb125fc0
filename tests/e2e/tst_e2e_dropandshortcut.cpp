#include "x11desktop.h"

#include <QFile>
#include <QTest>

// Files dragged in from another program, and the platform's Open shortcut.
class TestDropAndShortcutEndToEnd : public QObject
{
    Q_OBJECT

private:
    X11Desktop _desktop;

    QPoint bodyCentre()
    {
        const Picture picture = _desktop.drawnPicture();
        return QPoint(picture.image.width() / 2, picture.image.height() - 40);
    }

private slots:
    void initTestCase()
    {
        const QString failure = _desktop.start();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    void cleanup() { _desktop.quit(); }

    void takesDroppedSpreadsheetsAndRefusesOtherFiles()
    {
        QTemporaryDir folder = spreadsheetFolder({ "a.xlsx", "B.CSV", "notes.txt" });
        QVERIFY(_desktop.launch(DialogKind::Qt));
        const QPoint target = bodyCentre();

        QCOMPARE(
            _desktop.dragFiles({ folder.filePath("a.xlsx"), folder.filePath("notes.txt") }, target),
            QStringLiteral("ignore"));
        // The program answers the next drag only once it has handled this one, so the log
        // checked after it holds anything this drop logged.
        QVERIFY2(_desktop.selectionsLogged().isEmpty(), "A refused drop should log nothing.");

        QCOMPARE(
            _desktop.dragFiles({ folder.filePath("B.CSV"), folder.filePath("a.xlsx") }, target),
            QStringLiteral("copy"));
        const QStringList taken { folder.filePath("B.CSV"), folder.filePath("a.xlsx") };
        QVERIFY2(waitUntil([this] { return _desktop.selectionsLogged().size() == 1; }),
                 "A taken drop should log one selection.");
        QCOMPARE(_desktop.selectionsLogged(), QStringList { logLine(taken) });
        QCOMPARE(_desktop.fieldText(), logLine(taken).mid(1, logLine(taken).size() - 2));
        QVERIFY2(QFile::exists(folder.filePath("a.xlsx"))
                     && QFile::exists(folder.filePath("B.CSV")),
                 "Dropped files should stay where they are.");
    }

    void openShortcutWorksFromTheField_data() { addDialogRows(); }

    void openShortcutWorksFromTheField()
    {
        QFETCH(DialogKind, kind);
        QVERIFY(_desktop.launch(kind));
        _desktop.typeIntoField(QStringLiteral("getypt"));

        _desktop.keys({ "ctrl+o" });
        QVERIFY2(_desktop.waitForDialog(), "Ctrl+O in the field should open the dialog.");
        _desktop.keys({ "Escape" });
        QVERIFY2(_desktop.waitForDialogToClose(), "Escape should close the dialog.");

        QCOMPARE(_desktop.fieldText(), QStringLiteral("getypt"));
        QVERIFY2(_desktop.selectionsLogged().isEmpty(), "A cancelled dialog should log nothing.");
    }
};

QTEST_GUILESS_MAIN(TestDropAndShortcutEndToEnd)
#include "tst_e2e_dropandshortcut.moc"
