#include "desktopsuite.h"
#include "x11desktop.h"

#include <QFile>
#include <QTest>

// Files dragged in from another program, and the platform's Open shortcut.
class TestDropAndShortcutEndToEnd : public DesktopSuite
{
    Q_OBJECT

public:
    TestDropAndShortcutEndToEnd()
        : DesktopSuite(_desktop)
    { }

private:
    X11Desktop _desktop;

    // Where the files are dropped: low in the window's body, clear of the field and button.
    QPoint belowTheField()
    {
        const Picture picture = _desktop.drawnPicture();
        return QPoint(picture.image.width() / 2, picture.image.height() - 40);
    }

private slots:
    void takesDroppedSpreadsheetsAndRefusesOtherFiles()
    {
        QTemporaryDir folder = spreadsheetFolder({ "a.xlsx", "B.CSV", "notes.txt" });
        QVERIFY(_desktop.launch(DialogKind::Qt));
        const QPoint target = belowTheField();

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
