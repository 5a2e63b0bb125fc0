#include "desktopsuite.h"
#include "gnomedesktop.h"

#include <QFile>
#include <QTest>

// GNOME on Wayland: the program is a Wayland client of its own, GNOME's own dialog comes through
// the desktop portal attached to its window, one at a time, and what it chooses arrives exact.
class TestGnomeEndToEnd : public DesktopSuite
{
    Q_OBJECT

public:
    TestGnomeEndToEnd()
        : DesktopSuite(_desktop,
                       QStringLiteral("GNOME Shell cannot run here, its tests are skipped: "))
    { }

private:
    GnomeDesktop _desktop;

private slots:
    void gnomeDialogAttachedOnceEscapedAndExact()
    {
        const QString name = QStringLiteral("pakbon één.xlsx");
        const QString path = _desktop.filesFolder() + QLatin1Char('/') + name;
        for (const QString &file : { path, _desktop.filesFolder() + "/REPORT.XLSX" }) {
            QFile spreadsheet(file);
            QVERIFY(spreadsheet.open(QIODevice::WriteOnly));
        }
        QVERIFY2(_desktop.launch(), "The program should show its window on GNOME.");
        QVERIFY2(_desktop.window().wayland,
                 "The program should be a Wayland client of its own, not one through Xwayland.");
        // Left on the app bar: clear of the dialog and of the shell's notifications.
        const QRect appBar = _desktop.appBar();
        const QPoint onTheWindow(appBar.left() + 20, appBar.center().y());
        const QPoint field = _desktop.fieldCentre();
        QVERIFY2(!field.isNull(), "The window should show its field.");

        _desktop.keys({ "ctrl+o" });
        QVERIFY2(waitUntil([this] { return _desktop.dialogs().size() == 1; }),
                 "Ctrl+O should open a dialog titled \"Kies de files\".");
        const QString calls = _desktop.fileChooserCalls();
        QVERIFY2(calls.contains(QLatin1String("member=OpenFile")),
                 "The dialog should come through the desktop portal.");
        QVERIFY2(FileChooserMonitor::namesWaylandParent(calls),
                 "The portal should be given the window's exported handle.");
        QVERIFY2(
            calls.contains(QLatin1String("string \"Spreadsheets (xlsx, xlsm, ods, csv, tsv)\"")),
            "The portal should be given the whole label.");
        const GnomeWindow dialog = _desktop.dialogs().constFirst();
        // The shell counts a window's child to the window's own application, however
        // unknown: the portal's window is attached to the program's only then.
        QVERIFY2(dialog.appId == _desktop.window().appId,
                 "GNOME's dialog should be attached to the program's window.");
        QVERIFY2(dialog.parent == _desktop.window().title,
                 "GNOME's dialog should be transient for the program's window.");
        QVERIFY2(waitUntil([this] { return _desktop.dialogs().value(0).focused; }),
                 "The dialog should have the keyboard.");
        saveForTheRecord(_desktop.screenshot(), QStringLiteral("gnome dialog"));

        _desktop.clickAt(onTheWindow);
        _desktop.keys({ "ctrl+o" });
        QVERIFY2(!waitUntil([this] { return _desktop.dialogs().size() > 1; }, 3000),
                 "A click on the window and Ctrl+O should open no second dialog.");
        QVERIFY2(_desktop.dialogs().value(0).focused,
                 "A click on the window should leave the keyboard with its dialog.");

        _desktop.keys({ "Escape" });
        QVERIFY2(waitUntil([this] { return _desktop.dialogs().isEmpty(); }),
                 "Escape should close the dialog.");
        // Until the portal's answer reaches it, the program still counts its dialog as open.
        QVERIFY2(waitUntil([this] { return _desktop.portalAnsweredEveryCall(); }),
                 "The portal should answer that its dialog was closed.");
        QVERIFY2(_desktop.selectionsLogged().isEmpty(), "Escape should choose nothing.");
        QVERIFY2(waitUntil([this] { return _desktop.fieldHasTheKeyboard(); }),
                 "The field should show that it has the keyboard back.");

        _desktop.keys({ "ctrl+o" });
        QVERIFY2(waitUntil([this] { return _desktop.dialogs().size() == 1; }),
                 qPrintable(QStringLiteral("Once closed, Ctrl+O should open the dialog again "
                                           "(calls to the portal so far: %1; the program "
                                           "said: %2).")
                                .arg(_desktop.fileChooserCalls().count("member=OpenFile"))
                                .arg(_desktop.errors())));
        QVERIFY2(waitUntil([this] { return _desktop.dialogs().value(0).focused; }),
                 "The dialog should have the keyboard.");
        // GNOME 43's dialog opens a typed file on Return. GNOME 48's first shows it chosen in its
        // folder, its Open button lit, and opens it on the next Return; one that came while it
        // still read the folder was seen to answer with the folder itself. A key the dialog no
        // longer takes goes to the field, where Return, unlike a letter such as Alt+O's, types
        // nothing.
        _desktop.typePath(DialogKind::Gtk, path);
        const bool chosen
            = waitUntil([this] { return _desktop.dialogs().isEmpty() || _desktop.canOpen(); });
        if (!chosen)
            saveForTheRecord(_desktop.screenshot(), QStringLiteral("gnome typed file not chosen"));
        QVERIFY2(chosen, "Return on a typed file should choose it.");
        QVERIFY2(_desktop.returnUntilClosed(), "Choosing a file should close the dialog.");
        QVERIFY2(waitUntil([this] { return !_desktop.selectionsLogged().isEmpty(); }),
                 "Choosing a file should log it.");
        QCOMPARE(_desktop.selectionsLogged(), QStringList { logLine({ path }) });
        QCOMPARE(_desktop.fieldText(field), QStringLiteral("File: '%1'").arg(path));
    }
};

QTEST_GUILESS_MAIN(TestGnomeEndToEnd)
#include "tst_e2e_gnome.moc"
