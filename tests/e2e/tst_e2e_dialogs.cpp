#include "desktopsuite.h"
#include "portalsession.h"
#include "x11desktop.h"

#include <QRegularExpression>
#include <QTest>

// Every open dialog the program can show on X11 behaves as a native program's: attached to the
// window and in front of it while the window waits, titled, and giving back exact paths.
class TestDialogsEndToEnd : public DesktopSuite
{
    Q_OBJECT

public:
    TestDialogsEndToEnd()
        : DesktopSuite(_desktop)
    { }

private:
    X11Desktop _desktop;

    QString property(const QString &window, const QString &name)
    {
        return _desktop.tool("xprop", { "-id", window, name });
    }

    // Where a window is on the screen.
    QRect geometryOf(const QString &window)
    {
        const QStringList lines
            = _desktop.tool("xdotool", { "getwindowgeometry", "--shell", window }).split('\n');
        auto value = [&](const char *name) {
            return lines.filter(QRegularExpression(QStringLiteral("^%1=").arg(name)))
                .value(0)
                .section('=', 1)
                .toInt();
        };
        return QRect(value("X"), value("Y"), value("WIDTH"), value("HEIGHT"));
    }

    static QString hex(const QString &decimalWindow)
    {
        return QStringLiteral("0x") + QString::number(decimalWindow.toULongLong(), 16);
    }

private slots:
    void attachedInFrontAndTitled_data()
    {
        QTest::addColumn<DialogKind>("kind");
        QTest::addColumn<QStringList>("environment");
        QTest::newRow("GTK's dialog through GNOME's portal") << DialogKind::Gtk << QStringList();
        QTest::newRow("Qt's widget dialog, no portal") << DialogKind::Qt << QStringList();
        QTest::newRow("Qt's widget dialog on GNOME with no portal")
            << DialogKind::Qt << QStringList { "XDG_CURRENT_DESKTOP=GNOME" };
        QTest::newRow("portal with Qt's portal theme loaded")
            << DialogKind::Portal << QStringList();
    }
    void attachedInFrontAndTitled()
    {
        QFETCH(DialogKind, kind);
        QFETCH(QStringList, environment);
        const QString name = QStringLiteral("Jan, Piet's #1 100%.xlsx");
        QTemporaryDir folder = spreadsheetFolder({ name, "REPORT.XLSX" });
        QVERIFY(_desktop.launch(kind, {}, environment));
        const QPoint button = _desktop.buttonCentre();

        QVERIFY2(_desktop.openDialog(), "Pressing the button should open a dialog.");
        const QString dialog = _desktop.dialog();
        saveForTheRecord(_desktop.screenshot("root"),
                         QStringLiteral("dialog %1").arg(QTest::currentDataTag()));
        QCOMPARE(_desktop.tool("xdotool", { "getwindowname", dialog }), dialogTitle);
        QVERIFY2(property(dialog, "WM_TRANSIENT_FOR").endsWith(hex(_desktop.window())),
                 qPrintable("The dialog should be transient for the program's window, not "
                            + property(dialog, "WM_TRANSIENT_FOR")));
        QVERIFY2(property(dialog, "_NET_WM_STATE").contains("_NET_WM_STATE_MODAL"),
                 "The dialog should be modal.");

        // Out of the button's way, the dialog must still keep the window from a second one.
        _desktop.tool("xdotool", { "windowsize", "--sync", dialog, "560", "420" });
        _desktop.tool("xdotool", { "windowmove", "--sync", dialog, "0", "0" });
        QVERIFY2(!geometryOf(dialog).contains(geometryOf(_desktop.window()).topLeft() + button),
                 "The dialog should be out of the button's way.");
        _desktop.tool("xdotool", { "windowactivate", _desktop.window() });
        _desktop.clickAt(button.x(), button.y());
        QCOMPARE(_desktop.dialogWindows(), QStringList { dialog });
        const QStringList stacking
            = _desktop.tool("xprop", { "-root", "_NET_CLIENT_LIST_STACKING" })
                  .section(QLatin1Char('#'), 1)
                  .split(QLatin1Char(','), Qt::SkipEmptyParts);
        QStringList order;
        for (const QString &window : stacking)
            order.append(window.trimmed());
        QVERIFY2(order.indexOf(hex(dialog)) > order.indexOf(hex(_desktop.window())),
                 qPrintable("The dialog should stay in front of the window: " + order.join(' ')
                            + " dialog " + hex(dialog) + " window " + hex(_desktop.window())));

        if (PortalSession *portal = _desktop.portal()) {
            const QString calls = portal->fileChooserCalls();
            QVERIFY2(calls.count(QLatin1String("member=OpenFile")) == 1,
                     "The press while the dialog is open should not ask the portal again.");
            for (const QString &expected :
                 { QStringLiteral("string \"x11:%1\"").arg(hex(_desktop.window()).mid(2)),
                   QStringLiteral("string \"Kies de files\""),
                   QStringLiteral("string \"Spreadsheets (xlsx, xlsm, ods, csv, tsv)\""),
                   QStringLiteral("string \"*.[xX][lL][sS][xX]\"") }) {
                QVERIFY2(calls.contains(expected),
                         qPrintable("The portal should be asked with " + expected));
            }
        }

        _desktop.tool("xdotool", { "windowactivate", "--sync", dialog });
        _desktop.keys({ "Escape" });
        QVERIFY(_desktop.waitForDialogToClose());
        QVERIFY(_desktop.openDialog());
        _desktop.enterPath(kind, folder.filePath(name));
        QVERIFY2(waitUntil([this] { return !_desktop.selectionsLogged().isEmpty(); }),
                 "Choosing a file should log it.");
        QCOMPARE(_desktop.selectionsLogged(), QStringList { logLine({ folder.filePath(name) }) });
    }

    void startsAtHomeThenWhereTheLastChoiceWas()
    {
        QTemporaryDir folder = spreadsheetFolder({ "eerste.xlsx", "tweede.csv" });
        QVERIFY(QFile(_desktop.homePath() + "/thuis.ods").open(QIODevice::WriteOnly));
        QVERIFY(_desktop.launch(DialogKind::Qt));

        // Each choice is made, and logged, before the next dialog is asked for.
        const QStringList typed { "thuis.ods", folder.filePath("eerste.xlsx"), "tweede.csv" };
        for (qsizetype made = 0; made < typed.size(); ++made) {
            QVERIFY(_desktop.openDialog());
            _desktop.enterPath(DialogKind::Qt, typed.at(made));
            QVERIFY(_desktop.waitForDialogToClose());
            QVERIFY(waitUntil([&] { return _desktop.selectionsLogged().size() == made + 1; }));
        }
        QCOMPARE(_desktop.selectionsLogged(),
                 QStringList({ logLine({ _desktop.homePath() + "/thuis.ods" }),
                               logLine({ folder.filePath("eerste.xlsx") }),
                               logLine({ folder.filePath("tweede.csv") }) }));
    }
};

QTEST_GUILESS_MAIN(TestDialogsEndToEnd)
#include "tst_e2e_dialogs.moc"
