#pragma once

#include "desktop.h"
#include "desktopfolders.h"
#include "desktopuser.h"
#include "filechoosermonitor.h"
#include "privatebus.h"

#include <QImage>
#include <QList>
#include <QPoint>
#include <QProcess>
#include <QStringList>

// A headless GNOME Shell on Wayland with its own system and session buses, its desktop portal
// and GNOME's back end, run as the desktop's user since it refuses root. Keys and the pointer go
// through mutter's remote desktop interface; the window list and pictures come from the shell,
// run in its unsafe mode so that it answers the test.
class GnomeDesktop : public Desktop
{
public:
    GnomeDesktop();
    ~GnomeDesktop() override;

    // Starts the desktop and leaves the overview; says why not where it does not start.
    QString start() override;
    QString cannotRunTheProgram() const override;
    bool launch(DialogKind kind, const QStringList &arguments = {},
                const QStringList &environment = {}) override;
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
    FileChooserMonitor *portal() override { return &_monitor; }
    QString homePath() const override { return _folders.home(); }
    QString filesFolder() const override { return _folders.files(); }
    QStringList logs() const override;
    QString ended() const override;

protected:
    // Whether the dialog's button to open what it chose is lit.
    bool dialogWouldOpen() override;

private:
    QList<Window> windows();
    // Everything on this desktop runs as its user, with this environment and nothing else.
    QStringList asUser(const QStringList &command) const;
    bool remote(const QString &method, const QVariantList &arguments);
    void key(quint32 keysym, bool down);

    DesktopUser _user;
    DesktopFolders _folders;
    PrivateBus _systemBus;
    PrivateBus _sessionBus;
    QProcess _shell;
    FileChooserMonitor _monitor;
    QString _remoteSession;
    // Where the program's window stands on the screen, as last seen: a modal dialog over it
    // dims it past recognition.
    QPoint _origin;
};
