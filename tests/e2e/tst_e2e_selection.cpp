#include "desktopsuite.h"
#include "x11desktop.h"

#include <QRegularExpression>
#include <QTest>

// Choosing through the real dialogs, and the window's look whatever the environment says.
class TestSelectionEndToEnd : public DesktopSuite
{
    Q_OBJECT

public:
    TestSelectionEndToEnd()
        : DesktopSuite(_desktop)
    { }

private:
    X11Desktop _desktop;

private slots:
    void looksRightWhateverTheEnvironmentAndArguments()
    {
        QVERIFY2(_desktop.launch(DialogKind::Qt, { "-reverse", "-style", "Windows", "datei.xlsx" },
                                 { "QT_STYLE_OVERRIDE=Windows" }),
                 "The program should show its window.");
        // Fusion's frame, blue around the field that has the keyboard; Qt's Windows style would
        // draw a grey sunken one.
        QVERIFY2(waitUntil([this] { return _desktop.drawnPicture().fieldHasTheKeyboard(); }),
                 "The field should have Fusion's frame, whatever style is asked for.");

        for (const QSize size : { QSize(), QSize(480, 260) }) {
            if (size.isValid())
                _desktop.tool("xdotool",
                              { "windowsize", "--sync", _desktop.window(),
                                QString::number(size.width()), QString::number(size.height()) });
            // Until the program draws anew, the smaller window shows its old picture's corner,
            // which holds no button: the drawn picture is the new one.
            const Picture picture = _desktop.drawnPicture();
            saveForTheRecord(picture.image, size.isValid() ? "window-resized" : "window");

            QVERIFY2(
                picture.appBarBottom == 48,
                qPrintable(QStringLiteral("The app bar should be Blue 500 and 48 high, not %1.")
                               .arg(picture.appBarBottom)));
            QVERIFY2(isBackground(picture.image.pixelColor(4, picture.image.height() - 4)),
                     "The body should be light, even with a dark theme asked for.");
            // The flat button's padding right of its label is invisible, hence the leeway.
            const QPoint offset = picture.content.center() - picture.bodyCentre();
            QVERIFY2(
                offset.manhattanLength() <= 8,
                qPrintable(QStringLiteral("The field and button should be centred in the body, "
                                          "but they are off by %1,%2.")
                               .arg(offset.x())
                               .arg(offset.y())));
            // Right of the 200-wide field and the gap stands the button's label; with the
            // layout mirrored a field's underline, blue while it has the focus, would stand there.
            QVERIFY2(picture.firstBlueColumnInBody(picture.content.left() + 201)
                         > picture.content.left() + 208,
                     "The button should stand right of the 200-wide field, also with -reverse.");
        }
        QVERIFY2(_desktop.selectionsLogged().isEmpty(),
                 "Nothing should be logged before a selection.");
    }

    void choosesSeveralAwkwardFilesAtOnce_data() { addDialogRows(); }
    void choosesSeveralAwkwardFilesAtOnce()
    {
        QFETCH(DialogKind, kind);
        const QStringList spreadsheets { "Jan, Piet's #1 100%.xlsx",
                                         "café.ods",
                                         "REPORT.XLSX",
                                         "macro.xlsm",
                                         "lijst.csv",
                                         "tabel.tsv" };
        QTemporaryDir folder = spreadsheetFolder(spreadsheets + QStringList { "notes.txt" });
        QVERIFY(_desktop.launch(kind));

        QVERIFY2(_desktop.openDialog(), "Pressing the button should open a dialog.");
        QVERIFY2(_desktop.chooseEverythingOffered(kind, folder.path(), int(spreadsheets.size())),
                 "The dialog should list every spreadsheet in the folder.");
        QVERIFY2(waitUntil([this] { return _desktop.selectionsLogged().size() == 1; }),
                 "Choosing should log one selection.");
        QVERIFY(_desktop.waitForDialogToClose());

        const QString logged = _desktop.selectionsLogged().constFirst();
        QStringList paths;
        static const QRegularExpression entry(QStringLiteral("File: '(.*?)'(?=, File: '|\\]$)"));
        for (const QRegularExpressionMatch &match : entry.globalMatch(logged))
            paths.append(match.captured(1));
        QCOMPARE(logged, logLine(paths));

        QStringList expected;
        for (const QString &name : spreadsheets)
            expected.append(folder.filePath(name));
        QStringList sorted = paths;
        sorted.sort();
        expected.sort();
        QVERIFY2(sorted == expected,
                 qPrintable("Every spreadsheet and nothing else (no .txt) should be chosen, got "
                            + logged));
        QCOMPARE(_desktop.fieldText(), logged.mid(1, logged.size() - 2));
    }

    void cancelKeepsTheTypedText_data() { addDialogRows(); }
    void cancelKeepsTheTypedText()
    {
        QFETCH(DialogKind, kind);
        QVERIFY(_desktop.launch(kind));
        _desktop.typeIntoField(QStringLiteral("getypt"));

        QVERIFY(_desktop.openDialog());
        _desktop.keys({ "Escape" });
        QVERIFY2(_desktop.waitForDialogToClose(), "Escape should close the dialog.");

        QCOMPARE(_desktop.fieldText(), QStringLiteral("getypt"));
        QVERIFY2(_desktop.selectionsLogged().isEmpty(), "A cancelled dialog should log nothing.");
    }

    void secondSelectionReplacesTheFirst_data() { addDialogRows(); }
    void secondSelectionReplacesTheFirst()
    {
        QFETCH(DialogKind, kind);
        QTemporaryDir folder = spreadsheetFolder({ "eerste.xlsx", "tweede.csv" });
        QVERIFY(_desktop.launch(kind));

        for (const QString name : { "eerste.xlsx", "tweede.csv" }) {
            QVERIFY(_desktop.openDialog());
            _desktop.enterPath(kind, folder.filePath(name));
            QVERIFY(_desktop.waitForDialogToClose());
        }
        QVERIFY(waitUntil([this] { return _desktop.selectionsLogged().size() == 2; }));
        QCOMPARE(_desktop.selectionsLogged(),
                 QStringList({ logLine({ folder.filePath("eerste.xlsx") }),
                               logLine({ folder.filePath("tweede.csv") }) }));
        QCOMPARE(_desktop.fieldText(),
                 QStringLiteral("File: '%1'").arg(folder.filePath("tweede.csv")));
        saveForTheRecord(_desktop.screenshot(_desktop.window()),
                         kind == DialogKind::Gtk ? "after-gtk" : "after-qt");
    }
};

QTEST_GUILESS_MAIN(TestSelectionEndToEnd)
#include "tst_e2e_selection.moc"
