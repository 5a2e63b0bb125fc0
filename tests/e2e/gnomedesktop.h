#pragma once

#include "desktop.h"
#include "desktopuser.h"
#include "filechoosermonitor.h"

#include <QImage>
#include <QList>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QStringList>
#include <QTemporaryDir>

// One window as GNOME Shell lists it.
struct GnomeWindow
{
    QString title;
    QString appId;
    QString parent; // the title of the window it is attached to
    bool wayland = false; // a Wayland client of its own, not one through Xwayland
    bool focused = false;
};

// A headless GNOME Shell on Wayland with its own system and session buses, its desktop portal
// and GNOME's back end, run as an unprivileged user since it refuses root. Keys and the pointer
// go through mutter's remote desktop interface; the window list and pictures come from the
// shell, run in its unsafe mode so that it answers the test.
class GnomeDesktop : public Desktop
{
public:
    GnomeDesktop();
    ~GnomeDesktop() override;

    // Starts the desktop and leaves the overview; says why not where it does not start.
    QString start() override;
    // Starts the program on it, as the desktop's user, and waits for its window, the keyboard
    // in its field.
    bool launch();
    void quit() override;

    QList<GnomeWindow> windows();
    GnomeWindow window();
    // The windows with the dialog's title.
    QList<GnomeWindow> dialogs();
    QImage screenshot();
    // Whether the dialog's button to open what it chose is lit.
    bool canOpen();
    // Where the program's app bar stands on the screen; empty where it is not drawn.
    QRect appBar();
    // Where the program's field stands on the screen, found in its picture.
    QPoint fieldCentre();
    // Whether the program's field shows that it has the keyboard. The shell gives the window
    // the keyboard before Qt takes it: keys that come in between reach no control.
    bool fieldHasTheKeyboard();

    void clickAt(const QPoint &screenPoint);
    // X keysyms: "ctrl+l" style chords are pressed together.
    void keys(const QStringList &chords) override;
    void type(const QString &text) override;
    bool dialogShown() override;
    bool dialogHasTheKeyboard() override;

    // Copies the program's field out through the clipboard, as a person would; empty where
    // nothing came.
    QString fieldText(const QPoint &field);
    // What the monitor saw of the program's calls to the portal's FileChooser, once it asked.
    QString fileChooserCalls();
    // Whether the portal has sent its answer for every dialog the program asked it for.
    bool portalAnsweredEveryCall();
    // A folder the desktop's user can read, for the files the dialog is to choose.
    QString filesFolder() const;

private:
    // The program's window as drawn on the screen, and where it stands there.
    Picture windowPicture(QPoint *origin);
    QString startBus(QProcess &bus, const QString &name);
    // Everything on this desktop runs as its user, with this environment and nothing else.
    QStringList environment() const;
    QStringList asUser(const QStringList &command) const;
    bool remote(const QString &method, const QVariantList &arguments);
    void key(quint32 keysym, bool down);

    DesktopUser _user;
    QTemporaryDir _root;
    QProcess _systemBus;
    QProcess _sessionBus;
    QProcess _shell;
    FileChooserMonitor _monitor;
    QString _remoteSession;
};
