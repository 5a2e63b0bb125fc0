#pragma once

#include "e2eharness.h"

#include <QList>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>

class FileChooserMonitor;

// One window as the desktop has it. What a desktop does not tell stays unset.
struct Window
{
    QString title;
    qint64 pid = 0;
    bool focused = false; // it has the keyboard
    // A client of the desktop's own protocol, not one through Xwayland; every window on X11.
    bool native = false;
    QRect content; // where its content stands on the screen, where the desktop tells
    std::optional<QString> parent; // the title of the window it is attached to
    std::optional<bool> modal;
    std::optional<bool> inFront; // stands in front of the window it is attached to
    std::optional<QString> application; // the application the desktop counts it to
    // How a program of another process names it to the portal, where the harness can know
    // ("x11:<id>"); a Wayland compositor's handle is known to the program alone.
    std::optional<QString> portalHandle;
};

// The program's open dialogs among a desktop's windows, by their title: KWin adds " <2>" to a
// second window of the same title, such as the message a dialog shows.
QList<Window> dialogsAmong(const QList<Window> &windows);

// A desktop the suites start and run the built program on, worked as a person would: keys and
// clicks to its window, the open dialog seen come and go, its field read back, the program's log.
// Every desktop gives the same operations, its own transport behind them; the steps a person
// takes in a dialog or the field are written here once, in those terms.
class Desktop
{
public:
    Desktop();
    virtual ~Desktop();
    Desktop(const Desktop &) = delete;
    Desktop &operator=(const Desktop &) = delete;

    // Starts the desktop; says why not where it does not start.
    virtual QString start() = 0;
    // Why the desktop cannot run the built program, in words a person can act on; empty where it
    // can.
    virtual QString cannotRunTheProgram() const;
    // Starts the program with the dialog of this kind, these arguments and these NAME=value
    // variables, and waits until its window shows with the keyboard in its field.
    virtual bool launch(DialogKind kind, const QStringList &arguments = {},
                        const QStringList &environment = {})
        = 0;
    // Ends the program started last, and what went with it.
    virtual void quit() = 0;

    virtual Window window() = 0;
    // The dialogs shown, titled "Kies de files".
    virtual QList<Window> dialogs() = 0;
    // The pointer to this point of the program's window, and a click of this button (1 the left,
    // 2 the middle, 3 the right one).
    virtual void clickAt(const QPoint &inWindow, int button = 1) = 0;
    // Key names and characters; "ctrl+l" style chords are pressed together.
    virtual void keys(const QStringList &chords) = 0;
    virtual void type(const QString &text) = 0;
    // The program's window's content as drawn, and the whole screen; null where the desktop
    // gives none.
    virtual QImage windowPicture() = 0;
    virtual QImage screenPicture() = 0;
    // Copies what is selected where the keyboard is and returns it; empty where nothing came.
    virtual QString copySelection() = 0;
    // Whether the program's field shows that it has the keyboard.
    virtual bool fieldHasTheKeyboard();
    // Gives the dialog shown the keyboard, as a click on it would.
    virtual void focusDialog() = 0;
    // Whether the desktop lets another program move a window, as X11 and sway do.
    virtual bool movesWindows() const { return false; }
    // Moves the dialog to the screen's top left corner at 560 by 420, and says whether it is
    // then out of the way of the window's button.
    virtual bool moveDialogAside();
    // The portal's record of the program's calls, where the program started last has a portal.
    virtual FileChooserMonitor *portal() = 0;
    // The program's home.
    virtual QString homePath() const = 0;
    // The folder of the desktop's own for the files the tests choose.
    virtual QString filesFolder() const = 0;
    // A new folder, for the files the tests choose, with empty files of these names, which the
    // program may read.
    QTemporaryDir spreadsheetFolder(const QStringList &names) const;

    // Where each log of the desktop's own processes is: its compositor's, its buses' and with
    // them its portal's.
    virtual QStringList logs() const = 0;
    // What of the desktop has ended, in words; empty while everything runs.
    virtual QString ended() const = 0;

    // Where the field and button stand, read when the window showed.
    const Picture &layout() const { return _layout; }
    // Waits until the window shows its content, not merely until it is mapped.
    Picture drawnPicture();
    // Presses the window's button.
    void pressButton();
    // Presses the button and waits for the dialog to come up with the keyboard.
    bool openDialog();
    // Waits for a dialog to come up with the keyboard; says whether it did in time.
    virtual bool waitForDialog();
    // Types a path into the open dialog's location field and confirms it there, until the
    // dialog takes it; says whether the dialog went in time.
    bool enterPath(DialogKind kind, const QString &path);
    // Types a path into the open dialog's location field and presses Return there.
    void typePath(DialogKind kind, const QString &path);
    // Presses Return until the open dialog has gone; says whether it went in time.
    bool returnUntilClosed();
    // Waits until the dialog opened last has gone; says whether it went in time.
    bool waitForDialogToClose();
    // Clicks into the field, selects all of it and copies it out.
    QString fieldText();
    // Clicks into the field and types this in place of what it holds.
    void typeIntoField(const QString &text);

    // The process of the program started last; 0 where none runs.
    qint64 programId() const { return _program ? _program->processId() : 0; }
    // Everything the program wrote to standard error so far.
    QString errors();
    QStringList selectionsLogged();

    // Keeps what a person needs to see why a step failed in the record folder: a picture of
    // the screen and the program's standard error; returns what ended, if anything did, and
    // where these and the desktop's logs are.
    QString keepForTheRecord(const QString &name);

protected:
    // Whether the open dialog shows the typed file chosen and would open it on Return.
    virtual bool dialogWouldOpen() { return true; }
    // Moves the pointer off the window, so that a picture of it shows no hover.
    virtual void movePointerAway() { }
    // Starts the program, or the built one run through it, with this environment; false where
    // it does not start.
    bool startProgram(const QStringList &command, const QProcessEnvironment &environment);
    // Reads where the field and button stand, once two pictures in a row agree, since the
    // field's cursor blinks; false where the desktop gives no picture or the button is not drawn.
    bool readLayout();
    // Runs the clipboard reader with this command before it, and returns what it read: a
    // Wayland compositor offers the clipboard to the window with the keyboard alone, the
    // reader's.
    static QString readClipboard(const QStringList &runAs, const QProcessEnvironment &environment);
    // Ends the program at once; nothing where none runs.
    void killProgram();
    QProcess *program() const { return _program.get(); }

private:
    std::unique_ptr<QProcess> _program;
    QString _errors;
    Picture _layout;
};
