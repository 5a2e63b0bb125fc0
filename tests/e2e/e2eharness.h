#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <statewait.h>

// What the end-to-end harness shares across its desktops and suites: how long to wait and how,
// the dialogs asked for, the window's picture, and the program's log.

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

// The test's own environment with nothing of the session it runs in (sessionvariables.h), in
// C.UTF-8, settings kept in memory and no accessibility bridge: a desktop adds its own to it.
QProcessEnvironment environmentWithoutSession();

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
    // Whether the field's frame shows the focus, as it does while the field has the keyboard.
    bool fieldHasTheKeyboard() const;
    // Right of the field, whose frame turns blue while it has the focus; none if not drawn.
    QPoint buttonCentre() const;
};

// The selections a program logged among the rest of its standard error.
QStringList selectionLines(const QString &errors);

// Keeps a picture of the screen beside the test's results, for a person to look at.
void saveForTheRecord(const QImage &image, const QString &name);
