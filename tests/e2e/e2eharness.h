#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QStringList>
#include <QTest>

#include <statewait.h>

// What the end-to-end harness shares across its desktops and suites: how long to wait and how,
// the dialogs asked for, the window's picture, the program's log, and the record a person reads
// when a step fails.

// Which open dialog the program shows, by who draws it. Gtk: GTK's, through the portal's GTK
// back end, on a desktop that says it is GNOME. Gnome and Kde: the desktop's own, through its
// own back end. Qt: Qt's widget dialog, with no portal running. Portal: GTK's again, with Qt's
// portal theme asked for by name.
enum class DialogKind { Gtk, Gnome, Kde, Qt, Portal };

// Whether the portal's back end draws this dialog, not the program.
bool isPortalDialog(DialogKind kind);

// The open dialog's title, by which the harness finds it, whichever process draws it.
inline const QString dialogTitle = QStringLiteral("Kies de files");
// The program's window's title.
inline const QString windowTitle = QStringLiteral("Brenvo - pakbon");

// What a selection logs: "[File: '<path>', ...]".
QString logLine(const QStringList &paths);
// What the field shows for a selection: the log line without its brackets.
QString fieldLine(const QStringList &paths);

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

// Asks the process to end, then makes it.
void stopProcess(QProcess &process);

// Whether the process was started and has ended.
bool hasEnded(const QProcess &process);

// Starts a command given as its program and arguments in one list.
void startCommand(QProcess &process, const QStringList &command);

// The test's own environment with nothing of the session it runs in (sessionvariables.h), in
// C.UTF-8, settings kept in memory and no accessibility bridge: a desktop adds its own to it.
QProcessEnvironment environmentWithoutSession();

// The selections a program logged among the rest of its standard error.
QStringList selectionLines(const QString &errors);

// Where the window's drawing stands, read from a picture of its content. Every reading of the
// window's look is here, in one place: the app bar, the field and the button, the field's focus
// frame, its selection and cursor.
struct Picture
{
    QImage image;
    int appBarBottom = 0;
    QRect content;

    static Picture of(const QImage &image);
    // Where the program's window stands in a picture of the whole screen: its app bar and the
    // light body below it; empty where it is not drawn.
    static QRect windowIn(const QImage &screen);

    // Whether the app bar and the button's label are drawn.
    bool isDrawn() const;
    QPoint bodyCentre() const;
    // Left edge of the first blue drawing in the body from column `from` on: the button's label.
    int firstBlueColumnInBody(int from = 0) const;
    QPoint fieldCentre() const;
    // A point in the field's text line, this many pixels from its left edge.
    QPoint inFieldText(int x) const;
    // Right of the field, whose frame turns blue while it has the focus; none if not drawn.
    QPoint buttonCentre() const;
    // Whether the field's frame shows the focus, as it does while the field has the keyboard.
    bool fieldHasTheKeyboard() const;
    // Where files are dropped: low in the window's body, clear of the field and button.
    QPoint belowTheField() const;

    // Readings of a later picture of the same window, against this one's layout. Whether the
    // field's text line shows the accent colour of a selection:
    bool showsASelection(const QImage &later) const;
    // How many rows of the field's frame show the accent colour, right of any text (its top and
    // bottom edge while the field has the focus):
    int accentFrameRows(const QImage &later) const;
    // Whether the empty field shows its cursor, drawn in the text's colour, at the start of its
    // text line, inside the frame:
    bool showsTheCursor(const QImage &later) const;
};

bool isBackground(const QColor &c);

// The file of this name in the suite's record folder (e2e-output/<suite>), which the suite
// empties when it starts: pictures and logs for a person to look at.
QString recordPath(const QString &name);
// Keeps a picture in the record folder; says where.
QString saveForTheRecord(const QImage &image, const QString &name);
