#include "desktopsuite.h"
#include "kdedesktop.h"

#include <QFile>
#include <QTest>

// KDE Plasma's KWin on Wayland: the program is a Wayland client of its own, KDE's own dialog
// comes through the desktop portal attached to its window, one at a time, and what it chooses
// arrives exact.
class TestKdeEndToEnd : public DesktopSuite
{
    Q_OBJECT

public:
    TestKdeEndToEnd()
        : DesktopSuite(_desktop, QStringLiteral("KWin cannot run here, its tests are skipped: "))
    { }

private:
    KdeDesktop _desktop;

private slots:
    void dialogAttachedOnceEscapedAndExact_data()
    {
        QTest::addColumn<bool>("portal");
        QTest::newRow("KDE's dialog through its portal") << true;
        QTest::newRow("Qt's widget dialog, no portal") << false;
    }

    void dialogAttachedOnceEscapedAndExact()
    {
        QFETCH(bool, portal);
        const QString name = QStringLiteral("pakbon één.xlsx");
        const QString path = _desktop.filesFolder() + QLatin1Char('/') + name;
        for (const QString &file : { path, _desktop.filesFolder() + "/REPORT.XLSX" }) {
            QFile spreadsheet(file);
            QVERIFY(spreadsheet.open(QIODevice::WriteOnly));
        }
        QVERIFY2(_desktop.launch(portal), "The program should show its window on KDE.");
        const KdeWindow window = _desktop.window();
        QVERIFY2(window.wayland,
                 "The program should be a Wayland client of its own, not one through Xwayland.");

        _desktop.keys({ "ctrl+o" });
        QVERIFY2(waitUntil([this] { return _desktop.dialogs().size() == 1; }),
                 "Ctrl+O should open a dialog titled \"Kies de files\".");
        const KdeWindow dialog = _desktop.dialogs().constFirst();
        if (portal) {
            const QString calls = _desktop.fileChooserCalls();
            QVERIFY2(calls.contains(QLatin1String("member=OpenFile")),
                     "The dialog should come through the desktop portal.");
            QVERIFY2(FileChooserMonitor::namesWaylandParent(calls),
                     "The portal should be given the window's exported handle.");
            QVERIFY2(calls.contains(
                         QLatin1String("string \"Spreadsheets (xlsx, xlsm, ods, csv, tsv)\"")),
                     "The portal should be given the whole label.");
            QVERIFY2(dialog.pid != _desktop.appPid(),
                     "The dialog should be KDE's own, drawn by its portal, not the program's.");
        } else {
            QVERIFY2(dialog.pid == _desktop.appPid(),
                     "Without a portal the dialog should be Qt's own.");
        }
        QVERIFY2(dialog.parentCaption == window.caption,
                 "The dialog should be attached to the program's window.");
        QVERIFY2(waitUntil([this] { return _desktop.dialogs().value(0).active; }),
                 "The dialog should have the keyboard.");

        // Clear of the dialog where it stands once shown: on the window's app bar, or low on
        // the window where the dialog covers the bar (Plasma 6 places KDE's at the top).
        const QRect dialogFrame = _desktop.dialogs().value(0).frame;
        QPoint onTheWindow(window.frame.left() + 20, window.frame.top() + 60);
        if (dialogFrame.contains(onTheWindow))
            onTheWindow.setY(window.frame.bottom() - 20);
        QVERIFY(!dialogFrame.contains(onTheWindow));
        _desktop.clickAt(onTheWindow);
        _desktop.keys({ "ctrl+o" });
        QVERIFY2(!waitUntil([this] { return _desktop.dialogs().size() > 1; }, 3000),
                 "A click on the window and Ctrl+O should open no second dialog.");

        if (!_desktop.dialogs().value(0).active)
            _desktop.clickAt(_desktop.dialogs().value(0).frame.center());
        QVERIFY(waitUntil([this] { return _desktop.dialogs().value(0).active; }));
        _desktop.keys({ "Escape" });
        QVERIFY2(waitUntil([this] { return _desktop.dialogs().isEmpty(); }),
                 "Escape should close the dialog.");
        // Until the portal's answer reaches it, the program still counts its dialog as open.
        QVERIFY2(!portal || waitUntil([this] { return _desktop.portalAnsweredEveryCall(); }),
                 "The portal should answer that its dialog was closed.");
        QVERIFY2(_desktop.selectionsLogged().isEmpty(), "Escape should choose nothing.");
        QVERIFY2(waitUntil([this] { return _desktop.fieldHasTheKeyboard(); }),
                 "The field should show that it has the keyboard back.");

        _desktop.keys({ "ctrl+o" });
        QVERIFY2(waitUntil([this] { return _desktop.dialogs().size() == 1; }),
                 "Once closed, Ctrl+O should open the dialog again.");
        QVERIFY2(waitUntil([this] { return _desktop.dialogs().value(0).active; }),
                 "The dialog should have the keyboard.");
        // Both dialogs open with the name field focused.
        _desktop.type(path);
        _desktop.keys({ "Return" });
        QVERIFY2(waitUntil([this] { return _desktop.dialogs().isEmpty(); }),
                 "Choosing a file should close the dialog.");
        QVERIFY2(waitUntil([this] { return !_desktop.selectionsLogged().isEmpty(); }),
                 "Choosing a file should log it.");
        QCOMPARE(_desktop.selectionsLogged(), QStringList { logLine({ path }) });
        // The field had the keyboard before the dialog, and has it back.
        QVERIFY(waitUntil([this] { return _desktop.fieldHasTheKeyboard(); }));
        QCOMPARE(_desktop.fieldText(), QStringLiteral("File: '%1'").arg(path));
    }
};

QTEST_GUILESS_MAIN(TestKdeEndToEnd)
#include "tst_e2e_kde.moc"
