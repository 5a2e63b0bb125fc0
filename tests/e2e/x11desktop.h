#pragma once

#include "desktop.h"

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class PortalSession;

// An Xvfb display with a window manager, and the built program in a real X window on it, worked
// as a person would: keys and clicks through xdotool, the real platform dialogs, the field read
// back through the clipboard.
class X11Desktop : public Desktop
{
public:
    X11Desktop();
    ~X11Desktop() override;

    // Starts the display and the window manager; says why not where they do not start.
    QString start() override;
    // The display's environment for helper programs: no session bus, no desktop.
    const QProcessEnvironment &environment() const { return _x11; }
    QString homePath() const;

    // Starts the program with the dialog of this kind and waits for its window.
    bool launch(DialogKind kind, const QStringList &arguments = {},
                const QStringList &extraEnvironment = {});
    // The same, with the shell's redirections of the program's standard streams ("2>&-").
    bool launchRedirected(DialogKind kind, const QString &redirections);
    qint64 programId() const;
    void quit() override;
    // The session bus and portal of the program started last, where its kind has one.
    PortalSession *portal() const { return _portal.get(); }
    const QString &window() const { return _window; }
    const QString &dialog() const { return _dialog; }

    // Runs one helper command on the display and returns what it printed.
    QString tool(const QString &program, const QStringList &arguments);
    // Activates the window and waits until it has the keyboard focus, so keys reach it.
    bool focus(const QString &window);
    void keys(const QStringList &names) override;
    void type(const QString &text) override;
    void clickAt(int x, int y, int button = 1);
    // Clicks `times` times in a row, quicker than the double-click interval.
    void multiClickAt(int x, int y, int times);
    // The X11 primary selection, as another program reads and sets it.
    QString primarySelection();
    void setPrimarySelection(const QString &text);
    QString clipboard();
    void setClipboard(const QString &text);

    QStringList appWindows();
    // The open dialogs shown: the program's other windows and any window with the dialog's title.
    QStringList dialogWindows();
    bool dialogShown() override;
    bool dialogHasTheKeyboard() override;

    QImage screenshot(const QString &window);
    // Waits until the window shows its content, not merely until it is mapped.
    Picture drawnPicture();
    QPoint fieldCentre() const;
    QPoint buttonCentre() const;

    // Presses the button and waits for the dialog to come up with keyboard focus.
    bool openDialog();
    // Waits for a window other than the main one to appear, takes it as the dialog and waits
    // until it has the keyboard focus.
    bool waitForDialog();
    bool waitForDialogToClose();
    // Opens the folder in the dialog, selects all it lists once that is at least `offered`
    // files, and confirms with the Open button; false, with a picture kept, where it never lists
    // that many.
    bool chooseEverythingOffered(DialogKind kind, const QString &folder, int offered);

    // Drags the files from another program's window onto the point in the program's window and
    // drops them there, each step once the program has answered the one before; returns what
    // the drag source was told: "copy", "move" or "ignore".
    QString dragFiles(const QStringList &paths, const QPoint &target);

    // Clicks into the field, selects all of it and copies it out.
    QString fieldText();
    void typeIntoField(const QString &text);

private:
    bool launchProgram(DialogKind kind, const QString &binary, const QStringList &arguments,
                       const QStringList &extraEnvironment);
    void offer(const QString &selection, const QString &text);
    // Clicks into the field, once the window has the keyboard focus, and selects all of it.
    void selectAllInField();
    QProcess _xvfb;
    QProcess _windowManager;
    QProcessEnvironment _x11;
    std::unique_ptr<QTemporaryDir> _home;
    std::unique_ptr<PortalSession> _portal;
    QString _window;
    QString _dialog;
    Picture _layout;
};
