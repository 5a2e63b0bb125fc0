#include "desktopsuite.h"
#include "portalsession.h"
#include "waylanddesktop.h"

#include <QTest>

// On a Wayland session the program runs as a Wayland client, and its open dialogs are attached
// to its window (same connection for Qt's, xdg-foreign for the portal's), titled and exact.
class TestWaylandEndToEnd : public DesktopSuite
{
    Q_OBJECT

public:
    TestWaylandEndToEnd()
        : DesktopSuite(_desktop)
    { }

private:
    WaylandDesktop _desktop;

private slots:
    void dialogAttachedTitledAndExact_data()
    {
        QTest::addColumn<DialogKind>("kind");
        QTest::newRow("Qt's widget dialog, no portal") << DialogKind::Qt;
        QTest::newRow("GTK's dialog through GNOME's portal") << DialogKind::Gtk;
        QTest::newRow("portal with Qt's portal theme loaded") << DialogKind::Portal;
    }
    void dialogAttachedTitledAndExact()
    {
        QFETCH(DialogKind, kind);
        const QString name = QStringLiteral("Jan, Piet's #1 100%.xlsx");
        QTemporaryDir folder = spreadsheetFolder({ name, "REPORT.XLSX" });
        QVERIFY2(_desktop.launch(kind), "The program should show its window.");
        QVERIFY2(_desktop.window().native,
                 "The program should be a Wayland client of its own, not one through Xwayland.");
        const QPoint button = _desktop.buttonCentre();

        QVERIFY2(_desktop.openDialog(), "Pressing the button should open a titled dialog.");
        const WaylandView dialog = _desktop.dialogs().value(0);
        saveForTheRecord(_desktop.screenshot(QRect(0, 0, 1280, 800)),
                         QStringLiteral("wayland %1").arg(QTest::currentDataTag()));
        QVERIFY2(dialog.floating,
                 "The dialog should have the window as its parent, which sway floats over it.");
        if (PortalSession *portal = _desktop.portal()) {
            QVERIFY2(portal->fileChooserCalls().contains(QLatin1String("string \"wayland:")),
                     "The portal should be given the window's exported handle.");
        }

        // Out of the button's way, the dialog must still keep the window from a second one.
        _desktop.sway({ QStringLiteral("[title=\"^%1$\"] resize set 560 420, move position 0 0")
                            .arg(dialogTitle) });
        QVERIFY(waitUntil([&] { return !_desktop.dialogs().value(0).surface.contains(button); }));
        _desktop.clickAt(button);
        // wayvnc passes the click on in its own time; the compositor focuses the window once it
        // has it.
        QVERIFY2(waitUntil([this] { return _desktop.window().focused; }),
                 "The click should reach the window.");
        QCOMPARE(_desktop.dialogs().size(), 1);
        if (PortalSession *portal = _desktop.portal()) {
            QVERIFY2(portal->fileChooserCalls().count(QLatin1String("member=OpenFile")) == 1,
                     "The press while the dialog is open should not ask the portal again.");
        }

        _desktop.sway({ QStringLiteral("[title=\"^%1$\"] focus").arg(dialogTitle) });
        _desktop.enterPath(kind, folder.filePath(name));
        QVERIFY2(_desktop.waitForDialogToClose(), "Choosing a file should close the dialog.");
        QVERIFY2(waitUntil([this] { return !_desktop.selectionsLogged().isEmpty(); }),
                 "Choosing a file should log it.");
        QCOMPARE(_desktop.selectionsLogged(), QStringList { logLine({ folder.filePath(name) }) });
    }
};

QTEST_GUILESS_MAIN(TestWaylandEndToEnd)
#include "tst_e2e_wayland.moc"
