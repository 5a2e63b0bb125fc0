#include "desktop.h"
#include "desktopsuite.h"
#include "filechoosermonitor.h"

#include <QTest>

namespace {

// How a row opens the dialog: the window's button, or the platform's Open shortcut.
enum class Opener { Button, Shortcut };

// Who has the keyboard after a click on the window behind its dialog: sway gives it to the
// window clicked, GNOME keeps it with the dialog attached to the window, and elsewhere either
// may have it.
enum class AfterClick { Window, Dialog, Either };

} // namespace

// Every open dialog the program shows, on every desktop, behaves as a native program's: attached
// to the window and titled, one at a time however the window is pressed, closed by Escape with
// nothing chosen, and giving back exact paths.
class TestDialogsEndToEnd : public DesktopSuite
{
    Q_OBJECT

public:
    TestDialogsEndToEnd()
        : DesktopSuite(
              { DesktopName::X11, DesktopName::Sway, DesktopName::Gnome, DesktopName::Kde })
    { }

private:
    bool open(Opener opener)
    {
        if (opener == Opener::Button)
            return desktop().openDialog();
        desktop().keys({ "ctrl+o" });
        return desktop().waitForDialog();
    }

    // A point of the window that the dialog leaves clear: the app bar's left end or, where the
    // dialog covers that, the body's lower left corner.
    QPoint clearOfTheDialog(const Window &window)
    {
        const QRect dialog
            = desktop().dialogs().value(0).content.translated(-window.content.topLeft());
        const int height = window.content.isEmpty() ? desktop().layout().image.height()
                                                    : window.content.height();
        const QPoint onTheAppBar(20, 24);
        return dialog.contains(onTheAppBar) ? QPoint(20, height - 20) : onTheAppBar;
    }

private slots:
    void attachedOneAtATimeEscapedAndExact_data()
    {
        QTest::addColumn<DialogKind>("kind");
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<Opener>("opener");
        // A name each desktop's keyboard can type: wayvnc's on sway has no accented letters.
        QTest::addColumn<QString>("name");
        QTest::addColumn<AfterClick>("afterClick");

        const QString awkward = QStringLiteral("Jan, Piet's #1 100%.xlsx");
        const QString accented = QStringLiteral("pakbon één.xlsx");
        row(DesktopName::X11, "GTK's dialog through GNOME's portal")
            << DialogKind::Gtk << QStringList() << Opener::Button << awkward << AfterClick::Either;
        row(DesktopName::X11, "Qt's widget dialog, no portal")
            << DialogKind::Qt << QStringList() << Opener::Button << awkward << AfterClick::Either;
        row(DesktopName::X11, "Qt's widget dialog on GNOME with no portal")
            << DialogKind::Qt << QStringList { "XDG_CURRENT_DESKTOP=GNOME" } << Opener::Button
            << awkward << AfterClick::Either;
        row(DesktopName::X11, "portal with Qt's portal theme loaded")
            << DialogKind::Portal << QStringList() << Opener::Button << awkward
            << AfterClick::Either;
        row(DesktopName::Sway, "Qt's widget dialog, no portal")
            << DialogKind::Qt << QStringList() << Opener::Button << awkward << AfterClick::Window;
        row(DesktopName::Sway, "GTK's dialog through GNOME's portal")
            << DialogKind::Gtk << QStringList() << Opener::Button << awkward << AfterClick::Window;
        row(DesktopName::Sway, "portal with Qt's portal theme loaded")
            << DialogKind::Portal << QStringList() << Opener::Button << awkward
            << AfterClick::Window;
        row(DesktopName::Gnome, "GNOME's dialog through its portal")
            << DialogKind::Gnome << QStringList() << Opener::Shortcut << accented
            << AfterClick::Dialog;
        row(DesktopName::Kde, "KDE's dialog through its portal")
            << DialogKind::Kde << QStringList() << Opener::Shortcut << accented
            << AfterClick::Either;
        row(DesktopName::Kde, "Qt's widget dialog, no portal")
            << DialogKind::Qt << QStringList() << Opener::Shortcut << accented
            << AfterClick::Either;
    }

