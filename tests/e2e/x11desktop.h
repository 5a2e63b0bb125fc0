#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class PortalSession;

// The built program in a real X window, worked as a person would: keys and clicks through
// xdotool, the real platform dialogs, the field read back through the clipboard.

inline constexpr int waitMs = 20000;
inline const QColor blue500(0x21, 0x96, 0xf3);

// Gtk: a GNOME session, whose desktop portal shows GTK's dialog. Qt: no portal running, so Qt's
// widget dialog. Portal: a desktop of no name with Qt's portal theme asked for, and the portal.
enum class DialogKind { Gtk, Qt, Portal };

// The open dialog's title, by which the harness finds it, whichever process draws it.
inline const QString dialogTitle = QStringLiteral("Kies de files");

// What a selection logs: "[File: '<path>', ...]".
QString logLine(const QStringList &paths);

// Polls until the condition holds or the time is up; says whether it held.
template<typename Condition> bool waitUntil(Condition condition, int timeoutMs = waitMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QTest::qWait(100);
    }
    return true;
}

bool isBackground(const QColor &c);

// Asks the process to end, then makes it.
void stopProcess(QProcess &process);

// The "kind" column with a row for GTK's dialog (GNOME with its portal) and Qt's widget dialog.
void addDialogRows();

// A new folder holding empty files of these names.
QTemporaryDir spreadsheetFolder(const QStringList &names);

// Where the window's drawing stands: the app bar's height and the box around the body's content.
struct Picture
{
    QImage image;
    int appBarBottom = 0;
    QRect content;

    static Picture of(const QImage &image);
    QPoint bodyCentre() const;
    // Left edge of the first blue drawing in the body from column `from` on: the button's label.
    int firstBlueColumnInBody(int from = 0) const;
    QPoint fieldCentre() const;
    // Right of the field, whose underline turns blue while it has the focus; none if not drawn.
    QPoint buttonCentre() const;
};

// The selections a program logged among the rest of its standard error.
QStringList selectionLines(const QString &errors);

// Whether a monitor's record of FileChooser calls holds the portal's answer to every one.
bool answersEveryFileChooserCall(const QString &monitored);

// Keeps a picture of the screen beside the test's results, for a person to look at.
void saveForTheRecord(const QImage &image, const QString &name);

// An Xvfb display with a window manager, and the program started on it.
class X11Desktop
{
public:
    X11Desktop();
    ~X11Desktop();
    X11Desktop(const X11Desktop &) = delete;
    X11Desktop &operator=(const X11Desktop &) = delete;

    // Starts the display and the window manager; says why not where they do not start.
    QString start();
    // The display's environment for helper programs: no session bus, no desktop.
    const QProcessEnvironment &environment() const { return _x11; }
    QString homePath() const;

    // Starts the program with the dialog of this kind and waits for its window.
    bool launch(DialogKind kind, const QStringList &arguments = {},
                const QStringList &extraEnvironment = {});
    void quit();
    QProcess *app() const { return _app.get(); }
    // The session bus and portal of the program started last, where its kind has one.
    PortalSession *portal() const { return _portal.get(); }
    const QString &window() const { return _window; }
    const QString &dialog() const { return _dialog; }

    // Runs one helper command on the display and returns what it printed.
    QString tool(const QString &program, const QStringList &arguments);
    // Activates the window and waits until it has the keyboard focus, so keys reach it.
    bool focus(const QString &window);
    void keys(const QStringList &names);
    void type(const QString &text);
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
    // Everything the program wrote to standard error so far.
    QString errors();
    QStringList selectionsLogged();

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
    // Types a path into the dialog's location field and confirms it there, until the dialog
    // takes it.
    void enterPath(DialogKind kind, const QString &path);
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
    // Types a path into the dialog's location field and presses Return there.
    void typePath(DialogKind kind, const QString &path);
    void offer(const QString &selection, const QString &text);
    // Clicks into the field, once the window has the keyboard focus, and selects all of it.
    void selectAllInField();
    QProcess _xvfb;
    QProcess _windowManager;
    QProcessEnvironment _x11;
    std::unique_ptr<QTemporaryDir> _home;
    std::unique_ptr<QProcess> _app;
    std::unique_ptr<PortalSession> _portal;
    QString _appErrors;
    QString _window;
    QString _dialog;
    Picture _layout;
};
