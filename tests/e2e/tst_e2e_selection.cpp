/*
 * Launches the program anew for each test or row, works it with keys and pointer, and compares
 * what comes back: pixels of the window, the text in the field and the selections in the log. The
 * desktop object carries the state from step to step, so a launch comes first and a dialog is
 * opened before a path is entered. Log and field are checked against each other's story: a choice
 * must reach both, a cancelled dialog neither.
 */
#include "desktopsuite.h"
#include "x11desktop.h"

#include <QFile>
#include <QTest>

// Choosing through the real dialogs on X11, and the window's look whatever the environment says.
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
        // Option and variable both ask for another style, and -reverse for a mirrored layout. The
        // file name is a stray argument that must not count as a selection, which the empty log at
        // the end confirms.
        QVERIFY2(_desktop.launch(DialogKind::Qt, { "-reverse", "-style", "Windows", "datei.xlsx" },
                                 { "QT_STYLE_OVERRIDE=Windows" }),
                 "The program should show its window.");
        // Fusion's frame, blue around the field that has the keyboard; Qt's Windows style would
        // draw a grey sunken one.
        QVERIFY2(waitUntil([this] { return _desktop.drawnPicture().fieldHasTheKeyboard(); }),
                 "The field should have Fusion's frame, whatever style is asked for.");

        // A default QSize is invalid and stands for the window as it came up; the second round
        // resizes it to 480 by 260.
        for (const QSize size : { QSize(), QSize(480, 260) }) {
            if (size.isValid())
                _desktop.tool("xdotool",
                              { "windowsize", "--sync", _desktop.windowId(),
                                QString::number(size.width()), QString::number(size.height()) });
            // Until the program draws anew, the smaller window shows its old picture's corner,
            // which holds no button: the drawn picture is the new one.
            const Picture picture = _desktop.drawnPicture();
            saveForTheRecord(picture.image, size.isValid() ? "window-resized" : "window");

            QVERIFY2(
                picture.appBarBottom == 48,
                qPrintable(QStringLiteral("The app bar should be Blue 500 and 48 high, not %1.")
                               .arg(picture.appBarBottom)));
            // Sampled four pixels in from the bottom left corner, clear of the centred field and
            // button.
            QVERIFY2(isBackground(picture.image.pixelColor(4, picture.image.height() - 4)),
                     "The body should be light, even with a dark theme asked for.");
            // The flat button's padding right of its label is invisible, hence the leeway.
            const QPoint offset = picture.content.center() - picture.bodyCentre();
            // The distances across and down are added up: 5 and 3 pass, 5 and 4 do not.
            QVERIFY2(
                offset.manhattanLength() <= 8,
                qPrintable(QStringLiteral("The field and button should be centred in the body, "
                                          "but they are off by %1,%2.")
                               .arg(offset.x())
                               .arg(offset.y())));
            // Right of the 200-wide field and the gap stands the button's label; with the
            // layout mirrored the field's frame, blue while it has the focus, would stand there.
            QVERIFY2(picture.firstBlueColumnInBody(picture.content.left() + 201)
                         > picture.content.left() + 208,
                     "The button should stand right of the 200-wide field, also with -reverse.");
        }
        QVERIFY2(_desktop.selectionsLogged().isEmpty(),
                 "Nothing should be logged before a selection.");
    }

    // Both dialogs are crossed with both ways of opening them, so a failing row tells which of the
    // two is to blame.
    void cancelKeepsTheTypedText_data()
    {
        QTest::addColumn<DialogKind>("kind");
        QTest::addColumn<bool>("byShortcut");
        QTest::newRow("GTK dialog (GNOME), the button") << DialogKind::Gtk << false;
        QTest::newRow("Qt's own dialog, the button") << DialogKind::Qt << false;
        QTest::newRow("GTK dialog (GNOME), Ctrl+O in the field") << DialogKind::Gtk << true;
        QTest::newRow("Qt's own dialog, Ctrl+O in the field") << DialogKind::Qt << true;
    }
    void cancelKeepsTheTypedText()
    {
        QFETCH(DialogKind, kind);
        QFETCH(bool, byShortcut);
        QVERIFY(_desktop.launch(kind));
        // Typed before the dialog opens, so that the comparison at the end covers both opening and
        // cancelling. It also matters for the shortcut rows, which need the keyboard focus in the
        // field when Ctrl+O is pressed.
        _desktop.typeIntoField(QStringLiteral("getypt"));

        if (byShortcut) {
            _desktop.keys({ "ctrl+o" });
            QVERIFY2(_desktop.waitForDialog(), "Ctrl+O in the field should open the dialog.");
        } else {
            QVERIFY2(_desktop.openDialog(), "Pressing the button should open a dialog.");
        }
        _desktop.keys({ "Escape" });
        QVERIFY2(_desktop.waitForDialogToClose(), "Escape should close the dialog.");

        QCOMPARE(_desktop.fieldText(), QStringLiteral("getypt"));
        QVERIFY2(_desktop.selectionsLogged().isEmpty(), "A cancelled dialog should log nothing.");
    }

    void secondSelectionReplacesTheFirst_data() { addDialogRows(); }
    void secondSelectionReplacesTheFirst()
    {
        QFETCH(DialogKind, kind);
        // The folder is deleted with this variable, so it has to live until the last dialog has
        // used it.
        QTemporaryDir folder = _desktop.spreadsheetFolder({ "eerste.xlsx", "tweede.csv" });
        QVERIFY(_desktop.launch(kind));

        for (const QString name : { "eerste.xlsx", "tweede.csv" }) {
            QVERIFY(_desktop.openDialog());
            QVERIFY(_desktop.enterPath(kind, folder.filePath(name)));
        }
        // The log comes from another process and may arrive after the dialog has gone, hence the
        // wait before the exact comparison.
        QVERIFY(waitUntil([this] { return _desktop.selectionsLogged().size() == 2; }));
        QCOMPARE(_desktop.selectionsLogged(),
                 QStringList({ logLine({ folder.filePath("eerste.xlsx") }),
                               logLine({ folder.filePath("tweede.csv") }) }));
        // The log keeps both choices, while the field must hold the second alone, not the two
        // joined.
        QCOMPARE(_desktop.fieldText(),
                 QStringLiteral("File: '%1'").arg(folder.filePath("tweede.csv")));
        saveForTheRecord(_desktop.windowPicture(),
                         kind == DialogKind::Gtk ? "after-gtk" : "after-qt");
    }

    // Shows where a dialog starts by typing bare names: they resolve against the folder the dialog
    // stands in. "thuis.ods" exists in the home folder and "tweede.csv" in the other, so the full
    // paths logged give the starting folders away. The full path typed in between is what moves
    // the dialog.
    void startsAtHomeThenWhereTheLastChoiceWas()
    {
        QTemporaryDir folder = _desktop.spreadsheetFolder({ "eerste.xlsx", "tweede.csv" });
        // The temporary QFile creates an empty file and closes it at the end of the statement,
        // before the program starts.
        QVERIFY(QFile(_desktop.homePath() + "/thuis.ods").open(QIODevice::WriteOnly));
        QVERIFY(_desktop.launch(DialogKind::Qt));

        // Each choice is made, and logged, before the next dialog is asked for.
        const QStringList typed { "thuis.ods", folder.filePath("eerste.xlsx"), "tweede.csv" };
        for (qsizetype made = 0; made < typed.size(); ++made) {
            QVERIFY(_desktop.openDialog());
            QVERIFY(_desktop.enterPath(DialogKind::Qt, typed.at(made)));
            // The index is one behind the count: after the choice at index 0 the log must hold one
            // line.
            QVERIFY(waitUntil([&] { return _desktop.selectionsLogged().size() == made + 1; }));
        }
        QCOMPARE(_desktop.selectionsLogged(),
                 QStringList({ logLine({ _desktop.homePath() + "/thuis.ods" }),
                               logLine({ folder.filePath("eerste.xlsx") }),
                               logLine({ folder.filePath("tweede.csv") }) }));
    }
};

QTEST_GUILESS_MAIN(TestSelectionEndToEnd)
#include "tst_e2e_selection.moc"