    void attachedOneAtATimeEscapedAndExact()
    {
        QFETCH(DialogKind, kind);
        QFETCH(QStringList, environment);
        QFETCH(Opener, opener);
        QFETCH(QString, name);
        QFETCH(AfterClick, afterClick);
        const QTemporaryDir folder = desktop().spreadsheetFolder({ name, "REPORT.XLSX" });
        const QString path = folder.filePath(name);
        QVERIFY2(desktop().launch(kind, {}, environment), "The program should show its window.");
        const Window window = desktop().window();
        QVERIFY2(window.native,
                 "The program should be a Wayland client of its own, not one through Xwayland.");

        // Attached and titled.
        QVERIFY2(open(opener),
                 "The button or Ctrl+O should open a dialog titled \"Kies de files\" that has "
                 "the keyboard.");
        QCOMPARE(desktop().dialogs().size(), 1);
        saveForTheRecord(desktop().screenPicture(),
                         QStringLiteral("dialog (%1)").arg(QTest::currentDataTag()));
        const Window dialog = desktop().dialogs().constFirst();
        QVERIFY2(isPortalDialog(kind) ? dialog.pid != window.pid : dialog.pid == window.pid,
                 isPortalDialog(kind) ? "The dialog should be the portal's, not the program's."
                                      : "Without a portal the dialog should be Qt's own.");
        if (dialog.parent)
            QVERIFY2(*dialog.parent == window.title,
                     qPrintable("The dialog should be attached to the program's window, not to '"
                                + *dialog.parent + "'."));
        if (dialog.modal)
            QVERIFY2(*dialog.modal, "The dialog should be modal.");
        if (dialog.application)
            QVERIFY2(*dialog.application == window.application,
                     "The desktop should count the dialog to the program's window.");
        if (FileChooserMonitor *portal = desktop().portal()) {
            const QString calls = portal->callsOnceAsked();
            QVERIFY2(calls.contains(QLatin1String("member=OpenFile")),
                     "The dialog should come through the desktop portal.");
            QVERIFY2(window.portalHandle ? calls.contains("string \"" + *window.portalHandle + '"')
                                         : FileChooserMonitor::namesWaylandParent(calls),
                     "The portal should be given the window's handle.");
            for (const QString &expected :
                 { QStringLiteral("string \"Kies de files\""),
                   QStringLiteral("string \"Spreadsheets (xlsx, xlsm, ods, csv, tsv)\""),
                   QStringLiteral("string \"*.[xX][lL][sS][xX]\"") }) {
                QVERIFY2(calls.contains(expected),
                         qPrintable("The portal should be asked with " + expected));
            }
        }

        // One at a time: the dialog keeps a press on the window and Ctrl+O from a second one.
        // Where the desktop lets the dialog be moved, out of the button's way, and the button
        // pressed; elsewhere a click where the dialog leaves the window clear.
        QPoint click;
        if (desktop().movesWindows()) {
            QVERIFY2(desktop().moveDialogAside(), "The dialog should be out of the button's way.");
            click = desktop().layout().buttonCentre();
        } else {
            click = clearOfTheDialog(window);
            QVERIFY2(
                !desktop().dialogs().value(0).content.contains(window.content.topLeft() + click),
                "The click on the window should be clear of the dialog.");
        }
        desktop().clickAt(click);
        if (afterClick == AfterClick::Window)
            QVERIFY2(waitUntil([this] { return desktop().window().focused; }),
                     "The click should reach the window and give it the keyboard.");
        desktop().keys({ "ctrl+o" });
        QVERIFY2(!waitUntil([this] { return desktop().dialogs().size() > 1; }, 3000),
                 "A click on the window and Ctrl+O should open no second dialog.");
        QCOMPARE(desktop().dialogs().size(), 1);
        if (afterClick == AfterClick::Dialog)
            QVERIFY2(desktop().dialogs().value(0).focused,
                     "A click on the window should leave the keyboard with its dialog.");
        if (const std::optional<bool> inFront = desktop().dialogs().value(0).inFront)
            QVERIFY2(*inFront, "The dialog should stay in front of the window.");
        if (FileChooserMonitor *portal = desktop().portal())
            QVERIFY2(portal->calls().count(QLatin1String("member=OpenFile")) == 1,
                     "The click and Ctrl+O while the dialog is open should not ask the portal "
                     "again.");

        // Escaped: nothing chosen, the keyboard back in the window.
        desktop().focusDialog();
        QVERIFY2(waitUntil([this] { return desktop().dialogs().value(0).focused; }),
                 "The dialog should take the keyboard back.");
        desktop().keys({ "Escape" });
        QVERIFY2(desktop().waitForDialogToClose(), "Escape should close the dialog.");
        // Until the portal's answer reaches it, the program still counts its dialog as open.
        if (FileChooserMonitor *portal = desktop().portal())
            QVERIFY2(waitUntil([&] { return portal->answeredEveryCall(); }),
                     "The portal should answer that its dialog was closed.");
        QVERIFY2(desktop().selectionsLogged().isEmpty(), "Escape should choose nothing.");
        QVERIFY2(waitUntil([this] { return desktop().window().focused; }),
                 "The window should have the keyboard back.");
        // Where it was before: in the field after Ctrl+O there, on the button after a press.
        if (opener == Opener::Shortcut)
            QVERIFY2(waitUntil([this] { return desktop().fieldHasTheKeyboard(); }),
                     "The field should show that it has the keyboard back.");

        // Exact: the typed file, chosen, arrives as it is named.
        QVERIFY2(open(opener), "Once closed, the dialog should open again.");
        QVERIFY2(desktop().enterPath(kind, path), "Choosing a typed file should close the dialog.");
        QVERIFY2(waitUntil([this] { return !desktop().selectionsLogged().isEmpty(); }),
                 "Choosing a file should log it.");
        QCOMPARE(desktop().selectionsLogged(), QStringList { logLine({ path }) });
        QCOMPARE(desktop().fieldText(), fieldLine({ path }));
    }
};

QTEST_GUILESS_MAIN(TestDialogsEndToEnd)
#include "tst_e2e_dialogs.moc"
