#include "desktopsuite.h"
#include "x11desktop.h"

#include <QFile>
#include <QTest>

// Files dragged in from another program's window on X11, as from a file manager.
class TestDropEndToEnd : public DesktopSuite
{
    Q_OBJECT

public:
    TestDropEndToEnd()
        : DesktopSuite(_desktop)
    { }

private:
    X11Desktop _desktop;

private slots:
    void takesDroppedSpreadsheetsAndRefusesOtherFiles()
    {
        QTemporaryDir folder = _desktop.spreadsheetFolder({ "a.xlsx", "B.CSV", "notes.txt" });
        QVERIFY(_desktop.launch(DialogKind::Qt));
        const QPoint target = _desktop.drawnPicture().belowTheField();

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
        QCOMPARE(_desktop.fieldText(), fieldLine(taken));
        QVERIFY2(QFile::exists(folder.filePath("a.xlsx"))
                     && QFile::exists(folder.filePath("B.CSV")),
                 "Dropped files should stay where they are.");
    }
};

QTEST_GUILESS_MAIN(TestDropEndToEnd)
#include "tst_e2e_drop.moc"
