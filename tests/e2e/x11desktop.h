#pragma once

#include "desktop.h"
#include "desktopfolders.h"
#include "portalsession.h"
#include "privatebus.h"

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <memory>

// The "kind" column, with a row for GTK's dialog (through GNOME's portal) and one for Qt's widget
// dialog.
void addDialogRows();

// An Xvfb display with a window manager, and the built program in a real X window on it, worked
// as a person would: keys and clicks through XTest (xdotool), the real platform dialogs, the
// field read back through the clipboard. It also gives what only X11 has: the primary selection,
// clicks in a row, drags from another program, and its tools on the display.
class X11Desktop : public Desktop
{
public:
    X11Desktop();
    ~X11Desktop() override;

    // Starts the display and the window manager; says why not where they do not start.
    QString start() override;
    // Gives the desktop a session bus that starts no services, with the accessibility bus on
    // it, for a screen reader and the programs started after; says why not where it does not.
    QString startAccessibility();
    // The display's environment for helper programs: its own home and runtime folder, no
    // desktop, and the session bus where it has one.
    const QProcessEnvironment &environment() const { return _x11; }

    bool launch(DialogKind kind, const QStringList &arguments = {},
                const QStringList &environment = {}) override;
    // The same, with the shell's redirections of the program's standard streams ("2>&-").
    bool launchRedirected(DialogKind kind, const QString &redirections);
    void quit() override;
    Window window() override;
    QList<Window> dialogs() override;
    void clickAt(const QPoint &inWindow, int button = 1) override;
    void keys(const QStringList &chords) override;
    void type(const QString &text) override;
    QImage windowPicture() override;
    QImage screenPicture() override;
    QString copySelection() override;
    void focusDialog() override;
    // Waits for the dialog and gives it the keyboard, which openbox may leave with the window.
    bool waitForDialog() override;
    bool movesWindows() const override { return true; }
    bool moveDialogAside() override;
    FileChooserMonitor *portal() override;
    QString homePath() const override { return _folders.home(); }
    QString filesFolder() const override { return _folders.files(); }
    QStringList logs() const override;
    QString ended() const override;

    // The X window of the program, and of the dialog shown first.
    const QString &windowId() const { return _window; }
    QString dialogId();
    // Runs one helper command on the display and returns what it printed.
    QString tool(const QString &program, const QStringList &arguments);
    // Clicks `times` times in a row, quicker than the double-click interval.
    void multiClickAt(const QPoint &inWindow, int times);
    // The X11 primary selection and the clipboard, as another program reads and sets them.
    QString primarySelection();
    void setPrimarySelection(const QString &text);
    QString clipboard();
    // Opens the folder in the dialog, selects all it lists once that is at least `offered`
    // files, and confirms with the Open button; false, with a picture kept, where it never lists
    // that many.
    bool chooseEverythingOffered(DialogKind kind, const QString &folder, int offered);
    // Drags the files from another program's window onto the point in the program's window and
    // drops them there, each step once the program has answered the one before; returns what
    // the drag source was told: "copy", "move" or "ignore".
    QString dragFiles(const QStringList &paths, const QPoint &target);

protected:
    void movePointerAway() override;

private:
    // Starts the command, the program or a shell that becomes it, as launch() does.
    bool launchCommand(DialogKind kind, const QStringList &command,
                       const QStringList &extraEnvironment);
    // Activates the window and waits until it has the keyboard focus, so keys reach it.
    bool focus(const QString &window);
    // The program's other windows and any window with the dialog's title.
    QStringList dialogIds();
    Window describe(const QString &id, const QStringList &stacking);
    QImage picture(const QString &window);
    void offer(const QString &selection, const QString &text);
    QString selection(const QString &name);

    DesktopFolders _folders;
    QProcess _xvfb;
    QProcess _windowManager;
    PrivateBus _sessionBus;
    QProcess _accessibilityBus;
    QProcessEnvironment _x11;
    std::unique_ptr<PortalSession> _portal;
    QString _window;
};
